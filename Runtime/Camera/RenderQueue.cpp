/*
 * Builds a sorted list of shader passes from a camera's visible slots and draws it. RenderRetained
 * runs Fill and then PerformRendering. Fill writes a hot and a cold record per renderer and
 * material, lets RenderSettings classify the lights into a byte block, and keeps the passes whose
 * light mode suits the light counts. Pass records refer to objects by index, and objects refer to
 * their lights by byte offset, so the containers may move while they grow. The free functions set
 * the blend, fog, ambient and matrix state that each draw depends on.
 */
#include "Runtime/Camera/RenderQueue.h"

#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/globalproperties.h"
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/keywords.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderable.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <climits>
#include <memory>

// A pass record keeps its pass index in its low byte.
static_assert(Varnix::kMaxPassesPerSubShader <= 256, "pass indices must fit the pass record");

namespace
{
using Varnix::FastPropertyName;

const size_t kLightBlockSize = 8192;
// Must stay the bit that RenderPassData::IsFirstPass tests: Fill sets it, and both the sorter and
// PerformRendering read it.
const UInt32 kFirstPassBit = 1u << 24;
// The quality level's soft-vegetation switch, as a pass's required render option.
const int kRenderOptionSoftVegetation = 1;

const FastPropertyName& FirstPassName()
{
    static const FastPropertyName name("_FirstPass");
    return name;
}

Varnix::GlobalPropertySheet* QueueSharedSheet()
{
    return Varnix::GetGlobalProperties(Varnix::kGlobalSheetShared);
}

void SetCommonColor(Varnix::GlobalPropertySheet& sheet, Varnix::CommonColorProperty index, const ColorRGBAf& c)
{
    sheet.SetCommonColor(index, c.r, c.g, c.b, c.a);
}

// The colours a material gives the lighting of its records: white where it declares none, so that
// a material without "_Color" is lit as it would be with a white one.
ColorRGBAf MaterialColorOrWhite(Halvo::Material& material, const FastPropertyName& name)
{
    const Vector4f* color = material.GetProperties().FindColor(name);
    return color != nullptr ? ColorRGBAf(color->x, color->y, color->z, color->w) : ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
}

void LoadViewMatrix(const Matrix4x4f& view)
{
    GetGfxDevice().SetMatrix(view.GetPtr());
}

// Records that tie on every other key keep the order of the visible slots: the object index is
// the last key, so the order is strict and an unstable sort is enough.
struct RenderObjectSorter
{
    // Borrowed from the queue. Each comparison looks up both objects here, so the records must not
    // change while the sort runs.
    const std::vector<RenderObjectDataHot>* hot;

    bool operator()(const RenderPassData& a, const RenderPassData& b) const
    {
        const RenderObjectDataHot& ha = (*hot)[size_t(a.objectIndex)];
        const RenderObjectDataHot& hb = (*hot)[size_t(b.objectIndex)];
        if (ha.queue != hb.queue)
            return ha.queue < hb.queue;
        // Outside the opaque range objects are drawn back to front.
        if ((ha.queue < 1500 || ha.queue > 2500) && ha.sortDepth != hb.sortDepth)
            return ha.sortDepth < hb.sortDepth;
        // Inside the opaque range this puts the first pass of each object in a queue ahead of all
        // additive passes there. A first pass overwrites the colour below it, so an additive pass
        // drawn before its own first pass would be lost.
        if (a.IsFirstPass() != b.IsFirstPass())
            return a.IsFirstPass();
        if (ha.subsetIndex != hb.subsetIndex)
            return ha.subsetIndex < hb.subsetIndex;
        // Compared by instance ID, not by address, so that the order does not depend on where
        // materials lie in memory. A null material counts as ID 0, and equal IDs fall through to
        // the pass index.
        if (ha.material != hb.material)
        {
            const int ia = ha.material != nullptr ? ha.material->GetInstanceID() : 0;
            const int ib = hb.material != nullptr ? hb.material->GetInstanceID() : 0;
            if (ia != ib)
                return ia < ib;
        }
        // Keeps the later passes of one record in shader order, and groups equal passes of objects
        // that share a material.
        if (a.GetPassIndex() != b.GetPassIndex())
            return a.GetPassIndex() < b.GetPassIndex();
        return a.objectIndex < b.objectIndex;
    }
};

// Camera renderables are drawn from a copy: drawing one may register or drop others, and one
// dropped meanwhile is skipped.
class RenderableCursor
{
public:
    RenderableCursor()
    {
        // Copies the queue and pointer pairs once. A renderable registered while the list is being
        // drawn is not seen by this cursor. DrawUpTo relies on the pairs being in ascending queue
        // order.
        if (const RenderManager* render = GetRenderManager())
            m_Entries.assign(render->GetRenderables().begin(), render->GetRenderables().end());
    }

