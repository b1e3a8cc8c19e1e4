#include "Runtime/Shaders/Material.h"

IMPLEMENT_OBJECT_CLASS_FULL(Halvo::Material, Material, false, nullptr, nullptr)

namespace Halvo
{
void Material::ClearProperties()
{
}
}
