/*
 * Builds small trees of live game objects and turns each into the bytes of an asset file that
 * holds one chosen kind of broken link or component list. The three writers share an order: build
 * the objects, register them with the writer while their lists are intact, put the faults into the
 * live objects, build the bytes, then restore and destroy the objects. A refused component count
 * is the exception, as it is patched into the finished bytes. An empty result means that this
 * patch found no place to go. A watchdog thread ends the process if the work it guards does not
 * finish in time.
 */
#include "Tests/PlayerLoop/Support/StoredSceneFixtures.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Tests/Support/SceneSupport.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace StoredSceneFixtures
{
const CarFixture kCarFixtures[7] = {
    {kWheelOmitsCollider, "scene-game-object-omits-its-collider"},
    {kWheelOmitsTransform, "scene-game-object-omits-its-transform"},
    {kColliderNamesTheCar, "scene-collider-names-another-game-object"},
    {kWheelComponentCountTooLarge, "scene-component-count-too-large"},
    {kWheelIsItsOwnFather, "scene-transform-is-its-own-father"},
    {kCarAndWheelFatherEachOther, "scene-transforms-father-each-other"},
    {kNoComponentListReadable, "scene-no-component-list-readable"},
};

const char* const kArmNames[kArmLength] = {"Arm", "Upper Arm", "Forearm"};

// The three listings follow the order of kArmNames, father before child. The last shape keeps
// every list whole, because its fault lies in the stored GameObject type, which covers all three
// bones.
const ArmShape kArmShapes[7] = {
    {{kOmitsTransform, kListsAll, kListsAll}, false, "scene-arm-omits-its-transform"},
    {{kListsAll, kOmitsTransform, kListsAll}, false, "scene-upper-arm-omits-its-transform"},
    {{kOmitsTransform, kListsNothing, kListsNothing}, false, "scene-arm-omits-its-transform-above-empty-bones"},
    {{kOmitsTransform, kOmitsTransform, kOmitsTransform}, false, "scene-arm-and-bones-omit-their-transforms"},
    {{kCountRefused, kListsOnlyTransform, kListsAll}, false, "scene-arm-count-refused-above-a-bone-omitting-its-collider"},
    {{kListsOnlyTransform, kCountRefused, kListsNothing}, false, "scene-upper-arm-count-refused"},
    {{kListsAll, kListsAll, kListsAll}, true, "scene-arm-component-lists-unreadable"},
};

namespace
{
// Where the writer places the file; references inside it are relative to it.
const char* const kWriterPath = "fixtures/scene";

// Overwrites four bytes in the machine's own byte order. The caller must make sure that at + 4
// lies within the bytes, as nothing is checked here.
void PutInt(std::vector<UInt8>& bytes, size_t at, SInt32 value)
{
    std::memcpy(bytes.data() + at, &value, sizeof(value));
}

Halvo::Component* NewComponent(Halvo::GameObject& gameObject, int classID)
{
    Halvo::Component* component = static_cast<Halvo::Component*>(Object::Produce(classID));
    component->Reset();
    gameObject.AddComponent(component);
    return component;
}

// The transform is added before any other component, so callers can query it at once to set a
// father.
Halvo::GameObject* NewGameObjectWithTransform(const std::string& name, const Vector3f& position)
{
    Halvo::GameObject* gameObject = NewGameObject(name);
    static_cast<Transform*>(NewComponent(*gameObject, ClassID(Transform)))->SetLocalPosition(position);
    return gameObject;
}

// Live objects whose stored images are changed for the writing only: each is read back as it was
// before it is destroyed, so that the live world never holds the fault.
class FaultyImages
{
public:
    // The original is saved before the new image is read in. The object must stay alive until
    // Restore, since only its address is kept.
    void Replace(Object& object, const std::vector<UInt8>& image)
    {
        m_Originals.push_back(std::make_pair(&object, WriteObjectToBytes(object)));
        ReadObjectFromBytes(object, image);
    }
    // The image of a component with another game object link, which it stores first.
    void RelinkComponent(Halvo::Component& component, int gameObjectID)
    {
        std::vector<UInt8> image = WriteObjectToBytes(component);
        PutInt(image, 0, gameObjectID);
        Replace(component, image);
    }
    // The image of a transform with other children and another father, which it stores last.
    void RelinkTransform(Transform& transform, const std::vector<int>& children, int fatherID)
    {
        std::vector<UInt8> image = WriteObjectToBytes(transform);
        // The tail is a four-byte child count, eight bytes for each child and eight for the
        // father: 12 bytes without children, 20 with one. The count comes from the same live
        // transform as the image just written, so the two agree even if the transform was relinked
        // before.
        const size_t links = 4 + 8 * size_t(transform.GetChildrenCount()) + 8;
        image.resize(image.size() - links);
        StreamBuilder tail;
        tail.Int(SInt32(children.size()));
        for (int child : children)
            tail.Reference(child);
        tail.Reference(fatherID);
        image.insert(image.end(), tail.bytes.begin(), tail.bytes.end());
        Replace(transform, image);
    }
    void Restore()
    {
        // Newest first, so that an object replaced twice ends with its oldest image, the one
        // without a fault.
        for (auto it = m_Originals.rbegin(); it != m_Originals.rend(); ++it)
            ReadObjectFromBytes(*it->first, it->second);
        m_Originals.clear();
    }

private:
    std::vector<std::pair<Object*, std::vector<UInt8>>> m_Originals;
};

// Every game object, then its components in list order, under file IDs from 1; the lists are
// taken before any fault is written into them. Returns the file ID of each object by instance ID.
std::map<int, SInt32> AddInListOrder(AssetFileWriter& writer, const std::vector<Halvo::GameObject*>& gameObjects)
{
    // With the car scene the car gets 1, its transform, rigidbody and box collider 2 to 4, the
    // wheel 5, and its transform and wheel collider 6 and 7.
    std::map<int, SInt32> fileIDs;
    SInt32 fileID = 1;
    for (Halvo::GameObject* gameObject : gameObjects)
    {
        fileIDs[gameObject->GetInstanceID()] = fileID;
        writer.AddObject(*gameObject, fileID++);
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Halvo::Component* component = gameObject->GetComponentAtIndex(i);
            fileIDs[component->GetInstanceID()] = fileID;
            writer.AddObject(*component, fileID++);
        }
    }
    return fileIDs;
}

// One byte of the written file: the game object's component count, found by its list as stored
// (the count, then class ID, file index 0 and file ID of each component), grows by 65536, which
// the reader refuses. False when the list is not found.
bool RefuseComponentCount(std::vector<UInt8>& bytes, const Halvo::GameObject& gameObject, const std::map<int, SInt32>& fileIDs)
{
    // For a wheel with two components this makes seven integers, 28 bytes: the count 2, then three
    // integers for each component. The file IDs in it set the list apart from that of another game
    // object with the same classes.
    std::vector<SInt32> list = {gameObject.GetComponentCount()};
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        const Halvo::Component* component = gameObject.GetComponentAtIndex(i);
        // A component that was never registered makes at() throw, so the map must come from
        // AddInListOrder for the same objects.
        list.insert(list.end(), {component->GetClassID(), 0, fileIDs.at(component->GetInstanceID())});
    }
    std::vector<UInt8> pattern(list.size() * sizeof(SInt32));
    std::memcpy(pattern.data(), list.data(), pattern.size());
    std::vector<UInt8>::iterator at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    if (at == bytes.end())
        return false;
    // The third byte of a little-endian integer counts in steps of 65536, so a count of 2 is
    // stored as 65538. The file keeps its size and all its offsets.
    at[2] = 1;
    return true;
}

