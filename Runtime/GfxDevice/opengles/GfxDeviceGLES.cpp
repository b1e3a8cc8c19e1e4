// The graphics device on OpenGL ES 1.1.
#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/GfxDevice/opengles/CombinerGLES.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGL.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Requests this device cannot carry out are reported at fixed positions, so that logs read the
// same whatever build wrote them.
const char* const kDeviceFile = "Runtime/GfxDevice/opengles/GfxDeviceGLES";

// The line argument is a fixed number given by the caller, not the place of the call in the
// source, so it should stay the same when code around the call moves.
void ReportUnsupported(const char* message, int line)
{
    DebugStringToFile(message, 0, kDeviceFile, line, kLogError);
}

// Values that come from shader text, files and scripts are checked before they index anything.
bool InRange(const char* operation, const char* what, int value, int count)
{
    // Zero is accepted and count itself is not: with a count of 9, the values 0 to 8 pass, and 9
    // or -1 is reported. A false return means the caller must leave before touching its table or
    // the cache.
    if (value >= 0 && value < count)
        return true;
    char message[160];
    // snprintf cuts a long text to the 160 bytes and still ends it with a null, so long operation
    // names cannot overrun the buffer.
    std::snprintf(message, sizeof(message), "GfxDevice::%s: %s %d is out of range; the request is ignored", operation, what, value);
    ErrorString(message);
    return false;
}

// Zero cannot mark a missing factor, because GL_ZERO is 0 and GL_ONE is 1. SetBlending turns this
// value away before it reaches GL or the cache, where -1 means unknown.
const GLenum kUnsupportedFactor = GLenum(-1);
const GLint kUnsupportedWrap = -1;

// Process-wide: SetAppBlendModes and SetAppDepthWriteMode write the application's entries.
GLenum gBlendModes[kBlendCount] = {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
    GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_SRC_ALPHA, kUnsupportedFactor,
    kUnsupportedFactor, kUnsupportedFactor, kUnsupportedFactor, GL_ONE, GL_ZERO};
// Maps a DepthWriteMode to the mask that SetDepthParams sends. The kDepthWriteApp entry is
// rewritten by SetAppDepthWriteMode, so the table cannot be const.
int gDepthWriteModes[kDepthWriteCount] = {0, 1, 1};

