/*
 * Draws a string on screen as textured quads and works out the rectangle it covers. Both paths
 * resolve a font, falling back to the built-in one, set up a TextMeshGenerator through
 * PrepareLayout and place the result by transform and pixel offset. Rendering fills a dynamic
 * vertex chunk and draws it once per shader pass; GetScreenRect takes only a bounding box and
 * repeats the placement arithmetic, so the two must change together. The built-in font and its
 * failure stamps are shared by all texts, and LevelWasLoaded allows a new attempt.
 */
#include "Runtime/Filters/Misc/GUIText.h"

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderQueue.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Word.h"

#include <cmath>

IMPLEMENT_CLASS(GUIText)

namespace
{
const char* const kGUITextSourceFile = "Runtime/Filters/Misc/GUIText";

// The generator writes through a pointer cast onto raw chunk memory, so three position floats and
// two texture floats, 20 bytes, must match the channels requested below.
static_assert(sizeof(TextMeshGenerator::Vertex) == 20, "the chunk's vertex layout: position, then texture coordinate");
const uint32_t kGUITextChunkChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);

// The built-in font, kept by identifier so a torn-down world's font is loaded again. A missing
// font or font material is tried and reported once per level load, and every text falls back
// the same way until the next load.
PPtr<Font> gDefaultFont;
int gLevelLoads = 0;
// Both stamps hold the load count at which a failure was seen; -1 matches no count, so the first
// attempt always goes ahead.
int gFontMissingAtLoad = -1;
int gMaterialMissingReportedAtLoad = -1;

Font* GetGUITextDefaultFont()
{
    if (Font* font = gDefaultFont)
        return font;
    // Without this stamp, every text without a font would retry the load each time it is drawn.
    if (gFontMissingAtLoad == gLevelLoads)
        return nullptr;
    Font* font = LoadBuiltinFont();
    if (font == nullptr)
    {
        gFontMissingAtLoad = gLevelLoads;
        DebugStringToFile("Couldn't load default font!", 0, kGUITextSourceFile, __LINE__, kLogLog);
        return nullptr;
    }
    gDefaultFont = font;
    return font;
}

Halvo::Material* ResolveTextMaterial(PPtr<Halvo::Material> material)
{
    return dynamic_instanceID_cast<Halvo::Material*>(material.GetInstanceID());
}

// t to the nearest whole number, halves away from zero.
float NearestPixel(float t)
{
    return std::round(t);
}

// Falls back to the origin and unit scale when the object has no transform.
void GetTextPlacement(const GUIText& text, Vector3f& position, Vector3f& scale)
{
    position = Vector3f(0.0f, 0.0f, 0.0f);
    scale = Vector3f(1.0f, 1.0f, 1.0f);
    if (const Transform* transform = text.QueryComponent<Transform>())
    {
        position = transform->GetPosition();
        scale = transform->GetWorldScaleLossy();
    }
}

Rectf GetWindowRect()
{
    RenderManager* renderManager = GetRenderManager();
    return renderManager != nullptr ? renderManager->GetWindowRect() : Rectf();
}
}

GUIText::GUIText(ObjectCreationMode mode)
    : GUIElement(mode)
    , m_Alignment(0)
    , m_Anchor(0)
    , m_LineSpacing(1.0f)
    , m_TabSize(4.0f)
    , m_PixelCorrect(true)
    , m_PixelOffset(0.0f, 0.0f)
    , m_LineSpacingIsAddition(false)
    , m_ReportedLongText(false)
{
}

void GUIText::Reset()
{
    Super::Reset();
    m_Alignment = 0;
    m_Anchor = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_PixelCorrect = true;
    m_PixelOffset = Vector2f(0.0f, 0.0f);
}

template <class TransferFunction>
void GUIText::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text", kDontAnimate);
    transfer.Transfer(m_Anchor, "m_Anchor", kDontAnimate);
    transfer.Transfer(m_Alignment, "m_Alignment", kDontAnimate);
    TRANSFER(m_PixelOffset);
    TRANSFER(m_LineSpacing);
    TRANSFER(m_TabSize);
    TRANSFER(m_Font);
    TRANSFER(m_Material);
    TRANSFER(m_PixelCorrect);
    // The first stored form had no pixel-correct mode; the first two added their line spacing
    // to the font's, which awakening turns into a multiple once the font is there.
    if (transfer.IsOldVersion(1))
        m_PixelCorrect = false;
    // A version 2 record keeps its stored pixel-correct value and only has its spacing converted;
    // a version 1 record gets both changes.
    if (transfer.IsOldVersion(1) || transfer.IsOldVersion(2))
        m_LineSpacingIsAddition = true;
}

IMPLEMENT_OBJECT_SERIALIZE(GUIText)

void GUIText::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (m_LineSpacingIsAddition)
    {
        // Cleared so that a later awakening does not convert the factor a second time.
        m_LineSpacingIsAddition = false;
        m_LineSpacing = LineSpacingFactorFromAddition(GetFont(), m_LineSpacing);
    }
    if ((mode & kDidLoadFromDisk) != 0)
        ClampStoredAnchorAndAlignment(*this, "GUI text", m_Anchor, m_Alignment);
}

