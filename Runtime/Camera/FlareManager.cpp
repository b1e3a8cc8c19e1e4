/*
 * Fades and draws lens flares for whichever camera is current. Owners create an entry, keep its
 * handle and push their state through it; every camera added here holds a row of fades that runs
 * parallel to the entries, so adding or deleting an entry has to change each row at the same
 * index. RenderFlares moves the current camera's fades first and then draws the entries whose fade
 * is not zero. Whether a flare is blocked is asked through an installable raycast hook, since the
 * flares are drawn without a depth test.
 */
#include "Runtime/Camera/FlareManager.h"

#include "External/varnix/Library/properties.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LayerHook.h"

#include <cmath>

// A full rise from 0 to 1 takes a third of a second; Update falls at half this speed, so a full
// fall takes two thirds.
const float FlareManager::s_FadeInSpeed = 3.0f;
namespace
{
bool NothingInTheWay(const Ray&, float, int)
{
    return false;
}

const FlareRaycastHooks kNothingInTheWay = {&NothingInTheWay};
// Update calls through this hook without a null test, relying on the default table being there
// when nothing is installed.
LayerHook<FlareRaycastHooks> gFlareRaycast(kNothingInTheWay);
}

void SetFlareRaycastHooks(const FlareRaycastHooks* hooks)
{
    gFlareRaycast.Install(hooks);
}

namespace
{
// ZTest Always means scene geometry cannot cover a flare, so hiding it rests on the fade alone.
// Blend One One adds the flare to the picture, so a colour scaled down to black leaves no trace.
const char* const kFlareShader = "Shader \"__Builtin/Flare\" {\tSubShader {\tTags {\"RenderType\"=\"Overlay\"}\tZWrite Off\tZTest Always\t"
                                 "Fog { Mode Off }\tCull Off\tBlend One One\tColorMask RGB\t"
                                 "BindChannels { Bind \"vertex\", vertex Bind \"color\", color Bind \"texcoord\", texcoord0 }\t"
                                 "Pass { SetTexture [_FlareTexture] { combine previous * texture } }\t}\t}";

const Varnix::FastPropertyName kSLPropFlareTexture("_FlareTexture");

// Layer 1 ("TransparentFX") neither hides flares nor has its own flares faded.
const UInt32 kTransparentFXLayer = 1u << 1;
// A directional flare has no distance of its own, so its ray needs a length; anything farther than
// this does not hide it.
const float kDirectionalRayLength = 10000.0f;

Halvo::BuiltinMaterial gFlareMaterial(kFlareShader);

// Null both without a render manager and without a current camera; callers have to test it.
Camera* CurrentCamera()
{
    RenderManager* render = GetRenderManager();
    return render != nullptr ? render->GetCurrentCamera() : nullptr;
}
}

FlareManager& FlareManager::Get()
{
    static FlareManager* manager = new FlareManager();
    return *manager;
}

Halvo::Material* FlareManager::GetFlareMaterial()
{
    return gFlareMaterial.Get();
}

// Handles rise along the vector, which keeps them unique among living entries. Only the last one
// counts: with 1, 2, 3, deleting 2 makes the next handle 4, but deleting 3 makes it 3 again, so an
// owner must forget a handle once it is deleted.
int FlareManager::AddFlare()
{
    FlareEntry entry;
    entry.handle = m_Entries.empty() ? 1 : m_Entries.back().handle + 1;
    m_Entries.push_back(entry);
    // Each camera gets a slot for the new entry at the same index, starting invisible.
    for (std::map<int, std::vector<float>>::iterator it = m_Fades.begin(); it != m_Fades.end(); ++it)
        it->second.push_back(0.0f);
    return entry.handle;
}

void FlareManager::UpdateFlare(int handle, Flare* flare, const Vector3f& position, bool directional, float brightness, UInt32 layers,
    const ColorRGBAf& color)
{
    for (FlareEntry& entry : m_Entries)
    {
        if (entry.handle != handle)
            continue;
        entry.position = position;
        entry.flare = flare;
        entry.directional = directional;
        entry.brightness = brightness;
        entry.layers = layers;
        entry.color = color;
        return;
    }
}

void FlareManager::DeleteFlare(int handle)
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        if (m_Entries[i].handle != handle)
            continue;
        // Erasing in place, rather than swapping with the last entry, keeps the handles in rising
        // order for AddFlare and shifts the entries exactly as the fade rows below are shifted.
        m_Entries.erase(m_Entries.begin() + std::ptrdiff_t(i));
        for (std::map<int, std::vector<float>>::iterator it = m_Fades.begin(); it != m_Fades.end(); ++it)
        {
            if (i < it->second.size())
                it->second.erase(it->second.begin() + std::ptrdiff_t(i));
        }
        return;
    }
}

void FlareManager::AddCamera(Camera& camera)
{
    m_Fades[camera.GetInstanceID()].assign(m_Entries.size(), 0.0f);
}

void FlareManager::RemoveCamera(int cameraInstanceID)
{
    m_Fades.erase(cameraInstanceID);
}

// The pointer leads into the map, so it is good only until the camera is removed.
const std::vector<float>* FlareManager::GetFades(const Camera& camera) const
{
    std::map<int, std::vector<float>>::const_iterator it = m_Fades.find(camera.GetInstanceID());
    return it != m_Fades.end() ? &it->second : nullptr;
}

