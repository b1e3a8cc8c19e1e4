#pragma once
// The engine's singletons: managers created by the class registry and reached through the
// manager context. Global managers live for the whole run, level managers as long as their scene.
#include "Runtime/BaseClasses/EditorExtension.h"

class GameManager : public EditorExtension
{
    REGISTER_DERIVED_CLASS(GameManager, EditorExtension)
public:
    explicit GameManager(ObjectCreationMode mode) : EditorExtension(mode) {}
    // A destroyed manager never leaves a dangling context slot behind.
    ~GameManager() override;
};

// A manager loaded from "mainData" that lives for the whole run.
class GlobalGameManager : public GameManager
{
    REGISTER_DERIVED_CLASS(GlobalGameManager, GameManager)
public:
    explicit GlobalGameManager(ObjectCreationMode mode) : GameManager(mode) {}
    const std::string& GetName() const override { return GetClassName(); }
};

// A manager that belongs to one scene.
class LevelGameManager : public GameManager
{
    REGISTER_DERIVED_CLASS(LevelGameManager, GameManager)
public:
    explicit LevelGameManager(ObjectCreationMode mode) : GameManager(mode) {}
    const std::string& GetName() const override { return GetClassName(); }
};
