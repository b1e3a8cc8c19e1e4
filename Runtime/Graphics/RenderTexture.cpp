/*
 * Holds a render texture's settings apart from the device surface made from them. The setters here
 * refuse changes while a surface exists, except for the power-of-two flag, which rebuilds it.
 * Create checks or shrinks the size and makes the surface, and Release drops it. SetActive creates
 * a missing surface on demand. Textures register in gRenderTextures for their lifetime, which lets
 * ReleaseAll and SetEnabled reach them, and gActiveRenderTexture follows what the device accepted
 * as its target.
 */
#include "Runtime/Graphics/RenderTexture.h"

#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Utilities/LayerHook.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdint>

IMPLEMENT_CLASS(RenderTexture)
IMPLEMENT_OBJECT_SERIALIZE(RenderTexture)

namespace
{
// Messages carry fixed positions, so that logs read the same whatever build wrote them.
const char* const kRenderTextureFile = "Runtime/Graphics/RenderTexture";
// Meta flag of the power-of-two field: shown, not editable.
const int kRenderTextureNotEditableMask = 1 << 4;
// The largest power of two an int side holds.
const unsigned kLargestSide = 1u << 30;

RenderTexture::RenderTextures gRenderTextures;
RenderTexture* gActiveRenderTexture = nullptr;
bool gIsRenderTexEnabled = true;
bool LeaveTheViewport(int[4], bool&)
{
    return false;
}

const ScreenTargetHooks kLeaveTheViewport = {&LeaveTheViewport};
LayerHook<ScreenTargetHooks> gScreenTarget(kLeaveTheViewport);

void ReportRenderTexture(const char* message, int line, Object* context)
{
    DebugStringToFile(message, 0, kRenderTextureFile, line, kLogError, context);
}

bool IsPowerOfTwoTextureSide(int side)
{
    return side > 0 && (unsigned(side) & (unsigned(side) - 1)) == 0;
}
}

RenderTexture::RenderTexture(ObjectCreationMode mode)
    : Texture(mode)
    , m_Width(256)
    , m_Height(256)
    , m_ColorFormat(kRTFormatARGB32)
    , m_DepthFormat(kDepthFormat24)
    , m_IsPowerOfTwo(false)
    , m_IsCubemap(false)
    , m_MipMap(false)
    , m_Face(0)
{
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    gRenderTextures.insert(this);
}

RenderTexture::~RenderTexture()
{
    // Release comes first, because it also clears gActiveRenderTexture if it points here.
    Release();
    gRenderTextures.erase(this);
}

template <class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    transfer.Transfer(m_IsPowerOfTwo, "m_IsPowerOfTwo", kRenderTextureNotEditableMask);
    transfer.Transfer(m_IsCubemap, "m_IsCubemap");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}

// Stored values may be anything, so they are brought into a valid combination here, and the order
// matters: sides are at least 1 before rounding, since ClosestPowerOfTwo would return 0 for 0, and
// a cube map copies the width after it has been rounded.
void RenderTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    if (m_IsPowerOfTwo)
    {
        m_Width = int(ClosestPowerOfTwo(unsigned(m_Width)));
        m_Height = int(ClosestPowerOfTwo(unsigned(m_Height)));
    }
    if (m_ColorFormat == kRTFormatDepth)
        m_MipMap = false;
    if (m_IsCubemap)
        m_Height = m_Width;
    if ((!m_IsPowerOfTwo && m_TextureSettings.m_WrapMode == kTexWrapRepeat) || m_ColorFormat == kRTFormatDepth)
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
    UpdateUVScaleAndTexelSize();
}

TextureDimension RenderTexture::GetDimension() const
{
    if (m_IsCubemap)
        return kTexDimCube;
    return m_IsPowerOfTwo ? kTexDim2D : kTexDimRect;
}

void RenderTexture::ApplySettings()
{
    m_TextureSettings.Apply(GetGLTextureName(), GetDimension(), HasMipMap(), m_ColorFormat == kRTFormatDepth);
    NotifyMipBiasChanged();
}

// Smears the highest set bit of value - 1 downwards and adds 1, giving the next power at or above
// value, then picks the nearer neighbour: 90 gives 64, 100 gives 128, and a tie such as 96 goes
// up. value must be at least 1.
unsigned RenderTexture::ClosestPowerOfTwo(unsigned value)
{
    // Above this the next power would no longer fit an int.
    if (value > kLargestSide)
        return kLargestSide;
    unsigned next = value - 1;
    next |= next >> 1;
    next |= next >> 2;
    next |= next >> 4;
    next |= next >> 8;
    next |= next >> 16;
    next += 1;
    const unsigned closest = value - next / 2 < next - value ? next / 2 : next;
    return std::min(closest, kLargestSide);
}