// Must stay in the order of CompareFunction. SetDepthParams and SetAlphaTest branch on
// kFuncDisabled before they read the table, so the entry for that value does not reach GL.
const GLenum kCompareFunctions[kFuncCount] = {GL_NEVER, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const GLenum kFogModes[kFogModeCount] = {GL_LINEAR, GL_LINEAR, GL_EXP, GL_EXP2};
// Entries without a GL ES counterpart hold the marker; SetTextureParams reports them and clamps to
// the edge instead.
const GLint kWrapModes[kTexWrapCount] = {GL_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, kUnsupportedWrap, kUnsupportedWrap, kUnsupportedWrap};
const GLint kMipMinFilters[kTexFilterCount] = {GL_NEAREST, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR};

// Exact comparison is intended: the cache holds a bitwise copy of what was last sent, so the
// smallest difference leads to a new GL call.
bool SameColor(const float* a, const float* b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

void CopyColor(float* to, const float* from)
{
    std::memcpy(to, from, 4 * sizeof(float));
}

// Overwrites a cached colour with -1 in all four components. A colour with components from 0 to 1
// cannot equal that, so the next SameColor test fails and the colour is sent again.
void ForgetColor(float* color)
{
    color[0] = color[1] = color[2] = color[3] = -1.0f;
}

// These are the integers callers pass to ImmediateBegin. Its range test relies on triangles being
// the lowest and lines the highest, so a new primitive has to keep the numbers contiguous and that
// test in step.
const int kImmediateTriangles = 0;
const int kImmediateTriangleStrip = 1;
const int kImmediateQuads = 2;
const int kImmediateLines = 3;
const int kImmediateUnits = 2;
}

// The vertices of one immediate-mode primitive, gathered until it ends.
struct ImmediateGeometryGLES
{
    // Interleaved layout that ImmediateEnd hands to GL as it stands, with sizeof(Vertex) as the
    // stride: 3 + 4 + 2 x 3 = 13 floats, or 52 bytes. Adding a field changes the stride by itself,
    // but the component counts in ImmediateEnd must match these arrays.
    struct Vertex
    {
        float position[3];
        float color[4];
        float texCoords[kImmediateUnits][3];
    };
    std::vector<Vertex> vertices;
    // The attributes the next vertex will take. ImmediateVertex copies the whole struct, so a
    // colour or coordinate stays in force until it is replaced, even across primitives.
    Vertex current = {};
    // The primitive being gathered, or -1 outside a Begin/End pair and after an unknown type;
    // vertices are dropped while it is -1.
    int primitive = -1;
    bool hasColor = false;
};

// A framebuffer object drawing into the colour texture of a render texture.
struct RenderTargetGLES
{
    // The target owns all three GL names, including the texture that the caller created:
    // DestroyRenderTexture deletes them together. A depthRenderbuffer of 0 means no depth was
    // asked for.
    GLuint framebuffer = 0;
    GLuint depthRenderbuffer = 0;
    GLuint texture = 0;
};

// Needs a current GL context, since it loads entry points, queries the extensions and sends the
// starting state. The entry points are loaded first, and InvalidateState comes last because it
// writes both to GL and to the m_State created above.
GfxDevice::GfxDevice()
    : m_State(new DeviceStateGL())
    , m_DynamicVBO(nullptr)
    , m_Immediate(new ImmediateGeometryGLES())
    , m_ScreenFramebuffer(0)
    , m_Renderer(3)
    , m_RenderTexturesUpright(true)
    , m_HalfTexelOffset(false)
    , m_PixelCoordsForNPOT(true)
    , m_Discarding(false)
{
    LoadGLESExtensionFunctions();
    // Asked once: texture upload reads the answers from the device.
    const char* list = reinterpret_cast<const char*>(gGL.GetString(GL_EXTENSIONS));
    m_Extensions.anisotropicFilter = IsGLESExtensionInList(list, "GL_EXT_texture_filter_anisotropic");
    m_Extensions.lodBias = IsGLESExtensionInList(list, "GL_EXT_texture_lod_bias");
    // Either extension name is enough to set the flag.
    m_Extensions.bgra8888 =
        IsGLESExtensionInList(list, "GL_EXT_texture_format_BGRA8888") || IsGLESExtensionInList(list, "GL_APPLE_texture_format_BGRA8888");
    m_Extensions.dxt = IsGLESExtensionInList(list, "GL_EXT_texture_compression_dxt1") || IsGLESExtensionInList(list, "GL_EXT_texture_compression_s3tc");
    m_Extensions.pvrtc = IsGLESExtensionInList(list, "GL_IMG_texture_compression_pvrtc");
    m_Stats.ResetFrame();
    InvalidateState();
}

GfxDevice::~GfxDevice()
{
    // The pointer to the dynamic buffer is cleared before FreeDeferred runs, because FreeDeferred
    // calls FramePresented on a buffer that is not null and would otherwise use the deleted one.
    delete m_Immediate;
    delete m_DynamicVBO;
    m_DynamicVBO = nullptr;
    FreeDeferred();
    delete m_State;
}

// Brings cache and GL back into agreement when GL's state is no longer known. Most cached values
// become sentinels that no request matches, so the next setter sends its call. Values with no
// sentinel, such as texture units being off and fog being disabled, are sent to GL here to make
// the cache true.
void GfxDevice::InvalidateState()
{
    m_State->Invalidate();
    // Default keys forget which combiner setup and which light were last applied, since the GL
    // state they describe is no longer assured.
    for (AppliedTexEnvKey& key : m_AppliedTexEnvs)
        key = AppliedTexEnvKey();
    for (AppliedLightKey& key : m_AppliedLights)
        key = AppliedLightKey();

    // The cache starts with every unit off: so must GL, or a unit an earlier pass switched on
    // would stay on, unseen by the cache, under every pass that uses fewer units.
    // (A device newer than the capability record has GL's own start: every unit off.)
    const int units = std::min(std::max(gGraphicsCaps.maxTexUnits, 0), int(kMaxSupportedTextureUnits));
    // Counting down leaves unit 0 active at the end. With 2 units, unit 1 is switched off first
    // and then unit 0.
    for (int unit = units - 1; unit >= 0; --unit)
    {
        gGL.ActiveTexture(GL_TEXTURE0 + unit);
        gGL.Disable(GL_TEXTURE_2D);
    }
    gGL.Hint(GL_FOG_HINT, GL_NICEST);
    gGL.LightModelf(GL_LIGHT_MODEL_TWO_SIDE, 0.0f);
    gGL.Fogf(GL_FOG_DENSITY, 0.0f);
    gGL.Disable(GL_FOG);
    // The same values that DeviceStateGL::Invalidate stored. They must match the Fogf and Disable
    // calls above, because DisableFog returns early once the cache says fog is off.
    m_State->fogMode = kFogDisabled;
    m_State->fogDensity = 0.0f;
    // The three flip flags survive an invalidation, so the winding they add up to is sent again at
    // once; their setters would skip an unchanged flag.
    ApplyFrontFace();
}

// ---- render state

void GfxDevice::SetDepthParams(DepthWriteMode write, CompareFunction func)
{
    // Both arguments are checked before either is used, so a bad write mode does not leave the
    // depth function half applied.
    if (!InRange("SetDepthParams", "depth function", func, kFuncCount) || !InRange("SetDepthParams", "depth write mode", write, kDepthWriteCount))
        return;
    DeviceStateGL& state = *m_State;
    if (func != state.depthFunc)
    {
        if (func == kFuncDisabled)
            gGL.Disable(GL_DEPTH_TEST);
        else
        {
            gGL.DepthFunc(kCompareFunctions[func]);
            gGL.Enable(GL_DEPTH_TEST);
        }
        state.depthFunc = func;
    }
    // The cache keeps the mask and not the mode. After SetAppDepthWriteMode changes the table, the
    // next call with kDepthWriteApp therefore sees a different mask and sends it.
    const int mask = gDepthWriteModes[write];
    if (mask != state.depthWrite)
    {
        gGL.DepthMask(mask ? GL_TRUE : GL_FALSE);
        state.depthWrite = mask;
    }
}

void GfxDevice::SetAppDepthWriteMode(bool on)
{
    // Changes the table only. GL keeps its present depth mask until SetDepthParams is called
    // again.
    gDepthWriteModes[kDepthWriteApp] = on ? 1 : 0;
}

void GfxDevice::SetColorWriteMask(int mask)
{
    if (mask == m_State->colorWriteMask)
        return;
    // Red is bit 8, green 4, blue 2 and alpha 1: a mask of 15 writes everything, and 14 writes
    // colour but leaves alpha alone.
    gGL.ColorMask((mask & 8) ? GL_TRUE : GL_FALSE, (mask & 4) ? GL_TRUE : GL_FALSE, (mask & 2) ? GL_TRUE : GL_FALSE, (mask & 1) ? GL_TRUE : GL_FALSE);
    m_State->colorWriteMask = mask;
}

void GfxDevice::SetAlphaTest(CompareFunction func, float reference, bool alphaToCoverage)
{
    if (!InRange("SetAlphaTest", "alpha function", func, kFuncCount))
        return;
    DeviceStateGL& state = *m_State;
    // Function and reference are compared and sent as a pair, because glAlphaFunc takes both:
    // moving the reference from 0.5 to 0.3 with the same function still needs the call.
    if (func != state.alphaFunc || reference != state.alphaValue)
    {
        if (func == kFuncDisabled)
            gGL.Disable(GL_ALPHA_TEST);
        else
        {
            gGL.AlphaFunc(kCompareFunctions[func], reference);
            gGL.Enable(GL_ALPHA_TEST);
        }
        state.alphaFunc = func;
        state.alphaValue = reference;
    }
    // Without the capability the cached value stays as it is and no GL call is made. The int cast
    // lets the flag be compared with the sentinel -1, which differs from both 0 and 1.
    if (gGraphicsCaps.hasAlphaToCoverage && int(alphaToCoverage) != state.alphaToCoverage)
    {
        if (alphaToCoverage)
            gGL.Enable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        else
            gGL.Disable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        state.alphaToCoverage = alphaToCoverage;
    }
}

void GfxDevice::SetCulling(CullMode mode)
{
    if (int(mode) == m_State->culling)
        return;
    switch (mode)
    {
    case kCullFront:
        gGL.CullFace(GL_FRONT);
        gGL.Enable(GL_CULL_FACE);
        break;
    case kCullBack:
        gGL.CullFace(GL_BACK);
        gGL.Enable(GL_CULL_FACE);
        break;
    case kCullOff:
        gGL.Disable(GL_CULL_FACE);
        break;
    default:
        // Other values are only recorded.
        break;
    }
    m_State->culling = mode;
}

// At most one of the two GL switches is on. GL_RESCALE_NORMAL corrects a uniform scale in the
// modelview matrix, while GL_NORMALIZE brings normals of other lengths to unit length. Modes other
// than disabled and scale get the full normalization.
void GfxDevice::SetNormalization(NormalizationMode mode)
{
    if (int(mode) == m_State->normalization)
        return;
    if (mode == kNormalizationDisabled)
    {
        gGL.Disable(GL_NORMALIZE);
        gGL.Disable(GL_RESCALE_NORMAL);
    }
    else if (mode == kNormalizationScale)
    {
        gGL.Disable(GL_NORMALIZE);
        gGL.Enable(GL_RESCALE_NORMAL);
    }
    else
    {
        gGL.Enable(GL_NORMALIZE);
        gGL.Disable(GL_RESCALE_NORMAL);
    }
    m_State->normalization = mode;
}

// Compares GL factors rather than BlendMode values, so a change made by SetAppBlendModes is
// noticed on the next call. For example, GL_SRC_ALPHA with GL_ONE_MINUS_SRC_ALPHA, then GL_ONE
// with GL_ZERO, then the first pair again sends glBlendFunc once; the last step needs only
// glEnable(GL_BLEND).
void GfxDevice::SetBlending(BlendMode source, BlendMode destination)
{
    if (!InRange("SetBlending", "source blend mode", source, kBlendCount)
        || !InRange("SetBlending", "destination blend mode", destination, kBlendCount))
        return;
    const GLenum glSource = gBlendModes[source];
    const GLenum glDestination = gBlendModes[destination];
    if (glSource == kUnsupportedFactor || glDestination == kUnsupportedFactor)
    {
        ReportUnsupported("Blend mode with constant color/alpha are not supported by OpenGLES!", 633);
        return;
    }
    DeviceStateGL& state = *m_State;
    if (glSource == GL_ONE && glDestination == GL_ZERO)
    {
        // Plain overwrite: blending goes off, the factors GL holds stay cached.
        if (state.blending != 0)
        {
            gGL.Disable(GL_BLEND);
            state.blending = 0;
        }
        return;
    }
    if (int(glSource) != state.srcBlend || int(glDestination) != state.destBlend)
    {
        gGL.BlendFunc(glSource, glDestination);
        state.srcBlend = int(glSource);
        state.destBlend = int(glDestination);
    }
    if (state.blending != 1)
    {
        gGL.Enable(GL_BLEND);
        state.blending = 1;
    }
}

void GfxDevice::SetAppBlendModes(BlendMode source, BlendMode destination)
{
    if (!InRange("SetAppBlendModes", "source blend mode", source, kBlendCount)
        || !InRange("SetAppBlendModes", "destination blend mode", destination, kBlendCount))
        return;
    // Read both before writing: either may name an application entry itself.
    const GLenum glSource = gBlendModes[source];
    // An unsupported factor is copied like the others. It is reported later, when SetBlending is
    // asked to use the application entry.
    const GLenum glDestination = gBlendModes[destination];
    // These tables are shared by the whole process and GL is not touched here; the new factors
    // take effect at the next SetBlending that names an application entry.
    gBlendModes[kBlendAppSrc] = glSource;
    gBlendModes[kBlendAppDst] = glDestination;
}

void GfxDevice::SetLighting(bool on)
{
    if (int(on) == m_State->lighting)
        return;
    if (on)
        gGL.Enable(GL_LIGHTING);
    else
        gGL.Disable(GL_LIGHTING);
    m_State->lighting = on;
}

// While drawing is discarded, only the cache records the request, because the scissor test must
// stay on with its empty rectangle. EndDiscardedDrawing then sends the last value recorded.
void GfxDevice::SetScissor(bool on)
{
    if (int(on) == m_State->scissor)
        return;
    if (!m_Discarding)
    {
        if (on)
            gGL.Enable(GL_SCISSOR_TEST);
        else
            gGL.Disable(GL_SCISSOR_TEST);
    }
    m_State->scissor = on;
}

void GfxDevice::SetScissorRect(int x, int y, int width, int height)
{
    // The rectangle is kept even while drawing is discarded, so that EndDiscardedDrawing can put
    // back the latest one and not the one in force at the beginning.
    int* rect = m_State->scissorRect;
    rect[0] = x;
    rect[1] = y;
    rect[2] = width;
    rect[3] = height;
    if (!m_Discarding)
        gGL.Scissor(x, y, width, height);
}

// Lets draw calls run through the driver without changing a pixel: an enabled scissor test with an
// empty rectangle rejects all fragments. Other state setters still reach GL, so their cache
// entries remain true. Calls do not nest; a second Begin is ignored and the first End finishes the
// stretch.
void GfxDevice::BeginDiscardedDrawing()
{
    if (m_Discarding)
        return;
    // Taken before the stretch starts and restored at its end, so draws and state changes made in
    // between do not show up in the frame's statistics.
    m_StatsBeforeDiscarding = m_Stats;
    m_Discarding = true;
    gGL.Enable(GL_SCISSOR_TEST);
    gGL.Scissor(0, 0, 0, 0);
}

void GfxDevice::EndDiscardedDrawing()
{
    if (!m_Discarding)
        return;
    // Cleared before the scissor state is restored, so that SetScissor and SetScissorRect reach GL
    // again from here on.
    m_Discarding = false;
    const int* rect = m_State->scissorRect;
    gGL.Scissor(rect[0], rect[1], rect[2], rect[3]);
    // The cache's value, unless it holds the sentinel of an invalidated state: then GL's start.
    if (m_State->scissor == 1)
        gGL.Enable(GL_SCISSOR_TEST);
    else
        gGL.Disable(GL_SCISSOR_TEST);
    m_Stats = m_StatsBeforeDiscarding;
}

// Sent to GL without a comparison; the copy exists to answer GetViewport without a GL query.
// DeviceStateGL::Invalidate leaves that copy alone.
void GfxDevice::SetViewport(int x, int y, int width, int height)
{
    int* rect = m_State->viewport;
    rect[0] = x;
    rect[1] = y;
    rect[2] = width;
    rect[3] = height;
    gGL.Viewport(x, y, width, height);
}

void GfxDevice::GetViewport(int out[4]) const
{
    std::memcpy(out, m_State->viewport, 4 * sizeof(int));
}

void GfxDevice::SetColorMaterial(ColorMaterialMode mode)
{
    if (!InRange("SetColorMaterial", "color material mode", mode, kColorMatCount))
        return;
    if (int(mode) == m_State->colorMaterial)
        return;
    // An unsupported mode is reported but not refused: GL ES tracks ambient and diffuse whenever
    // GL_COLOR_MATERIAL is on, and the requested mode is still stored in the cache.
    if (mode != kColorMatDisabled && mode != kColorMatAmbientAndDiffuse)
        ReportUnsupported("Unsupported color material mode (only AmbientAndDiffuse is supported by OpenGLES)!", 730);
    if (mode == kColorMatDisabled)
        gGL.Disable(GL_COLOR_MATERIAL);
    else
        gGL.Enable(GL_COLOR_MATERIAL);
    m_State->colorMaterial = mode;
}

void GfxDevice::SetColor(const float color[4])
{
    gGL.Color4f(color[0], color[1], color[2], color[3]);
}

// Sends the colours that differ from the cache, then forgets those that colour-material tracking
// may change. With the mode disabled or AmbientAndDiffuse, ambient and diffuse are thus sent on
// each call, while an unchanged specular or emission colour is skipped.
void GfxDevice::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emission[4], float shininess)
{
    DeviceStateGL& state = *m_State;
    const struct
    {
        GLenum name;
        const float* requested;
        float* cached;
    } colors[] = {
        {GL_AMBIENT, ambient, state.matAmbient},
        {GL_DIFFUSE, diffuse, state.matDiffuse},
        {GL_SPECULAR, specular, state.matSpecular},
        {GL_EMISSION, emission, state.matEmissive},
    };
    for (const auto& color : colors)
    {
        if (SameColor(color.requested, color.cached))
            continue;
        gGL.Materialfv(GL_FRONT_AND_BACK, color.name, color.requested);
        CopyColor(color.cached, color.requested);
    }
    if (shininess != state.matShininess)
    {
        // The engine's range 0 to 1 becomes GL's 0 to 128: 0.5 is sent as 64, and 2.0 is clamped
        // and sent as 128. The cache stores the value as requested, so repeating 2.0 is recognised
        // and skipped.
        const float clamped = std::min(std::max(shininess, 0.0f), 1.0f);
        gGL.Materialf(GL_FRONT_AND_BACK, GL_SHININESS, clamped * 128.0f);
        state.matShininess = shininess;
    }
    // Colour-material tracking may overwrite these behind the cache's back: resend them next time.
    switch (state.colorMaterial)
    {
    case kColorMatDisabled:
    case kColorMatAmbientAndDiffuse:
        ForgetColor(state.matAmbient);
        ForgetColor(state.matDiffuse);
        break;
    case kColorMatAmbient:
        ForgetColor(state.matAmbient);
        break;
    case kColorMatDiffuse:
        ForgetColor(state.matDiffuse);
        break;
    case kColorMatSpecular:
        ForgetColor(state.matSpecular);
        break;
    case kColorMatEmission:
        ForgetColor(state.matEmissive);
        break;
    default:
        break;
    }
}