void GUIText::SetText(const std::string& text)
{
    m_Text = text;
    // A new text may be too long again, so it earns its own report.
    m_ReportedLongText = false;
}

void GUIText::SetFont(PPtr<Font> font)
{
    m_Font = font;
    SetDirty();
}

void GUIText::SetMaterial(Halvo::Material* material)
{
    m_Material = material;
    SetDirty();
}

void GUIText::LevelWasLoaded()
{
    ++gLevelLoads;
}

Font* GUIText::GetFont()
{
    if (Font* font = dynamic_instanceID_cast<Font*>(m_Font.GetInstanceID()))
        return font;
    return GetGUITextDefaultFont();
}

// Returns both pointers or neither. The text's own material wins, then its font's, then the
// built-in font's; a font that resolves is kept even when its material has to be borrowed.
std::pair<Font*, Halvo::Material*> GUIText::GetFontAndMaterial()
{
    Font* font = dynamic_instanceID_cast<Font*>(m_Font.GetInstanceID());
    Halvo::Material* material = ResolveTextMaterial(m_Material);
    if (material == nullptr && font != nullptr)
        material = ResolveTextMaterial(font->GetMaterial());
    // Leaving here means a text with a complete pair of its own never triggers the built-in font
    // load.
    if (font != nullptr && material != nullptr)
        return std::make_pair(font, material);

    Font* defaultFont = GetGUITextDefaultFont();
    if (defaultFont == nullptr)
        return std::make_pair(nullptr, nullptr);
    Halvo::Material* defaultMaterial = ResolveTextMaterial(defaultFont->GetMaterial());
    if (defaultMaterial == nullptr)
    {
        if (gMaterialMissingReportedAtLoad != gLevelLoads)
        {
            gMaterialMissingReportedAtLoad = gLevelLoads;
            DebugStringToFile("Couldn't load default font material!", 0, kGUITextSourceFile, __LINE__, kLogLog);
        }
        return std::make_pair(nullptr, nullptr);
    }
    if (font == nullptr)
        font = defaultFont;
    if (material == nullptr)
        material = defaultMaterial;
    return std::make_pair(font, material);
}

void GUIText::Configure(TextMeshGenerator& generator, Font& font) const
{
    generator.SetFont(&font);
    generator.SetText(m_Text);
    generator.SetOffsetZ(0.0f);
    generator.SetAlignment(m_Alignment);
    generator.SetAnchor(m_Anchor);
    // Outside pixel-correct mode the model matrix scales by 0.05, which suits grid cells one unit
    // wide. Rectangle glyphs get a further 0.1, so 20 units become 2, then 0.1 of the viewport
    // width at unit scale.
    const float characterSize = !m_PixelCorrect && !font.IsGridFont() ? 0.1f : 1.0f;
    generator.SetCharacterSize(characterSize);
    generator.SetLineSpacing(m_LineSpacing);
    // Tab stops are measured in the drawn characters' units, as the text mesh measures them:
    // a text scaled down keeps its tabs in step with its characters.
    generator.SetTabSize(m_TabSize * font.GetTabWidth() * characterSize);
    generator.SetPixelCorrect(m_PixelCorrect);
}

bool GUIText::PrepareLayout(TextMeshGenerator& generator, Font& font)
{
    Configure(generator, font);
    // The limit must come before the length is read, since the caller sizes its buffers from that
    // length. Indices are 16-bit, so they reach 65536 vertices, or 16384 quads of four.
    if (generator.LimitToIndexRange() && !m_ReportedLongText)
    {
        m_ReportedLongText = true;
        ErrorStringObject(Format("The GUI text '%s' is too long to draw whole: only its first %d characters are drawn.",
                              EscapeForLog(GetName()).c_str(), int(TextMeshGenerator::kMaxCharacters)),
            this);
    }
    return generator.GetTextLength() > 0;
}

