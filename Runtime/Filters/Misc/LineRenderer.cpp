/*
 * Keeps a polyline with its widths and colours, reports its box and draws it as a camera-facing
 * strip. Setters that touch the points, the widths or the space mark the bounds stale, and the
 * renderer update then announces the change and clears the mark. The two box functions work from
 * the stored points at each call and convert them only when they are in the other space. A draw
 * first brings the points into world space in a static buffer shared by the lines, so two draws
 * must not overlap.
 */
#include "Runtime/Filters/Misc/LineRenderer.h"

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Particles/FiniteSettings.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cmath>

IMPLEMENT_CLASS_HAS_INIT(LineRenderer)
IMPLEMENT_OBJECT_SERIALIZE(LineRenderer)

std::vector<Vector3f> LineRenderer::s_InVerts;

namespace
{
// More points than a strip could ever be drawn with; a count beyond it is refused rather than
// allocated.
const int kMaxLinePoints = 1 << 20;

// The box of the points, each through the matrix when given; a line without points is a point
// at the origin.
AABB BoxOfPoints(const std::vector<Vector3f>& points, const Matrix4x4f* matrix)
{
    if (points.empty())
        return AABB(Vector3f::zero, Vector3f::zero);
    MinMaxAABB box;
    for (const Vector3f& point : points)
        box.Encapsulate(matrix != nullptr ? matrix->MultiplyPoint3(point) : point);
    AABB result;
    result.FromMinMaxAABB(box);
    return result;
}
}

LineRenderer::LineRenderer(ObjectCreationMode mode)
    : Renderer(mode)
    , m_BoundsDirty(true)
    , m_UseWorldSpace(true)
{
    // A new line has no points and starts hidden; it is shown once Reset, awakening or
    // SetVertexCount gives it at least two.
    SetVisible(false);
}

void LineRenderer::InitializeClass()
{
    RegisterAllowNameConversion("LineRenderer", "m_WorldSpace", "m_UseWorldSpace");
}

void LineRenderer::CleanupClass()
{
    // Swapping with an empty vector gives the memory back, where clear() may keep the capacity.
    std::vector<Vector3f>().swap(s_InVerts);
}

template <class TransferFunction>
void LineRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Positions, "m_Positions", kDontAnimate);
    transfer.Transfer(m_Parameters, "m_Parameters", kDontAnimate);
    transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
}

void LineRenderer::Reset()
{
    Super::Reset();
    m_UseWorldSpace = true;
    m_Positions.assign({Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)});
    m_Parameters.m_StartColor = ColorRGBA32(255, 255, 255, 255);
    m_Parameters.m_EndColor = ColorRGBA32(255, 255, 255, 255);
    SetVisible(true);
}

void LineRenderer::CheckStoredValues()
{
    ZeroNonFiniteSettingsLogged(*this, "Line renderer");
    // Finite points move down in place and keep their order. From A, a bad point and B, B lands in
    // slot 1 and kept ends at 2. The write position never passes the read position, so no unread
    // point is overwritten.
    size_t kept = 0;
    for (const Vector3f& point : m_Positions)
        if (IsFiniteVector(point))
            m_Positions[kept++] = point;
    if (kept != m_Positions.size())
    {
        // Logged before the resize, because the number of dropped points is the old size less the
        // kept ones.
        ErrorStringObject(Format("Line renderer '%s': %d of its points are not finite numbers and are dropped",
                              EscapeForLog(GetName()).c_str(), int(m_Positions.size() - kept)),
            this);
        m_Positions.resize(kept);
    }
}

void LineRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Runs before the visibility is decided, so that only kept points count: a line stored with
    // two points, one of them not finite, ends up hidden.
    if (mode & kDidLoadFromDisk)
        CheckStoredValues();
    Super::AwakeFromLoad(mode);
    SetVisible(m_Positions.size() > 1);
    if ((mode & kDidLoadFromDisk) == 0)
        m_BoundsDirty = true;
}

