/*
 * Turns shader text into stored shader objects and makes lit materials over them. A table pairs
 * each built-in shader's two names with its file ID and text; AddSampleShaders walks it, parses a
 * Shader per row, stores it through the builder and lists it in the builder's name map.
 * NewTintedVertexLitShader borrows a pass from one of those rows by name, so AddSampleShaders has
 * to run first on the same builder. NewLitMaterial works from a finished shader, such as the one
 * AddSampleShaders returns.
 */
#include "Tools/DataBuilder/SampleShaders.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/AssetWriter/DataFolderBuilder.h"

#include <cstdio>

namespace
{
// The built-in resource table's IDs of these two.
const int kVertexLitShaderID = 6;
// AddSampleShaders also picks its return value by this ID, so one table row must carry it; without
// such a row the function returns null.
const int kDiffuseShaderID = 7;
}

// Both light from the fixed-function lights (this device has no per-pixel lighting) and modulate
// the texture by the lit colour: the lights reach the device at full strength, so a fully lit
// texel shows its own colour without doubling.
const SampleShader kSampleShaders[2] = {
    {"Normal-VertexLit.shader", "VertexLit", kVertexLitShaderID,
        "Shader \"VertexLit\" {\n"
        "Properties {\n"
        "  _Color (\"Main Color\", Color) = (1,1,1,1)\n"
        "  _SpecColor (\"Spec Color\", Color) = (1,1,1,1)\n"
        "  _Emission (\"Emissive Color\", Color) = (0,0,0,0)\n"
        "  _Shininess (\"Shininess\", Range (0.01, 1)) = 0.7\n"
        "  _MainTex (\"Base (RGB)\", 2D) = \"white\" {}\n"
        "}\n"
        "SubShader {\n"
        "  Pass {\n"
        "    Name \"BASE\"\n"
        "    Tags { \"LightMode\" = \"Vertex\" }\n"
        "    Material { Diffuse [_Color] Ambient [_Color] Shininess [_Shininess] Specular [_SpecColor] Emission [_Emission] }\n"
        "    Lighting On\n"
        "    SeparateSpecular On\n"
        "    SetTexture [_MainTex] { constantColor [_Color] Combine texture * primary, texture * constant }\n"
        "  }\n"
        "}\n"
        "}\n"},
    {"Normal-Diffuse.shader", "Diffuse", kDiffuseShaderID,
        "Shader \"Diffuse\" {\n"
        "Properties {\n"
        "  _Color (\"Main Color\", Color) = (1,1,1,1)\n"
        "  _MainTex (\"Base (RGB)\", 2D) = \"white\" {}\n"
        "}\n"
        "SubShader {\n"
        "  Pass {\n"
        "    Name \"BASE\"\n"
        "    Tags { \"LightMode\" = \"Vertex\" }\n"
        "    Material { Diffuse [_Color] Ambient [_Color] }\n"
        "    Lighting On\n"
        "    SetTexture [_MainTex] { constantColor [_Color] Combine texture * primary, texture * constant }\n"
        "  }\n"
        "}\n"
        "}\n"},
};

// Replacement texts are looked up by declared name, so the key is "Diffuse", not
// "Normal-Diffuse.shader". A key that matches no row is ignored.
Shader* AddSampleShaders(DataFolderBuilder& builder, const std::map<std::string, std::string>& texts)
{
    // Without a name map in the builder the shaders are still stored, but cannot be found by their
    // declared names.
    ScriptMapper* mapper = builder.GetGlobalManager<ScriptMapper>(ManagerContext::kScriptMapper);
    Shader* diffuse = nullptr;
    for (const SampleShader& entry : kSampleShaders)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(ClassID(Shader)));
        shader->Reset();
        // The object carries the resource name while the name map below gets the declared name, so
        // the two lookups use different strings for the same shader.
        shader->SetName(entry.resourceName);
        // Parsed here too, so that the declared properties' defaults are stored with it.
        const std::map<std::string, std::string>::const_iterator replaced = texts.find(entry.shaderName);
        // A text that does not parse is reported, not fatal: the shader is still stored under its
        // file ID, listed by name and, for the Diffuse row, returned.
        if (!shader->SetScript(replaced != texts.end() ? replaced->second : std::string(entry.text)))
            std::fprintf(stderr, "halvo-databuilder: the built-in shader %s does not parse\n", entry.resourceName);
        builder.AddBuiltinResource(*shader, entry.fileID);
        if (mapper != nullptr)
            mapper->AddShader(*shader, entry.shaderName);
        // Chosen by ID and not by position, so the rows can be reordered freely.
        if (entry.fileID == kDiffuseShaderID)
            diffuse = shader;
    }
    return diffuse;
}

// The second pass blends with DstColor Zero, so the result is the tint times what the first pass
// drew: a tint of (1, 0.5, 0.5) over (0.8, 0.8, 0.8) leaves (0.8, 0.4, 0.4), and the default white
// changes nothing.
Shader* NewTintedVertexLitShader(DataFolderBuilder& builder)
{
    // The borrowed pass reads the built-in shader's properties: the material declares them too.
    static const char kText[] = "Shader \"Showcase/Tinted VertexLit\" {\n"
                                "Properties {\n"
                                "  _Color (\"Main Color\", Color) = (1,1,1,1)\n"
                                "  _SpecColor (\"Spec Color\", Color) = (1,1,1,1)\n"
                                "  _Emission (\"Emissive Color\", Color) = (0,0,0,0)\n"
                                "  _Shininess (\"Shininess\", Range (0.01, 1)) = 0.7\n"
                                "  _MainTex (\"Base (RGB)\", 2D) = \"white\" {}\n"
                                "  _Tint (\"Tint\", Color) = (1,1,1,1)\n"
                                "}\n"
                                "SubShader {\n"
                                "  UsePass \"VertexLit/BASE\"\n"
                                "  Pass {\n"
                                "    Name \"TINT\"\n"
                                "    Lighting Off\n"
                                "    ZWrite Off\n"
                                "    Blend DstColor Zero\n"
                                "    SetTexture [_MainTex] { constantColor [_Tint] Combine constant }\n"
                                "  }\n"
                                "}\n"
                                "}\n";
    Shader* shader = static_cast<Shader*>(Object::Produce(ClassID(Shader)));
    shader->Reset();
    shader->SetName("Showcase Tinted VertexLit");
    // The borrowed pass is found by name while the text parses: through the map being written.
    Object*& slot = GetManagerContext().m_Managers[ManagerContext::kScriptMapper];
    // slot is a reference into the manager context's own array, so assigning to it swaps the
    // manager for the whole program; the old pointer is kept to undo that.
    Object* const before = slot;
    slot = builder.GetGlobalManager<ScriptMapper>(ManagerContext::kScriptMapper);
    const bool parsed = shader->SetScript(kText);
    // Restored before the result is tested, so both the success and the failure return leave the
    // manager context as it was found.
    slot = before;
    if (!parsed)
    {
        // Nothing else holds the shader yet, so a failed parse destroys it here and the caller has
        // nothing to release.
        DestroyObject(shader);
        return nullptr;
    }
    return shader;
}

Halvo::Material* NewLitMaterial(const std::string& name, Shader& diffuse, Texture* texture)
{
    Halvo::Material* material = Halvo::Material::CreateMaterial(diffuse, 0);
    material->SetName(name);
    // With a null texture the property keeps the default its shader declares. The shader has to
    // declare "_MainTex" for the picture to show.
    if (texture != nullptr)
        material->SetTexture(Varnix::FastPropertyName("_MainTex"), texture);
    return material;
}
