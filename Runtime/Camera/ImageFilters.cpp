/*
 * Runs a camera's chain of image filters, passing the picture back and forth between two temporary
 * textures. Prepare settles the chain, takes the textures and marks them ready; CalcSourceTexture
 * then tells where each stage reads, and DoRender runs the stages until the last one writes the
 * target. Cleanup gives the textures back, after which Prepare is needed again. The filters are
 * held as plain pointers and are not deleted here, so they must be removed before they die.
 */
#include "Runtime/Camera/ImageFilters.h"

#include "External/varnix/Library/Varnix.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Renderable.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <string>

// One flag for all cameras, read by each Prepare.
bool gRenderTextureRequired = false;

namespace
{
// A high index puts the copy behind filters with lower ones.
const int kCopyFilterSortIndex = 100000;
const int kCopyFilterQuads = 2;

const char* const kBlitCopyShader =
    "Shader \"Hidden/BlitCopy\" {\n"
    "  SubShader {\n"
    "    Pass {\n"
    "      ZTest Always Cull Off ZWrite Off\n"
    "      SetTexture [_CopyTex] { combine texture }\n"
    "    }\n"
    "  }\n"
    "}\n";

Halvo::BuiltinMaterial gCopyMaterial(kBlitCopyShader);

Halvo::Material* GetCopyMaterial()
{
    return gCopyMaterial.Get();
}

class CameraCopyFilter : public ImageFilter
{
public:
    void RenderImageFilter(RenderTexture* source, RenderTexture* destination) override
    {
        Halvo::Material* material = GetCopyMaterial();
        if (material == nullptr)
            return;
        static const Varnix::FastPropertyName kCopyTex("_CopyTex");
        RenderTexture::SetActive(destination, -1);
        // The pass finds its texture through this global property, so it is set before SetPass.
        Varnix::SetGlobalTexture(kCopyTex, source);
        GfxDevice& device = GetGfxDevice();
        device.PushMVPMatrices();
        LoadFullScreenOrthoMatrix();
        material->SetPass(0);
        device.ImmediateBegin(kCopyFilterQuads);
        // The corners run round the unit square and serve as texture coordinates and positions
        // alike under the full-screen matrix.
        const float corners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
        for (const float* corner : corners)
        {
            device.ImmediateTexCoordAll(corner[0], corner[1], 0.0f);
            device.ImmediateVertex(corner[0], corner[1], 0.0f);
        }
        device.ImmediateEnd();
        device.PopMVPMatrices();
    }
    int GetImageFilterSortIndex() override { return kCopyFilterSortIndex; }
};
}

ImageFilter* GetCameraCopyFilter()
{
    // One shared object serves every camera; it keeps no state, and Prepare recognises it by its
    // address.
    static CameraCopyFilter s_CamFilt;
    return &s_CamFilt;
}

void CleanupCameraCopyFilter()
{
    // Only the material goes; the filter object itself stays usable as a pointer.
    gCopyMaterial.Destroy();
}

ImageFilters::ImageFilters()
    : m_Owner(nullptr)
    , m_Prepared(false)
    , m_ReportedSkip(false)
{
}

void ImageFilters::SetRender2TextureRequired(bool required)
{
    gRenderTextureRequired = required;
}

void ImageFilters::AddImageFilter(ImageFilter* filter)
{
    if (filter == nullptr)
        return;
    const int index = filter->GetImageFilterSortIndex();
    // Walks back from the end past filters with a higher index, so equal ones stay in the order
    // they were added: a new 5 in 1, 5, 5, 9 lands just before the 9.
    Filters::iterator place = m_Filters.end();
    while (place != m_Filters.begin() && (*(place - 1))->GetImageFilterSortIndex() > index)
        --place;
    m_Filters.insert(place, filter);
}

void ImageFilters::RemoveImageFilter(ImageFilter* filter)
{
    // Takes out every occurrence of the filter; one that is not in the chain changes nothing.
    m_Filters.erase(std::remove(m_Filters.begin(), m_Filters.end(), filter), m_Filters.end());
}

RenderTexture* ImageFilters::GetTemporaryTexture(int index) const
{
    if (index < 0 || index > 1)
        return nullptr;
    // Looked up by instance ID each time, so a caller must expect null even for index 0 or 1.
    return dynamic_instanceID_cast<RenderTexture*>(m_TemporaryTextures[index].GetInstanceID());
}

void ImageFilters::ReleaseTemporaryTextures()
{
    for (PPtr<RenderTexture>& texture : m_TemporaryTextures)
    {
        RenderBufferManager::ReleaseTempBuffer(dynamic_instanceID_cast<RenderTexture*>(texture.GetInstanceID()));
        texture = PPtr<RenderTexture>();
    }
    m_Prepared = false;
}

