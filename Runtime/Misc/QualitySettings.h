#pragma once
#include "Runtime/BaseClasses/GameManager.h"

// The quality levels and the selected one.
class QualitySettings : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(QualitySettings, GlobalGameManager)
public:
    explicit QualitySettings(ObjectCreationMode mode) : GlobalGameManager(mode) {}
};

QualitySettings* GetQualitySettings();