    // Draws the pending entries up to and including the given queue; with all set, the queue is
    // ignored and the rest is drained. m_Next only moves forward, so an entry is handled at most
    // once however often this is called.
    void DrawUpTo(int queue, bool all, Shader* replacement, const std::string& tag)
    {
        while (m_Next < m_Entries.size() && (all || m_Entries[m_Next].first <= queue))
        {
            const std::pair<int, Renderable*> entry = m_Entries[m_Next++];
            if (StillRegistered(entry))
                entry.second->RenderRenderable(entry.first, replacement, tag);
        }
    }

private:
    // The pointer in the entry may already be dangling, so it is only compared here and not
    // followed until it has been found again. The search covers just the queue the entry was
    // copied with: a renderable moved to another queue meanwhile counts as dropped.
    static bool StillRegistered(const std::pair<int, Renderable*>& entry)
    {
        const RenderManager* render = GetRenderManager();
        if (render == nullptr)
            return false;
        std::pair<RenderManager::Renderables::const_iterator, RenderManager::Renderables::const_iterator> range =
            render->GetRenderables().equal_range(entry.first);
        for (RenderManager::Renderables::const_iterator it = range.first; it != range.second; ++it)
        {
            if (it->second == entry.second)
                return true;
        }
        return false;
    }

    std::vector<std::pair<int, Renderable*>> m_Entries;
    size_t m_Next = 0;
};

// Sent with no lights: the slot's renderer is drawn unlit by the queue's light set-up.
const SortableLights kNoLights = {ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 0, 0};
}

RetainedRenderQueue::RetainedRenderQueue()
    : m_LightBlock(kLightBlockSize)
    , m_ScratchBlock(kLightBlockSize)
    , m_CameraPosition(Vector3f::zero)
    , m_ReplacementShader(nullptr)
    , m_Orthographic(false)
{
    m_ViewMatrix.SetIdentity();
}

RetainedRenderQueue* CreateRetainedQueue()
{
    return new RetainedRenderQueue();
}

void DeleteRetainedQueue(RetainedRenderQueue* queue)
{
    delete queue;
}

const SortableLights& RetainedRenderQueue::GetLights(int objectIndex) const
{
    const size_t offset = m_Cold[size_t(objectIndex)].lightsOffset;
    // SIZE_MAX marks an object without a light record. Otherwise the returned reference points
    // into m_LightBlock and holds only until that block grows or the next Fill reuses it.
    if (offset == SIZE_MAX)
        return kNoLights;
    return *m_LightBlock.At<SortableLights>(offset);
}

// Decides from the light counts alone whether a pass is drawn and how. With p = 2 and v = 1, modes
// 0, 5, 6 and 9 are vertex-lit, mode 4 is drawn per pixel light, and the others give 0. Mode 9 is
// drawn whatever the counts are, and an unknown mode is not drawn.
int RetainedRenderQueue::PassKindForLightMode(int lightMode, int p, int v)
{
    switch (lightMode)
    {
    case 0: return v > 0 ? kPassKindVertexLit : 0;
    case 1: return p == 0 ? kPassKindVertexLit : 0;
    case 2: return v > 0 && p == 0 ? kPassKindVertexLit : 0;
    case 3: return p > 0 && v == 0 ? kPassKindPixelLit : 0;
    case 4: return p > 0 ? kPassKindPixelLit : 0;
    case 5: return p > 0 || v > 0 ? kPassKindVertexLit : 0;
    case 6: return p > 0 && v > 0 ? kPassKindVertexLit : 0;
    case 7: return v == 0 ? kPassKindUnlit : 0;
    case 8: return p == 0 && v == 0 ? kPassKindUnlit : 0;
    case 9: return kPassKindVertexLit;
    default: return 0;
    }
}

