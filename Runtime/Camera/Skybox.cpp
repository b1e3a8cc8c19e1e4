/*
 * Draws a material as a cube centred on the current camera, for a component that only stores a
 * reference to that material. RenderSkybox first settles the shader and subshader, then the
 * projection, then the cube's place, and only then walks the passes. With exactly six passes each
 * one draws its own face from the dynamic vertex buffer; with another count every pass draws the
 * whole cube in immediate mode. All early returns come before the matrix push, so push and pop
 * stay paired, and each pass gets its depth settings back after use.
 */
#include "Runtime/Camera/Skybox.h"

#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/pass.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <cmath>
#include <cstring>

IMPLEMENT_CLASS(Skybox)
IMPLEMENT_OBJECT_SERIALIZE(Skybox)

const SkyboxVertex kSkyboxVB[24] = {
    // +z
    {-1, 1, 1, 0, 1}, {1, 1, 1, 1, 1}, {1, -1, 1, 1, 0}, {-1, -1, 1, 0, 0},
    // -z
    {1, 1, -1, 0, 1}, {-1, 1, -1, 1, 1}, {-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0},
    // +x
    {1, 1, 1, 0, 1}, {1, 1, -1, 1, 1}, {1, -1, -1, 1, 0}, {1, -1, 1, 0, 0},
    // -x
    {-1, 1, -1, 0, 1}, {-1, 1, 1, 1, 1}, {-1, -1, 1, 1, 0}, {-1, -1, -1, 0, 0},
    // +y
    {-1, 1, -1, 0, 1}, {1, 1, -1, 1, 1}, {1, 1, 1, 1, 0}, {-1, 1, 1, 0, 0},
    // -y
    {-1, -1, 1, 0, 1}, {1, -1, 1, 1, 1}, {1, -1, -1, 1, 0}, {-1, -1, -1, 0, 0},
};
static_assert(sizeof(kSkyboxVB) == 480, "six faces of four 20-byte corners");

namespace
{
const uint32_t kSkyboxChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);
// Keeps the corners inside the far plane: a corner lies size x sqrt(3) away, so a far distance of
// 1000 gives a half-size of 576 and corners about 997.7 from the camera.
const float kSkyboxScale = 0.576f;

// An explicit projection whose far plane is not square to the view (an oblique clip plane)
// would cut the cube: such a sky is drawn with the camera's own projection.
bool HasObliqueFarPlane(const Camera& camera)
{
    Matrix4x4f inverse;
    // A projection that cannot be inverted counts as not oblique, so the sky keeps the matrix
    // already set.
    if (!InvertMatrix4x4_Full(camera.GetProjectionMatrix(), inverse))
        return false;
    // The four corners of the far plane in clip space. Taken back to view space, they share one
    // depth when the plane faces the view squarely.
    const Vector3f corners[4] = {Vector3f(-1, -1, 1), Vector3f(-1, 1, 1), Vector3f(1, -1, 1), Vector3f(1, 1, 1)};
    float z[4];
    float mean = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        Vector3f view;
        inverse.PerspectiveMultiplyPoint3(corners[i], view);
        z[i] = view.z;
        mean += view.z * 0.25f;
    }
    // Negated, so that a depth that is not a number also counts as oblique.
    return !(std::fabs(z[0] - mean) < 1e-6f);
}
}

template <class TransferFunction>
void Skybox::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CustomSkybox, "m_CustomSkybox");
}

void Skybox::SetMaterial(Halvo::Material* material)
{
    m_CustomSkybox = material;
}

Halvo::Material* Skybox::GetMaterial() const
{
    return dynamic_instanceID_cast<Halvo::Material*>(m_CustomSkybox.GetInstanceID());
}

