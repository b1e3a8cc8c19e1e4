#pragma once
// The game's own GUI styles (the menu's buttons and help text, the heads-up display's scores),
// stored as the values of script components' style fields so that the scenes carry their looks.
#include "Runtime/Utilities/Color.h"

#include <string>

class Font;
class MonoBehaviour;
class Texture2D;

// One state's look: its background picture (none when null) and its text colour.
struct StoredStyleLook
{
    Texture2D* background = nullptr;
    ColorRGBAf textColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
};

struct StoredStyle
{
    StoredStyleLook normal, hover, active;
    // Left, right, top, bottom, in points.
    int border[4] = {0, 0, 0, 0};
    int padding[4] = {0, 0, 0, 0};
    // How far the background reaches beyond the control's rectangle.
    int overflow[4] = {0, 0, 0, 0};
    // Text anchor, 0 upper left to 8 lower right.
    int alignment = 0;
    bool wordWrap = false;
    // False lets the text run beyond the padded rectangle, as a label of no size needs.
    bool clipped = true;
    Font* font = nullptr;
};

// A style over one of the game's panel pictures, stretched between its borders, with its words in
// the font at the anchor.
StoredStyle PanelStyle(const StoredStyleLook& normal, int alignment, Font* font);
void SetSides(int (&offset)[4], int left, int right, int top, int bottom);

// Makes a style with these settings and stores it in the behaviour's style field. False with a
// message naming the field when the behaviour's class has no such style field.
bool SetScriptStyleField(MonoBehaviour& behaviour, const std::string& field, const StoredStyle& style, std::string& error);