void RetainedRenderQueue::SortRenderPassData(std::vector<RenderPassData>& passes) const
{
    RenderObjectSorter sorter = {&m_Hot};
    std::sort(passes.begin(), passes.end(), sorter);
}

void RetainedRenderQueue::EvaluateObjectDepth(const SceneSlot& slot, float& sortDepth, float& viewZ) const
{
    // A slot without a node has no bounds to use, so its matrix position stands in for the centre.
    const Vector3f centre = slot.m_Node != nullptr ? slot.m_Node->m_Bounds.m_Center : slot.m_ObjectMatrix.GetPosition();
    viewZ = m_ViewMatrix.MultiplyPoint3(centre).z;
    // Ascending order must mean back to front. In perspective an object 10 units away gets -100
    // and one 5 units away gets -25, so the farther one sorts first. The squared distance keeps
    // that order without a square root. In an orthographic view, depth along the view axis is used
    // instead of distance to a point.
    sortDepth = m_Orthographic ? viewZ : -SqrMagnitude(centre - m_CameraPosition);
}

Shader* HandleShaderReplacementAndLOD(Shader* shader, Shader* replacement, const std::string& tag, int& subShaderIndex)
{
    // Without a replacement the object's own shader is returned with its active subshader, and a
    // null shader stays null.
    if (replacement == nullptr)
    {
        subShaderIndex = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
        return shader;
    }
    subShaderIndex = 0;
    if (tag.empty())
        return replacement;
    // With a tag, the object's shader must carry it and the replacement must have a subshader with
    // the same value. An object tagged "Opaque" gets the replacement's "Opaque" subshader; if
    // either side lacks the value the result is null and Fill leaves the material out.
    const std::string value = shader != nullptr ? shader->GetTag(tag, true, std::string()) : std::string();
    if (value.empty())
        return nullptr;
    const int found = replacement->GetSubShaderWithTagValue(tag, value);
    if (found < 0)
        return nullptr;
    subShaderIndex = found;
    return replacement;
}

