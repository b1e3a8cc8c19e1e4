/*
 * Turns the particles of the ParticleEmitter on the same game object into one camera-space quad
 * each and draws them with the current shader. The emitter owns the particles; UpdateRenderer
 * shows or hides the renderer by their number, GetSimulationBounds boxes them for the world and
 * local queries, and Render reserves four vertices per particle, has BuildQuads fill them and
 * draws. The texture-sheet frames are derived state, rebuilt from the tile counts on awakening and
 * activation. Drawing is not read-only: the sorted mode reorders the emitter's own lists.
 */
#include "Runtime/Filters/Particles/ParticleRenderer.h"

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Misc/LineBuilder.h"
#include "Runtime/Filters/Particles/FiniteSettings.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MathUtility.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_CLASS(ParticleRenderer)
IMPLEMENT_OBJECT_SERIALIZE(ParticleRenderer)

namespace
{
// One corner as the chunk lays it out: position, normal, colour, first texture coordinate.
struct ParticleVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv;
};
// These structs are written straight into the chunk's memory, so their layout has to match what
// kParticleChannels asks for: 12 + 12 + 4 + 8 = 36 bytes with no padding. A member added here
// needs its channel in the mask.
static_assert(sizeof(ParticleVertex) == 36, "particle vertices are 36 bytes");

const uint32_t kParticleChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelColor)
    | (1u << kShaderChannelTexCoord0);

// Larger sheets than this have no use and would only be an allocation stored data could ask for.
const int kMaxUVFrames = 65536;

// Velocities slower than this draw no streak.
const float kStreakSpeedEpsilon = 0.00001f;

// Writes the four corners of one quad with the frame's texture rectangle, corner order upper
// left, upper right, lower right, lower left as the corners were given.
inline void WriteQuad(ParticleVertex* out, const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& d, ColorRGBA32 color,
    const Rectf& uv)
{
    const float uMin = uv.x;
    const float vMin = uv.y;
    const float uMax = uv.x + uv.width;
    const float vMax = uv.y + uv.height;
    // The corners are in camera space, where the view looks along negative z, so this normal
    // points back at the viewer whatever way the quad itself is turned.
    const Vector3f normal(0.0f, 0.0f, 1.0f);
    // The first two corners take the larger v, so the texture's upper edge goes with them; a
    // caller that turns the corners turns the picture too.
    out[0] = {a, normal, color, Vector2f(uMin, vMax)};
    out[1] = {b, normal, color, Vector2f(uMax, vMax)};
    out[2] = {c, normal, color, Vector2f(uMax, vMin)};
    out[3] = {d, normal, color, Vector2f(uMin, vMin)};
}

// The texture-sheet frame of a particle by its life left: frame 0 at birth, advancing as the life
// runs out, the whole texture without a sheet.
struct SheetFrames
{
    // Borrowed from the renderer's m_UVFrames, so the struct must not outlive a change to that
    // list.
    const Rectf* frames;
    uint32_t count;
    int32_t start;
    // Frames passed per tick of life left.
    float rate;
    Rectf whole;

    const Rectf& For(int32_t energy) const
    {
        if (count < 1)
            return whole;
        // Counts back from the end of the animation. With 8 frames, 1 cycle and a longest life of
        // 1 second, start is 8 and rate is 8/1026: energy 1020 gives 7 and frame 0, energy 600
        // gives 4 and frame 3, energy 0 gives 0 and frame 7.
        const uint32_t spent = uint32_t(SaturatingTruncate(rate * float(energy)));
        // Within the sheet's first cycle for every life up to the longest: the division a wrap
        // takes is left to the lives that need it.
        uint32_t frame = uint32_t(start) - spent - 1u;
        // With 2 cycles over 8 frames start is 16, so a particle at energy 0 reaches 15 here and
        // is brought back to frame 7.
        if (frame >= count)
            frame %= count;
        return frames[frame];
    }
};