void GfxDevice::SetAmbient(const float color[4])
{
    if (SameColor(color, m_State->ambient))
        return;
    gGL.LightModelfv(GL_LIGHT_MODEL_AMBIENT, color);
    CopyColor(m_State->ambient, color);
}

void GfxDevice::EnableFog(FogMode mode, float start, float end, float density, const float color[4])
{
    if (!InRange("EnableFog", "fog mode", mode, kFogModeCount))
        return;
    DeviceStateGL& state = *m_State;
    if (int(mode) != state.fogMode)
    {
        // The fixed-point call takes an enumeration value as a plain integer, so the mode is cast
        // and not scaled by 65536 as a number would be.
        gGL.Fogx(GL_FOG_MODE, GLfixed(kFogModes[mode]));
        gGL.Enable(GL_FOG);
        state.fogMode = mode;
    }
    // Each parameter has its own comparison, so a fog whose end distance alone moves costs a
    // single call.
    if (start != state.fogStart)
    {
        gGL.Fogf(GL_FOG_START, start);
        state.fogStart = start;
    }
    if (end != state.fogEnd)
    {
        gGL.Fogf(GL_FOG_END, end);
        state.fogEnd = end;
    }
    if (density != state.fogDensity)
    {
        gGL.Fogf(GL_FOG_DENSITY, density);
        state.fogDensity = density;
    }
    if (!SameColor(color, state.fogColor))
    {
        gGL.Fogfv(GL_FOG_COLOR, color);
        CopyColor(state.fogColor, color);
    }
}

