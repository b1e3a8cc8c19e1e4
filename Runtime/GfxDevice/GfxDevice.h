#pragma once
// The single graphics device: every draw of the engine goes through it to OpenGL ES 1.1. It keeps
// the GL state it has set and skips requests that would change nothing, emulates texture
// coordinate generation, owns the per-frame dynamic vertex buffer and counts each frame's work.
// Its GL calls go through the dispatch table of opengles/GLESFunctions.h.
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureFormat.h"

#include <cstdint>
#include <vector>

class VBO;
class DynamicVBO;
class DynamicGLESVBO;
struct DeviceStateGL;

// The texture stages of a pass as the device takes them: each stage's combiner words, whether its
// texture can be bound here, binding it and its constant colour. The shader language's passes
// implement it over their own stages.
class TextureStages
{
public:
    virtual uint32_t GetCombinerColor(int stage) const = 0;
    virtual uint32_t GetCombinerAlpha(int stage) const = 0;
    virtual bool IsTextureSupported(int stage) const = 0;
    // Binds the stage's texture on the unit and leaves the unit active.
    virtual void ApplyTexture(int stage, int unit) const = 0;
    // The constant colour may come from a property that changes between draws.
    virtual void GetConstantColor(int stage, float color[4]) const = 0;

protected:
    ~TextureStages() = default;
};

// Extensions the driver reported when the device was made; texture upload reads them.
struct GfxDeviceExtensions
{
    bool anisotropicFilter = false;
    bool lodBias = false;
    bool bgra8888 = false;
    bool dxt = false;
    bool pvrtc = false;
};

// Texture scale-and-offset values the texture environments hand the device, by property name.
// Nothing on this device adds entries.
struct ScaleOffsetShaderParams
{
    enum
    {
        kMaxEntries = 16
    };
    struct Entry
    {
        int32_t deviceData[2];
        int name;
        float value[4];
    };
    Entry entries[kMaxEntries];
    int count = 0;

    // Every entry of that name takes the four floats; name -1 changes nothing.
    void SetValue(int name, const float* four);
};

// Which texture environment (identity, version) a unit last applied, and which light object
// (instance ID, version) a light slot last received. Their owners read and write them to skip
// work; the device clears them where its own changes make them stale.
struct AppliedTexEnvKey
{
    int32_t identity = 0;
    int32_t version = 0;
};
struct AppliedLightKey
{
    int32_t instanceID = 0;
    int32_t version = 0;
};

// A render target the device made for a render texture; empty when it made none.
struct RenderSurfaceHandle
{
    void* object = nullptr;
    bool IsValid() const { return object != nullptr; }
    bool operator==(const RenderSurfaceHandle& other) const { return object == other.object; }
    bool operator!=(const RenderSurfaceHandle& other) const { return object != other.object; }
};
struct ImmediateGeometryGLES;
struct RenderTargetGLES;

// An object the device made for a caller, by kind; empty when the device made none.
template <class Tag>
struct ObjectHandle
{
    void* object = nullptr;
    bool IsValid() const { return object != nullptr; }
};
struct SetTextures_Tag;
// A pass's texture stages, prepared for this device.
typedef ObjectHandle<SetTextures_Tag> SetTexturesHandle;

