#pragma once
// The native side of the scripts' Transform class.
// Every call resolves its transform first; a null or destroyed one raises the null-reference
// exception. Value arguments of the INTERNAL_CALL_ members arrive by reference, accessors take
// and give values.
#include "Runtime/Mono/InternalCallFrame.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

class Transform;

Vector3f Transform_Get_Custom_PropPosition(Reference<Transform> self);
void Transform_Set_Custom_PropPosition(Reference<Transform> self, Vector3f value);
Vector3f Transform_Get_Custom_PropLocalPosition(Reference<Transform> self);
void Transform_Set_Custom_PropLocalPosition(Reference<Transform> self, Vector3f value);
Quaternionf Transform_Get_Custom_PropRotation(Reference<Transform> self);
void Transform_Set_Custom_PropRotation(Reference<Transform> self, Quaternionf value);
Quaternionf Transform_Get_Custom_PropLocalRotation(Reference<Transform> self);
void Transform_Set_Custom_PropLocalRotation(Reference<Transform> self, Quaternionf value);
Vector3f Transform_Get_Custom_PropLocalScale(Reference<Transform> self);
void Transform_Set_Custom_PropLocalScale(Reference<Transform> self, Vector3f value);
Vector3f Transform_Get_Custom_PropLossyScale(Reference<Transform> self);
Matrix4x4f Transform_Get_Custom_PropWorldToLocalMatrix(Reference<Transform> self);
Matrix4x4f Transform_Get_Custom_PropLocalToWorldMatrix(Reference<Transform> self);
Vector3f Transform_CUSTOM_TransformDirection(Reference<Transform> self, const Vector3f& direction);
Vector3f Transform_CUSTOM_InverseTransformDirection(Reference<Transform> self, const Vector3f& direction);
Vector3f Transform_CUSTOM_TransformPoint(Reference<Transform> self, const Vector3f& point);
Vector3f Transform_CUSTOM_InverseTransformPoint(Reference<Transform> self, const Vector3f& point);
void Transform_CUSTOM_RotateAround(Reference<Transform> self, const Vector3f& axis, float angle);
void Transform_CUSTOM_RotateAroundLocal(Reference<Transform> self, const Vector3f& axis, float angle);
// Turns the forward axis towards the point; at the transform's own position nothing changes.
void Transform_CUSTOM_LookAt(Reference<Transform> self, const Vector3f& targetPoint, const Vector3f& upVector);
MonoObject* Transform_Get_Custom_PropParent(Reference<Transform> self);
// Null or a destroyed parent makes the transform a root; the world pose stays.
void Transform_Set_Custom_PropParent(Reference<Transform> self, Reference<Transform> value);
MonoObject* Transform_Get_Custom_PropRoot(Reference<Transform> self);
int Transform_Get_Custom_PropChildCount(Reference<Transform> self);
int Transform_CUSTOM_GetChildCount(Reference<Transform> self);
// "HalvoException" "Transform child out of bounds" outside 0 to the count minus 1.
MonoObject* Transform_CUSTOM_GetChild(Reference<Transform> self, int index);
MonoObject* Transform_CUSTOM_Find(Reference<Transform> self, MonoString* path);
bool Transform_CUSTOM_IsChildOf(Reference<Transform> self, Reference<Transform> parent);
void Transform_CUSTOM_DetachChildren(Reference<Transform> self);
