// The turn measures of the joints: the library's orders of angles, and the two measures with
// the rates their angles grow at.
#include "Runtime/Dynamics/PhysicsKit/BulletTurnMeasures.h"

#include <cmath>

const AngleOrder kAngleOrders[kAngleOrderCount] = {
    {RO_XYZ, 0, 1, 2, 1.0f, &btGeneric6DofSpring2Constraint::matrixToEulerXYZ},
    {RO_ZYX, 2, 1, 0, -1.0f, &btGeneric6DofSpring2Constraint::matrixToEulerZYX},
    {RO_XZY, 0, 2, 1, -1.0f, &btGeneric6DofSpring2Constraint::matrixToEulerXZY},
    {RO_YZX, 1, 2, 0, 1.0f, &btGeneric6DofSpring2Constraint::matrixToEulerYZX},
    {RO_YXZ, 1, 0, 2, -1.0f, &btGeneric6DofSpring2Constraint::matrixToEulerYXZ},
    {RO_ZXY, 2, 0, 1, 1.0f, &btGeneric6DofSpring2Constraint::matrixToEulerZXY},
};

TurnAngles MeasureTurn(const AngleOrder& order, const btTransform& frameA, const btTransform& frameB)
{
    TurnAngles turn;
    const btMatrix3x3& a = frameA.getBasis();
    const btMatrix3x3& b = frameB.getBasis();
    order.angles(a.transpose() * b, turn.angles);
    // The first angle turns about the second frame's first axis, the third about the first frame's
    // third; the second about the line square to both, whose length is the second angle's cosine.
    const btVector3 first = b.getColumn(order.first);
    const btVector3 third = a.getColumn(order.third);
    const btVector3 line = third.cross(first) * order.handedness;
    turn.secondCosine = line.length();
    btVector3 middle;
    if (turn.secondCosine > SIMD_EPSILON)
        middle = line / turn.secondCosine;
    else
    {
        // A quarter turn exactly: any line square to the first axis turns the second angle back.
        btVector3 other;
        btPlaneSpace1(first, middle, other);
    }
    turn.rates[order.second] = middle;
    if (turn.secondCosine > SIMD_EPSILON)
    {
        const btScalar scale = order.handedness / turn.secondCosine;
        turn.rates[order.first] = middle.cross(third) * scale;
        turn.rates[order.third] = first.cross(middle) * scale;
    }
    else
        turn.rates[order.first] = turn.rates[order.third] = btVector3(0, 0, 0);
    return turn;
}

SwingAndTwist MeasureSwingAndTwist(const btMatrix3x3& connected, const btMatrix3x3& own)
{
    SwingAndTwist turn;
    // The body's frame in the connected frame.
    const btMatrix3x3 relative = connected.transpose() * own;
    btQuaternion q;
    relative.getRotation(q);
    if (q.w() < 0.0f)
        q = -q;
    const btScalar w = q.w();
    const btVector3 v(q.x(), q.y(), q.z());
    const btVector3 x(1, 0, 0);
    turn.twist = 2.0f * std::atan2(v.x(), w);
    // The twist's rate has no bound as the swing nears a half turn, where the twist has no answer.
    const btScalar twistScale = w * w + v.x() * v.x();
    btVector3 twistRate(0, 0, 0);
    if (twistScale > SIMD_EPSILON)
        twistRate = (x * (w * w) + v.cross(x) * w + v * v.x()) / twistScale;

    const btVector3 axis = relative.getColumn(0);
    const btVector3 square = x.cross(axis);
    const btScalar sine = square.length();
    turn.swing = std::atan2(sine, axis.x());
    btVector3 swingAxis;
    if (sine > SIMD_EPSILON)
        swingAxis = square / sine;
    else if (v.y() * v.y() + v.z() * v.z() > SIMD_EPSILON)
        swingAxis = btVector3(0, v.y(), v.z()).normalized();
    else
        swingAxis = btVector3(0, 1, 0);
    // The parts grow with the angle and with the axis's turn about x: their rates scale as the
    // swing over its sine, which at no swing is 1.
    const btScalar phi = turn.swing;
    const btScalar overSine = sine > 1e-3f ? phi / sine : 1.0f + phi * phi / 6.0f;
    const btScalar alongAxis = sine > 1e-3f ? 1.0f - phi * axis.x() / sine : phi * phi / 3.0f;
    for (int i = 0; i < 2; ++i)
    {
        btVector3 unit(0, 0, 0);
        unit[i + 1] = 1.0f;
        turn.parts[i] = phi * swingAxis[i + 1];
        turn.partRates[i] = connected * (swingAxis * (alongAxis * swingAxis[i + 1]) + unit * (overSine * axis.x()) - x * (overSine * axis[i + 1]));
    }
    turn.twistRate = connected * twistRate;
    turn.swingAxis = connected * swingAxis;
    return turn;
}