void GfxDevice::DisableFog()
{
    if (m_State->fogMode == kFogDisabled)
        return;
    // Density goes to 0 in GL and in the cache together, so the next EnableFog with a density
    // other than 0 sends it again.
    gGL.Fogf(GL_FOG_DENSITY, 0.0f);
    gGL.Disable(GL_FOG);
    m_State->fogMode = kFogDisabled;
    m_State->fogDensity = 0.0f;
}

void GfxDevice::ApplyFrontFace()
{
    // Each flag reverses the winding and two reversals cancel out, so only the parity counts. No
    // flips gives GL_CW, a user flip alone gives GL_CCW, and a user flip with an inverted
    // projection gives GL_CW again.
    const int flips = int(m_State->appBackfaceMode) + int(m_State->userBackfaceMode) + int(m_State->invertProjectionMatrix);
    gGL.FrontFace(flips % 2 == 0 ? GL_CW : GL_CCW);
}

void GfxDevice::SetAppBackfaceMode(bool flip)
{
    if (flip == m_State->appBackfaceMode)
        return;
    m_State->appBackfaceMode = flip;
    ApplyFrontFace();
}

void GfxDevice::SetUserBackfaceMode(bool flip)
{
    if (flip == m_State->userBackfaceMode)
        return;
    m_State->userBackfaceMode = flip;
    ApplyFrontFace();
}

void GfxDevice::SetInvertProjectionMatrix(bool invert)
{
    if (invert == m_State->invertProjectionMatrix)
        return;
    m_State->invertProjectionMatrix = invert;
    // Updates the winding only. The projection matrix already in GL is unchanged until
    // SetProjectionMatrix is called again, since that is where the flag is read.
    ApplyFrontFace();
}

bool GfxDevice::GetInvertProjectionMatrix() const
{
    return m_State->invertProjectionMatrix;
}

void GfxDevice::SetPolygonOffset(float, float)
{
}

void GfxDevice::SetBlendColor(const float[4])
{
}

