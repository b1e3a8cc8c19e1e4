/*
 * Draws textures as rectangles of nine cells whose borders keep their pixel size, for the
 * GUITexture component and for the free DrawGUITexture functions. Both take the same path: the
 * shared shaders are made if needed, FillGuiTextureVBOChunk writes the vertices and indices into
 * the dynamic buffer, and DrawChunkPasses draws that chunk once per pass. The component owns a
 * property sheet holding its texture, while the free functions write theirs into the material's
 * sheet. Nothing may fill another chunk between the fill and the passes, since the draw names no
 * chunk.
 */
#include "Runtime/Camera/RenderLayers/GUITexture.h"

#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/parser.h"
#include "External/varnix/Library/pass.h"
#include "External/varnix/Library/properties.h"
#include "External/varnix/Library/texenv.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderQueue.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

IMPLEMENT_CLASS_HAS_INIT(GUITexture)

const char* const kGuiTextureShader =
    "Shader \"__GUI_TEXTURE_2D_SHADER\" {\n"
    " Properties { _MainTex (\"Texture\", 2D) = \"\" {}\n"
    " }\n"
    " SubShader { Tags {\"RenderType\"=\"Overlay\"} Lighting Off Blend SrcAlpha OneMinusSrcAlpha Cull Off ZWrite Off Fog { Mode Off } "
    "ZTest Always\n"
    " BindChannels { Bind \"vertex\", vertex Bind \"color\", color Bind \"TexCoord\", texcoord }\n"
    " Pass { SetTexture [_MainTex] {combine primary * texture DOUBLE, primary * texture DOUBLE} }\n"
    "} Fallback off }";

// Used for textures whose dimension is not 2D; apart from its name, only the property type differs
// from the shader above. Both double the product of colour and texture, so a colour of 0.5 shows
// the texture unchanged: 0.5 * 1 * 2 = 1.
const char* const kGuiRectTextureShader =
    "Shader \"__GUI_TEXTURE_RECT_SHADER\" {\n"
    " Properties { _MainTex (\"Texture\", RECT) = \"\" {}\n"
    " }\n"
    " SubShader { Tags {\"RenderType\"=\"Overlay\"} Lighting Off Blend SrcAlpha OneMinusSrcAlpha Cull Off ZWrite Off Fog { Mode Off } "
    "ZTest Always\n"
    " BindChannels { Bind \"vertex\", vertex Bind \"color\", color Bind \"TexCoord\", texcoord }\n"
    " Pass { SetTexture [_MainTex] {combine primary * texture DOUBLE, primary * texture DOUBLE} }\n"
    "} Fallback off }";

namespace
{
const Varnix::FastPropertyName kSLPropMainTex("_MainTex");

// Errors of the screen texture drawing name this file, wherever it is built from.
const char* const kSourceFile = "Runtime/Camera/RenderLayers/GUITexture";

// The GUI's own materials and shaders, made on first use and kept for the run. They are checked
// by identifier too, so a torn-down world's deleted objects are made again rather than used.
template <class T>
struct KeptObject
{
    T* object = nullptr;
    int instanceID = 0;

    // The stored pointer is only compared until its ID resolves to the same address. The ID alone
    // might name a different object, and the pointer alone might point at a deleted one.
    T* Get() const { return object != nullptr && Object::IDToPointer(instanceID) == object ? object : nullptr; }
    void Set(T* value)
    {
        object = value;
        instanceID = value != nullptr ? value->GetInstanceID() : 0;
    }
};
KeptObject<Halvo::Material> gGui2DMaterial;
KeptObject<Shader> gGui2DShader;
KeptObject<Shader> gGuiRectShader;
KeptObject<Halvo::Material> gGuiRectMaterial;

// Must name the same data as the members of GuiTextureVertex, which is written straight into the
// chunk.
const uint32_t kChunkChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
const int kChunkVertices = 16;
// Nine cells of two triangles with three indices each: 9 * 2 * 3 = 54.
const int kChunkIndices = 54;

// Two triangles for each of the nine cells of the 4 by 4 vertex grid, lower rows first.
struct GuiTextureIndices
{
    UInt16 values[kChunkIndices];
    GuiTextureIndices()
    {
        int i = 0;
        for (int row = 0; row < 3; ++row)
        {
            for (int column = 0; column < 3; ++column)
            {
                // The cell's first vertex in the grid. Row 1, column 2 gives 6, and the triangles
                // are 6, 10, 7 and 7, 10, 11.
                const UInt16 b = UInt16(4 * row + column);
                const UInt16 cell[6] = {b, UInt16(b + 4), UInt16(b + 1), UInt16(b + 1), UInt16(b + 4), UInt16(b + 5)};
                for (UInt16 index : cell)
                    values[i++] = index;
            }
        }
    }
};
// Filled once at start-up and copied whole into each chunk.
const GuiTextureIndices kGuiTextureIndices;

// The chunk's memory layout: 12 bytes of position, 4 of colour and 8 of texture coordinates, 24
// together.
struct GuiTextureVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(GuiTextureVertex) == 24, "the chunk's vertex layout");

