#pragma once
// Tiny fonts built in code for the font and layout tests, and UTF-16 text to lay out.
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Utilities/UTF16String.h"

#include <memory>
#include <string>
#include <vector>

class PersistentManager;

namespace FontTest
{
// UTF-16 units with a borrowing view, as the GUI hands text to the layout cache.
class Text
{
public:
    explicit Text(const std::string& utf8);
    explicit Text(const std::vector<UTF16>& units);
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;

    const UTF16String& Get() const { return m_View; }
    operator const UTF16String&() const { return m_View; }

private:
    void Bind();
    std::vector<UTF16> m_Units;
    UTF16String m_View;
};

// A live grid font of countX by countY cells whose glyph 0 is the character startOffset.
Font* NewGridFont(const std::string& name, int startOffset = 32, int countX = 16, int countY = 16);

// The rectangle font of the layout tests, line spacing 16.4 (16 pixels a line), start offset 0:
//   ' ' advance 5; 'a' 10; 'b' 25; 'c' 10.5 (an 11-pixel advance); 'W' 30.
// Each glyph's quad is (0.4, -2.6, advance - 0.5, -12.2) before rounding, its texture rectangle
// (code / 256, 0.5, 1 / 256, 0.25). The pair "ab" kerns by -1.5.
Font* NewLayoutFont(const std::string& name);
// The advance of a character of the layout font, in whole pixels.
float LayoutAdvance(char c);

// A grid font of 8 by 8 cells of 8 pixels from the space on, with its 64 x 64 alpha texture: the
// capitals A, E, G, H, I, L, O, T, U, V and X drawn in 5 by 7 pixels, the other cells empty. Line
// spacing 1.25 cells. The caller destroys the texture with the font.
Font* NewBlockLetterFont(const std::string& name);

// While it lives, the font (and the material, when given) stand in the built-in resources as
// "Arial Rounded Bold.ttf", where every user of text without a font loads it from. A persistent
// manager is made for the time when the test has none.
class ScopedBuiltinFont
{
public:
    ScopedBuiltinFont(Font* font, Object* material);
    ~ScopedBuiltinFont();
    ScopedBuiltinFont(const ScopedBuiltinFont&) = delete;
    ScopedBuiltinFont& operator=(const ScopedBuiltinFont&) = delete;

private:
    std::unique_ptr<PersistentManager> m_Manager;
    std::vector<int> m_Placed;
};
}
