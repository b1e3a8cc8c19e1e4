// Scenes whose stored objects disagree, loaded as a level change loads them and left by the next
// one: each disagreement is repaired with one line naming the objects, and nothing is read after
// it is freed (the sanitizer build runs these too) or walked for ever.
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/PlayerLoop/LevelLoading.h"
#include "Runtime/PlayerLoop/SaveAndLoadHelper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/PlayerLoop/Support/DataFolderTestSupport.h"
#include "Tests/PlayerLoop/Support/StoredSceneFixtures.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

using namespace LoadingTest;
using namespace StoredSceneFixtures;

namespace
{
// Generous: the sanitizer build loads many times slower.
const double kLoadSeconds = 120.0;

class SceneRepairTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        WriteStandardDataFolder();
        ASSERT_EQ(StartUp(), "");
    }

    // The scene as the next level, then the level after it: the error lines of the first change.
    std::vector<std::string> LoadAsLevel(const std::vector<UInt8>& scene, const std::string& fileName,
        const std::function<void()>& checkLoaded)
    {
        std::ofstream(AppendPathName(m_DataFolder, fileName).c_str(), std::ios::binary)
            .write(reinterpret_cast<const char*>(scene.data()), std::streamsize(scene.size()));
        LogCapture log;
        std::set<SInt32> ids;
        {
            HangWatchdog watchdog("Loading " + fileName, kLoadSeconds);
            DestroyWorld();
            GameReleaseLoadLevel(fileName, ids, true);
        }
        checkLoaded();
        std::vector<std::string> errors;
        for (const LoggedReport& report : log.Reports())
        {
            if (report.mode == kLogError)
                errors.push_back(report.message);
        }
        log.Clear();
        // The change that read the freed game objects before.
        DestroyWorld();
        GameReleaseLoadLevel("level0", ids, true);
        EXPECT_EQ(log.CountContaining("!objects.empty"), 0) << testing::PrintToString(log.Messages());
        return errors;
    }
};

int CountLive(int classID)
{
    return Object::FindAllDerivedObjects(classID, nullptr);
}

std::vector<UInt8> ReadKept(const std::string& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::vector<UInt8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}

// The car of the showcase, each fault as the kept corpus file has it and as the writer makes it
// now.
TEST_F(SceneRepairTest, ACarWhoseObjectsDisagreeLoadsRepairedAndGoesAgain)
{
    const std::string removed = " is not in that game object's component list. Removing it!";
    const struct
    {
        CarFault fault;
        // The error lines of the load, in order; a line of the reader's own is ignored.
        std::vector<std::string> lines;
        // Live WheelColliders and Transforms once loaded.
        int wheels;
        int transforms;
    } cases[] = {
        {kWheelOmitsCollider, {"The WheelCollider of game object 'Wheel Front Left'" + removed}, 0, 2},
        {kWheelOmitsTransform, {"The Transform of game object 'Wheel Front Left'" + removed}, 1, 1},
        {kColliderNamesTheCar,
            {"Failed to load component (WheelCollider)! Removing it! The game object 'Wheel Front Left' with file ID 5 in 'SCENE' goes on without "
             "entry 1 of its components, the object with file ID 7 in 'SCENE'.",
                "The WheelCollider of game object 'Car'" + removed},
            0, 2},
        // The reader refuses the game object's data from its list on: it keeps no name either.
        {kWheelComponentCountTooLarge, {"The Transform of game object ''" + removed, "The WheelCollider of game object ''" + removed}, 0, 1},
        {kWheelIsItsOwnFather, {"The fathers of transform 'Wheel Front Left' form a cycle. It becomes a root."}, 1, 2},
        {kCarAndWheelFatherEachOther, {"The fathers of transform 'Wheel Front Left' form a cycle. It becomes a root."}, 1, 2},
        // The car's transform goes after the wheel has moved out from under it.
        {kNoComponentListReadable,
            {"The Transform of game object 'Car'" + removed + " Its child 'Wheel Front Left' is kept as a root.",
                "The Transform of game object 'Wheel Front Left'" + removed, "The Rigidbody of game object 'Car'" + removed,
                "The BoxCollider of game object 'Car'" + removed, "The WheelCollider of game object 'Wheel Front Left'" + removed},
            0, 0},
    };
    const char* update = std::getenv("HALVO_UPDATE_GOLDENS");
    for (const auto& c : cases)
    {
        const CarFixture& fixture = kCarFixtures[c.fault];
        SCOPED_TRACE(fixture.corpusName);
        const std::vector<UInt8> written = WriteCarScene(c.fault);
        ASSERT_FALSE(written.empty());
        const std::string kept = SourceTreePath(std::string("Fuzz/PlayerLoop/corpus/serialized_file/") + fixture.corpusName);
        if (update != nullptr && std::strcmp(update, "1") == 0)
            std::ofstream(kept.c_str(), std::ios::binary).write(reinterpret_cast<const char*>(written.data()), std::streamsize(written.size()));
        const std::vector<UInt8> keptBytes = ReadKept(kept);
        ASSERT_FALSE(keptBytes.empty()) << "run with HALVO_UPDATE_GOLDENS=1 to write " << kept;

        const std::pair<const char*, const std::vector<UInt8>*> scenes[] = {{"written", &written}, {"kept", &keptBytes}};
        for (const auto& scene : scenes)
        {
            SCOPED_TRACE(scene.first);
            const std::string sceneName = std::string(fixture.corpusName) + "-" + scene.first;
            const std::vector<std::string> errors = LoadAsLevel(*scene.second, sceneName, [&]() {
                EXPECT_EQ(CountLive(ClassID(WheelCollider)), c.wheels);
                EXPECT_EQ(CountLive(ClassID(Transform)), c.transforms);
                // Every component left is listed by the game object it names.
                std::vector<Object*> components;
                Object::FindObjectsOfType(ClassID(Component), &components);
                for (Object* object : components)
                {
                    Halvo::Component* component = static_cast<Halvo::Component*>(object);
                    Halvo::GameObject* gameObject = component->GetGameObjectPtr();
                    EXPECT_TRUE(gameObject == nullptr || gameObject->ListsComponent(*component)) << component->GetClassName();
                }
                // Every hierarchy left ends.
                std::vector<Object*> transforms;
                Object::FindObjectsOfType(ClassID(Transform), &transforms);
                for (Object* transform : transforms)
                    EXPECT_LE(GetTransformDepth(*static_cast<Transform*>(transform)), 1);
            });
            std::vector<std::string> repairs;
            for (const std::string& error : errors)
            {
                if (error.find("Removing it!") != std::string::npos || error.find("form a cycle") != std::string::npos)
                    repairs.push_back(ReplaceAll(error, sceneName, "SCENE"));
            }
            EXPECT_EQ(repairs, c.lines) << testing::PrintToString(errors);
        }
    }
}

