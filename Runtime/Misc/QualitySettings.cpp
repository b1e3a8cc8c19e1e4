#include "Runtime/Misc/QualitySettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"

IMPLEMENT_CLASS(QualitySettings)

QualitySettings* GetQualitySettings()
{
    return static_cast<QualitySettings*>(GetManagerFromContext(ManagerContext::kQualitySettings));
}
