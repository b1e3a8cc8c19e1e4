#pragma once
// Passes that do something other than set state: a use pass imports the named passes of another
// shader, a grab pass copies the render target into a texture later passes read, an off-screen
// pass renders into a texture of its own, and a script pass lets a script object decide. Grab and
// off-screen passes draw through temporary render textures; where those cannot be made (the
// player's device makes no render targets) such a pass is skipped, said once per shader, and the
// subshader's other passes draw. What they need of the camera drawing and of the script host
// comes from the layers above, through the two records of hooks below.
#include <string>
#include <vector>

#include "External/varnix/Library/pass.h"
#include "External/varnix/Library/shadervalues.h"
#include "Runtime/Utilities/Matrix4x4.h"

class Object;
class RenderTexture;

namespace Varnix
{
// What special passes read of the camera being drawn; the camera layer installs it. The default
// answers that nothing is drawn.
struct SpecialPassHooks
{
    // Whether the render queue is drawing a renderer now.
    bool (*isDrawingSlot)();
    // The instance ID of the camera drawing (0 without one), with its projection and
    // world-to-camera matrices and whether it is orthographic.
    int (*currentCamera)(Matrix4x4f& projection, Matrix4x4f& worldToCamera, bool& orthographic);
    // The matrix the renderer being drawn is placed with.
    Matrix4x4f (*objectToWorld)();
    // A projection and model-view under which the unit square covers the current viewport.
    void (*loadFullScreenOrthoMatrix)();
};
// Null puts the default back.
void SetSpecialPassHooks(const SpecialPassHooks* hooks);
const SpecialPassHooks& GetSpecialPassHooks();
// No camera and identity matrices, for an installed record with nothing to draw.
const SpecialPassHooks& GetDefaultSpecialPassHooks();

// How script passes reach their scripts; the script host installs it. The default makes no
// script object, so script passes are unsupported without one.
struct ScriptPassHooks
{
    // An object of the script class, hidden (hide flags 13); null when the class cannot be made.
    Object* (*createScriptObject)(const std::string& className);
    // Gives the script's first two fields the current material and, when asked and a renderer
    // component is drawn, that renderer (else null), then calls the method without arguments and
    // answers its boolean result: defaultResult when the class has no such method, false when
    // the object has no script instance.
    bool (*callScript)(Object& script, const char* method, bool defaultResult, bool withRenderer);
};
// Null puts the default back.
void SetScriptPassHooks(const ScriptPassHooks* hooks);

// The sizing shared by grab and off-screen passes, which render into temporary textures.
class R2TPass : public Pass
{
public:
    R2TPass(const ShaderState& state, int renderTextureSlot);

    // Forgets the temporary textures the passes hold (the pool has destroyed them).
    static void DidClearAllTempRenderTextures();

    // The slot's temporary texture, of m_TextureSize square or m_TextureScale of the current
    // target (the screen when none), taken anew when the size changed; null when none could be had.
    RenderTexture* GetSizedTexture();
    // "_BorderSize" of the shared sheet: the border scale times a tenth of the texture's width.
    void CalcBorderSize(const RenderTexture& texture) const;
    // While the render queue draws a renderer: makes the texture the global texture `name`,
    // read through object-linear coordinates that land on the renderer's place on the screen.
    static void SetScreenTexture(RenderTexture* texture, FastPropertyName name);

    Pass* Clone() const override;

    FloatVal m_BorderScale;
    // Square size in pixels; 0 sizes by m_TextureScale relative to the current target.
    int m_TextureSize;
    float m_TextureScale;
    FastPropertyName m_TextureName;
    int m_RenderTextureSlot;

protected:
    ~R2TPass() override {}
    // Whether the texture can be drawn into, made when needed; if not, one line per shader.
    bool CanDrawInto(RenderTexture* texture) const;
};

class GrabPass : public R2TPass
{
public:
    explicit GrabPass(const ShaderState& state);