void RetainedRenderQueue::Fill(Camera* camera, const std::vector<SceneSlot*>& slots, Shader* replacement, const std::string& tag)
{
    // Everything from the previous fill is dropped first. The new records hold raw pointers to
    // slots, materials and shaders, so these must stay alive until PerformRendering has finished.
    m_Hot.clear();
    m_Cold.clear();
    m_PassList.clear();
    m_CameraPosition = camera != nullptr ? camera->GetPosition() : Vector3f::zero;
    if (camera != nullptr)
        m_ViewMatrix = camera->GetWorldToCameraMatrix();
    else
        m_ViewMatrix.SetIdentity();
    m_ReplacementShader = replacement;
    m_ReplacementTag = tag;
    m_Orthographic = camera != nullptr && camera->GetOrthographic();
    m_LightBlock.SetUsed(0);
    m_ScratchBlock.SetUsed(0);

    const QualitySettings* quality = GetQualitySettings();
    const int enabledOptions = quality != nullptr && quality->GetCurrent().softVegetation ? kRenderOptionSoftVegetation : 0;
    const int pixelLightCount = RenderSettings::GetPixelLightCount();
    const RenderSettings* settings = GetRenderSettings();

    for (SceneSlot* slot : slots)
    {
        RendererNode* node = slot != nullptr ? slot->m_Node : nullptr;
        if (node == nullptr || node->m_Renderer == nullptr)
            continue;
        BaseRenderer& renderer = *node->m_Renderer;
        float sortDepth, viewZ;
        EvaluateObjectDepth(*slot, sortDepth, viewZ);

        for (int m = 0; m < renderer.GetMaterialCount(); ++m)
        {
            // A material reference that does not resolve is replaced by the default material, so
            // the subset is still drawn.
            Halvo::Material* material = dynamic_instanceID_cast<Halvo::Material*>(renderer.GetMaterial(m).GetInstanceID());
            if (material == nullptr)
                material = Halvo::Material::GetDefault();
            int subShader = 0;
            Shader* shader = HandleShaderReplacementAndLOD(material->GetShader(), replacement, tag, subShader);
            if (shader == nullptr)
                continue;

            // Serves as the index into both m_Hot and m_Cold, which must grow in step. That is why
            // a material without a shader is skipped before either vector is touched.
            const int objectIndex = int(m_Hot.size());
            // The custom-queue mark in the top bit is no part of the order.
            const RenderObjectDataHot hot = {material, int(UInt32(material->GetActualRenderQueue()) & 0x7FFFFFFFu), m, sortDepth};
            m_Hot.push_back(hot);
            RenderObjectDataCold cold;
            cold.slot = slot;
            cold.color = MaterialColorOrWhite(*material, FastPropertyName("_Color"));
            cold.specularColor = MaterialColorOrWhite(*material, FastPropertyName("_SpecColor"));
            cold.shader = shader;
            cold.subShaderIndex = subShader;

            int pixelLights = 0, vertexLights = 0;
            cold.lightsOffset = SIZE_MAX;
            if (settings != nullptr)
            {
                // ClassifyLights appends a header even when no light reaches the object, so an
                // unchanged used size afterwards means that the block could not grow. The record
                // is looked up by offset after the call because the block may have moved.
                const size_t offset = m_LightBlock.GetUsed();
                settings->ClassifyLights(*node, pixelLightCount, shader->HasPixelLitPasses(), m_LightBlock, m_ScratchBlock);
                if (m_LightBlock.GetUsed() != offset)
                {
                    cold.lightsOffset = offset;
                    const SortableLights& lights = *m_LightBlock.At<SortableLights>(offset);
                    pixelLights = lights.pixelCount;
                    vertexLights = lights.vertexCount;
                }
            }
            renderer.GetRenderData(cold.objectToWorld, cold.worldToObject);
            // The camera is brought into object space once here; the same value then serves each
            // pass of the record.
            cold.objectSpaceCameraPosition = cold.worldToObject.MultiplyPoint3(m_CameraPosition);
            m_Cold.push_back(cold);

            // Marks the first pass that is really kept, not pass 0. If pass 0 is filtered out
            // below, pass 1 has to overwrite and write depth in its place.
            bool first = true;
            for (int pass = 0; pass < shader->GetPassCount(subShader); ++pass)
            {
                // The low 16 bits are the options the pass requires, bits 16-23 its light mode,
                // and bits 24-26 the light-texture mask.
                const int options = shader->GetPassOptions(subShader, pass);
                const int required = options & 0xFFFF;
                // Each required bit must be enabled. A pass requiring nothing passes; one
                // requiring bit 0 needs soft vegetation; one requiring another bit is dropped,
                // because nothing here enables it.
                if ((required & enabledOptions) != required)
                    continue;
                const int lightMode = (options >> 16) & 0xFF;
                const int kind = PassKindForLightMode(lightMode, pixelLights, vertexLights);
                if (kind == 0)
                    continue;
                const UInt32 lightTexMask = UInt32(options >> 24) & 0x7;
                // Pass 2, pixel-lit (kind 3), mask 1 and first pass pack to 0x01010302.
                RenderPassData data = {objectIndex, UInt32(pass & 0xFF) | (UInt32(kind) << 8) | (lightTexMask << 16) | (first ? kFirstPassBit : 0)};
                m_PassList.push_back(data);
                first = false;
            }
        }
    }
    SortRenderPassData(m_PassList);
}

