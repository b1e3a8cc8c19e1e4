#include "Runtime/Export/TransformBindings.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/MonoUtility.h"

Vector3f Transform_Get_Custom_PropPosition(Reference<Transform> self)
{
    Transform* transform = GetReferenceWithoutBlocking(self);
    return transform != nullptr ? transform->GetPosition() : Vector3f::zero;
}

void Transform_Set_Custom_PropPosition(Reference<Transform> self, Vector3f value)
{
    if (Transform* transform = GetReferenceWithoutBlocking(self))
    {
        // The change is sent to the object's components, and what they do with it may block.
        CollectorSafeRegion region;
        transform->SetPosition(value);
    }
}

Vector3f Transform_Get_Custom_PropLocalPosition(Reference<Transform> self)
{
    Transform* transform = GetReferenceWithoutBlocking(self);
    return transform != nullptr ? transform->GetLocalPosition() : Vector3f::zero;
}

void Transform_Set_Custom_PropLocalPosition(Reference<Transform> self, Vector3f value)
{
    if (Transform* transform = GetReferenceWithoutBlocking(self))
    {
        // The change is sent to the object's components, and what they do with it may block.
        CollectorSafeRegion region;
        transform->SetLocalPosition(value);
    }
}

Quaternionf Transform_Get_Custom_PropRotation(Reference<Transform> self)
{
    Transform* transform = GetReferenceWithoutBlocking(self);
    return transform != nullptr ? transform->GetRotation() : Quaternionf::identity();
}

void Transform_Set_Custom_PropRotation(Reference<Transform> self, Quaternionf value)
{
    if (Transform* transform = GetReferenceWithoutBlocking(self))
    {
        // The change is sent to the object's components, and what they do with it may block.
        CollectorSafeRegion region;
        transform->SetRotationSafe(value);
    }
}

Quaternionf Transform_Get_Custom_PropLocalRotation(Reference<Transform> self)
{
    Transform* transform = GetReferenceWithoutBlocking(self);
    return transform != nullptr ? transform->GetLocalRotation() : Quaternionf::identity();
}

void Transform_Set_Custom_PropLocalRotation(Reference<Transform> self, Quaternionf value)
{
    if (Transform* transform = GetReferenceWithoutBlocking(self))
    {
        // The change is sent to the object's components, and what they do with it may block.
        CollectorSafeRegion region;
        transform->SetLocalRotationSafe(value);
    }
}

Vector3f Transform_Get_Custom_PropLocalScale(Reference<Transform> self)
{
    Transform* transform = GetReferenceWithoutBlocking(self);
    return transform != nullptr ? transform->GetLocalScale() : Vector3f::zero;
}

void Transform_Set_Custom_PropLocalScale(Reference<Transform> self, Vector3f value)
{
    if (Transform* transform = GetReferenceWithoutBlocking(self))
    {
        // The change is sent to the object's components, and what they do with it may block.
        CollectorSafeRegion region;
        transform->SetLocalScale(value);
    }
}

Vector3f Transform_Get_Custom_PropLossyScale(Reference<Transform> self)
{
    Transform* transform = GetReferenceWithoutBlocking(self);
    return transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f::zero;
}

Matrix4x4f Transform_Get_Custom_PropWorldToLocalMatrix(Reference<Transform> self)
{
    Transform* transform = GetReferenceWithoutBlocking(self);
    return transform != nullptr ? transform->GetWorldToLocalMatrix() : Matrix4x4f{};
}

Matrix4x4f Transform_Get_Custom_PropLocalToWorldMatrix(Reference<Transform> self)
{
    Transform* transform = GetReferenceWithoutBlocking(self);
    return transform != nullptr ? transform->GetLocalToWorldMatrix() : Matrix4x4f{};
}

Vector3f Transform_CUSTOM_TransformDirection(Reference<Transform> self, const Vector3f& direction)
{
    Transform* transform = GetReferenceWithoutBlocking(self);
    return transform != nullptr ? transform->TransformDirection(direction) : Vector3f::zero;
}

Vector3f Transform_CUSTOM_InverseTransformDirection(Reference<Transform> self, const Vector3f& direction)
{
    Transform* transform = GetReferenceWithoutBlocking(self);
    return transform != nullptr ? transform->InverseTransformDirection(direction) : Vector3f::zero;
}

Vector3f Transform_CUSTOM_TransformPoint(Reference<Transform> self, const Vector3f& point)
{
    Transform* transform = GetReferenceWithoutBlocking(self);
    return transform != nullptr ? transform->TransformPoint(point) : Vector3f::zero;
}

