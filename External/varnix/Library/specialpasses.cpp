#include "External/varnix/Library/specialpasses.h"

namespace Varnix
{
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
}

// Copies carry the fixed-function state alone: options, stages, clear settings and script names
// start over.
Pass* R2TPass::Clone() const
{
    return new R2TPass(static_cast<const ShaderState&>(*this), m_RenderTextureSlot);
}

GrabPass::GrabPass(const ShaderState& state)
    : R2TPass(state, 0)
{
    m_TextureName.SetName("_GrabTexture");
}

void GrabPass::CollectChannels(ChannelAssigns& out, bool& hasGrabPass)
{
    Pass::CollectChannels(out, hasGrabPass);
    hasGrabPass = true;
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
    m_ClearColorOn = true;
}

Pass* OffScreenPass::Clone() const
{
    return new OffScreenPass(static_cast<const ShaderState&>(*this));
}

ScriptPass::ScriptPass(const ShaderState& state)
    : Pass(state)
{
}

Pass* ScriptPass::Clone() const
{
    return new ScriptPass(static_cast<const ShaderState&>(*this));
}

UsePass::UsePass(const std::string& usePassName)
    : m_UsePassName(usePassName)
{
}

Pass* UsePass::Clone() const
{
    return new UsePass(m_UsePassName);
}
}