// Needs a completed Fill, since it walks the sorted list as it stands. Device and shader state is
// set again for each record, because neighbours in the list usually belong to different objects.
void RetainedRenderQueue::PerformRendering()
{
    RenderSettings* settings = GetRenderSettings();
    LightmapSettings* lightmaps = GetLightmapSettings();
    Varnix::GlobalPropertySheet* sheet = QueueSharedSheet();
    RenderableCursor renderables;
    int lastQueue = INT_MIN;

    for (const RenderPassData& record : m_PassList)
    {
        const RenderObjectDataHot& hot = m_Hot[size_t(record.objectIndex)];
        const RenderObjectDataCold& cold = m_Cold[size_t(record.objectIndex)];
        // Entered once per distinct queue. Queues are masked to be non-negative, so the first
        // record always gets in. With records at 2000, 2000 and 3000, a renderable at 2500 is
        // drawn just before the 3000 record, and one at 2000 before both records of that queue.
        if (hot.queue > lastQueue)
        {
            // Camera renderables belong to no slot, so GetCurrentRenderer must return null while
            // they draw. The view matrix is loaded again because the previous record multiplied
            // its object matrix onto it.
            renderqueue::g_CurrentSlot = nullptr;
            LoadViewMatrix(m_ViewMatrix);
            renderables.DrawUpTo(hot.queue, false, m_ReplacementShader, m_ReplacementTag);
            lastQueue = hot.queue;
        }
        SceneSlot* slot = cold.slot;
        // A renderer destroyed by a camera renderable drawn above has left its slot.
        if (slot->m_Node == nullptr || slot->m_Node->m_Renderer == nullptr)
            continue;
        BaseRenderer& renderer = *slot->m_Node->m_Renderer;
        renderqueue::g_CurrentSlot = slot;
        const SortableLights& lights = GetLights(record.objectIndex);
        // Has to come before HandleFirstPass, which replaces or zeroes some of the same ambient
        // colours. In the opposite order an additive pass would add ambient light a second time.
        if (settings != nullptr)
            settings->SetupAmbient(lights, cold.color);
        if (sheet != nullptr)
        {
            sheet->SetCommonMatrix(Varnix::kCommonMatrixObject2World, cold.objectToWorld);
            sheet->SetCommonMatrix(Varnix::kCommonMatrixWorld2Object, cold.worldToObject);
            sheet->SetCommonColor(Varnix::kCommonColorObjectSpaceCameraPos, cold.objectSpaceCameraPosition);
        }
        const int lightmapIndex = renderer.GetLightmapIndex();
        const unsigned lightmap = lightmaps != nullptr ? unsigned(lightmaps->GetLightmapTexture(lightmapIndex)) : 0u;
        // Set for each record, so that the lightmap of the object drawn before does not carry
        // over.
        Varnix::SetCurrentLightmap(renderer.GetLightmapTilingOffset().GetPtr(), lightmap);

        renderer.BeforeRender(hot.subsetIndex);
        // GLSetupMatrix multiplies onto whatever matrix is loaded, so the plain view has to be
        // restored after BeforeRender, which may have drawn or changed matrices.
        LoadViewMatrix(m_ViewMatrix);

        const bool first = record.IsFirstPass();
        const int pass = record.GetPassIndex();
        switch (record.GetKind())
        {
        case kPassKindVertexLit:
        case kPassKindUnlit:
            // An unlit pass clears the device lights explicitly; otherwise those of the previous
            // vertex-lit record would still be on.
            if (record.GetKind() == kPassKindVertexLit)
                RenderSettings::SetupVertexLights(lights);
            else
                RenderSettings::ClearLights();
            HandleFirstPass(first, cold.color);
            if (hot.material->SetPassWithShader(pass, cold.shader, cold.subShaderIndex))
            {
                GLSetupMatrix(slot->m_ObjectMatrix, slot->m_TransformType);
                renderer.Render(hot.subsetIndex);
            }
            break;
        case kPassKindPixelLit:
        {
            RenderSettings::ClearLights();
            // Only the record's first light may overwrite: every later light adds to what the
            // ones before it drew.
            bool firstLight = first;
            const SortableLight* entries = lights.GetLights();
            for (int i = 0; i < lights.pixelCount; ++i)
            {
                const SortableLight& entry = entries[i];
                if (entry.choice & kLightChoiceShadowMark)
                    continue;
                // The previous light's draw left the object matrix multiplied onto the view;
                // without this reload it would be applied twice.
                LoadViewMatrix(m_ViewMatrix);
                // Bit n admits lights with n textures: mask 5 takes lights with 0 or 2 textures
                // and skips those with 1. Skipping before HandleFirstPass leaves firstLight set
                // for the next light that is drawn.
                if ((record.GetLightTexMask() & (1 << entry.light->GetTextureCount())) == 0)
                    continue;
                // The weight is the fade from ClassifyLights, which can be below 1 only for a
                // light sharing the last pixel slot.
                entry.light->SetupPixelLight(slot->m_ObjectMatrix, cold.color, cold.specularColor, nullptr, nullptr, nullptr, 0.0f,
                    entry.weight);
                HandleFirstPass(firstLight, cold.color);
                firstLight = false;
                if (hot.material->SetPassWithShader(pass, cold.shader, cold.subShaderIndex))
                {
                    GLSetupMatrix(slot->m_ObjectMatrix, slot->m_TransformType);
                    renderer.Render(hot.subsetIndex);
                }
                Varnix::RunPendingCleanupFunction();
            }
            break;
        }
        default:
            break;
        }
        // A special pass may have left state behind for the next record to undo.
        Varnix::RunPendingCleanupFunction();
    }

    LoadViewMatrix(m_ViewMatrix);
    renderqueue::g_CurrentSlot = nullptr;
    // Draws the renderables registered above the last record's queue, or the whole set when the
    // pass list is empty.
    renderables.DrawUpTo(0, true, m_ReplacementShader, m_ReplacementTag);
}

