#pragma once
// Scene files whose objects disagree, written by the asset-file writer from live objects that are
// made to disagree only for the writing: a car cut down from the showcase's, with one fault each,
// and scenes of one component class over a father cycle. The asset-file fuzz program keeps the
// car's files in its corpus.
#include "Runtime/Serialize/SerializeTypes.h"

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
};

struct CarFixture
{
    CarFault fault;
    // Its file in the asset-file fuzz program's kept corpus.
    const char* corpusName;
};
extern const CarFixture kCarFixtures[6];

std::vector<UInt8> WriteCarScene(CarFault fault);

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