// A corner a hair past its pixel goes to the nearest whole pixel, halves away from zero.
float Snap(float t)
{
    // The nudge lets a value that rounding left just short of a half still go up: 10.4995 becomes
    // 10.5005 and snaps to 11.
    const float value = t + 0.001f;
    // Past 2^23 every float is whole already, and the int conversion below would overflow.
    if (!(std::fabs(value) < 8388608.0f))
        return value;
    // The conversion to int cuts towards zero, so negative values are rounded as positive ones and
    // negated: -2.6 becomes -3.
    return value > 0.0f ? float(int(value + 0.5f)) : -float(int(0.5f - value));
}

// A power of two shares no bit with the number below it: 8 & 7 is 0, but 6 & 5 is 4. Zero passes
// as well, so a size that was never cached asks for no padding correction.
bool IsPowerOfTwo(int value)
{
    return (value & (value - 1)) == 0;
}

// The mip levels skipped at upload: the master limit, for textures that have levels to skip.
int TextureLimitOf(const Texture& texture)
{
    return texture.HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
}

// Swaps red and blue for devices that want them so. The chunk fillers do not do this, so a caller
// converts the colour exactly once before filling; a second call would undo the swap.
ColorRGBA32 DeviceVertexColor(ColorRGBA32 color)
{
    if (gGraphicsCaps.needsSwappedVertexColors)
        std::swap(color.r, color.b);
    return color;
}

// Every pass of the subshader over the chunk just filled, the passes reading the drawing's sheet.
// A GUI shader whose text does not run here draws nothing rather than the fallback's lit passes.
void DrawChunkPasses(Shader& shader, int subShader, Varnix::PropertySheet* sheet)
{
    Varnix::IntShader* runtime = shader.GetRuntimeShader();
    if (runtime == nullptr || !shader.IsSupported())
        return;
    DynamicVBO& chunks = GetGfxDevice().GetDynamicVBO();
    const int passes = shader.GetPassCount(subShader);
    for (int pass = 0; pass < passes; ++pass)
    {
        // Without a sheet of the drawing's own, the passes read the one the shader declares.
        runtime->SetInEffectSheet(sheet != nullptr ? sheet : runtime->GetDeclaredSheet());
        // A pass that cannot be set would draw with the state of another.
        if (shader.SetPass(subShader, pass))
            chunks.DrawChunk(shader.GetChannels());
    }
    // The drawing's sheet goes when it returns.
    runtime->SetInEffectSheet(runtime->GetDeclaredSheet());
}
}

// ---- the element

GUITexture::GUITexture(ObjectCreationMode mode)
    : GUIElement(mode)
    , m_LeftBorder(0)
    , m_RightBorder(0)
    , m_TopBorder(0)
    , m_BottomBorder(0)
    , m_Color(0.5f, 0.5f, 0.5f, 0.5f)
    , m_Sheet(nullptr)
    , m_CachedTextureWidth(0)
    , m_CachedTextureHeight(0)
    , m_CachedTextureLimit(Texture::GetMasterTextureLimit())
{
}

GUITexture::~GUITexture()
{
    // The element owns the sheet that BuildSheet made for it.
    delete m_Sheet;
}

// Nothing is created here, because InitializeGuiShaders makes the shared materials at the first
// use.
void GUITexture::InitializeClass()
{
}