// The GameObject type as stored, with "m_Component" of type "vvctor": the converting reader then
// finds no list it can read.
void StoreUnreadableComponentLists(AssetFileWriter& writer, Halvo::GameObject& gameObject)
{
    TypeTree tree;
    GenerateTypeTree(gameObject, tree);
    if (TypeTree* list = FindAttributeInTypeTree(tree, "m_Component"))
        list->m_Type = "vvctor";
    // The type is stored once for the class, so one game object serves as the sample and the
    // change applies to every game object in the file.
    writer.SetType(ClassID(GameObject), tree);
}

// The entries of a game object's list that the listing keeps.
std::vector<std::pair<int, int>> ListedEntries(const Halvo::GameObject& gameObject, Listing listing)
{
    // Pairs of class ID and instance ID in list order. A listing that matches none of the three
    // cases below, such as kListsNothing, gives an empty result.
    std::vector<std::pair<int, int>> entries;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        const Halvo::Component* component = gameObject.GetComponentAtIndex(i);
        const bool transform = component->IsDerivedFrom(ClassID(Transform));
        if (listing == kListsAll || (listing == kOmitsTransform && !transform) || (listing == kListsOnlyTransform && transform))
            entries.push_back({component->GetClassID(), component->GetInstanceID()});
    }
    return entries;
}

void DestroyAll(const std::vector<Halvo::GameObject*>& gameObjects, FaultyImages& faults)
{
    // This has to come first: while two transforms father each other, both have a parent and the
    // loop below would find no root to destroy.
    faults.Restore();
    // A child's game object goes with its father's transform.
    std::vector<Halvo::GameObject*> roots;
    // The roots are collected before anything is destroyed, because destroying one also removes
    // its children, whose pointers are still in gameObjects. A game object without a transform
    // counts as a root.
    for (Halvo::GameObject* gameObject : gameObjects)
    {
        Transform* transform = gameObject->QueryComponent<Transform>();
        if (transform == nullptr || transform->GetParent() == nullptr)
            roots.push_back(gameObject);
    }
    for (Halvo::GameObject* root : roots)
        DestroyObject(root);
}
}

