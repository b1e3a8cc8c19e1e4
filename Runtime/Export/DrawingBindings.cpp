/*
 * Passes script drawing calls to the graphics device, the mesh drawing helpers and the per-frame
 * renderer queue. The GL functions act on the device at once and depend on the state left by
 * earlier calls, such as the matrices pushed and loaded. Graphics meshes take one of two paths:
 * the DrawMeshNow functions draw immediately, while the other two build an intermediate renderer
 * through QueueScriptMesh for the cameras to draw later. Fixed-function lights are set up from
 * scratch on each call.
 */
#include "Runtime/Export/DrawingBindings.h"

#include "External/varnix/Library/Varnix.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/DrawUtil.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Shaders/Material.h"

#include <mono/metadata/object.h>

#include <algorithm>

int GLModeToPrimitiveType(int mode)
{
    // The accepted modes are not contiguous: 7 gives 2, but 0, 2, 3 and 6 fall to the default and
    // give -1.
    switch (mode)
    {
    case 4: return 0;
    case 5: return 1;
    case 7: return 2;
    case 1: return 3;
    default: return -1;
    }
}

void GL_CUSTOM_Begin(int mode)
{
    const int primitive = GLModeToPrimitiveType(mode);
    // Every valid primitive is 0 or above, so the sign alone tells a bad mode. It raises before
    // the device sees a begin.
    if (primitive < 0)
    {
        RaiseMonoException("Invalid mode for GL.Begin");
        return;
    }
    GetGfxDevice().ImmediateBegin(primitive);
}

void GL_CUSTOM_End()
{
    GetGfxDevice().ImmediateEnd();
}

void GL_CUSTOM_Vertex3(float x, float y, float z)
{
    GetGfxDevice().ImmediateVertex(x, y, z);
}

void GL_CUSTOM_Vertex(const Vector3f& v)
{
    GetGfxDevice().ImmediateVertex(v.x, v.y, v.z);
}

void GL_CUSTOM_Color(const ColorRGBAf& c)
{
    GetGfxDevice().ImmediateColor(c.r, c.g, c.b, c.a);
}

void GL_CUSTOM_TexCoord(const Vector3f& v)
{
    // Without a unit number the coordinate goes to ImmediateTexCoordAll; the MultiTexCoord
    // functions address a single unit.
    GetGfxDevice().ImmediateTexCoordAll(v.x, v.y, v.z);
}

void GL_CUSTOM_TexCoord3(float x, float y, float z)
{
    GetGfxDevice().ImmediateTexCoordAll(x, y, z);
}

void GL_CUSTOM_TexCoord2(float x, float y)
{
    // The third coordinate is filled with 0, so this equals TexCoord3(x, y, 0).
    GetGfxDevice().ImmediateTexCoordAll(x, y, 0.0f);
}

void GL_CUSTOM_MultiTexCoord(int unit, const Vector3f& v)
{
    GetGfxDevice().ImmediateTexCoord(unit, v.x, v.y, v.z);
}

void GL_CUSTOM_MultiTexCoord3(int unit, float x, float y, float z)
{
    GetGfxDevice().ImmediateTexCoord(unit, x, y, z);
}

void GL_CUSTOM_MultiTexCoord2(int unit, float x, float y)
{
    GetGfxDevice().ImmediateTexCoord(unit, x, y, 0.0f);
}

void GL_CUSTOM_LoadOrtho()
{
    LoadFullScreenOrthoMatrix();
}

void GL_CUSTOM_LoadPixelMatrix()
{
    RenderManager* manager = GetRenderManager();
    // Both the manager and its current camera can be null, and the matrix is then left alone.
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (camera != nullptr)
        LoadPixelMatrix(camera->GetScreenViewportRect(), GetGfxDevice(), true, true);
}

