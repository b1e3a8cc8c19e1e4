#pragma once
// The benchmarks' text is laid out with one made-up font, so their figures compare.
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"

// A rectangle font of the printable ASCII characters, about the baked font's size: advances of
// 6 to 13 pixels, 19-pixel lines and a few kerning pairs.
inline Font* NewLabelFont()
{
    Font* font = static_cast<Font*>(Object::Produce(ClassID(Font)));
    font->Reset();
    font->SetName("Labels");
    font->SetGridFont(false);
    font->SetLineSpacing(19.0f);
    for (int c = 32; c < 127; ++c)
    {
        Font::CharacterInfo glyph;
        glyph.index = c;
        glyph.width = float(6 + c % 8);
        glyph.vert = Rectf(0.0f, -3.0f, glyph.width - 1.0f, -12.0f);
        glyph.uv = Rectf(float(c % 16) / 16.0f, float(c / 16) / 8.0f, 1.0f / 16.0f, 1.0f / 8.0f);
        font->GetCharacterRects().push_back(glyph);
    }
    const char* pairs[] = {"AV", "VA", "To", "Te", "Yo", "LT"};
    for (const char* pair : pairs)
        font->GetKerningValues()[Font::KerningPair(UInt16(pair[0]), UInt16(pair[1]))] = -1.0f;
    font->AwakeFromLoad(kDidLoadFromDisk);
    return font;
}

// The label font with a blank glyph texture of its own, so that its text is drawn.
inline Font* NewLabelFontWithGlyphs()
{
    Font* font = NewLabelFont();
    Texture2D* glyphs = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    glyphs->Reset();
    glyphs->InitTexture(128, 64, kTexFormatAlpha8, false, 1);
    glyphs->UpdateImageData();
    font->SetTexture(PPtr<Texture>(glyphs));
    return font;
}