void GUITexture::CleanupClass()
{
    // Nothing else holds them: they go now rather than stay unreachable.
    DestroyObject(gGui2DMaterial.Get());
    DestroyObject(gGui2DShader.Get());
    DestroyObject(gGuiRectMaterial.Get());
    DestroyObject(gGuiRectShader.Get());
    // Emptied so that the next InitializeGuiShaders call makes the whole set again.
    gGui2DMaterial.Set(nullptr);
    gGui2DShader.Set(nullptr);
    gGuiRectShader.Set(nullptr);
    gGuiRectMaterial.Set(nullptr);
}

// Restores the borders, inset and colour; the texture and the sheet built for it are not touched
// here.
void GUITexture::Reset()
{
    Super::Reset();
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
    m_PixelInset = Rectf();
    // Half is the neutral colour, since the shader doubles the product with the texture.
    m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
}

// The names and order are the stored layout. The sheet and the cached texture size are not stored.
template <class TransferFunction>
void GUITexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture", kDontAnimate);
    transfer.Transfer(m_Color, "m_Color", kDontAnimate);
    TRANSFER(m_PixelInset);
    TRANSFER(m_LeftBorder);
    TRANSFER(m_RightBorder);
    TRANSFER(m_TopBorder);
    TRANSFER(m_BottomBorder);
}

IMPLEMENT_OBJECT_SERIALIZE(GUITexture)

void GUITexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A freshly loaded element still has a cached size of 0 by 0, which gets no padding
    // correction. The first RenderGUIElement finds the size changed and builds the sheet again
    // with it.
    BuildSheet();
}

// The size and the upload limit are cached before BuildSheet, which decides by the cached size
// whether the texture needs a padding correction.
void GUITexture::SetTexture(Texture* texture)
{
    m_Texture = texture;
    if (texture != nullptr)
    {
        m_CachedTextureWidth = texture->GetDataWidth();
        m_CachedTextureHeight = texture->GetDataHeight();
        m_CachedTextureLimit = TextureLimitOf(*texture);
    }
    else
        m_CachedTextureLimit = Texture::GetMasterTextureLimit();
    BuildSheet();
}

Texture* GUITexture::GetTexture() const
{
    return dynamic_instanceID_cast<Texture*>(m_Texture.GetInstanceID());
}

void GUITexture::SetColor(const ColorRGBAf& color)
{
    // The colour reaches the screen through the vertices, which DrawGUITexture fills from this
    // field at each draw.
    m_Color = color;
    BuildSheet();
    SetDirty();
}

// Adds a transform in fractions of the screen to an inset in pixels. Width 800, position 0.5,
// scale 0.25 and an inset of x -10 and width 20 give left -10 + 0.375 * 800 = 290 and right 10 +
// 0.625 * 800 = 510. At scale 0 the inset alone sets the size. Only the rectangle's width and
// height are used, so the result is relative to its corner.
Rectf GUITexture::CalculateDrawBox(const Rectf& screenRect) const
{
    Vector3f position(0.0f, 0.0f, 0.0f);
    Vector3f scale(1.0f, 1.0f, 1.0f);
    if (const Transform* transform = QueryComponent<Transform>())
    {
        position = transform->GetPosition();
        scale = transform->GetWorldScaleLossy();
    }
    const float width = screenRect.width, height = screenRect.height;
    const Rectf& inset = m_PixelInset;
    const float left = inset.x + (position.x - 0.5f * scale.x) * width;
    const float right = inset.x + inset.width + (position.x + 0.5f * scale.x) * width;
    const float bottom = inset.y + (position.y - 0.5f * scale.y) * height;
    const float top = inset.y + inset.height + (position.y + 0.5f * scale.y) * height;
    return Rectf(left, bottom, right - left, top - bottom);
}

// Rebuilds the element's sheet for its current texture. Callers that change the texture or find
// its size changed must update the cached size first.
void GUITexture::BuildSheet()
{
    // Comes first because the sheet is made from one of the shared shaders.
    InitializeGuiShaders();
    Texture* texture = GetTexture();
    // The previous sheet stays in this case, but both drawing methods return before using it when
    // there is no texture.
    if (texture == nullptr)
        return;
    delete m_Sheet;
    m_Sheet = nullptr;
    Shader* shader = texture->GetDimension() == kTexDim2D ? GetGuiTextureShader() : GetGuiRectTextureShader();
    // Without a shader an empty sheet takes its place, so the lines below have something to write
    // to.
    m_Sheet = shader != nullptr ? shader->MakeProperties() : new Varnix::PropertySheet();
    m_Sheet->SetTexture(kSLPropMainTex, texture);
    Vector2f scale;
    if (!GetGuiTexturePaddingScale(*texture, m_CachedTextureWidth, m_CachedTextureHeight, scale))
        return;
    // Replaces the texture name and scale set just above, so that coordinates from 0 to 1 cover
    // the image and not the padding around it. It must follow SetTexture, which sets up the entry.
    if (Varnix::TexEnv* texEnv = m_Sheet->GetTexEnv(kSLPropMainTex))
        texEnv->OverrideTextureInfo(texture->GetUnscaledGLTextureName(), scale.x, scale.y);
}

