#include "Runtime/Shaders/Shader.h"

IMPLEMENT_CLASS(Shader)

namespace
{
Shader* gDefaultShader = nullptr;
}

Shader* Shader::GetDefault()
{
    if (gDefaultShader == nullptr)
    {
        gDefaultShader = new Shader(kCreateObjectDefault);
        gDefaultShader->SetHideFlags(13);
    }
    return gDefaultShader;
}

void CleanupShaders()
{
    DestroyObject(gDefaultShader);
    gDefaultShader = nullptr;
}
