/*
 * Keeps one entry in the flare manager in step with the component's values and transform.
 * AddToManager takes the entry and RemoveFromManager gives it back; in between, the setters and
 * the transform message go through UpdateFlare, which sends the whole state again. A handle of 0
 * means there is no entry and makes UpdateFlare do nothing, so the setters may also be called
 * while the component is not registered.
 */
#include "Runtime/Camera/LensFlare.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cmath>

IMPLEMENT_OBJECT_CLASS_FULL(LensFlare, LensFlare, false, &LensFlare::InitializeClass, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(LensFlare)

LensFlare::LensFlare(ObjectCreationMode mode)
    : Behaviour(mode)
    , m_Brightness(1.0f)
    , m_Color(1.0f, 1.0f, 1.0f, 0.0f)
    , m_Directional(false)
    , m_Handle(0)
{
}

void LensFlare::InitializeClass()
{
    REGISTER_MESSAGE(LensFlare, kTransformChanged, TransformChanged, int);
}

void LensFlare::Reset()
{
    Super::Reset();
    m_Brightness = 1.0f;
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 0.0f);
    m_Directional = false;
}

template <class TransferFunction>
void LensFlare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Flare, "m_Flare", kDontAnimate);
    transfer.Transfer(m_Color, "m_Color", kDontAnimate);
    TRANSFER(m_Brightness);
    TRANSFER(m_Directional);
}

bool LensFlare::IsDrawable() const
{
    return std::isfinite(m_Brightness) && std::isfinite(m_Color.r) && std::isfinite(m_Color.g) && std::isfinite(m_Color.b)
        && std::isfinite(m_Color.a);
}

void LensFlare::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Only the load from disk reports: AddToManager turns the same flare away without a line, so
    // enabling it again does not repeat the message.
    if ((mode & kDidLoadFromDisk) != 0 && !IsDrawable())
        ErrorStringObject(Format("Lens flare '%s' has a brightness or colour that is not a finite number; it is not drawn", GetName().c_str()),
            this);
    Super::AwakeFromLoad(mode);
    if ((mode & kDidLoadFromDisk) == 0)
        UpdateFlare();
}

void LensFlare::AddToManager()
{
    // Returns with the handle still 0, so UpdateFlare stays idle for this flare until a later
    // AddToManager finds finite numbers.
    if (!IsDrawable())
        return;
    m_Handle = FlareManager::Get().AddFlare();
    UpdateFlare();
}

void LensFlare::RemoveFromManager()
{
    if (m_Handle != 0)
        FlareManager::Get().DeleteFlare(m_Handle);
    // With the handle forgotten, a second removal does nothing and later setter calls skip the
    // manager.
    m_Handle = 0;
}

void LensFlare::TransformChanged(int)
{
    UpdateFlare();
}

Flare* LensFlare::GetFlare() const
{
    return dynamic_instanceID_cast<Flare*>(m_Flare.GetInstanceID());
}

void LensFlare::SetFlare(Flare* flare)
{
    m_Flare = flare;
    UpdateFlare();
}

void LensFlare::SetBrightness(float brightness)
{
    m_Brightness = brightness;
    UpdateFlare();
}

void LensFlare::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    UpdateFlare();
}

void LensFlare::SetDirectional(bool directional)
{
    m_Directional = directional;
    UpdateFlare();
}

void LensFlare::UpdateFlare()
{
    if (m_Handle == 0)
        return;
    const Transform* transform = QueryComponent<Transform>();
    if (transform == nullptr)
        return;
    // The manager takes one vector for both kinds: the world forward axis for a directional flare,
    // otherwise the world position. The m_Directional argument tells it which one it got.
    const Vector3f position = m_Directional ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)) : transform->GetPosition();
    FlareManager::Get().UpdateFlare(m_Handle, GetFlare(), position, m_Directional, m_Brightness, 1u << GetGameObject().GetLayer(), m_Color);
}
