#pragma once
// Which mesh data channel feeds which vertex input of a pass. The shader language fills it (its
// binding blocks and a pass's default bindings); the vertex buffers enable exactly the inputs
// it binds when they draw.
#include <cstdint>
#include <string>

// The data channels of a mesh, in the order vertex buffers lay them out.
enum ShaderChannel
{
    kShaderChannelNone = -1,
    kShaderChannelVertex = 0,
    kShaderChannelNormal,
    kShaderChannelColor,
    kShaderChannelTexCoord0,
    kShaderChannelTexCoord1,
    kShaderChannelTangent,
    kShaderChannelCount
};

// The vertex inputs a channel can feed. This device draws with position, colour, normal and the
// coordinates of texture units 0 and 1.
enum VertexComponent
{
    kVertexCompNone = 0,
    kVertexCompVertex,
    kVertexCompColor,
    kVertexCompNormal,
    kVertexCompTexCoord,
    kVertexCompTexCoord0,
    kVertexCompTexCoord1,
    kVertexCompTexCoord2,
    kVertexCompTexCoord3,
    kVertexCompTexCoord4,
    kVertexCompTexCoord5,
    kVertexCompTexCoord6,
    kVertexCompTexCoord7,
    kVertexCompAttrib0,
    kVertexCompAttrib15 = kVertexCompAttrib0 + 15,
    kVertexCompCount
};

namespace Varnix
{
// The text of a channel in shader source ("VERTEX", ..., "TANGENT"); "<none>" for -1, the
// number for any other value outside the table.
std::string GetShaderChannelName(int channel);
// The channel whose name equals the upper-cased text, or -1.
ShaderChannel GetShaderChannelFromName(const std::string& name);
// Adds the parse error "Invalid channel binding (<channel> to <input>)".
void ReportInvalidChannelBinding(int source, int target);
// Whether the channel may feed the input; reports the pair when it may not.
bool CheckChannelBinding(ShaderChannel source, VertexComponent target);

class ChannelAssigns
{
public:
    ChannelAssigns()
    {
        for (int i = 0; i < kVertexCompCount; ++i)
            m_Channels[i] = kShaderChannelNone;
    }

    // Binds the channel to the input when the pair makes sense (positions to the position input,
    // normals to the normal input, colours to the colour input, coordinates and tangents to any
    // texture coordinate input, anything to a generic attribute); otherwise the shader language
    // reports "Invalid channel binding" and nothing changes.
    bool Bind(ShaderChannel source, VertexComponent target)
    {
        if (!CheckChannelBinding(source, target))
            return false;
        m_Channels[target] = source;
        m_TargetMap |= 1u << target;
        m_SourceMap |= 1u << source;
        return true;
    }
    // The source bit stays: the channel was asked for. An input outside the table is reported.
    void Unbind(VertexComponent target)
    {
        if (target < 0 || target >= kVertexCompCount)
        {
            ReportInvalidChannelBinding(kShaderChannelNone, target);
            return;
        }
        m_Channels[target] = kShaderChannelNone;
        m_TargetMap &= ~(1u << target);
    }
    // Other's bindings replace this one's where both bind an input.
    void MergeWith(const ChannelAssigns& other)
    {
        for (int i = 0; i < kVertexCompCount; ++i)
        {
            if (other.m_Channels[i] != kShaderChannelNone)
                Bind(ShaderChannel(other.m_Channels[i]), VertexComponent(i));
        }
    }

    // Bit c set when input c is bound.
    uint32_t GetTargetMap() const { return m_TargetMap; }
    // Bit s set when channel s was ever bound.
    uint32_t GetSourceMap() const { return m_SourceMap; }
    ShaderChannel GetSourceForTarget(VertexComponent target) const
    {
        return target >= 0 && target < kVertexCompCount ? ShaderChannel(m_Channels[target]) : kShaderChannelNone;
    }
    // The bound inputs (bits by VertexComponent) whose source channel is in the channel mask
    // (bits by ShaderChannel): what a draw must leave off when those channels are missing.
    uint32_t GetTargetsFedBy(uint32_t channelMask) const
    {
        uint32_t targets = 0;
        for (int target = 0; target < kVertexCompCount; ++target)
        {
            const int source = m_Channels[target];
            if (source >= 0 && (channelMask & (1u << source)) != 0)
                targets |= 1u << target;
        }
        return targets;
    }

    static bool IsValidBinding(ShaderChannel source, VertexComponent target)
    {
        if (target < kVertexCompVertex || target >= kVertexCompCount)
            return false;
        if (target >= kVertexCompAttrib0)
            return source >= 0 && source < kShaderChannelCount;
        switch (source)
        {
        case kShaderChannelVertex: return target == kVertexCompVertex;
        case kShaderChannelNormal: return target == kVertexCompNormal;
        case kShaderChannelColor: return target == kVertexCompColor;
        case kShaderChannelTexCoord0:
        case kShaderChannelTexCoord1:
        case kShaderChannelTangent: return target >= kVertexCompTexCoord && target <= kVertexCompTexCoord7;
        default: return false;
        }
    }

private:
    int8_t m_Channels[kVertexCompCount];
    uint32_t m_TargetMap = 0;
    uint32_t m_SourceMap = 0;
};
}
