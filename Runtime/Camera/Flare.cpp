/*
 * Stores a lens flare and draws it as one batch of textured quads. Loading, and changing the
 * layout or the elements, runs FindFault and keeps the verdict in a flag, which Render tests
 * before it does anything else. Render then takes a chunk of the device's dynamic buffer, asks
 * GetUVCoords for each element's image rectangle, writes four vertices per element and draws the
 * chunk with the current shader. The half-texel inset is cached on first use and reset by a load
 * or a new texture.
 */
#include "Runtime/Camera/Flare.h"

#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cmath>
#include <utility>

IMPLEMENT_CLASS(Flare)
IMPLEMENT_OBJECT_SERIALIZE(Flare)

namespace
{
struct FlareVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
// Render writes these structs straight into the chunk's memory: 12 bytes of position, 4 of colour
// and 8 of texture coordinates, with no padding.
static_assert(sizeof(FlareVertex) == 24, "flare vertices are 24 bytes");

const uint32_t kFlareChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
const float kVector2Epsilon = 0.00001f;

bool IsFiniteColor(const ColorRGBAf& c)
{
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}
}

template <class TransferFunction>
void Flare::FlareElement::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_ImageIndex);
    TRANSFER(m_Position);
    TRANSFER(m_Size);
    TRANSFER(m_Color);
    TRANSFER(m_UseLightColor);
    TRANSFER(m_Rotate);
    TRANSFER(m_Zoom);
    TRANSFER(m_Fade);
}

Flare::Flare(ObjectCreationMode mode)
    : NamedObject(mode)
    , m_Elements(1)
    , m_TextureLayout(0)
    , m_UseFog(true)
    , m_Drawable(true)
    , m_HalfTexel(-1.0f, -1.0f)
{
}

void Flare::Reset()
{
    Super::Reset();
    m_Elements.assign(1, FlareElement());
    m_UseFog = true;
    m_Drawable = true;
}

template <class TransferFunction>
void Flare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FlareTexture, "m_FlareTexture", kDontAnimate);
    transfer.Transfer(m_TextureLayout, "m_TextureLayout", kDontAnimate);
    transfer.Transfer(m_Elements, "m_Elements", kDontAnimate);
    transfer.Transfer(m_UseFog, "m_UseFog");
}

std::string Flare::FindFault() const
{
    if (GetImageCount(m_TextureLayout) == 0)
        return Format("has texture layout %d, which is not one", m_TextureLayout);
    // At the limit, 16383 * 4 = 65532 vertices, which still fits 16 bits.
    if (m_Elements.size() > size_t(kMaxElements))
        return Format("has %d elements, more than the %d one flare draws", int(m_Elements.size()), int(kMaxElements));
    for (size_t i = 0; i < m_Elements.size(); ++i)
    {
        const FlareElement& element = m_Elements[i];
        if (!std::isfinite(element.m_Position) || !std::isfinite(element.m_Size) || !IsFiniteColor(element.m_Color))
            return Format("has element %d with a place, size or colour that is not a finite number", int(i));
    }
    return std::string();
}

void Flare::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_HalfTexel = Vector2f(-1.0f, -1.0f);
    const std::string fault = FindFault();
    // Only a load reports the fault; the setters update the flag silently.
    m_Drawable = fault.empty();
    if (!m_Drawable)
        ErrorStringObject(Format("Flare '%s' %s; it is not drawn", GetName().c_str(), fault.c_str()), this);
}

Texture* Flare::GetTexture() const
{
    return dynamic_instanceID_cast<Texture*>(m_FlareTexture.GetInstanceID());
}

void Flare::SetTexture(Texture* texture)
{
    m_FlareTexture = texture;
    // Forgets the old texture's texel size, so the next GetUVCoords measures the new one.
    m_HalfTexel = Vector2f(-1.0f, -1.0f);
}

void Flare::SetTextureLayout(int layout)
{
    m_TextureLayout = layout;
    m_Drawable = FindFault().empty();
}

