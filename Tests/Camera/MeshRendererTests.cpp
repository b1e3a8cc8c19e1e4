// Mesh renderers drawing their meshes on the recording backend: the scaled copy made, rebuilt and
// dropped, a deleted mesh, more materials than submeshes, DrawUtil drawing every submesh, and
// every renderer drawn once for preparing a level.
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/DrawUtil.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/RenderQueue.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Camera/Support/RenderTestSupport.h"
#include "Tools/AssetWriter/PrimitiveMeshes.h"

#include <gtest/gtest.h>

using namespace CameraTest;

namespace
{
class MeshRendererTest : public RenderFixture
{
protected:
    MeshRenderer& NewMeshRenderer(Mesh* mesh)
    {
        Halvo::GameObject& gameObject = NewGameObject("Drawn", "MeshRenderer");
        MeshRenderer& renderer = *gameObject.QueryComponent<MeshRenderer>();
        renderer.SetSharedMesh(mesh);
        Halvo::Material::GetDefault()->SetPass(0);
        return renderer;
    }

    // The index counts of the draws the device received.
    std::vector<std::string> Draws()
    {
        std::vector<std::string> out;
        for (const std::string& call : m_GL.Calls())
            if (call.compare(0, 14, "glDrawElements") == 0)
                out.push_back(call.substr(0, call.rfind(',')));
        m_GL.Clear();
        return out;
    }

    // A mesh of three one-triangle submeshes.
    Mesh* NewThreeSubmeshMesh()
    {
        Mesh* mesh = Keep(static_cast<Mesh*>(Object::Produce(ClassID(Mesh))));
        const Vector3f vertices[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
        mesh->SetVertices(vertices, 4);
        mesh->SetSubMeshCount(3);
        const UInt16 a[] = {0, 1, 2}, b[] = {1, 3, 2, 0, 1, 2}, c[] = {0, 1, 2, 1, 3, 2, 0, 1, 3};
        mesh->SetTriangles(a, 3, 0, false);
        mesh->SetTriangles(b, 6, 1, false);
        mesh->SetTriangles(c, 9, 2, false);
        return mesh;
    }
};
}

TEST_F(MeshRendererTest, AScaledObjectDrawsACopyWithItsScaleMadeAtTheFirstDrawAndDroppedWithTheScale)
{
    Mesh* cube = m_Cube;
    MeshRenderer& renderer = NewMeshRenderer(cube);
    Transform& transform = *renderer.GetGameObject().QueryComponent<Transform>();
    renderer.Render(0);
    EXPECT_EQ(renderer.GetScaledMesh(), nullptr);

    transform.SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_EQ(renderer.GetScaledMesh(), nullptr) << "made at the draw, not at the change";
    renderer.Render(0);
    Mesh* scaled = renderer.GetScaledMesh();
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->GetHideFlags(), 13);
    EXPECT_EQ(scaled->GetVertices()[0], cube->GetVertices()[0] * 2.0f);

    // An edit of the mesh shows in the copy at the next draw.
    std::vector<Vector3f> moved(cube->GetVertices().begin(), cube->GetVertices().end());
    moved[0] = Vector3f(3, 3, 3);
    cube->SetVertices(moved.data(), unsigned(moved.size()));
    renderer.Render(0);
    EXPECT_EQ(renderer.GetScaledMesh(), scaled);
    EXPECT_EQ(scaled->GetVertices()[0], Vector3f(6, 6, 6));

    const int scaledID = scaled->GetInstanceID();
    transform.SetLocalScale(Vector3f(1, 1, 1));
    renderer.Render(0);
    EXPECT_EQ(renderer.GetScaledMesh(), nullptr);
    EXPECT_EQ(Object::IDToPointer(scaledID), nullptr);
}

TEST_F(MeshRendererTest, ADeletedMeshDrawsNothingWithEmptyBounds)
{
    Mesh* mesh = NewThreeSubmeshMesh();
    MeshRenderer& renderer = NewMeshRenderer(mesh);
    m_GL.Clear();
    renderer.Render(0);
    EXPECT_EQ(Draws().size(), 1u);
    DestroyObject(mesh);
    renderer.Render(0);
    EXPECT_TRUE(Draws().empty());
    AABB bounds;
    renderer.GetLocalAABB(bounds);
    EXPECT_EQ(bounds.m_Center, Vector3f::zero);
    EXPECT_EQ(bounds.m_Extent, Vector3f::zero);
}

