#include "Runtime/PlayerLoop/DrawingPreparation.h"

#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderQueue.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/InternalCallFrame.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Shaders/Material.h"

#include <mono/metadata/class.h>

#include <set>
#include <tuple>
#include <vector>

namespace
{
// What the driver's code for sampling a texture depends on; textures alike in all of it share
// that code.
typedef std::tuple<int, bool, bool, bool, int, int, int> SamplingKind;

SamplingKind SamplingKindOf(const Texture2D& texture)
{
    const TextureSettings& settings = texture.GetSettings();
    return SamplingKind(int(texture.GetTextureFormat()), IsPowerOfTwo(UInt32(texture.GetGLWidth())),
        IsPowerOfTwo(UInt32(texture.GetGLHeight())),
        texture.HasMipMap(), settings.m_FilterMode, settings.m_WrapMode, settings.GetAppliedAnisoLevel(false));
}

// One 2D texture of each sampling kind among the assets, which have names, in the order found.
// The engine's own textures (the built-in ones, the GUI's clip texture, what it generates) have
// none: scripts do not draw them as pictures, and each kind more would only add driver code no
// frame uses, each piece of it costing as much as tens of frames.
std::vector<Texture2D*> PicturesOfEachSamplingKind()
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(ClassID(Texture2D), &objects);
    std::set<SamplingKind> seen;
    std::vector<Texture2D*> textures;
    for (Object* object : objects)
    {
        if (object->GetName().empty())
            continue;
        Texture2D* texture = static_cast<Texture2D*>(object);
        // GUI.DrawTexture draws nothing for a texture without pixels.
        if (texture->GetDimension() != kTexDim2D || texture->GetDataWidth() <= 0 || texture->GetDataHeight() <= 0)
            continue;
        if (seen.insert(SamplingKindOf(*texture)).second)
            textures.push_back(texture);
    }
    return textures;
}

// The material GUI.DrawTexture blends with, made by the engine assembly on first use (so that
// the scripts' drawing later finds it); null when the assembly offers none.
Halvo::Material* DrawTextureBlendMaterial()
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* gui = manager != nullptr ? manager->GetMonoClass("GUI", kEngineNameSpace) : nullptr;
    MonoMethod* make = gui != nullptr ? mono_class_get_method_from_name(gui, "GetBlendMaterial", 0) : nullptr;
    MonoObject* material = make != nullptr ? CallStaticMonoMethod(make, nullptr) : nullptr;
    if (material == nullptr)
        return nullptr;
    return static_cast<Halvo::Material*>(ResolveScriptObject(material, ClassID(Material)));
}
}

void PrepareLoadedLevelForDrawing()
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    device->BeginDiscardedDrawing();

    std::vector<Object*> objects;
    Object::FindObjectsOfType(ClassID(MeshRenderer), &objects);
    std::vector<Renderer*> renderers;
    for (Object* object : objects)
        renderers.push_back(static_cast<Renderer*>(object));
    DrawRenderersOnce(renderers);

    Halvo::Material* const pictureMaterials[] = {GUIStyle::GetGUIMaterial(), DrawTextureBlendMaterial()};
    const Rectf rect(0.0f, 0.0f, 4.0f, 4.0f);
    for (Texture2D* texture : PicturesOfEachSamplingKind())
    {
        for (Halvo::Material* material : pictureMaterials)
        {
            if (material != nullptr)
                DrawGUITexture(rect, texture, ColorRGBA32(255, 255, 255, 255), material);
        }
    }
    device->EndDiscardedDrawing();
    // The lights went to GL under these draws' matrices, and the device remembers them as sent:
    // the frames must send their own again.
    device->InvalidateState();
}
