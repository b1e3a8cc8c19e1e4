#pragma once
// The drives of the Bullet back end's joints: a kit drive as the library's spring or motor on one
// axis (SetDrive). The six-degree joint's own angular drives of position, a spring and damper
// taken implicitly (with the turn and speed at the step's end) and held within the drive's force
// limit, are SixDegreeConstraint's, in BulletJointDrives.cpp with these.
#include "Runtime/Dynamics/PhysicsKit/KitTypes.h"

class btGeneric6DofSpring2Constraint;

void ClearDrive(btGeneric6DofSpring2Constraint& constraint, int axis);

// A drive of position pulls the axis towards its target; a drive of velocity turns it at its
// target speed. The library's motors turn the other way round from its measures of position.
// True for a drive of position.
bool SetDrive(btGeneric6DofSpring2Constraint& constraint, int axis, const KitJointDriveDesc& drive, float position, float velocity);
