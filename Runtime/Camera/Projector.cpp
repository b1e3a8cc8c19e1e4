/*
 * Draws scene renderers a second time with the projector's own material. While the component is
 * enabled the render manager holds it as a camera renderable, and a draw starts in
 * RenderRenderable, which checks the settings, fills a ProjectorCuller on the stack and passes it
 * to the scene's cull as user data. The cull calls back for the renderers it finds, and the
 * drawing happens inside that callback. All these draws share one material sheet, so each callback
 * must write its matrices before it sets a pass.
 */
#include "Runtime/Camera/Projector.h"

#include "External/varnix/Library/intshader.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderQueue.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/FrustumCulling.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Viewport.h"
#include "Runtime/Utilities/Word.h"

#include <cmath>

IMPLEMENT_CLASS_HAS_INIT(Projector)
IMPLEMENT_OBJECT_SERIALIZE(Projector)

namespace
{
const Varnix::FastPropertyName kSLPropProjector("_Projector");
const Varnix::FastPropertyName kSLPropProjectorDistance("_ProjectorDistance");
const Varnix::FastPropertyName kSLPropProjectorClip("_ProjectorClip");

int BuildVersion2_1()
{
    // Kept in a static, so the version string is parsed at the first call only.
    static const int version = GetNumericVersion("2.1a1");
    return version;
}

// What one draw hands the scene cull for every renderer it finds.
struct ProjectorCuller
{
    Halvo::Material* material;
    Shader* shader;
    int subShader;
    int passCount;
    // The far plane's distance in here is scratch space: BoundVisible overwrites it with the value
    // of each renderer's layer before testing.
    Plane cameraPlanes[kPlaneFrustumNum];
    // Indexed by layer and stored as finished far plane distances, not as the relative values the
    // camera returns.
    float cullDistances[32];
    // These three lead from world space; BoundVisible multiplies each by the renderer's
    // object-to-world matrix before writing it.
    Matrix4x4f projection;
    Matrix4x4f distance;
    Matrix4x4f clip;
    // True for builds older than 2.1a1, whose projectors skip intermediate renderers.
    bool oldBuild;
    // The material's three matrices are written for every renderer: their places in its sheet
    // are looked up once a draw, and again only if the sheet was made anew meanwhile.
    Varnix::PropertySheet* sheet = nullptr;
    Varnix::PropertySheet::MatrixPlaces projectionPlaces;
    Varnix::PropertySheet::MatrixPlaces distancePlaces;
    Varnix::PropertySheet::MatrixPlaces clipPlaces;
    // Renderers mostly share a few materials: the last one's answer is kept for the next slot.
    int lastMaterialID = 0;
    bool lastMaterialIgnores = false;
    // Needed beside the ID, because a slot may report the same 0 that lastMaterialID starts with.
    bool lastMaterialKnown = false;

    // Adapts the cull's plain function pointer to the member function. The planes and the mask it
    // receives are ignored, since BoundVisible tests against the camera's planes instead.
    static void BoundVisibleStatic(void* userData, RendererNode* node, const Plane*, UInt32, bool isIntermediate)
    {
        static_cast<ProjectorCuller*>(userData)->BoundVisible(node, isIntermediate);
    }

