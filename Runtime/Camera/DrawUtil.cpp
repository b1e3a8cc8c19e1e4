/*
 * Draws submeshes with the shader pass that is current at the time of the call. Both DrawMesh
 * overloads set up the device matrix under the current camera's view, then go through DrawMeshRaw,
 * which fetches the mesh's shared buffer for the channels the shader reads, and DrawVBOMeshRaw,
 * which issues the draw. With no current shader or no buffer, nothing is drawn.
 */
#include "Runtime/Camera/DrawUtil.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Shaders/Shader.h"

void DrawUtil::DrawMeshRaw(Mesh& mesh, int subMeshIndex)
{
    Shader* shader = Shader::s_CurrentShader;
    if (shader == nullptr)
        return;
    UInt32 missing = 0;
    VBO* vbo = mesh.GetSharedVBO(shader->GetSourceChannelsMask(Shader::s_CurrentSubshaderIndex), missing);
    if (vbo != nullptr)
        DrawVBOMeshRaw(*vbo, mesh, *shader, subMeshIndex, missing);
}

void DrawUtil::DrawVBOMeshRaw(VBO& vbo, Mesh& mesh, Shader& shader, int subMeshIndex, UInt32 missingChannels)
{
    const int count = mesh.GetSubMeshCount();
    // Must come before the clamp: with no submeshes, count - 1 is -1, the largest unsigned value,
    // and no index would be caught.
    if (count == 0)
        return;
    // Compared unsigned: -1 and anything past the end draw the last submesh.
    if (unsigned(subMeshIndex) > unsigned(count - 1))
        subMeshIndex = count - 1;
    const SubMesh& subMesh = mesh.GetSubMesh(subMeshIndex);
    const Varnix::ChannelAssigns& channels = shader.GetChannels(Shader::s_CurrentSubshaderIndex);
    // The mesh counts what it lacks in data channels, the buffer skips vertex inputs: a missing
    // channel turns off every input it would have fed, and nothing else.
    vbo.Draw(channels, subMesh.firstByte, subMesh.indexCount, subMesh.isTriStrip != 0, subMesh.triangleCount,
        mesh.GetVertexCount(), channels.GetTargetsFedBy(missingChannels));
}

namespace
{
void DrawMeshUnderCameraView(Mesh& mesh, const Matrix4x4f& matrix, int transformType, int subMeshIndex)
{
    GfxDevice& device = GetGfxDevice();
    // Pushed and popped so that the caller's matrix survives the view and object matrices set
    // here.
    device.PushMatrix();
    const RenderManager* render = GetRenderManager();
    if (const Camera* camera = render != nullptr ? render->GetCurrentCamera() : nullptr)
        device.SetMatrix(camera->GetWorldToCameraMatrix().GetPtr());
    GLSetupMatrix(matrix, transformType);
    // Handled here because DrawMeshRaw would take -1 as the last submesh alone.
    if (subMeshIndex == -1)
    {
        for (int i = 0; i < mesh.GetSubMeshCount(); ++i)
            DrawUtil::DrawMeshRaw(mesh, i);
    }
    else
        DrawUtil::DrawMeshRaw(mesh, subMeshIndex);
    device.PopMatrix();
}
}

void DrawUtil::DrawMesh(Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex)
{
    // Drawn with normalization: the matrix may scale.
    DrawMeshUnderCameraView(mesh, matrix, kUniformScaleTransform | kNonUniformScaleTransform, subMeshIndex);
}

void DrawUtil::DrawMesh(Mesh& mesh, const Vector3f& position, const Quaternionf& rotation, int subMeshIndex)
{
    Matrix4x4f matrix;
    matrix.SetTRS(position, rotation, Vector3f(1.0f, 1.0f, 1.0f));
    // The scale is one, so no scale flags are passed.
    DrawMeshUnderCameraView(mesh, matrix, 0, subMeshIndex);
}
