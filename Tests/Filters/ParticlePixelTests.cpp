// Particle systems, lines and trails drawn on Mesa through the whole camera render, compared with
// goldens made by our own runs (2/255 per channel, no pixel off: llvmpipe renders identically run
// to run, and the generators' fixed seeds make the systems the same every run).
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsKit/BulletKit.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/Support/RenderTestSupport.h"
#include "Tests/Dynamics/Support/PhysicsTestSupport.h"
#include "Tests/Filters/Support/ParticleTestSupport.h"
#include "Tests/Filters/Support/PixelTestSupport.h"
#include "Tests/Support/GoldenImage.h"
#include "Tools/DataBuilder/ShowcaseEffects.h"
#include "Tools/DataBuilder/ShowcaseFountain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace ParticleTest;

class ParticlePixels : public FiltersTest::PortraitPixelFixture, protected ParticleFrames
{
protected:
    ParticlePixels() : PortraitPixelFixture(ColorRGBAf(0.05f, 0.05f, 0.12f, 1.0f)) {}
};

TEST_F(ParticlePixels, TheFountainAfterThirtyFrames)
{
    Shader* shader = Keep(NewAdditiveParticleShader());
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->IsSupported());
    Texture2D* sheet = Keep(NewSoftDotSheetTexture());
    sheet->UpdateImageData();
    Halvo::Material* material = Keep(NewFountainMaterial(*shader, *sheet));

    // Two units below the eye's line and five ahead, shooting up toward it.
    ParticleSystem fountain = NewSystem("Fountain", kWithAnimator | kWithRenderer, Vector3f(0.0f, -2.0f, 5.0f));
    SetUpFountain(*fountain.emitter, *fountain.animator, *fountain.renderer);
    fountain.renderer->SetMaterial(PPtr<Halvo::Material>(material), 0);
    Steps(30);
    Renderer::UpdateAllRenderers();
    ASSERT_GT(fountain.emitter->GetParticleCount(), 20);

    m_Render->RenderCameras();
    EXPECT_TRUE(MatchesGolden("Filters/Goldens/FountainAfterThirtyFrames.png", m_Surface->ReadPixels(), kWidth, kHeight));
}

// A waving line, a trail behind a moving object and sparks emitted from an octahedron's vertices
// that fall and bounce on a floor built in code, drawn by the camera on Mesa after a second.
TEST_F(ParticlePixels, ALineATrailAndMeshSparksBouncingOnAFloor)
{
    ScopedPhysics physics(&CreateBulletSDK);
    Transform* floor = physics.NewTransform("Floor", Vector3f(0.0f, -2.5f, 8.0f));
    AddComponentTo<BoxCollider>(*floor)->SetSize(Vector3f(20.0f, 1.0f, 20.0f));

    Shader* shader = Keep(NewAdditiveParticleShader());
    ASSERT_NE(shader, nullptr);
    Texture2D* sheet = Keep(NewSoftDotSheetTexture());
    sheet->UpdateImageData();
    Halvo::Material* dots = Keep(NewFountainMaterial(*shader, *sheet));
    Shader* blended = Keep(NewAlphaBlendedParticleShader());
    ASSERT_NE(blended, nullptr);
    Halvo::Material* streak = Keep(NewStreakMaterial(*blended));

    // Sparks from the vertices of an octahedron two units above the floor, falling onto it.
    Mesh* octahedron = Keep(static_cast<Mesh*>(Object::Produce(ClassID(Mesh))));
    octahedron->Reset();
    const Vector3f corners[6] = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, -1)};
    octahedron->SetVertices(corners, 6);
    octahedron->SetNormals(corners, 6);
    octahedron->SetSubMeshCount(1);
    const UInt16 faces[24] = {0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5};
    octahedron->SetTriangles(faces, 24, 0, false);
    ParticleSystem sparks = NewSystem("Sparks", kMeshEmitter | kWithAnimator | kWithRenderer | kWithCollider, Vector3f(-1.0f, 0.0f, 8.0f));
    sparks.gameObject->QueryComponent<Transform>()->SetLocalScale(Vector3f(0.3f, 0.3f, 0.3f));
    SetUpBallSparks(*sparks.meshEmitter, *sparks.animator, *sparks.renderer);
    sparks.meshEmitter->SetMesh(PPtr<Mesh>(octahedron));
    sparks.meshEmitter->SetMinEnergy(1.5f);
    sparks.meshEmitter->SetMaxEnergy(2.0f);
    sparks.animator->SetForce(Vector3f(0.0f, -6.0f, 0.0f));
    sparks.animator->SetSizeGrow(0.0f);
    sparks.renderer->SetMaterial(PPtr<Halvo::Material>(dots), 0);
    SetUpFountainCollider(*sparks.collider);

    // A line of eight points along a sine above them, and a trail behind an object that circles.
    Halvo::GameObject& lineObject = NewGameObject("Line", "LineRenderer");
    lineObject.QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 2.0f, 8.0f));
    LineRenderer& line = *lineObject.QueryComponent<LineRenderer>();
    SetUpWavingLine(line);
    line.SetWidth(0.15f, 0.15f);
    line.SetMaterial(PPtr<Halvo::Material>(streak), 0);
    line.SetVertexCount(8);
    for (int i = 0; i < 8; ++i)
        line.SetPosition(i, Vector3f(float(i) * 0.5f - 1.75f, 0.4f * std::sin(float(i) * 0.9f), 0.0f));
    Halvo::GameObject& trailObject = NewGameObject("Trail", "TrailRenderer");
    Transform& mover = *trailObject.QueryComponent<Transform>();
    TrailRenderer& trail = *trailObject.QueryComponent<TrailRenderer>();
    SetUpBallTrail(trail);
    trail.SetStartWidth(0.3f);
    trail.SetMaterial(PPtr<Halvo::Material>(streak), 0);

    for (int frame = 0; frame < 60; ++frame)
    {
        const float angle = float(frame) * 0.08f;
        mover.SetPosition(Vector3f(1.5f + 1.2f * std::cos(angle), 0.5f + 1.2f * std::sin(angle), 8.0f));
        Step();
        Renderer::UpdateAllRenderers();
    }
    ASSERT_GT(sparks.meshEmitter->GetParticleCount(), 20);
    ASSERT_GT(trail.GetPoints().size(), 10u);

    m_Render->RenderCameras();
    EXPECT_TRUE(MatchesGolden("Filters/Goldens/LineTrailAndBouncingSparks.png", m_Surface->ReadPixels(), kWidth, kHeight));
}
