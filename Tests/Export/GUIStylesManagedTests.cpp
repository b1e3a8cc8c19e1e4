// Managed styles and skins: the settings a style sends its native record, the control flags its
// drawing derives, and a skin's slots, lookups and error style.
#include "Runtime/Export/GUIStyleBindings.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Export/Support/ManagedCall.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ManagedRuntime.h"

#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <cstring>

namespace
{
// Each test calls static methods of the managed class GUIStylesApi through Call, then checks
// either the text they hand back or the native record behind a style. Whatever is put in m_Objects
// belongs to the fixture and is destroyed after the test.
class GUIStyles : public testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(EnsureManagedRuntime(), nullptr); }
    void TearDown() override
    {
        // Drawn texts stay cached for the frames to come: this test's frame is over.
        TextMeshGenerator2::Flush();
        // Objects go in the order they were added, so a skin's script, which NewSkin adds itself,
        // is destroyed before the skin its caller adds.
        for (Object* object : m_Objects)
            DestroyObject(object);
    }

    // Arguments follow Mono's invoke convention: the address of a local for a value type, the
    // object pointer itself for a reference type. The checks here do not stop the test, so a
    // caller that dereferences the returned value has to check it first.
    ManagedResult Call(const char* method, std::vector<void*> arguments = {})
    {
        const ManagedResult result = CallManaged((std::string("GUIStylesApi:") + method).c_str(), nullptr, arguments);
        EXPECT_TRUE(result.found) << method;
        EXPECT_EQ(result.exception, "") << method;
        return result;
    }
    // The native record a managed style holds in its first field.
    static GUIStyle* Record(MonoObject* style)
    {
        GUIStyle* record = nullptr;
        // Instance fields start right after the MonoObject header, so this works only while the
        // record pointer stays the first field of the managed class. Moving that field would make
        // the copy read something else.
        std::memcpy(&record, reinterpret_cast<char*>(style) + sizeof(MonoObject), sizeof(record));
        return record;
    }
    // The texture is reset but never given a size or pixels. That is enough for tests that only
    // compare instance IDs.
    Texture2D* NewTexture()
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
        texture->Reset();
        m_Objects.push_back(texture);
        return texture;
    }
    // A skin as the engine makes one for stored data: an object of the built-in script class.
    MonoBehaviour* NewSkin()
    {
        MonoScript* script = NewScriptAsset("GUISkin", kEngineAssemblyIdentifier);
        // Only the script is handed to the fixture. The skin is left to the caller, who either
        // adds it to m_Objects or destroys it, but must not do both.
        m_Objects.push_back(script);
        MonoBehaviour* skin = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
        skin->Reset();
        // The script has to be assigned before GetInstance is asked for the managed object, since
        // the script names the class to create.
        skin->SetScript(PPtr<MonoScript>(script), nullptr);
        EXPECT_NE(skin->GetInstance(), nullptr);
        return skin;
    }

    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(GUIStyles, ANewStyleHoldsItsDefaultsAndItsRecordWaitsForTheFirstApply)
{
    MonoObject* style = Call("NewStyle()").value;
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(Call("Defaults(HalvoEngine.GUIStyle)", {style}).Text(), "True|False|1|True|0000|True");
    GUIStyle* record = Record(style);
    ASSERT_NE(record, nullptr);
    // The managed default for clipping is 1, while the native record still holds 0. The two agree
    // only after Apply has copied the settings over.
    EXPECT_EQ(record->m_Clipping, 0) << "not sent yet";
    Call("Apply(HalvoEngine.GUIStyle)", {style});
    EXPECT_EQ(record->m_Clipping, 1);
}

