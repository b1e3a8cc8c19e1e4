/*
 * Builds the scene the game's scripts are tested in and plays fingers on it. GamePhysicsTest puts
 * a physics scene and the player loop's own physics steps under the script fixture; PitchSceneTest
 * adds managers, camera, pitch, ball, piece template and spawner. A test makes touches with Began,
 * MovedTo or Lifted, which turn world points into window points and remember the last one per
 * finger, then passes them to TouchFrame, which feeds the input and runs one frame.
 */
#include "Runtime/PlayerLoop/PlayerLoopTestSeams.h"
#include "Tests/Game/Scripts/Support/PitchSceneTest.h"
#include "PlatformDependent/iPhonePlayer/iPhoneMouseSimulation.h"

#include "Game/GameTexts.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputScreen.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Utilities/Quaternion.h"

#include <algorithm>
#include <cmath>

namespace
{
// The finger layer of the game's scenes.
const int kPitchTestFingerLayer = 8;
const float kPitchTestScreenWidth = 320.0f;
const float kPitchTestScreenHeight = 480.0f;

void RegisterPitchTestTagsAndLayers()
{
    // A negative lookup means the name is not registered yet, so a later test's setup adds nothing
    // twice. MainCamera stands for the whole default set here.
    if (StringToTag("MainCamera") < 0)
        RegisterDefaultTagsAndLayerMasks();
    const char* const tags[] = {GameTexts::kBallTag, GameTexts::kFirstImpactTag, GameTexts::kSecondImpactTag};
    for (unsigned i = 0; i < sizeof(tags) / sizeof(tags[0]); ++i)
    {
        // A tag's number follows its place in the list, the first user tag plus 0, 1 or 2, so
        // reordering the list renumbers the tags.
        if (StringToTag(tags[i]) < 0)
            RegisterTag(unsigned(kFirstUserTag) + i, tags[i]);
    }
    if (StringToLayer(GameTexts::kFingerLayer) < 0)
        RegisterLayer(kPitchTestFingerLayer, GameTexts::kFingerLayer);
}

// Sorted by falling instance ID. The callers insert their matches at the front of a second list,
// which turns the order round: IDs 12, 10, 8 come out as 8, 10, 12.
std::vector<Object*> LiveObjectsOf(int classID)
{
    std::vector<Object*> found;
    Object::FindObjectsOfType(classID, &found);
    std::sort(found.begin(), found.end(), [](Object* a, Object* b) { return a->GetInstanceID() > b->GetInstanceID(); });
    return found;
}
}

void GamePhysicsTest::SetUp()
{
    GameScriptTest::SetUp();
    RegisterPitchTestTagsAndLayers();
    m_Physics.reset(new ScopedPhysics(m_BackEnd));
    // The frame steps the bodies as the player's does.
    PlayerLoopServices& services = TestSeams::GetPlayerLoopServices();
    // The services are held by reference, so these assignments change what the next frame calls.
    // The other entries stay as the base fixture left them.
    services.physicsFixedUpdate = TestSeams::GetDefaultPlayerLoopServices().physicsFixedUpdate;
    services.physicsDynamicUpdate = TestSeams::GetDefaultPlayerLoopServices().physicsDynamicUpdate;
    services.resetInterpolatedTransforms = TestSeams::GetDefaultPlayerLoopServices().resetInterpolatedTransforms;
}

void GamePhysicsTest::TearDown()
{
    // What the scripts made goes while the physics scene its bodies and joints live in is there.
    const std::string madeByScripts[] = {"Piece(Clone)", std::string("Piece(Clone)") + GameTexts::kHandleSuffix, "One shot audio"};
    for (const std::string& name : madeByScripts)
    {
        // Named returns a list of its own, so destroying objects does not disturb the loop, and
        // the next name is looked up after these are gone.
        for (Halvo::GameObject* made : Named(name))
            DestroyObject(made);
    }
    m_Physics.reset();
    GameScriptTest::TearDown();
}

void GamePhysicsTest::Tag(Object& component, const char* tag)
{
    // The object has to be a component, as the cast does not check it, and the tag has to be
    // registered: an unknown name looks up as a negative number.
    static_cast<Halvo::Component&>(component).GetGameObject().SetTag(unsigned(StringToTag(tag)));
}

