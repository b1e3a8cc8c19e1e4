#pragma once
// The native side of the scripts' GL and Graphics classes: the device's matrix stack, viewport and
// clearing, immediate primitives (empty on this device, but a bad mode still raises), meshes drawn
// at once or queued for one frame, screen textures and fixed-function vertex lights.
#include "Runtime/Mono/InternalCallFrame.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector3.h"

class Camera;
class Mesh;
class Texture;
namespace Halvo
{
class Material;
}
typedef struct _MonoArray MonoArray;

// The device primitive of a script's GL.Begin mode (4 triangles, 5 strip, 7 quads, 1 lines);
// -1 for any other.
int GLModeToPrimitiveType(int mode);

void GL_CUSTOM_Begin(int mode);
void GL_CUSTOM_End();
void GL_CUSTOM_Vertex3(float x, float y, float z);
void GL_CUSTOM_Vertex(const Vector3f& v);
void GL_CUSTOM_Color(const ColorRGBAf& c);
void GL_CUSTOM_TexCoord(const Vector3f& v);
void GL_CUSTOM_TexCoord3(float x, float y, float z);
void GL_CUSTOM_TexCoord2(float x, float y);
void GL_CUSTOM_MultiTexCoord(int unit, const Vector3f& v);
void GL_CUSTOM_MultiTexCoord3(int unit, float x, float y, float z);
void GL_CUSTOM_MultiTexCoord2(int unit, float x, float y);
void GL_CUSTOM_LoadOrtho();
// Changes nothing outside a camera's rendering.
void GL_CUSTOM_LoadPixelMatrix();
void GL_CUSTOM_LoadPixelMatrixArgs(float left, float right, float bottom, float top);
void GL_CUSTOM_LoadProjectionMatrix(const Matrix4x4f& m);
void GL_CUSTOM_LoadIdentity();
Matrix4x4f GL_Get_Custom_PropModelview();
void GL_Set_Custom_PropModelview(Matrix4x4f value);
void GL_CUSTOM_MultMatrix(const Matrix4x4f& m);
void GL_CUSTOM_PushMatrix();
void GL_CUSTOM_PopMatrix();
void GL_CUSTOM_Viewport(const Rectf& pixelRect);
void GL_CUSTOM_SetRevertBackfacing(ScriptingBool revert);
void GL_CUSTOM_Clear(ScriptingBool clearDepth, ScriptingBool clearColor, const ColorRGBAf& color);

void Graphics_CUSTOM_Internal_DrawMeshNow1(Reference<Mesh> mesh, const Vector3f& position, const Quaternionf& rotation, int subMeshIndex);
void Graphics_CUSTOM_Internal_DrawMeshNow2(Reference<Mesh> mesh, const Matrix4x4f& matrix, int subMeshIndex);
// Queued for one frame on the camera, or on every camera when it is null; the mesh and the
// material may be null, and the property block is copied as it is now.
void Graphics_CUSTOM_Internal_DrawMeshTR(Reference<Mesh> mesh, const Vector3f& position, const Quaternionf& rotation,
    Reference<Halvo::Material> material, int layer, Reference<Camera> camera, int subMeshIndex, MonoObject* properties,
    ScriptingBool castShadows, ScriptingBool receiveShadows);
void Graphics_CUSTOM_Internal_DrawMeshMatrix(Reference<Mesh> mesh, const Matrix4x4f& matrix, Reference<Halvo::Material> material,
    int layer, Reference<Camera> camera, int subMeshIndex, MonoObject* properties, ScriptingBool castShadows,
    ScriptingBool receiveShadows);
void Graphics_CUSTOM_DrawTexture(const Rectf& screenRect, Reference<Texture> texture, const Rectf& sourceRect, int leftBorder,
    int rightBorder, int topBorder, int bottomBorder, const ColorRGBAf& color, Reference<Halvo::Material> material);
// Null and destroyed lights are skipped without using a slot.
void Graphics_CUSTOM_SetupVertexLights(MonoArray* lights);