// Each call advances the fades by one frame's time, so calling it twice in a frame for one camera
// would fade twice as fast. Cameras that were not added are left alone.
void FlareManager::Update()
{
    Camera* camera = CurrentCamera();
    if (camera == nullptr)
        return;
    std::map<int, std::vector<float>>::iterator found = m_Fades.find(camera->GetInstanceID());
    if (found == m_Fades.end())
        return;
    std::vector<float>& fades = found->second;
    const TimeManager* time = GetTimeManager();
    // At 0.02 seconds a frame the step is 0.06: 17 frames to rise fully, 34 to fall. Without a
    // time manager the step is 0 and the fades stand still.
    const float step = (time != nullptr ? time->GetDeltaTime() : 0.0f) * s_FadeInSpeed;
    const float farClip = camera->GetFar();
    const Vector3f eye = camera->GetPosition();
    const int rayMask = int(~kTransparentFXLayer);
    for (size_t i = 0; i < m_Entries.size() && i < fades.size(); ++i)
    {
        const FlareEntry& entry = m_Entries[i];
        if ((entry.layers & ~kTransparentFXLayer) == 0)
            continue;
        // The light of a directional flare shines along its forward axis, so it is seen behind it.
        const Vector3f viewport = camera->WorldToViewportPoint(entry.directional ? eye - entry.position : entry.position);
        float target = 1.0f;
        // The far plane does not apply to directional flares, whose test point is just a direction
        // away from the eye. Both this test and the next are negated comparisons, so a NaN
        // coordinate counts as out of view.
        if (!entry.directional && !(viewport.z < farClip))
            target = 0.0f;
        else if (!(viewport.x > 0.0f && viewport.x < 1.0f && viewport.y > 0.0f && viewport.y < 1.0f))
            target = 0.0f;
        else
        {
            bool hit;
            if (entry.directional)
                hit = gFlareRaycast->raycast(Ray(eye, -entry.position), kDirectionalRayLength, rayMask);
            else
            {
                const Vector3f towards = entry.position - eye;
                const float distance = Magnitude(towards);
                // The ray ends at the flare, so things behind it do not count. A flare exactly at
                // the eye is unblocked, and the test before the call also avoids dividing by zero.
                hit = distance > 0.0f && gFlareRaycast->raycast(Ray(eye, towards / distance), distance, rayMask);
            }
            target = hit ? 0.0f : 1.0f;
        }
        float& fade = fades[i];
        // Clamping makes the fade land exactly on its target: 0.98 plus 0.06 gives 1, and 0.02
        // minus 0.03 gives 0. The exact 0 matters, because RenderFlares skips a flare only at that
        // value.
        if (target > fade)
            fade = std::min(fade + step, 1.0f);
        else if (target < fade)
            fade = std::max(fade - step * 0.5f, 0.0f);
    }
}

void FlareManager::RenderFlares(Shader* replacement, const std::string& tag)
{
    Halvo::Material* material = GetFlareMaterial();
    if (material == nullptr)
        return;
    int subShader = 0;
    Shader* shader = HandleShaderReplacementAndLOD(material->GetShader(), replacement, tag, subShader);
    // Returning here also leaves the fades unmoved, since Update has not run yet.
    if (shader == nullptr)
        return;
    Update();
    Camera* camera = CurrentCamera();
    GfxDevice* device = GetGfxDevicePtr();
    if (camera == nullptr || device == nullptr)
        return;
    const std::vector<float>* fades = GetFades(*camera);
    if (fades == nullptr)
        return;

    // Flares are drawn in view space with the camera's projection.
    device->PushMatrix();
    device->SetIdentityMatrix();
    const Matrix4x4f& view = camera->GetWorldToCameraMatrix();
    bool passSet = false;
    const Texture* bound = nullptr;
    for (size_t i = 0; i < m_Entries.size() && i < fades->size(); ++i)
    {
        const float fade = (*fades)[i];
        const FlareEntry& entry = m_Entries[i];
        // The fade is tested first, so an invisible flare costs no asset lookup.
        Flare* flare = fade != 0.0f ? dynamic_instanceID_cast<Flare*>(entry.flare.GetInstanceID()) : nullptr;
        if (flare == nullptr)
            continue;
        // A direction is only rotated into view space, not translated, and placed at twice the
        // near distance: with a near plane of 0.3 a unit direction lands 0.6 from the eye.
        const Vector3f p = entry.directional ? view.MultiplyVector3(-entry.position * (2.0f * camera->GetNear()))
                                             : view.MultiplyPoint3(entry.position);
        Texture* texture = flare->GetTexture();
        // The pass is set by the first flare that is really drawn, so a view without visible
        // flares changes no pass state.
        if (!passSet)
        {
            material->GetProperties().SetTexture(kSLPropFlareTexture, texture);
            // Leaves the loop rather than the method, so the matrix pushed above is still popped.
            if (!material->SetPassWithShader(0, shader, subShader))
                break;
            passSet = true;
            bound = texture;
        }
        // Neighbouring flares with the same texture share the binding, and a change swaps the
        // texture alone instead of setting the whole pass again.
        if (texture != bound)
        {
            if (texture != nullptr)
                device->SetTexture(0, texture->GetGLTextureName(), texture->GetDimension());
            bound = texture;
        }
        flare->Render(p, fade * entry.brightness, entry.color);
    }
    device->PopMatrix();
}
