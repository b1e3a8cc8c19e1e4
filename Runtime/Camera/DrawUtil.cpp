#include "Runtime/Camera/DrawUtil.h"

void DrawUtil::DrawMeshRaw(Mesh&, int)
{
}