void GfxDevice::Clear(bool clearColor, bool clearDepth, const float color[4], float depth)
{
    // Returns before the masks are touched, so a discarded clear leaves neither GL nor the cache
    // changed.
    if (m_Discarding)
        return;
    GLbitfield bits = 0;
    if (clearColor)
    {
        // glClear obeys the colour mask, so a mask left by an earlier pass would keep channels
        // from being cleared. Going through the setter keeps the cache right; the mask stays at 15
        // afterwards.
        SetColorWriteMask(15);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (clearDepth)
    {
        // glClear also obeys the depth mask, so depth writing must be on first. The write mode and
        // function set here remain in force after the clear.
        SetDepthParams(kDepthWriteOn, kFuncLEqual);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    gGL.ClearColor(color[0], color[1], color[2], color[3]);
    gGL.ClearDepthf(depth);
    gGL.Clear(bits);
}

// ---- matrices

void GfxDevice::SetProjectionMatrix(const float matrix[16], bool)
{
    // Switches to the projection stack and back. The other matrix methods assume that GL_MODELVIEW
    // is the current mode between calls, so each method that changes the mode must restore it.
    gGL.MatrixMode(GL_PROJECTION);
    if (m_State->invertProjectionMatrix)
    {
        // Upside down: y scale and y translation negated, no orientation turn.
        float inverted[16];
        std::memcpy(inverted, matrix, sizeof(inverted));
        inverted[5] = -inverted[5];
        inverted[13] = -inverted[13];
        gGL.LoadMatrixf(inverted);
    }
    else if (IsScreenVertical())
        gGL.LoadMatrixf(matrix);
    else
    {
        // A sideways picture turned to fill the upright framebuffer.
        gGL.LoadIdentity();
        // Loaded before the multiplication, so GL applies it after the projection. The turn takes
        // (x, y) to (y, -x): the right edge of the picture at (1, 0) lands at the bottom, (0, -1).
        gGL.Rotatef(-90.0f, 0.0f, 0.0f, 1.0f);
        gGL.MultMatrixf(matrix);
    }
    gGL.MatrixMode(GL_MODELVIEW);
}

void GfxDevice::SetMatrix(const float matrix[16])
{
    gGL.LoadMatrixf(matrix);
}

void GfxDevice::MultMatrix(const float matrix[16])
{
    gGL.MultMatrixf(matrix);
}

void GfxDevice::GetMatrix(float out[16]) const
{
    // The modelview matrix is not cached by the device, so this asks GL, which may be slow on some
    // drivers.
    gGL.GetFloatv(GL_MODELVIEW_MATRIX, out);
}

void GfxDevice::SetIdentityMatrix()
{
    gGL.LoadIdentity();
}

void GfxDevice::PushMatrix()
{
    gGL.PushMatrix();
}

void GfxDevice::PopMatrix()
{
    gGL.PopMatrix();
}

void GfxDevice::PushMVPMatrices()
{
    gGL.MatrixMode(GL_PROJECTION);
    gGL.PushMatrix();
    gGL.MatrixMode(GL_MODELVIEW);
    gGL.PushMatrix();
}

void GfxDevice::PopMVPMatrices()
{
    // The modelview matrix is popped first because GL_MODELVIEW is the current mode on entry; the
    // projection follows, and the mode ends up where it started. Calls must pair with
    // PushMVPMatrices.
    gGL.PopMatrix();
    gGL.MatrixMode(GL_PROJECTION);
    gGL.PopMatrix();
    gGL.MatrixMode(GL_MODELVIEW);
}

// ---- lights

void GfxDevice::SetLight(int slot, const GfxVertexLight& light, bool)
{
    if (!InRange("SetLight", "light slot", slot, kMaxSupportedVertexLights))
        return;
    // The slot's parameters are about to change, so the key must no longer name the light applied
    // to it before. EnableLight and DisableLight clear it for the same reason.
    m_AppliedLights[slot].instanceID = 0;
    const GLenum name = GL_LIGHT0 + slot;
    if (light.position[3] != 0.0f)
        gGL.Lightfv(name, GL_POSITION, light.position);
    else
    {
        // GL points at a directional light; the engine gives the way its light travels.
        const float toLight[4] = {-light.position[0], -light.position[1], -light.position[2], 0.0f};
        gGL.Lightfv(name, GL_POSITION, toLight);
    }
    // A spotAngle of -1 means the light is no spot; its direction would have no effect with the
    // cutoff of 180 set below.
    if (light.spotAngle != -1.0f)
        gGL.Lightfv(name, GL_SPOT_DIRECTION, light.spotDirection);
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    gGL.Lightfv(name, GL_DIFFUSE, light.color);
    gGL.Lightfv(name, GL_SPECULAR, light.color);
    gGL.Lightfv(name, GL_AMBIENT, black);

    VertexLightStateGLES& cached = m_State->vertexLights[slot];
    // Position and colours are sent on each call, but attenuation and cone only when they change.
    // The constant term is sent along with the quadratic one, so both are in place after an
    // invalidation.
    if (light.quadAtten != cached.attenQuad)
    {
        gGL.Lightf(name, GL_CONSTANT_ATTENUATION, 1.0f);
        gGL.Lightf(name, GL_QUADRATIC_ATTENUATION, light.quadAtten);
        cached.attenQuad = light.quadAtten;
    }
    if (light.spotAngle != cached.spotAngle)
    {
        if (light.spotAngle == -1.0f)
            gGL.Lightf(name, GL_SPOT_CUTOFF, 180.0f);
        else
        {
            // The engine gives the full cone angle and GL wants half of it. An angle of 60 becomes
            // a cutoff of 30 and an exponent of 18 - 6 = 12, so wider cones fall off more softly.
            // GL accepts cutoffs from 0 to 90, or exactly 180.
            gGL.Lightf(name, GL_SPOT_CUTOFF, light.spotAngle * 0.5f);
            gGL.Lightf(name, GL_SPOT_EXPONENT, 18.0f - light.spotAngle * 0.1f);
        }
        cached.spotAngle = light.spotAngle;
    }
}

void GfxDevice::EnableLight(int slot)
{
    if (!InRange("EnableLight", "light slot", slot, kMaxSupportedVertexLights))
        return;
    VertexLightStateGLES& cached = m_State->vertexLights[slot];
    // The cache may also hold -1 for unknown, which equals neither 0 nor 1, so the first enable or
    // disable after an invalidation reaches GL.
    if (cached.enabled == 1)
    {
        ++m_Stats.skippedLightChanges;
        return;
    }
    gGL.Enable(GL_LIGHT0 + slot);
    cached.enabled = 1;
    m_AppliedLights[slot].instanceID = 0;
    ++m_Stats.lightChanges;
}

void GfxDevice::DisableLight(int slot)
{
    if (!InRange("DisableLight", "light slot", slot, kMaxSupportedVertexLights))
        return;
    VertexLightStateGLES& cached = m_State->vertexLights[slot];
    if (cached.enabled == 0)
    {
        ++m_Stats.skippedLightChanges;
        return;
    }
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    gGL.Lightfv(GL_LIGHT0 + slot, GL_DIFFUSE, black);
    gGL.Disable(GL_LIGHT0 + slot);
    // Attenuation and cone stay cached, because GL keeps a light's parameters while it is off.
    cached.enabled = 0;
    m_AppliedLights[slot].instanceID = 0;
    ++m_Stats.lightChanges;
}

// ---- textures

void GfxDevice::SetTexture(int unit, unsigned name, TextureDimension, bool)
{
    if (!InRange("SetTexture", "texture unit", unit, kMaxSupportedTextureUnits))
        return;
    TextureUnitStateGLES& cached = m_State->textures[unit];
    if (cached.enabled && cached.texture == name)
    {
        ++m_Stats.skippedTextureChanges;
        return;
    }
    gGL.ActiveTexture(GL_TEXTURE0 + unit);
    gGL.Enable(GL_TEXTURE_2D);
    gGL.BindTexture(GL_TEXTURE_2D, name);
    ++m_Stats.textureChanges;
    cached.enabled = true;
    cached.texture = name;
}

void GfxDevice::ClearTexture(int unit)
{
    if (!InRange("ClearTexture", "texture unit", unit, kMaxSupportedTextureUnits))
        return;
    TextureUnitStateGLES& cached = m_State->textures[unit];
    if (!cached.enabled)
    {
        ++m_Stats.skippedTextureChanges;
        return;
    }
    gGL.ActiveTexture(GL_TEXTURE0 + unit);
    gGL.Disable(GL_TEXTURE_2D);
    // The identity in the key is zeroed so that the combiner setup last applied to this unit is
    // not taken as still current.
    m_AppliedTexEnvs[unit].identity = 0;
    ++m_Stats.textureChanges;
    // The cached name is kept, but SetTexture also tests enabled, so asking for the same texture
    // again still switches the unit on.
    cached.enabled = false;
}

void GfxDevice::ActivateTextureUnit(int unit)
{
    if (!InRange("ActivateTextureUnit", "texture unit", unit, kMaxSupportedTextureUnits))
        return;
    gGL.ActiveTexture(GL_TEXTURE0 + unit);
}

void GfxDevice::SetTextureParams(unsigned name, TextureDimension, TextureFilterMode filter, TextureWrapMode wrap, int anisoLevel, bool hasMipMaps)
{
    if (!InRange("SetTextureParams", "filter mode", filter, kTexFilterCount))
        return;
    const TextureUnitStateGLES& unit0 = m_State->textures[0];
    const bool boundAlready = unit0.enabled && unit0.texture == name;
    SetTexture(0, name);
    // The cache skips the bind, but another unit may be the active one: the parameters must land
    // on this texture.
    if (boundAlready)
        gGL.ActiveTexture(GL_TEXTURE0);

    if (gGraphicsCaps.hasAnisoFilter && m_Extensions.anisotropicFilter)
    {
        const int maximum = std::max(gGraphicsCaps.maxAnisoLevel, 1);
        // Clamped to the range from 1 to the hardware limit: with a limit of 8, level 0 is sent as
        // 1 and level 16 as 8.
        gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(std::max(anisoLevel, 1), maximum));
    }

    // The wrap mode is tested here without InRange, because a bad value has a usable substitute:
    // clamping is applied and the remaining parameters are still set.
    GLint glWrap = wrap >= 0 && wrap < kTexWrapCount ? kWrapModes[wrap] : kUnsupportedWrap;
    if (glWrap == kUnsupportedWrap)
    {
        ReportUnsupported("Wrap mode not supported by OpenGLES!", 961);
        glWrap = GL_CLAMP_TO_EDGE;
    }
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, glWrap);
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, glWrap);

    // A minification filter that reads mip levels makes a texture without them incomplete, and GL
    // then draws as if texturing were off.
    if (!hasMipMaps && filter == kTexFilterTrilinear)
        filter = kTexFilterBilinear;
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter == kTexFilterNearest ? GL_NEAREST : GL_LINEAR);
    const GLint minFilter = hasMipMaps ? kMipMinFilters[filter] : (filter == kTexFilterNearest ? GL_NEAREST : GL_LINEAR);
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
}