TEST_F(GUIStyles, AStyleReleasesItsRecordWhenFinalizedAndTheRuntimesShutDownReleasesTheRest)
{
    // The first style also makes the class's own shared one.
    int dropped = 1;
    // One style is dropped and collected before counting, so that the shared style is already part
    // of the baseline and cannot disturb the exact difference of eight below.
    Call("DropStyles(int)", {&dropped});
    Call("CollectGarbage()");
    const size_t before = GetLiveScriptStyleRecordCount();
    dropped = 8;
    Call("DropStyles(int)", {&dropped});
    EXPECT_EQ(GetLiveScriptStyleRecordCount(), before + 8);
    Call("CollectGarbage()");
    // The collector scans stacks conservatively and may keep one alive; not all eight.
    EXPECT_LT(GetLiveScriptStyleRecordCount(), before + 8);

    // Shutting Mono down would end the runtime for the tests that follow, so it happens in a child
    // process. Its exit code tells the failures apart: 2 for no runtime, 3 for no live record to
    // release, 4 for records left after the shutdown.
    EXPECT_EXIT(
        {
            if (EnsureManagedRuntime() == nullptr)
                _exit(2);
            CallManaged("GUIStylesApi:KeepStyle()", nullptr, {});
            if (GetLiveScriptStyleRecordCount() == 0)
                _exit(3);
            CleanupMono();
            _exit(GetLiveScriptStyleRecordCount() == 0 ? 0 : 4);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(GUIStyles, AChangeToAnAdoptedStateOrOffsetResendsTheStyleAndToAFreeOneNothing)
{
    Texture2D* texture = NewTexture();
    const struct
    {
        // The number selects what the managed helper changes: 0 ends in a state's background, 1 in
        // the border, and 3 is the free object whose change must not reach the record.
        int what;
        bool resent;
    } cases[] = {{0, true}, {1, true}, {2, true}, {3, false}};
    for (const auto& c : cases)
    {
        MonoObject* style = Call("NewStyle()").value;
        // Each case takes a fresh style whose record has never been sent, so its clipping starts
        // at 0 and a later 1 proves that a send took place.
        GUIStyle* record = Record(style);
        int what = c.what;
        Call("Change(HalvoEngine.GUIStyle,int,HalvoEngine.Texture2D)", {style, &what, ObjectToMonoObjectImpl(texture)});
        // Whatever changed, a re-send brings the clipping along.
        EXPECT_EQ(record->m_Clipping, c.resent ? 1 : 0) << c.what;
        if (c.what == 0)
        {
            EXPECT_EQ(record->m_States[1].background.GetInstanceID(), texture->GetInstanceID());
        }
        if (c.what == 1)
        {
            EXPECT_EQ(record->m_Border.left, 7);
        }
    }
}

TEST_F(GUIStyles, HoverNeedsTheClipAndNoOtherActiveControlAndOnlyThenTheMouseCountsAsUsed)
{
    const struct
    {
        // The control under test has id 7. The expected text has one place each for hover,
        // pressed, focused and mouse used, with a dash where the flag is off. In the third row
        // control 9 is active, so hover is off, yet the mouse still counts as used because the
        // pointer is inside and the clip is on.
        float x, y;
        int active, focused;
        bool clip, gui;
        const char* expected;
    } cases[] = {
        {20, 20, 0, 0, true, true, "H--U"},
        {20, 20, 7, 0, true, true, "HA-U"},   // the control itself holds the pointer
        {20, 20, 9, 0, true, true, "---U"},   // another control does
        {20, 20, 0, 0, false, true, "----"},  // the clip stack is off
        {200, 20, 7, 0, true, true, "----"},  // outside: neither hover nor pressed
        {20, 20, 0, 7, true, true, "H-FU"},
        {20, 20, 7, 7, true, false, "H--U"}, // a disabled control is neither pressed nor focused
    };
    for (const auto& c : cases)
    {
        // The cases are const, but the invoke takes plain pointers to its arguments, so every
        // value is copied to a local first.
        float x = c.x, y = c.y;
        int id = 7, active = c.active, focused = c.focused;
        bool clip = c.clip, gui = c.gui;
        EXPECT_EQ(Call("Flags(single,single,int,int,int,bool,bool)", {&x, &y, &id, &active, &focused, &clip, &gui}).Text(), c.expected) << c.x << " " << c.active << " " << c.focused << " " << c.clip << " " << c.gui;
    }
}

TEST_F(GUIStyles, TheCursorShowsForTheFirstHalfOfEachBlinkPeriodAndAlwaysWithoutOne)
{
    const struct
    {
        // With a period of 1, a time of 1.2 is 0.2 into the second period and before its half at
        // 0.5, so the cursor shows. With a period of 0.5, a time of 0.3 is already past the half
        // at 0.25, so it is hidden.
        float period, since;
        bool shown;
    } cases[] = {{0, 0.3f, true}, {0, 0.7f, true}, {1, 0.3f, true}, {1, 0.7f, false}, {1, 1.2f, true}, {0.5f, 0.3f, false}};
    for (const auto& c : cases)
    {
        float period = c.period, since = c.since;
        EXPECT_EQ(Call("CursorShown(single,single)", {&period, &since}).As<bool>(), c.shown) << c.period << " " << c.since;
    }
}

TEST_F(GUIStyles, ASkinFindsItsSlotsByTheirNamesAndCustomStylesByFoldedNamesTheLaterWinning)
{
    MonoBehaviour* skin = NewSkin();
    m_Objects.push_back(skin);
    MonoObject* managed = skin->GetInstance();
    // A new skin has one empty custom style and no slots: searching it finds nothing and fails not.
    EXPECT_EQ(Call("Lookup(HalvoEngine.GUISkin,string)", {managed, ManagedString("button")}).Text(), "null");

    MonoBehaviour* filled = NewSkin();
    m_Objects.push_back(filled);
    managed = filled->GetInstance();
    // The first two names differ only in case and so compete for one folded name. The third has no
    // rival.
    Call("FillSkin(HalvoEngine.GUISkin,string)", {managed, ManagedString("Title,title,Score")});
    EXPECT_EQ(Call("SlotNames(HalvoEngine.GUISkin)", {managed}).Text(),
        "box,button,toggle,label,textfield,textarea,window,horizontalslider,horizontalsliderthumb,verticalslider,"
        "verticalsliderthumb,horizontalscrollbar,horizontalscrollbarthumb,horizontalscrollbarleftbutton,"
        "horizontalscrollbarrightbutton,verticalscrollbar,verticalscrollbarthumb,verticalscrollbarupbutton,"
        "verticalscrollbardownbutton,scrollview");
    const struct
    {
        // Custom styles are numbered from 1 in these results, so every spelling of "title" gives
        // 2, the later of the two rivals. A name that is not there gives -1, and a built-in slot
        // such as "button" gives 100.
        const char* name;
        int found;
    } cases[] = {{"Title", 2}, {"title", 2}, {"TITLE", 2}, {"score", 3}, {"nothing", -1}, {"button", 100}};
    for (const auto& c : cases)
        EXPECT_EQ(Call("Find(HalvoEngine.GUISkin,string)", {managed, ManagedString(c.name)}).As<int>(), c.found) << c.name;
    // This has to come after the lookups above, because they are what builds the cache that the
    // added style then misses.
    EXPECT_EQ(Call("AddLater(HalvoEngine.GUISkin,string)", {managed, ManagedString("late")}).As<int>(), 0)
        << "the cache is built once";
}

TEST_F(GUIStyles, TheCacheTakesWindowsBeforeTextFields)
{
    MonoBehaviour* skin = NewSkin();
    m_Objects.push_back(skin);
    Call("FillSkin(HalvoEngine.GUISkin,string)", {skin->GetInstance(), ManagedString("")});
    // One style sits in both the window slot and the text field slot. It ends up with the name of
    // the slot taken last, so swapping the two in the cache's building order would change this
    // result.
    EXPECT_EQ(Call("SharedWindowAndTextField(HalvoEngine.GUISkin)", {skin->GetInstance()}).Text(), "textfield");
}

TEST_F(GUIStyles, AMissingStyleWarnsOncePerCallAndGivesTheRedErrorStyleAndADestroyedSkinNothing)
{
    // This skin is not added to m_Objects because the test destroys it itself further down. Adding
    // it as well would destroy it twice.
    MonoBehaviour* skin = NewSkin();
    MonoObject* managed = skin->GetInstance();
    Call("FillSkin(HalvoEngine.GUISkin,string)", {managed, ManagedString("")});
    {
        LogCapture log;
        for (size_t call = 1; call <= 2; ++call)
        {
            EXPECT_EQ(Call("ErrorStyle(HalvoEngine.GUISkin,string)", {managed, ManagedString("missing")}).Text(),
                "True|RGBA(1.000, 0.000, 0.000, 1.000)|True");
            // The count grows by one with each call, which shows that a missing name is reported
            // again every time and not just on the first lookup.
            EXPECT_EQ(log.Count(), call);
        }
        ASSERT_EQ(log.Count(), 2u);
        EXPECT_NE(log.Messages()[0].find("'missing'"), std::string::npos) << log.Messages()[0];
        // The capital letter still finds the button slot, so built-in slots are matched by folded
        // names too.
        EXPECT_EQ(Call("ErrorStyle(HalvoEngine.GUISkin,string)", {managed, ManagedString("Button")}).Text(),
            "False|RGBA(0.000, 0.000, 0.000, 1.000)|False");
        EXPECT_EQ(log.Count(), 2u) << "a style that is there is no warning";
    }
    // Only the native side goes away here. The managed object is still referenced, and the lookup
    // through it must answer null with one message.
    DestroyObject(skin);
    // A new capture starts counting from zero, apart from the two warnings caught in the block
    // above.
    LogCapture log;
    EXPECT_EQ(Call("Lookup(HalvoEngine.GUISkin,string)", {managed, ManagedString("button")}).Text(), "null");
    EXPECT_EQ(log.Count(), 1u);
}