std::vector<Halvo::GameObject*> GamePhysicsTest::Named(const std::string& name)
{
    std::vector<Halvo::GameObject*> named;
    for (Object* object : LiveObjectsOf(ClassID(GameObject)))
    {
        if (object->GetName() == name)
            named.insert(named.begin(), static_cast<Halvo::GameObject*>(object));
    }
    return named;
}

std::vector<MonoBehaviour*> GamePhysicsTest::ActiveBehaviours(const char* className)
{
    std::vector<MonoBehaviour*> found;
    for (Object* object : LiveObjectsOf(ClassID(MonoBehaviour)))
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
        MonoScript* script = behaviour->GetScript();
        // The null checks stand before the calls that need a script and a game object. Inactive
        // objects are skipped, which keeps the piece template out of Pieces.
        if (script != nullptr && script->GetScriptClassName() == className && behaviour->GetGameObjectPtr() != nullptr
            && behaviour->GetGameObject().IsActive())
            found.insert(found.begin(), behaviour);
    }
    return found;
}

PitchSceneTest::PitchSceneTest() : GamePhysicsTest(&CreateBulletSDK)
{
}

void PitchSceneTest::SetUp()
{
    // The base comes first because Physics() dereferences a pointer that is null until the base
    // has set it.
    GamePhysicsTest::SetUp();
    m_Render = static_cast<RenderManager*>(Object::Produce(ClassID(RenderManager)));
    GetManagerContext().m_Managers[ManagerContext::kRenderManager] = m_Render;
    m_Render->SetWindowRect(Rectf(0.0f, 0.0f, kPitchTestScreenWidth, kPitchTestScreenHeight), nullptr);
    m_Input = static_cast<InputManager*>(Object::Produce(ClassID(InputManager)));
    GetManagerContext().m_Managers[ManagerContext::kInputManager] = m_Input;
    SetInputScreenHooks(nullptr);
    // Touch slots as at load, whatever earlier tests left in them.
    for (iphone::Touch& slot : iphone::gTouches)
        slot = iphone::Touch();
    InputInit();

    // Looking straight down, the far end of the pitch (+z) at the top of the screen.
    Transform* eye = Physics().NewTransform("Main Camera", Vector3f(0.0f, kPitchTestCameraHeight, 0.0f));
    // A quarter turn about x takes the forward axis from +z to -y and the up axis from +y to +z.
    eye->SetRotation(AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), float(M_PI / 2.0)));
    m_Camera = AddComponentTo<Camera>(*eye);
    Tag(*m_Camera, "MainCamera");

    // One unit high and centred at -0.5, the box has its top at 0, so a ball whose centre is at
    // its radius, 0.25, just touches it.
    m_Pitch = NewWith<BoxCollider>("Pitch", Vector3f(0.0f, -0.5f, 0.0f));
    m_Pitch->SetSize(Vector3f(kPitchTestWidth, 1.0f, kPitchTestLength));
    m_Pitch->GetGameObject().SetLayer(kPitchTestFingerLayer);

    m_Ball = Physics().NewBody("Ball", Vector3f(0.0f, kPitchTestBallRadius, 0.0f));
    SphereCollider* shell = AddComponentTo<SphereCollider>(*m_Ball->QueryComponent<Transform>());
    shell->SetRadius(kPitchTestBallRadius);
    Tag(*m_Ball, GameTexts::kBallTag);

    SphereCollider* piece = NewWith<SphereCollider>("Piece", Vector3f(0.0f, -20.0f, 0.0f));
    piece->SetRadius(kPitchTestPieceRadius);
    Tag(*piece, GameTexts::kFirstImpactTag);
    m_Template = &AddGameScript(piece->GetGameObject(), "FingerPlayer");
    // Deactivated after its script is added. The spawner still refers to the script on this
    // inactive object as its prefab.
    piece->GetGameObject().Deactivate(Halvo::kNormalDeactivate);

    m_Spawner = &AddGameScript(*GameObject("Spawner"), "FingerPlayerSpawner");
    SetObject(*m_Spawner, "playerPrefab", m_Template);
    SetObject(*m_Spawner, "pitch", m_Pitch);
}