// Records the generation mode and matrix without calling GL; BeforeDrawCall turns them into a
// texture matrix, because some modes also need the modelview matrix of the draw. A null matrix
// counts as the identity.
void GfxDevice::SetTextureTransform(int unit, TextureDimension, TexGenMode texGen, bool identity, const float matrix[16])
{
    if (!InRange("SetTextureTransform", "texture unit", unit, kMaxSupportedTextureUnits)
        || !InRange("SetTextureTransform", "texture generation mode", texGen, kTexGenCount))
        return;
    TextureUnitStateGLES& cached = m_State->textures[unit];
    cached.texGen = texGen;
    if (identity || matrix == nullptr)
        cached.matrix.SetIdentity();
    else
        std::memcpy(cached.matrix.m_Data, matrix, sizeof(cached.matrix.m_Data));
}

// The GL call acts on the active texture unit and none is selected here, so the given unit must
// already be active.
void GfxDevice::SetTextureBias(int unit, float bias)
{
    if (!InRange("SetTextureBias", "texture unit", unit, kMaxSupportedTextureUnits))
        return;
    TextureUnitStateGLES& cached = m_State->textures[unit];
    if (bias == cached.bias)
        return;
    // Without the extension GL would refuse the call: the bias is only kept.
    if (m_Extensions.lodBias)
        gGL.TexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, bias);
    cached.bias = bias;
}

void GfxDevice::SetTextureBorder(unsigned, TextureDimension, const float[4])
{
    ReportUnsupported("Texture borders are not supported by OpenGLES!", 981);
}

void GfxDevice::DeleteTexture(unsigned name)
{
    gGL.DeleteTextures(1, &name);
    // GL may hand out a deleted name again. A unit still caching it would make SetTexture skip the
    // bind for the new texture.
    for (int unit = 0; unit < kMaxSupportedTextureUnits; ++unit)
    {
        if (m_State->textures[unit].texture == name)
            m_State->textures[unit].Invalidate();
    }
}

bool GfxDevice::IsTextureCreated(unsigned name) const
{
    return gGL.IsTexture(name) == GL_TRUE;
}

void GfxDevice::UploadTextureCube(unsigned, const void*, int, int, int)
{
    ReportUnsupported("Cube textures are not supported by OpenGLES!", 1217);
}

void GfxDevice::UploadTexture3D(unsigned, const void*, int, int, int, int, int)
{
    ReportUnsupported("3D textures are not supported by OpenGLES!", 1222);
}

SetTexturesHandle GfxDevice::CreateSetTextures(int count, const TextureStages* stages, bool, bool)
{
    SetTexturesHandle handle;
    handle.object = TextureCombinersGLES::Create(count, stages);
    return handle;
}

// The object is cast back to the type CreateSetTextures stored, so the delete runs the right
// destructor. The handle is cleared, which makes a second call harmless: deleting null does
// nothing.
void GfxDevice::DeleteSetTextures(SetTexturesHandle& handle)
{
    delete static_cast<TextureCombinersGLES*>(handle.object);
    handle.object = nullptr;
}

// Sets up the units from firstUnit on and switches off those the stages do not use. Stage numbers
// equal unit numbers: with 4 units, 2 stages and firstUnit 0, units 0 and 1 are applied and 2 and
// 3 cleared; with firstUnit 1, unit 0 is left alone. A null handle clears everything from
// firstUnit on.
void GfxDevice::ApplySetTextures(SetTexturesHandle handle, int firstUnit)
{
    const TextureCombinersGLES* combiners = static_cast<const TextureCombinersGLES*>(handle.object);
    const int units = std::min(std::max(gGraphicsCaps.maxTexUnits, 0), int(kMaxSupportedTextureUnits));
    const int stages = combiners != nullptr ? combiners->count : 0;
    int unit = std::max(firstUnit, 0);
    for (; unit < units && unit < stages; ++unit)
    {
        const TextureStages& stages = *combiners->stages;
        // Leaves the unit active.
        stages.ApplyTexture(unit, unit);
        TextureUnitStateGLES& cached = m_State->textures[unit];
        // The constant colour may come from a property that changes between draws: always sent.
        stages.GetConstantColor(unit, cached.color);
        gGL.TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, cached.color);
        ApplyCombinerGLES(cached.combColor, cached.combAlpha, stages.GetCombinerColor(unit), stages.GetCombinerAlpha(unit));
    }
    for (; unit < units; ++unit)
        ClearTexture(unit);
    // ClearTexture may or may not change the active unit, so unit 0 is selected to leave a known
    // one.
    gGL.ActiveTexture(GL_TEXTURE0);
}

// Tells whoever feeds the vertices that this unit takes positions as its texture coordinates.
// BeforeDrawCall loads the matrix that goes with that choice, so the two must agree on the modes.
bool GfxDevice::IsPositionRequiredForTexGen(int unit) const
{
    if (unit < 0 || unit >= kMaxSupportedTextureUnits)
        return false;
    const int texGen = m_State->textures[unit].texGen;
    return texGen == kTexGenObject || texGen == kTexGenEyeLinear;
}

bool GfxDevice::IsNormalRequiredForTexGen(int unit) const
{
    if (unit < 0 || unit >= kMaxSupportedTextureUnits)
        return false;
    // The sphere map matrix in BeforeDrawCall expects normals in place of texture coordinates.
    return m_State->textures[unit].texGen == kTexGenSphereMap;
}

// ---- programs, buffers, render targets

void GfxDevice::SetShaders(int, unsigned vertexProgram, int, unsigned fragmentProgram)
{
    // A value of ~0u stands for no program, so switching shaders off passes silently.
    if (vertexProgram != ~0u || fragmentProgram != ~0u)
        ReportUnsupported("Shaders are not supported by OpenGLES!", 1001);
}

VBO* GfxDevice::CreateVBO()
{
    return new GLESVBO(*this);
}

void GfxDevice::DeleteVBO(VBO* vbo)
{
    delete vbo;
}

DynamicVBO& GfxDevice::GetDynamicVBO()
{
    // Created at the first request and owned by the device, which deletes it in its destructor.
    // Callers must not delete the reference they receive.
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = new DynamicGLESVBO(*this);
    return *m_DynamicVBO;
}

