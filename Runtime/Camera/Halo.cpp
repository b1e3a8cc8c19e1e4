/*
 * Mirrors a halo component into an entry of the halo manager. The handle links the two: it is
 * non-zero only while an entry is held, and every change of colour, size or transform goes through
 * UpdateHalo, which does nothing at handle 0.
 */
#include "Runtime/Camera/Halo.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cmath>

IMPLEMENT_OBJECT_CLASS_FULL(Halo, Halo, false, &Halo::InitializeClass, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(Halo)

Halo::Halo(ObjectCreationMode mode) : Behaviour(mode), m_Color(128, 128, 128, 255), m_Size(5.0f), m_Handle(0)
{
}

void Halo::InitializeClass()
{
    REGISTER_MESSAGE(Halo, kTransformChanged, TransformChanged, int);
}

void Halo::Reset()
{
    Super::Reset();
    m_Color = ColorRGBA32(128, 128, 128, 255);
    m_Size = 5.0f;
}

template <class TransferFunction>
void Halo::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Color, "m_Color", kDontAnimate);
    transfer.Transfer(m_Size, "m_Size", kDontAnimate);
}

bool Halo::IsDrawable() const
{
    return std::isfinite(m_Size);
}

void Halo::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if ((mode & kDidLoadFromDisk) != 0 && !IsDrawable())
        ErrorStringObject(Format("Halo '%s' has a size that is not a finite number; it is not drawn", GetName().c_str()), this);
    Super::AwakeFromLoad(mode);
    // A halo that is already registered pushes its changed fields at once; one without an entry is
    // left alone by UpdateHalo.
    if ((mode & kDidLoadFromDisk) == 0)
        UpdateHalo();
}

void Halo::AddToManager()
{
    HaloManager* halos = GetHaloManager();
    // With a size of NaN or infinity no entry is made and the handle stays 0.
    if (halos == nullptr || !IsDrawable())
        return;
    // The handle has to be stored before UpdateHalo, which would otherwise return and leave the
    // new entry at its defaults.
    m_Handle = halos->AddHalo();
    UpdateHalo();
}

void Halo::RemoveFromManager()
{
    if (HaloManager* halos = GetHaloManager())
    {
        if (m_Handle != 0)
            halos->DeleteHalo(m_Handle);
    }
    // Cleared even when the manager is gone, so later setters and transform messages do nothing.
    m_Handle = 0;
}

void Halo::TransformChanged(int)
{
    UpdateHalo();
}

void Halo::SetColor(const ColorRGBA32& color)
{
    m_Color = color;
    UpdateHalo();
}

void Halo::SetSize(float size)
{
    m_Size = size;
    UpdateHalo();
}

void Halo::UpdateHalo()
{
    if (m_Handle == 0)
        return;
    HaloManager* halos = GetHaloManager();
    const Transform* transform = QueryComponent<Transform>();
    if (halos == nullptr || transform == nullptr)
        return;
    // The layer number becomes a one-bit mask, layer 3 giving 8, which the manager tests against
    // the camera's culling mask.
    halos->UpdateHalo(m_Handle, transform->GetPosition(), m_Color, m_Size, 1u << GetGameObject().GetLayer());
}