// Square billboards without curves, the mode most systems draw with, in a loop of their own: in
// the loop of every mode the values it needs went to the stack and back for each particle.
void WriteBillboards(const ParticleArray& particles, const ParticlePositionArray& positions, size_t count, const Matrix4x4f& view,
    float limit, const SheetFrames& sheet, bool swapColors, ParticleVertex* out)
{
    for (size_t i = 0; i < count; ++i, out += 4)
    {
        const Particle& particle = particles[i];
        const Vector3f p = view.MultiplyPoint3(positions[i]);
        ColorRGBA32 color = particle.color;
        if (swapColors)
            std::swap(color.r, color.b);
        // Both limit and the depth in front of the camera are negative, so their product is a
        // positive cap on the full size; the half is what the corners are offset by.
        const float h = std::min(particle.size, limit * p.z) * 0.5f;
        WriteQuad(out, Vector3f(p.x - h, p.y + h, p.z), Vector3f(p.x + h, p.y + h, p.z), Vector3f(p.x + h, p.y - h, p.z),
            Vector3f(p.x - h, p.y - h, p.z), color, sheet.For(particle.energy));
    }
}

bool IsEmptyBox(const MinMaxAABB& box)
{
    // Asked as "not ordered on every axis" so that a box holding a NaN counts as empty too. A box
    // of a single point, with minimum equal to maximum, is not empty.
    return !(box.m_Min.x <= box.m_Max.x && box.m_Min.y <= box.m_Max.y && box.m_Min.z <= box.m_Max.z);
}

Vector3f SimulationOrigin(const ParticleEmitter& emitter)
{
    // World-space particles start out around the object's position; local-space ones are stored
    // relative to it, so their origin is zero.
    const Transform* transform = emitter.QueryComponent<Transform>();
    return emitter.GetUseWorldSpace() && transform != nullptr ? transform->GetPosition() : Vector3f::zero;
}
}

ParticleRenderer::ParticleRenderer(ObjectCreationMode mode)
    : Renderer(mode)
    , m_StretchParticles(kBillboard)
    , m_LengthScale(2.0f)
    , m_VelocityScale(0.0f)
    , m_MaxParticleSize(0.25f)
    , m_CameraVelocityScale(0.0f)
    , m_NumUVFrames(0)
    , m_ReportedUndefinedMode(false)
{
    // Nothing to draw until the emitter has particles.
    SetVisible(false);
}

ParticleRenderer::~ParticleRenderer()
{
}

void ParticleRenderer::Reset()
{
    // Restores the constructor's defaults for the stored settings. The built frame list is not
    // touched here; GenerateUVFrames brings it in line at the next awakening or activation.
    Super::Reset();
    m_StretchParticles = kBillboard;
    m_LengthScale = 2.0f;
    m_VelocityScale = 0.0f;
    m_MaxParticleSize = 0.25f;
    m_UVAnimation = UVAnimation();
    m_CameraVelocityScale = 0.0f;
    m_HeightCurve = AnimationCurve();
    m_WidthCurve = AnimationCurve();
    m_RotationCurve = AnimationCurve();
}

template <class TransferFunction>
void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Goes with the IsOldVersion(1) branch at the end: that branch runs after the current layout's
    // "UV Animation", so for old data the column count is the last value to reach xTile.
    transfer.SetVersion(2);
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_StretchParticles, "m_StretchParticles", kDontAnimate);
    transfer.Transfer(m_LengthScale, "m_LengthScale", kDontAnimate);
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_HeightCurve, "m_HeightCurve", kHideInEditorMask);
    transfer.Transfer(m_WidthCurve, "m_WidthCurve", kHideInEditorMask);
    transfer.Transfer(m_RotationCurve, "m_RotationCurve", kHideInEditorMask);
    transfer.Transfer(m_UVAnimation, "UV Animation");
    // The first stored layout had only a count of columns.
    if (transfer.IsOldVersion(1))
        transfer.Transfer(m_UVAnimation.xTile, "m_AnimatedTextureCount");
}

void ParticleRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // A NaN fails these comparisons and passes through unchanged; stored ones are dealt with in
    // AwakeFromLoad.
    if (m_MaxParticleSize <= 0.0f)
        m_MaxParticleSize = 0.0f;
    if (m_UVAnimation.xTile <= 1)
        m_UVAnimation.xTile = 1;
    if (m_UVAnimation.yTile <= 1)
        m_UVAnimation.yTile = 1;
    if (m_UVAnimation.cycles <= 0.0f)
        m_UVAnimation.cycles = 0.0f;
}

