/*
 * Drives level changes, pauses and quits through the player against a data folder on disk, and
 * checks which objects, messages and settings are left afterwards. A test asks for a level with
 * PlayerLoadLevel, which just stores the request in gLoadLevel; LoadLevelIfWanted or a whole
 * PlayerLoop then carries it out. Recording components on scene objects log what they hear into
 * the shared list behind RecordedCalls, and Heard reads that list back by object name. The
 * request, the pause flag and the recorded calls are global, so the fixture resets them before and
 * after a test.
 */
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/PlayerLoop/LevelLoading.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/SaveAndLoadHelper.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/PlayerLoop/Support/DataFolderTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

using namespace LoadingTest;

namespace
{
// Checked as a mask against the hide flags, so that other bits an object may carry do not disturb
// the comparison.
const int kHideDontDestroy = 4;

// What the recording components heard: the message's name and its data as an int.
std::vector<std::pair<std::string, int>> Heard(const std::string& message)
{
    // The name is read through the component when Heard is called, not when the message was
    // recorded, so the receivers of this message must still be alive at that point.
    std::vector<std::pair<std::string, int>> heard;
    for (const ComponentCall& call : RecordedCallsOf(message))
        heard.push_back({static_cast<Halvo::Component*>(call.component)->GetGameObject().GetName(), call.value});
    return heard;
}

// A quit listener that changes its mind.
void CancelQuit(void* receiver, int messageID, MessageData& data)
{
    // Recorded before the flag is cleared, so the cancelling listener shows up among the calls
    // too. Clearing the flag during the notification is what makes NotifyPlayerQuit return false.
    RecordMessage(receiver, messageID, data);
    GetInputManager()->SetShouldQuit(false);
}

void RegisterPlayerMessageHandlers()
{
    // Each handler is registered with the parameter type its identifier declares; a handler with a
    // different type would be reported and left out of the table.
    for (const MessageIdentifier* message : {&kLevelWasLoaded, &kPlayerPause, &kPlayerQuit})
        Halvo::GameObject::RegisterMessageHandler(kRecordingClassA, *message, &RecordMessage, message->parameterClassName);
    // Class B reacts to the quit alone, so a quit is cancelled just in a test that adds a class B
    // listener.
    Halvo::GameObject::RegisterMessageHandler(kRecordingClassB, kPlayerQuit, &CancelQuit, nullptr);
}

// A behaviour whose Update runs what the test gives it.
class ScriptBehaviour : public Behaviour
{
public:
    ScriptBehaviour() : Behaviour(kCreateObjectDefault) {}
    // Goes by the ID of the plain Behaviour class, so this test class needs no class ID of its
    // own.
    int GetClassID() const override { return ClassID(Behaviour); }
    void Update() override
    {
        // Calling an empty std::function throws, so a script that was given no work is skipped.
        if (m_OnUpdate)
            m_OnUpdate();
    }
    std::function<void()> m_OnUpdate;
};

// The standard "Data" folder started as the player starts it, with the first scene running,
// no request pending, the player running and recording handlers for the player's messages.
class LevelLoadingTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        // A fresh object drops a request that an earlier test may have left pending, which would
        // otherwise be carried out at the next load.
        gLoadLevel = LevelLoading();
        gPlayerPause = false;
        // The folder has to be on disk before anything is read from it. Its "mainData" is then
        // read twice, first for the settings and input and later for the global managers, with
        // graphics and the built-in scripts set up in between. The first level comes last, when
        // all of these are in place.
        WriteStandardDataFolder();
        ASSERT_EQ(PlayerLoadSettingsAndInput("mainData"), "");
        InitializeEngineGraphics(false);
        GetBuiltinResourceManager().RegisterBuiltinScripts();
        ASSERT_EQ(PlayerLoadGlobalManagers("mainData"), "");
        PlayerLoadFirstLevel();
        // After the engine's start-up, which builds the message handlers the first time.
        m_Handlers.reset(new ScopedTestMessageHandlers(&RegisterPlayerMessageHandlers));
        // Starting the scene may already have recorded calls, and the tests compare whole lists,
        // so they begin with an empty one.
        RecordedCalls().clear();
    }

    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the recording handlers go first, while the engine
        // state of the base fixture still stands.
        m_Handlers.reset();
        gLoadLevel = LevelLoading();
        gPlayerPause = false;
        RecordedCalls().clear();
        DataFolderTest::TearDown();
    }

    // A scene game object with a transform and a recording component.
    Halvo::GameObject* NewListener(const std::string& name, int classID = kRecordingClassA, Halvo::GameObject* parent = nullptr)
    {
        Halvo::GameObject* gameObject = NewSceneGameObject(name, parent);
        gameObject->AddComponent(new RecordingComponent(classID));
        return gameObject;
    }

    // Held by pointer so that the handlers can be installed at the end of SetUp and dropped at the
    // start of TearDown, instead of living exactly as long as the fixture.
    std::unique_ptr<ScopedTestMessageHandlers> m_Handlers;
};
}

