#pragma once
#include "Runtime/BaseClasses/GameManager.h"

// A registered scene manager without behaviour.
class PipelineManager : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(PipelineManager, LevelGameManager)
public:
    explicit PipelineManager(ObjectCreationMode mode) : LevelGameManager(mode) {}
};