    // Tells the shader that it has a grab pass.
    void CollectChannels(ChannelAssigns& out, bool& hasGrabPass) override;
    // Copies the current target into the slot's texture, once per frame and camera, and
    // publishes it as "_GrabTexture"; draws nothing itself (false).
    bool ApplyPass() override;
    // Render textures switched on, screen copies possible and the pass's own state supported.
    bool IsPassSupported() override;
    Pass* Clone() const override;

protected:
    ~GrabPass() override {}
};

class OffScreenPass : public R2TPass
{
public:
    explicit OffScreenPass(const ShaderState& state);

    // Clears the colour buffer to this colour before drawing.
    void SetClearColor(const vec4& color);
    void SetClearDepth(bool on) { m_ClearDepthOn = on; }

    // Draws the object into the slot's texture with the camera's matrices; before the next pass
    // the target is put back and the texture published as "_OffScreenTexture".
    bool ApplyPass() override;
    bool IsPassSupported() override;
    Pass* Clone() const override;

    vec4 m_ClearColor;
    bool m_ClearColorOn;
    bool m_ClearDepthOn;

protected:
    ~OffScreenPass() override {}
};

// A pass whose application, support and visibility a script class decides.
class ScriptPass : public Pass
{
public:
    explicit ScriptPass(const ShaderState& state);

    // The script's "OnApply"; its "OnCleanup" runs before the next pass. The pass's own state
    // and stages are not applied.
    bool ApplyPass() override;
    bool WantsVisibilityEvents() override { return true; }
    void BecameVisible() override;
    void BecameInvisible() override;
    // The script's "OnIsSupported"; supported when the class has none, not when it cannot be made.
    bool IsPassSupported() override;
    // A copy has no script name, so it is never supported.
    Pass* Clone() const override;

    // Makes the script object on first use and calls its method through the script host.
    bool CallScript(const char* method, bool defaultResult, bool withRenderer);

    // The script class's name.
    std::string m_ScriptName;

protected:
    // Destroys the script object.
    ~ScriptPass() override;

private:
    // By instance ID: the world's teardown may have taken the object first.
    int m_Script;
};

// Stands for passes of another shader, named "shader name/PASS NAME"; it starts from a default
// state, not from the state around it.
class UsePass : public Pass
{
public:
    explicit UsePass(const std::string& usePassName);

    bool ApplyPass() override { return false; }
    bool IsPassSupported() override { return false; }
    // References to the passes of that name in the named shader's first subshader; false, with a
    // message for a name without a shader part, when the shader is not found.
    bool ResolveUsePasses(std::vector<Pass*>& out) override;
    Pass* Clone() const override;

    const std::string& GetUsePassName() const { return m_UsePassName; }

    // A pass taken from another shader: everything it is asked is the referenced pass's.
    class PassReference : public Pass
    {
    public:
        explicit PassReference(Pass& pass);

        TagMap& GetTags() override { return m_Pass->GetTags(); }
        const TagMap& GetTags() const override { return static_cast<const Pass&>(*m_Pass).GetTags(); }
        void CollectChannels(ChannelAssigns& out, bool& hasGrabPass) override { m_Pass->CollectChannels(out, hasGrabPass); }
        const ChannelAssigns& GetChannels() const override { return m_Pass->GetChannels(); }
        int GetSupportsShadows() const override { return m_Pass->GetSupportsShadows(); }
        bool ApplyPass() override { return m_Pass->ApplyPass(); }
        Pass* Clone() const override { return new PassReference(*m_Pass); }
        void BuildDefaultChannels() override { m_Pass->BuildDefaultChannels(); }

        Pass& GetReferencedPass() const { return *m_Pass; }

    protected:
        ~PassReference() override;

    private:
        Pass* m_Pass;
    };

protected:
    ~UsePass() override {}

private:
    std::string m_UsePassName;
};

// Frees the grab blitter (the language's shut-down).
void CleanupSpecialPasses();
}