namespace
{
// What an arm's bone lists once loaded: its components that its stored list names and the reader
// could read.
bool Lists(const ArmShape& shape, int bone, bool transform)
{
    if (shape.unreadableLists)
        return false;
    switch (shape.listings[bone])
    {
    case kListsAll:
        return true;
    case kOmitsTransform:
        return !transform;
    case kListsOnlyTransform:
        return transform;
    default:
        return false;
    }
}

// The reader refuses a game object's data from its list on: it keeps no name either.
std::string LoadedName(const ArmShape& shape, int bone)
{
    return shape.listings[bone] == kCountRefused ? std::string() : std::string(kArmNames[bone]);
}

const float kPoseTolerance = 1e-4f;
}

// The arm of three, each shape as the kept corpus file has it and as the writer makes it now.
// Every component that its game object's list leaves out goes, with one line; no game object goes
// with it; each transform that stays hangs below the nearest one above it that stays, where it
// stood in the world; and the line of a transform that goes names the child it kept.
TEST_F(SceneRepairTest, AComponentLeftOutOfItsListGoesAloneAndTheHierarchyBelowItStays)
{
    const char* update = std::getenv("HALVO_UPDATE_GOLDENS");
    for (const ArmShape& shape : kArmShapes)
    {
        SCOPED_TRACE(shape.corpusName);
        std::vector<Vector3f> positions;
        std::vector<Quaternionf> rotations;
        const std::vector<UInt8> written = WriteArmScene(shape, &positions, &rotations);
        ASSERT_FALSE(written.empty());
        ASSERT_EQ(positions.size(), size_t(kArmLength));
        const std::string kept = SourceTreePath(std::string("Fuzz/PlayerLoop/corpus/serialized_file/") + shape.corpusName);
        if (update != nullptr && std::strcmp(update, "1") == 0)
            std::ofstream(kept.c_str(), std::ios::binary).write(reinterpret_cast<const char*>(written.data()), std::streamsize(written.size()));
        const std::vector<UInt8> keptBytes = ReadKept(kept);
        ASSERT_FALSE(keptBytes.empty()) << "run with HALVO_UPDATE_GOLDENS=1 to write " << kept;

        int unlisted = 0;
        for (int bone = 0; bone < kArmLength; ++bone)
            unlisted += (Lists(shape, bone, true) ? 0 : 1) + (Lists(shape, bone, false) ? 0 : bone == 0 ? 2 : 1);

        const std::pair<const char*, const std::vector<UInt8>*> scenes[] = {{"written", &written}, {"kept", &keptBytes}};
        for (const auto& scene : scenes)
        {
            SCOPED_TRACE(scene.first);
            const std::vector<std::string> errors = LoadAsLevel(*scene.second, std::string(shape.corpusName) + "-" + scene.first, [&]() {
                Transform* keptAbove = nullptr;
                for (int bone = 0; bone < kArmLength; ++bone)
                {
                    SCOPED_TRACE(kArmNames[bone]);
                    ASSERT_EQ(CountLiveNamed(ClassID(GameObject), LoadedName(shape, bone)), 1);
                    Halvo::GameObject* gameObject = FindGameObject(LoadedName(shape, bone));
                    Transform* transform = gameObject->QueryComponent<Transform>();
                    EXPECT_EQ(transform != nullptr, Lists(shape, bone, true));
                    EXPECT_EQ(gameObject->QueryComponent<BoxCollider>() != nullptr, Lists(shape, bone, false));
                    if (transform == nullptr)
                        continue;
                    EXPECT_EQ(transform->GetParent(), keptAbove);
                    const Vector3f position = transform->GetPosition();
                    EXPECT_LT(Magnitude(position - positions[size_t(bone)]), kPoseTolerance)
                        << position.x << " " << position.y << " " << position.z;
                    EXPECT_GT(std::fabs(Dot(transform->GetRotation(), rotations[size_t(bone)])), 1.0f - kPoseTolerance);
                    keptAbove = transform;
                }
                // Every component left is listed by the game object it names, and nothing else is.
                std::vector<Object*> components;
                Object::FindObjectsOfType(ClassID(Component), &components);
                for (Object* object : components)
                {
                    Halvo::Component* component = static_cast<Halvo::Component*>(object);
                    Halvo::GameObject* gameObject = component->GetGameObjectPtr();
                    EXPECT_TRUE(gameObject != nullptr && gameObject->ListsComponent(*component)) << component->GetClassName();
                }
            });
            std::vector<std::string> removals;
            for (const std::string& error : errors)
            {
                if (error.find("Removing it!") != std::string::npos)
                    removals.push_back(error);
            }
            EXPECT_EQ(int(removals.size()), unlisted) << testing::PrintToString(errors);
            // The line of a transform that goes names the child that stays in its place.
            for (int bone = 0; bone + 1 < kArmLength; ++bone)
            {
                if (Lists(shape, bone, true))
                    continue;
                const std::string subject = "The Transform of game object '" + LoadedName(shape, bone) + "'";
                const std::string child = "'" + LoadedName(shape, bone + 1) + "'";
                int naming = 0;
                for (const std::string& removal : removals)
                    naming += removal.compare(0, subject.size(), subject) == 0 && removal.find("Its child", subject.size()) != std::string::npos
                        && removal.find(child, subject.size()) != std::string::npos;
                EXPECT_EQ(naming, 1) << subject << " " << testing::PrintToString(removals);
            }
        }
    }
}