RenderSurfaceHandle GfxDevice::CreateRenderTexture(int textureID, int width, int height, int depthFormat, bool, bool cubemap,
    bool mipMap, int colorFormat, int& face)
{
    face = 0;
    RenderSurfaceHandle handle;
    const int maximum = gGraphicsCaps.maxRenderTextureSize;
    // Requests that fail this test return an empty handle before GL is called, so textureID is
    // untouched. The entry point is null when the driver offers no framebuffer objects. Depth
    // formats 1 and 2 are both accepted and both get the same 16-bit depth buffer below.
    if (!GetRenderTargetsEnabled() || cubemap || mipMap || colorFormat != 0 || depthFormat < 0 || depthFormat > 2 || textureID == 0
        || width <= 0 || height <= 0 || width > maximum || height > maximum || gGL.FramebufferTexture2DOES == nullptr)
        return handle;

    RenderTargetGLES* target = new RenderTargetGLES();
    target->texture = unsigned(textureID);
    // Bound through the cache so that unit 0 keeps telling the truth.
    SetTexture(0, target->texture);
    gGL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    GLint bound = 0;
    // Remembers the framebuffer bound on entry, which is put back when no render texture is
    // active.
    gGL.GetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
    gGL.GenFramebuffersOES(1, &target->framebuffer);
    gGL.BindFramebufferOES(GL_FRAMEBUFFER_OES, target->framebuffer);
    gGL.FramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, target->texture, 0);
    if (depthFormat != 0)
    {
        // The renderbuffer binding is saved and restored as well, so that creating a depth buffer
        // does not disturb a renderbuffer the surrounding code has bound.
        GLint renderbuffer = 0;
        gGL.GetIntegerv(GL_RENDERBUFFER_BINDING_OES, &renderbuffer);
        gGL.GenRenderbuffersOES(1, &target->depthRenderbuffer);
        gGL.BindRenderbufferOES(GL_RENDERBUFFER_OES, target->depthRenderbuffer);
        gGL.RenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, width, height);
        gGL.FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES, target->depthRenderbuffer);
        gGL.BindRenderbufferOES(GL_RENDERBUFFER_OES, GLuint(renderbuffer));
    }
    const bool complete = gGL.CheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
    // The active target stays bound: making one changes no target.
    RenderTargetGLES* active = static_cast<RenderTargetGLES*>(m_ActiveRenderTarget.object);
    gGL.BindFramebufferOES(GL_FRAMEBUFFER_OES, active != nullptr ? active->framebuffer : GLuint(bound));
    handle.object = target;
    if (!complete)
    {
        int none = 0;
        // An incomplete target is taken apart again, which also deletes the texture passed in and
        // empties the handle. The caller must not use that texture name afterwards.
        DestroyRenderTexture(handle, none);
    }
    return handle;
}

void GfxDevice::DestroyRenderTexture(RenderSurfaceHandle& handle, int& face)
{
    face = 0;
    RenderTargetGLES* target = static_cast<RenderTargetGLES*>(handle.object);
    // The caller's handle is emptied first, so calling again with it does nothing. Other copies of
    // the handle still point at the target and must not be used after this.
    handle.object = nullptr;
    if (target == nullptr)
        return;
    // The target is left before it is deleted. GL reacts to deleting a bound framebuffer by
    // binding 0, and the screen's framebuffer may have another name.
    if (m_ActiveRenderTarget.object == target)
        SetActiveRenderTexture(RenderSurfaceHandle(), -1);
    gGL.DeleteFramebuffersOES(1, &target->framebuffer);
    if (target->depthRenderbuffer != 0)
        gGL.DeleteRenderbuffersOES(1, &target->depthRenderbuffer);
    // Goes through the device so that units caching this name forget it.
    DeleteTexture(target->texture);
    delete target;
}

void GfxDevice::SetActiveRenderTexture(RenderSurfaceHandle handle, int)
{
    if (handle == m_ActiveRenderTarget)
        return;
    RenderTargetGLES* target = static_cast<RenderTargetGLES*>(handle.object);
    // The screen's framebuffer is read only when leaving the screen. Going from the screen to A
    // stores it, going from A to B must not overwrite it with A's name, and an empty handle then
    // binds the stored one.
    if (!m_ActiveRenderTarget.IsValid())
    {
        GLint bound = 0;
        gGL.GetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
        m_ScreenFramebuffer = unsigned(bound);
    }
    gGL.BindFramebufferOES(GL_FRAMEBUFFER_OES, target != nullptr ? target->framebuffer : GLuint(m_ScreenFramebuffer));
    m_ActiveRenderTarget = handle;
}

// ---- immediate mode

void GfxDevice::ImmediateBegin(int primitiveType)
{
    if (!GetRenderTargetsEnabled())
        return;
    m_Immediate->vertices.clear();
    // Cleared per primitive, so a colour counts only if ImmediateColor is called between Begin and
    // End. The colour values themselves are not reset.
    m_Immediate->hasColor = false;
    m_Immediate->primitive = primitiveType >= kImmediateTriangles && primitiveType <= kImmediateLines ? primitiveType : -1;
}

void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    if (!GetRenderTargetsEnabled() || m_Immediate->primitive < 0)
        return;
    ImmediateGeometryGLES::Vertex& current = m_Immediate->current;
    current.position[0] = x;
    current.position[1] = y;
    current.position[2] = z;
    // Takes a copy of the current attributes, so colour and coordinates must be set before the
    // vertex they belong to.
    m_Immediate->vertices.push_back(current);
}

void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    float* color = m_Immediate->current.color;
    color[0] = r;
    color[1] = g;
    color[2] = b;
    color[3] = a;
    // One call is enough to switch the colour array on for the whole primitive; vertices added
    // before it carry the colour that was current then.
    m_Immediate->hasColor = true;
}

void GfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    for (int unit = 0; unit < kImmediateUnits; ++unit)
        ImmediateTexCoord(unit, x, y, z);
}

void GfxDevice::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (unit < 0 || unit >= kImmediateUnits)
        return;
    float* coords = m_Immediate->current.texCoords[unit];
    coords[0] = x;
    coords[1] = y;
    coords[2] = z;
}

void GfxDevice::ImmediateEnd()
{
    ImmediateGeometryGLES& immediate = *m_Immediate;
    const int primitive = immediate.primitive;
    // Ends the gathering before the early returns, so vertices sent after End are dropped whether
    // or not something was drawn.
    immediate.primitive = -1;
    if (!GetRenderTargetsEnabled() || primitive < 0 || immediate.vertices.empty())
        return;
    typedef ImmediateGeometryGLES::Vertex Vertex;
    std::vector<Vertex> triangles;
    const std::vector<Vertex>* drawn = &immediate.vertices;
    GLenum mode = GL_TRIANGLES;
    if (primitive == kImmediateQuads)
    {
        // OpenGL ES draws no quads: each becomes two triangles.
        for (size_t i = 0; i + 3 < immediate.vertices.size(); i += 4)
        {
            // Corners 0, 1, 2 and 0, 2, 3 share the diagonal and keep the quad's winding. Four
            // vertices become six; a trailing group of fewer than four is dropped, so seven
            // vertices also give six.
            for (size_t corner : {0, 1, 2, 0, 2, 3})
                triangles.push_back(immediate.vertices[i + corner]);
        }
        drawn = &triangles;
    }
    else if (primitive == kImmediateTriangleStrip)
        mode = GL_TRIANGLE_STRIP;
    else if (primitive == kImmediateLines)
        mode = GL_LINES;
    if (drawn->empty())
        return;

    const GLsizei stride = GLsizei(sizeof(Vertex));
    const Vertex& first = drawn->front();
    // Loads the texture matrices for this draw and leaves the modelview mode current.
    BeforeDrawCall();
    gGL.EnableClientState(GL_VERTEX_ARRAY);
    // GL keeps the address and reads the vertices at glDrawArrays, so the vector behind drawn must
    // not change or go out of scope before that call.
    gGL.VertexPointer(3, GL_FLOAT, stride, first.position);
    gGL.DisableClientState(GL_NORMAL_ARRAY);
    if (immediate.hasColor)
    {
        gGL.EnableClientState(GL_COLOR_ARRAY);
        gGL.ColorPointer(4, GL_FLOAT, stride, first.color);
    }
    else
        gGL.DisableClientState(GL_COLOR_ARRAY);
    for (int unit = 0; unit < kImmediateUnits; ++unit)
    {
        gGL.ClientActiveTexture(GL_TEXTURE0 + unit);
        gGL.EnableClientState(GL_TEXTURE_COORD_ARRAY);
        // Object-linear generation reads the positions, as mesh drawing does.
        gGL.TexCoordPointer(3, GL_FLOAT, stride, IsPositionRequiredForTexGen(unit) ? first.position : first.texCoords[unit]);
    }
    gGL.DrawArrays(mode, 0, GLsizei(drawn->size()));
    CheckGLESErrors("glDrawArrays");
    const int32_t count = int32_t(drawn->size());
    // Six list vertices count as 2 triangles and a strip of five as 3. The maximum keeps a strip
    // of one vertex from counting as -1, and lines add no triangles.
    m_Stats.AddDrawCall(mode == GL_TRIANGLES ? count / 3 : mode == GL_TRIANGLE_STRIP ? std::max(count - 2, 0) : 0, count, 0);
}