TEST_F(MeshRendererTest, MaterialsPastTheSubmeshesDrawTheLastSubmeshAndMinusOneDrawsThemAll)
{
    Mesh* mesh = NewThreeSubmeshMesh();
    MeshRenderer& renderer = NewMeshRenderer(mesh);
    m_GL.Clear();
    for (int subset = 0; subset < 5; ++subset)
        renderer.Render(subset);
    EXPECT_EQ(Draws(), (std::vector<std::string>{"glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT", "glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT",
                           "glDrawElements(GL_TRIANGLES, 9, GL_UNSIGNED_SHORT", "glDrawElements(GL_TRIANGLES, 9, GL_UNSIGNED_SHORT",
                           "glDrawElements(GL_TRIANGLES, 9, GL_UNSIGNED_SHORT"}));

    Matrix4x4f matrix;
    matrix.SetIdentity();
    m_Render->SetCurrentCamera(m_Camera);
    DrawUtil::DrawMesh(*mesh, matrix, -1);
    EXPECT_EQ(Draws(), (std::vector<std::string>{"glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT", "glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT",
                           "glDrawElements(GL_TRIANGLES, 9, GL_UNSIGNED_SHORT"}));
}

// Preparing a level's drawing: every renderer drawn once per pass of its materials, inactive ones
// and those no camera sees among them, each with the lights that reach it; the scene, the
// renderers' places in it and the culls keep what they had.
TEST_F(MeshRendererTest, DrawingRenderersOnceDrawsEveryPassOfEachUnderItsLightsAndLeavesTheSceneAsItWas)
{
    Halvo::Material* twoPasses = NewMaterial("Two", NewShader("Two", {Pass(kLightModeAlways), Pass(kLightModeAlways)}));
    Halvo::Material* pixelLit = NewMaterial("Pixel", NewShader("Pixel", {Pass(kLightModePixel)}));
    MeshRenderer& shown = NewMeshRenderer(m_Cube);
    shown.SetMaterial(twoPasses, 0);
    shown.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 5));
    // Behind the camera.
    MeshRenderer& behind = NewMeshRenderer(m_Cube);
    behind.SetMaterial(pixelLit, 0);
    behind.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, -50));
    // A template scripts copy later: never in the scene.
    MeshRenderer& inactive = NewMeshRenderer(m_Cube);
    inactive.SetMaterial(twoPasses, 0);
    inactive.GetGameObject().Deactivate(Halvo::kNormalDeactivate);
    // The active ones join the scene as a frame's renderer update files them; the camera sees one.
    Renderer::UpdateAllRenderers();
    m_Camera->DoCull(true, m_Camera->GetPosition(), true);
    ASSERT_TRUE(shown.IsVisibleInScene());
    ASSERT_FALSE(behind.IsVisibleInScene());
    ASSERT_FALSE(inactive.IsVisibleInScene());
    const auto draws = [this] {
        int count = 0;
        for (const std::string& call : m_GL.Calls())
            count += call.compare(0, 14, "glDrawElements") == 0 ? 1 : 0;
        m_GL.Clear();
        return count;
    };

    // Without a light the pixel-lit pass draws nothing.
    m_GL.Clear();
    DrawRenderersOnce({&shown, &behind, &inactive});
    EXPECT_EQ(draws(), 2 + 0 + 2);
    NewLight("sun", Light::kLightDirectional, Quaternionf::identity());
    DrawRenderersOnce({&shown, &behind, &inactive});
    EXPECT_EQ(draws(), 2 + 1 + 2);

    EXPECT_TRUE(shown.IsVisibleInScene());
    EXPECT_FALSE(behind.IsVisibleInScene());
    EXPECT_FALSE(inactive.IsVisibleInScene());
    m_Camera->DoCull(true, m_Camera->GetPosition(), true);
    ASSERT_EQ(m_Camera->GetVisibleSlots().size(), 1u);
    EXPECT_EQ(m_Camera->GetVisibleSlots()[0]->m_Node->m_Renderer, static_cast<BaseRenderer*>(&shown));
}