void RenderRetained(RetainedRenderQueue& queue, const std::vector<SceneSlot*>& slots, Shader* replacement, const std::string& tag)
{
    const RenderManager* render = GetRenderManager();
    queue.Fill(render != nullptr ? render->GetCurrentCamera() : nullptr, slots, replacement, tag);
    // Shadows are never drawn on this device: shaders take their no-shadow variants.
    keywords::Enable(keywords::Create("SHADOWS_OFF"));
    for (const char* name : {"SHADOWS_NATIVE", "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_PCF4"})
        keywords::Disable(keywords::Create(name));
    queue.PerformRendering();
    // The last record's lightmap would otherwise stay set for whatever is drawn next.
    Varnix::ClearCurrentLightmap();
}

void DrawRenderersOnce(const std::vector<Renderer*>& renderers)
{
    // Nodes and slots of their own, so that the renderers' places in the scene, and the slots the
    // cameras' cullers hold, stay as they are.
    std::vector<std::unique_ptr<RendererNode>> nodes;
    // Held by pointer so that their addresses survive growth of the vectors: node and slot point
    // at each other, and the order list points at the slots. They live until the draw below has
    // returned.
    std::vector<std::unique_ptr<SceneSlot>> slots;
    std::vector<SceneSlot*> order;
    for (Renderer* renderer : renderers)
    {
        if (renderer == nullptr)
            continue;
        nodes.push_back(std::make_unique<RendererNode>());
        slots.push_back(std::make_unique<SceneSlot>());
        RendererNode& node = *nodes.back();
        SceneSlot& slot = *slots.back();
        renderer->GetWorldAABB(node.m_Bounds);
        node.m_Renderer = renderer;
        node.m_Layer = renderer->GetLayer();
        // ClassifyLights reads the object matrix and local bounds through this link; without it,
        // it would fall back to world bounds and an identity matrix.
        node.m_Slot = &slot;
        slot.m_Node = &node;
        slot.m_Flags = 0;
        slot.m_RefCount = 0;
        renderer->FillSlot(slot, kSceneInfoTransform | kSceneInfoBounds);
        order.push_back(&slot);
    }
    RetainedRenderQueue queue;
    RenderRetained(queue, order, nullptr, std::string());
}

