#pragma once
// Scene files whose objects disagree, written by the asset-file writer from live objects that are
// made to disagree only for the writing: a car cut down from the showcase's, with one fault each,
// an arm of three game objects one below the other whose lists leave out what they are given to,
// and scenes of one component class over a father cycle. The asset-file fuzz program keeps the
// car's and the arm's files in its corpus.
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace StoredSceneFixtures
{
// "Car" (a Transform, a Rigidbody and a box collider) and its child "Wheel Front Left" (a
// Transform and a WheelCollider), as the showcase stores them, with one fault.
enum CarFault
{
    // The wheel's game object lists only its Transform; its WheelCollider still names it.
    kWheelOmitsCollider,
    // The wheel's game object lists only its WheelCollider; its Transform still names it.
    kWheelOmitsTransform,
    // The wheel's WheelCollider names "Car" as its game object, which does not list it.
    kColliderNamesTheCar,
    // One byte: the wheel's component count 2 becomes 65538, which the reader refuses.
    kWheelComponentCountTooLarge,
    // The wheel's Transform is its own father.
    kWheelIsItsOwnFather,
    // "Car" and "Wheel Front Left" are each other's father and child.
    kCarAndWheelFatherEachOther,
    // As kWheelOmitsCollider, and the GameObject type stores "m_Component" as "vvctor" (one
    // byte): no game object's list is read, so every component is left out of its list.
    kNoComponentListReadable,
};

struct CarFixture
{
    CarFault fault;
    // Its file in the asset-file fuzz program's kept corpus.
    const char* corpusName;
};
extern const CarFixture kCarFixtures[7];

std::vector<UInt8> WriteCarScene(CarFault fault);

// How a stored game object's component list reads.
enum Listing
{
    kListsAll,
    // Its other components, not its Transform.
    kOmitsTransform,
    // Its Transform alone.
    kListsOnlyTransform,
    kListsNothing,
    // One byte: its component count grows by 65536, which the reader refuses.
    kCountRefused,
};

// "Arm" (a Transform, a Rigidbody and a BoxCollider) above "Upper Arm" above "Forearm" (a
// Transform and a BoxCollider each), each turned, scaled and moved so that every one has a world
// pose of its own, and each storing its list as the shape says.
const int kArmLength = 3;
extern const char* const kArmNames[kArmLength];
struct ArmShape
{
    Listing listings[kArmLength];
    // The GameObject type stores "m_Component" as "vvctor": no list is read at all.
    bool unreadableLists;
    // Its file in the asset-file fuzz program's kept corpus.
    const char* corpusName;
};
extern const ArmShape kArmShapes[7];

// The bones' world positions and rotations as written go to the vectors, when given.
std::vector<UInt8> WriteArmScene(const ArmShape& shape, std::vector<Vector3f>* positions = nullptr, std::vector<Quaternionf>* rotations = nullptr);

// A scene with a component of the class on a game object whose Transform is its own father, or
// on two game objects whose Transforms are each other's father.
std::vector<UInt8> WriteFatherCycleScene(int componentClassID, bool twoTransforms);

// Ends the process, naming what it waited for, when the scope is not left within the time: a
// load that never ends fails its test instead of hanging it.
class HangWatchdog
{
public:
    HangWatchdog(const std::string& what, double seconds);
    ~HangWatchdog();
    HangWatchdog(const HangWatchdog&) = delete;
    HangWatchdog& operator=(const HangWatchdog&) = delete;

private:
    std::mutex m_Mutex;
    std::condition_variable m_Done;
    bool m_Left = false;
    std::thread m_Thread;
};
}
