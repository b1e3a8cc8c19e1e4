// Adding a script behaviour brings the components its script class asks for with its
// requirement attributes, read through the engine assembly.
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(ScriptRequirements, AddingAScriptAddsTheComponentsItsClassRequires)
{
    MonoManager* manager = EnsureManagedRuntime();
    ASSERT_NE(manager, nullptr);
    MonoScript* requiresOne = NewScriptAsset("RequiresOne");
    MonoScript* requiresSeveral = NewScriptAsset("RequiresSeveral");
    manager->GetScripts().insert(PPtr<MonoScript>(requiresOne));
    manager->GetScripts().insert(PPtr<MonoScript>(requiresSeveral));

    const struct
    {
        const char* script;
        std::vector<std::string> components;
    } cases[] = {
        // The null entries of a single attribute add nothing.
        {"RequiresOne", {"Transform", "Rigidbody", "MonoBehaviour"}},
        {"RequiresSeveral", {"Transform", "Rigidbody", "BoxCollider", "Light", "Camera", "MonoBehaviour"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.script);
        Halvo::GameObject& gameObject = CreateGameObject("Holder", "Transform", nullptr);
        LogCapture log;
        std::string error;
        ASSERT_NE(AddComponent(gameObject, c.script, &error), nullptr) << error;
        std::vector<std::string> components;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            components.push_back(gameObject.GetComponentAtIndex(i)->GetClassName());
        std::vector<std::string> sorted = components;
        std::vector<std::string> expected = c.components;
        // The order among the required components follows the attribute order the runtime reports.
        std::sort(sorted.begin() + 1, sorted.end() - 1);
        std::sort(expected.begin() + 1, expected.end() - 1);
        EXPECT_EQ(sorted, expected);
        EXPECT_EQ(components.back(), "MonoBehaviour");
        DestroyObject(&gameObject);
    }
    manager->GetScripts().clear();
    DestroyObject(requiresOne);
    DestroyObject(requiresSeveral);
}
