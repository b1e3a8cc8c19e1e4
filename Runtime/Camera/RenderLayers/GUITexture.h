#pragma once
// A texture drawn on the screen: a rectangle placed by the transform in viewport units and moved
// or grown by a pixel inset, with borders of fixed pixel size that are not stretched. Also the
// screen texture drawing the immediate-mode GUI and scripts share: one 16-vertex chunk per
// rectangle in the device's dynamic vertex buffer, drawn with the built-in GUI texture shaders.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector2.h"

#include <string>

class Camera;
class DynamicVBO;
class Shader;
class Texture;
namespace Halvo
{
class Material;
}
namespace Varnix
{
class PropertySheet;
}

class GUITexture : public GUIElement
{
    REGISTER_DERIVED_CLASS(GUITexture, GUIElement)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit GUITexture(ObjectCreationMode mode);
    ~GUITexture() override;

    static void InitializeClass();
    // Drops the shared GUI materials at shutdown.
    static void CleanupClass();

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Also takes the texture's size and the texture limit it is drawn at.
    void SetTexture(Texture* texture);
    Texture* GetTexture() const;
    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }
    const Rectf& GetPixelInset() const { return m_PixelInset; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    int GetLeftBorder() const { return m_LeftBorder; }
    int GetRightBorder() const { return m_RightBorder; }
    int GetTopBorder() const { return m_TopBorder; }
    int GetBottomBorder() const { return m_BottomBorder; }
    void SetLeftBorder(int border) { m_LeftBorder = border; }
    void SetRightBorder(int border) { m_RightBorder = border; }
    void SetTopBorder(int border) { m_TopBorder = border; }
    void SetBottomBorder(int border) { m_BottomBorder = border; }

    // The element's rectangle in y-up pixels of a screen rectangle of that size (its position is
    // not used): the transform's world position and lossy scale in viewport units, then the inset.
    Rectf CalculateDrawBox(const Rectf& screenRect) const;

    // The element's rectangle in the camera's pixel viewport, or in the window without a camera.
    Rectf GetScreenRect(Camera* camera) override;
    // Draws the element into the current camera: nothing without a texture.
    void RenderGUIElement(Shader* replacementShader, const std::string& replacementTag) override;
    // Draws the box, in y-up pixels of the loaded matrices, with the element's sheet.
    void DrawGUITexture(const Rectf& box, Shader* replacementShader, const std::string& replacementTag);

    // The "_MainTex" binding the GUI shader reads; null until a texture was set or loaded.
    Varnix::PropertySheet* GetPropertySheet() const { return m_Sheet; }

    // What the last sheet was built from: the texture's data size and the texture limit.
    int GetCachedTextureWidth() const { return m_CachedTextureWidth; }
    int GetCachedTextureHeight() const { return m_CachedTextureHeight; }
    int GetCachedTextureLimit() const { return m_CachedTextureLimit; }

private:
    // Makes the sheet anew for the texture, with the padding correction; an element without a
    // texture keeps the sheet it has.
    void BuildSheet();

    int m_LeftBorder;
    int m_RightBorder;
    int m_TopBorder;
    int m_BottomBorder;
    Rectf m_PixelInset;
    PPtr<Texture> m_Texture;
    ColorRGBAf m_Color;
    Varnix::PropertySheet* m_Sheet;
    int m_CachedTextureWidth;
    int m_CachedTextureHeight;
    int m_CachedTextureLimit;
};

// The shader texts of the two built-in GUI texture shaders.
extern const char* const kGuiTextureShader;
extern const char* const kGuiRectTextureShader;

// Makes the shared GUI materials and shaders once; every drawing of a GUI texture asks first.
void InitializeGuiShaders();
// The material made from kGuiTextureShader, which also draws the free DrawGUITexture by default;
// null before InitializeGuiShaders.
Halvo::Material* GetGuiTextureMaterial();
Shader* GetGuiTextureShader();
Shader* GetGuiRectTextureShader();

// The UV scale that makes a 2D texture of a size that is not a power of two show whole when its
// padded device form is bound: the data's share of the padded size at the texture limit, times
// the texture's own UV scale. False, scale untouched, when the texture needs none: it is not 2D
// or width and height are powers of two.
bool GetGuiTexturePaddingScale(const Texture& texture, int width, int height, Vector2f& scale);

// Binds the texture to the sheet's "_MainTex", with the padding correction when its own size asks
// for one.
void HandleTexture(Varnix::PropertySheet& sheet, Texture& texture);

// Fills one chunk of the dynamic vertex buffer with a border-scaled rectangle: 16 vertices of
// position, colour and texture coordinate, 54 indices. The rectangle is in pixels, y up; the
// inverted form takes y-down pixels (the GUI's) and keeps the texture's lower edge at the
// rectangle's lower edge on screen. Borders are not clamped: borders wider than the rectangle
// fold its middle over. False when the buffer gives no chunk.
bool FillGuiTextureVBOChunk(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder, int rightBorder,
    int topBorder, int bottomBorder, ColorRGBA32 color);
bool FillGuiTextureVBOChunkInverted(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder,
    int rightBorder, int topBorder, int bottomBorder, ColorRGBA32 color);
// The same into a given buffer.
bool FillGuiTextureVBOChunk(DynamicVBO& chunks, const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder,
    int rightBorder, int topBorder, int bottomBorder, ColorRGBA32 color, bool inverted);

// Draws a texture into a rectangle of y-down pixels with the given material (the shared GUI
// material when null), every pass of it.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder, int rightBorder,
    int topBorder, int bottomBorder, ColorRGBA32 color, Halvo::Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder, int bottomBorder,
    ColorRGBA32 color, Halvo::Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Halvo::Material* material);