void LineRenderer::SetPosition(int index, const Vector3f& position)
{
    // The marks are set ahead of the checks, so a refused call also leaves the bounds stale and
    // the renderer queued.
    SetDirty();
    m_BoundsDirty = true;
    UpdateManagerState(true);
    if (index < 0 || size_t(index) >= m_Positions.size())
    {
        ErrorStringObject("LineRenderer.SetPosition index out of bounds!", this);
        return;
    }
    if (!IsFiniteVector(position))
    {
        ErrorStringObject(Format("Line renderer '%s': point %d is not a finite number and is not set", EscapeForLog(GetName()).c_str(), index),
            this);
        return;
    }
    m_Positions[size_t(index)] = position;
}

void LineRenderer::SetVertexCount(int count)
{
    // A refused count leaves the points as they were. The upper limit is 1048576 points, which the
    // builder would turn into 2097152 vertices.
    if (count < 0 || count > kMaxLinePoints)
    {
        ErrorStringObject(Format("Line renderer '%s': a count of %d points is refused (0 to %d)", EscapeForLog(GetName()).c_str(), count,
                              kMaxLinePoints),
            this);
        return;
    }
    m_BoundsDirty = true;
    UpdateManagerState(true);
    // New points are at the origin until set: never drawn from memory nobody wrote.
    m_Positions.resize(size_t(count), Vector3f::zero);
    SetVisible(m_Positions.size() > 1);
    SetDirty();
}

void LineRenderer::SetUseWorldSpace(bool worldSpace)
{
    // The stored points are not converted: the same numbers are simply read in the other space
    // from now on, so the line may jump.
    m_UseWorldSpace = worldSpace;
    SetDirty();
    m_BoundsDirty = true;
    UpdateManagerState(true);
}

void LineRenderer::SetWidth(float startWidth, float endWidth)
{
    m_Parameters.startWidth = startWidth;
    m_Parameters.endWidth = endWidth;
    m_BoundsDirty = true;
    SetDirty();
}

void LineRenderer::SetColors(const ColorRGBA32& startColor, const ColorRGBA32& endColor)
{
    m_Parameters.m_StartColor = startColor;
    m_Parameters.m_EndColor = endColor;
    // Colours do not change the line's extent, so the bounds stay as they are.
    SetDirty();
}

void LineRenderer::UpdateRenderer()
{
    Renderer::UpdateRenderer();
    if (m_BoundsDirty)
    {
        // However many setters ran since the last update, the change is announced once.
        BoundsChanged();
        m_BoundsDirty = false;
    }
}

void LineRenderer::GetLocalAABB(AABB& result)
{
    const Transform* transform = GetTransformPtr();
    if (m_UseWorldSpace && transform != nullptr)
    {
        // World-space points are taken into local space one by one. Transforming a finished box
        // instead would give a looser fit under rotation.
        const Matrix4x4f worldToLocal = transform->GetWorldToLocalMatrix();
        result = BoxOfPoints(m_Positions, &worldToLocal);
    }
    else
        result = BoxOfPoints(m_Positions, nullptr);
}

void LineRenderer::GetWorldAABB(AABB& result)
{
    const Transform* transform = GetTransformPtr();
    // The mirror case of GetLocalAABB: only local points need the matrix here. Without a transform
    // the points are used as they are.
    if (!m_UseWorldSpace && transform != nullptr)
    {
        const Matrix4x4f localToWorld = transform->GetLocalToWorldMatrix();
        result = BoxOfPoints(m_Positions, &localToWorld);
    }
    else
        result = BoxOfPoints(m_Positions, nullptr);
}

void LineRenderer::Render(int)
{
    const size_t count = m_Positions.size();
    if (count < 2)
        return;
    // Clearing keeps the capacity, so later draws of lines no longer than this one need no new
    // allocation.
    s_InVerts.clear();
    s_InVerts.reserve(count);
    const Transform* transform = GetTransformPtr();
    // The builder applies the camera's world-to-camera matrix, so local points have to be in world
    // space before they get there.
    if (!m_UseWorldSpace && transform != nullptr)
    {
        for (const Vector3f& point : m_Positions)
            s_InVerts.push_back(transform->TransformPoint(point));
    }
    else
        s_InVerts.assign(m_Positions.begin(), m_Positions.end());
    // Two colours; the box is the builder's and not kept.
    m_Parameters.gradient = nullptr;
    MinMaxAABB bounds;
    DrawCameraFacingStrip(m_Parameters, s_InVerts.data(), int(count), bounds);
}
