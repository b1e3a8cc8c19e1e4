// Shader script passes through the script host: support, application and clean-up decided by a
// script class, whose first two fields get the material and the renderer being drawn.
#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/parser.h"
#include "External/varnix/Library/specialpasses.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Mono/Support/BehaviourTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace scriptpasstests
{
// Fixture for passes parsed from shader text. The parsed shaders live in m_Shaders, and the pass
// pointers handed to the tests point into them, so a pass is valid only until that vector is
// cleared. The tests steer a pass through global state, the current slot and the current material,
// and read what the script did from the trace.
class ScriptPasses : public ScriptBehaviourTest
{
public:
    void SetUp() override
    {
        // The base set-up comes first because it fills m_Manager, which the loop below uses.
        ScriptBehaviourTest::SetUp();
        Varnix::InitVarnix();
        // Registered with the manager, where scriptable objects are found by class name.
        for (const char* name : {"PassScript", "DerivedPassScript", "RefusingPassScript", "PlainPassScript", "MistypedPassScript"})
            m_Manager->GetScripts().insert(PPtr<MonoScript>(Script(name)));
    }
    void TearDown() override
    {
        // These globals can still point at a test's local slot or at a material about to be
        // destroyed, so they are reset before anything is torn down.
        renderqueue::g_CurrentSlot = nullptr;
        Halvo::s_CurrentMaterial = nullptr;
        Varnix::g_CleanupFunction = nullptr;
        // The passes go before the base class destroys the script assets, since the script objects
        // made for them go with them.
        m_Shaders.clear();
        ScriptBehaviourTest::TearDown();
    }

    // The script pass of a shader text naming the class.
    Varnix::ScriptPass* Parse(const std::string& className)
    {
        // Parse("PassScript") builds a shader with one subshader and one pass whose ScriptName is
        // "PassScript". The result is null if the text does not parse or its first pass is not a
        // script pass, which callers assert against.
        m_Shaders.emplace_back(Varnix::ParseShaderWithoutLink(
            ("Shader \"S\" { SubShader { ScriptPass { ScriptName \"" + className + "\" } } }").c_str()));
        return m_Shaders.back() != nullptr ? dynamic_cast<Varnix::ScriptPass*>(m_Shaders.back()->GetSubShader(0).GetPass(0)) : nullptr;
    }

    std::vector<std::unique_ptr<Varnix::IntShader>> m_Shaders;
};
}

using namespace scriptpasstests;

TEST_F(ScriptPasses, TheScriptDecidesWithTheMaterialAndRendererInItsFirstFields)
{
    Varnix::ScriptPass* pass = Parse("PassScript");
    ASSERT_NE(pass, nullptr);
    EXPECT_TRUE(pass->IsPassSupported());
    // No material or renderer has been set yet, so both fields read "none".
    EXPECT_EQ(TakeTrace(), "OnIsSupported none none 7");

    // A material being applied and a renderer component being drawn.
    Halvo::Material* material = Halvo::Material::CreateMaterial("Shader \"Plain\" { SubShader { Pass { } } }", 0);
    ASSERT_NE(material, nullptr);
    m_Objects.push_back(material);
    // TearDown walks m_Objects backwards, so the shader, pushed after its material, is destroyed
    // before it.
    m_Objects.push_back(material->GetShader());
    material->SetName("Painted");
    Halvo::GameObject* drawn = GameObject("Drawn");
    RendererNode node;
    node.m_Renderer = dynamic_cast<BaseRenderer*>(AddComponent(*drawn, "MeshRenderer", nullptr));
    ASSERT_NE(node.m_Renderer, nullptr);
    SceneSlot slot;
    slot.m_Node = &node;
    // The slot and its node are locals; the global must not be used once this test body has
    // returned.
    renderqueue::g_CurrentSlot = &slot;
    Halvo::s_CurrentMaterial = material;

    EXPECT_TRUE(pass->ApplyPass());
    EXPECT_EQ(TakeTrace(), "OnApply Painted Drawn 7");
    // Applying the pass leaves its clean-up pending in this global; the script's OnCleanup is
    // heard only when the pending function is run.
    ASSERT_NE(Varnix::g_CleanupFunction, nullptr);
    Varnix::RunPendingCleanupFunction();
    EXPECT_EQ(TakeTrace(), "OnCleanup Painted Drawn 7");
    pass->BecameVisible();
    EXPECT_EQ(TakeTrace(), "OnBecameVisible Painted Drawn 7");
    // Support is asked without the renderer.
    EXPECT_TRUE(pass->IsPassSupported());
    EXPECT_EQ(TakeTrace(), "OnIsSupported Painted none 7");
}

