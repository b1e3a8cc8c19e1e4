#pragma once
// The built-in shaders the engine and the sample game draw with, written into the built-in
// resources file under their resource names and registered in the shader name map, and the lit
// materials of the sample's scenes.
#include <map>
#include <string>

class DataFolderBuilder;
class Shader;
class Texture;
namespace Halvo
{
class Material;
}

// A built-in shader: its resource name (its name in the built-in resources table), the name it
// declares (by which the name map finds it), its file ID and its text.
struct SampleShader
{
    const char* resourceName;
    const char* shaderName;
    int fileID;
    const char* text;
};
extern const SampleShader kSampleShaders[2];

// Writes every built-in shader and registers each in the name map of "mainData". Returns the
// "Diffuse" shader. A text in texts under a built-in shader's declared name replaces its own
// (tests try the engine on shader text of their own so).
Shader* AddSampleShaders(DataFolderBuilder& builder, const std::map<std::string, std::string>& texts = {});

// The showcase's "Showcase/Tinted VertexLit": the "BASE" pass of the built-in "VertexLit" taken by
// name (through the builder's name map, which must list it), then a pass multiplying the picture
// by "_Tint". The caller stores it; null when it does not parse.
Shader* NewTintedVertexLitShader(DataFolderBuilder& builder);

// A material of the "Diffuse" shader showing the texture (white without one), white-tinted; the
// caller stores it.
Halvo::Material* NewLitMaterial(const std::string& name, Shader& diffuse, Texture* texture);