void Skybox::RenderSkybox(Halvo::Material* material, bool depthWrite, Shader* replacement, const std::string& tag)
{
    // Every check up to the subshader range leaves before the device is touched, so there is
    // nothing to undo.
    if (material == nullptr)
        return;
    RenderManager* render = GetRenderManager();
    Camera* camera = render != nullptr ? render->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return;
    int subShader = 0;
    Shader* shader = HandleShaderReplacementAndLOD(material->GetShader(), replacement, tag, subShader);
    if (shader == nullptr)
        return;
    Varnix::IntShader* runtime = shader->GetRuntimeShader();
    if (runtime == nullptr || subShader < 0 || subShader >= runtime->GetSubShaderCount())
        return;

    GfxDevice& device = GetGfxDevice();
    // An implicit projection skips the test, and with it the matrix inversion.
    const bool replaceProjection = !camera->IsImplicitProjectionMatrix() && HasObliqueFarPlane(*camera);
    if (replaceProjection)
    {
        // The projection changes here, so it is saved along with the other matrices; the other
        // branch only multiplies in the model matrix. The same flag picks the matching pop at the
        // end.
        device.PushMVPMatrices();
        Matrix4x4f implicit;
        camera->GetImplicitProjectionMatrix(implicit);
        device.SetProjectionMatrix(implicit.GetPtr(), camera->GetOrthographic());
    }
    else
        device.PushMatrix();

    const float size = camera->GetFar() * kSkyboxScale;
    Matrix4x4f model;
    // Corners end up at position + size x corner: with the camera at (10, 0, 0) and a size of 576,
    // corner (1, 1, 1) goes to (586, 576, 576).
    model.SetTranslate(camera->GetPosition());
    model.Scale(Vector3f(size, size, size));
    device.MultMatrix(model.GetPtr());
    device.SetAppDepthWriteMode(depthWrite);

    const Varnix::SubShader& sub = runtime->GetSubShader(subShader);
    const int passCount = sub.GetPassCount();
    // When the sky fills the depth buffer, old depths must not reject it, so the test lets
    // everything through. Otherwise it tests against what is there and leaves the depths alone.
    const int depthTest = depthWrite ? kFuncAlways : kFuncLEqual;
    const int depthWriteMode = depthWrite ? kDepthWriteOn : kDepthWriteOff;
    if (passCount == 6)
    {
        DynamicVBO& chunks = device.GetDynamicVBO();
        for (int face = 0; face < 6; ++face)
        {
            Varnix::Pass* pass = sub.GetPass(face);
            // The pass belongs to the shader, not to this draw, so its own settings are kept and
            // put back even when no chunk is given out or the pass cannot be set.
            const int savedTest = pass->m_ZTest;
            const int savedWrite = pass->m_ZWrite;
            pass->m_ZTest = depthTest;
            pass->m_ZWrite = depthWriteMode;
            void* vertices = nullptr;
            void* indices = nullptr;
            if (chunks.GetChunk(kSkyboxChannels, 4, 0, DynamicVBO::kDrawQuads, &vertices, &indices))
            {
                // Faces lie four corners apart in the table: face 2 starts at corner 8, the first
                // of +x.
                std::memcpy(vertices, &kSkyboxVB[face * 4], 4 * sizeof(SkyboxVertex));
                chunks.ReleaseChunk(4, 0);
                if (material->SetPassWithShader(face, shader, subShader) && Shader::s_CurrentShader != nullptr)
                    chunks.DrawChunk(Shader::s_CurrentShader->GetChannels());
            }
            pass->m_ZTest = savedTest;
            pass->m_ZWrite = savedWrite;
        }
    }
    else
    {
        // A cube-map sky goes through immediate mode, which draws nothing on the player's device.
        for (int index = 0; index < passCount; ++index)
        {
            Varnix::Pass* pass = sub.GetPass(index);
            const int savedTest = pass->m_ZTest;
            const int savedWrite = pass->m_ZWrite;
            pass->m_ZTest = depthTest;
            pass->m_ZWrite = depthWriteMode;
            if (material->SetPassWithShader(index, shader, subShader))
            {
                device.ImmediateBegin(2);
                for (const SkyboxVertex& corner : kSkyboxVB)
                {
                    // The corner's position doubles as its texture coordinate, a direction from
                    // the cube's centre; u and v serve the six-pass sky only.
                    device.ImmediateTexCoordAll(corner.x, corner.y, corner.z);
                    device.ImmediateVertex(corner.x, corner.y, corner.z);
                }
                device.ImmediateEnd();
            }
            pass->m_ZTest = savedTest;
            pass->m_ZWrite = savedWrite;
        }
    }

    if (replaceProjection)
        device.PopMVPMatrices();
    else
        device.PopMatrix();
}