void RenderTexture::UpdateUVScaleAndTexelSize()
{
    const GfxDevice* device = GetGfxDevicePtr();
    // Without a device, pixel coordinates are assumed. A 640 by 480 texture without the
    // power-of-two flag then gets a UV scale of 640 and 480 and a texel size of 1; a power-of-two
    // 256 gets 1 and 1/256.
    const bool pixelCoordinates = device != nullptr ? device->UsesPixelCoordsForNPOTRenderTextures() : true;
    if (m_IsPowerOfTwo || !pixelCoordinates)
    {
        m_UVScaleX = 1.0f;
        m_UVScaleY = 1.0f;
        NotifyUVScaleChanged();
        // SetWidth and SetHeight take any number, so the max avoids dividing by zero.
        m_TexelSizeX = 1.0f / float(std::max(m_Width, 1));
        m_TexelSizeY = 1.0f / float(std::max(m_Height, 1));
    }
    else
    {
        m_UVScaleX = float(m_Width);
        m_UVScaleY = float(m_Height);
        NotifyUVScaleChanged();
        m_TexelSizeX = 1.0f;
        m_TexelSizeY = 1.0f;
    }
}

bool RenderTexture::Create()
{
    return CreateReporting(true);
}

bool RenderTexture::CreateQuietly()
{
    return CreateReporting(false);
}

bool RenderTexture::CreateReporting(bool report)
{
    if (!IsEnabled())
        return false;
    GfxDevice* device = GetGfxDevicePtr();
    // The old surface goes before the checks, so a failed Create leaves the texture without one
    // instead of with a surface that no longer fits its settings.
    if (device != nullptr)
        device->DestroyRenderTexture(m_RenderSurface, m_Face);
    m_RenderSurface = RenderSurfaceHandle();
    m_Face = 0;
    const auto refuse = [&](const char* message, int line) {
        if (report)
            ReportRenderTexture(message, line, this);
        return false;
    };

    if (m_IsPowerOfTwo && (!IsPowerOfTwoTextureSide(m_Width) || !IsPowerOfTwoTextureSide(m_Height)))
        return refuse("RenderTexture.Create failed: width or height is not a power of two", 112);
    if (m_Width <= 0 || m_Height <= 0)
        return refuse("RenderTexture.Create failed: width & height must be larger than 0", 118);
    const int maximum = gGraphicsCaps.maxRenderTextureSize;
    if (m_IsCubemap)
    {
        if (!m_IsPowerOfTwo || m_Width != m_Height)
            return refuse("RenderTexture.Create failed: cube maps must be power of two and width must match height", 124);
    }
    else if (!m_IsPowerOfTwo)
    {
        if (m_Width > maximum || m_Height > maximum)
            return refuse("RenderTexture.Create failed: width and height must be smaller than max Render Texture Size", 140);
    }
    if (m_IsCubemap || m_IsPowerOfTwo)
    {
        // Powers of two shrink to fit, though never below 4.
        while ((m_Width > maximum || m_Height > maximum) && (m_Width > 4 || m_Height > 4))
        {
            // Both sides are halved together to keep the shape: 4096 by 1024 under a maximum of
            // 2048 becomes 2048 by 512. The smaller size replaces the requested one in the
            // members.
            m_Width = std::max(m_Width / 2, 4);
            m_Height = std::max(m_Height / 2, 4);
        }
    }

    if (device != nullptr)
        m_RenderSurface = device->CreateRenderTexture(GetInstanceID(), m_Width, m_Height, m_DepthFormat, m_IsPowerOfTwo, m_IsCubemap,
            m_MipMap, m_ColorFormat, m_Face);
    // Without a device the handle is still invalid, so this reports that case too.
    if (!m_RenderSurface.IsValid())
        return refuse("RenderTexture.Create failed", 150);
    ApplySettings();
    UpdateUVScaleAndTexelSize();
    return true;
}

void RenderTexture::Release()
{
    // Before the early return, so that the pointer is cleared even when the texture has no
    // surface.
    if (gActiveRenderTexture == this)
    {
        ReportRenderTexture("Releasing render texture that is set to be RenderTexture.active!", 193, this);
        gActiveRenderTexture = nullptr;
    }
    if (!m_RenderSurface.IsValid())
        return;
    if (GfxDevice* device = GetGfxDevicePtr())
        device->DestroyRenderTexture(m_RenderSurface, m_Face);
    m_RenderSurface = RenderSurfaceHandle();
    m_Face = 0;
}

