// Script behaviours taking part in rendering and the GUI: what their hooks call, where the
// behaviours are filed (render manager, camera image filters, GUI manager) and how a GUI call is
// bracketed. The managed GUI stands in as Tests/Mono/Scripts/ScriptHooks.cs's recording classes.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Mono/Support/BehaviourTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <functional>
#include <utility>
#include <vector>

namespace
{
// Tests drive a script behaviour's native entry points and compare the text its managed hooks
// traced, and they also read the render manager's, the camera's and the GUI manager's lists to see
// where it is filed. The fixture makes sure a render manager exists and notes the objects it
// makes. Tests add scripts to those objects, call hooks directly or through a manager, then take
// the trace. Taking the trace also empties it, so each expectation covers only what ran since the
// last take. GUI tests first swap the managed GUI's methods in the shared class table for
// recording ones, and the old table returns when the swapping object leaves scope.
class ScriptHooks : public ScriptBehaviourTest
{
public:
    void SetUp() override
    {
        ScriptBehaviourTest::SetUp();
        // A reference to the slot itself, so the assignment below installs the new manager in the
        // context. A slot that is already filled is left alone and is not noted in m_Slots.
        Object*& slot = GetManagerContext().m_Managers[ManagerContext::kRenderManager];
        if (slot == nullptr)
        {
            slot = Object::Produce(ClassID(RenderManager));
            m_Slots.push_back(ManagerContext::kRenderManager);
        }
    }

    Halvo::GameObject* Made(const std::string& name, const char* component = nullptr)
    {
        // The component names end at the first null, so with the default argument the object gets
        // a Transform alone. The Transform comes first and takes component index 0, which the sort
        // indices expected further down count on.
        Halvo::GameObject& gameObject = CreateGameObject(name, "Transform", component, nullptr);
        m_Objects.push_back(&gameObject);
        return &gameObject;
    }

    // The queues at which the renderable is filed, in render order.
    static std::vector<int> QueuesOf(Renderable* renderable)
    {
        std::vector<int> queues;
        // Walks the whole list without stopping at the first match, because one renderable may be
        // filed at several queues and each entry has to show up in the result.
        for (const auto& entry : GetRenderManager()->GetRenderables())
        {
            if (entry.second == renderable)
                queues.push_back(entry.first);
        }
        return queues;
    }
};

// The managed GUI's brackets and event class replaced by the test scripts' recording ones.
class RecordingManagedGUI
{
public:
    // Binds to the manager's own class table, casting away const, and copies it before the body
    // changes anything. The manager must outlive this object, since the destructor writes to the
    // same table.
    explicit RecordingManagedGUI(MonoManager& manager)
        : m_Common(const_cast<CommonMonoClasses&>(manager.GetCommonClasses()))
        , m_Saved(m_Common)
    {
        MonoClass* utility = GetTestScriptClass("RecordingGUIUtility");
        m_Common.event = GetTestScriptClass("RecordedEvent");
        // The last argument is the parameter count that Mono matches along with the name. A
        // recording method whose signature changes would no longer be found, and the entry would
        // become null.
        m_Common.beginGUI = mono_class_get_method_from_name(utility, "BeginGUI", 4);
        m_Common.endGUI = mono_class_get_method_from_name(utility, "EndGUI", 2);
    }
    ~RecordingManagedGUI() { m_Common = m_Saved; }

    // The flag is a static field of the managed class, outside the saved table, so the destructor
    // does not reset it. A test that turns it on has to turn it off again.
    static void ClaimExceptions(bool claim)
    {
        MonoClassField* field = mono_class_get_field_from_name(GetTestScriptClass("RecordingGUIUtility"), "claimExceptions");
        MonoBoolean value = claim;
        // Static fields live per application domain, so the vtable is looked up for the current
        // one. Mono takes the address of the value, which is why the bool is first copied into a
        // MonoBoolean of the managed field's size.
        mono_field_static_set_value(mono_class_vtable(mono_domain_get(), GetTestScriptClass("RecordingGUIUtility")), field, &value);
    }

private:
    CommonMonoClasses& m_Common;
    // Must stay declared after m_Common: members are initialised in declaration order, and this
    // copy is read through that reference.
    CommonMonoClasses m_Saved;
};

// Only a non-null marker. It points at no shader, so it may be passed on and compared with null
// but must not be dereferenced.
Shader* const kSomeReplacement = reinterpret_cast<Shader*>(uintptr_t(0x10));
}

