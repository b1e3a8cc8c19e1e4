#pragma once
// Script behaviours in a running frame: the frame's managers in their slots, the player loop with
// nothing but the managers' passes, a clock the test moves by one fixed step per frame, and the
// trace that the test scripts (Tests/Mono/Scripts/Lifecycle.cs) write.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class MonoManager;
class PathNamePersistentManager;

// One fixed step of the frame managers' time.
const double kBehaviourTestFrame = 0.02;

class ScriptBehaviourTest : public testing::Test
{
public:
    void SetUp() override;
    void TearDown() override;

    // A new script asset of a script class (of the test scripts unless another assembly is
    // named), destroyed after the test.
    MonoScript* Script(const std::string& className, const std::string& assembly = kTestScriptsAssembly);
    // A game object of the test, destroyed after it.
    Halvo::GameObject* GameObject(const std::string& name);
    // A script component added as scripts add one (AddComponent).
    MonoBehaviour* AddScript(Halvo::GameObject& gameObject, const std::string& className,
        const std::string& assembly = kTestScriptsAssembly);
    // A behaviour without game object, set up as the script API sets up a scriptable object.
    MonoBehaviour* NewScriptable(const std::string& className);

    // Runs one frame (one fixed step long unless said) and gives what the scripts traced in it.
    std::string Frame(double seconds = kBehaviourTestFrame);
    // What the scripts traced since the last call.
    static std::string TakeTrace();

    // Forces the collector to finalize what is unreachable and drains the coroutine releases.
    static void CollectGarbage();

    MonoManager* m_Manager = nullptr;
    std::vector<Object*> m_Objects;
    std::vector<int> m_Slots;
};

// A script object of the test scripts' class, made without a constructor.
MonoObject* NewTestScriptObject(const char* className);
MonoObject* BoxInt(int value);
MonoObject* BoxFloat(float value);
MonoObject* BoxDouble(double value);
