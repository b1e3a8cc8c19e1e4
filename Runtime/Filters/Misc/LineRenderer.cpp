#include "Runtime/Filters/Misc/LineRenderer.h"

#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"

IMPLEMENT_CLASS_HAS_INIT(LineRenderer)

void LineRenderer::InitializeClass()
{
    RegisterAllowNameConversion("LineRenderer", "m_WorldSpace", "m_UseWorldSpace");
}