void Flare::SetElements(const std::vector<FlareElement>& elements)
{
    m_Elements = elements;
    m_Drawable = FindFault().empty();
}

UInt32 Flare::GetImageCount(int layout)
{
    if (layout == 0)
        return 5;
    if (layout == 1)
        return 11;
    if (layout < 2 || layout > kMaxTextureLayout)
        return 0;
    // From layout 2 on, the texture is a square grid with layout - 1 images a side: layout 4 holds
    // 3 * 3 = 9. The largest, 4096 a side, gives 16777216, well within 32 bits.
    const UInt32 g = UInt32(layout - 1);
    return g * g;
}

void Flare::GetUVCoords(UInt32 imageIndex, Vector2f& first, Vector2f& second) const
{
    const UInt32 count = GetImageCount(m_TextureLayout);
    if (count == 0)
    {
        first = second = Vector2f(0.0f, 0.0f);
        return;
    }
    // Past the layout's images the rectangle would lie outside the texture.
    const UInt32 k = imageIndex < count ? imageIndex : count - 1;
    // Worked out once a load: the texture may not have been there before.
    if (m_HalfTexel.x == -1.0f)
    {
        const Texture* texture = GetTexture();
        m_HalfTexel = texture != nullptr ? Vector2f(texture->GetTexelSizeX() * 0.5f, texture->GetTexelSizeY() * 0.5f) : Vector2f(0.0f, 0.0f);
    }
    const Vector2f inset = m_HalfTexel;
    bool insetFirst = true;
    if (m_TextureLayout == 0)
    {
        if (k == 0)
        {
            first = Vector2f(0.0f, 0.0f);
            second = Vector2f(1.0f, 0.5f);
        }
        else
        {
            // Image 0 fills the first half and the other four form a 2 by 2 block in the second: k
            // = 3 gives j = 2, column 0, row 1, so the corners are (0, 0.75) and (0.5, 1).
            const UInt32 j = k - 1, column = j % 2, row = j / 2;
            first = Vector2f(0.5f * column, 0.5f + 0.25f * row);
            second = Vector2f(0.5f * (column + 1), 0.5f + 0.25f * (row + 1));
        }
    }
    else if (m_TextureLayout == 1)
    {
        if (k < 3)
        {
            static const float kRects[3][4] = {{0.0f, 0.0f, 1.0f, 0.5f}, {0.0f, 0.5f, 0.5f, 0.75f}, {0.0f, 0.75f, 0.5f, 1.0f}};
            first = Vector2f(kRects[k][0], kRects[k][1]);
            second = Vector2f(kRects[k][2], kRects[k][3]);
            // These three larger images are inset at their second corner only.
            insetFirst = false;
        }
        else
        {
            // Eight small images, two across and four down, fill the remaining quarter: k = 10
            // gives j = 7, column 1, row 3, so the corners are (0.75, 0.875) and (1, 1).
            const UInt32 j = k - 3, column = j % 2, row = j / 2;
            first = Vector2f(0.5f + 0.25f * column, 0.5f + 0.125f * row);
            second = Vector2f(0.5f + 0.25f * (column + 1), 0.5f + 0.125f * (row + 1));
        }
    }
    else
    {
        // Row by row through the grid: in layout 4, k = 5 gives column 2, row 1, so the corners
        // are (2/3, 1/3) and (1, 2/3).
        const UInt32 g = UInt32(m_TextureLayout - 1), column = k % g, row = k / g;
        const float c = 1.0f / float(g);
        first = Vector2f(c * column, c * row);
        second = Vector2f(c * (column + 1), c * (row + 1));
    }
    if (insetFirst)
        first += inset;
    // Pulling the edge in by half a texel keeps bilinear filtering from mixing in the neighbouring
    // image.
    second -= inset;
}

