// The internal calls that take or give records (vectors, quaternions, colours, rectangles,
// matrices, rays, bounds, joint settings) as scripts reach them every way: the plain compiled call
// is the reference, and reflection (a method's Invoke, a property's SetValue and GetValue) and
// delegates (open and closed, called and dynamically invoked) must give what it gives. The cases
// are generated from the catalogue with the test scripts (RecordCallCases).
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Camera/Support/CameraFixture.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Scripts cannot make a font; the table's cases on fonts get theirs from here.
MonoObject* NewFont()
{
    Font* font = static_cast<Font*>(Object::Produce(ClassID(Font)));
    font->Reset();
    font->AwakeFromLoad(kDefaultAwakeFromLoad);
    return ObjectToMonoObjectImpl(font);
}

MonoClass* Paths()
{
    return GetTestScriptClass("RecordCallPaths");
}

std::vector<std::pair<std::string, std::string>> Observe(int index)
{
    std::vector<std::pair<std::string, std::string>> ways;
    MonoArray* lines = reinterpret_cast<MonoArray*>(CallStaticScriptMethod(Paths(), "Observe", {&index}));
    for (uintptr_t i = 0; lines != nullptr && i < mono_array_length(lines); ++i)
    {
        const std::string line = MonoStringToCpp(mono_array_get(lines, MonoString*, i));
        const size_t tab = line.find('\t');
        ways.emplace_back(line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1));
    }
    return ways;
}
// The engine as the player runs scripts in it: a graphics device (on the recording backend) with
// a render manager and the scene's render settings, a physics world on Bullet, and a manager of
// its class in every other slot.
class RecordCallPaths : public CameraTest::RecordingDeviceCameraFixture
{
protected:
    void SetUp() override
    {
        RecordingDeviceCameraFixture::SetUp();
        ASSERT_NE(EnsureManagedRuntime(), nullptr);
        mono_add_internal_call("RecordCallPaths::NewFont", reinterpret_cast<const void*>(&NewFont));
        Settings();
        m_Physics = std::make_unique<ScopedPhysics>(&CreateBulletSDK);
        m_Time = std::make_unique<ScopedPhysicsTime>();
        ManagerContext& context = GetManagerContext();
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        {
            const int classID = Object::StringToClassID(ManagerContext::GetSlotClassName(slot));
            if (context.m_Managers[slot] != nullptr || classID < 0)
                continue;
            Object* manager = Object::Produce(classID);
            if (manager == nullptr)
                continue;
            manager->Reset();
            manager->AwakeFromLoad(kDefaultAwakeFromLoad);
            context.m_Managers[slot] = manager;
            m_Placed.push_back(slot);
        }
    }

    void TearDown() override
    {
        ManagerContext& context = GetManagerContext();
        for (size_t i = m_Placed.size(); i-- > 0;)
        {
            DestroyObject(context.m_Managers[m_Placed[i]]);
            context.m_Managers[m_Placed[i]] = nullptr;
        }
        m_Time.reset();
        m_Physics.reset();
        RecordingDeviceCameraFixture::TearDown();
    }

    std::unique_ptr<ScopedPhysics> m_Physics;
    std::unique_ptr<ScopedPhysicsTime> m_Time;
    std::vector<int> m_Placed;
};

// An observation without the values the call wrote to its ref and out arguments, for the ways that
// do not give them back (the class library's DynamicInvoke of a delegate whose target is its first
// argument).
std::string WithoutArguments(const std::string& observation)
{
    std::string kept;
    size_t start = 0;
    for (;;)
    {
        const size_t end = observation.find("; ", start);
        const std::string part = observation.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.compare(0, 9, "argument ") != 0)
            kept += (kept.empty() ? "" : "; ") + part;
        if (end == std::string::npos)
            return kept;
        start = end + 2;
    }
}
} // namespace

TEST_F(RecordCallPaths, EveryWayOfCallingGivesWhatThePlainCallGives)
{
    ASSERT_NE(Paths(), nullptr);
    const int count = *static_cast<int*>(mono_object_unbox(CallStaticScriptMethod(Paths(), "Count")));
    std::vector<std::string> unchanged;
    for (int index = 0; index < count; ++index)
    {
        int i = index;
        const std::string member = MonoStringToCpp(reinterpret_cast<MonoString*>(CallStaticScriptMethod(Paths(), "Member", {&i})));
        SCOPED_TRACE(member);
        std::map<std::string, std::string> ways;
        std::vector<std::pair<std::string, std::string>> observed = Observe(index);
        for (const auto& way : observed)
            ways[way.first] = way.second;
        EXPECT_EQ(ways.count("unmade"), 0u) << ways["unmade"];
        if (ways.count("direct") == 0)
        {
            ADD_FAILURE() << "not called";
            continue;
        }
        const std::string& direct = ways["direct"];
        for (const auto& way : observed)
        {
            if (way.first == "direct" || way.first == "before")
                continue;
            const bool argumentsBack = way.first.find("(arguments not given back)") == std::string::npos;
            EXPECT_EQ(way.second, argumentsBack ? direct : WithoutArguments(direct)) << way.first;
        }
        // A setter the plain call leaves as it was could not show a way that stored garbage.
        const std::string readBefore = "; read " + ways["before"];
        if (ways.count("before") != 0 && direct.size() >= readBefore.size() &&
            direct.compare(direct.size() - readBefore.size(), std::string::npos, readBefore) == 0)
            unchanged.push_back(member);
    }
    // Setters whose value cannot be read back here: gizmos draw nothing in the player, and the
    // recording device keeps no matrix for GL.modelview to read.
    EXPECT_EQ(unchanged, (std::vector<std::string>{"HalvoEngine.GL::set_modelview (accessor)",
                             "HalvoEngine.GL::set_modelview (internal call)", "HalvoEngine.Gizmos::set_color (accessor)",
                             "HalvoEngine.Gizmos::set_color (internal call)", "HalvoEngine.Gizmos::set_matrix (accessor)",
                             "HalvoEngine.Gizmos::set_matrix (internal call)"}));
}
