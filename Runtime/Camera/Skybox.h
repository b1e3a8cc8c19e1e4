#pragma once
#include "Runtime/Camera/RenderLayer.h"
#include "Runtime/Serialize/SerializeTypes.h"

namespace Halvo
{
class Material;
}

// A camera's own sky: a material drawn as a cube around the camera in place of the scene's sky.
// The camera only reads its material; it never joins the camera's layers.
class Skybox : public RenderLayer
{
    REGISTER_DERIVED_CLASS(Skybox, RenderLayer)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit Skybox(ObjectCreationMode mode) : RenderLayer(mode) {}

    // Null clears it.
    void SetMaterial(Halvo::Material* material);
    Halvo::Material* GetMaterial() const;

    // Draws the material as a cube around the current camera, far plane x 0.576 in half-size. A
    // six-pass material draws one face a pass (+z, -z, +x, -x, +y, -y); depthWrite is set when the
    // sky stands in for the depth clear, so it fills the depth buffer as the clear would.
    static void RenderSkybox(Halvo::Material* material, bool depthWrite, Shader* replacement, const std::string& tag);

    void PreRender(Shader*, const std::string&) override {}
    void PostRender(Shader*, const std::string&) override {}
    void AddToManager() override {}
    void RemoveFromManager() override {}

private:
    PPtr<Halvo::Material> m_CustomSkybox;
};

// The cube's corners as the six-pass sky draws them: 4 a face, (x, y, z, u, v).
struct SkyboxVertex
{
    float x, y, z, u, v;
};
extern const SkyboxVertex kSkyboxVB[24];