void ImageFilters::Prepare(RenderTexture* target)
{
    if (!RenderTexture::IsEnabled() || !gGraphicsCaps.hasRenderToTexture)
        return;
    // Textures of an earlier Prepare go back first, so a missed Cleanup does not keep them.
    ReleaseTemporaryTextures();
    ImageFilter* copy = GetCameraCopyFilter();
    // A lone copy is pointless when the scene can be drawn straight to its destination, so it is
    // dropped. When a texture is required and there is no target, an empty chain gets the copy
    // instead, to bring the scene's texture to the screen.
    if (!gRenderTextureRequired || target != nullptr)
    {
        if (m_Filters.size() == 1 && m_Filters[0] == copy)
            m_Filters.clear();
    }
    else if (m_Filters.empty())
        AddImageFilter(copy);
    // The chain stays unprepared, and CalcSourceTexture then answers with the target itself.
    if (m_Filters.empty())
        return;

    const bool rectangleTarget = target != nullptr && target->GetDimension() == kTexDimRect;
    // One filter reads texture 0 and writes the target, so no second texture is needed. A
    // rectangle target takes the second one's place in longer chains.
    if (m_Filters.size() == 1 || rectangleTarget)
        m_TemporaryTextures[0] = RenderBufferManager::GetTempBuffer(-1, -1, kDepthFormat24, kRTFormatARGB32, false, false);
    else
    {
        // The scene's texture (index 0) has the depth buffer; the one in between needs none.
        const size_t k = m_Filters.size() % 2;
        // The parity picks the slot the scene does not start in. Two filters read 1 then 0, so
        // slot 0 goes without depth; three read 0, 1, 0, so slot 1 does.
        m_TemporaryTextures[k] = RenderBufferManager::GetTempBuffer(-1, -1, kDepthFormatNone, kRTFormatARGB32, false, false);
        m_TemporaryTextures[1 - k] = RenderBufferManager::GetTempBuffer(-1, -1, kDepthFormat24, kRTFormatARGB32, false, false);
    }

    // On a device that makes no targets the chain would draw into the window and copy nothing:
    // it is skipped, said once per camera, rather than a failed creation every frame.
    bool made = m_TemporaryTextures[0].GetInstanceID() != 0;
    // An empty slot is passed over here; the test above already demands that slot 0 was filled.
    for (int i = 0; i < 2; ++i)
    {
        RenderTexture* texture = GetTemporaryTexture(i);
        if (texture != nullptr && !texture->IsCreated() && !texture->CreateQuietly())
            made = false;
    }
    if (!made)
    {
        // Also leaves the chain marked unprepared, so DoRender does nothing.
        ReleaseTemporaryTextures();
        if (!m_ReportedSkip)
        {
            m_ReportedSkip = true;
            const std::string name = m_Owner != nullptr ? m_Owner->GetName() : std::string();
            DebugStringToFile("Image filters of camera '" + name + "' are skipped: their render textures cannot be made on this device", 0,
                "Runtime/Camera/ImageFilters", __LINE__, kLogLog, m_Owner);
        }
        return;
    }
    m_Prepared = true;
}

RenderTexture* ImageFilters::CalcSourceTexture(int index, RenderTexture* target) const
{
    return CalcSourceTexture(index, int(m_Filters.size()), target);
}

RenderTexture* ImageFilters::CalcSourceTexture(int index, int filterCount, RenderTexture* target) const
{
    if (!m_Prepared)
        return target;
    // Counting from the end makes the last filter always read texture 0, whatever the length, and
    // neighbouring stages alternate. Three filters read 0, 1, 0 and then write the target. With a
    // rectangle target as the second texture, the last stage therefore never reads what it writes.
    const int remaining = filterCount - index;
    if (remaining <= 0)
        return target;
    RenderTexture* a = GetTemporaryTexture(0);
    RenderTexture* b = target != nullptr && target->GetDimension() == kTexDimRect ? target : GetTemporaryTexture(1);
    return remaining % 2 == 1 ? a : b;
}

void ImageFilters::DoRender(RenderTexture* target)
{
    if (!m_Prepared)
        return;
    // A filter may leave the chain while it runs.
    const Filters filters(m_Filters);
    for (size_t i = 0; i < filters.size(); ++i)
    {
        // A filter removed by an earlier stage is skipped, as its pointer may no longer be good.
        if (std::find(m_Filters.begin(), m_Filters.end(), filters[i]) == m_Filters.end())
            continue;
        // The count comes from the copy, so a chain that shrinks midway keeps the parity Prepare
        // chose its textures for.
        const int count = int(filters.size());
        // Each stage writes where the following one reads.
        filters[i]->RenderImageFilter(CalcSourceTexture(int(i), count, target), CalcSourceTexture(int(i) + 1, count, target));
    }
}

// The chain itself and the note that a skip was reported are kept.
void ImageFilters::Cleanup()
{
    ReleaseTemporaryTextures();
}