namespace
{
// A component stored in one scene file whose game object, "Owner", is stored in another and lists
// it: both files agree, each with an external reference to the other. With oldOwnerListsIt,
// "Old Owner" of the component's own file lists it as well.
struct CrossFileCase
{
    int componentScene;
    int ownerScene;
    int classID;
    const char* className;
    bool oldOwnerListsIt;
};

std::ostream& operator<<(std::ostream& out, const CrossFileCase& c)
{
    return out << c.className << " of " << DataFolderBuilder::SceneFileName(c.componentScene) << " on a game object of "
               << DataFolderBuilder::SceneFileName(c.ownerScene) << (c.oldOwnerListsIt ? ", listed by its old owner too" : "");
}

std::vector<CrossFileCase> CrossFileCases()
{
    std::vector<CrossFileCase> cases;
    const std::pair<int, int> directions[] = {{0, 1}, {0, 2}, {1, 0}};
    for (const auto& direction : directions)
    {
        const std::pair<int, const char*> classes[] = {
            {ClassID(Camera), "Camera"}, {ClassID(BoxCollider), "BoxCollider"}, {ClassID(AudioListener), "AudioListener"}, {ClassID(MonoBehaviour), "MonoBehaviour"}};
        for (const auto& componentClass : classes)
        {
            for (bool oldOwnerListsIt : {false, true})
                cases.push_back(CrossFileCase{direction.first, direction.second, componentClass.first, componentClass.second, oldOwnerListsIt});
        }
    }
    return cases;
}

// Three scenes, "Startup", "Menu" and "Match", each with a game object of its own, and the player's
// level loading.
class CrossFileSceneTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        gLoadLevel = LevelLoading();
        m_Builder.reset(new DataFolderBuilder(m_DataFolder));
        for (const char* name : {"Assets/Startup.scene", "Assets/Menu.scene", "Assets/Match.scene"})
            m_Builder->AddScene(name);
        for (int scene = 0; scene < 3; ++scene)
            m_Builder->AddSceneObject(scene, *NewSceneGameObject(StaysName(scene)));
    }

    void TearDown() override
    {
        m_Builder.reset();
        gLoadLevel = LevelLoading();
        DataFolderTest::TearDown();
    }

    static std::string StaysName(int scene) { return "Stays in " + DataFolderBuilder::SceneFileName(scene); }

    // The first writing gives every object its file; the second stores the references into files
    // written after the referring one.
    void WriteAcrossFiles()
    {
        for (int writing = 0; writing < 2; ++writing)
        {
            std::string error;
            ASSERT_TRUE(m_Builder->Write(&error)) << error;
        }
    }

    // The start-up scene, then the two level changes; check runs after each with the level up.
    void PlayThroughTheLevels(const std::function<void(int)>& check)
    {
        ASSERT_EQ(StartUp(), "");
        for (int level = 0; level < 3; ++level)
        {
            SCOPED_TRACE(level);
            if (level > 0)
                gLoadLevel.LoadLevel(level, DataFolderBuilder::SceneFileName(level));
            EXPECT_EQ(CountLiveNamed(ClassID(GameObject), StaysName(level)), 1);
            check(level);
        }
    }

    // The lines of the links cut, in order.
    static std::vector<std::string> CutLinks(const LogCapture& log)
    {
        std::vector<std::string> cuts;
        for (const std::string& message : log.Messages())
        {
            if (message.find("another file: the objects of a scene belong to one file. The link is cut.") != std::string::npos)
                cuts.push_back(message);
        }
        return cuts;
    }

    std::unique_ptr<DataFolderBuilder> m_Builder;
};

