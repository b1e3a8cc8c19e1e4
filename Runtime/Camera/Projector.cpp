#include "Runtime/Camera/Projector.h"

#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"

IMPLEMENT_CLASS_HAS_INIT(Projector)

void Projector::InitializeClass()
{
    RegisterAllowNameConversion("Projector", "m_IsOrthoGraphic", "m_Orthographic");
    RegisterAllowNameConversion("Projector", "m_OrthoGraphicSize", "m_OrthographicSize");
}