std::vector<UInt8> WriteCarScene(CarFault fault)
{
    Halvo::GameObject* car = NewGameObjectWithTransform("Car", Vector3f(0, 1, 0));
    NewComponent(*car, ClassID(Rigidbody));
    NewComponent(*car, ClassID(BoxCollider));
    Halvo::GameObject* wheel = NewGameObjectWithTransform("Wheel Front Left", Vector3f(0.5f, -0.4f, 0.8f));
    Transform* carTransform = car->QueryComponent<Transform>();
    Transform* wheelTransform = wheel->QueryComponent<Transform>();
    wheelTransform->SetParent(carTransform, 0);
    Halvo::Component* collider = NewComponent(*wheel, ClassID(WheelCollider));

    // The car first, as the showcase stores it: its transform's awakening loads the wheel's.
    std::vector<Halvo::GameObject*> gameObjects = {car, wheel};
    AssetFileWriter writer(kWriterPath);
    // The IDs are taken before the faults, so a component that a faulty list leaves out is still
    // written as an object of its own.
    const std::map<int, SInt32> fileIDs = AddInListOrder(writer, gameObjects);

    FaultyImages faults;
    const int carID = car->GetInstanceID();
    switch (fault)
    {
    case kNoComponentListReadable:
        StoreUnreadableComponentLists(writer, *car);
        // Besides the unreadable type, the wheel's own list leaves out its collider, so this scene
        // carries both faults.
        faults.Replace(*wheel, GameObjectBytes({{ClassID(Transform), wheelTransform->GetInstanceID()}}, 0, wheel->GetName(), 0, true));
        break;
    case kWheelOmitsCollider:
        faults.Replace(*wheel, GameObjectBytes({{ClassID(Transform), wheelTransform->GetInstanceID()}}, 0, wheel->GetName(), 0, true));
        break;
    case kWheelOmitsTransform:
        faults.Replace(*wheel, GameObjectBytes({{ClassID(WheelCollider), collider->GetInstanceID()}}, 0, wheel->GetName(), 0, true));
        break;
    case kColliderNamesTheCar:
        // The wheel's list still names the collider, so the two sides of the link disagree.
        faults.RelinkComponent(*collider, carID);
        break;
    case kWheelIsItsOwnFather:
        // The wheel gets no children and itself as father, while the car's transform is not
        // relinked.
        faults.RelinkTransform(*wheelTransform, {}, wheelTransform->GetInstanceID());
        break;
    case kCarAndWheelFatherEachOther:
        // Each transform becomes both the child and the father of the other, which leaves the
        // scene without a root.
        faults.RelinkTransform(*carTransform, {wheelTransform->GetInstanceID()}, wheelTransform->GetInstanceID());
        faults.RelinkTransform(*wheelTransform, {carTransform->GetInstanceID()}, carTransform->GetInstanceID());
        break;
    // Nothing changes in the live objects here; the count is patched once the bytes exist.
    case kWheelComponentCountTooLarge:
        break;
    }
    std::vector<UInt8> bytes = writer.Build();
    // The patch reads the wheel's live component list, so it must run before the objects are
    // destroyed.
    if (fault == kWheelComponentCountTooLarge && !RefuseComponentCount(bytes, *wheel, fileIDs))
        bytes.clear();
    DestroyAll(gameObjects, faults);
    return bytes;
}

