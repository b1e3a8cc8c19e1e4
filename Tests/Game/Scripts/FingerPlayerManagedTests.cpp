// Fingers on the pitch become player pieces: the spawner clones the template where a finger lands,
// each piece follows its finger through a joint to an invisible handle and pushes the ball, and a
// lifted finger takes its own piece away. Touches come frame by frame from the host on the fixed
// clock, the bodies move in Bullet.
#include "Game/GameTexts.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Mono/InternalCallFrame.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tests/Game/Scripts/Support/PitchSceneTest.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include <algorithm>
#include <cmath>

namespace
{
class FingerPieces : public PitchSceneTest
{
protected:
    // The piece of the finger, or null.
    static MonoBehaviour* PieceOf(int fingerId)
    {
        for (MonoBehaviour* piece : Pieces())
        {
            if (GetInt(*piece, "fingerId") == fingerId)
                return piece;
        }
        return nullptr;
    }

    static std::vector<int> FingerIds()
    {
        std::vector<int> ids;
        for (MonoBehaviour* piece : Pieces())
            ids.push_back(GetInt(*piece, "fingerId"));
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    static Vector3f HandlePosition(MonoBehaviour& piece)
    {
        Object* handle = GetObject(piece, "handle");
        return handle != nullptr ? PositionOf(*static_cast<Halvo::GameObject*>(handle)) : Vector3f(NAN, NAN, NAN);
    }

    // What scripts get from FindObjectsOfType for the game's piece class.
    std::vector<Object*> ScriptsFindPieces() const
    {
        MonoClass* engineObject = GetMonoManager()->GetCommonClasses().engineObject;
        MonoMethod* find = mono_class_get_method_from_name(engineObject, "FindObjectsOfType", 1);
        MonoClass* pieceClass = m_PieceClass;
        void* arguments[] = {mono_type_get_object(mono_domain_get(), mono_class_get_type(pieceClass))};
        MonoArray* found = reinterpret_cast<MonoArray*>(CallStaticMonoMethod(find, arguments));
        std::vector<Object*> objects;
        for (uintptr_t i = 0; found != nullptr && i < mono_array_length(found); ++i)
            objects.push_back(ResolveScriptObject(mono_array_get(found, MonoObject*, i), ClassID(Object)));
        return objects;
    }

    void SetUp() override
    {
        PitchSceneTest::SetUp();
        m_PieceClass = m_Template->GetClass();
    }

    MonoClass* m_PieceClass = nullptr;
};

const float kPieceOnFingerTolerance = 1e-3f;
// The scene's ray test stops within the collision margin of the pitch's box.
const float kHandleOnFingerTolerance = 0.01f;
// The joint closes a share of the gap every step: the piece is this close after 30 more frames.
const float kPieceCaughtUpTolerance = 0.02f;

void ExpectOver(const Vector3f& actual, const Vector3f& expected, float tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}
}

TEST_F(FingerPieces, FingersBelowFourLandingOnThePitchGetAPieceWithBodyHandleAndJoint)
{
    const Vector3f spots[] = {
        Vector3f(-2.0f, 0.0f, -3.0f), Vector3f(2.0f, 0.0f, -3.0f), Vector3f(-2.0f, 0.0f, 3.0f), Vector3f(2.0f, 0.0f, 3.0f),
        Vector3f(0.0f, 0.0f, -2.0f)};
    LogCapture log;
    // Five fingers at once: the host gives them slots 0 to 4.
    TouchFrame({Began(0, spots[0]), Began(1, spots[1]), Began(2, spots[2]), Began(3, spots[3]), Began(4, spots[4])});
    Frames(1);
    ASSERT_EQ(FingerIds(), (std::vector<int>{0, 1, 2, 3}));
    ASSERT_EQ(Handles().size(), 4u);
    for (int finger = 0; finger < 4; ++finger)
    {
        SCOPED_TRACE(finger);
        MonoBehaviour& piece = *PieceOf(finger);
        Halvo::GameObject& pieceObject = piece.GetGameObject();
        EXPECT_TRUE(pieceObject.IsActive());
        EXPECT_EQ(pieceObject.GetName(), "Piece(Clone)");
        ExpectOver(PositionOf(pieceObject), spots[finger], kPieceOnFingerTolerance, "piece under its finger");
        EXPECT_EQ(GetObject(piece, "cachedTransform"), pieceObject.QueryComponent<Transform>());

        // Its own body: moved by the joint alone, upright, without drag.
        Rigidbody* body = pieceObject.QueryComponent<Rigidbody>();
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(GetObject(piece, "body"), body);
        EXPECT_FALSE(body->GetIsKinematic());
        EXPECT_FALSE(body->GetUseGravity());
        EXPECT_TRUE(body->GetFreezeRotation());
        EXPECT_EQ(body->GetDrag(), 0.0f);
        EXPECT_EQ(body->GetAngularDrag(), 0.0f);
        EXPECT_EQ(int(body->GetInterpolation()), 0);

        // The handle: a root object of its own named after the piece, a kinematic body and the
        // joint to the piece, nothing that collides.
        Halvo::GameObject* handle = static_cast<Halvo::GameObject*>(GetObject(piece, "handle"));
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(handle->GetName(), std::string("Piece(Clone)") + GameTexts::kHandleSuffix);
        EXPECT_EQ(handle->QueryComponent<Transform>()->GetParent(), nullptr);
        EXPECT_EQ(handle->QueryComponent<Collider>(), nullptr);
        Rigidbody* handleBody = handle->QueryComponent<Rigidbody>();
        ASSERT_NE(handleBody, nullptr);
        EXPECT_EQ(GetObject(piece, "handleBody"), handleBody);
        EXPECT_EQ(GetObject(piece, "handleTransform"), handle->QueryComponent<Transform>());
        EXPECT_TRUE(handleBody->GetIsKinematic());
        EXPECT_FALSE(handleBody->GetUseGravity());
        EXPECT_TRUE(handleBody->GetFreezeRotation());
        Halvo::FixedJoint* joint = handle->QueryComponent<Halvo::FixedJoint>();
        ASSERT_NE(joint, nullptr);
        EXPECT_EQ(GetObject(piece, "joint"), joint);
        EXPECT_EQ(joint->GetConnectedBody(), PPtr<Rigidbody>(body));
        ExpectOver(PositionOf(*handle), spots[finger], kPieceOnFingerTolerance, "handle on the piece");
    }

    // The fifth finger moving about the pitch still makes none.
    TouchFrame({MovedTo(4, Vector3f(0.5f, 0.0f, -2.0f))});
    TouchFrame({MovedTo(4, Vector3f(1.0f, 0.0f, -1.5f))});
    EXPECT_EQ(FingerIds(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(log.Messages(), std::vector<std::string>());
    // The template stays as it was.
    EXPECT_FALSE(m_Template->GetGameObject().IsActive());
    EXPECT_EQ(GetObject(*m_Template, "handle"), nullptr);
}

TEST_F(FingerPieces, ATouchThatBeginsOffThePitchMakesNoPieceEvenWhenItMovesOntoIt)
{
    const struct
    {
        const char* what;
        float cameraHeight;
        float x, y;
    } cases[] = {
        // On the screen, beside the pitch.
        {"beside the pitch", kPitchTestCameraHeight, 4.0f, 470.0f},
        // Off the screen altogether.
        {"left of the screen", kPitchTestCameraHeight, -60.0f, 240.0f},
        {"below the screen", kPitchTestCameraHeight, 160.0f, 700.0f},
        {"far off", kPitchTestCameraHeight, 1.0e7f, -1.0e7f},
        // Right over the centre spot, but farther than 100 units along the ray.
        {"too far away", 150.0f, 160.0f, 240.0f},
    };
    LogCapture log;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        MoveTo(m_Camera->GetGameObject(), Vector3f(0.0f, c.cameraHeight, 0.0f));
        TouchFrame({BeganAtWindowPoint(0, c.x, c.y)});
        MoveTo(m_Camera->GetGameObject(), Vector3f(0.0f, kPitchTestCameraHeight, 0.0f));
        TouchFrame({MovedTo(0, Vector3f(1.0f, 0.0f, -2.0f))});
        TouchFrame({MovedTo(0, Vector3f(1.5f, 0.0f, -2.5f))});
        EXPECT_TRUE(Pieces().empty());
        TouchFrame({Lifted(0)});
        EXPECT_TRUE(Pieces().empty());
        EXPECT_TRUE(Handles().empty());
    }
    EXPECT_EQ(log.Messages(), std::vector<std::string>());
}

TEST_F(FingerPieces, AMovingFingerDragsItsPieceAndAStillOrStrayFingerLeavesTheHandle)
{
    const Vector3f start(-2.0f, 0.0f, -3.0f);
    TouchFrame({Began(0, start)});
    Frames(1);
    MonoBehaviour* piece = PieceOf(0);
    ASSERT_NE(piece, nullptr);
    Halvo::GameObject& pieceObject = piece->GetGameObject();

    // Across the near half in small steps, well clear of the ball.
    Vector3f finger = start;
    for (int step = 1; step <= 20; ++step)
    {
        finger = Vector3f(-2.0f + 0.2f * float(step), 0.0f, -3.0f);
        TouchFrame({MovedTo(0, finger)});
        // The handle jumps to the point under the finger at once.
        ExpectOver(HandlePosition(*piece), finger, kHandleOnFingerTolerance, "handle under the finger");
    }
    Frames(30);
    // The joint has carried the piece after it.
    ExpectOver(PositionOf(pieceObject), finger, kPieceCaughtUpTolerance, "piece caught up");

    // A finger resting in place leaves the handle where it is, long enough for the piece's body
    // to fall asleep; moving again still drags it.
    const Vector3f rested = HandlePosition(*piece);
    TouchFrame({MovedTo(0, finger)});
    Frames(40);
    ExpectOver(HandlePosition(*piece), rested, 0.0f, "resting finger");
    // The camera glides on (as it follows the ball) while the finger rests: the point under the
    // finger moves, the handle does not.
    MoveTo(m_Camera->GetGameObject(), Vector3f(1.0f, kPitchTestCameraHeight, 0.5f));
    Frames(2);
    ExpectOver(HandlePosition(*piece), rested, 0.0f, "resting finger under a moving camera");
    MoveTo(m_Camera->GetGameObject(), Vector3f(0.0f, kPitchTestCameraHeight, 0.0f));
    for (int step = 1; step <= 10; ++step)
    {
        finger = Vector3f(2.0f, 0.0f, -3.0f + 0.2f * float(step));
        TouchFrame({MovedTo(0, finger)});
    }
    Frames(30);
    ExpectOver(PositionOf(pieceObject), finger, kPieceCaughtUpTolerance, "piece woke and followed");

    // Moving where the finger layer has nothing under it (beside the pitch) leaves the handle at
    // the last point it hit.
    const Vector3f lastHit = HandlePosition(*piece);
    TouchFrame({MovedToWindowPoint(0, 316.0f, 470.0f)});
    TouchFrame({MovedToWindowPoint(0, 318.0f, 475.0f)});
    ExpectOver(HandlePosition(*piece), lastHit, 0.0f, "finger beside the pitch");
    ASSERT_EQ(Pieces().size(), 1u);
}

TEST_F(FingerPieces, LiftingAFingerRemovesItsPieceAndHandleOnlyNeverTheTemplate)
{
    LogCapture log;
    TouchFrame({Began(0, Vector3f(-2.0f, 0.0f, -3.0f)), Began(1, Vector3f(2.0f, 0.0f, -3.0f)), Began(2, Vector3f(0.0f, 0.0f, 3.0f))});
    Frames(1);
    ASSERT_EQ(FingerIds(), (std::vector<int>{0, 1, 2}));
    // Scripts find the three clones, active, and never the inactive template.
    std::vector<Object*> found = ScriptsFindPieces();
    EXPECT_EQ(found.size(), 3u);
    for (Object* object : found)
    {
        EXPECT_NE(object, m_Template);
        EXPECT_TRUE(static_cast<MonoBehaviour*>(object)->GetGameObject().IsActive());
    }

    const struct
    {
        const char* what;
        bool cancel;
        int finger;
        std::vector<int> left;
    } steps[] = {
        {"lifting finger 1", false, 1, {0, 2}},
        {"the host cancelling finger 0", true, 0, {2}},
        {"lifting the last finger", false, 2, {}},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        MonoBehaviour* gone = PieceOf(step.finger);
        ASSERT_NE(gone, nullptr);
        const int pieceID = gone->GetGameObject().GetInstanceID();
        const int handleID = GetObject(*gone, "handle")->GetInstanceID();
        TouchFrame({step.cancel ? Cancelled(step.finger) : Lifted(step.finger)});
        // Both went at the end of that frame.
        EXPECT_EQ(Object::IDToPointer(pieceID), nullptr);
        EXPECT_EQ(Object::IDToPointer(handleID), nullptr);
        EXPECT_EQ(FingerIds(), step.left);
        EXPECT_EQ(Handles().size(), step.left.size());
    }
    EXPECT_TRUE(ScriptsFindPieces().empty());
    // Finger 0 was lifted with the template's own fingerId of 0 in the scene: the template stays.
    EXPECT_EQ(GetInt(*m_Template, "fingerId"), 0);
    EXPECT_NE(Object::IDToPointer(m_Template->GetInstanceID()), nullptr);
    EXPECT_FALSE(m_Template->GetGameObject().IsActive());

    // A finger put down again gets a new piece from the template.
    TouchFrame({Began(0, Vector3f(1.0f, 0.0f, 1.0f))});
    EXPECT_EQ(FingerIds(), (std::vector<int>{0}));
    EXPECT_EQ(log.Messages(), std::vector<std::string>());
}

TEST_F(FingerPieces, PiecesPassThroughEachOtherWhateverTheirOrderAndPushTheBall)
{
    // Two pieces on either side of the near half; each in turn is dragged right through the other.
    TouchFrame({Began(0, Vector3f(-1.5f, 0.0f, -3.0f))});
    TouchFrame({Began(1, Vector3f(1.5f, 0.0f, -3.0f))});
    Frames(2);
    ASSERT_EQ(Pieces().size(), 2u);
    const struct
    {
        int dragged;
        int standing;
        float fromX, toX;
    } drags[] = {{0, 1, -1.5f, 2.5f}, {1, 0, 1.5f, -2.5f}};
    for (const auto& drag : drags)
    {
        SCOPED_TRACE(drag.dragged);
        Halvo::GameObject& standing = PieceOf(drag.standing)->GetGameObject();
        const Vector3f standingAt = PositionOf(standing);
        // Frame by frame the other piece stays put (its joint would pull it back after a push).
        float wander = 0.0f;
        for (int step = 1; step <= 50; ++step)
        {
            if (step <= 20)
                TouchFrame({MovedTo(drag.dragged, Vector3f(drag.fromX + (drag.toX - drag.fromX) * float(step) / 20.0f, 0.0f, -3.0f))});
            else
                Frames(1);
            const Vector3f offset = PositionOf(standing) - standingAt;
            wander = std::max(wander, std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z));
        }
        // The dragged piece went through; the other did not budge.
        EXPECT_NEAR(PositionOf(PieceOf(drag.dragged)->GetGameObject()).x, drag.toX, kPieceCaughtUpTolerance);
        EXPECT_LT(wander, 0.01f);
    }

    // Through the ball on the centre spot: the ball is pushed away.
    const Vector3f ballBefore = PositionOf(m_Ball->GetGameObject());
    TouchFrame({MovedTo(0, Vector3f(0.0f, 0.0f, -2.0f))});
    Frames(5);
    for (int step = 1; step <= 10; ++step)
        TouchFrame({MovedTo(0, Vector3f(0.0f, 0.0f, -2.0f + 0.3f * float(step)))});
    Frames(10);
    const Vector3f ballAfter = PositionOf(m_Ball->GetGameObject());
    EXPECT_GT(ballAfter.z - ballBefore.z, 0.5f);
}

TEST_F(FingerPieces, SwitchingTheSpawnerOffTakesEveryPieceAndAFingerStillDownWaitsToBePutDownAgain)
{
    TouchFrame({Began(0, Vector3f(-2.0f, 0.0f, -3.0f)), Began(1, Vector3f(2.0f, 0.0f, 3.0f))});
    Frames(1);
    ASSERT_EQ(Pieces().size(), 2u);
    // As after a goal: every piece goes at once, also those of fingers still down.
    m_Spawner->SetEnabled(false);
    Frames(1);
    EXPECT_TRUE(Pieces().empty());
    EXPECT_TRUE(Handles().empty());

    // While it is off, touches make and remove nothing.
    TouchFrame({Began(2, Vector3f(0.0f, 0.0f, 2.0f)), Lifted(1)});
    EXPECT_TRUE(Pieces().empty());
    m_Spawner->SetEnabled(true);
    // Fingers 0 and 2 are still down: moving them brings no piece back.
    TouchFrame({MovedTo(0, Vector3f(-1.0f, 0.0f, -3.0f)), MovedTo(2, Vector3f(0.5f, 0.0f, 2.0f))});
    Frames(2);
    EXPECT_TRUE(Pieces().empty());
    // Lifted and put down again, finger 0 has its piece.
    TouchFrame({Lifted(0)});
    TouchFrame({Began(0, Vector3f(-1.0f, 0.0f, -3.0f))});
    EXPECT_EQ(FingerIds(), (std::vector<int>{0}));
}

TEST_F(FingerPieces, OutsideTouchesMakeNoStrayPieceAndRaiseNothing)
{
    LogCapture log;
    // Every slot the host has, most of them off the screen or beside the pitch, and more fingers
    // than slots: only the first four slots that land on the pitch get pieces.
    TouchFrame({Began(0, Vector3f(-2.0f, 0.0f, -3.0f)), BeganAtWindowPoint(1, -1.0e6f, 1.0e6f), Began(2, Vector3f(2.0f, 0.0f, 3.0f)),
        BeganAtWindowPoint(3, 500.0f, -20.0f), Began(4, Vector3f(0.0f, 0.0f, 2.0f)), Began(5, Vector3f(1.0f, 0.0f, 1.0f)),
        BeganAtWindowPoint(6, 2.0f, 478.0f), Began(7, Vector3f(-1.0f, 0.0f, 1.0f)), BeganAtWindowPoint(8, 160.0f, -1.0f),
        Began(9, Vector3f(0.0f, 0.0f, -1.0f)), Began(10, Vector3f(1.0f, 0.0f, -1.0f)), Began(11, Vector3f(-1.0f, 0.0f, -1.0f)),
        Began(12, Vector3f(1.0f, 0.0f, 2.0f)), Began(13, Vector3f(-1.0f, 0.0f, 2.0f)), Began(14, Vector3f(2.0f, 0.0f, -2.0f)),
        Began(15, Vector3f(-2.0f, 0.0f, 2.0f)), Began(16, Vector3f(0.5f, 0.0f, 0.5f)), Began(17, Vector3f(-0.5f, 0.0f, 0.5f))});
    Frames(1);
    EXPECT_EQ(FingerIds(), (std::vector<int>{0, 2}));
    // All of them sweep about the screen and beyond it.
    for (int step = 0; step < 5; ++step)
    {
        const float d = 40.0f * float(step);
        TouchFrame({MovedToWindowPoint(0, 100.0f + d, 300.0f), MovedToWindowPoint(1, -d, 1.0e6f), MovedToWindowPoint(2, 200.0f, 100.0f + d),
            MovedToWindowPoint(3, 1.0e6f, -d), MovedToWindowPoint(9, 160.0f, 240.0f + d), MovedToWindowPoint(16, -5.0f, d)});
    }
    EXPECT_EQ(FingerIds(), (std::vector<int>{0, 2}));
    TouchFrame({Lifted(0), Lifted(1), Lifted(2), Lifted(3), Lifted(4), Lifted(5), Lifted(6), Lifted(7), Lifted(8), Lifted(9),
        Lifted(10), Lifted(11), Lifted(12), Lifted(13), Lifted(14), Lifted(15), Lifted(16), Lifted(17)});
    Frames(1);
    EXPECT_TRUE(Pieces().empty());
    EXPECT_TRUE(Handles().empty());

    // A finger that came down before the match's scene was there (the tap that loaded it) moves
    // and lifts in the match without a piece.
    m_Spawner->GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    TouchFrame({Began(0, Vector3f(0.0f, 0.0f, -2.0f))});
    m_Spawner->GetGameObject().Activate();
    TouchFrame({MovedTo(0, Vector3f(0.5f, 0.0f, -2.0f))});
    TouchFrame({Lifted(0)});
    Frames(1);
    EXPECT_TRUE(Pieces().empty());
    EXPECT_EQ(log.Messages(), std::vector<std::string>());
}

TEST_F(FingerPieces, AScriptExceptionIsLoggedAndTheFrameGoesOn)
{
    // A spawner whose pitch the scene lost fails its touch handling each time a finger lands; the
    // spawner beside it still makes the piece.
    MonoBehaviour& broken = AddGameScript(*GameObject("Broken Spawner"), "FingerPlayerSpawner");
    SetObject(broken, "playerPrefab", m_Template);
    LogCapture log;
    TouchFrame({Began(0, Vector3f(-2.0f, 0.0f, -3.0f))});
    TouchFrame({Began(1, Vector3f(2.0f, 0.0f, -3.0f))});
    Frames(1);
    EXPECT_EQ(log.CountContaining("NullReferenceException"), 2) << testing::PrintToString(log.Messages());
    EXPECT_EQ(FingerIds(), (std::vector<int>{0, 1}));
}