Rectf GUITexture::GetScreenRect(Camera* camera)
{
    if (camera != nullptr)
        return CalculateDrawBox(camera->GetScreenViewportRect());
    RenderManager* renderManager = GetRenderManager();
    // Without a render manager the screen has no size, and the box shrinks to the pixel inset.
    return CalculateDrawBox(renderManager != nullptr ? renderManager->GetZeroBaseWindowRect() : Rectf());
}

void GUITexture::RenderGUIElement(Shader* replacementShader, const std::string& replacementTag)
{
    Texture* texture = GetTexture();
    if (texture == nullptr)
        return;
    // A texture resized or uploaded at another limit since the sheet was built needs a new
    // padding correction.
    const int width = texture->GetDataWidth(), height = texture->GetDataHeight(), limit = TextureLimitOf(*texture);
    if (width != m_CachedTextureWidth || height != m_CachedTextureHeight || limit != m_CachedTextureLimit)
    {
        // Stored before BuildSheet reads them; the comparison then stays false until the texture
        // changes again.
        m_CachedTextureWidth = width;
        m_CachedTextureHeight = height;
        m_CachedTextureLimit = limit;
        BuildSheet();
    }

    RenderManager* renderManager = GetRenderManager();
    // The camera now rendering, not one on the element's own object: several cameras may draw the
    // same element.
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return;
    const Rectf viewport = camera->GetScreenViewportRect();
    GfxDevice& device = GetGfxDevice();
    device.PushMVPMatrices();
    // Makes one unit one pixel, with the origin at the viewport's corner, which is the space
    // CalculateDrawBox answers in. No return lies between the push above and the pop below, so the
    // camera's matrices come back.
    LoadPixelMatrix(Rectf(0.0f, 0.0f, viewport.width, viewport.height), device, true, false);
    DrawGUITexture(CalculateDrawBox(viewport), replacementShader, replacementTag);
    device.PopMVPMatrices();
}

// Draws the box in the current pixel space with the element's sheet. The caller sets the matrices
// and makes sure that the sheet fits the texture.
void GUITexture::DrawGUITexture(const Rectf& box, Shader* replacementShader, const std::string& replacementTag)
{
    InitializeGuiShaders();
    Texture* texture = GetTexture();
    if (texture == nullptr)
        return;
    Shader* base = texture->GetDimension() == kTexDim2D ? GetGuiTextureShader() : GetGuiRectTextureShader();
    int subShader = 0;
    // A replacement shader may rule the element out; the null that results ends the drawing before
    // a chunk is taken.
    Shader* shader = HandleShaderReplacementAndLOD(base, replacementShader, replacementTag, subShader);
    if (shader == nullptr)
        return;
    ColorRGBA32 color;
    color.Set(m_Color);
    // When no chunk is to be had, the passes must not run, as there are no vertices of this
    // element to draw.
    if (!FillGuiTextureVBOChunk(GetGfxDevice().GetDynamicVBO(), box, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), m_LeftBorder, m_RightBorder,
            m_TopBorder, m_BottomBorder, DeviceVertexColor(color), false))
        return;
    DrawChunkPasses(*shader, subShader, m_Sheet);
}

// ---- shared materials

void InitializeGuiShaders()
{
    // The 2D material stands for the whole set, since all four are made here and cleared in
    // CleanupClass together. If it could not be made, the next call tries again.
    if (GetGuiTextureMaterial() != nullptr)
        return;
    Halvo::Material* material = Halvo::Material::CreateMaterial(kGuiTextureShader, 13);
    gGui2DMaterial.Set(material);
    // The material's own shader is kept, not a second copy, so it matches the material that free
    // drawing falls back on.
    gGui2DShader.Set(material != nullptr ? material->GetShader() : nullptr);
    // Only the rectangle shader is used; its material stays alive with it.
    Halvo::Material* rectMaterial = Halvo::Material::CreateMaterial(kGuiRectTextureShader, 13);
    gGuiRectMaterial.Set(rectMaterial);
    gGuiRectShader.Set(rectMaterial != nullptr ? rectMaterial->GetShader() : nullptr);
}