void ParticleRenderer::CheckStoredCurve(AnimationCurve& curve, const char* name)
{
    // The keys are tested for finite values before their order, because NaN times have no order to
    // sort by. A bad key costs the whole curve, which then acts as if it had never been set.
    const std::string problem = FindNonFiniteKey(curve);
    if (!problem.empty())
    {
        ErrorStringObject(Format("Particle renderer '%s': its %s is dropped: %s", EscapeForLog(GetName()).c_str(), name, problem.c_str()),
            this);
        curve = AnimationCurve();
        return;
    }
    if (!AreKeysSorted(curve))
        curve.Sort();
}

void ParticleRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Only data from disk is checked; curves given through the setters are taken as they are.
    if (mode & kDidLoadFromDisk)
    {
        ZeroNonFiniteSettingsLogged(*this, "Particle renderer");
        CheckStoredCurve(m_HeightCurve, "height curve");
        CheckStoredCurve(m_WidthCurve, "width curve");
        CheckStoredCurve(m_RotationCurve, "rotation curve");
    }
    // Done for every kind of awakening and after the settings are repaired, since the tile counts
    // may have changed with the load.
    GenerateUVFrames();
}

void ParticleRenderer::Activate()
{
    // The emitter's next frame step queues the renderer.
    GenerateUVFrames();
}

void ParticleRenderer::GenerateUVFrames()
{
    // Repeated from CheckConsistency because this also runs from Activate, and a count of 0 would
    // divide by zero below.
    if (m_UVAnimation.xTile < 1)
        m_UVAnimation.xTile = 1;
    if (m_UVAnimation.yTile < 1)
        m_UVAnimation.yTile = 1;
    m_UVFrames.clear();
    m_NumUVFrames = 0;
    // Multiplied in 64 bits: 65536 by 65536 tiles would overflow an int and slip past the limit
    // check.
    const int64_t frames = int64_t(m_UVAnimation.xTile) * int64_t(m_UVAnimation.yTile);
    // A single tile needs no list: with no frames, SheetFrames::For hands out the whole texture.
    if (frames == 1)
        return;
    if (frames > kMaxUVFrames)
    {
        ErrorStringObject(Format("Particle renderer '%s': a texture sheet of %d by %d tiles is more than %d frames; the whole texture "
                                 "is drawn",
                              EscapeForLog(GetName()).c_str(), m_UVAnimation.xTile, m_UVAnimation.yTile, kMaxUVFrames),
            this);
        return;
    }
    const int columns = m_UVAnimation.xTile;
    const float width = 1.0f / float(columns);
    const float height = 1.0f / float(m_UVAnimation.yTile);
    m_UVFrames.resize(size_t(frames));
    for (int i = 0; i < int(frames); ++i)
    {
        // Left to right, starting in the top row.
        const int row = i / columns;
        const int column = i - row * columns;
        // Texture v grows upwards, so the top row has the largest y. For 4 by 2 tiles, frame 0 is
        // at (0, 0.5), and frame 5, in row 1 and column 1, is at (0.25, 0); each is 0.25 by 0.5.
        m_UVFrames[size_t(i)] = Rectf(float(column) * width, (1.0f - height) - float(row) * height, width, height);
    }
    m_NumUVFrames = int(frames);
}

void ParticleRenderer::SetUVFrames(const Rectf* frames, int count)
{
    // A null pointer or negative count clears the sheet, which brings back the whole texture.
    // Frames beyond kMaxUVFrames are cut off without a message. The list given here lasts until
    // the next AwakeFromLoad or Activate, which rebuild it from the tile counts.
    if (frames == nullptr || count < 0)
        count = 0;
    count = std::min(count, kMaxUVFrames);
    m_UVFrames.assign(frames, frames + count);
    m_NumUVFrames = count;
}

void ParticleRenderer::SetWidthCurve(const AnimationCurve& curve)
{
    m_WidthCurve = curve;
    SetDirty();
}

void ParticleRenderer::SetHeightCurve(const AnimationCurve& curve)
{
    m_HeightCurve = curve;
    SetDirty();
}

void ParticleRenderer::SetRotationCurve(const AnimationCurve& curve)
{
    m_RotationCurve = curve;
    SetDirty();
}