void GL_CUSTOM_LoadPixelMatrixArgs(float left, float right, float bottom, float top)
{
    // Turns four edges into an origin and a size. Left 0, right 480, bottom 320, top 0 gives the
    // rectangle (0, 320, 480, -320): a top below the bottom yields a negative height, which turns
    // the y axis over.
    LoadPixelMatrix(Rectf(left, bottom, right - left, top - bottom), GetGfxDevice(), true, true);
}

void GL_CUSTOM_LoadProjectionMatrix(const Matrix4x4f& m)
{
    GetGfxDevice().SetProjectionMatrix(m.GetPtr(), false);
}

void GL_CUSTOM_LoadIdentity()
{
    GetGfxDevice().SetIdentityMatrix();
}

Matrix4x4f GL_Get_Custom_PropModelview()
{
    Matrix4x4f m;
    GetGfxDevice().GetMatrix(m.GetPtr());
    return m;
}

void GL_Set_Custom_PropModelview(Matrix4x4f value)
{
    GetGfxDevice().SetMatrix(value.GetPtr());
}

void GL_CUSTOM_MultMatrix(const Matrix4x4f& m)
{
    GetGfxDevice().MultMatrix(m.GetPtr());
}

void GL_CUSTOM_PushMatrix()
{
    // Needs a matching GL_CUSTOM_PopMatrix; no count of open pushes is kept here.
    GetGfxDevice().PushMVPMatrices();
}

void GL_CUSTOM_PopMatrix()
{
    GetGfxDevice().PopMVPMatrices();
}

void GL_CUSTOM_Viewport(const Rectf& pixelRect)
{
    SetGLViewport(pixelRect);
}

void GL_CUSTOM_SetRevertBackfacing(ScriptingBool revert)
{
    GetGfxDevice().SetUserBackfaceMode(revert != 0);
}

// The script passes depth first; the clear takes colour first.
void GL_CUSTOM_Clear(ScriptingBool clearDepth, ScriptingBool clearColor, const ColorRGBAf& color)
{
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    // Scripts cannot choose the depth value: it is fixed at 1.0.
    Varnix::ClearBuffers(clearColor != 0, clearDepth != 0, rgba, 1.0f);
}

void Graphics_CUSTOM_Internal_DrawMeshNow1(Reference<Mesh> mesh, const Vector3f& position, const Quaternionf& rotation, int subMeshIndex)
{
    // The mesh is a required argument here, unlike in the queued draws below, which accept a null
    // one.
    if (Mesh* resolved = GetReference(mesh))
        DrawUtil::DrawMesh(*resolved, position, rotation, subMeshIndex);
}

void Graphics_CUSTOM_Internal_DrawMeshNow2(Reference<Mesh> mesh, const Matrix4x4f& matrix, int subMeshIndex)
{
    if (Mesh* resolved = GetReference(mesh))
        DrawUtil::DrawMesh(*resolved, matrix, subMeshIndex);
}

namespace
{
// Shared end of both queued DrawMesh functions, which differ only in how they come by the matrix.
void QueueScriptMesh(Reference<Mesh> mesh, const Matrix4x4f& matrix, Reference<Halvo::Material> material, int layer,
    Reference<Camera> camera, int subMeshIndex, MonoObject* properties, bool castShadows, bool receiveShadows)
{
    // The block is read first: a script block without its record raises before anything is queued.
    const MaterialPropertyBlock* block = nullptr;
    // A null properties argument is fine and means drawing without a block; only a block object
    // with no record behind it stops the draw.
    if (properties != nullptr)
    {
        block = static_cast<const MaterialPropertyBlock*>(GetValueWrapperPtrThrowing(properties));
        if (block == nullptr)
            return;
    }
    Camera* target = GetReferenceOptional(camera);
    // Unlike the material, the mesh is resolved right away, and a null result is handed to the
    // renderer as it is.
    Mesh* resolvedMesh = GetReferenceOptional(mesh);
    // The material is looked up when the renderer draws, so one destroyed meanwhile draws nothing.
    const PPtr<Halvo::Material> materialRef = PPtr<Halvo::Material>::FromInstanceID(GetScriptObjectInstanceID(material.object));
    // Ownership passes on with AddIntermediateRenderer below; nothing here deletes the renderer.
    IntermediateRenderer* renderer =
        new IntermediateRenderer(matrix, resolvedMesh, materialRef, layer, castShadows, receiveShadows, subMeshIndex);
    if (block != nullptr)
        renderer->SetPropertyBlock(*block);
    AddIntermediateRenderer(renderer, target);
}
} // namespace

