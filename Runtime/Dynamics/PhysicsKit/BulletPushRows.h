#pragma once
// Position correction in the Bullet back end by split impulses: gaps closed by moving the bodies
// in a pass of their own, which leaves them no speed, rather than by the velocity bias of the
// solver's rows (Baumgarte stabilisation). The library's pass takes the contacts deeper than it
// closes by speed; the engine's (KitContactSolver's) takes the joints' rows listed here as well,
// and every contact with them.
#include <vector>

class btPersistentManifold;

// The rows of an engine constraint that close a gap by moving its bodies, in the solver's pass of
// split impulses, rather than by giving them speed: a gap closed by speed keeps that speed after
// it has closed, and throws the bodies (a script's move of one of them, a pair spinning apart, a
// led body catching up its leader with the ball it pushes).
// The rows are listed by their place among the constraint's rows, each with the speed along the
// row that closes its share of the gap within the step; a row short of a stop lists the speed it
// may approach the stop at, and holds only beyond it.
struct BulletPushRow
{
    int row;
    float speed;
    bool oneWay;
    // The push's own bounds, where they differ from the bounds of the row's impulse (a led body's
    // row pulls no harder than its load needs, but catches up by moving whatever it pushes).
    bool ownBounds = false;
    float low = 0.0f, high = 0.0f;
    // The farthest the push may move the row's bodies apart or together in a step.
    float reach = 1e30f;
};
class BulletPushRows
{
public:
    virtual ~BulletPushRows() {}
    virtual const std::vector<BulletPushRow>& PushRows() const = 0;
    // Whether the constraint holds its bodies' whole relative pose (a weld).
    virtual bool Welds() const = 0;
    // Whether it holds any of their relative motion (locks an axis), so that a kinematic body that
    // moves one of them carries the other along.
    virtual bool LocksAny() const = 0;
    // The contacts of the group the solver is about to set the constraint's rows up in, which
    // last while it does, and the speed below which they do not bounce.
    virtual void SeeContacts(btPersistentManifold* const*, int, float) {}
};
// The library constraints that are BulletPushRows carry this as their user type, and themselves
// as BulletPushRows as their user pointer.
const int kBulletPushRowsType = 0x4b505352;
