#pragma once
// Passes that do something other than set state: a use pass imports the named passes of another
// shader, a grab pass copies the render target into a texture later passes read, an off-screen
// pass renders into a texture of its own, and a script pass lets a script object decide. For now
// they hold what the shader text gives them; they draw nothing and report themselves unable to
// run, so a subshader that needs one falls back.
#include <string>

#include "External/varnix/Library/pass.h"
#include "External/varnix/Library/shadervalues.h"

namespace Varnix
{
// The sizing shared by grab and off-screen passes, which render into temporary textures.
class R2TPass : public Pass
{
public:
    R2TPass(const ShaderState& state, int renderTextureSlot);

    // Empties the list of temporary textures the passes hold.
    static void DidClearAllTempRenderTextures();

    Pass* Clone() const override;

    FloatVal m_BorderScale;
    // Square size in pixels; 0 sizes by m_TextureScale relative to the current target.
    int m_TextureSize;
    float m_TextureScale;
    FastPropertyName m_TextureName;
    int m_RenderTextureSlot;

protected:
    ~R2TPass() override {}
};

class GrabPass : public R2TPass
{
public:
    explicit GrabPass(const ShaderState& state);

    // Tells the shader that it has a grab pass.
    void CollectChannels(ChannelAssigns& out, bool& hasGrabPass) override;
    bool ApplyPass() override { return false; }
    bool IsPassSupported() override { return false; }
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

    bool ApplyPass() override { return false; }
    bool IsPassSupported() override { return false; }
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

    bool ApplyPass() override { return false; }
    bool WantsVisibilityEvents() override { return true; }
    bool IsPassSupported() override { return false; }
    // A copy has no script name.
    Pass* Clone() const override;

    // The script class's name.
    std::string m_ScriptName;

protected:
    ~ScriptPass() override {}
};

// Stands for passes of another shader, named "shader name/PASS NAME"; it starts from a default
// state, not from the state around it.
class UsePass : public Pass
{
public:
    explicit UsePass(const std::string& usePassName);

    bool ApplyPass() override { return false; }
    bool IsPassSupported() override { return false; }
    Pass* Clone() const override;

    const std::string& GetUsePassName() const { return m_UsePassName; }

protected:
    ~UsePass() override {}

private:
    std::string m_UsePassName;
};
}