class CrossFileOwnerTest : public CrossFileSceneTest, public testing::WithParamInterface<CrossFileCase>
{
protected:
    void SetUp() override
    {
        CrossFileSceneTest::SetUp();
        const CrossFileCase& c = GetParam();
        Halvo::GameObject* oldOwner = NewSceneGameObject("Old Owner");
        Halvo::GameObject* owner = NewSceneGameObject("Owner");
        Halvo::Component* component = static_cast<Halvo::Component*>(NewObject(c.classID, std::string()));
        // The old owner lists it only for the writing: its own list comes back before it goes.
        const std::vector<UInt8> oldOwnerAlone = WriteObjectToBytes(*oldOwner);
        if (c.oldOwnerListsIt)
            oldOwner->AddComponent(component);
        owner->AddComponent(component);
        // Held by its own file first, so that its new owner's file leaves it out.
        m_Builder->AddSceneObject(c.componentScene, *component);
        m_Builder->AddSceneObject(c.componentScene, *oldOwner);
        m_Builder->AddSceneObject(c.ownerScene, *owner);
        WriteAcrossFiles();
        ReadObjectFromBytes(*oldOwner, oldOwnerAlone);
        m_Builder->DestroyObjects();
    }
};

// Nothing a repair set keeps a component past a level change, every component left belongs to a
// live game object that lists it, or to none, and "Owner" has none of the class.
void ExpectNoComponentOwnedAcrossFiles(int classID)
{
    std::vector<Object*> components;
    Object::FindObjectsOfType(ClassID(Component), &components);
    for (Object* object : components)
    {
        Halvo::Component* component = static_cast<Halvo::Component*>(object);
        EXPECT_EQ(component->GetHideFlags() & kDontDestroyOnLevelLoad, 0) << component->GetClassName();
        Halvo::GameObject* gameObject = component->GetGameObjectPtr();
        EXPECT_TRUE(gameObject == nullptr || gameObject->ListsComponent(*component)) << component->GetClassName();
    }
    if (Halvo::GameObject* owner = FindGameObject("Owner"))
    {
        EXPECT_EQ(owner->CountDerivedComponents(classID), 0);
    }
}
}