// ---- frames

void GfxDevice::BeforeDrawCall()
{
    bool touched = false;
    for (int unit = 0; unit < kMaxSupportedTextureUnits; ++unit)
    {
        const TextureUnitStateGLES& cached = m_State->textures[unit];
        if (!cached.enabled)
            continue;
        // Read afresh for each unit, because the sphere map case changes its copy and a later unit
        // needs the full matrix.
        float modelview[16];
        gGL.GetFloatv(GL_MODELVIEW_MATRIX, modelview);
        gGL.ActiveTexture(GL_TEXTURE0 + unit);
        gGL.MatrixMode(GL_TEXTURE);
        touched = true;
        switch (cached.texGen)
        {
        case kTexGenNone:
        case kTexGenObject:
            // Object-linear coordinates are the positions themselves (fed by the vertex input).
            gGL.LoadMatrixf(cached.matrix.m_Data);
            break;
        case kTexGenSphereMap:
        {
            // Normals come in as coordinates: 0.5 + 0.5 x the normal in view space.
            static const float kHalfBias[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 0, 1.0f};
            // Normals are directions and must not be moved, so the translation is removed. A
            // view-space normal of (1, 0, 0) then gives the coordinates (1, 0.5), the right edge
            // of the map.
            modelview[12] = modelview[13] = modelview[14] = 0.0f;
            gGL.LoadMatrixf(kHalfBias);
            gGL.MultMatrixf(modelview);
            break;
        }
        case kTexGenEyeLinear:
            // GL applies the matrix multiplied last first: positions go to view space and then
            // through the unit's own matrix.
            gGL.LoadMatrixf(cached.matrix.m_Data);
            gGL.MultMatrixf(modelview);
            break;
        case kTexGenCubeReflect:
        case kTexGenCubeNormal:
            gGL.LoadIdentity();
            ReportUnsupported("TexGen cube modes are not supported by OpenGLES!", 1419);
            break;
        default:
            // Nothing recorded since the cache was reset.
            break;
        }
    }
    // Restores the mode the other matrix methods rely on; with no enabled unit the mode was not
    // changed.
    if (touched)
        gGL.MatrixMode(GL_MODELVIEW);
}

// Reads from the framebuffer bound at the moment, bottom row first, as GL does. The result tells
// whether the read itself raised an error.
bool GfxDevice::CaptureScreenshot(int x, int y, int width, int height, uint8_t* pixels)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return false;
    // Without a current context GL answers every query with nothing: there is no frame to read.
    if (gGL.GetString(GL_VERSION) == nullptr)
        return false;
    // GL keeps a queue of error flags; the read must not be blamed for older ones.
    for (int i = 0; i < 32 && gGL.GetError() != GL_NO_ERROR; ++i)
    {
    }
    // Rows follow one another without padding, so pixels must hold width x height x 4 bytes: 24
    // for an area of 3 x 2. The setting stays in force afterwards.
    gGL.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gGL.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return gGL.GetError() == GL_NO_ERROR;
}

void GfxDevice::AddDeferredFree(void* block)
{
    // Takes ownership of a block that std::free can release. The same block must not be added
    // twice before FreeDeferred, or it would be freed twice.
    if (block != nullptr)
        m_DeferredFrees.push_back(block);
}

// Call it only once GL and the engine have finished with the blocks handed over, as they are
// released here without a further check.
void GfxDevice::FreeDeferred()
{
    for (void* block : m_DeferredFrees)
        std::free(block);
    m_DeferredFrees.clear();
    // The dynamic buffer keeps its chunks' memory for the next frames.
    if (m_DynamicVBO != nullptr)
        m_DynamicVBO->FramePresented();
}

// ---- the state cache

void TextureUnitStateGLES::Invalidate()
{
    // A name that GL is not expected to hand out, so that an invalidated unit matches no real
    // texture.
    texture = ~0u;
    combColor = ~0u;
    combAlpha = ~0u;
    color[0] = color[1] = color[2] = color[3] = -1.0f;
    // Belongs to none of the cases in BeforeDrawCall, which then leaves the unit's texture matrix
    // as it is until SetTextureTransform records a mode.
    texGen = -1;
    matrix.SetIdentity();
    bias = 1000000.0f;
    // There is no unknown state for this flag, so GfxDevice::InvalidateState has to switch the
    // units off in GL as well.
    enabled = false;
}

void VertexLightStateGLES::Invalidate()
{
    enabled = -1;
    attenQuad = -1.0f;
    // It cannot be -1 like the others, because -1 is the real value for a light without a cone and
    // the first such light would not get its cutoff of 180.
    spotAngle = -1000.0f;
}

// Flip flags, viewport and scissor rectangle are set here and not in Invalidate: they are what the
// engine asked for, so they outlast a loss of GL's state.
DeviceStateGL::DeviceStateGL()
    : appBackfaceMode(false)
    , userBackfaceMode(false)
    , invertProjectionMatrix(false)
    , viewport{0, 0, 0, 0}
    , scissorRect{0, 0, 0, 0}
{
    Invalidate();
}

void DeviceStateGL::Invalidate()
{
    // The integers from here on hold 0, 1 or an enumeration value once set, so -1 reads as unknown
    // and the next setter sends its call.
    depthFunc = -1;
    depthWrite = -1;
    blending = -1;
    srcBlend = -1;
    destBlend = -1;
    alphaFunc = -1;
    alphaValue = -1.0f;
    alphaToCoverage = -1;
    culling = -1;
    normalization = -1;
    scissor = -1;
    lighting = -1;
    ForgetColor(matDiffuse);
    ForgetColor(matAmbient);
    ForgetColor(matSpecular);
    ForgetColor(matEmissive);
    ForgetColor(ambient);
    matShininess = -1.0f;
    colorMaterial = -1;
    // Real values in place of sentinels; they hold because GfxDevice::InvalidateState disables fog
    // and zeroes its density right after this.
    fogMode = kFogDisabled;
    ForgetColor(fogColor);
    fogStart = -1.0f;
    fogEnd = -1.0f;
    fogDensity = 0.0f;
    colorWriteMask = -1;
    for (TextureUnitStateGLES& unit : textures)
        unit.Invalidate();
    for (VertexLightStateGLES& light : vertexLights)
        light.Invalidate();
}

void ScaleOffsetShaderParams::SetValue(int name, const float* four)
{
    if (name == -1 || four == nullptr)
        return;
    // The search goes on after a match, so entries sharing a name are all updated; a name that is
    // not found changes nothing. Both limits are tested, so a count above kMaxEntries cannot lead
    // past the array.
    for (int i = 0; i < count && i < kMaxEntries; ++i)
    {
        if (entries[i].name == name)
            std::memcpy(entries[i].value, four, sizeof(entries[i].value));
    }
}