TEST_F(LevelLoadingTest, TheFirstSceneRunsWithoutALevelLoadedMessage)
{
    EXPECT_EQ(PlayerGetLoadedLevel(), 0);
    EXPECT_EQ(PlayerGetLoadedLevelName(), "Main");
    // Valid build indices are therefore 0 to 2, for "Main", "Level1" and "Level2"; the -1 and 7
    // used further down lie outside on either side.
    EXPECT_EQ(PlayerGetLevelCount(), 3);
    EXPECT_NE(FindGameObject("Ground"), nullptr);
    EXPECT_FALSE(IsLoadingLevel());
    EXPECT_TRUE(Heard("OnLevelWasLoaded").empty());
}

TEST_F(LevelLoadingTest, ARequestIsCarriedOutOnlyWhenTheLoopAsksForIt)
{
    struct Case
    {
        // Kept as a closure so that the request is made inside the loop, after the listener exists
        // and the calls are cleared.
        std::function<void()> request;
        int level;
        const char* root;
        const char* name;
    };
    // The order of the cases matters, as each starts in the world the one before it left. "Ground"
    // belongs to the first scene and is gone after the first case, so the third can check that it
    // is absent before the load and back after it.
    const Case cases[] = {
        {[] { PlayerLoadLevel(1, false); }, 1, "Level1 Root", "Level1"},
        {[] { PlayerLoadLevel(std::string("Level2"), false); }, 2, "Level2 Root", "Level2"},
        // Names are matched ignoring case, and the first scene can be loaded again.
        {[] { PlayerLoadLevel(std::string("MAIN"), false); }, 0, "Ground", "Main"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Needed anew in each round, because the load destroys it together with the rest of the
        // old scene.
        NewListener("Listener");
        RecordedCalls().clear();
        c.request();
        // The request is stored at once while the world stays as it is, so the level counts as
        // loading although its root cannot be found yet.
        EXPECT_TRUE(IsLoadingLevel());
        EXPECT_EQ(FindGameObject(c.root), nullptr);

        gLoadLevel.LoadLevelIfWanted();
        EXPECT_FALSE(IsLoadingLevel());
        EXPECT_NE(FindGameObject(c.root), nullptr);
        EXPECT_EQ(FindGameObject("Listener"), nullptr);
        EXPECT_EQ(PlayerGetLoadedLevel(), c.level);
        EXPECT_EQ(PlayerGetLoadedLevelName(), c.name);
        // The listener went with the old world; nobody of the new one listens.
        EXPECT_TRUE(Heard("OnLevelWasLoaded").empty());
    }
}

TEST_F(LevelLoadingTest, TwoRequestsInOneFrameLoadTheLastOnce)
{
    PlayerLoadLevel(1, false);
    PlayerLoadLevel(1, false);
    gLoadLevel.LoadLevelIfWanted();
    EXPECT_EQ(CountLiveNamed(ClassID(GameObject), "Level1 Root"), 1);
    // The call before used the request up, so this one has nothing to do and must leave the world
    // as it is.
    gLoadLevel.LoadLevelIfWanted();
    EXPECT_EQ(CountLiveNamed(ClassID(GameObject), "Level1 Root"), 1);

    // Requests share one place and are not queued, whatever form they take: index 2 is replaced by
    // the name "Level1", which stands for index 1, and level 2 is never loaded.
    PlayerLoadLevel(2, false);
    PlayerLoadLevel(std::string("Level1"), false);
    gLoadLevel.LoadLevelIfWanted();
    EXPECT_EQ(PlayerGetLoadedLevel(), 1);
    EXPECT_EQ(FindGameObject("Level2 Root"), nullptr);
}

// A level the build does not list is refused as such; a listed level whose file cannot be loaded
// is named with its file, by the number or name it was asked by. "Level1" is level 1, stored in
// "level0"; "Level2" is level 2, stored in "level1".
TEST_F(LevelLoadingTest, ALevelOutsideTheBuildOrWithoutItsFileIsRefusedAndAnEarlierRequestStays)
{
    // Made while the level's file is still a proper one, so it is accepted. It is additive, unlike
    // every request in the cases below, so a refused request that overwrote it would be noticed.
    PlayerLoadLevel(1, true);
    const std::string level0 = AppendPathName(m_DataFolder, "level0");
    const std::string level1 = AppendPathName(m_DataFolder, "level1");
    // Sets up two ways in which a listed level can fail: "level0" turns into a folder of the same
    // name, and "level1" disappears.
    std::filesystem::remove(level0);
    std::filesystem::create_directory(level0);
    std::filesystem::remove(level1);
    const std::string unlisted = " because it is not added to the build settings.\nTo add a level to the build settings use the menu "
                                 "File->Build Settings...";
    struct Case
    {
        std::function<void()> request;
        std::string message;
    };
    const Case cases[] = {
        {[] { PlayerLoadLevel(7, false); }, "Level 7 couldn't be loaded" + unlisted},
        {[] { PlayerLoadLevel(-1, false); }, "Level -1 couldn't be loaded" + unlisted},
        {[] { PlayerLoadLevel(std::string("Nowhere"), false); }, "Level Nowhere couldn't be loaded" + unlisted},
        {[] { PlayerLoadLevel(2, false); }, "Level 2 couldn't be loaded: its file '" + level1 + "' does not exist"},
        {[] { PlayerLoadLevel(std::string("Level2"), false); }, "Level Level2 couldn't be loaded: its file '" + level1 + "' does not exist"},
        {[] { PlayerLoadLevel(1, false); }, "Level 1 couldn't be loaded: its file '" + level0 + "' is a folder, not a file"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // Opened anew for each case, so the count of 1 covers this request alone.
        LogCapture log;
        c.request();
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Reports()[0].mode, 1);
        EXPECT_EQ(log.Reports()[0].message, c.message);
        // The last case asks for level 1 as well, so there the index could not tell the two
        // requests apart; the additive flag still does.
        EXPECT_EQ(gLoadLevel.m_LevelIndex, 1);
        EXPECT_TRUE(gLoadLevel.m_Additive);
    }
}

TEST_F(LevelLoadingTest, ALateBoundLevelIsFoundByItsFileName)
{
    // The copy holds the scene of "Level2" under a name the build does not list. Asking for
    // "Extra" finds it by putting "BuildPlayer-" in front, and "Level2 Root" appears once it is
    // loaded.
    std::filesystem::copy_file(AppendPathName(m_DataFolder, "level1"), AppendPathName(m_DataFolder, "BuildPlayer-Extra"));
    EXPECT_TRUE(GetHasDelayLoadLateBoundLevel("Extra"));
    EXPECT_FALSE(GetHasDelayLoadLateBoundLevel("Missing"));

    // The loaded scene brings no recorder of its own, so a listener has to outlive the old scene
    // for the message to be heard at all.
    NewListener("Kept");
    DontDestroyOnLoad(FindGameObject("Kept"));
    PlayerLoadLevel(std::string("Extra"), false);
    // Such a request is stored by path, and its index stays at -1.
    EXPECT_EQ(gLoadLevel.m_LevelPath, "BuildPlayer-Extra");
    EXPECT_EQ(gLoadLevel.m_LevelIndex, -1);
    // Only requests by build index count as loading.
    EXPECT_FALSE(IsLoadingLevel());

    gLoadLevel.LoadLevelIfWanted();
    EXPECT_NE(FindGameObject("Level2 Root"), nullptr);
    EXPECT_EQ(PlayerGetLoadedLevel(), -1);
    EXPECT_TRUE(gLoadLevel.m_LevelPath.empty());
    // Without a build index the message carries -1, the same number PlayerGetLoadedLevel reports.
    const std::vector<std::pair<std::string, int>> expected = {{"Kept", -1}};
    EXPECT_EQ(Heard("OnLevelWasLoaded"), expected);
}

TEST_F(LevelLoadingTest, AnAdditiveLoadAddsTheSceneAndTellsNobody)
{
    NewListener("Listener");
    PlayerLoadLevel(2, true);
    gLoadLevel.LoadLevelIfWanted();
    EXPECT_NE(FindGameObject("Level2 Root"), nullptr);
    EXPECT_NE(FindGameObject("Ground"), nullptr);
    EXPECT_NE(FindGameObject("Listener"), nullptr);
    // The number of the running level stays that of the first scene, since the new scene joins it
    // and does not replace it.
    EXPECT_EQ(PlayerGetLoadedLevel(), 0);
    // The listener is still alive here, so an empty list means that no message was sent, not that
    // nobody was left to hear it.
    EXPECT_TRUE(Heard("OnLevelWasLoaded").empty());
}

TEST_F(LevelLoadingTest, MarkedObjectsSurviveWithWhatTheyOwnAndAreActiveWhenTheyHearTheLoad)
{
    // Several kinds of object meet the same load: a marked one with a child, a marked one that is
    // inactive, one that a marked holder merely refers to, one that carries the flag already, and
    // one with nothing to protect it.
    Halvo::GameObject* kept = NewListener("Kept");
    Halvo::GameObject* child = NewListener("Child", kRecordingClassA, kept);
    Halvo::GameObject* sleeper = NewListener("Sleeper");
    sleeper->Deactivate(Halvo::kNormalDeactivate);
    Halvo::GameObject* referenced = NewSceneGameObject("Referenced");
    Holder* holder = NewHolder("KeptHolder", {referenced});
    Halvo::GameObject* flaggedBefore = NewListener("FlaggedBefore");
    flaggedBefore->SetHideFlags(kHideDontDestroy);
    NewListener("Dropped");

    // Noted before the load because a pointer to a destroyed object must not be followed.
    // IDToPointer answers null for an object that is gone.
    const int keptID = kept->GetInstanceID();
    const int childID = child->GetInstanceID();
    const int sleeperID = sleeper->GetInstanceID();
    const int holderID = holder->GetInstanceID();
    const int flaggedBeforeID = flaggedBefore->GetInstanceID();
    Halvo::Component* keptListener = kept->QueryComponentImplementation(kRecordingClassA);
    DontDestroyOnLoad(kept);
    DontDestroyOnLoad(sleeper);
    DontDestroyOnLoad(holder);
    // A null object has to be accepted and must not disturb the marks made before it.
    DontDestroyOnLoad(nullptr);

    RecordedCalls().clear();
    PlayerLoadLevel(1, false);
    gLoadLevel.LoadLevelIfWanted();

    // These are assertions and not expectations, since the checks below follow the old pointers
    // and must not run if an object was destroyed.
    ASSERT_NE(Object::IDToPointer(keptID), nullptr);
    ASSERT_NE(Object::IDToPointer(childID), nullptr);
    ASSERT_NE(Object::IDToPointer(sleeperID), nullptr);
    ASSERT_NE(Object::IDToPointer(holderID), nullptr);
    // Being referred to by a marked object does not save another one. The child of "Kept" does
    // come along, because it hangs below it in the transform hierarchy.
    EXPECT_EQ(FindGameObject("Referenced"), nullptr);
    EXPECT_EQ(FindGameObject("Dropped"), nullptr);
    EXPECT_NE(FindGameObject("FlaggedBefore"), nullptr);
    EXPECT_EQ(kept->QueryComponent<Transform>()->GetChildrenCount(), 1);

    EXPECT_TRUE(kept->IsActive());
    EXPECT_TRUE(child->IsActive());
    // It was inactive before the load, so waking the kept objects up again must leave it out.
    EXPECT_FALSE(sleeper->IsActive());
    // The flag lent for the change goes; one the object had before stays.
    EXPECT_EQ(kept->GetHideFlags() & kHideDontDestroy, 0);
    EXPECT_EQ(holder->GetHideFlags() & kHideDontDestroy, 0);
    EXPECT_EQ(Object::IDToPointer(flaggedBeforeID)->GetHideFlags() & kHideDontDestroy, kHideDontDestroy);

    // Deactivated for the level change, active again before the message.
    std::vector<std::string> keptCalls;
    for (const ComponentCall& call : RecordedCalls())
    {
        if (call.component == keptListener && (call.what == "Deactivate" || call.what == "Activate" || call.what == "OnLevelWasLoaded"))
            keptCalls.push_back(call.what + " " + std::to_string(call.value));
    }
    // The last entry carries the index of the new level. Comparing the whole list also catches a
    // second deactivation or a message sent twice.
    const std::vector<std::string> expectedCalls = {"Deactivate 1", "Activate 0", "OnLevelWasLoaded 1"};
    EXPECT_EQ(keptCalls, expectedCalls);

    // A multiset ignores the order in which the objects hear the message but still notices one
    // that hears it twice.
    typedef std::multiset<std::pair<std::string, int>> HeardSet;
    const std::vector<std::pair<std::string, int>> heard = Heard("OnLevelWasLoaded");
    // "Sleeper" survives with a recorder of its own but is not in the set, because it is inactive
    // when the message goes out.
    const HeardSet expected = {{"Kept", 1}, {"Child", 1}, {"FlaggedBefore", 1}};
    EXPECT_EQ(HeardSet(heard.begin(), heard.end()), expected);

    // Marks are never dropped: the objects go along to the next level as well.
    RecordedCalls().clear();
    PlayerLoadLevel(2, false);
    gLoadLevel.LoadLevelIfWanted();
    EXPECT_NE(Object::IDToPointer(keptID), nullptr);
    // The same three as before: "Kept", "Child" and "FlaggedBefore", the last of which stays by
    // its own flag and without a mark.
    EXPECT_EQ(Heard("OnLevelWasLoaded").size(), 3u);
}

TEST_F(LevelLoadingTest, ALevelLoadRestartsTheTimeSinceLevelLoad)
{
    TimeManager* time = GetTimeManager();
    // Moved away from zero first, so that a clock which kept running through the load would show.
    time->SetTime(5.0);
    PlayerLoadLevel(1, false);
    gLoadLevel.LoadLevelIfWanted();
    EXPECT_NEAR(GetTimeManager()->GetTimeSinceLevelLoad(), 0.0, 1e-9);
}

TEST_F(LevelLoadingTest, TheLoopLoadsARequestAtTheStartOfTheNextFrameBeforeScripts)
{
    Halvo::GameObject* gameObject = NewSceneGameObject("Script");
    ScriptBehaviour* script = new ScriptBehaviour();
    gameObject->AddComponent(script);
    // The script has to outlive the load it asks for, or the second frame would have nothing to
    // run.
    DontDestroyOnLoad(gameObject);
    std::vector<bool> levelSeen;
    script->m_OnUpdate = [&] {
        levelSeen.push_back(FindGameObject("Level1 Root") != nullptr);
        // Asks in the first frame alone; a request in the second frame too would leave the level
        // loading at the end.
        if (levelSeen.size() == 1)
            PlayerLoadLevel(1, false);
    };
    // The first frame finds no request, so Update sees no "Level1 Root", notes false and asks for
    // level 1. The second frame loads before it updates the scripts, so the same check notes true.
    PlayerLoop(false);
    EXPECT_TRUE(IsLoadingLevel());
    PlayerLoop(false);
    const std::vector<bool> expected = {false, true};
    EXPECT_EQ(levelSeen, expected);
    EXPECT_FALSE(IsLoadingLevel());
}

TEST_F(LevelLoadingTest, PauseSwitchesOnceAndTellsEveryGameObject)
{
    // Past the frames that follow a time reset.
    TimeManager* time = GetTimeManager();
    time->Update();
    time->Update();
    NewListener("Listener");
    ScreenManager& screen = GetScreenManager();
    // Both states are switched on beforehand, so that the pause has something to turn off.
    screen.SetAllowCursorLock(true);
    screen.SetCursorInWindow(true);

    // Each switch is called twice. The repeated call must send nothing, which leaves a single 1
    // and a single 0 in the list.
    SetPlayerPause(true);
    SetPlayerPause(true);
    EXPECT_TRUE(GetPlayerPause());
    EXPECT_FALSE(screen.GetCursorInWindow());
    EXPECT_FALSE(screen.GetAllowCursorLock());
    EXPECT_FALSE(screen.GetLockCursor());

    SetPlayerPause(false);
    SetPlayerPause(false);
    EXPECT_FALSE(GetPlayerPause());
    const std::vector<std::pair<std::string, int>> expected = {{"Listener", 1}, {"Listener", 0}};
    EXPECT_EQ(Heard("OnApplicationPause"), expected);

    // The first frame after resuming advances by the fixed 0.02 s, not by the time spent away.
    const double before = time->GetCurTime();
    time->Update();
    EXPECT_NEAR(time->GetCurTime() - before, 0.02, 1e-6);
}

TEST_F(LevelLoadingTest, TheQuitIsNotifiedAndCanBeCancelledByAScript)
{
    NewListener("Listener");
    ScreenManager& screen = GetScreenManager();
    // The cursor starts out in the opposite of the state the quit leaves behind, so both changes
    // can be seen.
    screen.SetShowCursor(false);
    screen.SetCursorInWindow(true);
    EXPECT_TRUE(NotifyPlayerQuit());
    EXPECT_TRUE(GetInputManager()->GetShouldQuit());
    EXPECT_TRUE(screen.GetShowCursor());
    EXPECT_FALSE(screen.GetCursorInWindow());
    EXPECT_EQ(Heard("OnApplicationQuit").size(), 1u);

    // The first half left the quit flag set and the cursor shown. Both are put back so that the
    // effect of the cancelled quit can be told from what came before it.
    GetInputManager()->SetShouldQuit(false);
    screen.SetShowCursor(false);
    NewListener("Canceller", kRecordingClassB);
    EXPECT_FALSE(NotifyPlayerQuit());
    // A cancelled quit leaves the cursor as the game had it.
    EXPECT_FALSE(screen.GetShowCursor());
    // The screen manager outlives the test: later tests expect the cursor shown.
    screen.SetShowCursor(true);
}

TEST_F(LevelLoadingTest, WithoutPlayerSettingsTheQuitGoesOnSilently)
{
    NewListener("Listener");
    // Just the slot is emptied, which is enough for the settings to be found as null. The quit
    // then goes ahead without the message, although a listener is there.
    GetManagerContext().m_Managers[ManagerContext::kPlayerSettings] = nullptr;
    EXPECT_TRUE(NotifyPlayerQuit());
    EXPECT_TRUE(Heard("OnApplicationQuit").empty());
}
