#include "Runtime/Filters/Misc/TextMesh.h"

IMPLEMENT_OBJECT_CLASS_FULL(TextMesh, TextMesh, false, &TextMesh::InitializeClass, nullptr)

void TextMesh::InitializeClass()
{
    REGISTER_MESSAGE(TextMesh, Halvo::kDidAddComponent, DidAddComponent, Halvo::Component*);
}
