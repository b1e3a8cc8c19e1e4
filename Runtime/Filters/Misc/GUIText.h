#pragma once
// A text drawn on the screen: placed by the transform in viewport units and moved by a pixel
// offset, laid out with a font and drawn with a material, by default the font's own. Pixel-correct
// text is drawn at the font's pixel size on whole pixels; otherwise it scales with the transform.
// The GUI layers reach it through the GUI element's drawing and rectangle.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Utilities/Vector2.h"

#include <string>
#include <utility>

class Font;
class TextMeshGenerator;
namespace Halvo
{
class Material;
}

class GUIText : public GUIElement
{
    REGISTER_DERIVED_CLASS(GUIText, GUIElement)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit GUIText(ObjectCreationMode mode);

    void Reset() override;
    // Takes older stored forms' line spacing to a multiple, and anchors and alignments a file
    // holds out of range to 0, with one line naming the element.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text);
    void SetFont(PPtr<Font> font);
    void SetMaterial(Halvo::Material* material);
    int GetAlignment() const { return m_Alignment; }
    void SetAlignment(int alignment) { m_Alignment = SInt16(alignment); }
    int GetAnchor() const { return m_Anchor; }
    void SetAnchor(int anchor) { m_Anchor = SInt16(anchor); }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size) { m_TabSize = size; }
    bool GetPixelCorrect() const { return m_PixelCorrect; }
    void SetPixelCorrect(bool pixelCorrect) { m_PixelCorrect = pixelCorrect; }
    const Vector2f& GetPixelOffset() const { return m_PixelOffset; }
    void SetPixelOffset(const Vector2f& offset) { m_PixelOffset = offset; }
    PPtr<Font> GetFontReference() const { return m_Font; }
    PPtr<Halvo::Material> GetMaterialReference() const { return m_Material; }

    // The font, else the built-in font; null when that cannot be loaded.
    Font* GetFont();
    // What the text draws with: its font (else the built-in one) and its material (else its
    // font's, else the built-in font's); (null, null) when a needed fallback is missing.
    std::pair<Font*, Halvo::Material*> GetFontAndMaterial();
    Halvo::Material* GetMaterial() { return GetFontAndMaterial().second; }

    // Sets a layout up for this text with the font.
    void Configure(TextMeshGenerator& generator, Font& font) const;

    void RenderGUIElement(Shader* replacementShader, const std::string& replacementTag) override;
    Rectf GetScreenRect(Camera* camera) override;

    // A level load lets a missing built-in font or material be tried and reported once more.
    static void LevelWasLoaded();

private:
    // Sets up the layout and cuts a text too long for one draw, saying so once.
    bool PrepareLayout(TextMeshGenerator& generator, Font& font);

    std::string m_Text;
    SInt16 m_Alignment;
    SInt16 m_Anchor;
    float m_LineSpacing;
    float m_TabSize;
    bool m_PixelCorrect;
    Vector2f m_PixelOffset;
    PPtr<Font> m_Font;
    PPtr<Halvo::Material> m_Material;
    // Read from a stored form whose line spacing was added to the font's.
    bool m_LineSpacingIsAddition;
    bool m_ReportedLongText;
};
