/*
 * Implements the passes that do more than set state: copying the current target into a texture,
 * drawing into an off-screen texture, running script callbacks, and borrowing named passes from
 * another shader. The camera, object matrix and script calls come through installable hooks, with
 * inert defaults. Grab and off-screen passes take a shared texture per slot from GetSizedTexture,
 * check it with CanDrawInto, and publish it through SetScreenTexture. Off-screen and script passes
 * leave work for after the draw by setting g_CleanupFunction, and pass its data in file-level
 * variables, so one such pass must be cleaned up before the next is applied.
 */
#include "External/varnix/Library/specialpasses.h"

#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/VarnixErrors.h"
#include "External/varnix/Library/globalproperties.h"
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/parser.h"
#include "External/varnix/Library/texenv.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Utilities/LayerHook.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cmath>
#include <memory>
#include <set>

namespace Varnix
{
namespace
{
const char* const kSpecialPassesFile = "External/varnix/Library/specialpasses";
// Beyond this a temporary texture is no size any device makes.
const double kLargestGrabSide = 16384.0;
const int kGrabQuads = 2;

bool NothingDrawn()
{
    return false;
}

int NoCamera(Matrix4x4f& projection, Matrix4x4f& worldToCamera, bool& orthographic)
{
    projection.SetIdentity();
    worldToCamera.SetIdentity();
    orthographic = false;
    return 0;
}

Matrix4x4f NoObjectMatrix()
{
    Matrix4x4f identity;
    identity.SetIdentity();
    return identity;
}

void LoadNoOrthoMatrix()
{
}

// With these defaults isDrawingSlot answers false, so a grab pass returns before touching the
// device and SetScreenTexture publishes nothing.
const SpecialPassHooks kNothingDrawn = {&NothingDrawn, &NoCamera, &NoObjectMatrix, &LoadNoOrthoMatrix};
LayerHook<SpecialPassHooks> gSpecialPass(kNothingDrawn);

Object* CreateNoScriptObject(const std::string&)
{
    return nullptr;
}

bool CallNoScript(Object&, const char*, bool, bool)
{
    return false;
}

// With these defaults no script object can be made, so CallScript returns false and script passes
// report themselves unsupported.
const ScriptPassHooks kNoScripts = {&CreateNoScriptObject, &CallNoScript};
LayerHook<ScriptPassHooks> gScriptPass(kNoScripts);

// One temporary texture per slot (0 grab, 1 off-screen), shared by every pass of the kind.
std::vector<PPtr<RenderTexture>> s_RenderTextures;
// Shaders whose grab or off-screen passes were skipped, by name: each is said once.
std::set<std::string> s_SkippedShaders;

// The blitter that copies the grabbed target.
const char* const kGrabBlitter =
    "Shader \"_GrabTexture\" { SubShader { Pass { ZWrite Off Cull Off ZTest Always "
    "SetTexture [_GrabTexture] { combine texture } } } }";
IntShader* s_GrabShader = nullptr;
// Frame and camera of the last grab. FrameCount gives 0 without a time manager, so -1 still lets
// the first grab run.
int s_LastFrameCount = -1;
int s_LastCamera = 0;

// Saved by OffScreenPass::ApplyPass for OffScreenCleanup. These are instance ids, not pointers,
// and are turned back into textures at cleanup; 0 stands for no texture.
int s_LastRenderTex = 0;
int s_LastRenderFace = -1;
int s_CurrentRenderTex = 0;

// The pass whose OnCleanup is still due. It is not owned; the pass's destructor clears it.
ScriptPass* s_PostApplyScript = nullptr;

FastPropertyName GrabTextureName()
{
    static const FastPropertyName name("_GrabTexture");
    return name;
}

RenderTexture* ActiveTextureByID(int instanceID)
{
    return dynamic_instanceID_cast<RenderTexture*>(instanceID);
}

int FrameCount()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// A side from shader text and the target's size: a whole number of pixels, nothing for NaN.
int SideOf(double pixels)
{
    // Written as a negated comparison because NaN compares false with everything and so lands here
    // too.
    if (!(pixels > 0.0))
        return 0;
    // The cap comes before the rounding so that a huge scale cannot overflow the int. A 1281 pixel
    // target at scale 0.5 gives 640.5, which rounds to 641.
    return int(std::lround(std::min(pixels, kLargestGrabSide)));
}

void DrawUnitQuad(GfxDevice& device)
{
    device.ImmediateBegin(kGrabQuads);
    // The corners serve as both positions and texture coordinates, so the caller must have loaded
    // matrices that stretch the unit square over the target.
    const float corners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (const float* corner : corners)
    {
        device.ImmediateTexCoordAll(corner[0], corner[1], 0.0f);
        device.ImmediateVertex(corner[0], corner[1], 0.0f);
    }
    device.ImmediateEnd();
}

void OffScreenCleanup()
{
    // The earlier target is put back first, so the off-screen texture is no longer the one being
    // drawn into when it is published for sampling.
    RenderTexture::SetActive(ActiveTextureByID(s_LastRenderTex), s_LastRenderFace);
    static const FastPropertyName kOffScreenTexture("_OffScreenTexture");
    R2TPass::SetScreenTexture(ActiveTextureByID(s_CurrentRenderTex), kOffScreenTexture);
    s_LastRenderTex = 0;
    s_CurrentRenderTex = 0;
}

void ScriptCleanup()
{
    ScriptPass* pass = s_PostApplyScript;
    // Cleared before the call, so a repeated cleanup does nothing and a pass applied from within
    // the script keeps its own registration.
    s_PostApplyScript = nullptr;
    if (pass != nullptr)
        pass->CallScript("OnCleanup", false, true);
}
}

void SetSpecialPassHooks(const SpecialPassHooks* hooks)
{
    gSpecialPass.Install(hooks);
}

const SpecialPassHooks& GetSpecialPassHooks()
{
    return gSpecialPass.Get();
}

const SpecialPassHooks& GetDefaultSpecialPassHooks()
{
    return gSpecialPass.GetDefault();
}

void SetScriptPassHooks(const ScriptPassHooks* hooks)
{
    gScriptPass.Install(hooks);
}

// ---- render-to-texture passes

R2TPass::R2TPass(const ShaderState& state, int renderTextureSlot)
    : Pass(state)
    , m_BorderScale(0.0f)
    , m_TextureSize(0)
    , m_TextureScale(0.5f)
    , m_RenderTextureSlot(renderTextureSlot)
{
}

void R2TPass::DidClearAllTempRenderTextures()
{
    // This just drops the references; nothing is released here, and GetSizedTexture will ask for
    // new buffers.
    s_RenderTextures.clear();
}

// Copies carry the fixed-function state alone: options, stages, clear settings and script names
// start over.
Pass* R2TPass::Clone() const
{
    return new R2TPass(static_cast<const ShaderState&>(*this), m_RenderTextureSlot);
}

RenderTexture* R2TPass::GetSizedTexture()
{
    // A pass without a slot gets null, which CanDrawInto turns into a skipped pass.
    if (m_RenderTextureSlot < 0)
        return nullptr;
    if (s_RenderTextures.size() <= size_t(m_RenderTextureSlot))
        s_RenderTextures.resize(size_t(m_RenderTextureSlot) + 1);
    int width, height;
    // A fixed size makes a square texture. Otherwise the size follows the active target, or the
    // screen when none is active: 1280x720 at the initial scale of 0.5 gives 640x360.
    if (m_TextureSize != 0)
        width = height = m_TextureSize;
    else
    {
        const RenderTexture* active = RenderTexture::GetActive();
        const ScreenManager& screen = GetScreenManager();
        const double targetWidth = active != nullptr ? active->GetDataWidth() : screen.GetWidth();
        const double targetHeight = active != nullptr ? active->GetDataHeight() : screen.GetHeight();
        width = SideOf(targetWidth * double(m_TextureScale));
        height = SideOf(targetHeight * double(m_TextureScale));
    }
    PPtr<RenderTexture>& slot = s_RenderTextures[size_t(m_RenderTextureSlot)];
    RenderTexture* texture = ActiveTextureByID(slot.GetInstanceID());
    // The slot is shared, so a texture left by a pass of another size, or from before the target
    // was resized, is handed back and replaced.
    if (texture != nullptr && (texture->GetDataWidth() != width || texture->GetDataHeight() != height))
    {
        RenderBufferManager::ReleaseTempBuffer(texture);
        texture = nullptr;
    }
    if (texture == nullptr)
        texture = RenderBufferManager::GetTempBuffer(width, height, kDepthFormat24, kRTFormatARGB32, false, false);
    slot = PPtr<RenderTexture>(texture);
    return texture;
}

void R2TPass::CalcBorderSize(const RenderTexture& texture) const
{
    static const FastPropertyName kBorderSize("_BorderSize");
    // The border is a tenth of the texture width times the scale: a scale of 0.5 on a 640 pixel
    // texture gives 32.
    if (GlobalPropertySheet* shared = GetGlobalProperties(kGlobalSheetShared))
        shared->SetFloat(kBorderSize, m_BorderScale.ToFloat() * float(texture.GetDataWidth()) * 0.1f);
}

// Makes the texture available to shaders under the given global name, with a matrix that projects
// the current object onto the screen. The matrix includes that object's transform, so this must
// run again for each object drawn, even when the texture's contents have not changed.
void R2TPass::SetScreenTexture(RenderTexture* texture, FastPropertyName name)
{
    const SpecialPassHooks& context = GetSpecialPassHooks();
    if (!context.isDrawingSlot() || texture == nullptr)
        return;
    SetGlobalTexture(name, texture);
    GlobalPropertySheet* shared = GetGlobalProperties(kGlobalSheetShared);
    // Looked up after the assignment above, since the environment wanted is the one now holding
    // this texture. Without one the texture stays assigned but gets no projection.
    TexEnv* texEnv = shared != nullptr ? shared->GetTexEnv(name) : nullptr;
    if (texEnv == nullptr)
        return;
    // From the object's own coordinates through the camera to 0..1 across the screen.
    Matrix4x4f bias;
    // Halves and shifts each axis, so clip coordinates -1, 0 and 1 become 0, 0.5 and 1 once
    // divided by w.
    bias.SetIdentity();
    bias.Get(0, 0) = bias.Get(1, 1) = bias.Get(2, 2) = 0.5f;
    bias.Get(0, 3) = bias.Get(1, 3) = bias.Get(2, 3) = 0.5f;
    Matrix4x4f projection, worldToCamera;
    bool orthographic;
    context.currentCamera(projection, worldToCamera, orthographic);
    // Read from the right: object to world, world to camera, projection, then bias.
    const Matrix4x4f matrix = bias * projection * worldToCamera * context.objectToWorld();
    texEnv->SetTextureScale(float(texture->GetDataWidth()), float(texture->GetDataHeight()));
    texEnv->SetTextureMatrix(matrix);
    texEnv->SetTexGen(kTexGenObject);
}

bool R2TPass::CanDrawInto(RenderTexture* texture) const
{
    // Creation is tried only when the texture does not exist on the device yet.
    if (texture != nullptr && (texture->IsCreated() || texture->CreateQuietly()))
        return true;
    const std::string name = currentShader != nullptr ? currentShader->GetName() : std::string();
    // insert reports true just the first time a name goes in, which keeps a shader drawn every
    // frame from filling the log.
    if (s_SkippedShaders.insert(name).second)
        DebugStringToFile("Shader '" + EscapeForLog(name) + "': grab and off-screen passes are skipped: their render textures cannot be made on this device",
            0, kSpecialPassesFile, __LINE__, kLogLog);
    return false;
}

GrabPass::GrabPass(const ShaderState& state)
    : R2TPass(state, 0)
{
    m_TextureName = GrabTextureName();
}

void GrabPass::CollectChannels(ChannelAssigns& out, bool& hasGrabPass)
{
    Pass::CollectChannels(out, hasGrabPass);
    // Set after the base call so that nothing the base writes can undo it.
    hasGrabPass = true;
}

bool GrabPass::IsPassSupported()
{
    return RenderTexture::IsEnabled() && gGraphicsCaps.hasScreenCopyTargets && Pass::IsPassSupported();
}

// Copies the active target into the shared texture at most once per frame and camera, then
// publishes it for the object being drawn. It returns false on each path, since the pass has no
// geometry of its own to draw; later passes sample the result.
bool GrabPass::ApplyPass()
{
    const SpecialPassHooks& context = GetSpecialPassHooks();
    if (!context.isDrawingSlot())
        return false;
    if (s_GrabShader == nullptr)
        s_GrabShader = ParseShader(kGrabBlitter);
    RenderTexture* texture = GetSizedTexture();
    if (!CanDrawInto(texture))
        return false;

    Matrix4x4f projection, worldToCamera;
    bool orthographic;
    const int camera = context.currentCamera(projection, worldToCamera, orthographic);
    const int frame = FrameCount();
    // Another object in the same frame and camera reuses the copy, so it does not see what was
    // drawn since that copy was made.
    if (frame != s_LastFrameCount || camera != s_LastCamera)
    {
        GfxDevice& device = GetGfxDevice();
        // The blit loads its own matrices, so the caller's are pushed here and popped once the
        // target is restored.
        device.PushMVPMatrices();
        RenderTexture* previous = RenderTexture::GetActive();
        const int previousFace = RenderTexture::GetActiveFace();
        RenderTexture::SetActive(texture, -1);
        const float green[4] = {0.0f, 1.0f, 0.0f, 0.0f};
        // Colour only. The green stays visible if the blitter has no pass to run.
        ClearBuffers(true, false, green, 1.0f);
        // The blitter samples _GrabTexture, so during the copy that name must mean the source
        // target. SetScreenTexture below points it at the finished copy.
        SetGlobalTexture(GrabTextureName(), previous);
        context.loadFullScreenOrthoMatrix();
        if (s_GrabShader != nullptr && s_GrabShader->GetSubShaderCount() > 0 && s_GrabShader->GetSubShader(0).GetPassCount() > 0)
        {
            IntShader* const applying = currentShader;
            // Property references resolve through currentShader, so the blitter has to be current
            // while its pass is applied, and the shader being drawn must come back afterwards.
            currentShader = s_GrabShader;
            s_GrabShader->GetSubShader(0).GetPass(0)->ApplyPass();
            DrawUnitQuad(device);
            currentShader = applying;
        }
        RenderTexture::SetActive(previous, previousFace);
        device.PopMVPMatrices();
        s_LastFrameCount = frame;
        s_LastCamera = camera;
    }
    // Outside the frame check because the border scale belongs to this pass and the projection to
    // this object.
    CalcBorderSize(*texture);
    SetScreenTexture(texture, GrabTextureName());
    return false;
}

Pass* GrabPass::Clone() const
{
    return new GrabPass(static_cast<const ShaderState&>(*this));
}

OffScreenPass::OffScreenPass(const ShaderState& state)
    : R2TPass(state, 1)
    , m_ClearColorOn(false)
    , m_ClearDepthOn(false)
{
}

void OffScreenPass::SetClearColor(const vec4& color)
{
    m_ClearColor = color;
    // Giving a colour is what turns the colour clear on; until then the pass keeps the clear done
    // in ApplyPass.
    m_ClearColorOn = true;
}

bool OffScreenPass::IsPassSupported()
{
    return RenderTexture::IsEnabled() && gGraphicsCaps.hasScreenCopyTargets && Pass::IsPassSupported();
}

// Redirects drawing into the shared off-screen texture and then applies the pass normally, so the
// geometry that follows lands there. OffScreenCleanup later restores the old target and publishes
// the result. If the texture cannot be used, it returns before changing the target or registering
// any cleanup.
bool OffScreenPass::ApplyPass()
{
    RenderTexture* texture = GetSizedTexture();
    if (!CanDrawInto(texture))
        return false;
    RenderTexture* previous = RenderTexture::GetActive();
    // The old target and face must be read before SetActive replaces them.
    s_LastRenderTex = previous != nullptr ? previous->GetInstanceID() : 0;
    s_LastRenderFace = RenderTexture::GetActiveFace();
    s_CurrentRenderTex = texture->GetInstanceID();
    RenderTexture::SetActive(texture, -1);
    const float yellow[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    // Colour and depth always start from known values; the pass's own clear settings are applied
    // on top further down.
    ClearBuffers(true, true, yellow, 1.0f);

    Matrix4x4f projection, worldToCamera;
    bool orthographic;
    GetSpecialPassHooks().currentCamera(projection, worldToCamera, orthographic);
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(projection.GetPtr(), orthographic);
    device.SetMatrix(worldToCamera.GetPtr());
    float clearColor[4];
    m_ClearColor.get(clearColor);
    ClearBuffers(m_ClearColorOn, m_ClearDepthOn, clearColor, 1.0f);
    // Registered before the base applies, because the target has already been switched and has to
    // be restored whatever the base returns.
    g_CleanupFunction = &OffScreenCleanup;
    return Pass::ApplyPass();
}

Pass* OffScreenPass::Clone() const
{
    return new OffScreenPass(static_cast<const ShaderState&>(*this));
}

// ---- script passes

ScriptPass::ScriptPass(const ShaderState& state)
    : Pass(state)
    , m_Script(0)
{
}

ScriptPass::~ScriptPass()
{
    // Without this, a cleanup still pending would call through a deleted pass.
    if (s_PostApplyScript == this)
        s_PostApplyScript = nullptr;
    DestroyObject(Object::IDToPointer(m_Script));
}

// Makes the script object on first use and again if its id no longer finds one, then forwards the
// call. When no object can be made the answer is false, even if defaultResult is true.
bool ScriptPass::CallScript(const char* method, bool defaultResult, bool withRenderer)
{
    Object* script = Object::IDToPointer(m_Script);
    if (script == nullptr)
    {
        script = gScriptPass->createScriptObject(m_ScriptName);
        if (script == nullptr)
            return false;
        m_Script = script->GetInstanceID();
    }
    return gScriptPass->callScript(*script, method, defaultResult, withRenderer);
}

bool ScriptPass::IsPassSupported()
{
    return CallScript("OnIsSupported", true, false);
}

bool ScriptPass::ApplyPass()
{
    // Cleanup is registered before the script runs, so it is in place even when OnApply returns
    // false.
    g_CleanupFunction = &ScriptCleanup;
    s_PostApplyScript = this;
    return CallScript("OnApply", false, true);
}

void ScriptPass::BecameVisible()
{
    CallScript("OnBecameVisible", false, true);
}

void ScriptPass::BecameInvisible()
{
    CallScript("OnBecameInvisible", false, true);
}

Pass* ScriptPass::Clone() const
{
    return new ScriptPass(static_cast<const ShaderState&>(*this));
}

// ---- use passes

UsePass::UsePass(const std::string& usePassName)
    : m_UsePassName(usePassName)
{
}

bool UsePass::ResolveUsePasses(std::vector<Pass*>& out)
{
    // Splits at the last slash, as shader names may contain slashes: "Effects/Glow/BASE" means
    // pass BASE of shader Effects/Glow. A missing slash, or one that leaves no shader name, is a
    // parse error.
    const size_t slash = m_UsePassName.rfind('/');
    if (slash == std::string::npos || slash == 0)
    {
        AddParseError("UsePass: unable to separate shader/passname part in '" + EscapeForLog(m_UsePassName) + "'", -1, kParseError);
        return false;
    }
    // The shader's name may be of any length.
    IntShader* shader = FindVarnixShader(m_UsePassName.substr(0, slash));
    // An unknown or empty shader fails without a message here, unlike a malformed name.
    if (shader == nullptr || shader->GetSubShaderCount() == 0)
        return false;
    // Only the first subshader is searched. The result is true even if no pass there has the name,
    // so callers must look at out as well.
    shader->GetSubShader(0).FindNamedPasses(m_UsePassName.substr(slash + 1), out);
    // Each entry of out is replaced by a reference, so the borrowed pass stays shared instead of
    // being cloned.
    for (Pass*& pass : out)
        pass = new PassReference(*pass);
    return true;
}

Pass* UsePass::Clone() const
{
    return new UsePass(m_UsePassName);
}

UsePass::PassReference::PassReference(Pass& pass)
    : m_Pass(&pass)
{
    // The count taken here is given back in the destructor, so the borrowed pass can outlive the
    // shader it came from.
    pass.Ref();
    m_Name = pass.m_Name;
}

UsePass::PassReference::~PassReference()
{
    m_Pass->Release();
}

void CleanupSpecialPasses()
{
    // Afterwards the next grab parses the blitter again, and the reset frame and camera make it
    // copy afresh.
    delete s_GrabShader;
    s_GrabShader = nullptr;
    s_RenderTextures.clear();
    s_LastFrameCount = -1;
    s_LastCamera = 0;
}
}