TEST_F(ScriptHooks, RenderHooksStartTheScriptAndRunOnlyWhereTheyShould)
{
    Halvo::GameObject* gameObject = Made("Renders");
    MonoBehaviour* renders = AddScript(*gameObject, "RendersObject");
    MonoBehaviour* plain = AddScript(*Made("Plain"), "RendersWithoutQueue");
    // A hook before the first frame runs the start methods first.
    renders->RenderRenderable(2501, nullptr, "");
    EXPECT_EQ(TakeTrace(), "Start Render2501");
    // The cases share both scripts and run in order. The start method already ran in the call
    // above, so no later trace shows Start again.
    const struct
    {
        const char* what;
        std::function<void()> call;
        const char* trace;
    } cases[] = {
        {"the queue it was filed at", [&] { renders->RenderRenderable(3000, nullptr, ""); }, "Render3000"},
        {"a replacement pass", [&] { renders->RenderRenderable(2501, kSomeReplacement, "RenderType"); }, ""},
        {"no parameter", [&] { plain->RenderRenderable(2501, nullptr, ""); }, "Render"},
        {"pre-cull", [&] { renders->PreCull(); }, "PreCull"},
        {"around a camera", [&] {
             // A replacement shader stops the draw hook in the case above, yet the hooks around a
             // camera still run with one.
             renders->PreRender(kSomeReplacement, "");
             renders->PostRender(nullptr, "");
         },
            "PreRender PostRender"},
        {"a script without the hooks", [&] {
             plain->PreCull();
             plain->PreRender(nullptr, "");
             plain->RenderImageFilter(nullptr, nullptr);
         },
            ""},
        {"an inactive game object", [&] {
             // The object is activated again inside the case, so the shared script is left as it
             // was found.
             gameObject->Deactivate(Halvo::kNormalDeactivate);
             renders->RenderRenderable(2501, nullptr, "");
             renders->PreCull();
             gameObject->Activate();
         },
            ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.call();
        EXPECT_EQ(TakeTrace(), c.trace);
    }
}

TEST_F(ScriptHooks, BehavioursAreFiledAtTheirQueuesWhileEnabled)
{
    MonoBehaviour* renders = AddScript(*Made("A"), "RendersObject");
    MonoBehaviour* atQueues = AddScript(*Made("B"), "RendersBeforeQueues");
    // A script with only a pre-cull hook is still filed, at the same 2501 as a script that draws
    // without naming its queues.
    MonoBehaviour* preCulls = AddScript(*Made("C"), "PreCullsOnly");
    MonoBehaviour* none = AddScript(*Made("D"), "TraceAll");
    EXPECT_EQ(QueuesOf(renders), std::vector<int>{2501});
    EXPECT_EQ(QueuesOf(atQueues), (std::vector<int>{1000, 3000}));
    EXPECT_EQ(QueuesOf(preCulls), std::vector<int>{2501});
    EXPECT_EQ(QueuesOf(none), std::vector<int>{});
    // Equal queues keep the order of filing.
    std::vector<Renderable*> at2501;
    for (const auto& entry : GetRenderManager()->GetRenderables())
    {
        if (entry.first == 2501)
            at2501.push_back(entry.second);
    }
    // Both scripts sit at 2501, and the one added first comes first.
    EXPECT_EQ(at2501, (std::vector<Renderable*>{renders, preCulls}));

    // Disabling has to remove both entries, at 1000 and at 3000, not just the first one found.
    // Enabling files both again.
    atQueues->SetEnabled(false);
    EXPECT_EQ(QueuesOf(atQueues), std::vector<int>{});
    atQueues->SetEnabled(true);
    EXPECT_EQ(QueuesOf(atQueues), (std::vector<int>{1000, 3000}));
    // A renderable filed twice is pre-culled and drawn twice.
    TakeTrace();
    for (const auto& entry : GetRenderManager()->GetRenderables())
    {
        // Passes each entry's own queue back to the behaviour, which is how one script can tell
        // its two draws apart: 1000 first, then 3000.
        if (entry.second == atQueues)
            entry.second->RenderRenderable(entry.first, nullptr, "");
    }
    EXPECT_EQ(TakeTrace(), "Render1000 Render3000");

    // Destroyed behaviours leave nothing behind.
    const size_t filed = GetRenderManager()->GetRenderables().size();
    // This script held a single entry, at 2501, so the list must shrink by exactly one. The
    // pointer is not to be used after this call.
    DestroyObjectMonoImmediate(PPtr<Object>(renders), false);
    EXPECT_EQ(GetRenderManager()->GetRenderables().size(), filed - 1);
}

TEST_F(ScriptHooks, ImageFiltersJoinTheirCameraInComponentOrder)
{
    Halvo::GameObject* gameObject = Made("Camera", "Camera");
    Camera* camera = gameObject->QueryComponent<Camera>();
    ASSERT_NE(camera, nullptr);
    MonoBehaviour* first = AddScript(*gameObject, "FiltersImage");
    AddScript(*gameObject, "TraceAll");
    MonoBehaviour* second = AddScript(*gameObject, "FiltersImage");
    MonoBehaviour* elsewhere = AddScript(*Made("NoCamera"), "FiltersImage");
    // The sort index is the position among the object's components: Transform 0, Camera 1, this
    // filter 2, TraceAll 3, the second filter 4. A scriptable object has no such position and
    // gives -1.
    EXPECT_EQ(first->GetImageFilterSortIndex(), 2);
    EXPECT_EQ(second->GetImageFilterSortIndex(), 4);
    EXPECT_EQ(NewScriptable("TraceScriptable")->GetImageFilterSortIndex(), -1);

    // Whatever the order they are enabled in.
    first->SetEnabled(false);
    second->SetEnabled(false);
    EXPECT_TRUE(camera->GetImageFilters().GetFilters().empty());
    // Enabled in reverse, second before first, so a list that merely appended would come out as
    // second, first. The expected order follows the indices 2 and 4.
    second->SetEnabled(true);
    first->SetEnabled(true);
    EXPECT_EQ(camera->GetImageFilters().GetFilters(), (ImageFilters::Filters{first, second}));
    // Without a camera the index is still worked out: Transform 0, filter 1.
    EXPECT_EQ(elsewhere->GetImageFilterSortIndex(), 1);

    // Called while inactive too, with the twins of the textures.
    RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture)));
    m_Objects.push_back(texture);
    gameObject->Deactivate(Halvo::kNormalDeactivate);
    EXPECT_TRUE(camera->GetImageFilters().GetFilters().empty());
    TakeTrace();
    // Each call leaves one side null, which shows that a null texture reaches the script as null
    // and that source and destination are not swapped.
    first->RenderImageFilter(texture, nullptr);
    first->RenderImageFilter(nullptr, texture);
    EXPECT_EQ(TakeTrace(), "Image source null Image null destination");
}