    // Draws one renderer that the cull found in the projector's frustum, provided the camera sees
    // it too. An intermediate renderer must bring its own slot; the slot of any other is refreshed
    // or made here.
    void BoundVisible(RendererNode* node, bool isIntermediate)
    {
        if (isIntermediate && oldBuild)
            return;
        BaseRenderer* renderer = node->m_Renderer;
        if (renderer == nullptr)
            return;
        // The unsigned cast turns a negative layer into a huge number, so the one comparison below
        // keeps the index inside the 32 cull distances.
        const unsigned layer = unsigned(node->m_Layer);
        if (layer >= 32)
            return;
        // The camera sees the renderer only as far as its layer's cull distance.
        cameraPlanes[kPlaneFrustumFar].distance = cullDistances[layer];
        // The mask passed in has one bit set for each frustum plane, so no plane is skipped; the
        // mask that comes back is not needed.
        uint32_t unusedMask = 0;
        if (!IntersectAABBFrustum(node->m_Bounds, cameraPlanes, (1u << kPlaneFrustumNum) - 1u, unusedMask))
            return;

        SceneSlot* slot = node->m_Slot;
        if (!isIntermediate)
        {
            if (slot != nullptr)
                Halvo::UpdateSceneSlot(slot);
            else
                slot = Halvo::MakeSceneSlot(node);
            // Holds the slot for the length of the draw; ReleaseSceneSlot below gives this
            // reference back, and no return lies between the two.
            ++slot->m_RefCount;
        }
        // Only an intermediate renderer can still be without a slot here, and without one there is
        // no object matrix to draw with.
        if (slot == nullptr)
            return;
        const Matrix4x4f& objectToWorld = slot->m_ObjectMatrix;
        Varnix::PropertySheet& properties = material->GetProperties();
        if (&properties != sheet)
        {
            sheet = &properties;
            projectionPlaces = properties.GetOrCreateMatrixPlaces(kSLPropProjector);
            distancePlaces = properties.GetOrCreateMatrixPlaces(kSLPropProjectorDistance);
            clipPlaces = properties.GetOrCreateMatrixPlaces(kSLPropProjectorClip);
        }
        // The right-hand matrix applies first: a vertex goes from object to world, then into the
        // projector's space. The writes come before SetPassWithShader so that a pass is set with
        // this renderer's matrices and not the previous one's.
        Varnix::PropertySheet::WriteMatrix(projectionPlaces, projection * objectToWorld);
        Varnix::PropertySheet::WriteMatrix(distancePlaces, distance * objectToWorld);
        Varnix::PropertySheet::WriteMatrix(clipPlaces, clip * objectToWorld);

        GfxDevice& device = GetGfxDevice();
        device.PushMatrix();
        GLSetupMatrix(objectToWorld, slot->m_TransformType);
        // The slot that was current outside is put back after the passes, so the surrounding
        // drawing finds its own slot again.
        SceneSlot* outer = renderqueue::g_CurrentSlot;
        renderqueue::g_CurrentSlot = slot;
        const int slots = renderer->GetMaterialCount();
        for (int pass = 0; pass < passCount; ++pass)
        {
            // A pass that cannot be set is skipped, since the renderer would otherwise draw with
            // whatever state was set before.
            if (!material->SetPassWithShader(pass, shader, subShader))
                continue;
            for (int i = 0; i < slots; ++i)
            {
                // Asked per material slot: a renderer with two materials, one of which ignores
                // projectors, is still drawn for the other.
                if (!IgnoresProjectors(renderer->GetMaterial(i)))
                    renderer->Render(i);
            }
        }
        renderqueue::g_CurrentSlot = outer;
        if (!isIntermediate)
            Halvo::ReleaseSceneSlot(*slot);
        device.PopMatrix();
    }

    // Tells whether the shader of a slot's material is tagged to ignore projectors. A missing
    // material, shader or runtime shader counts as not ignoring, so that slot is still drawn. Only
    // one answer is remembered: the slots A, A, B, A cost three lookups. The culler lives for a
    // single draw, so a changed shader is noticed at the next one.
    bool IgnoresProjectors(PPtr<Halvo::Material> reference)
    {
        const int id = reference.GetInstanceID();
        if (lastMaterialKnown && id == lastMaterialID)
            return lastMaterialIgnores;
        const Halvo::Material* material = dynamic_instanceID_cast<Halvo::Material*>(id);
        const Shader* shader = material != nullptr ? material->GetShader() : nullptr;
        const Varnix::IntShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
        lastMaterialID = id;
        lastMaterialIgnores = runtime != nullptr && runtime->GetTagIgnoresProjectors();
        lastMaterialKnown = true;
        return lastMaterialIgnores;
    }
};

bool IsFinite(float value)
{
    return std::isfinite(value);
}
}

