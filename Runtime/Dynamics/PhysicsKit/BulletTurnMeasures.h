#pragma once
// The turn measures of the Bullet back end's joints: the turn between two frames read as three
// angles in one of the library's orders (MeasureTurn), or as a twist and a swing
// (MeasureSwingAndTwist), each angle with its rate, the direction along which the bodies'
// relative spin makes it grow (its row of the Jacobian, for the solver's rows on that angle).
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

// The library measures a turn between two frames by three angles about the frames' axes, taken
// in an order: the turn of its first body in its second's frame is the turn about the first axis
// (fixed in the second body), then about the second, then about the third (fixed in the first
// body). The second angle's sine is the dot product of the first axis of the second frame with the
// third axis of the first; where it reaches ±1 the other two angles have no answer.
struct AngleOrder
{
    RotateOrder order;
    int first, second, third;
    // 1 where the three run round x, y and z as a cycle, -1 the other way round.
    float handedness;
    bool (*angles)(const btMatrix3x3& turn, btVector3& angles);
};
const int kAngleOrderCount = 6;
extern const AngleOrder kAngleOrders[kAngleOrderCount];
// The joints' own measure by the axis it takes second: the twist first wherever it can be.
inline int JointAngleOrder(int second) { return second == 1 ? 0 : second == 2 ? 2 : 4; }

// The sine of the order's second angle between the two frames, in the world.
inline btScalar SecondAngleSine(const AngleOrder& order, const btTransform& frameA, const btTransform& frameB)
{
    return frameB.getBasis().getColumn(order.first).dot(frameA.getBasis().getColumn(order.third));
}

// The turn of frame A against frame B in an order: the three angles by axis, and for each the
// direction in the world along which the first body's angular velocity, less the second's, makes
// it grow at the rate of one radian a second per radian a second.
struct TurnAngles
{
    btVector3 angles;
    btVector3 rates[3];
    // The cosine of the second angle: the first and third rates grow as its inverse.
    btScalar secondCosine;
};
TurnAngles MeasureTurn(const AngleOrder& order, const btTransform& frameA, const btTransform& frameB);

// The turn of a body's frame against its connected frame split as the joints' kit splits it: a
// twist about the body's own x axis, then a swing that carries the connected frame's x axis onto
// the body's along the shortest way. The swing is a turn of up to a half turn about an axis square
// to x, held as its two parts about y and z (the swing's angle times the axis's share). Each
// measure comes with the direction in the world along which the body's angular velocity, less the
// connected body's, makes it grow at one radian a second per radian a second.
struct SwingAndTwist
{
    btScalar twist;
    btVector3 twistRate;
    // The swing's angle and axis, along which the angle grows.
    btScalar swing;
    btVector3 swingAxis;
    btScalar parts[2];
    btVector3 partRates[2];
};
SwingAndTwist MeasureSwingAndTwist(const btMatrix3x3& connected, const btMatrix3x3& own);