void Flare::Render(const Vector3f& p, float intensity, const ColorRGBAf& lightColor)
{
    if (!m_Drawable)
        return;
    Vector2f d(1.0f, 0.0f);
    const float lengthSquared = p.x * p.x + p.y * p.y;
    // The direction from the screen centre to the light turns rotating elements. Too close to the
    // centre it is undefined, so the x axis set above stays.
    if (lengthSquared > kVector2Epsilon)
    {
        const float length = std::sqrt(lengthSquared);
        d = Vector2f(p.x / length, p.y / length);
    }
    if (m_UseFog)
    {
        // Fog dims the flare by the light's depth: a factor of 0.25 leaves three quarters of the
        // intensity.
        if (const RenderSettings* settings = GetRenderSettings())
            intensity *= 1.0f - settings->CalcFogFactor(p.z);
    }

    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    DynamicVBO& chunks = device->GetDynamicVBO();
    const uint32_t vertexCount = uint32_t(m_Elements.size()) * 4u;
    void* memory = nullptr;
    void* indices = nullptr;
    if (!chunks.GetChunk(kFlareChannels, vertexCount, 0, DynamicVBO::kDrawQuads, &memory, &indices))
        return;
    FlareVertex* out = static_cast<FlareVertex*>(memory);
    const Vector3f centre(0.0f, 0.0f, p.z);
    for (const FlareElement& element : m_Elements)
    {
        Vector2f lo, hi;
        GetUVCoords(element.m_ImageIndex, lo, hi);
        float s = element.m_Zoom ? intensity * 0.01f : 0.01f;
        // Growing the quad with depth cancels the perspective shrink, so its size on screen does
        // not depend on the light's distance. A negative p.z makes s negative: -10 with size 0.5
        // and intensity 1 gives -0.05.
        s = s * p.z * element.m_Size;
        float a = s, b = s;
        if (element.m_Rotate)
        {
            // (a, b) is half the quad's diagonal, here laid along d. The factor 1.4 is close to
            // the square root of 2, so a rotated quad stays about as large as an unrotated one,
            // whose half diagonal is (s, s).
            a = 1.4f * s * d.x;
            b = 1.4f * s * d.y;
        }
        // The centre shares the light's depth, so elements move only sideways: position 2 puts a
        // light at (4, 2) on the opposite side, at (-4, -2).
        const Vector3f c = p + (centre - p) * element.m_Position;
        ColorRGBAf color;
        // The element's own colour is scaled by intensity whatever m_Fade says; that switch counts
        // only when the light's colour is used.
        if (!element.m_UseLightColor)
            color = element.m_Color * intensity;
        else
        {
            color = ColorRGBAf(element.m_Color.r * lightColor.r, element.m_Color.g * lightColor.g, element.m_Color.b * lightColor.b,
                element.m_Color.a * lightColor.a);
            if (element.m_Fade)
                color = color * intensity;
        }
        ColorRGBA32 bytes;
        bytes.Set(color);
        if (gGraphicsCaps.needsSwappedVertexColors)
            std::swap(bytes.r, bytes.b);
        // The corners go round the quad in order. For a negative s, out[0] lies right of and above
        // the centre, which is why it takes hi.x and the image's first row. The rectangles count v
        // from the other end of the texture, hence 1 - v.
        out[0] = {Vector3f(c.x - a, c.y - b, c.z), bytes, hi.x, 1.0f - lo.y};
        out[1] = {Vector3f(c.x + b, c.y - a, c.z), bytes, lo.x, 1.0f - lo.y};
        out[2] = {Vector3f(c.x + a, c.y + b, c.z), bytes, lo.x, 1.0f - hi.y};
        out[3] = {Vector3f(c.x - b, c.y + a, c.z), bytes, hi.x, 1.0f - hi.y};
        out += 4;
    }
    // The chunk is handed back, with the count actually written, before it is drawn. Without a
    // current shader it is filled but not drawn.
    chunks.ReleaseChunk(vertexCount, 0);
    if (Shader* shader = Shader::s_CurrentShader)
        chunks.DrawChunk(shader->GetChannels());
}
