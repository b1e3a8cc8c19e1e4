#pragma once
// The pictures of the game's built-in GUI skin: rounded panels, buttons, toggles, sliders,
// scrollbars, windows and text fields drawn in code, under the names and file IDs the built-in
// resource table reserves for them ("GameSkin/button.png" and the others).
class DataFolderBuilder;
class Texture2D;

enum
{
    kBuiltinSkinPictureCount = 26,
    kBuiltinSkinFirstPictureFileID = 11001,
};

// The resource name of picture i, whose file ID is kBuiltinSkinFirstPictureFileID + i.
const char* BuiltinSkinPictureName(int index);

// Draws the 26 pictures, adds them to the built-in resources and hands them out in file-ID
// order, for the skin's styles to show.
void AddBuiltinSkinPictures(DataFolderBuilder& builder, Texture2D* pictures[kBuiltinSkinPictureCount]);