Vector3f Transform_CUSTOM_InverseTransformPoint(Reference<Transform> self, const Vector3f& point)
{
    Transform* transform = GetReferenceWithoutBlocking(self);
    return transform != nullptr ? transform->InverseTransformPoint(point) : Vector3f::zero;
}

void Transform_CUSTOM_RotateAround(Reference<Transform> self, const Vector3f& axis, float angle)
{
    if (Transform* transform = GetReferenceWithoutBlocking(self))
    {
        // The change is sent to the object's components, and what they do with it may block.
        CollectorSafeRegion region;
        transform->RotateAroundSafe(axis, angle);
    }
}

void Transform_CUSTOM_RotateAroundLocal(Reference<Transform> self, const Vector3f& axis, float angle)
{
    if (Transform* transform = GetReferenceWithoutBlocking(self))
    {
        // The change is sent to the object's components, and what they do with it may block.
        CollectorSafeRegion region;
        transform->RotateAroundLocalSafe(axis, angle);
    }
}

void Transform_CUSTOM_LookAt(Reference<Transform> self, const Vector3f& targetPoint, const Vector3f& upVector)
{
    Transform* transform = GetReferenceWithoutBlocking(self);
    if (transform == nullptr)
        return;
    const Vector3f direction = targetPoint - transform->GetPosition();
    Quaternionf rotation = Quaternionf::identity();
    if (!LookRotationToQuaternion(direction, upVector, rotation))
    {
        // Looking along the up vector has no "up" to lean to: turn the forward axis onto the
        // direction alone. Looking at our own position has no direction at all.
        const float length = Magnitude(direction);
        if (length <= Vector3f::epsilon)
            return;
        rotation = FromToQuaternion(Vector3f::zAxis, direction / length);
    }
    // Resolved again: nothing above may have destroyed it, but the rotation is set on what lives.
    transform = GetReferenceWithoutBlocking(self);
    if (transform != nullptr)
    {
        CollectorSafeRegion region;
        transform->SetRotationSafe(rotation);
    }
}

MonoObject* Transform_Get_Custom_PropParent(Reference<Transform> self)
{
    Transform* transform = GetReference(self);
    return transform != nullptr ? ObjectToMonoObjectImpl(transform->GetParent()) : nullptr;
}

void Transform_Set_Custom_PropParent(Reference<Transform> self, Reference<Transform> value)
{
    if (Transform* transform = GetReference(self))
        transform->SetParent(GetReferenceOptional(value), Transform::kWorldPositionStays);
}

MonoObject* Transform_Get_Custom_PropRoot(Reference<Transform> self)
{
    Transform* transform = GetReference(self);
    return transform != nullptr ? ObjectToMonoObjectImpl(&transform->GetRoot()) : nullptr;
}

int Transform_Get_Custom_PropChildCount(Reference<Transform> self)
{
    Transform* transform = GetReferenceWithoutBlocking(self);
    return transform != nullptr ? transform->GetChildrenCount() : 0;
}

int Transform_CUSTOM_GetChildCount(Reference<Transform> self)
{
    return Transform_Get_Custom_PropChildCount(self);
}

MonoObject* Transform_CUSTOM_GetChild(Reference<Transform> self, int index)
{
    Transform* transform = GetReference(self);
    if (transform == nullptr)
        return nullptr;
    if (index < 0 || index >= transform->GetChildrenCount())
    {
        RaiseMonoException("Transform child out of bounds");
        return nullptr;
    }
    return ObjectToMonoObjectImpl(transform->GetChild(index));
}

MonoObject* Transform_CUSTOM_Find(Reference<Transform> self, MonoString* path)
{
    Transform* transform = GetReference(self);
    if (transform == nullptr)
        return nullptr;
    const std::string text = MonoStringToCpp(path);
    return ObjectToMonoObjectImpl(FindRelativeTransformWithPath(*transform, text.c_str()));
}

bool Transform_CUSTOM_IsChildOf(Reference<Transform> self, Reference<Transform> parent)
{
    Transform* transform = GetReferenceWithoutBlocking(self);
    if (transform == nullptr)
        return false;
    Transform* father = GetReferenceWithoutBlocking(parent);
    if (father == nullptr)
        return false;
    return IsChildOrSameTransform(*transform, *father);
}

void Transform_CUSTOM_DetachChildren(Reference<Transform> self)
{
    Transform* transform = GetReference(self);
    if (transform == nullptr)
        return;
    // Stops at a child that cannot be loaded or moved rather than going round forever.
    while (transform->GetChildrenCount() > 0)
    {
        Transform* child = transform->GetChild(0);
        if (child == nullptr || !child->SetParent(nullptr, Transform::kWorldPositionStays))
            break;
    }
}