TEST_F(ScriptHooks, GUICallsAreBracketedByTheManagedGUIAndReportUse)
{
    RecordingManagedGUI managedGUI(*m_Manager);
    MonoBehaviour* script = AddScript(*Made("GUI"), "GUIScript");
    MonoBehaviour* without = AddScript(*Made("NoGUI"), "TraceAll");
    // Lets the scripts start before the trace is cleared, so start-up output does not mix with the
    // GUI traces below.
    Frame();
    TakeTrace();
    // The number after Begin and OnGUI is the event type, 4 for a key down, and skin3 is the last
    // argument of DoGUI. When the script throws, EndFromException takes the place of End, so the
    // bracket is closed either way. An exception the GUI claims is not logged, and a throwing call
    // reports the event as unused.
    const struct
    {
        const char* what;
        int mode;
        bool claim;
        bool used;
        const char* trace;
        const char* logged;
    } cases[] = {
        {"reads the event", 0, false, false, "Begin4 skin3 id True OnGUI4 End False True", ""},
        {"uses the event", 1, false, true, "Begin4 skin3 id True OnGUI4 End False True", ""},
        {"throws", 2, false, false, "Begin4 skin3 id True OnGUI4 EndFromException gui failed", "gui failed"},
        {"throws what the GUI claims", 2, true, false, "Begin4 skin3 id True OnGUI4 EndFromException gui failed", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Mono copies the field's value from an address, so the const table entry is first copied
        // to a local.
        int mode = c.mode;
        mono_field_set_value(script->GetInstance(), mono_class_get_field_from_name(script->GetClass(), "mode"), &mode);
        RecordingManagedGUI::ClaimExceptions(c.claim);
        InputEvent event;
        event.type = InputEvent::kKeyDown;
        // Created afresh for each case, so the count starts at zero and covers this one call.
        LogCapture log;
        EXPECT_EQ(script->DoGUI(event, true, false, true, 3), c.used);
        EXPECT_EQ(TakeTrace(), c.trace);
        if (*c.logged == '\0')
            EXPECT_EQ(log.Count(), 0u);
        else
        {
            // Stops the test here if nothing was logged, since the next lines index the first
            // report.
            ASSERT_EQ(log.Count(), 1u);
            EXPECT_NE(log.Reports()[0].message.find(c.logged), std::string::npos);
            EXPECT_EQ(log.Reports()[0].context, script);
        }
        // The native event is copied, never written back.
        EXPECT_EQ(event.type, InputEvent::kKeyDown);
    }
    // Static state outlives this test, so the flag is put back by hand.
    RecordingManagedGUI::ClaimExceptions(false);

    // The script's record owns nothing, since nothing native runs when it is collected: a command
    // name reaches it from one table, the same text for every event that carries it.
    int reads = 0;
    // The last case left the script in its throwing mode 2. Mode 0 makes it read the event again.
    mono_field_set_value(script->GetInstance(), mono_class_get_field_from_name(script->GetClass(), "mode"), &reads);
    for (const char* trace : {"Begin4 skin0 id False OnGUI4 Command Copy anew End False False",
             "Begin4 skin0 id False OnGUI4 Command Copy as before End False False"})
    {
        // A new native event in each pass, gone before the next begins. The second trace still
        // says "as before", so the managed text cannot belong to either event.
        InputEvent command;
        command.type = InputEvent::kKeyDown;
        command.SetCommandName("Copy");
        script->DoGUI(command, false, false, false, 0);
        EXPECT_EQ(TakeTrace(), trace);
    }

    InputEvent event;
    EXPECT_FALSE(without->DoGUI(event, false, false, false, 0));
    LogCapture log;
    // OnGUIWithParameter needs an argument that this call does not supply. The call is refused
    // with one logged error, and the empty trace at the end shows that neither the method nor its
    // brackets ran.
    EXPECT_FALSE(MonoBehaviour::DoCallInputEventMethod(script, script->FindMethod("OnGUIWithParameter"), event, 0, nullptr, nullptr, false, false, false));
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Reports()[0].message, "Trying to call input method with no parameters but method requires parameters");
    EXPECT_EQ(log.Reports()[0].mode, kLogError);
    EXPECT_EQ(log.Reports()[0].context, script);
    EXPECT_EQ(TakeTrace(), "");
}