class GfxDevice
{
public:
    GfxDevice();
    virtual ~GfxDevice();

    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // Render state. Setters skip GL when the cache already holds the request.
    void SetDepthParams(DepthWriteMode write, CompareFunction func);
    void SetAppDepthWriteMode(bool on);
    // Bits 8 red, 4 green, 2 blue, 1 alpha.
    void SetColorWriteMask(int mask);
    void SetAlphaTest(CompareFunction func, float reference, bool alphaToCoverage);
    void SetCulling(CullMode mode);
    void SetNormalization(NormalizationMode mode);
    void SetBlending(BlendMode source, BlendMode destination);
    void SetAppBlendModes(BlendMode source, BlendMode destination);
    void SetLighting(bool on);
    void SetScissor(bool on);
    void SetScissorRect(int x, int y, int width, int height);
    void SetViewport(int x, int y, int width, int height);
    void GetViewport(int out[4]) const;
    void SetColorMaterial(ColorMaterialMode mode);
    void SetColor(const float color[4]);
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emission[4], float shininess);
    void SetAmbient(const float color[4]);
    void EnableFog(FogMode mode, float start, float end, float density, const float color[4]);
    void DisableFog();
    // Three flags whose parity decides which winding faces front.
    void SetAppBackfaceMode(bool flip);
    void SetUserBackfaceMode(bool flip);
    void SetInvertProjectionMatrix(bool invert);
    bool GetInvertProjectionMatrix() const;
    void SetPolygonOffset(float factor, float units);
    void SetBlendColor(const float color[4]);
    void Clear(bool clearColor, bool clearDepth, const float color[4], float depth);

    // Matrices, column-major. GL_MODELVIEW stays the current matrix between operations.
    void SetProjectionMatrix(const float matrix[16], bool unused = false);
    void SetMatrix(const float matrix[16]);
    void MultMatrix(const float matrix[16]);
    void GetMatrix(float out[16]) const;
    void SetIdentityMatrix();
    void PushMatrix();
    void PopMatrix();
    void PushMVPMatrices();
    void PopMVPMatrices();

    // Fixed-function lights, slots 0 to 7. SetLight does not switch the slot on.
    void SetLight(int slot, const GfxVertexLight& light, bool unused = false);
    void EnableLight(int slot);
    void DisableLight(int slot);

    // Texture units. Names are GL texture names: a texture's instance ID.
    void SetTexture(int unit, unsigned name, TextureDimension dimension = kTexDim2D, bool unused = false);
    void ClearTexture(int unit);
    void ActivateTextureUnit(int unit);
    void SetTextureParams(unsigned name, TextureDimension dimension, TextureFilterMode filter, TextureWrapMode wrap, int anisoLevel,
        bool hasMipMaps);
    // Records how the unit makes its coordinates; BeforeDrawCall applies it.
    void SetTextureTransform(int unit, TextureDimension dimension, TexGenMode texGen, bool identity, const float matrix[16]);
    // On the active unit; the caller activates the unit first.
    void SetTextureBias(int unit, float bias);
    void SetTextureBorder(unsigned name, TextureDimension dimension, const float color[4]);
    void DeleteTexture(unsigned name);
    bool IsTextureCreated(unsigned name) const;
    // A 2D texture with mipCount levels, the largest masterTextureLimit of them skipped
    // (opengles/TexturesGLES); rectangle textures do nothing on this device.
    void UploadTexture2D(unsigned name, TextureDimension dimension, const UInt8* data, int width, int height, TextureFormat format,
        int mipCount, bool reload, int masterTextureLimit);
    void UploadTextureRect(unsigned name, const UInt8* data, int width, int height, TextureFormat format, bool reload);
    void UploadTextureCube(unsigned name, const void* data, int size, int format, int mipCount);
    void UploadTexture3D(unsigned name, const void* data, int width, int height, int depth, int format, int mipCount);
    // A pass's texture stages prepared for this device; an empty handle when they cannot run here.
    // The stages are not copied and must outlive the handle. The two flags (the pass's vertex
    // path and separate specular colour) change nothing on this device. Both need no device
    // object: the answer comes from the capability record, so shaders link the same with or
    // without one.
    static SetTexturesHandle CreateSetTextures(int count, const TextureStages* stages, bool vertexPath, bool separateSpecular);
    static void DeleteSetTextures(SetTexturesHandle& handle);
    // Binds each stage from firstUnit on to its unit with its texture environment, constant
    // colour and combiners, switches the remaining units off and leaves unit 0 active. An empty
    // handle switches every unit from firstUnit on off.
    void ApplySetTextures(SetTexturesHandle handle, int firstUnit);
    bool IsPositionRequiredForTexGen(int unit) const;
    bool IsNormalRequiredForTexGen(int unit) const;

    // GPU programs: this device has none. Program IDs of -1 (all bits) mean none.
    void SetShaders(int vertexImplType, unsigned vertexProgram, int fragmentImplType, unsigned fragmentProgram);
    bool IsShaderActive(int /*shaderType*/) const { return false; }

    // Vertex buffers. The caller owns a buffer from CreateVBO until DeleteVBO; the device owns
    // the dynamic one, made on first request.
    VBO* CreateVBO();
    void DeleteVBO(VBO* vbo);
    DynamicVBO& GetDynamicVBO();

    // Render targets. The player's device makes none: every handle is empty and the window stays
    // the target. With render targets switched on (below) a target is a framebuffer object whose
    // colour is a 2D texture under the texture's name, with a 16-bit depth buffer when one is
    // asked for; cube maps, mip maps and colour formats other than 0 are refused. The face is
    // handed back, as 0, when the target goes.
    RenderSurfaceHandle CreateRenderTexture(int textureID, int width, int height, int depthFormat, bool powerOfTwo, bool cubemap,
        bool mipMap, int colorFormat, int& face);
    // Empties the handle; a target that is active gives way to the window first.
    void DestroyRenderTexture(RenderSurfaceHandle& handle, int& face);
    // An empty handle makes the window (the framebuffer bound when the first target was made
    // active) the target again.
    void SetActiveRenderTexture(RenderSurfaceHandle handle, int cubemapFace);
    RenderSurfaceHandle GetActiveRenderTexture() const { return m_ActiveRenderTarget; }
    int GetActiveRenderFace() const { return -1; }

    // Switches render targets on for every device, with the immediate drawing that copies between
    // them and a capability record that allows them (InitGLES reads the switch). Only tests turn
    // it on: they draw through the image filters and the grab and off-screen passes on Mesa.
    static void SetRenderTargetsEnabled(bool on);
    static bool GetRenderTargetsEnabled();

    // Draws that reach no pixel: between Begin and End every draw goes to GL with a scissor box of
    // no size, so that the GL driver builds its code for each drawing state it meets (Mesa does
    // that on the first draw of a state, not before) while nothing on screen changes. Clears are
    // skipped; scissor requests only reach the cache, and End puts GL's scissor back as the cache
    // has it. The draws are left out of the frame's figures. Not nested.
    void BeginDiscardedDrawing();
    void EndDiscardedDrawing();
    bool IsDiscardingDrawing() const { return m_Discarding; }

    // Frames.
    bool BeginFrame() { return true; }
    void EndFrame() {}
    // Hands the frame to the host, then frees the memory the frame's drawing used, or hands it
    // back to its owner for the next frames.
    void PresentFrame();
    // Applies the texture matrices the units' coordinate generation needs; every draw calls it.
    void BeforeDrawCall();
    // Forgets the cached state so that every next request reaches GL, and puts GL into the known
    // state the cache starts from.
    void InvalidateState();

    // Immediate-mode drawing (0 triangles, 1 a triangle strip, 2 quads, 3 lines) draws nothing on
    // the player's device; with render targets switched on it draws through client arrays.
    void ImmediateBegin(int primitiveType);
    void ImmediateVertex(float x, float y, float z);
    void ImmediateColor(float r, float g, float b, float a);
    void ImmediateTexCoordAll(float x, float y, float z);
    void ImmediateTexCoord(int unit, float x, float y, float z);
    void ImmediateEnd();

    // Reads the rectangle of the current framebuffer as four 8-bit channels (red, green, blue,
    // alpha), bottom row first, into width * height * 4 bytes. False, with nothing written, when
    // no context is current or the read fails.
    virtual bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* pixels);
    // Reads a rectangle of the current render target for a texture, the same read as a
    // screenshot's: width * height * 4 bytes of red, green, blue, alpha, bottom row first.
    bool ReadbackImage(int x, int y, int width, int height, uint8_t* rgbaPixels) { return CaptureScreenshot(x, y, width, height, rgbaPixels); }

    // Memory the GPU may still read this frame; freed after the frame is presented.
    void AddDeferredFree(void* block);
    size_t GetDeferredFreeCount() const { return m_DeferredFrees.size(); }

    GfxDeviceStats& GetStats() { return m_Stats; }
    const GfxDeviceExtensions& GetExtensions() const { return m_Extensions; }
    ScaleOffsetShaderParams& GetScaleOffsetParams() { return m_ScaleOffsetParams; }
    AppliedTexEnvKey& GetAppliedTexEnv(int unit) { return m_AppliedTexEnvs[unit]; }
    AppliedLightKey& GetAppliedLight(int slot) { return m_AppliedLights[slot]; }
    // The state cache, for the texture environments and combiners.
    DeviceStateGL& GetState() { return *m_State; }

    // 3 for this device; the shader language reads it.
    int GetRenderer() const { return m_Renderer; }
    // True: render textures need no projection inversion of their own.
    bool GetRenderTexturesUpright() const { return m_RenderTexturesUpright; }
    // False: full-screen and texel-offset matrices need no half-texel shift.
    bool UsesHalfTexelOffset() const { return m_HalfTexelOffset; }
    // True: non-power-of-two render textures are addressed in pixels. Mesa's framebuffer-object
    // targets are plain 2D textures, addressed from 0 to 1.
    bool UsesPixelCoordsForNPOTRenderTextures() const { return m_PixelCoordsForNPOT && !GetRenderTargetsEnabled(); }