void ParticleRenderer::UpdateRenderer()
{
    if (ParticleEmitter* emitter = QueryComponent<ParticleEmitter>())
    {
        // Without particles the renderer leaves the scene, so it is neither culled nor drawn.
        // Only a change is passed on: making a renderer visible queues it again, and in a world
        // without a scene it would never be filed, so the queue would never drain.
        const bool hasParticles = emitter->GetParticleCount() > 0;
        if (hasParticles != GetVisible())
            SetVisible(hasParticles);
        // The particles move even when their number stays the same, so the bounds are announced on
        // every update that has some.
        if (hasParticles)
            BoundsChanged();
    }
    else
        UpdateManagerState(false);
    Renderer::UpdateRenderer();
}

bool ParticleRenderer::GetSimulationBounds(const ParticleEmitter& emitter, AABB& result) const
{
    const PrivateParticleInfo& info = emitter.GetPrivateInfo();
    // Worked on as a copy: the growth below is for this query and must not pile up in the
    // emitter's private box.
    MinMaxAABB box = info.aabb;
    // Particles emitted one by one, or written, before any animator ran leave the box empty:
    // the box then comes from the positions themselves, or is the simulation's origin.
    if (IsEmptyBox(box))
    {
        for (const Vector3f& position : emitter.GetParticlePositions())
            box.Encapsulate(position);
        // Still empty when there are no positions to take in; a point at the origin gives the
        // callers a valid box.
        if (IsEmptyBox(box))
            box = MinMaxAABB(SimulationOrigin(emitter), SimulationOrigin(emitter));
    }
    if (m_StretchParticles == kStretched)
    {
        const ParticleArray& particles = emitter.GetParticles();
        const ParticlePositionArray& positions = emitter.GetParticlePositions();
        for (size_t i = 0; i < particles.size(); ++i)
        {
            const Particle& particle = particles[i];
            // The threshold is held against the squared speed, so streaks end below a speed of
            // about 0.0032. The test also keeps FastInvSqrt away from zero.
            const float speedSqr = SqrMagnitude(particle.velocity);
            if (speedSqr <= kStreakSpeedEpsilon)
                continue;
            // The streak's length is k times the speed, that is speed * m_VelocityScale +
            // m_LengthScale * size. For velocity (3, 4, 0), size 1, length scale 2 and velocity
            // scale 0, k is 2 / 5 = 0.4 and the tail lies 2 units behind the particle.
            const float k = m_VelocityScale + FastInvSqrt(speedSqr) * m_LengthScale * particle.size;
            box.Encapsulate(positions[i] - particle.velocity * k);
        }
    }
    // The box so far holds particle centres and streak ends; half the largest size makes room for
    // the quads around them.
    box.Expand(info.maxParticleSize * 0.5f);
    result.FromMinMaxAABB(box);
    return true;
}

void ParticleRenderer::GetWorldAABB(AABB& result)
{
    const ParticleEmitter* emitter = QueryComponent<ParticleEmitter>();
    if (emitter == nullptr)
    {
        result = AABB(Vector3f::zero, Vector3f::zero);
        return;
    }
    AABB box;
    GetSimulationBounds(*emitter, box);
    const Transform* transform = GetTransformPtr();
    // World-space particles are already where the box should be. Local ones are moved by rotation
    // and position only, because BuildQuads also draws them through the frame without scale.
    if (emitter->GetUseWorldSpace() || transform == nullptr)
        result = box;
    else
        TransformAABB(box, transform->GetRotation(), transform->GetPosition(), result);
}

void ParticleRenderer::GetLocalAABB(AABB& result)
{
    const ParticleEmitter* emitter = QueryComponent<ParticleEmitter>();
    if (emitter == nullptr)
    {
        result = AABB(Vector3f::zero, Vector3f::zero);
        return;
    }
    AABB box;
    GetSimulationBounds(*emitter, box);
    const Transform* transform = GetTransformPtr();
    if (!emitter->GetUseWorldSpace() || transform == nullptr)
        result = box;
    else
        InverseTransformAABB(box, transform->GetRotation(), transform->GetPosition(), result);
}

void ParticleRenderer::FillSceneInfo(RendererNode* node, SceneSlot* slot, int flags)
{
    // The base goes first, as it would otherwise overwrite the bounds set below.
    Renderer::FillSceneInfo(node, slot, flags);
    // The local box is already in the unscaled frame of the object matrix; the renderer's own
    // step would scale it again.
    if ((flags & kSceneInfoBounds) != 0)
        GetLocalAABB(slot->m_Bounds);
}

