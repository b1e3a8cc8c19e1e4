#include "Runtime/Shaders/Shader.h"

#include "External/varnix/Library/properties.h"
#include "Runtime/Shaders/Varnix.h"

IMPLEMENT_CLASS(Shader)

const char* const gBaseString =
    "Shader \"__BaseState__\" { \nSubShader { \n  Fog { \nMode [_FogMode] range [_FogStart], [_FogEnd] density [_FogDensity] "
    "Color [_FogColor] \n} \n  Cull Back ZTest Lequal Lighting Off \n  Pass {}}}";
const char* const gDefaultString =
    "Shader \"Default\" {\t\tSubShader {\t\t\t\tLighting on\t\t\tMaterial {\t\t\t\t\tAmbient (.5,.5,.5,1)\t\t\t"
    "Diffuse (.5,.5,.5,1)\t\t\tSpecular (.1,.1,.1)\t\t}\t\tPass {}\t\tPass { Material {Diffuse (.5,0,0)} Cull Front "
    "ZWrite On }}}";

namespace
{
// Checked by instance ID too: tearing the world down deletes every object, this one included, and the
// next request must then make a new one rather than hand out a deleted shader.
Shader* gDefaultShader = nullptr;
int gDefaultShaderID = 0;

Shader* FindDefaultShader()
{
    return gDefaultShader != nullptr && Object::IDToPointer(gDefaultShaderID) == gDefaultShader ? gDefaultShader : nullptr;
}
}

Varnix::PropertySheet* Shader::MakeProperties() const
{
    return new Varnix::PropertySheet();
}

Shader* Shader::GetDefault()
{
    Shader* shader = FindDefaultShader();
    if (shader == nullptr)
    {
        shader = new Shader(kCreateObjectDefault);
        shader->SetHideFlags(13);
        gDefaultShader = shader;
        gDefaultShaderID = shader->GetInstanceID();
    }
    return shader;
}

void CleanupShaders()
{
    DestroyObject(FindDefaultShader());
    gDefaultShader = nullptr;
    gDefaultShaderID = 0;
    Varnix::CleanupVarnix();
}
