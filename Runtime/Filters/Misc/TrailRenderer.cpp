/*
 * Keeps a ribbon of world positions behind a moving object and draws it as a camera-facing strip.
 * UpdateRenderer does the bookkeeping once a frame: it drops expired points, records a new one if
 * the transform has moved far enough, and sets visibility and the autodestruct state from the
 * number of points left. Render then copies the points, pins the first to the object and replaces
 * the bounds with the box of what was drawn. m_Points and m_TimeStamps are parallel, newest first,
 * and have to be pushed, popped and cleared together.
 */
#include "Runtime/Filters/Misc/TrailRenderer.h"

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Filters/Particles/FiniteSettings.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Utilities/Time.h"

#include <algorithm>
#include <cmath>
#include <vector>

IMPLEMENT_CLASS_HAS_INIT(TrailRenderer)
IMPLEMENT_OBJECT_SERIALIZE(TrailRenderer)

std::vector<Vector3f> TrailRenderer::s_InVerts;

namespace
{
// Opaque white up to the last key, whose alpha of 0 lets the tail fade out.
const TrailGradient kDefaultColors = {{ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
    ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 0)}};

void Encapsulate(AABB& box, const Vector3f& point)
{
    // The box is converted to its minimum and maximum corners to take in the point, then converted
    // back.
    MinMaxAABB grown;
    grown.FromAABB(box);
    grown.Encapsulate(point);
    box.FromMinMaxAABB(grown);
}
}

TrailRenderer::TrailRenderer(ObjectCreationMode mode)
    : Renderer(mode)
    , m_TransformChanged(true)
    , m_Time(5.0f)
    , m_MinVertexDistance(0.1f)
    , m_Colors(kDefaultColors)
    , m_Bounds(Vector3f::zero, Vector3f::zero)
    , m_AutodestructState(kAutodestructOff)
{
    // Hidden until UpdateRenderer counts more than 2 points.
    SetVisible(false);
}

void TrailRenderer::InitializeClass()
{
    REGISTER_MESSAGE(TrailRenderer, kTransformChanged, TransformChanged, int);
}

void TrailRenderer::CleanupClass()
{
    // Swapping with an empty temporary frees the buffer; clear() would keep its capacity.
    std::vector<Vector3f>().swap(s_InVerts);
}

template <class TransferFunction>
void TrailRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Time, "m_Time", kDontAnimate);
    transfer.Transfer(m_Parameters.startWidth, "m_StartWidth", kDontAnimate);
    transfer.Transfer(m_Parameters.endWidth, "m_EndWidth", kDontAnimate);
    transfer.Transfer(m_Colors, "m_Colors", kDontAnimate);
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    // Stored as a flag: reading one re-arms without forgetting that the trail has had points.
    bool autodestruct = m_AutodestructState != kAutodestructOff;
    transfer.Transfer(autodestruct, "m_Autodestruct");
    if (transfer.IsReading())
    {
        if (!autodestruct)
            m_AutodestructState = kAutodestructOff;
        else if (m_AutodestructState == kAutodestructOff)
            m_AutodestructState = kAutodestructArmed;
    }
}

void TrailRenderer::Reset()
{
    Super::Reset();
    m_Colors = kDefaultColors;
    m_Time = 5.0f;
    m_MinVertexDistance = 0.1f;
    // With the points gone and this flag set, the next update records the current position as the
    // first point, even if the object stands still.
    m_TransformChanged = true;
    m_Points.clear();
    m_TimeStamps.clear();
}

void TrailRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Runs before the base class awakes, so that it already sees the corrected values.
    if (mode & kDidLoadFromDisk)
        ZeroNonFiniteSettingsLogged(*this, "Trail renderer");
    Super::AwakeFromLoad(mode);
}

void TrailRenderer::TransformChanged(int mask)
{
    m_TransformChanged = true;
    Renderer::TransformChanged(mask);
}

void TrailRenderer::SetTime(float time)
{
    m_Time = time;
    SetDirty();
}

void TrailRenderer::SetStartWidth(float width)
{
    m_Parameters.startWidth = width;
    SetDirty();
}

void TrailRenderer::SetEndWidth(float width)
{
    m_Parameters.endWidth = width;
    SetDirty();
}

void TrailRenderer::SetColors(const ColorRGBA32* colors)
{
    // Reads exactly five colours, so the caller's array must hold at least that many.
    std::copy(colors, colors + 5, m_Colors.m_Color);
    SetDirty();
}