void PitchSceneTest::TearDown()
{
    // Input stops first, then the base removes scripts and bodies while both managers still exist;
    // the managers and their context slots go last.
    InputShutdown();
    GamePhysicsTest::TearDown();
    SetInputScreenHooks(nullptr);
    DestroyObject(m_Input);
    GetManagerContext().m_Managers[ManagerContext::kInputManager] = nullptr;
    DestroyObject(m_Render);
    GetManagerContext().m_Managers[ManagerContext::kRenderManager] = nullptr;
}

Vector2f PitchSceneTest::WindowPoint(const Vector3f& world) const
{
    const Vector3f screen = m_Camera->WorldToScreenPoint(world);
    // Screen y grows upwards and window y downwards. The centre spot lies at y 240 in both, while
    // a point at screen y 400 becomes window y 80.
    return Vector2f(screen.x, kPitchTestScreenHeight - screen.y);
}

iphone::PlatformTouch PitchSceneTest::At(int finger, int phase, const Vector2f& window)
{
    iphone::PlatformTouch touch;
    touch.identity = iphone::TouchIdentity(1000 + finger);
    touch.phase = phase;
    touch.location = window;
    std::map<int, Vector2f>::const_iterator last = m_LastPoint.find(finger);
    // A finger without a remembered point reports its own location as the previous one, so it
    // shows no movement.
    touch.previousLocation = last != m_LastPoint.end() ? last->second : window;
    touch.tapCount = 1;
    touch.timestamp = 0.0;
    m_LastPoint[finger] = window;
    return touch;
}

iphone::PlatformTouch PitchSceneTest::Began(int finger, const Vector3f& world)
{
    // Forgetting the old point lets a test reuse a finger number without the new touch seeming to
    // jump from where the last one ended.
    m_LastPoint.erase(finger);
    return At(finger, iphone::kTouchBegan, WindowPoint(world));
}

iphone::PlatformTouch PitchSceneTest::MovedTo(int finger, const Vector3f& world)
{
    return At(finger, iphone::kTouchMoved, WindowPoint(world));
}

iphone::PlatformTouch PitchSceneTest::Lifted(int finger)
{
    // The touch ends where the finger was last reported, so the finger must have begun before.
    return At(finger, iphone::kTouchEnded, m_LastPoint[finger]);
}

iphone::PlatformTouch PitchSceneTest::Cancelled(int finger)
{
    return At(finger, iphone::kTouchCancelled, m_LastPoint[finger]);
}

iphone::PlatformTouch PitchSceneTest::BeganAtWindowPoint(int finger, float x, float y)
{
    m_LastPoint.erase(finger);
    return At(finger, iphone::kTouchBegan, Vector2f(x, y));
}

iphone::PlatformTouch PitchSceneTest::MovedToWindowPoint(int finger, float x, float y)
{
    return At(finger, iphone::kTouchMoved, Vector2f(x, y));
}

void PitchSceneTest::TouchFrame(std::initializer_list<iphone::PlatformTouch> changed)
{
    const std::vector<iphone::PlatformTouch> touches(changed);
    for (const iphone::PlatformTouch& touch : touches)
    {
        // The set is brought up to date for the whole batch before it is reported. If finger 1
        // lifts while finger 2 stays, the down list holds just 1002.
        if (touch.phase == iphone::kTouchEnded || touch.phase == iphone::kTouchCancelled)
            m_Down.erase(touch.identity);
        else
            m_Down.insert(touch.identity);
    }
    const std::vector<iphone::TouchIdentity> down(m_Down.begin(), m_Down.end());
    // A frame without changes sends no host event, yet input and the frame still run, so held
    // fingers stay down.
    if (!touches.empty())
        iphone::OnProcessTouchEvents(touches.data(), touches.size(), down.data(), down.size());
    // Input is processed before the frame so that the scripts see these touches in the same frame.
    InputProcess();
    Frame();
}

void PitchSceneTest::Frames(int count)
{
    for (int i = 0; i < count; ++i)
        TouchFrame({});
}

std::vector<MonoBehaviour*> PitchSceneTest::Pieces()
{
    return ActiveBehaviours("FingerPlayer");
}

std::vector<Halvo::GameObject*> PitchSceneTest::Handles()
{
    return Named(std::string("Piece(Clone)") + GameTexts::kHandleSuffix);
}
