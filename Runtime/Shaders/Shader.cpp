#include "Runtime/Shaders/Shader.h"

#include "Runtime/Shaders/Varnix.h"

IMPLEMENT_CLASS(Shader)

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