// The numbers repeat those in Reset, and the two lists have to be changed together.
Projector::Projector(ObjectCreationMode mode)
    : Behaviour(mode)
    , m_NearClipPlane(0.1f)
    , m_FarClipPlane(100.0f)
    , m_FieldOfView(60.0f)
    , m_AspectRatio(1.0f)
    , m_Orthographic(false)
    , m_OrthographicSize(10.0f)
{
}

void Projector::InitializeClass()
{
    RegisterAllowNameConversion("Projector", "m_IsOrthoGraphic", "m_Orthographic");
    RegisterAllowNameConversion("Projector", "m_OrthoGraphicSize", "m_OrthographicSize");
}

// Restores the frustum and clears the ignored layers; the material reference is not touched here.
void Projector::Reset()
{
    Super::Reset();
    m_NearClipPlane = 0.1f;
    m_FarClipPlane = 100.0f;
    m_FieldOfView = 60.0f;
    m_AspectRatio = 1.0f;
    m_Orthographic = false;
    m_OrthographicSize = 10.0f;
    m_IgnoreLayers.m_Bits = 0;
}

// The names and the order of these calls are the stored layout. Version 2 stores each frustum
// field by itself, and data of another version takes the branch that reads the single record.
template <class TransferFunction>
void Projector::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Has to come before IsCurrentVersion, which compares the data's version with the one declared
    // here.
    transfer.SetVersion(2);
    if (!transfer.IsCurrentVersion())
    {
        // Older projectors kept their frustum in one record of their own.
        Viewport viewport;
        transfer.Transfer(viewport, "m_Viewport");
        m_NearClipPlane = viewport.m_NearClip;
        m_FarClipPlane = viewport.m_FarClip;
        m_FieldOfView = viewport.m_FieldOfView;
        m_AspectRatio = viewport.m_Aspect;
        m_Orthographic = viewport.m_Orthographic;
        m_OrthographicSize = viewport.m_OrthographicSize;
        transfer.Transfer(m_Material, "m_Material", kDontAnimate);
        transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
        // The reads below expect the separate frustum fields, which the older layout does not
        // have.
        return;
    }
    transfer.Transfer(m_NearClipPlane, "m_NearClipPlane", kDontAnimate);
    transfer.Transfer(m_FarClipPlane, "m_FarClipPlane", kDontAnimate);
    transfer.Transfer(m_FieldOfView, "m_FieldOfView", kDontAnimate);
    TRANSFER(m_AspectRatio);
    TRANSFER(m_Orthographic);
    // Pads the stream after the one-byte bool, so that the float behind it starts aligned.
    transfer.Align();
    TRANSFER(m_OrthographicSize);
    transfer.Transfer(m_Material, "m_Material", kDontAnimate);
    TRANSFER(m_IgnoreLayers);
}

// Returns the rest of a sentence that AwakeFromLoad begins with the projector's name, or an empty
// string. Near 0.1 with far 100 passes. Near 0 fails in perspective, while an orthographic frustum
// may start at or behind the projector, such as near -5 with far 10.
std::string Projector::FindFault() const
{
    if (!IsFinite(m_NearClipPlane) || !IsFinite(m_FarClipPlane) || !IsFinite(m_FieldOfView) || !IsFinite(m_AspectRatio)
        || !IsFinite(m_OrthographicSize))
        return "has a clip plane, angle, aspect or size that is not a finite number";
    if (!(m_NearClipPlane > 0.0f) && !m_Orthographic)
        return Format("has its near clip plane at %g, not in front of it", m_NearClipPlane);
    // Equal planes fail too: CalculateMatrices divides by far minus near.
    if (!(m_FarClipPlane > m_NearClipPlane))
        return Format("has its far clip plane at %g, not beyond the near one at %g", m_FarClipPlane, m_NearClipPlane);
    return std::string();
}

// Reports a bad frustum only when it was loaded from disk. RenderRenderable repeats the check
// silently at each draw, so values that go bad later stop the drawing without a message.
void Projector::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if ((mode & kDidLoadFromDisk) != 0)
    {
        const std::string fault = FindFault();
        if (!fault.empty())
            ErrorStringObject(Format("Projector '%s' %s; it draws nothing", GetName().c_str(), fault.c_str()), this);
    }
    Super::AwakeFromLoad(mode);
}

