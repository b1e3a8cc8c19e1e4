#pragma once
// GPU programs of a pass: each stage's program is a set of variants (sub-programs), and the one
// whose keywords best match the enabled keywords is used when the pass is applied. This device
// has no programmable stages, so no program text is ever accepted and a pass that needs a
// program is unsupported; selection is whole all the same, for the parser and the lighting code.
#include <map>
#include <string>
#include <vector>

#include "External/varnix/Library/keywords.h"
#include "External/varnix/Library/properties.h"
#include "External/varnix/Library/shadervalues.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"

namespace Varnix
{
enum ShaderType
{
    kShaderNone = 0,
    kShaderVertex = 1,
    kShaderFragment = 2,
    kShaderTypeCount = 3
};

// What a variant hands its program when it is applied.
class GpuProgramParameters
{
public:
    struct VectorParameter
    {
        int index;
        vec4 value;
        int dimension;
        // For "<texture>_ST" vectors of four components: the texture property whose scale and
        // offset they carry; -1 otherwise.
        FastPropertyName scaleOffsetName;
    };
    struct MatrixParameter
    {
        int index;
        FastPropertyName name;
    };
    struct TextureParameter
    {
        FastPropertyName name;
        int unit;
    };

    void AddVectorParam(int index, int dimension, const std::string& name, const vec4& value);
    void AddMatrixParam(int index, FastPropertyName name);
    // The dimension is not kept.
    void AddTextureParam(FastPropertyName name, int dimension, int unit);

    const std::vector<VectorParameter>& GetVectorParams() const { return m_VectorParams; }
    const std::vector<MatrixParameter>& GetMatrixParams() const { return m_MatrixParams; }
    const std::vector<TextureParameter>& GetTextureParams() const { return m_TextureParams; }

private:
    std::vector<VectorParameter> m_VectorParams;
    std::vector<MatrixParameter> m_MatrixParams;
    std::vector<TextureParameter> m_TextureParams;
};

// A compiled program, shared by every variant with the same text through the program cache.
class GpuProgram
{
public:
    // Types 0 and 4 run vertices, 1, 2 and 5 fragments, 3 both.
    GpuProgram(int type, unsigned deviceProgram);
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    void AddRef() { ++m_RefCount; }
    // Deletes the program at its last reference. Only texts that gave no program stay cached.
    void Release();

    int GetType() const { return m_Type; }
    unsigned GetDeviceProgram() const { return m_DeviceProgram; }
    bool IsSupported() const { return !m_NotSupported; }
    void SetNotSupported() { m_NotSupported = true; }
    // 1 vertex, 2 fragment, 3 both, 0 for a type outside the table.
    int GetShaderTypesMask() const { return GetShaderTypesMask(m_Type); }
    static int GetShaderTypesMask(int type);
    void ApplyGpuProgram(const GpuProgramParameters& parameters);

    // Textures applied by the programs of the pass being set up; the pass resets it.
    static int s_NumTexturesApplied;

private:
    ~GpuProgram();

    int m_RefCount;
    int m_Type;
    unsigned m_DeviceProgram;
    bool m_NotSupported;
};

// The program for a text, from the cache or made and cached; null (cached too) for every text on
// this device. Texts of no kind known anywhere are reported as parse errors.
GpuProgram* CreateGpuProgram(const std::string& text, const GpuProgramParameters& parameters, const ChannelAssigns& channels);
// Requests the cache answered, and texts it had to examine.
int GetGpuProgramCacheHits();
int GetGpuProgramCacheMisses();

// One variant of a program: its source, bindings, keywords and parameters.
class SubProgram
{
public:
    SubProgram();
    ~SubProgram();
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;

    // True when the text gave a program (never on this device).
    bool SetString(const std::string& text);
    // Takes over a reference to the program (null for none), releasing the one held.
    void SetGpuProgram(GpuProgram* program);
    void SetKeywords(const std::vector<std::string>& names);
    bool AddBinding(ShaderChannel source, VertexComponent target);
    void ApplySubProgram();
    // Binds, for each texture parameter i, the normals (sphere and cube coordinates) or texture
    // coordinate set i, as the texture's coordinate generation needs.
    void CollectFragmentChannels(ChannelAssigns& assigns) const;

    GpuProgram* GetGpuProgram() const { return m_GpuProgram; }
    GpuProgramParameters& GetParameters() { return m_Parameters; }
    const ChannelAssigns& GetChannels() const { return m_Channels; }
    const std::vector<int>& GetKeywords() const { return m_Keywords; }

private:
    GpuProgramParameters m_Parameters;
    ChannelAssigns m_Channels;
    std::vector<int> m_Keywords;
    GpuProgram* m_GpuProgram;
};

// The program of one stage of a pass, owning its variants.
class Program
{
public:
    enum
    {
        kShadowsNativeFlag = 1,
        kShadowsScreenFlag = 2,
        kShadowsCubeFlag = 4
    };

    Program();
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Takes ownership; a variant without a supported program is deleted.
    void AddSubProgram(SubProgram* subProgram);
    // True when every variant offered was accepted, and one was.
    bool IsSupported() const { return m_SupportedTypes != 0 && m_SupportedTypes == m_AllTypes; }
    // The variant for the stage whose keywords score highest against the enabled set, the first
    // of equals; null without variants. Reused until the enabled set changes.
    SubProgram* GetSubProgram(ShaderType type);
    // Finds the shadow flags again, then adds the bindings of the variants that take vertices.
    void CollectChannelsAndShadows(ChannelAssigns& assigns);
    void CollectFragmentChannels(ChannelAssigns& assigns) const;
    int GetSupportsShadows() const { return m_ShadowFlags; }
    int GetSupportedTypes() const { return m_SupportedTypes; }
    int GetAllTypes() const { return m_AllTypes; }

private:
    void ComputeSupportsShadows();

    // Variants covering both stages, vertices only and fragments only.
    std::vector<SubProgram*> m_Both;
    std::vector<SubProgram*> m_Vertex;
    std::vector<SubProgram*> m_Fragment;
    ShaderKeywordSet m_SelectedFor;
    SubProgram* m_Selected[kShaderTypeCount];
    int m_SupportedTypes;
    int m_AllTypes;
    int m_ShadowFlags;
};
}