void HandleFirstPass(bool first, const ColorRGBAf& color)
{
    GfxDevice& device = GetGfxDevice();
    Varnix::GlobalPropertySheet* sheet = QueueSharedSheet();
    if (first)
    {
        // One and zero replace what is in the frame buffer. The blend and depth modes are set even
        // when there is no property sheet.
        device.SetAppBlendModes(kBlendOne, kBlendZero);
        device.SetAppDepthWriteMode(true);
        if (sheet == nullptr)
            return;
        const RenderSettings* settings = GetRenderSettings();
        const ColorRGBAf ambient = settings != nullptr ? settings->GetAmbientLight() : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
        const ColorRGBAf fog = settings != nullptr ? settings->GetFogColor() : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
        SetCommonColor(*sheet, Varnix::kCommonColorMultiAmbient, ambient);
        SetCommonColor(*sheet, Varnix::kCommonColorModelAmbient,
            ColorRGBAf(ambient.r * color.r, ambient.g * color.g, ambient.b * color.b, ambient.a * color.a));
        SetCommonColor(*sheet, Varnix::kCommonColorAddFog, fog);
        SetCommonColor(*sheet, Varnix::kCommonColorMultiplyFog, fog);
        sheet->SetFloat(FirstPassName(), 1.0f);
    }
    else
    {
        device.SetAppBlendModes(kBlendOne, kBlendOne);
        device.SetAppDepthWriteMode(false);
        if (sheet == nullptr)
            return;
        const ColorRGBAf none(0.0f, 0.0f, 0.0f, 0.0f);
        // The first pass has already put ambient and fog colour into the frame buffer. Adding them
        // again would brighten the object with each further light, so they go to black, and the
        // multiplying fog colour goes to white.
        SetCommonColor(*sheet, Varnix::kCommonColorPPLAmbient, none);
        SetCommonColor(*sheet, Varnix::kCommonColorMultiModelAmbient, none);
        SetCommonColor(*sheet, Varnix::kCommonColorMultiAmbient, none);
        SetCommonColor(*sheet, Varnix::kCommonColorAddFog, none);
        SetCommonColor(*sheet, Varnix::kCommonColorMultiplyFog, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
        sheet->SetFloat(FirstPassName(), 0.0f);
    }
}

void HandlePassSetup(int pass, Halvo::Material* material)
{
    const ColorRGBAf color = material != nullptr ? MaterialColorOrWhite(*material, FastPropertyName("_Color")) : ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    HandleFirstPass(pass <= 0, color);
}

void GLSetupMatrix(const Matrix4x4f& matrix, int transformType)
{
    GfxDevice& device = GetGfxDevice();
    // Multiplies rather than loads, so the caller must have the view matrix in place and call this
    // once per load.
    device.MultMatrix(matrix.GetPtr());
    NormalizationMode normalization = kNormalizationDisabled;
    // Scaled matrices change the length of normals. One common factor can be undone by rescaling,
    // but unequal axes need full normalization. If both flags are set, the uniform case wins.
    if (transformType & kUniformScaleTransform)
        normalization = kNormalizationScale;
    else if (transformType & kNonUniformScaleTransform)
        normalization = kNormalizationFull;
    device.SetNormalization(normalization);
    // An odd number of negative scale axes mirrors the mesh and reverses its winding: (-1, 1, 1)
    // does, (-1, -1, 1) does not.
    device.SetAppBackfaceMode((transformType & kOddNegativeScaleTransform) != 0);
}

void GLSetupMatrix(Transform& transform)
{
    Matrix4x4f matrix;
    const TransformType type = transform.CalculateTransformMatrix(matrix);
    GLSetupMatrix(matrix, type);
}

namespace renderqueue
{
BaseRenderer* GetCurrentRenderer()
{
    if (g_CurrentSlot == nullptr || g_CurrentSlot->m_Node == nullptr)
        return nullptr;
    return g_CurrentSlot->m_Node->m_Renderer;
}
}
