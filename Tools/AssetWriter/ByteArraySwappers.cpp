#include "Tools/AssetWriter/ByteArraySwappers.h"

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Serialize/SwapEndianBytes.h"

namespace
{
// Each index turned over by the width the mesh stores them in.
void SwapMeshIndices(Object& object, UInt8* bytes, size_t count)
{
    const int width = static_cast<Mesh&>(object).GetUse16BitIndices() ? 2 : 4;
    SwapEndianArray(bytes, width, count / size_t(width));
}

struct ByteArraySwapper
{
    int classID;
    const char* fieldName;
    SwapByteArrayFunction* swap;
};

const ByteArraySwapper kByteArraySwappers[] = {
    {ClassID(Mesh), "m_IndexBuffer", &SwapMeshIndices},
};
}

SwapByteArrayFunction* FindByteArraySwapper(const Object& object, const std::string& fieldName)
{
    for (const ByteArraySwapper& swapper : kByteArraySwappers)
    {
        if (object.IsDerivedFrom(swapper.classID) && fieldName == swapper.fieldName)
            return swapper.swap;
    }
    return nullptr;
}
