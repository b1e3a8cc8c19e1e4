#pragma once
// The retained render queue: one per camera. After the camera has culled, RenderRetained turns
// its visible slots into one record per renderer and material, classifies each object's lights,
// decides for every shader pass whether and how it is drawn (vertex-lit, unlit or once per pixel
// light), sorts every pass record into one list by queue, depth, material and pass, and draws the
// list with the camera renderables between the queue positions they were registered at.
#include "Runtime/Camera/SortableLight.h"
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Matrix4x4.h"

#include <string>
#include <vector>

class BaseRenderer;
class Camera;
class Shader;
class Transform;
struct SceneSlot;
namespace Halvo
{
class Material;
}

enum RenderPassKind
{
    kPassKindVertexLit = 1,
    kPassKindUnlit = 2,
    kPassKindPixelLit = 3,
};

// The sort data of one (renderer, material) record, kept apart from the bulky draw data so that
// sorting touches little memory.
struct RenderObjectDataHot
{
    Halvo::Material* material;
    int queue;
    int subsetIndex;
    float sortDepth;
};

struct RenderObjectDataCold
{
    Matrix4x4f worldToObject;
    Matrix4x4f objectToWorld;
    Vector3f objectSpaceCameraPosition;
    ColorRGBAf color;
    ColorRGBAf specularColor;
    SceneSlot* slot;
    Shader* shader;
    int subShaderIndex;
    // Byte offset of the object's SortableLights in the light block.
    size_t lightsOffset;
};

// One pass of one record: bits 0-7 the pass index, 8-15 the kind, 16-18 the light-texture mask,
// 24 the first pass drawn for the record.
struct RenderPassData
{
    int objectIndex;
    UInt32 data;

    int GetPassIndex() const { return int(data & 0xFF); }
    int GetKind() const { return int((data >> 8) & 0xFF); }
    int GetLightTexMask() const { return int((data >> 16) & 0x7); }
    bool IsFirstPass() const { return (data & (1u << 24)) != 0; }
};

class RetainedRenderQueue
{
public:
    RetainedRenderQueue();

    // The pass list in drawing order, and the records it points into.
    const std::vector<RenderPassData>& GetPassList() const { return m_PassList; }
    const std::vector<RenderObjectDataHot>& GetHotData() const { return m_Hot; }
    const std::vector<RenderObjectDataCold>& GetColdData() const { return m_Cold; }
    const SortableLights& GetLights(int objectIndex) const;
    DumbMemoryBlock& GetLightBlock() { return m_LightBlock; }

    // The pass kind of a light mode for an object with p pixel and v vertex lights; 0 when the
    // pass is not drawn.
    static int PassKindForLightMode(int lightMode, int pixelLights, int vertexLights);
    // Puts the list into drawing order.
    void SortRenderPassData(std::vector<RenderPassData>& passes) const;
    // The sort depth (farther is smaller) and the view-space z of the slot's bounds centre.
    void EvaluateObjectDepth(const SceneSlot& slot, float& sortDepth, float& viewZ) const;

private:
    friend void RenderRetained(RetainedRenderQueue&, const std::vector<SceneSlot*>&, Shader*, const std::string&);
    void Fill(Camera* camera, const std::vector<SceneSlot*>& slots, Shader* replacement, const std::string& tag);
    void PerformRendering();

    std::vector<RenderObjectDataHot> m_Hot;
    std::vector<RenderObjectDataCold> m_Cold;
    DumbMemoryBlock m_LightBlock;
    DumbMemoryBlock m_ScratchBlock;
    std::vector<RenderPassData> m_PassList;
    Vector3f m_CameraPosition;
    Matrix4x4f m_ViewMatrix;
    Shader* m_ReplacementShader;
    std::string m_ReplacementTag;
    bool m_Orthographic;
};

RetainedRenderQueue* CreateRetainedQueue();
// Accepts null.
void DeleteRetainedQueue(RetainedRenderQueue* queue);
// Fills the queue from the current camera's visible slots and draws it.
void RenderRetained(RetainedRenderQueue& queue, const std::vector<SceneSlot*>& slots, Shader* replacement, const std::string& tag);

// Draws each renderer once as a camera's frame would (every pass of its materials, lit by the
// lights that reach it where it stands), wherever it is and whether or not it is in the scene;
// the current camera's matrices stay. For preparing the GL driver's code while a level loads:
// the renderers keep their places in the scene and nothing tells their scripts.
class Renderer;
void DrawRenderersOnce(const std::vector<Renderer*>& renderers);

// The shader an object is drawn with under a replacement shader and tag, with its subshader;
// null when the object is not drawn.
Shader* HandleShaderReplacementAndLOD(Shader* shader, Shader* replacement, const std::string& tag, int& subShaderIndex);
// Fixed-function blending of multi-pass lighting: the first pass overwrites with depth writing
// on, later passes add on top without writing depth.
void HandleFirstPass(bool first, const ColorRGBAf& materialColor);
// The first-pass set-up for immediate mesh drawing with a material's pass.
void HandlePassSetup(int pass, Halvo::Material* material);
// Multiplies the matrix onto the device's and sets normalization and mirroring by the
// transform type.
void GLSetupMatrix(const Matrix4x4f& matrix, int transformType);
void GLSetupMatrix(Transform& transform);

namespace renderqueue
{
// The renderer of the slot being drawn, or null.
BaseRenderer* GetCurrentRenderer();
}
