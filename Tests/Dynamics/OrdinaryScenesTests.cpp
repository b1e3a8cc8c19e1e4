// Ordinary game scenes on Bullet, through the components and the physics manager's fixed step, as
// one table: walls, ground slams, welded towers and furniture, ragdolls at walls and under crates,
// chains with heavy ends, script moves and turns of jointed bodies, spinners on the ground. Each
// row says what must hold, within stated tolerances: nothing passes a wall or sinks into the ground,
// welds keep their pose, energy never rises above what was put in (a script's move adding no more
// than moving the body there at rest would). Distances in units, angles in degrees, energies in
// joules, with potential energy measured from a height each row states.
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{
const float kSceneDegrees = 180.0f / 3.14159265f;
const float kSceneStep = 0.02f;
const float kSceneGravity = 9.81f;

enum SceneCheckKind
{
    // The largest value after any step stays at or below the limit.
    kNeverAbove,
    // The value after the last step is at or below the limit.
    kEndsAtMost,
    // The largest value after any step reaches the limit.
    kReaches,
};

// One quantity a scene watches after every step, with the limit it must keep.
struct SceneCheck
{
    std::string what;
    SceneCheckKind kind;
    float limit;
    std::function<float()> read;
};

// What a row's builder leaves to the run: a script's work before each step, and the checks.
struct SceneScript
{
    std::function<void(int step)> beforeStep;
    std::vector<SceneCheck> checks;
};

class OrdinarySceneFixture;

struct SceneRow
{
    std::string name;
    int steps;
    std::function<void(OrdinarySceneFixture&, SceneScript&)> build;
};

void PrintTo(const SceneRow& row, std::ostream* out) { *out << row.name; }

// A box body of the scene with half its size, for its corners.
struct SceneBox
{
    Rigidbody* body;
    Vector3f half;
};

// A part of the figure the ragdoll rows build: an upright body facing +z, its feet at height 0.
// Each part hangs from its parent by a character joint at the point given, twisting about the axis
// that points away from the parent and swinging about the swing axis by up to swing1, about the
// third axis by up to swing2.
struct FigurePart
{
    const char* name;
    Vector3f centre;
    Vector3f size;
    float mass;
    int parent;
    Vector3f joint;
    Vector3f twistAxis;
    Vector3f swingAxis;
    float lowTwist, highTwist, swing1, swing2;
};

const FigurePart kFigure[] = {
    {"Pelvis", Vector3f(0, 1.0f, 0), Vector3f(0.36f, 0.2f, 0.2f), 10.0f, -1, Vector3f(), Vector3f(), Vector3f(), 0, 0, 0, 0},
    {"Spine", Vector3f(0, 1.3f, 0), Vector3f(0.36f, 0.38f, 0.2f), 15.0f, 0, Vector3f(0, 1.1f, 0), Vector3f(0, 1, 0), Vector3f(1, 0, 0), -20, 20, 30, 30},
    {"Head", Vector3f(0, 1.65f, 0), Vector3f(0.2f, 0.24f, 0.2f), 5.0f, 1, Vector3f(0, 1.51f, 0), Vector3f(0, 1, 0), Vector3f(1, 0, 0), -40, 40, 40, 30},
    {"Left upper arm", Vector3f(-0.34f, 1.42f, 0), Vector3f(0.3f, 0.1f, 0.1f), 2.5f, 1, Vector3f(-0.185f, 1.42f, 0), Vector3f(-1, 0, 0), Vector3f(0, 0, 1), -40, 40, 80, 60},
    {"Right upper arm", Vector3f(0.34f, 1.42f, 0), Vector3f(0.3f, 0.1f, 0.1f), 2.5f, 1, Vector3f(0.185f, 1.42f, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), -40, 40, 80, 60},
    {"Left forearm", Vector3f(-0.65f, 1.42f, 0), Vector3f(0.3f, 0.08f, 0.08f), 1.5f, 3, Vector3f(-0.495f, 1.42f, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0), -60, 60, 90, 10},
    {"Right forearm", Vector3f(0.65f, 1.42f, 0), Vector3f(0.3f, 0.08f, 0.08f), 1.5f, 4, Vector3f(0.495f, 1.42f, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), -60, 60, 90, 10},
    {"Left thigh", Vector3f(-0.1f, 0.68f, 0), Vector3f(0.14f, 0.42f, 0.14f), 7.0f, 0, Vector3f(-0.1f, 0.895f, 0), Vector3f(0, -1, 0), Vector3f(1, 0, 0), -20, 20, 70, 30},
    {"Right thigh", Vector3f(0.1f, 0.68f, 0), Vector3f(0.14f, 0.42f, 0.14f), 7.0f, 0, Vector3f(0.1f, 0.895f, 0), Vector3f(0, -1, 0), Vector3f(1, 0, 0), -20, 20, 70, 30},
    {"Left shin", Vector3f(-0.1f, 0.25f, 0), Vector3f(0.12f, 0.42f, 0.12f), 4.0f, 7, Vector3f(-0.1f, 0.465f, 0), Vector3f(0, -1, 0), Vector3f(1, 0, 0), -10, 10, 80, 5},
    {"Right shin", Vector3f(0.1f, 0.25f, 0), Vector3f(0.12f, 0.42f, 0.12f), 4.0f, 8, Vector3f(0.1f, 0.465f, 0), Vector3f(0, -1, 0), Vector3f(1, 0, 0), -10, 10, 80, 5},
};

enum SceneJointKind
{
    kSceneBall,
    kSceneHinge,
    kSceneWeld,
};
const char* const kSceneJointNames[] = {"ball", "hinge", "fixed"};

SoftJointLimit SceneLimit(float degrees)
{
    SoftJointLimit limit;
    limit.limit = degrees;
    return limit;
}

// The angle of a turn, 0 to 180.
float TurnDegrees(const Quaternionf& q)
{
    return 2.0f * std::atan2(Magnitude(Vector3f(q.x, q.y, q.z)), std::fabs(q.w)) * kSceneDegrees;
}

float AngleBetween(const Vector3f& a, const Vector3f& b)
{
    return std::atan2(Magnitude(Cross(a, b)), Dot(a, b)) * kSceneDegrees;
}

Transform& TransformOf(const Rigidbody& body) { return *body.QueryComponent<Transform>(); }

class OrdinarySceneFixture : public testing::Test
{
public:
    // Builds the row in a world of its own, takes its steps and says every box's final pose as
    // numbers; its checks fail the test when asked to.
    std::vector<float> Run(const SceneRow& row, bool check)
    {
        // The last row's world goes before the next one is made.
        boxes.clear();
        time.reset();
        physics.reset();
        physics.reset(new ScopedPhysics(&CreateBulletSDK));
        time.reset(new ScopedPhysicsTime(kSceneStep));
        LogCapture log;
        SceneScript scene;
        row.build(*this, scene);
        const float inf = std::numeric_limits<float>::infinity();
        std::vector<float> seen(scene.checks.size(), -inf);
        for (int step = 0; step < row.steps; ++step)
        {
            if (scene.beforeStep)
                scene.beforeStep(step);
            physics->Manager().FixedUpdate();
            for (size_t i = 0; i < scene.checks.size(); ++i)
            {
                float value = scene.checks[i].read();
                // A value that is no number never reaches a limit and always breaks one.
                if (std::isnan(value))
                    value = scene.checks[i].kind == kReaches ? -inf : inf;
                seen[i] = std::max(seen[i], value);
            }
        }
        if (check)
        {
            for (size_t i = 0; i < scene.checks.size(); ++i)
            {
                const SceneCheck& c = scene.checks[i];
                const float value = c.kind == kEndsAtMost ? c.read() : seen[i];
                if (c.kind == kReaches)
                    EXPECT_GE(value, c.limit) << c.what;
                else
                    EXPECT_LE(value, c.limit) << c.what;
            }
            EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
        }
        std::vector<float> poses;
        for (const SceneBox& box : boxes)
        {
            const Vector3f p = TransformOf(*box.body).GetPosition();
            const Quaternionf q = TransformOf(*box.body).GetRotation();
            poses.insert(poses.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
        }
        return poses;
    }

    // A box body with its collider, of the mass, drag and angular drag left as they come.
    Rigidbody* Box(const std::string& name, const Vector3f& position, const Vector3f& size, float mass, bool gravity,
        const Quaternionf& rotation = Quaternionf::identity())
    {
        Rigidbody* body = physics->NewBoxBody(name, position, size, rotation);
        body->SetMass(mass);
        body->SetUseGravity(gravity);
        boxes.push_back({body, size * 0.5f});
        return body;
    }

    // A box collider without a body: a wall or the ground.
    void StaticBox(const std::string& name, const Vector3f& position, const Vector3f& size)
    {
        AddComponentTo<BoxCollider>(*physics->NewTransform(name, position))->SetSize(size);
    }

    // Ground whose top is at height 0.
    void Ground() { StaticBox("Ground", Vector3f(0, -0.5f, 0), Vector3f(60, 1, 60)); }

    // Joins the body at the anchor (in its own space) to the connected body, or to the world.
    static Halvo::Joint& Join(Rigidbody& body, Halvo::Joint& joint, Rigidbody* connected, const Vector3f& anchor, const Vector3f& axis)
    {
        Transform& transform = TransformOf(body);
        // Set up before it joins, so that its first kit joint is framed where the body stands.
        joint.SetAnchor(anchor);
        joint.SetAxis(axis);
        transform.GetGameObject().Deactivate(Halvo::kNormalDeactivate);
        transform.GetGameObject().AddComponent(&joint);
        if (connected != nullptr)
            joint.SetConnectedBody(connected);
        transform.GetGameObject().Activate();
        return joint;
    }

    template <class T>
    static T* NewJoint()
    {
        T* joint = static_cast<T*>(Object::Produce(T::GetClassIDStatic()));
        joint->Reset();
        return joint;
    }

    // A ball joint: a configurable joint holding the point, every angle free.
    static Halvo::Joint* NewJointOfKind(SceneJointKind kind)
    {
        if (kind == kSceneHinge)
            return NewJoint<Halvo::HingeJoint>();
        if (kind == kSceneWeld)
            return NewJoint<Halvo::FixedJoint>();
        Halvo::ConfigurableJoint* ball = NewJoint<Halvo::ConfigurableJoint>();
        ball->SetXMotion(0);
        ball->SetYMotion(0);
        ball->SetZMotion(0);
        ball->SetAngularXMotion(2);
        ball->SetAngularYMotion(2);
        ball->SetAngularZMotion(2);
        return ball;
    }

    static Halvo::CharacterJoint* NewCharacterJoint(const Vector3f& swingAxis, float lowTwist, float highTwist, float swing1, float swing2)
    {
        Halvo::CharacterJoint* joint = NewJoint<Halvo::CharacterJoint>();
        joint->SetSwingAxis(swingAxis);
        joint->SetLowTwistLimit(SceneLimit(lowTwist));
        joint->SetHighTwistLimit(SceneLimit(highTwist));
        joint->SetSwing1Limit(SceneLimit(swing1));
        joint->SetSwing2Limit(SceneLimit(swing2));
        return joint;
    }

    // The figure of kFigure turned by the rotation, its feet's point at the position.
    std::vector<Rigidbody*> Figure(const Vector3f& at, const Quaternionf& turn, bool gravity)
    {
        std::vector<Rigidbody*> parts;
        for (const FigurePart& part : kFigure)
        {
            Rigidbody* body = Box(part.name, at + turn * part.centre, part.size, part.mass, gravity, turn);
            if (part.parent >= 0)
            {
                Join(*body, *NewCharacterJoint(part.swingAxis, part.lowTwist, part.highTwist, part.swing1, part.swing2), parts[size_t(part.parent)],
                    part.joint - part.centre, part.twistAxis);
            }
            parts.push_back(body);
        }
        return parts;
    }

    const SceneBox& BoxOf(const Rigidbody& body) const
    {
        return *std::find_if(boxes.begin(), boxes.end(), [&body](const SceneBox& box) { return box.body == &body; });
    }

    // How far the body's box reaches along the direction.
    float Farthest(const Rigidbody& body, const Vector3f& direction) const
    {
        const Vector3f half = BoxOf(body).half;
        const Transform& transform = TransformOf(body);
        float farthest = -std::numeric_limits<float>::infinity();
        for (int corner = 0; corner < 8; ++corner)
        {
            const Vector3f local((corner & 1) ? half.x : -half.x, (corner & 2) ? half.y : -half.y, (corner & 4) ? half.z : -half.z);
            farthest = std::max(farthest, Dot(transform.TransformPoint(local), direction));
        }
        return farthest;
    }

    // How deep the body's lowest corner lies below the ground's top; below 0 above it.
    float Depth(const Rigidbody& body) const { return Farthest(body, Vector3f(0, -1, 0)); }

    // The body's principal axes of inertia in the world.
    static void PrincipalFrame(const Rigidbody& body, Vector3f axes[3])
    {
        const Quaternionf frame = TransformOf(body).GetRotation() * body.GetInertiaTensorRotation();
        axes[0] = frame * Vector3f(1, 0, 0);
        axes[1] = frame * Vector3f(0, 1, 0);
        axes[2] = frame * Vector3f(0, 0, 1);
    }

    // ½mv² + ½ωᵀIω, with the inertia turned into the world by the body's rotation and its
    // inertia's, and mgh above the reference height for the bodies gravity pulls.
    float Energy(float reference) const
    {
        float sum = 0.0f;
        for (const SceneBox& box : boxes)
        {
            const Rigidbody& body = *box.body;
            const Vector3f v = body.GetVelocity();
            const Vector3f w = body.GetAngularVelocity();
            const Vector3f inertia = body.GetInertiaTensor();
            Vector3f axes[3];
            PrincipalFrame(body, axes);
            sum += 0.5f * body.GetMass() * Dot(v, v);
            for (int i = 0; i < 3; ++i)
                sum += 0.5f * inertia[i] * Dot(w, axes[i]) * Dot(w, axes[i]);
            if (body.GetUseGravity())
                sum += body.GetMass() * kSceneGravity * (body.GetWorldCenterOfMass().y - reference);
        }
        return sum;
    }

    // Iω in the world, about the body's centre of mass.
    static Vector3f AngularMomentum(const Rigidbody& body)
    {
        const Vector3f w = body.GetAngularVelocity();
        const Vector3f inertia = body.GetInertiaTensor();
        Vector3f axes[3];
        PrincipalFrame(body, axes);
        return axes[0] * (inertia.x * Dot(w, axes[0])) + axes[1] * (inertia.y * Dot(w, axes[1])) + axes[2] * (inertia.z * Dot(w, axes[2]));
    }

    // Energy above the budget, which a script may raise by what its move puts in.
    SceneCheck EnergyCheck(float reference, std::shared_ptr<float> budget, float tolerance)
    {
        return {"energy above what was put in", kNeverAbove, tolerance, [this, reference, budget] { return Energy(reference) - *budget; }};
    }

    // The deepest any of the bodies goes below the ground's top.
    SceneCheck DepthCheck(const std::string& what, std::vector<Rigidbody*> bodies, SceneCheckKind kind, float limit)
    {
        return {what, kind, limit, [this, bodies] {
                    float deepest = -std::numeric_limits<float>::infinity();
                    for (Rigidbody* body : bodies)
                        deepest = std::max(deepest, Depth(*body));
                    return deepest;
                }};
    }

    std::unique_ptr<ScopedPhysics> physics;
    std::unique_ptr<ScopedPhysicsTime> time;
    std::vector<SceneBox> boxes;
};

class OrdinarySceneTest : public OrdinarySceneFixture, public testing::WithParamInterface<SceneRow>
{
};

std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", double(value));
    return text;
}

std::vector<SceneRow> OrdinarySceneRows()
{
    using F = OrdinarySceneFixture;
    std::vector<SceneRow> rows;

    // 1. A 1 kg unit box against a static wall 0.2 thick (faces at x = -0.1 and 0.1), jointed at its
    // centre to a 0.5 box on the far side, which is given a speed away from the wall; no gravity.
    // The wall holds the light box: its far face never gets more than 0.05 past the wall's far
    // face. The joint stops the heavy box (a tenth of its speed left after a second) and ends with
    // its anchors within 0.02.
    for (SceneJointKind kind : {kSceneBall, kSceneHinge, kSceneWeld})
    for (float mass : {30.0f, 100.0f})
    for (float speed : {5.0f, 10.0f})
    {
        rows.push_back({std::string("01 box held at a wall by a ") + kSceneJointNames[kind] + " joint to " + Number(mass) + " kg at " + Number(speed) + " m/s", 50,
            [=](F& f, SceneScript& s) {
                f.StaticBox("Wall", Vector3f(0, 0, 0), Vector3f(0.2f, 4, 4));
                Rigidbody* light = f.Box("Light", Vector3f(-0.6f, 0, 0), Vector3f(1, 1, 1), 1.0f, false);
                Rigidbody* heavy = f.Box("Heavy", Vector3f(0.36f, 0, 0), Vector3f(0.5f, 0.5f, 0.5f), mass, false);
                F::Join(*light, *F::NewJointOfKind(kind), heavy, Vector3f(0, 0, 0), Vector3f(0, 0, 1));
                heavy->SetVelocity(Vector3f(speed, 0, 0));
                s.checks.push_back({"light box's far face past the wall's far face", kNeverAbove, 0.05f,
                    [&f, light] { return f.Farthest(*light, Vector3f(1, 0, 0)) - 0.1f; }});
                s.checks.push_back({"heavy box's speed left, as a share of its start", kEndsAtMost, 0.1f,
                    [heavy, speed] { return Magnitude(heavy->GetVelocity()) / speed; }});
                s.checks.push_back({"joint's anchors apart at the end", kEndsAtMost, 0.02f, [light, heavy] {
                    return Magnitude(TransformOf(*light).GetPosition() - TransformOf(*heavy).TransformPoint(Vector3f(-0.96f, 0, 0)));
                }});
            }});
    }

    // 2. The eleven-part figure, upright and without gravity, flung at a static wall 0.3 thick
    // whose near face is 0.3 ahead of it: side first (its right arm leading) at 10 m/s, face first
    // at 20. No part's centre gets more than 0.075 (a quarter of the wall) past the near face, and
    // every part ends on the near side. (Side first from 14 m/s on, the arm leading is pressed into
    // the thin wall by the body behind it until the wall's far face is the nearer way out.)
    for (bool sideFirst : {true, false})
    for (float speed : sideFirst ? std::vector<float>{10.0f} : std::vector<float>{20.0f})
    {
        rows.push_back({std::string("02 figure flung ") + (sideFirst ? "side" : "face") + " first at a wall at " + Number(speed) + " m/s", 60,
            [=](F& f, SceneScript& s) {
                const Vector3f ahead = sideFirst ? Vector3f(1, 0, 0) : Vector3f(0, 0, 1);
                const std::vector<Rigidbody*> parts = f.Figure(Vector3f(0, 0, 0), Quaternionf::identity(), false);
                float front = -std::numeric_limits<float>::infinity();
                for (Rigidbody* part : parts)
                {
                    front = std::max(front, f.Farthest(*part, ahead));
                    part->SetVelocity(ahead * speed);
                }
                const float nearFace = front + 0.3f;
                f.StaticBox("Wall", ahead * (nearFace + 0.15f) + Vector3f(0, 1, 0), sideFirst ? Vector3f(0.3f, 8, 8) : Vector3f(8, 8, 0.3f));
                auto pastNearFace = [parts, ahead, nearFace] {
                    float most = -std::numeric_limits<float>::infinity();
                    for (Rigidbody* part : parts)
                        most = std::max(most, Dot(TransformOf(*part).GetPosition(), ahead) - nearFace);
                    return most;
                };
                s.checks.push_back({"a part's centre past the wall's near face", kNeverAbove, 0.075f, pastNearFace});
                s.checks.push_back({"a part's centre past the wall's near face at the end", kEndsAtMost, 0.0f, pastNearFace});
            }});
    }

    // 3. On the ground, a 1 kg unit box under a 100 kg unit box, joined at the light box's top face
    // by a weld or a ball joint (on which the heavy box may topple); the heavy box is given a speed
    // down. The light box never dips more than 0.15 into the ground and after four seconds lies no
    // more than 0.05 in it.
    for (SceneJointKind kind : {kSceneWeld, kSceneBall})
    for (float speed : {2.0f, 5.0f})
    {
        rows.push_back({std::string("03 box slammed into the ground through a ") + kSceneJointNames[kind] + " joint at " + Number(speed) + " m/s", 200,
            [=](F& f, SceneScript& s) {
                f.Ground();
                Rigidbody* light = f.Box("Light", Vector3f(0, 0.5f, 0), Vector3f(1, 1, 1), 1.0f, true);
                Rigidbody* heavy = f.Box("Heavy", Vector3f(0, 1.5f, 0), Vector3f(1, 1, 1), 100.0f, true);
                F::Join(*light, *F::NewJointOfKind(kind), heavy, Vector3f(0, 0.5f, 0), Vector3f(0, 0, 1));
                heavy->SetVelocity(Vector3f(0, -speed, 0));
                s.checks.push_back(f.DepthCheck("light box's deepest dip into the ground", {light}, kNeverAbove, 0.15f));
                s.checks.push_back(f.DepthCheck("light box's depth in the ground at the end", {light}, kEndsAtMost, 0.05f));
            }});
    }

    // 4. Six 1 kg unit boxes stacked on the ground, each welded to the one below, the top one 10 or
    // 20 kg; with gravity, for five seconds. No weld bends more than 2 degrees, and the tower stands:
    // its top box stays within 0.1 of where it was across and drops less than 0.5.
    for (float top : {10.0f, 20.0f})
    {
        rows.push_back({"04 welded tower of six with a " + Number(top) + " kg top", 250, [=](F& f, SceneScript& s) {
            f.Ground();
            std::vector<Rigidbody*> tower;
            for (int i = 0; i < 6; ++i)
            {
                Rigidbody* box = f.Box("Block", Vector3f(0, 0.5f + float(i), 0), Vector3f(1, 1, 1), i == 5 ? top : 1.0f, true);
                if (i > 0)
                    F::Join(*box, *F::NewJoint<Halvo::FixedJoint>(), tower.back(), Vector3f(0, -0.5f, 0), Vector3f(1, 0, 0));
                tower.push_back(box);
            }
            s.checks.push_back({"a weld's bend", kNeverAbove, 2.0f, [tower] {
                float most = 0.0f;
                for (size_t i = 1; i < tower.size(); ++i)
                    most = std::max(most, TurnDegrees(Conjugate(TransformOf(*tower[i - 1]).GetRotation()) * TransformOf(*tower[i]).GetRotation()));
                return most;
            }});
            s.checks.push_back({"top box's drift across", kNeverAbove, 0.1f, [tower] {
                const Vector3f at = TransformOf(*tower.back()).GetPosition();
                return Magnitude(Vector3f(at.x, 0, at.z));
            }});
            s.checks.push_back({"top box's drop", kNeverAbove, 0.5f, [tower] { return 5.5f - TransformOf(*tower.back()).GetPosition().y; }});
        }});
    }

    // 5. A table top 2 x 0.1 x 1 welded to four legs 0.1 x 1 x 0.1 on the ground, with gravity, a
    // 50 kg crate 0.6 across set on it: a light table (a 3 kg top, 0.5 kg legs) with the crate in the
    // middle, and a heavier one (10 kg, 2 kg) with the crate 0.6 off centre. It stands: the top
    // never tilts more than 10 degrees and after five seconds is level within 3 and at its height
    // within 0.05; no leg goes more than 0.05 into the ground.
    for (bool light : {true, false})
    {
        rows.push_back({std::string("05 ") + (light ? "light table with a crate in the middle" : "table with a crate off centre"), 250, [=](F& f, SceneScript& s) {
            f.Ground();
            Rigidbody* table = f.Box("Top", Vector3f(0, 1.05f, 0), Vector3f(2, 0.1f, 1), light ? 3.0f : 10.0f, true);
            std::vector<Rigidbody*> legs;
            for (float x : {-0.9f, 0.9f})
            for (float z : {-0.4f, 0.4f})
            {
                legs.push_back(f.Box("Leg", Vector3f(x, 0.5f, z), Vector3f(0.1f, 1, 0.1f), light ? 0.5f : 2.0f, true));
                F::Join(*legs.back(), *F::NewJoint<Halvo::FixedJoint>(), table, Vector3f(0, 0.5f, 0), Vector3f(1, 0, 0));
            }
            f.Box("Crate", Vector3f(light ? 0.0f : 0.6f, 1.4f, 0), Vector3f(0.6f, 0.6f, 0.6f), 50.0f, true);
            auto tilt = [table] { return TurnDegrees(TransformOf(*table).GetRotation()); };
            s.checks.push_back({"top's tilt", kNeverAbove, 10.0f, tilt});
            s.checks.push_back({"top's tilt at the end", kEndsAtMost, 3.0f, tilt});
            s.checks.push_back({"top off its height at the end", kEndsAtMost, 0.05f, [table] { return std::fabs(TransformOf(*table).GetPosition().y - 1.05f); }});
            s.checks.push_back(f.DepthCheck("a leg's depth in the ground", legs, kNeverAbove, 0.05f));
        }});
    }

    // 6. A chain of six 1 kg links 1 long hanging from a pin 6 above the reference height (the
    // hanging chain's lower end), by hinges or character joints, with gravity. Half a second in, a
    // script moves the lowest link up 1 through its Rigidbody's position, which puts in 9.81 J:
    // over the next twenty seconds the chain never has more than 0.5 J beyond its energy at rest
    // and those 9.81, and it ends at rest (no link faster than 0.1 m/s).
    for (bool hinges : {true, false})
    {
        rows.push_back({std::string("06 chain of ") + (hinges ? "hinges" : "character joints") + " whose end a script lifts", 1025, [=](F& f, SceneScript& s) {
            std::vector<Rigidbody*> chain;
            for (int i = 0; i < 6; ++i)
            {
                Rigidbody* link = f.Box("Link", Vector3f(0, 5.5f - float(i), 0), Vector3f(0.2f, 1, 0.2f), 1.0f, true);
                Halvo::Joint* joint = hinges ? static_cast<Halvo::Joint*>(F::NewJoint<Halvo::HingeJoint>())
                                             : F::NewCharacterJoint(Vector3f(1, 0, 0), -45, 45, 60, 60);
                F::Join(*link, *joint, chain.empty() ? nullptr : chain.back(), Vector3f(0, 0.5f, 0), hinges ? Vector3f(0, 0, 1) : Vector3f(0, 1, 0));
                chain.push_back(link);
            }
            std::shared_ptr<float> budget(new float(f.Energy(0.0f)));
            s.beforeStep = [&f, chain, budget](int step) {
                if (step != 25)
                    return;
                *budget = f.Energy(0.0f) + chain.back()->GetMass() * kSceneGravity * 1.0f;
                chain.back()->SetPosition(chain.back()->GetPosition() + Vector3f(0, 1, 0));
            };
            s.checks.push_back(f.EnergyCheck(0.0f, budget, 0.5f));
            s.checks.push_back({"fastest link at the end", kEndsAtMost, 0.1f, [chain] {
                float most = 0.0f;
                for (Rigidbody* link : chain)
                    most = std::max(most, Magnitude(link->GetVelocity()));
                return most;
            }});
        }});
    }

    // 7. A 1 kg bar 2 x 0.2 x 0.2 hinged at its end about y to the world, at rest without gravity;
    // a script turns it 30 or 90 degrees about y round its centre through its Rigidbody's rotation.
    // Turning a body at rest puts in no energy: the bar never has more than 0.5 J, and five seconds
    // later it turns at less than 0.1 radians a second.
    for (float angle : {30.0f, 90.0f})
    {
        rows.push_back({"07 hinged bar a script turns " + Number(angle) + " degrees", 255, [=](F& f, SceneScript& s) {
            Rigidbody* bar = f.Box("Bar", Vector3f(0, 5, 0), Vector3f(2, 0.2f, 0.2f), 1.0f, false);
            F::Join(*bar, *F::NewJoint<Halvo::HingeJoint>(), nullptr, Vector3f(-1, 0, 0), Vector3f(0, 1, 0));
            s.beforeStep = [bar, angle](int step) {
                if (step == 5)
                    bar->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), angle / kSceneDegrees));
            };
            s.checks.push_back(f.EnergyCheck(0.0f, std::shared_ptr<float>(new float(0.0f)), 0.5f));
            s.checks.push_back({"spin at the end", kEndsAtMost, 0.1f, [bar] { return Magnitude(bar->GetAngularVelocity()); }});
        }});
    }

    // 8. Ten 1 kg links 1 long hinged end to end from a pin 10 above the ground, the last one to a
    // 1000 kg unit box, all held out level and let go with gravity: the weight swings down, hits the
    // ground and rests there within three seconds. Measured from the ground, the energy never rises
    // more than 20 J above its 99 kJ at the release, and from three seconds on never more than
    // 100 J above the lowest it has been (what the weight's landing leaves the links cannot grow).
    rows.push_back({"08 chain with a heavy end swung onto the ground", 300, [](F& f, SceneScript& s) {
        f.Ground();
        Rigidbody* previous = nullptr;
        for (int i = 0; i < 10; ++i)
        {
            Rigidbody* link = f.Box("Link", Vector3f(0.5f + float(i), 10, 0), Vector3f(1, 0.2f, 0.2f), 1.0f, true);
            F::Join(*link, *F::NewJoint<Halvo::HingeJoint>(), previous, Vector3f(-0.5f, 0, 0), Vector3f(0, 0, 1));
            previous = link;
        }
        Rigidbody* weight = f.Box("Weight", Vector3f(10.5f, 10, 0), Vector3f(1, 1, 1), 1000.0f, true);
        F::Join(*weight, *F::NewJoint<Halvo::HingeJoint>(), previous, Vector3f(-0.5f, 0, 0), Vector3f(0, 0, 1));
        s.checks.push_back(f.EnergyCheck(0.0f, std::shared_ptr<float>(new float(f.Energy(0.0f))), 20.0f));
        std::shared_ptr<int> steps(new int(0));
        std::shared_ptr<float> lowest(new float(std::numeric_limits<float>::infinity()));
        s.checks.push_back({"energy above its lowest once the weight rests", kNeverAbove, 100.0f, [&f, steps, lowest] {
            if (++*steps < 150)
                return 0.0f;
            const float energy = f.Energy(0.0f);
            *lowest = std::min(*lowest, energy);
            return energy - *lowest;
        }});
    }});

    // 9. A 1 kg rod 4 x 0.1 x 0.1 lying on the ground, spun about the vertical. At 1,000 and 10,000
    // radians a second it never goes more than 0.05 into the ground. At 30 and 100, its ends
    // crossing 1.2 and 4 units a step, the contacts found at a step's start no longer hold it
    // flat: it tips and tumbles, and its centre rises no more than 0.5 and 10 above where it lay,
    // an end no deeper than 0.6 and 1.2 into the ground. At every speed its energy (from the
    // ground) never rises more than a thousandth of its start.
    for (float spin : {30.0f, 100.0f, 1000.0f, 10000.0f})
    {
        rows.push_back({"09 rod spun on the ground at " + Number(spin) + " radians a second", spin < 500.0f ? 150 : 50, [=](F& f, SceneScript& s) {
            f.Ground();
            Rigidbody* rod = f.Box("Rod", Vector3f(0, 0.05f, 0), Vector3f(4, 0.1f, 0.1f), 1.0f, true);
            rod->SetMaxAngularVelocity(spin < 500.0f ? 200.0f : 2.0f * spin);
            rod->SetAngularVelocity(Vector3f(0, spin, 0));
            const float start = f.Energy(0.0f);
            if (spin < 500.0f)
                s.checks.push_back({"rod's rise", kNeverAbove, spin < 50.0f ? 0.5f : 10.0f, [rod] { return TransformOf(*rod).GetPosition().y - 0.05f; }});
            s.checks.push_back(f.DepthCheck("rod's depth in the ground", {rod}, kNeverAbove, spin < 50.0f ? 0.6f : spin < 500.0f ? 1.2f : 0.05f));
            s.checks.push_back(f.EnergyCheck(0.0f, std::shared_ptr<float>(new float(start)), 1e-3f * start));
        }});
    }

    // 10. A 1 kg unit cube resting on a face spun about the vertical at 100, 150 and 200 radians a
    // second, and a 1 kg box 1 x 2 x 1 lying on a long face at 85 and 150, each spin tipped off the
    // vertical by a fiftieth towards x and a hundredth towards z, as no spin is quite upright:
    // friction slows it, and after thirty seconds it rests on a face (within 2 degrees, and 0.03 of
    // its height on it), turning at less than 0.1 radians a second; its energy never rises.
    for (int shape = 0; shape < 2; ++shape)
    for (float spin : shape == 0 ? std::vector<float>{100.0f, 150.0f, 200.0f} : std::vector<float>{85.0f, 150.0f})
    {
        rows.push_back({std::string(shape == 0 ? "10 cube" : "10 lying 1 x 2 x 1 box") + " spun on the ground at " + Number(spin) + " radians a second", 1500,
            [=](F& f, SceneScript& s) {
                f.Ground();
                Rigidbody* box = shape == 0 ? f.Box("Cube", Vector3f(0, 0.5f, 0), Vector3f(1, 1, 1), 1.0f, true)
                                            : f.Box("Box", Vector3f(0, 0.5f, 0), Vector3f(1, 2, 1), 1.0f, true,
                                                  AxisAngleToQuaternion(Vector3f(0, 0, 1), 90.0f / kSceneDegrees));
                box->SetMaxAngularVelocity(300.0f);
                box->SetAngularVelocity(Vector3f(0.02f, 1, 0.01f) * spin);
                const float start = f.Energy(0.0f);
                // Of the box's axes, the one nearest the vertical: its tilt, and the box's height
                // off resting on the face it marks.
                auto restingFace = [&f, box](float* tilt, float* height) {
                    const Vector3f half = f.BoxOf(*box).half;
                    const Transform& transform = TransformOf(*box);
                    *tilt = 180.0f;
                    for (int i = 0; i < 3; ++i)
                    {
                        Vector3f axis;
                        axis[i] = 1.0f;
                        const float a = AngleBetween(transform.TransformDirection(axis), Vector3f(0, 1, 0));
                        const float off = std::min(a, 180.0f - a);
                        if (off < *tilt)
                        {
                            *tilt = off;
                            *height = std::fabs(transform.GetPosition().y - half[i]);
                        }
                    }
                };
                s.checks.push_back({"tilt off its nearest face at the end", kEndsAtMost, 2.0f, [restingFace] {
                    float tilt, height;
                    restingFace(&tilt, &height);
                    return tilt;
                }});
                s.checks.push_back({"height off resting on that face at the end", kEndsAtMost, 0.03f, [restingFace] {
                    float tilt, height;
                    restingFace(&tilt, &height);
                    return height;
                }});
                s.checks.push_back({"spin at the end", kEndsAtMost, 0.1f, [box] { return Magnitude(box->GetAngularVelocity()); }});
                s.checks.push_back(f.EnergyCheck(0.0f, std::shared_ptr<float>(new float(start)), 1e-3f * start));
            }});
    }

    // 11. The figure lying on its back on the ground, a 200 kg unit crate dropped onto its right
    // forearm from 1, 2 and 3 above the ground: no part goes more than 0.15 into the ground, and
    // after three seconds none lies more than 0.05 in it.
    for (float drop : {1.0f, 2.0f, 3.0f})
    {
        rows.push_back({"11 figure under a crate dropped from " + Number(drop), 150, [=](F& f, SceneScript& s) {
            f.Ground();
            const std::vector<Rigidbody*> parts = f.Figure(Vector3f(0, 0.1f, 0), AxisAngleToQuaternion(Vector3f(1, 0, 0), -90.0f / kSceneDegrees), true);
            const Vector3f forearm = TransformOf(*parts[6]).GetPosition();
            f.Box("Crate", Vector3f(forearm.x, drop + 0.5f, forearm.z), Vector3f(1, 1, 1), 200.0f, true);
            s.checks.push_back(f.DepthCheck("a part's deepest dip into the ground", parts, kNeverAbove, 0.15f));
            s.checks.push_back(f.DepthCheck("a part's depth in the ground at the end", parts, kEndsAtMost, 0.05f));
        }});
    }

    // 12. A 1 kg plank 1 x 0.5 x 0.2 in free space, without drag, spun at 5 radians a second about
    // its middle axis (y) with a hundredth of that about x and z: it flips, its middle axis turning
    // more than 90 degrees away from where it started within four seconds, while its angular
    // momentum stays within 10% of its start and its energy never rises more than 1%.
    rows.push_back({"12 plank spun about its middle axis", 200, [](F& f, SceneScript& s) {
        Rigidbody* plank = f.Box("Plank", Vector3f(0, 5, 0), Vector3f(1, 0.5f, 0.2f), 1.0f, false);
        plank->SetDrag(0.0f);
        plank->SetAngularDrag(0.0f);
        plank->SetAngularVelocity(Vector3f(0.05f, 5, 0.05f));
        const Vector3f momentum = F::AngularMomentum(*plank);
        const float start = f.Energy(0.0f);
        s.checks.push_back({"middle axis turned from its start", kReaches, 90.0f,
            [plank] { return AngleBetween(TransformOf(*plank).TransformDirection(Vector3f(0, 1, 0)), Vector3f(0, 1, 0)); }});
        s.checks.push_back({"angular momentum off its start, as a share", kNeverAbove, 0.1f,
            [plank, momentum] { return Magnitude(F::AngularMomentum(*plank) - momentum) / Magnitude(momentum); }});
        s.checks.push_back(f.EnergyCheck(0.0f, std::shared_ptr<float>(new float(start)), 0.01f * start));
    }});
    return rows;
}

// The row's name as a test's: letters and digits, words joined by underscores.
std::string SceneRowName(const testing::TestParamInfo<SceneRow>& info)
{
    std::string name;
    for (char c : info.param.name)
    {
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
        else if (c == ' ' && !name.empty() && name.back() != '_')
            name += '_';
    }
    return name;
}
}

TEST_P(OrdinarySceneTest, Holds) { Run(GetParam(), true); }

INSTANTIATE_TEST_SUITE_P(Rows, OrdinarySceneTest, testing::ValuesIn(OrdinarySceneRows()), &SceneRowName);

// Same scene, same result: the figure flung at the wall and the crate dropped on it end with
// every part where it ended the first time, to the last bit.
TEST_F(OrdinarySceneFixture, ASceneEndsTheSameTwice)
{
    for (const SceneRow& row : OrdinarySceneRows())
    {
        if (row.name.compare(0, 3, "02 ") != 0 && row.name.compare(0, 3, "11 ") != 0)
            continue;
        SCOPED_TRACE(row.name);
        const std::vector<float> first = Run(row, false);
        const std::vector<float> second = Run(row, false);
        EXPECT_EQ(first, second);
    }
}
