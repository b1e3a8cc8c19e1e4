#pragma once
// A texture that cameras and passes draw into: its size and format rules, the device target made
// for it (none on the player's device, where every creation reports its failure and drawing stays
// on the window), the device's current target and the switch that turns render textures off.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"

#include <set>

// 0 a colour target, 1 a depth target.
enum RenderTextureFormat
{
    kRTFormatARGB32 = 0,
    kRTFormatDepth = 1,
};

// 0 none, 1 16-bit, 2 24-bit.
enum DepthBufferFormat
{
    kDepthFormatNone = 0,
    kDepthFormat16 = 1,
    kDepthFormat24 = 2,
};


// The window's viewport and the projection inversion that go with it when the window becomes the
// target again. The camera layer, which knows the window, installs it; the default leaves the
// viewport alone (false) and the projection upright.
struct ScreenTargetHooks
{
    bool (*screenTarget)(int viewport[4], bool& invertProjection);
};
// Null puts the default back.
void SetScreenTargetHooks(const ScreenTargetHooks* hooks);

class RenderTexture : public Texture
{
    REGISTER_DERIVED_CLASS(RenderTexture, Texture)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef std::set<RenderTexture*> RenderTextures;

    explicit RenderTexture(ObjectCreationMode mode);
    ~RenderTexture() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // A cube map, else a 2D texture when its sides are powers of two, else a rectangle texture.
    TextureDimension GetDimension() const override;
    bool ExtractImage(ImageReference*, int = 0) const override { return false; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    void ApplySettings() override;
    bool HasMipMap() const override { return m_MipMap; }
    // The target is made when needed, never reloaded.
    void Reload() override {}

    // Makes the device target; false, with a message naming the broken rule, when the sizes or
    // the device refuse it, and quietly while render textures are switched off.
    bool Create();
    // The same without a message: callers that cannot go on without the target report once
    // themselves instead of every frame.
    bool CreateQuietly();
    // Gives the device target back; the active target gives way to the window with a message.
    void Release();
    bool IsCreated() const { return m_RenderSurface.IsValid(); }
    RenderSurfaceHandle GetRenderSurface() const { return m_RenderSurface; }

    // Refused with a message while the target exists.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetColorFormat(int format);
    void SetDepthFormat(int format);
    void SetIsCubemap(bool cubemap);
    // Kept false: the device makes no mip-mapped targets.
    void SetMipMap(bool mipMap);
    // A changed flag releases a created target and creates it again.
    void SetIsPowerOfTwo(bool powerOfTwo);
    int GetColorFormat() const { return m_ColorFormat; }
    int GetDepthFormat() const { return m_DepthFormat; }
    bool GetIsPowerOfTwo() const { return m_IsPowerOfTwo; }
    bool GetIsCubemap() const { return m_IsCubemap; }
    bool GetMipMap() const { return m_MipMap; }

    // Power-of-two textures and devices that address every target from 0 to 1 take (1, 1) and
    // (1/width, 1/height); other non-power-of-two textures are addressed in pixels.
    void UpdateUVScaleAndTexelSize();

    // The nearest power of two, ties going up: 3 gives 4, 5 gives 4, 6 gives 8; 0 gives 1 and a
    // value beyond 2^30 gives 2^30, the largest that an int side holds.
    static unsigned ClosestPowerOfTwo(unsigned value);

    // Whether the device can render into textures and they are switched on.
    static bool IsEnabled();
    // Switching off makes the window the target and releases every target first.
    static void SetEnabled(bool enabled);
    // Makes the texture the device's target, creating it when needed; null, a texture that
    // cannot be made or switched-off render textures make the window the target. A change sets
    // the viewport to the target and the projection's inversion to its orientation.
    static void SetActive(RenderTexture* texture, int cubemapFace = -1);
    // The texture drawn into, or null for the window.
    static RenderTexture* GetActive();
    static int GetActiveFace();
    // The window becomes the target and every render texture gives its target back.
    static void ReleaseAll();
    static const RenderTextures& GetAll();


private:
    bool CreateReporting(bool report);
    // Refuses a change while created, naming it at the line given.
    bool RefuseWhileCreated(const char* message, int line);

    int m_Width;
    int m_Height;
    int m_ColorFormat;
    int m_DepthFormat;
    bool m_IsPowerOfTwo;
    bool m_IsCubemap;
    bool m_MipMap;
    RenderSurfaceHandle m_RenderSurface;
    int m_Face;
};
