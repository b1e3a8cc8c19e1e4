#pragma once
// The game's scripts among real bodies: the frame managers with the physics steps of the player
// loop, the game's tags and finger layer registered, and a pitch seen from above by the main
// camera of a portrait screen, with touches coming from the host one frame at a time.
#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"
#include "Runtime/Input/iPhoneInput.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Game/Scripts/Support/GameScriptTest.h"

#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class BoxCollider;
class Camera;
class InputManager;
class RenderManager;

// Game scripts on bodies of a physics scene, stepped by the frame as the player steps it.
class GamePhysicsTest : public GameScriptTest
{
protected:
    explicit GamePhysicsTest(KitBackEndFactory* backEnd) : m_BackEnd(backEnd) {}
    void SetUp() override;
    // What the game's scripts make (pieces, handles, one-shot sounds) goes first, then the scene's
    // bodies with their world, then the frame managers.
    void TearDown() override;

    ScopedPhysics& Physics() { return *m_Physics; }
    // A game object at the position, with a component of the class.
    template <class T>
    T* NewWith(const std::string& name, const Vector3f& position)
    {
        return AddComponentTo<T>(*m_Physics->NewTransform(name, position));
    }
    static void Tag(Object& component, const char* tag);

    // Live game objects of that name, in the order they were made.
    static std::vector<Halvo::GameObject*> Named(const std::string& name);
    // Behaviours of the game's class on active game objects, in the order they were made.
    static std::vector<MonoBehaviour*> ActiveBehaviours(const char* className);

private:
    KitBackEndFactory* m_BackEnd;
    std::unique_ptr<ScopedPhysics> m_Physics;
};

// A pitch of kPitchTestWidth by kPitchTestLength on the finger layer, its top at height 0, under a
// camera looking straight down from kPitchTestCameraHeight with the pitch's far end at the top of
// the 320 x 480 screen; a ball on the centre spot; an inactive piece template and the spawner
// cloning it.
const float kPitchTestWidth = 6.0f;
const float kPitchTestLength = 9.0f;
const float kPitchTestCameraHeight = 10.0f;
const float kPitchTestBallRadius = 0.25f;
const float kPitchTestPieceRadius = 0.3f;

class PitchSceneTest : public GamePhysicsTest
{
protected:
    PitchSceneTest();
    void SetUp() override;
    void TearDown() override;

    // Touches of the host, each named by a number of the test's own.
    iphone::PlatformTouch Began(int finger, const Vector3f& world);
    iphone::PlatformTouch MovedTo(int finger, const Vector3f& world);
    iphone::PlatformTouch Lifted(int finger);
    iphone::PlatformTouch Cancelled(int finger);
    // A touch at a point of the window (origin top left), which may lie off the screen.
    iphone::PlatformTouch BeganAtWindowPoint(int finger, float x, float y);
    iphone::PlatformTouch MovedToWindowPoint(int finger, float x, float y);

    // One frame of the player: the host reports the fingers that changed (every finger still
    // down is reported as down), then input, scripts and physics run on the fixed clock.
    void TouchFrame(std::initializer_list<iphone::PlatformTouch> changed);
    void Frames(int count);

    // The clones of the template in the scene, and the handles.
    static std::vector<MonoBehaviour*> Pieces();
    static std::vector<Halvo::GameObject*> Handles();

    Camera* m_Camera = nullptr;
    BoxCollider* m_Pitch = nullptr;
    Rigidbody* m_Ball = nullptr;
    MonoBehaviour* m_Template = nullptr;
    MonoBehaviour* m_Spawner = nullptr;

private:
    Vector2f WindowPoint(const Vector3f& world) const;
    iphone::PlatformTouch At(int finger, int phase, const Vector2f& window);

    RenderManager* m_Render = nullptr;
    InputManager* m_Input = nullptr;
    std::set<iphone::TouchIdentity> m_Down;
    std::map<int, Vector2f> m_LastPoint;
};