// Either output pointer may be null. Otherwise one entry per bone is appended, father first, and
// whatever the vectors already hold stays in place.
std::vector<UInt8> WriteArmScene(const ArmShape& shape, std::vector<Vector3f>* positions, std::vector<Quaternionf>* rotations)
{
    std::vector<Halvo::GameObject*> arm;
    for (int i = 0; i < kArmLength; ++i)
    {
        // Position, angle and scale differ from bone to bone: the last one sits at (1, 3, 3) from
        // its father, turned by 1.0 radians and scaled by 1.0, while the first is turned by 0.4
        // and scaled by 1.5.
        Halvo::GameObject* bone = NewGameObjectWithTransform(kArmNames[i], Vector3f(0.5f * float(i), 1.0f + float(i), 3.0f));
        Transform* transform = bone->QueryComponent<Transform>();
        transform->SetLocalRotationSafe(AxisAngleToQuaternion(Normalize(Vector3f(1.0f, float(i), 2.0f)), 0.4f + 0.3f * float(i)));
        transform->SetLocalScale(Vector3f(1.5f - 0.25f * float(i), 1.5f - 0.25f * float(i), 1.5f - 0.25f * float(i)));
        // Only the first bone has a rigidbody and no father; each later one hangs from the bone
        // added just before it.
        if (i == 0)
            NewComponent(*bone, ClassID(Rigidbody));
        else
            transform->SetParent(arm.back()->QueryComponent<Transform>(), 0);
        NewComponent(*bone, ClassID(BoxCollider));
        arm.push_back(bone);
    }
    // The poses are read while all links are whole, so they describe the arm as it was before any
    // fault.
    for (Halvo::GameObject* bone : arm)
    {
        if (positions != nullptr)
            positions->push_back(bone->QueryComponent<Transform>()->GetPosition());
        if (rotations != nullptr)
            rotations->push_back(bone->QueryComponent<Transform>()->GetRotation());
    }
    AssetFileWriter writer(kWriterPath);
    const std::map<int, SInt32> fileIDs = AddInListOrder(writer, arm);
    if (shape.unreadableLists)
        StoreUnreadableComponentLists(writer, *arm.front());
    FaultyImages faults;
    for (int i = 0; i < kArmLength; ++i)
    {
        const Listing listing = shape.listings[i];
        // A full listing needs no change, and a refused count is made in the finished bytes below.
        if (listing != kListsAll && listing != kCountRefused)
            faults.Replace(*arm[i], GameObjectBytes(ListedEntries(*arm[i], listing), 0, arm[i]->GetName(), 0, true));
    }
    std::vector<UInt8> bytes = writer.Build();
    for (int i = 0; i < kArmLength; ++i)
    {
        // Once the bytes are cleared, a later search finds nothing either, so one failed patch
        // leaves the result empty.
        if (shape.listings[i] == kCountRefused && !RefuseComponentCount(bytes, *arm[i], fileIDs))
            bytes.clear();
    }
    DestroyAll(arm, faults);
    return bytes;
}

// Writes either two transforms that father each other or a single one that is its own father.
// Passing the Transform class ID adds no further component, since each game object already has its
// transform.
std::vector<UInt8> WriteFatherCycleScene(int componentClassID, bool twoTransforms)
{
    std::vector<Halvo::GameObject*> gameObjects;
    for (const char* name : {"First", "Second"})
    {
        // A single transform needs one pass only; the second name is then left unused.
        if (!twoTransforms && !gameObjects.empty())
            break;
        Halvo::GameObject* gameObject = NewGameObjectWithTransform(twoTransforms ? name : "Own Father", Vector3f(1, 2, 3));
        if (componentClassID != ClassID(Transform))
            NewComponent(*gameObject, componentClassID);
        gameObjects.push_back(gameObject);
    }
    AssetFileWriter writer(kWriterPath);
    AddInListOrder(writer, gameObjects);
    FaultyImages faults;
    // With one game object, first and second are the same transform, and only first is used.
    Transform* first = gameObjects.front()->QueryComponent<Transform>();
    Transform* second = gameObjects.back()->QueryComponent<Transform>();
    if (twoTransforms)
    {
        faults.RelinkTransform(*first, {second->GetInstanceID()}, second->GetInstanceID());
        faults.RelinkTransform(*second, {first->GetInstanceID()}, first->GetInstanceID());
    }
    else
    {
        faults.RelinkTransform(*first, {}, first->GetInstanceID());
    }
    const std::vector<UInt8> bytes = writer.Build();
    DestroyAll(gameObjects, faults);
    return bytes;
}

HangWatchdog::HangWatchdog(const std::string& what, double seconds)
{
    // The text and the time limit are captured by value, so the thread does not depend on the
    // constructor's arguments. It does use this object, which the join in the destructor keeps
    // alive long enough.
    m_Thread = std::thread([this, what, seconds]() {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // The condition is checked before waiting and after each wake-up, so a guard that is left
        // before the thread gets here is noticed, and a spurious wake-up does not end the wait.
        if (m_Done.wait_for(lock, std::chrono::duration<double>(seconds), [this]() { return m_Left; }))
            return;
        // Abort ends the whole process, as a loop stuck in another thread cannot be stopped from
        // here. The message is flushed first so that it is not lost.
        std::fprintf(stderr, "%s did not end within %g s\n", what.c_str(), seconds);
        std::fflush(stderr);
        std::abort();
    });
}

HangWatchdog::~HangWatchdog()
{
    {
        // The flag is set under the mutex so that the change cannot fall between the thread's
        // check and its wait. The inner block releases the mutex before the join; holding it would
        // keep the thread from waking and the join would never return.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Left = true;
    }
    m_Done.notify_all();
    m_Thread.join();
}
}
