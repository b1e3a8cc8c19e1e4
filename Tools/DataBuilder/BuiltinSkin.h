#pragma once
// The game's built-in GUI skin, "GameSkin/GameSkin.guiskin": a script object of the built-in
// GUISkin class with its twenty control styles over the skin's pictures, its text-field settings
// and the built-in font, stored through the managed runtime the data builder has started.
#include <string>

class DataFolderBuilder;
class Font;
class Texture2D;

enum
{
    kBuiltinSkinFileID = 11000,
    kBuiltinGUISkinScriptFileID = 12001,
};

// False with a message when the runtime has no GUISkin class or a style cannot be made.
bool AddBuiltinSkin(DataFolderBuilder& builder, Font* font, Texture2D* const* pictures, std::string& error);