// The start-up scene and two level changes, the way the player goes through them: each file cuts
// its end of the link as it is read, with a line naming both ends, so that neither end is ever
// tied to an object of another scene, and the component goes with the scene of its own file.
TEST_P(CrossFileOwnerTest, TheLinkIsCutAtLoadFromEachEndWithALineNamingBoth)
{
    const CrossFileCase& c = GetParam();
    const std::string componentFile = DataFolderBuilder::SceneFileName(c.componentScene);
    const std::string ownerFile = DataFolderBuilder::SceneFileName(c.ownerScene);
    const std::string className = c.className;
    LogCapture log;
    PlayThroughTheLevels([&](int level) {
        ExpectNoComponentOwnedAcrossFiles(c.classID);
        // The component lives exactly as long as the scene of its file, on no game object.
        std::vector<Object*> components;
        Object::FindObjectsOfType(c.classID, &components);
        ASSERT_EQ(components.size(), level == c.componentScene ? 1u : 0u);
        if (!components.empty())
        {
            EXPECT_EQ(static_cast<Halvo::Component*>(components[0])->GetGameObjectPtr(), nullptr);
        }
    });
    EXPECT_EQ(log.CountContaining("!objects.empty"), 0) << testing::PrintToString(log.Messages());

    // One line from each end, each naming both files and the component's class.
    const std::vector<std::string> cuts = CutLinks(log);
    ASSERT_EQ(cuts.size(), 2u) << testing::PrintToString(log.Messages());
    for (const std::string& line : cuts)
    {
        EXPECT_NE(line.find("'" + componentFile + "'"), std::string::npos) << line;
        EXPECT_NE(line.find("'" + ownerFile + "'"), std::string::npos) << line;
        EXPECT_NE(line.find(className), std::string::npos) << line;
    }
    // The file read first cuts first.
    const std::string componentEnd = "The " + className + " with file ID ";
    const std::string ownerEnd = "The GameObject 'Owner' with file ID ";
    const std::string& componentLine = cuts[c.componentScene < c.ownerScene ? 0 : 1];
    const std::string& ownerLine = cuts[c.componentScene < c.ownerScene ? 1 : 0];
    EXPECT_EQ(componentLine.compare(0, componentEnd.size(), componentEnd), 0) << componentLine;
    EXPECT_NE(componentLine.find("'m_GameObject'"), std::string::npos) << componentLine;
    EXPECT_EQ(ownerLine.compare(0, ownerEnd.size(), ownerEnd), 0) << ownerLine;
    EXPECT_NE(ownerLine.find("'m_Component'"), std::string::npos) << ownerLine;
    EXPECT_EQ(log.CountContaining("Failed to load component (" + className + ")! Removing it!"), c.oldOwnerListsIt ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(SceneRepair, CrossFileOwnerTest, testing::ValuesIn(CrossFileCases()));

// A transform of "mainData" whose father is a transform of "level0", which lists it: each file
// cuts its end of the link as it is read, so the child starts as a root and goes with its own
// scene, and the father never lists a child of another scene.
TEST_F(CrossFileSceneTest, ATransformWhoseFatherIsOfAnotherFileBecomesARoot)
{
    Halvo::GameObject* father = NewSceneGameObject("Father");
    Halvo::GameObject* child = NewSceneGameObject("Child", father);
    child->QueryComponent<Transform>()->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    // Held by "mainData" first, so that the father's scene leaves the child out.
    m_Builder->AddSceneObject(0, *child);
    m_Builder->AddSceneObject(1, *father);
    WriteAcrossFiles();
    m_Builder->DestroyObjects();

    LogCapture log;
    PlayThroughTheLevels([&](int level) {
        Halvo::GameObject* loadedChild = FindGameObject("Child");
        Halvo::GameObject* loadedFather = FindGameObject("Father");
        ASSERT_EQ(loadedChild != nullptr, level == 0);
        ASSERT_EQ(loadedFather != nullptr, level == 1);
        if (loadedChild != nullptr)
        {
            EXPECT_EQ(loadedChild->QueryComponent<Transform>()->GetParent(), nullptr);
        }
        if (loadedFather != nullptr)
        {
            EXPECT_EQ(loadedFather->QueryComponent<Transform>()->GetChildrenCount(), 0);
        }
    });
    const std::vector<std::string> cuts = CutLinks(log);
    ASSERT_EQ(cuts.size(), 2u) << testing::PrintToString(log.Messages());
    const std::string childEnd = "The Transform with file ID ";
    EXPECT_EQ(cuts[0].compare(0, childEnd.size(), childEnd), 0) << cuts[0];
    EXPECT_NE(cuts[0].find("'m_Father' the Transform with file ID"), std::string::npos) << cuts[0];
    EXPECT_NE(cuts[1].find("'m_Children' the Transform with file ID"), std::string::npos) << cuts[1];
    for (const std::string& line : cuts)
    {
        EXPECT_NE(line.find("'mainData'"), std::string::npos) << line;
        EXPECT_NE(line.find("'level0'"), std::string::npos) << line;
    }
}
