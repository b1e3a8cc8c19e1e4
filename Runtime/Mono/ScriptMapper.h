#pragma once
#include "Runtime/BaseClasses/GameManager.h"

// Finds shaders and shader include texts by name.
class ScriptMapper : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(ScriptMapper, GlobalGameManager)
public:
    explicit ScriptMapper(ObjectCreationMode mode) : GlobalGameManager(mode) {}
};

ScriptMapper* GetScriptMapper();

ScriptMapper* GetScriptMapperPtr();