void Projector::AddToManager()
{
    if (RenderManager* render = GetRenderManager())
    {
        // Removing first leaves one entry in the list when the projector is added again while
        // already in it.
        render->RemoveCameraRenderable(this);
        render->AddCameraRenderable(this, kRenderQueue);
    }
}

void Projector::RemoveFromManager()
{
    if (RenderManager* render = GetRenderManager())
        render->RemoveCameraRenderable(this);
}

// The orthographic size is half the height of the box: size 10 with aspect 1.5 spans -15 to 15
// across and -10 to 10 upwards. The matrix looks down negative z, so callers put a z flip between
// it and the projector's local space.
Matrix4x4f Projector::CalculateProjectionMatrix() const
{
    Matrix4x4f m;
    if (m_Orthographic)
        m.SetOrtho(-m_OrthographicSize * m_AspectRatio, m_OrthographicSize * m_AspectRatio, -m_OrthographicSize, m_OrthographicSize,
            m_NearClipPlane, m_FarClipPlane);
    else
        m.SetPerspective(m_FieldOfView, m_AspectRatio, m_NearClipPlane, m_FarClipPlane);
    return m;
}

// Call it only when FindFault is empty, as RenderRenderable does, because it divides by the far
// distance and by far minus near.
void Projector::CalculateMatrices(Matrix4x4f& projection, Matrix4x4f& distance, Matrix4x4f& clip) const
{
    // The matrix without scale keeps the frustum's size independent of the object's scale. Without
    // a transform, world space serves as the projector's space.
    const Transform* transform = QueryComponent<Transform>();
    Matrix4x4f w;
    if (transform != nullptr)
        w = transform->GetWorldToLocalMatrixNoScale();
    else
        w.SetIdentity();
    Matrix4x4f z, s, t;
    z.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    s.SetScale(Vector3f(0.5f, 0.5f, 1.0f));
    t.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
    // Read from the right: world to local, halve x and y, flip z, project, then shift by a half.
    // The shift is multiplied by w, so it holds after the perspective divide: an edge at -1
    // becomes -0.5 and then 0, the centre becomes 0.5, the other edge 1.
    projection = t * CalculateProjectionMatrix() * z * s * w;

    // The first output is the local depth: the matrices are read by texture coordinate generation.
    Matrix4x4f d;
    d.SetIdentity();
    // Row 0 becomes 0 0 1 0, so the first output takes z, while the other rows stay those of the
    // identity.
    d.Get(0, 0) = 0.0f;
    d.Get(0, 2) = 1.0f;
    Matrix4x4f scale;
    scale.SetScale(Vector3f(1.0f / m_FarClipPlane, 1.0f / m_FarClipPlane, 1.0f / m_FarClipPlane));
    // With far at 100, a point 25 in front of the projector gets 0.25.
    distance = d * scale * w;
    const float range = 1.0f / (m_FarClipPlane - m_NearClipPlane);
    scale.SetScale(Vector3f(range, range, range));
    Matrix4x4f fromNear;
    fromNear.SetTranslate(Vector3f(-m_NearClipPlane, -m_NearClipPlane, -m_NearClipPlane));
    // The near distance is subtracted before the scaling: with near 10 and far 110, a depth of 60
    // becomes 50 and then 0.5.
    clip = d * scale * fromNear * w;
}