private:
    void ApplyFrontFace();
    void ResetTextureUnit(int unit);
    void FreeDeferred();

    DeviceStateGL* m_State;
    std::vector<void*> m_DeferredFrees;
    ScaleOffsetShaderParams m_ScaleOffsetParams;
    AppliedTexEnvKey m_AppliedTexEnvs[kMaxSupportedTextureUnits];
    AppliedLightKey m_AppliedLights[kMaxSupportedVertexLights];
    GfxDeviceStats m_Stats;
    // The frame's figures from before the discarded draws.
    GfxDeviceStats m_StatsBeforeDiscarding;
    GfxDeviceExtensions m_Extensions;
    DynamicGLESVBO* m_DynamicVBO;
    ImmediateGeometryGLES* m_Immediate;
    RenderSurfaceHandle m_ActiveRenderTarget;
    // The framebuffer bound when a render target first took its place: the window's.
    unsigned m_ScreenFramebuffer;
    int m_Renderer;
    bool m_RenderTexturesUpright;
    bool m_HalfTexelOffset;
    bool m_PixelCoordsForNPOT;
    bool m_Discarding;
};

// The device; fatal before InitializeGfxDevice made one.
GfxDevice& GetGfxDevice();
// The device, or null before InitializeGfxDevice made one.
GfxDevice* GetGfxDevicePtr();

// The platform's side of the device: creating it on the host's surface (null when the surface
// cannot be opened) and handing each finished frame to the host. The player's entry points install
// it; the default makes no device and presents nothing.
struct GfxDevicePlatformHooks
{
    GfxDevice* (*createDevice)();
    void (*presentContext)();
};
// Null puts the default back.
void SetGfxDevicePlatformHooks(const GfxDevicePlatformHooks* hooks);

// Whether the screen stands upright; a sideways picture is turned to fill the upright framebuffer.
// The screen manager's layer installs its answer; the default screen stands upright.
struct DeviceScreenHooks
{
    bool (*isVertical)();
};
// Null puts the default back.
void SetDeviceScreenHooks(const DeviceScreenHooks* hooks);
bool IsScreenVertical();

// Creates the device through the platform's creation function and keeps it as the global
// device, in place of any earlier one (which is destroyed); false when there is none.
bool InitializeGfxDevice();