void Graphics_CUSTOM_Internal_DrawMeshTR(Reference<Mesh> mesh, const Vector3f& position, const Quaternionf& rotation,
    Reference<Halvo::Material> material, int layer, Reference<Camera> camera, int subMeshIndex, MonoObject* properties,
    ScriptingBool castShadows, ScriptingBool receiveShadows)
{
    Matrix4x4f matrix;
    // Translation and rotation only. A scaled mesh has to come through the matrix version.
    matrix.SetTR(position, rotation);
    QueueScriptMesh(mesh, matrix, material, layer, camera, subMeshIndex, properties, castShadows != 0, receiveShadows != 0);
}

void Graphics_CUSTOM_Internal_DrawMeshMatrix(Reference<Mesh> mesh, const Matrix4x4f& matrix, Reference<Halvo::Material> material,
    int layer, Reference<Camera> camera, int subMeshIndex, MonoObject* properties, ScriptingBool castShadows,
    ScriptingBool receiveShadows)
{
    QueueScriptMesh(mesh, matrix, material, layer, camera, subMeshIndex, properties, castShadows != 0, receiveShadows != 0);
}

void Graphics_CUSTOM_DrawTexture(const Rectf& screenRect, Reference<Texture> texture, const Rectf& sourceRect, int leftBorder,
    int rightBorder, int topBorder, int bottomBorder, const ColorRGBAf& color, Reference<Halvo::Material> material)
{
    // A null texture is not caught by the size check below; it goes on to DrawGUITexture as null.
    Texture* image = GetReferenceOptional(texture);
    // A texture without pixels has nothing to show: drawn, it would come out in the bare vertex
    // colour, a white box over whatever a script meant to picture.
    if (image != nullptr && (image->GetDataWidth() <= 0 || image->GetDataHeight() <= 0))
        return;
    DrawGUITexture(screenRect, image, sourceRect, leftBorder, rightBorder, topBorder, bottomBorder, ColorRGBA32(color),
        GetReferenceOptional(material));
}

void Graphics_CUSTOM_SetupVertexLights(MonoArray* lights)
{
    // Cleared first, so that lights from an earlier setup do not stay on in slots this call leaves
    // unfilled.
    RenderSettings::ClearLights();
    GfxDevice& device = GetGfxDevice();
    if (RenderSettings* settings = GetRenderSettings())
    {
        // The ambient colour is halved before it is sent: a red of 0.4 reaches the device as 0.2.
        // Without render settings the device keeps the ambient it had.
        const ColorRGBAf ambient = settings->GetAmbientLight() * 0.5f;
        const float rgba[4] = {ambient.r, ambient.g, ambient.b, ambient.a};
        device.SetAmbient(rgba);
    }
    // Capping the loop also keeps slot below maxLights, since slot never runs ahead of i. A null
    // array gives 0 and sets up no light.
    const int count = std::min(MonoArrayLengthOrZero(lights), gGraphicsCaps.maxLights);
    int slot = 0;
    for (int i = 0; i < count; ++i)
    {
        Light* light = static_cast<Light*>(ResolveScriptObject(mono_array_get(lights, MonoObject*, i), Light::GetClassIDStatic()));
        // The slot advances only for a light that resolved: for {A, null, B}, A takes slot 0 and B
        // slot 1.
        if (light != nullptr)
            light->SetupVertexLight(slot++, 1.0f);
    }
}