// Draws the projector for the current camera. The queue argument goes unused, since the projector
// registers for a single queue. The early returns leave before anything is drawn when the
// material, a valid frustum, a shader, the camera or the scene is missing.
void Projector::RenderRenderable(int, Shader* replacement, const std::string& tag)
{
    Halvo::Material* material = GetMaterial();
    if (material == nullptr || !FindFault().empty())
        return;
    ProjectorCuller culler;
    culler.material = material;
    // Also writes the chosen subshader's index into the culler, which the pass count below depends
    // on.
    culler.shader = HandleShaderReplacementAndLOD(material->GetShader(), replacement, tag, culler.subShader);
    if (culler.shader == nullptr)
        return;
    RenderManager* render = GetRenderManager();
    Camera* camera = render != nullptr ? render->GetCurrentCamera() : nullptr;
    Halvo::Scene* scene = Halvo::GetScene();
    if (camera == nullptr || scene == nullptr)
        return;
    // The camera must see the projector's own layer as well: a projector on layer 8 needs bit 256
    // in the culling mask.
    if ((camera->GetCullingMask() & (1u << GetGameObject().GetLayer())) == 0)
        return;
    culler.passCount = culler.shader->GetPassCount(culler.subShader);

    Matrix4x4f w;
    if (const Transform* transform = QueryComponent<Transform>())
        w = transform->GetWorldToLocalMatrixNoScale();
    else
        w.SetIdentity();
    Matrix4x4f z;
    z.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    Plane planes[kPlaneFrustumNum];
    // The same chain as in CalculateMatrices but without the halving and the shift, because the
    // planes are extracted from plain clip space.
    ExtractProjectionPlanes(CalculateProjectionMatrix() * z * w, planes);

    ExtractProjectionPlanes(camera->GetWorldToClipMatrix(), culler.cameraPlanes);
    camera->GetRelativeCullDistances(culler.cullDistances);
    // Turns the relative distances into far plane distances: a relative 0 leaves the layer at the
    // camera's own far plane.
    for (float& d : culler.cullDistances)
        d += culler.cameraPlanes[kPlaneFrustumFar].distance;
    CalculateMatrices(culler.projection, culler.distance, culler.clip);
    const BuildSettings* build = GetBuildSettings();
    // Without build settings the content counts as current, so intermediate renderers receive the
    // projector.
    culler.oldBuild = build != nullptr && GetNumericVersion(build->GetVersion()) < BuildVersion2_1();
    // Has to precede the cull, since the renderers are drawn while it runs.
    RenderSettings::ClearLights();

    // The cull wants one far distance per layer; a projector has no ranges by layer, so all 32 get
    // its own far plane.
    float farDistances[32];
    for (float& d : farDistances)
        d = planes[kPlaneFrustumFar].distance;
    // The cull takes the layers to include, hence the inversion: ignoring layer 3, a mask of 8,
    // passes 0xFFFFFFF7. The camera's intermediate renderers go in as well and reach BoundVisible
    // marked as such.
    scene->Cull(Vector3f(0.0f, 0.0f, 0.0f), &ProjectorCuller::BoundVisibleStatic, &culler, planes, ~m_IgnoreLayers.m_Bits, farDistances,
        &camera->GetIntermediateRenderers(), false);
}

// Like the other frustum setters, it stores the value unchecked. FindFault runs at each draw, so
// an unusable value stops the projection until a usable one is set.
void Projector::SetNearClipPlane(float value)
{
    m_NearClipPlane = value;
    SetDirty();
}

void Projector::SetFarClipPlane(float value)
{
    m_FarClipPlane = value;
    SetDirty();
}

void Projector::SetFieldOfView(float value)
{
    m_FieldOfView = value;
    SetDirty();
}

void Projector::SetAspectRatio(float value)
{
    m_AspectRatio = value;
    SetDirty();
}

void Projector::SetOrthographic(bool value)
{
    m_Orthographic = value;
    SetDirty();
}

void Projector::SetOrthographicSize(float value)
{
    m_OrthographicSize = value;
    SetDirty();
}

// A set bit keeps renderers of that layer out of the projection, the reverse of a culling mask.
void Projector::SetIgnoreLayers(UInt32 layers)
{
    m_IgnoreLayers.m_Bits = layers;
    SetDirty();
}

// Looks the material up by its ID on each call rather than keeping a pointer, so callers have to
// expect null.
Halvo::Material* Projector::GetMaterial() const
{
    return dynamic_instanceID_cast<Halvo::Material*>(m_Material.GetInstanceID());
}

void Projector::SetMaterial(Halvo::Material* material)
{
    m_Material = material;
}