TEST_F(ScriptPasses, ClassesWithoutTheMethodOrThatCannotBeMadeDecideByTheirRules)
{
    // A class without the support method counts as supported, one whose method refuses does not,
    // and a class that cannot be made is unsupported and logs once. "Nowhere" must stay out of the
    // names registered in SetUp.
    const struct
    {
        const char* className;
        bool supported;
        const char* logged;
    } cases[] = {
        {"PlainPassScript", true, nullptr},
        {"RefusingPassScript", false, nullptr},
        {"Nowhere", false, "Instance of Nowhere couldn't be created because there is no script with that name."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.className);
        Varnix::ScriptPass* pass = Parse(c.className);
        ASSERT_NE(pass, nullptr);
        // Made anew for each case, so the count covers that case's messages only.
        LogCapture log;
        EXPECT_EQ(pass->IsPassSupported(), c.supported);
        EXPECT_EQ(log.Count(), c.logged != nullptr ? 1u : 0u);
        // The count is checked again because EXPECT_EQ carries on after a failure, and
        // Messages()[0] needs an entry.
        if (c.logged != nullptr && log.Count() == 1)
        {
            EXPECT_EQ(log.Messages()[0], c.logged);
        }
    }
    EXPECT_EQ(TakeTrace(), "");

    // A copy has no class: never supported, and nothing is asked.
    Varnix::ScriptPass* pass = Parse("PassScript");
    ASSERT_NE(pass, nullptr);
    Varnix::Pass* copy = pass->Clone();
    EXPECT_FALSE(copy->IsPassSupported());
    // The copy is not in m_Shaders, so the test gives up its reference itself.
    copy->Release();
    EXPECT_EQ(TakeTrace(), "");
}

TEST_F(ScriptPasses, OnlyTheScriptClassesOwnFieldsThatCanHoldThemAreFilled)
{
    Halvo::Material* material = Halvo::Material::CreateMaterial("Shader \"Plain\" { SubShader { Pass { } } }", 0);
    ASSERT_NE(material, nullptr);
    m_Objects.push_back(material);
    m_Objects.push_back(material->GetShader());
    material->SetName("Painted");
    Halvo::s_CurrentMaterial = material;

    // The base class's fields come first.
    Varnix::ScriptPass* derived = Parse("DerivedPassScript");
    ASSERT_NE(derived, nullptr);
    EXPECT_TRUE(derived->ApplyPass());
    // The material is set but no slot is, so the renderer field stays "none".
    EXPECT_EQ(TakeTrace(), "OnApply Painted none 7");
    Varnix::RunPendingCleanupFunction();
    // Drops the clean-up's trace so that the next comparison sees only the mistyped script.
    TakeTrace();

    Varnix::ScriptPass* mistyped = Parse("MistypedPassScript");
    ASSERT_NE(mistyped, nullptr);
    EXPECT_FALSE(mistyped->ApplyPass());
    EXPECT_EQ(TakeTrace(), "Mistyped 3 kept");
    // Its class has no clean-up method: nothing is called.
    Varnix::RunPendingCleanupFunction();
    EXPECT_EQ(TakeTrace(), "");

    // The script object is hidden and goes with its pass.
    std::vector<Object*> scripts;
    Object::FindObjectsOfType(ClassID(MonoBehaviour), &scripts);
    int hidden = 0;
    for (Object* script : scripts)
        hidden += script->GetHideFlags() == 13 ? 1 : 0;
    // One hidden script object each for the derived and the mistyped pass, both still held by
    // m_Shaders.
    EXPECT_EQ(hidden, 2);
    m_Shaders.clear();
    // The earlier pointers may belong to objects that went with the shaders, so they are dropped
    // before searching again.
    scripts.clear();
    Object::FindObjectsOfType(ClassID(MonoBehaviour), &scripts);
    for (Object* script : scripts)
        EXPECT_NE(script->GetHideFlags(), 13);
}
