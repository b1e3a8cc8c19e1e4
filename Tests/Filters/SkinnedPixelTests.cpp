// A skinned mesh drawn on Mesa through the whole camera render, compared with a golden made by our
// own runs (2/255 per channel, no pixel off: llvmpipe renders identically run to run): the
// showcase's arm of two bones, its elbow bent by its clip, lit by a directional light through the
// sample's diffuse shader, so that the picture shows the skinned normals as well as the positions.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Filters/Support/PixelTestSupport.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/DataBuilder/SampleShaders.h"
#include "Tools/DataBuilder/ShowcaseArm.h"

#include <gtest/gtest.h>

#include <cstring>

class SkinnedPixels : public FiltersTest::PortraitPixelFixture
{
protected:
    SkinnedPixels() : PortraitPixelFixture(ColorRGBAf(0.1f, 0.15f, 0.3f, 1.0f)) {}
};

TEST_F(SkinnedPixels, AnArmBentByItsClip)
{
    const char* diffuse = nullptr;
    for (const SampleShader& shader : kSampleShaders)
        diffuse = std::strcmp(shader.shaderName, "Diffuse") == 0 ? shader.text : diffuse;
    ASSERT_NE(diffuse, nullptr);
    Halvo::Material* skin = Keep(Halvo::Material::CreateMaterial(diffuse, 0));
    Keep(skin->GetShader());
    skin->SetColor(Varnix::FastPropertyName("_Color"), ColorRGBAf(0.95f, 0.6f, 0.45f, 1.0f));
    NewLight("Sun", Light::kLightDirectional, AxisAngleToQuaternion(Vector3f::yAxis, 0.5f) * AxisAngleToQuaternion(Vector3f::xAxis, 0.4f));

    Mesh* mesh = Keep(NewArmMesh());
    AnimationClip* clip = Keep(NewArmBendClip());
    // Below the eye's line, a little over a unit ahead, turned so that the bend shows its depth.
    Halvo::GameObject& arm = *Keep(&NewArm(*mesh, *clip, *skin, Vector3f(0.15f, -0.35f, 1.3f)));
    Transform& root = *arm.QueryComponent<Transform>();
    root.SetRotation(AxisAngleToQuaternion(Vector3f::yAxis, -0.5f));
    ASSERT_EQ(root.GetChildrenCount(), 1);
    Keep(root.GetChild(0)->GetGameObjectPtr());
    Keep(root.GetChild(0)->GetChild(0)->GetGameObjectPtr());

    LogCapture log;
    SampleAnimation(arm, *clip, kShowcaseArmBentTime, kWrapRepeat);
    Renderer::UpdateAllRenderers();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    m_Render->RenderCameras();
    EXPECT_EQ(log.Messages(), std::vector<std::string>());
    EXPECT_TRUE(arm.QueryComponent<SkinnedMeshRenderer>()->GetSkinnedVisible());
    EXPECT_TRUE(MatchesGolden("Filters/Goldens/ArmBentByItsClip.png", m_Surface->ReadPixels(), kWidth, kHeight));
}