void TrailRenderer::SetAutodestruct(bool autodestruct)
{
    // Switching on goes back to armed even if the trail had points before; the next update that
    // finds more than 2 points moves the state on again.
    m_AutodestructState = autodestruct ? kAutodestructArmed : kAutodestructOff;
    SetDirty();
}

void TrailRenderer::UpdateRenderer()
{
    Renderer::UpdateRenderer();
    const TimeManager* time = GetTimeManager();
    const float now = time != nullptr ? float(time->GetCurTime()) : 0.0f;

    // The oldest point is at the back, so the loop can stop at the first one still alive. With a
    // lifetime of 5, a point recorded at time 10 goes once the time is past 15.
    while (!m_Points.empty() && m_TimeStamps.back() + m_Time < now)
    {
        m_Points.pop_back();
        m_TimeStamps.pop_back();
    }

    if (m_TransformChanged)
    {
        const Transform* transform = GetTransformPtr();
        const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f::zero;
        // Squared lengths save a square root: at a minimum distance of 0.1, a move of 0.05 gives
        // 0.0025, which is not above 0.01, so no point is added. The distance is measured from the
        // newest recorded point, so small moves add up until they pass the limit.
        if (m_Points.empty() || SqrMagnitude(position - m_Points.front()) > m_MinVertexDistance * m_MinVertexDistance)
        {
            m_Points.push_front(position);
            m_TimeStamps.push_front(now);
        }
        // The list cannot be empty here, since the step above adds a point to an empty one.
        Encapsulate(m_Bounds, m_Points.front());
    }
    BoundsChanged();

    if (m_Points.size() > 2)
    {
        if (!GetVisible())
            SetVisible(true);
        if (m_AutodestructState != kAutodestructOff)
            m_AutodestructState = kAutodestructHadPoints;
    }
    else
    {
        // A trail that has run out takes its object with it, once it has ever been a trail.
        if (m_AutodestructState == kAutodestructHadPoints && IsWorldPlaying())
        {
            if (Halvo::GameObject* gameObject = GetGameObjectPtr())
                DestroyObjectDelayed(gameObject, -100.0f);
        }
        if (GetVisible())
            SetVisible(false);
    }

    QueueForNextUpdate();
    // Cleared only after the position was looked at; an object at rest then records nothing more
    // and its trail runs out.
    m_TransformChanged = false;
}

void TrailRenderer::GetWorldAABB(AABB& result)
{
    // The points are world positions, so the stored box is in world space already.
    result = m_Bounds;
}

void TrailRenderer::GetLocalAABB(AABB& result)
{
    const Transform* transform = GetTransformPtr();
    if (transform == nullptr)
    {
        result = m_Bounds;
        return;
    }
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    // Only rotation and position are undone, not scale; FillSceneInfo relies on that.
    InverseTransformAABB(m_Bounds, rotation, position, result);
}

void TrailRenderer::FillSceneInfo(RendererNode* node, SceneSlot* slot, int flags)
{
    // The base class goes first, because its bounds are overwritten below.
    Renderer::FillSceneInfo(node, slot, flags);
    // The local box is already in the unscaled frame of the object matrix; the renderer's own
    // step would scale it again.
    if ((flags & kSceneInfoBounds) != 0)
        GetLocalAABB(slot->m_Bounds);
}

void TrailRenderer::Render(int)
{
    const size_t count = m_Points.size();
    if (count < 2)
        return;
    // The trail always starts exactly at the object, however far it has moved since the newest
    // recorded point.
    s_InVerts.assign(m_Points.begin(), m_Points.end());
    // Index 0 is the newest point, and the check above guarantees it exists. Only the copy is
    // changed; the recorded point stays where it was.
    if (const Transform* transform = GetTransformPtr())
        s_InVerts[0] = transform->GetPosition();
    m_Parameters.gradient = m_Colors.m_Color;
    MinMaxAABB box;
    if (!DrawCameraFacingStrip(m_Parameters, s_InVerts.data(), int(count), box))
        return;
    // Replaces the box instead of growing it, so space the trail has left is given up again.
    m_Bounds.FromMinMaxAABB(box);
    const float widest = std::max(m_Parameters.startWidth, m_Parameters.endWidth);
    // Widths of 1 and 0.2 add 1 to the half-size on each axis. A width that is not finite is left
    // out, as it would spoil the whole box.
    if (std::isfinite(widest))
        m_Bounds.m_Extent += Vector3f(widest, widest, widest);
}