Halvo::Material* GetGuiTextureMaterial()
{
    return gGui2DMaterial.Get();
}

Shader* GetGuiTextureShader()
{
    return gGui2DShader.Get();
}

Shader* GetGuiRectTextureShader()
{
    return gGuiRectShader.Get();
}

// Computes which part of the uploaded texture holds the image. An image of 100 by 60 stored in 128
// by 64 gives 0.78125 and 0.9375, times the texture's own scale. The width and height passed in
// serve only the power-of-two test; the ratios come from the texture's present sizes. On false the
// scale is left unwritten, so callers must not read it.
bool GetGuiTexturePaddingScale(const Texture& texture, int width, int height, Vector2f& scale)
{
    if (texture.GetDimension() != kTexDim2D || (IsPowerOfTwo(width) && IsPowerOfTwo(height)))
        return false;
    const int limit = TextureLimitOf(texture);
    // Both sizes are halved once per skipped level, so the ratio belongs to the level really
    // uploaded: at limit 1, 100 of 128 becomes 50 of 64, and an odd 101 rounds down to 50.
    const int dataWidth = texture.GetDataWidth() >> limit, dataHeight = texture.GetDataHeight() >> limit;
    const int glWidth = texture.GetGLWidth() >> limit, glHeight = texture.GetGLHeight() >> limit;
    // The shift can bring a small size down to 0, and a ratio of 1 then avoids the division.
    const float sx = glWidth > 0 ? float(dataWidth) / float(glWidth) : 1.0f;
    const float sy = glHeight > 0 ? float(dataHeight) / float(glHeight) : 1.0f;
    scale = Vector2f(sx * texture.GetUVScaleX(), sy * texture.GetUVScaleY());
    return true;
}

// Does for a given sheet what BuildSheet does for an element's own, but with the texture's present
// size, since free drawing caches none.
void HandleTexture(Varnix::PropertySheet& sheet, Texture& texture)
{
    sheet.SetTexture(kSLPropMainTex, &texture);
    Vector2f scale;
    if (!GetGuiTexturePaddingScale(texture, texture.GetDataWidth(), texture.GetDataHeight(), scale))
        return;
    if (Varnix::TexEnv* texEnv = sheet.GetTexEnv(kSLPropMainTex))
        texEnv->OverrideTextureInfo(texture.GetUnscaledGLTextureName(), scale.x, scale.y);
}

// ---- chunks