// Shared guard of the setters: true means the change was refused and the setter must return
// without touching its field. An existing surface was made from the old value, and the two would
// disagree.
bool RenderTexture::RefuseWhileCreated(const char* message, int line)
{
    if (!IsCreated())
        return false;
    ReportRenderTexture(message, line, this);
    return true;
}

void RenderTexture::SetWidth(int width)
{
    if (RefuseWhileCreated("Resizing of render texture that is loaded not supported!", 301))
        return;
    m_Width = width;
    UpdateUVScaleAndTexelSize();
}

void RenderTexture::SetHeight(int height)
{
    if (RefuseWhileCreated("Resizing of render texture that is loaded not supported!", 310))
        return;
    m_Height = height;
    UpdateUVScaleAndTexelSize();
}

void RenderTexture::SetColorFormat(int format)
{
    if (RefuseWhileCreated("Changing format of render texture that is loaded not supported!", 326))
        return;
    m_ColorFormat = format;
}

void RenderTexture::SetDepthFormat(int format)
{
    if (RefuseWhileCreated("Setting depth of render texture that is loaded not supported!", 318))
        return;
    m_DepthFormat = format;
}

void RenderTexture::SetIsCubemap(bool cubemap)
{
    if (RefuseWhileCreated("Setting cubemap mode of render texture that is loaded not supported!", 245))
        return;
    m_IsCubemap = cubemap;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    if (RefuseWhileCreated("Setting mipmap mode of render texture that is loaded not supported!", 255))
        return;
    // Asking for mipmaps the hardware cannot render to quietly gives false.
    m_MipMap = mipMap && gGraphicsCaps.hasMipMappedRenderTargets;
}

void RenderTexture::SetIsPowerOfTwo(bool powerOfTwo)
{
    if (powerOfTwo == m_IsPowerOfTwo)
        return;
    m_IsPowerOfTwo = powerOfTwo;
    SetDirty();
    // Unlike the other setters, this one rebuilds an existing surface under the new setting;
    // Create can then refuse sides that are not powers of two.
    if (IsCreated())
    {
        Release();
        Create();
    }
}

bool RenderTexture::IsEnabled()
{
    return gGraphicsCaps.hasRenderToTexture && gIsRenderTexEnabled;
}

void RenderTexture::SetEnabled(bool enabled)
{
    // Turning it off drops all surfaces; turning it on makes none, since SetActive creates each
    // when it is next needed.
    if (!enabled)
    {
        SetActive(nullptr, -1);
        ReleaseAll();
    }
    gIsRenderTexEnabled = enabled;
}

RenderTexture* RenderTexture::GetActive()
{
    return gActiveRenderTexture;
}

int RenderTexture::GetActiveFace()
{
    const GfxDevice* device = GetGfxDevicePtr();
    return device != nullptr ? device->GetActiveRenderFace() : -1;
}

void SetScreenTargetHooks(const ScreenTargetHooks* hooks)
{
    gScreenTarget.Install(hooks);
}

// Null, a disabled feature or a failed Create all end up at the screen, which the default handle
// stands for.
void RenderTexture::SetActive(RenderTexture* texture, int cubemapFace)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    RenderSurfaceHandle handle;
    if (IsEnabled() && texture != nullptr)
    {
        if (!texture->IsCreated())
            texture->Create();
        handle = texture->m_RenderSurface;
        if (!handle.IsValid())
            texture = nullptr;
    }
    else
        texture = nullptr;

    const RenderSurfaceHandle previous = device->GetActiveRenderTexture();
    // Called even for an unchanged handle, because the cube map face may differ; viewport and
    // projection then need no update.
    device->SetActiveRenderTexture(handle, cubemapFace);
    if (previous == handle)
        return;
    // The device may keep its old target, so the pointer follows only what it confirms.
    if (device->GetActiveRenderTexture() == handle)
        gActiveRenderTexture = texture;

    bool invert = false;
    if (texture != nullptr)
    {
        device->SetViewport(0, 0, texture->m_Width, texture->m_Height);
        invert = !device->GetRenderTexturesUpright();
    }
    else
    {
        int viewport[4];
        if (gScreenTarget->screenTarget(viewport, invert))
            device->SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }
    device->SetInvertProjectionMatrix(invert);
}

void RenderTexture::ReleaseAll()
{
    // Otherwise Release would report the active texture as an error. The textures stay registered
    // and can be created again.
    SetActive(nullptr, -1);
    // Releasing changes no membership, but copy anyway: a texture is never worth a dangling walk.
    const RenderTextures textures(gRenderTextures);
    for (RenderTexture* texture : textures)
        texture->Release();
}

const RenderTexture::RenderTextures& RenderTexture::GetAll()
{
    return gRenderTextures;
}
