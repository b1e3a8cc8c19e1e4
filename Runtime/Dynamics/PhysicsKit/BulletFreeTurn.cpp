// A body's turn free of torque, split into turns each taken whole; the implicit gyroscopic term of
// a body the library turns; and which bodies a step turns itself, and their turns.
#include "Runtime/Dynamics/PhysicsKit/BulletFreeTurn.h"

#include "Runtime/Dynamics/PhysicsKit/BulletConversions.h"
#include "Runtime/Dynamics/PhysicsKit/BulletJointMath.h"

#include <algorithm>
#include <cmath>

namespace
{
// Two principal moments this close, as a share of their mean, are equal; a body whose third is
// below this share of theirs is slender.
const double kSameMoment = 1e-3;
const double kSlender = 0.1;
// The largest turn (radians) a step may make of a body for its gyroscopic term to be taken.
const float kGyroscopicTurn = 4.0f;
// The most a part of a free turn that does not commute with the others turns the body at once
// (radians), and the most parts a step is cut into: a tenth of a radian keeps a tumbling plank's
// energy within a ten-thousandth; beyond the count, a body spun faster than some thousands of
// radians a second is turned in larger parts, which still keep its momentum.
const double kFreeTurnPart = 0.1;
const int kMostFreeTurnParts = 64;
// How long a body must have touched nothing to be in flight: a box spun upright on the ground at 70
// to 160 radians a second hops off it for up to this long. Turned free of torque while it hopped,
// its wobble kept whole, it fell over far more often than the library's, whose gyroscopic term
// damps the wobble (at the manager's skin width it stood after 0 of 19 spins, the library's after
// 9); turned as the library turns it until it has been off this long, as often.
const float kHopTime = 0.2f;

// A rotation in double, w the real part.
struct Rotation
{
    double w, x, y, z;
};

Rotation Compose(const Rotation& a, const Rotation& b)
{
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
        a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

// A turn by the angle about one of the body's own axes.
Rotation AboutAxis(int axis, double angle)
{
    Rotation r = {std::cos(0.5 * angle), 0.0, 0.0, 0.0};
    const double s = std::sin(0.5 * angle);
    (axis == 0 ? r.x : axis == 1 ? r.y : r.z) = s;
    return r;
}

// The momentum, in the body's frame, once the body has turned by the angle about its axis: it
// turns the other way within the body.
void TurnMomentum(double momentum[3], int axis, double angle)
{
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    const double c = std::cos(angle), s = std::sin(angle);
    const double a = momentum[i], b = momentum[j];
    momentum[i] = c * a + s * b;
    momentum[j] = -s * a + c * b;
}

// The axis about which the body's moment differs from two equal others, with its moment over
// theirs; -1 for a body with no two moments equal.
int OddAxis(const btVector3& inverse, btScalar& ratio)
{
    const double moment[3] = {1.0 / inverse.x(), 1.0 / inverse.y(), 1.0 / inverse.z()};
    for (int k = 0; k < 3; ++k)
    {
        const double a = moment[(k + 1) % 3], b = moment[(k + 2) % 3];
        const double across = 0.5 * (a + b);
        if (std::fabs(a - b) <= kSameMoment * across)
        {
            ratio = btScalar(moment[k] / across);
            return k;
        }
    }
    return -1;
}

inline bool TurnsAboutEveryAxis(const btRigidBody& body)
{
    const btVector3& inverse = body.getInvInertiaDiagLocal();
    return inverse.x() != 0.0f && inverse.y() != 0.0f && inverse.z() != 0.0f && body.getAngularFactor() == btVector3(1, 1, 1);
}

}

bool TurnsFreeOfTorque(const btRigidBody& body, bool inFlight)
{
    if (!TurnsAboutEveryAxis(body))
        return false;
    btScalar ratio;
    const int odd = OddAxis(body.getInvInertiaDiagLocal(), ratio);
    if (inFlight)
        return odd < 0 || std::fabs(ratio - 1.0f) > kSameMoment;
    return odd >= 0 && ratio < kSlender;
}

int FreeTurnParts(double fastest)
{
    // Capped while a double, which holds any count: an int holds none past two billion, and no
    // count for a turn that is no number.
    const double parts = std::ceil(fastest / kFreeTurnPart);
    return parts >= double(kMostFreeTurnParts) ? kMostFreeTurnParts : parts > 1.0 ? int(parts) : 1;
}

// The body's energy of turning is |L|² / 2 I_a plus, for each other axis i, L_i² (1/I_i - 1/I_a) / 2,
// for any of its axes a. The first part turns the body about L, fixed in the world, at |L| / I_a,
// and commutes with the rest; each of the others turns it about its own axis i at L_i (1/I_i - 1/I_a),
// keeping L_i. Taking the axis a whose two others' parts are smallest together, the step turns
// the body by the first whole and by the two others in halves about the middle (b/2, c, b/2), in as
// many parts as keep each of them small; every part keeps the momentum exactly. For a body with two
// equal moments one of the two is none and the turn is exact, which it takes the short way: about L
// across and about its odd axis.
void TurnFree(const btQuaternion& start, const btVector3& inverseMoments, const btVector3& spin, btScalar time, btQuaternion& rotation,
    btVector3& spinAfter)
{
    btScalar ratio;
    const int odd = OddAxis(inverseMoments, ratio);
    if (odd >= 0)
    {
        // Two equal moments: the body turns about its angular momentum, L / I across, while it spins
        // about its odd axis at what is left of its spin there; the spin turns with the body.
        btVector3 local(0, 0, 0);
        local[odd] = 1.0f;
        const btVector3 along = btMatrix3x3(start) * local;
        const btScalar own = spin.dot(along) * (1.0f - ratio);
        const btVector3 about = spin - along * own;
        rotation = start * btQuaternion(local, own * time);
        const btScalar aboutSpeed = about.length();
        if (aboutSpeed > 0.0f)
            rotation = btQuaternion(about / aboutSpeed, aboutSpeed * time) * rotation;
        rotation.normalize();
        spinAfter = about + btMatrix3x3(rotation) * local * own;
        return;
    }
    const btMatrix3x3 basis(start);
    const btVector3 local = spin * basis;
    double inverse[3], momentum[3];
    for (int i = 0; i < 3; ++i)
    {
        inverse[i] = inverseMoments[i];
        momentum[i] = local[i] / inverse[i];
    }
    int a = 0;
    double best = -1.0;
    for (int k = 0; k < 3; ++k)
    {
        const double together = std::fabs((inverse[(k + 1) % 3] - inverse[k]) * (inverse[(k + 2) % 3] - inverse[k]));
        if (best < 0.0 || together < best)
        {
            best = together;
            a = k;
        }
    }
    const btVector3 held = basis * btVector3(btScalar(momentum[0]), btScalar(momentum[1]), btScalar(momentum[2]));
    const int b = (a + 1) % 3, c = (a + 2) % 3;
    const double rate[3] = {inverse[0] - inverse[a], inverse[1] - inverse[a], inverse[2] - inverse[a]};
    const double length = std::sqrt(momentum[0] * momentum[0] + momentum[1] * momentum[1] + momentum[2] * momentum[2]);
    const double whole = time;
    int parts = 1;
    if (rate[b] != 0.0 && rate[c] != 0.0)
    {
        // The fastest either part can turn the body: each keeps the momentum's length.
        const double fastest = std::max(std::fabs(rate[b]), std::fabs(rate[c])) * length * whole;
        parts = FreeTurnParts(fastest);
    }
    const double part = whole / parts;
    Rotation turned = {1.0, 0.0, 0.0, 0.0};
    for (int p = 0; p < parts; ++p)
    {
        const int axes[3] = {b, c, b};
        const double shares[3] = {0.5, 1.0, 0.5};
        for (int s = 0; s < 3; ++s)
        {
            const int axis = axes[s];
            const double angle = rate[axis] * momentum[axis] * part * shares[s];
            if (angle == 0.0)
                continue;
            turned = Compose(turned, AboutAxis(axis, angle));
            TurnMomentum(momentum, axis, angle);
        }
    }
    btQuaternion result = start * btQuaternion(btScalar(turned.x), btScalar(turned.y), btScalar(turned.z), btScalar(turned.w));
    // The momentum stays where it is in the world, and the body turns about it.
    if (length > 0.0)
        result = btQuaternion(held / btScalar(length), btScalar(length * inverse[a] * whole)) * result;
    rotation = result.normalized();
    const btMatrix3x3 after(rotation);
    spinAfter = after * btVector3(btScalar(momentum[0] * inverse[0]), btScalar(momentum[1] * inverse[1]), btScalar(momentum[2] * inverse[2]));
}

// A body spinning about an axis that is not one of its principal axes tumbles: its angular
// momentum keeps still while its spin wanders, and one spun about its middle axis flips over. The
// term is taken by one implicit (Newton) step in the body's frame, I (w' - w) + dt w' x I w' = 0,
// which keeps it stable at any spin, the way the library's own takes it; but in double and with
// the moments divided by the largest, which leaves the answer as it is: the library's multiplies
// the moments together in float, overflowing for large ones (a moment of 1e20 left a body at rest
// without numbers) and dropping the term for small ones (under about 5e-3 on every axis).
void TurnGyroscopically(btRigidBody& body, float dt, bool freeRods)
{
    // A body that cannot turn about some axis, or is held from turning about one, has no tumble.
    if (!TurnsAboutEveryAxis(body))
        return;
    const btVector3& inverse = body.getInvInertiaDiagLocal();
    const btVector3 spin = body.getAngularVelocity();
    // One Newton step answers for a turn of a few radians a step; far past that its answer is no
    // longer the body's (a rod spun on the ground at 1,000 radians a second was thrown into it),
    // and the library turns such a body by a turn that is not its spin's anyway.
    if (spin.isZero() || spin.length() * dt > kGyroscopicTurn)
        return;
    const btMatrix3x3& basis = body.getCenterOfMassTransform().getBasis();
    const btVector3 local = spin * basis;
    double moment[3] = {1.0 / inverse.x(), 1.0 / inverse.y(), 1.0 / inverse.z()};
    const double largest = std::max(moment[0], std::max(moment[1], moment[2]));
    double w[3], momentum[3];
    for (int i = 0; i < 3; ++i)
    {
        moment[i] /= largest;
        w[i] = local[i];
        momentum[i] = moment[i] * w[i];
    }
    const double step = dt;
    // The residual f = dt w x Iw: none for a body turning about a principal axis.
    const double f[3] = {step * (w[1] * momentum[2] - w[2] * momentum[1]), step * (w[2] * momentum[0] - w[0] * momentum[2]),
        step * (w[0] * momentum[1] - w[1] * momentum[0])};
    if (f[0] == 0.0 && f[1] == 0.0 && f[2] == 0.0)
        return;
    // A rod's free turn, touching something, takes it.
    if (freeRods && TurnsFreeOfTorque(body, false))
        return;
    // Its Jacobian J = I + dt (skew(w) I - skew(Iw)).
    const double j[3][3] = {{moment[0], step * (-w[2] * moment[1] + momentum[2]), step * (w[1] * moment[2] - momentum[1])},
        {step * (w[2] * moment[0] - momentum[2]), moment[1], step * (-w[0] * moment[2] + momentum[0])},
        {step * (-w[1] * moment[0] + momentum[1]), step * (w[0] * moment[1] - momentum[0]), moment[2]}};
    double x[3];
    if (!Solve3(j, f, x))
        return;
    const btVector3 changed(btScalar(w[0] - x[0]), btScalar(w[1] - x[1]), btScalar(w[2] - x[2]));
    const btVector3 next = basis * changed;
    if (IsFiniteVector(next))
        body.setAngularVelocity(next);
}

// The bodies a step turns itself

void BulletTurns::NoteHold(btRigidBody& body, int change)
{
    if (!body.isStaticObject())
        body.setUserIndex2(std::max(0, body.getUserIndex2()) + change);
}

void BulletTurns::NoteStepStart(btDiscreteDynamicsWorld& world, const btAlignedObjectArray<btRigidBody*>& bodies, float dt)
{
    // Only a body that may tumble and that no joint holds can be turned free: most are not, and
    // the step looks no further at them.
    m_StartMarks.clear();
    m_Candidates.clear();
    for (int i = 0; i < bodies.size(); ++i)
    {
        btRigidBody* body = bodies[i];
        if (!Held(*body) && body->isActive() && !body->isStaticOrKinematicObject() && TurnsFreeOfTorque(*body, true))
            m_Candidates.push_back(body);
    }
    if (m_Candidates.empty())
        return;
    // Marked by each body's place in the world.
    m_StartMarks.assign(size_t(world.getNumCollisionObjects()), 0);
    MarkTouching(world, m_StartMarks);
    // Each counts in its third user index the steps since it last touched something, up to the
    // hop's. One no step has looked at yet (the library's -1) has no contacts to go by: it counts as
    // touching what its box meets, and is in flight if it meets nothing.
    const int hop = int(std::ceil(kHopTime / std::max(dt, 1e-6f)));
    for (btRigidBody* body : m_Candidates)
    {
        char& marks = m_StartMarks[size_t(body->getWorldArrayIndex())];
        marks |= kCandidate;
        const int since = body->getUserIndex3();
        if ((marks & kTouching) != 0)
            body->setUserIndex3(0);
        else if (since < 0)
            body->setUserIndex3(MeetsAnother(world, *body) ? 0 : hop);
        else
            body->setUserIndex3(std::min(since + 1, hop));
        if (body->getUserIndex3() == hop)
            marks |= kInFlight;
    }
}

void BulletTurns::MarkTouching(btDiscreteDynamicsWorld& world, std::vector<char>& marks)
{
    btDispatcher& dispatcher = *world.getDispatcher();
    for (int m = 0; m < dispatcher.getNumManifolds(); ++m)
    {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        if (manifold->getNumContacts() == 0 || TriggerOf(manifold->getBody0()) != nullptr || TriggerOf(manifold->getBody1()) != nullptr)
            continue;
        Mark(marks, *manifold->getBody0(), kTouching);
        Mark(marks, *manifold->getBody1(), kTouching);
    }
}

bool BulletTurns::MeetsAnother(btDiscreteDynamicsWorld& world, btCollisionObject& object)
{
    // Only what the step's contacts could touch counts: a trigger it starts in, or a shape whose
    // pair with it never collides, leaves it in flight.
    struct Meets : btBroadphaseAabbCallback
    {
        btDiscreteDynamicsWorld* world;
        btCollisionObject* self;
        bool met = false;
        bool process(const btBroadphaseProxy* proxy) override
        {
            const btCollisionObject* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (other == self || TriggerOf(other) != nullptr)
                return true;
            met = world->getPairCache()->needsBroadphaseCollision(self->getBroadphaseHandle(), const_cast<btBroadphaseProxy*>(proxy))
                && world->getDispatcher()->needsCollision(self, other);
            return !met;
        }
    } meets;
    meets.world = &world;
    meets.self = &object;
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    btVector3 min, max;
    object.getCollisionShape()->getAabb(object.getWorldTransform(), min, max);
    world.getBroadphase()->aabbTest(min - threshold, max + threshold, meets);
    return meets.met;
}

void BulletTurns::Mark(std::vector<char>& marks, const btCollisionObject& object, char mark)
{
    const int place = object.getWorldArrayIndex();
    if (place >= 0 && size_t(place) < marks.size())
        marks[size_t(place)] |= mark;
}

char BulletTurns::StartMarks(const btCollisionObject& object) const
{
    const int place = object.getWorldArrayIndex();
    return place >= 0 && size_t(place) < m_StartMarks.size() ? m_StartMarks[size_t(place)] : 0;
}

bool BulletTurns::TurnsFree(const btRigidBody& body) const
{
    const char marks = StartMarks(body);
    return (marks & kCandidate) != 0 && ((marks & kInFlight) != 0 || TurnsFreeOfTorque(body, false));
}

void BulletTurns::BeforeIntegration(btDiscreteDynamicsWorld& world, const btAlignedObjectArray<btRigidBody*>& bodies, btScalar timeStep)
{
    std::vector<Turn>& turns = m_Turns;
    turns.clear();
    for (int i = 0; i < bodies.size(); ++i)
    {
        btRigidBody* body = bodies[i];
        if (!body->isActive() || body->isStaticOrKinematicObject())
            continue;
        const btVector3 spin = body->getAngularVelocity();
        if (spin.isZero())
            continue;
        Turn turn = {body, btQuaternion::getIdentity(), spin, false, spin.length() * timeStep > ANGULAR_MOTION_THRESHOLD, false};
        turn.free = !m_Candidates.empty() && TurnsFree(*body);
        if (!turn.free && !turn.fast)
            continue;
        turn.start = body->getWorldTransform().getRotation();
        turns.push_back(turn);
    }
    if (!turns.empty())
    {
        // A body touching something keeps the library's turn, or turns no farther: its contacts are
        // found where it stands at the step's start, and its whole turn left them behind (a cube spun
        // on the ground at 100 radians a second got up on a corner); the library's smaller one keeps
        // it on what it stands on while friction slows it.
        m_Marks.assign(size_t(world.getNumCollisionObjects()), 0);
        MarkTouching(world, m_Marks);
        for (Turn& turn : turns)
            turn.touching = (m_Marks[size_t(turn.body->getWorldArrayIndex())] & kTouching) != 0;
    }
}

void BulletTurns::AfterIntegration(btScalar timeStep)
{
    for (const Turn& turn : m_Turns)
    {
        const btScalar speed = turn.spin.length();
        if (!std::isfinite(speed) || (!turn.free && turn.touching))
            continue;
        btTransform pose = turn.body->getWorldTransform();
        if (!turn.free)
        {
            pose.setRotation((btQuaternion(turn.spin / speed, speed * timeStep) * turn.start).normalized());
            turn.body->proceedToTransform(pose);
            continue;
        }
        // Touching something, it turns no farther than the library turns it: the library limits
        // the angle in the turn's sine and cosine apart, which gives a turn of this share.
        const btScalar limit = ANGULAR_MOTION_THRESHOLD;
        const btScalar share = turn.touching && speed * timeStep > limit
            ? 2.0f * std::atan2(speed * timeStep * std::sin(0.5f * limit) / limit, std::cos(0.5f * limit)) / (speed * timeStep)
            : 1.0f;
        btQuaternion rotation;
        btVector3 spinAfter;
        TurnFree(turn.start, turn.body->getInvInertiaDiagLocal(), turn.spin, timeStep * share, rotation, spinAfter);
        if (!IsFiniteVector(spinAfter))
            continue;
        pose.setRotation(rotation);
        turn.body->proceedToTransform(pose);
        turn.body->setAngularVelocity(spinAfter);
    }
}