void ParticleRenderer::Render(int)
{
    ParticleEmitter* emitter = QueryComponent<ParticleEmitter>();
    if (emitter == nullptr || emitter->GetParticleCount() == 0)
        return;
    const RenderManager* renderManager = GetRenderManager();
    const Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return;
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;

    // The emitter, camera and device are checked before the chunk is requested, so once one is
    // obtained it is always filled and released.
    const uint32_t vertexCount = uint32_t(emitter->GetParticleCount()) * 4u;
    DynamicVBO& chunks = device->GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!chunks.GetChunk(kParticleChannels, vertexCount, 0, DynamicVBO::kDrawQuads, &vertices, &indices))
        return;
    BuildQuads(*emitter, *camera, vertices);
    // Released before the draw, with the same count that was reserved; the index count is 0
    // because the chunk is drawn as quads.
    chunks.ReleaseChunk(vertexCount, 0);

    // The corners are already in camera space.
    device->SetIdentityMatrix();
    // Without a current shader the quads are built but not drawn; in the sorted mode the emitter's
    // lists have been reordered all the same.
    if (Shader* shader = Shader::s_CurrentShader)
        chunks.DrawChunk(shader->GetChannels(Shader::s_CurrentSubshaderIndex));
}

void ParticleRenderer::BuildQuads(ParticleEmitter& emitter, const Camera& camera, void* vertexMemory)
{
    ParticleArray& particles = emitter.GetParticles();
    ParticlePositionArray& positions = emitter.GetParticlePositions();
    // The shorter list decides, so neither is read past its end and no more is written than the
    // four vertices per particle that Render reserved.
    const size_t count = std::min(particles.size(), positions.size());
    ParticleVertex* out = static_cast<ParticleVertex*>(vertexMemory);

    int mode = m_StretchParticles;
    if (mode < kBillboard || mode > kVerticalBillboard)
    {
        // Reported once per renderer, since this runs for every draw. The stored mode is left
        // alone; only the local copy falls back.
        if (!m_ReportedUndefinedMode)
        {
            ErrorStringObject(Format("Particle renderer '%s': render mode %d has no drawing; its particles are drawn as billboards",
                                  EscapeForLog(GetName()).c_str(), mode),
                this);
            m_ReportedUndefinedMode = true;
        }
        mode = kBillboard;
    }

    // Axes of the oriented modes.
    Vector3f right = Vector3f::xAxis;
    Vector3f up = Vector3f::zero;
    // The axes are added to simulation-space positions, so with a local-space emitter horizontal
    // billboards tilt with the game object.
    if (mode == kHorizontalBillboard)
        up = Vector3f::zAxis;
    else if (mode == kVerticalBillboard)
    {
        up = Vector3f::yAxis;
        const Transform* cameraTransform = camera.QueryComponent<Transform>();
        const Vector3f forward = cameraTransform != nullptr ? cameraTransform->GetRotation() * Vector3f::zAxis : Vector3f::zAxis;
        // Keeps the quad upright and turns it about y towards the camera: looking along z gives
        // right = x. Looking straight up or down makes the product zero, hence the safe
        // normalisation.
        right = NormalizeSafe(Cross(up, forward));
    }

    // Local-space particles are drawn through the emitter's unscaled frame.
    Matrix4x4f view = camera.GetWorldToCameraMatrix();
    Vector3f cameraVelocity = camera.GetVelocity();
    const Transform* transform = GetTransformPtr();
    if (!emitter.GetUseWorldSpace() && transform != nullptr)
    {
        // From here on view takes simulation space to camera space for both kinds of emitter. The
        // camera's velocity has to change frame with it, because it is subtracted from particle
        // velocities.
        view = view * transform->GetLocalToWorldMatrixNoScale();
        cameraVelocity = transform->InverseTransformDirection(cameraVelocity);
    }
    const Vector3f streakCameraVelocity = cameraVelocity * m_CameraVelocityScale;

    // No particle is drawn larger on screen than this share of the viewport's width: at view
    // depth z (negative in front) its size is at most limit * z.
    float limit = -(camera.CalculateFarPlaneWorldSpaceLength() * m_MaxParticleSize);
    // With a perspective camera the far plane's width over its distance is the view's width per
    // unit of depth. A width of 200 at distance 100 with a share of 0.25 gives limit -0.5: at z =
    // -10 the view is 20 wide and the cap is 5.
    if (!camera.GetOrthographic())
        limit /= camera.GetFar();

    if (mode == kSortedBillboard)
    {
        // Back to front for this camera, in the emitter's own lists: a gnome sort, cheap on the
        // nearly sorted order the previous frame left.
        const Vector3f depthRow(view.Get(2, 0), view.Get(2, 1), view.Get(2, 2));
        m_SortDistances.resize(count);
        // Only the rotation row is used: the translation adds the same amount to every depth and
        // cannot change the order. Depths in front are negative, so ascending order puts the
        // farthest first.
        for (size_t i = 0; i < count; ++i)
            m_SortDistances[i] = Dot(depthRow, positions[i]);
        size_t i = 0;
        while (i + 1 < count)
        {
            if (m_SortDistances[i] > m_SortDistances[i + 1])
            {
                // Distance, position and particle move together, or a particle would take on
                // another's place. After a swap the walk steps back one pair; at the front it goes
                // on to pair 1. For -2, -5, -3 the list becomes -5, -2, -3 and then -5, -3, -2.
                // Equal depths are not swapped, which also guarantees an end.
                std::swap(m_SortDistances[i], m_SortDistances[i + 1]);
                std::swap(positions[i], positions[i + 1]);
                std::swap(particles[i], particles[i + 1]);
                i = i > 0 ? i - 1 : 1;
            }
            else
                ++i;
        }
    }

    // Texture-sheet constants; a longest life below one tick counts as one tick.
    const uint32_t frameCount = uint32_t(std::min<size_t>(size_t(std::max(m_NumUVFrames, 0)), m_UVFrames.size()));
    const float maxEnergy = std::max(emitter.GetPrivateInfo().maxEnergy, kTimeEpsilon);
    const float cycles = m_UVAnimation.cycles;
    // Built once for all particles. With cycles at 0 the inner division gives infinity and the
    // rate becomes 0, so the frame no longer depends on the life left.
    const SheetFrames sheet = {m_UVFrames.data(), frameCount, SaturatingTruncate(cycles * float(frameCount)),
        float(frameCount) / ((maxEnergy / cycles) * 1026.0f), Rectf(0.0f, 0.0f, 1.0f, 1.0f)};

    // One curve with at least two keys switches the curved path on. Curves with a single key do
    // not do so by themselves, but are evaluated once another curve has; the streak modes ignore
    // all three.
    const bool curved = m_RotationCurve.GetKeyCount() >= 2 || m_WidthCurve.GetKeyCount() >= 2 || m_HeightCurve.GetKeyCount() >= 2;
    const bool curvedBillboard = curved && (mode == kBillboard || mode == kSortedBillboard);
    const bool curvedOriented = curved && (mode == kHorizontalBillboard || mode == kVerticalBillboard);
    const bool hasRotation = m_RotationCurve.GetKeyCount() > 0;
    const bool hasWidth = m_WidthCurve.GetKeyCount() > 0;
    const bool hasHeight = m_HeightCurve.GetKeyCount() > 0;
    const bool swapColors = gGraphicsCaps.needsSwappedVertexColors;

    if (!curved && (mode == kBillboard || mode == kSortedBillboard))
    {
        WriteBillboards(particles, positions, count, view, limit, sheet, swapColors, out);
        return;
    }
    for (size_t i = 0; i < count; ++i, out += 4)
    {
        const Particle& particle = particles[i];
        const Vector3f& position = positions[i];
        const Vector3f p = view.MultiplyPoint3(position);
        const float sizeLimit = limit * p.z;

        ColorRGBA32 color = particle.color;
        if (swapColors)
            std::swap(color.r, color.b);
        const Rectf* uv = &sheet.For(particle.energy);

        if (curvedBillboard || curvedOriented)
        {
            // Ticks become seconds, measured against the longest life and not the particle's own:
            // with a longest life of 4 seconds, a particle born with 1 second starts at 0.75. At
            // death t is 1.
            const float t = 1.0f - (float(particle.energy) * kTimeEpsilon) / maxEnergy;
            const float angle = hasRotation ? m_RotationCurve.Evaluate(t) * (kPI / 180.0f) : 0.0f;
            const float s = std::sin(angle);
            const float c = std::cos(angle);
            float w, h;
            if (curvedBillboard)
            {
                const float widthFactor = hasWidth ? m_WidthCurve.Evaluate(t) : 1.0f;
                // Without a height curve the height follows the width curve. Here the curves
                // multiply the size, in the oriented modes they are added to it: width value 2 and
                // size 3 give a 6 by 6 billboard, or a 5 by 5 oriented one.
                const float heightFactor = hasHeight ? m_HeightCurve.Evaluate(t) : widthFactor;
                w = std::min(widthFactor * particle.size, sizeLimit) * 0.5f;
                h = std::min(heightFactor * particle.size, sizeLimit) * 0.5f;
            }
            else
            {
                const float widthAdd = hasWidth ? m_WidthCurve.Evaluate(t) : 0.0f;
                const float heightAdd = hasHeight ? m_HeightCurve.Evaluate(t) : widthAdd;
                w = std::min(widthAdd + particle.size, sizeLimit) * 0.5f;
                h = std::min(heightAdd + particle.size, sizeLimit) * 0.5f;
            }
            // Turned clockwise on screen by the angle.
            const Vector2f corners[4] = {Vector2f(-w, h), Vector2f(w, h), Vector2f(w, -h), Vector2f(-w, -h)};
            Vector3f turned[4];
            for (int k = 0; k < 4; ++k)
            {
                // At 90 degrees c is 0 and s is 1, so the upper left corner (-w, h) goes to (h,
                // w), the upper right. Billboards are turned in camera space; oriented quads in
                // the plane of right and up, before the view is applied.
                const float x = c * corners[k].x + s * corners[k].y;
                const float y = -s * corners[k].x + c * corners[k].y;
                turned[k] = curvedBillboard ? Vector3f(p.x + x, p.y + y, p.z) : view.MultiplyPoint3(position + right * x + up * y);
            }
            WriteQuad(out, turned[0], turned[1], turned[2], turned[3], color, *uv);
            continue;
        }

        switch (mode)
        {
        case kForwardStreak:
        case kStretched:
        {
            // The streak follows the motion relative to the camera, as far as
            // m_CameraVelocityScale counts it in.
            const Vector3f velocity = particle.velocity - streakCameraVelocity;
            const float speedSqr = SqrMagnitude(velocity);
            const float k = speedSqr > kStreakSpeedEpsilon ? m_VelocityScale + FastInvSqrt(speedSqr) * m_LengthScale * particle.size : 0.0f;
            const Vector3f& p0 = p;
            if (mode == kForwardStreak)
            {
                // This streak reaches ahead of the particle, while the stretched one below trails
                // behind it.
                const Vector3f p1 = view.MultiplyPoint3(position + velocity * k);
                float dx = p1.x - p0.x;
                float dy = p1.y - p0.y;
                // A slow particle, or one flying straight along the view, has no direction on
                // screen; a fixed one stands in so that the inverse square root stays finite.
                if (dx * dx + dy * dy < kStreakSpeedEpsilon)
                {
                    dx = 1.0f;
                    dy = 0.0f;
                }
                const float w = std::min(particle.size, limit * p1.z);
                const float f = w * 0.5f * FastInvSqrt(dx * dx + dy * dy);
                // Perpendicular to the streak on screen and half the width long: for dx = 3, dy =
                // 4 and w = 2, f is 0.2 and n is (-0.8, 0.6).
                const Vector3f n(-dy * f, dx * f, 0.0f);
                WriteQuad(out, p0 + n, p1 + n, p1 - n, p0 - n, color, *uv);
            }
            else
            {
                const Vector3f p1 = view.MultiplyPoint3(position - velocity * k);
                const float w = std::min(particle.size, limit * p1.z);
                const Vector3f e = Calculate2DLineExtrusion(p0, p0 - p1, w * 0.5f);
                WriteQuad(out, p0 + e, p1 + e, p1 - e, p0 - e, color, *uv);
            }
            break;
        }
        default:
        {
            // The horizontal and vertical billboards: square billboards without curves took
            // their own loop above.
            const float h = std::min(particle.size, sizeLimit) * 0.5f;
            const Vector3f r = right * h;
            const Vector3f u = up * h;
            WriteQuad(out, view.MultiplyPoint3(position - r + u), view.MultiplyPoint3(position + r + u),
                view.MultiplyPoint3(position + r - u), view.MultiplyPoint3(position - r - u), color, *uv);
            break;
        }
        }
    }
}