bool FillGuiTextureVBOChunk(DynamicVBO& chunks, const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder,
    int rightBorder, int topBorder, int bottomBorder, ColorRGBA32 color, bool inverted)
{
    const Rectf& r = screenRect;
    // Only the outer edges are snapped and the borders are counted from there, so they keep their
    // whole pixel width. From x 10.2 with width 100 and borders of 8, the columns are 10, 18, 102
    // and 110.
    const float xs[4] = {Snap(r.x), Snap(r.x) + float(leftBorder), Snap(r.x + r.width) - float(rightBorder), Snap(r.x + r.width)};
    float ys[4];
    if (inverted)
    {
        // Row 0 holds the bottom of the image in both cases; with y running downwards that is the
        // larger y. From y 20 with height 50, a bottom border of 5 and a top border of 10, the
        // rows are 70, 65, 30 and 20.
        ys[0] = Snap(r.y + r.height);
        ys[1] = ys[0] - float(bottomBorder);
        ys[3] = Snap(r.y);
        ys[2] = ys[3] + float(topBorder);
    }
    else
    {
        ys[0] = Snap(r.y);
        ys[1] = ys[0] + float(bottomBorder);
        ys[3] = Snap(r.y + r.height);
        ys[2] = ys[3] - float(topBorder);
    }
    // A texture of no pixels has no pixel borders in texture space.
    const float texelWidth = texture != nullptr && texture->GetDataWidth() > 0 ? 1.0f / float(texture->GetDataWidth()) : 0.0f;
    const float texelHeight = texture != nullptr && texture->GetDataHeight() > 0 ? 1.0f / float(texture->GetDataHeight()) : 0.0f;
    const Rectf& s = sourceRect;
    // Borders are turned from texels into texture coordinates: 8 texels of a texture 64 wide are
    // 0.125, so the whole source gives 0, 0.125, 0.875 and 1. Padding is not considered here, as
    // the sheet's scale corrects it.
    const float us[4] = {s.x, s.x + float(leftBorder) * texelWidth, s.x + s.width - float(rightBorder) * texelWidth, s.x + s.width};
    const float vs[4] = {s.y, s.y + float(bottomBorder) * texelHeight, s.y + s.height - float(topBorder) * texelHeight, s.y + s.height};

    void* vertexMemory = nullptr;
    void* indexMemory = nullptr;
    // Nothing has been written when this fails, and the false result tells the caller not to draw.
    if (!chunks.GetChunk(kChunkChannels, kChunkVertices, kChunkIndices, DynamicVBO::kDrawIndexedTriangles, &vertexMemory, &indexMemory))
        return false;
    GuiTextureVertex* vertices = static_cast<GuiTextureVertex*>(vertexMemory);
    for (int row = 0; row < 4; ++row)
    {
        // The numbering, four vertices to a row, is the one kGuiTextureIndices was built with.
        for (int column = 0; column < 4; ++column)
            vertices[4 * row + column] = GuiTextureVertex{xs[column], ys[row], 0.0f, color, us[column], vs[row]};
    }
    std::memcpy(indexMemory, kGuiTextureIndices.values, sizeof(kGuiTextureIndices.values));
    // Ends the writing and reports how much of the chunk was used; the pointers above must not be
    // used afterwards.
    chunks.ReleaseChunk(kChunkVertices, kChunkIndices);
    return true;
}

// Fills with y running upwards. The colour goes into the vertices as given, so it must already be
// in the device's order.
bool FillGuiTextureVBOChunk(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder, int rightBorder,
    int topBorder, int bottomBorder, ColorRGBA32 color)
{
    return FillGuiTextureVBOChunk(GetGfxDevice().GetDynamicVBO(), screenRect, texture, sourceRect, leftBorder, rightBorder, topBorder,
        bottomBorder, color, false);
}

// The same for coordinates whose y runs downwards, as the free drawing functions use.
bool FillGuiTextureVBOChunkInverted(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder,
    int rightBorder, int topBorder, int bottomBorder, ColorRGBA32 color)
{
    return FillGuiTextureVBOChunk(GetGfxDevice().GetDynamicVBO(), screenRect, texture, sourceRect, leftBorder, rightBorder, topBorder,
        bottomBorder, color, true);
}

// ---- free drawing

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder, int rightBorder,
    int topBorder, int bottomBorder, ColorRGBA32 color, Halvo::Material* material)
{
    InitializeGuiShaders();
    if (texture == nullptr)
    {
        DebugStringToFile("DrawGUITexture: texture is null", 0, kSourceFile, __LINE__, kLogError);
        return;
    }
    if (!FillGuiTextureVBOChunkInverted(screenRect, texture, sourceRect, leftBorder, rightBorder, topBorder, bottomBorder,
            DeviceVertexColor(color)))
        return;
    // The shared 2D material is the default whatever the texture's dimension; another kind of
    // texture needs a material from the caller.
    if (material == nullptr)
        material = GetGuiTextureMaterial();
    if (material == nullptr)
        return;
    Shader* shader = material->GetShader();
    if (shader == nullptr)
        return;
    // The texture is bound in the material's own sheet (built once), which the GUI passes read.
    Varnix::PropertySheet& sheet = material->GetProperties();
    HandleTexture(sheet, *texture);
    // There is no shader replacement here: the material's active subshader is drawn as it is.
    DrawChunkPasses(*shader, shader->GetActiveSubShaderIndex(), &sheet);
}

// Draws the whole texture, with borders.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder, int bottomBorder,
    ColorRGBA32 color, Halvo::Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), leftBorder, rightBorder, topBorder, bottomBorder, color, material);
}

// Without borders the outer cells have no area, and the middle cell stretches the whole texture
// over the rectangle.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Halvo::Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), 0, 0, 0, 0, color, material);
}
