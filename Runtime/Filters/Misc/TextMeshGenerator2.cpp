#include "Runtime/Filters/Misc/TextMeshGenerator2.h"

void TextMeshGenerator2::GarbageCollect()
{
}

void TextMeshGenerator2::Flush()
{
}