void GUIText::RenderGUIElement(Shader* replacementShader, const std::string& replacementTag)
{
    // Checked before the font is resolved, so an empty text loads nothing.
    if (m_Text.empty())
        return;
    const std::pair<Font*, Halvo::Material*> drawing = GetFontAndMaterial();
    Font* font = drawing.first;
    Halvo::Material* material = drawing.second;
    if (font == nullptr || material == nullptr)
        return;
    int subShader = 0;
    Shader* shader = HandleShaderReplacementAndLOD(material->GetShader(), replacementShader, replacementTag, subShader);
    if (shader == nullptr)
        return;
    RenderManager* renderManager = GetRenderManager();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return;

    TextMeshGenerator generator;
    if (!PrepareLayout(generator, *font))
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& chunks = device.GetDynamicVBO();
    const uint32_t units = uint32_t(generator.GetTextLength());
    void* vertexMemory = nullptr;
    void* indexMemory = nullptr;
    // Reserves four vertices and six indices for each character: a text of 3 takes 12 and 18. A
    // refused chunk ends the draw before any device matrix is touched.
    if (!chunks.GetChunk(kGUITextChunkChannels, units * 4, units * 6, DynamicVBO::kDrawIndexedTriangles, &vertexMemory, &indexMemory))
        return;
    int vertexCount = 0, indexCount = 0;
    AABB bounds;
    generator.Generate(static_cast<TextMeshGenerator::Vertex*>(vertexMemory), static_cast<UInt16*>(indexMemory), vertexCount, indexCount, bounds);
    // The chunk is closed with the counts Generate reported, not the reserved sizes, and has to be
    // released before it is drawn.
    chunks.ReleaseChunk(uint32_t(vertexCount), uint32_t(indexCount));

    const Rectf viewport = camera->GetScreenViewportRect();
    Vector3f position, scale;
    GetTextPlacement(*this, position, scale);
    // Paired with the pop at the end; an early return added between them would leave the text's
    // matrices on the device.
    device.PushMVPMatrices();
    Matrix4x4f model;
    if (!m_PixelCorrect)
    {
        Matrix4x4f projection;
        projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device.SetProjectionMatrix(projection.GetPtr(), true);
        // Here the viewport spans 0 to 1, so pixel offsets become fractions: position 0.5 with an
        // offset of 10 in a viewport 200 wide gives 0.55.
        const Vector3f translation(position.x + m_PixelOffset.x / viewport.width, position.y + m_PixelOffset.y / viewport.height, 0.0f);
        model.SetTRS(translation, Quaternionf::identity(), Vector3f(0.05f * scale.x, 0.05f * scale.y, 1.0f));
    }
    else
    {
        LoadPixelMatrix(Rectf(0.0f, 0.0f, viewport.width, viewport.height), device, true, false);
        // One unit is one pixel here, and rounding puts the origin on a whole pixel: position 0.5
        // in a viewport 801 wide gives 400.5, drawn at 401. The transform's scale plays no part in
        // this mode.
        const Vector3f translation(NearestPixel(m_PixelOffset.x + viewport.width * position.x), NearestPixel(m_PixelOffset.y + viewport.height * position.y), 0.0f);
        // The pixel scale is 1 or one over a positive cell width, so the division is finite. A 256
        // pixel texture with 16 columns gives 1/16, and each cell is drawn 16 pixels wide.
        const float inverseScale = 1.0f / font->GetPixelScale();
        model.SetTRS(translation, Quaternionf::identity(), Vector3f(inverseScale, inverseScale, 1.0f));
    }
    device.SetMatrix(model.GetPtr());
    const int passes = shader->GetPassCount(subShader);
    for (int pass = 0; pass < passes; ++pass)
    {
        // A pass that cannot be set would draw with the state of another.
        if (material->SetPassWithShader(pass, shader, subShader) && Shader::s_CurrentShader != nullptr)
            chunks.DrawChunk(Shader::s_CurrentShader->GetChannels());
    }
    device.PopMVPMatrices();
}

// Gives the covered area in window pixels, or an empty rectangle when there is nothing to lay out
// or no font. The camera matters only when the text is not pixel-correct.
Rectf GUIText::GetScreenRect(Camera* camera)
{
    if (m_Text.empty())
        return Rectf();
    Font* font = GetFontAndMaterial().first;
    if (font == nullptr)
        return Rectf();
    TextMeshGenerator generator;
    if (!PrepareLayout(generator, *font))
        return Rectf();
    AABB box;
    // The box is in the generator's units, as centre and half size, before any placement.
    generator.CalculateBoundingBox(box);
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    const Rectf window = GetWindowRect();
    Vector3f p, s;
    GetTextPlacement(*this, p, s);
    if (!m_PixelCorrect)
    {
        const Rectf screen = camera != nullptr ? camera->GetScreenViewportRect() : window;
        const float ex = 0.05f * s.x * e.x;
        const float ey = 0.05f * s.y * e.y;
        const float cx = m_PixelOffset.x / screen.width + p.x + 0.05f * s.x * c.x;
        const float cy = m_PixelOffset.y / screen.height + p.y + 0.05f * s.y * c.y;
        // With unit scale, position 0.5, no offset, and a box centre and extent of 2, the centre
        // is 0.6 and the half width 0.1; in a window 800 wide the left edge is 400 and the width
        // 160.
        return Rectf((cx - ex) * window.width, (cy - ey) * window.height, 2.0f * ex * window.width, 2.0f * ey * window.height);
    }
    const float k = 1.0f / font->GetPixelScale();
    const float ox = NearestPixel(m_PixelOffset.x + window.width * p.x);
    const float oy = NearestPixel(m_PixelOffset.y + window.height * p.y);
    // With k at 16, an origin of 100 and a box centre and extent of 2, the centre is 132 and the
    // half width 32, giving a left edge of 100 and a width of 64.
    const float cx = ox + k * c.x, cy = oy + k * c.y;
    const float ex = k * e.x, ey = k * e.y;
    return Rectf(cx - ex, cy - ey, 2.0f * ex, 2.0f * ey);
}