TEST_F(ScriptHooks, TheGUIManagerDeliversToScriptsWithOnGUIWhileEnabled)
{
    RecordingManagedGUI managedGUI(*m_Manager);
    MonoBehaviour* script = AddScript(*Made("GUI"), "GUIScript");
    AddScript(*Made("NoGUI"), "TraceAll");
    Frame();
    TakeTrace();
    // With layout off, one event gives a single bracketed call. The type traced is 0, for a mouse
    // down.
    script->SetUseGUILayout(false);
    InputEvent event;
    event.type = InputEvent::kMouseDown;
    GetGUIManager().DoGUIEvent(event, true);
    // The TraceAll script has no OnGUI, so it is not listed although it is enabled.
    EXPECT_EQ(GetGUIManager().GetGUIScripts(), std::vector<PPtr<Behaviour>>{PPtr<Behaviour>(script)});
    EXPECT_EQ(TakeTrace(), "Begin0 skin0 id False OnGUI0 End False False");

    script->SetEnabled(false);
    GetGUIManager().DoGUIEvent(event, true);
    EXPECT_TRUE(GetGUIManager().GetGUIScripts().empty());
    EXPECT_EQ(TakeTrace(), "");
}

TEST_F(ScriptHooks, NoListKeepsABehaviourThatLeftTheManagers)
{
    Halvo::GameObject* gameObject = Made("Camera", "Camera");
    Camera* camera = gameObject->QueryComponent<Camera>();
    ASSERT_NE(camera, nullptr);
    {
        SCOPED_TRACE("OnEnable disabling its own behaviour");
        // The script turns itself off while it is still being enabled. Filing it after OnEnable
        // returns would leave a disabled behaviour in the lists.
        MonoBehaviour* disabled = AddScript(*gameObject, "DisablesItselfInOnEnable");
        EXPECT_FALSE(disabled->GetEnabled());
        EXPECT_TRUE(camera->GetImageFilters().GetFilters().empty());
        InputEvent event;
        GetGUIManager().DoGUIEvent(event, true);
        for (const PPtr<Behaviour>& script : GetGUIManager().GetGUIScripts())
            EXPECT_NE(script.GetInstanceID(), disabled->GetInstanceID());
    }
    {
        SCOPED_TRACE("a filter whose instance went with a reload");
        MonoBehaviour* filter = AddScript(*gameObject, "FiltersImage");
        ASSERT_EQ(camera->GetImageFilters().GetFilters().size(), 1u);
        // The managed instance goes first, so the removal that follows cannot depend on asking the
        // script whether it has a filter hook.
        filter->ReleaseMonoInstance();
        filter->SetEnabled(false);
        EXPECT_TRUE(camera->GetImageFilters().GetFilters().empty());
    }
    {
        SCOPED_TRACE("a renderable destroyed while filed");
        // Built by hand with no game object and added to the managers directly, so no component or
        // object teardown takes it out of the list. Destroying it must do so, or the render
        // manager would keep a dangling pointer.
        MonoBehaviour* loose = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
        loose->Reset();
        loose->SetScript(Script("RendersObject"), nullptr);
        loose->AddToManager();
        EXPECT_EQ(QueuesOf(loose), std::vector<int>{2501});
        const size_t filed = GetRenderManager()->GetRenderables().size();
        DestroyObject(loose);
        EXPECT_EQ(GetRenderManager()->GetRenderables().size(), filed - 1);
    }
}
