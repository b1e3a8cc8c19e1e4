#pragma once
// The project's tag and layer names; read from its context slot by number.
#include "Runtime/BaseClasses/GameManager.h"

class TagManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(TagManager, GlobalGameManager)
public:
    explicit TagManager(ObjectCreationMode mode) : GlobalGameManager(mode) {}

    virtual void Update() {}
};
