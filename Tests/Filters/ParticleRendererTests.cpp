// The particle renderer on the recording backend: the corners, texture coordinates and colours of
// every render mode as the chunk holds them, texture sheets, life curves, the on-screen size
// limit, sorting, the bounds it reports and hiding while the emitter is empty.
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/Utilities/MathUtility.h"
#include "Tests/Camera/Support/CameraFixture.h"
#include "Tests/Camera/Support/CameraTestSupport.h"
#include "Tests/Filters/Support/ParticleTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ParticleTest;

namespace
{
// One corner as the renderer wrote it.
struct Corner
{
    Vector3f position;
    Vector2f uv;
    ColorRGBA32 color;
};

std::string Describe(const std::vector<Corner>& corners)
{
    std::string text;
    for (const Corner& c : corners)
        text += "(" + std::to_string(c.position.x) + ", " + std::to_string(c.position.y) + ", " + std::to_string(c.position.z) + ") ";
    return text;
}

void ExpectCorners(const std::vector<Corner>& actual, const std::vector<Vector3f>& expected, float tolerance = 1e-5f)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR(actual[i].position.x, expected[i].x, tolerance) << "corner " << i << ": " << Describe(actual);
        EXPECT_NEAR(actual[i].position.y, expected[i].y, tolerance) << "corner " << i << ": " << Describe(actual);
        EXPECT_NEAR(actual[i].position.z, expected[i].z, tolerance) << "corner " << i << ": " << Describe(actual);
    }
}

// The texture rectangle the four corners of a quad span.
Rectf UVRect(const std::vector<Corner>& quad)
{
    return Rectf(quad[0].uv.x, quad[3].uv.y, quad[1].uv.x - quad[0].uv.x, quad[0].uv.y - quad[3].uv.y);
}

// Twice the area of the quad's two triangles as the eye sees them.
float ScreenArea(const std::vector<Corner>& quad)
{
    auto cross = [](const Vector3f& a, const Vector3f& b, const Vector3f& c) {
        return std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
    };
    return cross(quad[0].position, quad[1].position, quad[2].position) + cross(quad[0].position, quad[2].position, quad[3].position);
}

AnimationCurve Constant(float value)
{
    AnimationCurve curve;
    curve.AddKey(KeyframeTpl<float>(0.0f, value));
    curve.AddKey(KeyframeTpl<float>(1.0f, value));
    return curve;
}
}

class ParticleRendering : public CameraTest::RecordingDeviceCameraFixture, protected ParticleFrames
{
protected:
    void SetUp() override
    {
        RecordingDeviceCameraFixture::SetUp();
        // At the origin looking along +z: a point at depth d straight ahead is at view z -d.
        m_Eye = NewCamera("Eye");
        m_Render->SetCurrentCamera(m_Eye);
    }
    void TearDown() override
    {
        m_Render->SetCurrentCamera(nullptr);
        RecordingDeviceCameraFixture::TearDown();
    }

    // A drawn system holding only the particles written, large particles allowed on screen.
    ParticleSystem NewDrawn(const std::string& name, int mode, const std::vector<SimpleParticle>& particles,
        const Vector3f& position = Vector3f::zero)
    {
        ParticleSystem system = NewSystem(name, kWithRenderer, position);
        system.emitter->SetMinEmission(0.0f);
        system.emitter->SetMaxEmission(0.0f);
        system.renderer->SetRenderMode(mode);
        system.renderer->SetMaxParticleSize(100.0f);
        system.emitter->WriteParticles(particles.data(), int(particles.size()));
        return system;
    }

    // Renders and reads back every corner the chunk holds.
    std::vector<Corner> Draw(ParticleRenderer& renderer)
    {
        DynamicGLESVBO& chunks = static_cast<DynamicGLESVBO&>(GetGfxDevice().GetDynamicVBO());
        // A chunk of another kind first, so that a draw that writes nothing leaves nothing to read.
        void* vb = nullptr;
        void* ib = nullptr;
        if (chunks.GetChunk(1u << kShaderChannelVertex, 4, 0, DynamicVBO::kDrawQuads, &vb, &ib))
            chunks.ReleaseChunk(0, 0);
        renderer.Render(0);
        std::vector<Corner> corners;
        if (chunks.GetStride() != 36)
            return corners;
        const uint8_t* bytes = static_cast<const uint8_t*>(chunks.GetChannelPointer(kShaderChannelVertex));
        const ParticleEmitter* emitter = renderer.QueryComponent<ParticleEmitter>();
        for (int i = 0; i < emitter->GetParticleCount() * 4; ++i)
        {
            Corner corner;
            std::memcpy(&corner.position, bytes + i * 36, 12);
            std::memcpy(&corner.color, bytes + i * 36 + 24, 4);
            std::memcpy(&corner.uv, bytes + i * 36 + 28, 8);
            Vector3f normal;
            std::memcpy(&normal, bytes + i * 36 + 12, 12);
            EXPECT_EQ(normal, Vector3f(0.0f, 0.0f, 1.0f));
            corners.push_back(corner);
        }
        return corners;
    }

    CameraTest::RecordingCamera* m_Eye = nullptr;
};

TEST_F(ParticleRendering, EveryModeBuildsItsQuadInCameraSpace)
{
    struct Case
    {
        const char* what;
        int mode;
        Vector3f position;
        Vector3f velocity;
        float size;
        std::vector<Vector3f> corners;
    };
    const Case cases[] = {
        {"billboard", ParticleRenderer::kBillboard, Vector3f(1.0f, 2.0f, 5.0f), Vector3f(3.0f, 0.0f, 0.0f), 1.0f,
            {{0.5f, 2.5f, -5.0f}, {1.5f, 2.5f, -5.0f}, {1.5f, 1.5f, -5.0f}, {0.5f, 1.5f, -5.0f}}},
        {"sorted billboard", ParticleRenderer::kSortedBillboard, Vector3f(1.0f, 2.0f, 5.0f), Vector3f::zero, 1.0f,
            {{0.5f, 2.5f, -5.0f}, {1.5f, 2.5f, -5.0f}, {1.5f, 1.5f, -5.0f}, {0.5f, 1.5f, -5.0f}}},
        // Length scale 2: the streak reaches 2 units of size ahead of the particle.
        {"forward streak", ParticleRenderer::kForwardStreak, Vector3f(0.0f, 0.0f, 5.0f), Vector3f(1.0f, 0.0f, 0.0f), 1.0f,
            {{0.0f, 0.5f, -5.0f}, {2.0f, 0.5f, -5.0f}, {2.0f, -0.5f, -5.0f}, {0.0f, -0.5f, -5.0f}}},
        {"stretched", ParticleRenderer::kStretched, Vector3f(0.0f, 0.0f, 5.0f), Vector3f(1.0f, 0.0f, 0.0f), 1.0f,
            {{0.0f, -0.5f, -5.0f}, {-2.0f, -0.5f, -5.0f}, {-2.0f, 0.5f, -5.0f}, {0.0f, 0.5f, -5.0f}}},
        // Lying in the world's X-Z plane, its up along world z.
        {"horizontal billboard", ParticleRenderer::kHorizontalBillboard, Vector3f(0.0f, 0.0f, 5.0f), Vector3f::zero, 2.0f,
            {{-1.0f, 0.0f, -6.0f}, {1.0f, 0.0f, -6.0f}, {1.0f, 0.0f, -4.0f}, {-1.0f, 0.0f, -4.0f}}},
        {"vertical billboard", ParticleRenderer::kVerticalBillboard, Vector3f(0.0f, 0.0f, 5.0f), Vector3f::zero, 2.0f,
            {{-1.0f, 1.0f, -5.0f}, {1.0f, 1.0f, -5.0f}, {1.0f, -1.0f, -5.0f}, {-1.0f, -1.0f, -5.0f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystem system = NewDrawn(c.what, c.mode,
            {MakeParticle(c.position, 1.0f, c.size, c.velocity, ColorRGBAf(10.0f / 255.0f, 20.0f / 255.0f, 30.0f / 255.0f, 40.0f / 255.0f))});
        const std::vector<Corner> corners = Draw(*system.renderer);
        ExpectCorners(corners, c.corners);
        // The whole texture, upper left first; the particle's colour on every corner.
        ASSERT_EQ(corners.size(), 4u);
        EXPECT_EQ(corners[0].uv, Vector2f(0.0f, 1.0f));
        EXPECT_EQ(corners[1].uv, Vector2f(1.0f, 1.0f));
        EXPECT_EQ(corners[2].uv, Vector2f(1.0f, 0.0f));
        EXPECT_EQ(corners[3].uv, Vector2f(0.0f, 0.0f));
        for (const Corner& corner : corners)
            EXPECT_EQ(corner.color, ColorRGBA32(10, 20, 30, 40));
        DestroyObject(system.gameObject);
    }

    // An upright quad turns about the world's y axis to face a camera looking along +x; a
    // horizontal one stays flat, seen edge-on.
    m_Eye->QueryComponent<Transform>()->SetRotation(AxisAngleToQuaternion(Vector3f::yAxis, kPI / 2.0f));
    ParticleSystem upright = NewDrawn("Upright", ParticleRenderer::kVerticalBillboard, {MakeParticle(Vector3f(5.0f, 0.0f, 0.0f), 1.0f, 2.0f)});
    ExpectCorners(Draw(*upright.renderer), {{-1.0f, 1.0f, -5.0f}, {1.0f, 1.0f, -5.0f}, {1.0f, -1.0f, -5.0f}, {-1.0f, -1.0f, -5.0f}});
    upright.renderer->SetRenderMode(ParticleRenderer::kHorizontalBillboard);
    ExpectCorners(Draw(*upright.renderer), {{-1.0f, 0.0f, -4.0f}, {-1.0f, 0.0f, -6.0f}, {1.0f, 0.0f, -6.0f}, {1.0f, 0.0f, -4.0f}});
}

TEST_F(ParticleRendering, LocalParticlesDrawThroughTheEmittersUnscaledFrameAndColoursSwapWhereTheDeviceAsks)
{
    ParticleSystem system = NewDrawn("Local", ParticleRenderer::kBillboard, {}, Vector3f(0.0f, 0.0f, 5.0f));
    Transform& transform = *system.gameObject->QueryComponent<Transform>();
    transform.SetLocalScale(Vector3f(3.0f, 3.0f, 3.0f));
    transform.SetRotation(AxisAngleToQuaternion(Vector3f::yAxis, kPI / 2.0f));
    system.emitter->SetUseWorldSpace(false);
    // One unit along the emitter's x axis is one unit along the world's -z, scale or not.
    const SimpleParticle written = MakeParticle(Vector3f(1.0f, 0.0f, 0.0f), 1.0f, 1.0f, Vector3f::zero, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    system.emitter->WriteParticles(&written, 1);
    gGraphicsCaps.needsSwappedVertexColors = true;
    const std::vector<Corner> corners = Draw(*system.renderer);
    ExpectCorners(corners, {{-0.5f, 0.5f, -4.0f}, {0.5f, 0.5f, -4.0f}, {0.5f, -0.5f, -4.0f}, {-0.5f, -0.5f, -4.0f}});
    EXPECT_EQ(corners[0].color, ColorRGBA32(0, 0, 255, 255));
}

TEST_F(ParticleRendering, RenderModesWithoutADrawingOfTheirOwnDrawBillboardsAndSaySoOnce)
{
    for (int mode : {-1, 6, 1000})
    {
        SCOPED_TRACE(mode);
        ParticleSystem system = NewDrawn("Unknown mode", mode, {MakeParticle(Vector3f(1.0f, 2.0f, 5.0f), 1.0f)});
        LogCapture log;
        ExpectCorners(Draw(*system.renderer), {{0.5f, 2.5f, -5.0f}, {1.5f, 2.5f, -5.0f}, {1.5f, 1.5f, -5.0f}, {0.5f, 1.5f, -5.0f}});
        Draw(*system.renderer);
        EXPECT_EQ(log.CountContaining("render mode " + std::to_string(mode) + " has no drawing"), 1);
        EXPECT_EQ(log.Count(), 1u);
        DestroyObject(system.gameObject);
    }
}

TEST_F(ParticleRendering, TheTextureSheetPlaysFromFrameZeroAtBirthOverTheLongestLife)
{
    ParticleSystem system = NewDrawn("Sheet", ParticleRenderer::kBillboard, {});
    system.emitter->SetMaxEnergy(2.0f);
    UVAnimation sheet;
    sheet.xTile = 4;
    sheet.yTile = 4;
    sheet.cycles = 1.0f;
    system.renderer->SetUVAnimation(sheet);
    system.renderer->GenerateUVFrames();
    ASSERT_EQ(system.renderer->GetNumUVFrames(), 16);
    // The frame step hands the renderer the emitter's longest life.
    Step();
    struct Case
    {
        const char* what;
        int32_t ticks;
        Rectf frame;
    };
    // Frames run left to right from the top row; emitted with 2 s, a particle has 2049 ticks.
    const Case cases[] = {
        {"at birth: frame 0", 2049, Rectf(0.0f, 0.75f, 0.25f, 0.25f)},
        {"a second later: frame 8", 1025, Rectf(0.0f, 0.25f, 0.25f, 0.25f)},
        {"a tick before death: frame 15", 1, Rectf(0.75f, 0.0f, 0.25f, 0.25f)},
        {"one frame in: frame 1", 1920, Rectf(0.25f, 0.75f, 0.25f, 0.25f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        system.emitter->ClearParticles();
        system.emitter->Emit(Vector3f(0.0f, 0.0f, 5.0f), Vector3f::zero, 1.0f, 2.0f, ColorRGBA32());
        system.emitter->GetParticles()[0].energy = c.ticks;
        EXPECT_EQ(UVRect(Draw(*system.renderer)), c.frame);
    }

    // Played twice over the longest life, the sheet starts again halfway, in every render mode.
    sheet.cycles = 2.0f;
    system.renderer->SetUVAnimation(sheet);
    const Case twice[] = {
        {"at birth: frame 0", 2049, Rectf(0.0f, 0.75f, 0.25f, 0.25f)},
        {"a quarter in: frame 8", 1536, Rectf(0.0f, 0.25f, 0.25f, 0.25f)},
        {"halfway: frame 0 again", 1025, Rectf(0.0f, 0.75f, 0.25f, 0.25f)},
        {"a tick before death: frame 15", 1, Rectf(0.75f, 0.0f, 0.25f, 0.25f)},
    };
    for (int mode : {ParticleRenderer::kBillboard, ParticleRenderer::kHorizontalBillboard})
    {
        system.renderer->SetRenderMode(mode);
        for (const Case& c : twice)
        {
            SCOPED_TRACE(testing::Message() << c.what << " played twice, mode " << mode);
            system.emitter->ClearParticles();
            system.emitter->Emit(Vector3f(0.0f, 0.0f, 5.0f), Vector3f::zero, 1.0f, 2.0f, ColorRGBA32());
            system.emitter->GetParticles()[0].energy = c.ticks;
            EXPECT_EQ(UVRect(Draw(*system.renderer)), c.frame);
        }
    }
    system.renderer->SetRenderMode(ParticleRenderer::kBillboard);
    sheet.cycles = 1.0f;
    system.renderer->SetUVAnimation(sheet);

    // A longest life below one tick counts as one tick: the sheet still starts at frame 0 and
    // ends at the last frame instead of dividing by nothing.
    for (float longest : {0.0f, kTimeEpsilon * 0.5f, -3.0f})
    {
        SCOPED_TRACE(longest);
        system.emitter->SetMaxEnergy(longest);
        Step();
        system.emitter->ClearParticles();
        system.emitter->Emit(Vector3f(0.0f, 0.0f, 5.0f), Vector3f::zero, 1.0f, 2.0f, ColorRGBA32());
        system.emitter->GetParticles()[0].energy = 1;
        EXPECT_EQ(UVRect(Draw(*system.renderer)), Rectf(0.0f, 0.75f, 0.25f, 0.25f));
        system.emitter->GetParticles()[0].energy = 2147483647;
        const Rectf frame = UVRect(Draw(*system.renderer));
        EXPECT_GE(frame.x, 0.0f);
        EXPECT_LE(frame.x, 0.75f);
    }

    // A sheet of more frames than any texture has room for is refused: the whole texture.
    sheet.xTile = 1000;
    sheet.yTile = 1000;
    system.renderer->SetUVAnimation(sheet);
    {
        LogCapture log;
        system.renderer->GenerateUVFrames();
        EXPECT_EQ(log.CountContaining("a texture sheet of 1000 by 1000 tiles is more than 65536 frames"), 1);
    }
    EXPECT_EQ(system.renderer->GetNumUVFrames(), 0);
    EXPECT_EQ(UVRect(Draw(*system.renderer)), Rectf(0.0f, 0.0f, 1.0f, 1.0f));

    // One tile is no sheet: the whole texture.
    sheet.xTile = 1;
    sheet.yTile = 1;
    system.renderer->SetUVAnimation(sheet);
    system.renderer->GenerateUVFrames();
    EXPECT_EQ(system.renderer->GetNumUVFrames(), 0);
    EXPECT_EQ(UVRect(Draw(*system.renderer)), Rectf(0.0f, 0.0f, 1.0f, 1.0f));
}

TEST_F(ParticleRendering, LifeCurvesTurnAndStretchBillboardsAndWidenOrientedQuads)
{
    struct Case
    {
        const char* what;
        int mode;
        AnimationCurve rotation;
        AnimationCurve width;
        AnimationCurve height;
        std::vector<Vector3f> corners;
    };
    AnimationCurve oneKey;
    oneKey.AddKey(KeyframeTpl<float>(0.0f, 90.0f));
    const Case cases[] = {
        // Turned 90 degrees clockwise as the eye sees it: the upper left corner goes upper right.
        {"turned billboard", ParticleRenderer::kBillboard, Constant(90.0f), AnimationCurve(), AnimationCurve(),
            {{1.5f, 0.5f, -5.0f}, {1.5f, -0.5f, -5.0f}, {0.5f, -0.5f, -5.0f}, {0.5f, 0.5f, -5.0f}}},
        // Width and height multiply the size of billboards; the height follows the width when it has no keys.
        {"stretched billboard", ParticleRenderer::kSortedBillboard, AnimationCurve(), Constant(2.0f), Constant(3.0f),
            {{0.0f, 1.5f, -5.0f}, {2.0f, 1.5f, -5.0f}, {2.0f, -1.5f, -5.0f}, {0.0f, -1.5f, -5.0f}}},
        {"widened billboard", ParticleRenderer::kBillboard, AnimationCurve(), Constant(2.0f), AnimationCurve(),
            {{0.0f, 1.0f, -5.0f}, {2.0f, 1.0f, -5.0f}, {2.0f, -1.0f, -5.0f}, {0.0f, -1.0f, -5.0f}}},
        // ... and add to the size of oriented quads.
        {"widened horizontal quad", ParticleRenderer::kHorizontalBillboard, AnimationCurve(), Constant(2.0f), Constant(1.0f),
            {{-0.5f, 0.0f, -6.0f}, {2.5f, 0.0f, -6.0f}, {2.5f, 0.0f, -4.0f}, {-0.5f, 0.0f, -4.0f}}},
        // A curve needs two keys to count.
        {"a single key", ParticleRenderer::kBillboard, oneKey, AnimationCurve(), AnimationCurve(),
            {{0.5f, 0.5f, -5.0f}, {1.5f, 0.5f, -5.0f}, {1.5f, -0.5f, -5.0f}, {0.5f, -0.5f, -5.0f}}},
        // Streaks never use them.
        {"streak", ParticleRenderer::kForwardStreak, Constant(90.0f), Constant(5.0f), AnimationCurve(),
            {{1.0f, 0.5f, -5.0f}, {3.0f, 0.5f, -5.0f}, {3.0f, -0.5f, -5.0f}, {1.0f, -0.5f, -5.0f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystem system = NewDrawn(c.what, c.mode, {MakeParticle(Vector3f(1.0f, 0.0f, 5.0f), 1.0f, 1.0f, Vector3f(1.0f, 0.0f, 0.0f))});
        system.renderer->SetRotationCurve(c.rotation);
        system.renderer->SetWidthCurve(c.width);
        system.renderer->SetHeightCurve(c.height);
        ExpectCorners(Draw(*system.renderer), c.corners);
        DestroyObject(system.gameObject);
    }
}

TEST_F(ParticleRendering, NoParticleIsDrawnWiderThanItsShareOfTheViewport)
{
    const float farWidth = m_Eye->CalculateFarPlaneWorldSpaceLength();
    ParticleSystem system = NewDrawn("Limited", ParticleRenderer::kBillboard,
        {MakeParticle(Vector3f(0.0f, 0.0f, 5.0f), 1.0f, 100.0f), MakeParticle(Vector3f(0.0f, 0.0f, 20.0f), 1.0f, 100.0f),
            MakeParticle(Vector3f(0.0f, 0.0f, 20.0f), 1.0f, 0.5f)});
    system.renderer->SetMaxParticleSize(0.1f);
    const std::vector<Corner> corners = Draw(*system.renderer);
    ASSERT_EQ(corners.size(), 12u);
    // A tenth of the view's width at each depth, whatever the particle's size; small ones keep theirs.
    EXPECT_NEAR(corners[1].position.x - corners[0].position.x, 0.1f * farWidth * 5.0f / m_Eye->GetFar(), 1e-4f);
    EXPECT_NEAR(corners[5].position.x - corners[4].position.x, 0.1f * farWidth * 20.0f / m_Eye->GetFar(), 1e-4f);
    EXPECT_NEAR(corners[9].position.x - corners[8].position.x, 0.5f, 1e-6f);
}

TEST_F(ParticleRendering, StreaksOfParticlesAtRestHaveNoArea)
{
    for (int mode : {int(ParticleRenderer::kForwardStreak), int(ParticleRenderer::kStretched)})
    {
        SCOPED_TRACE(mode);
        ParticleSystem system = NewDrawn("Resting", mode,
            {MakeParticle(Vector3f(1.0f, 1.0f, 5.0f), 1.0f, 1.0f), MakeParticle(Vector3f(1.0f, 1.0f, 5.0f), 1.0f, 1.0f, Vector3f(0.0f, 1.0f, 0.0f))});
        const std::vector<Corner> corners = Draw(*system.renderer);
        ASSERT_EQ(corners.size(), 8u);
        EXPECT_EQ(ScreenArea(std::vector<Corner>(corners.begin(), corners.begin() + 4)), 0.0f);
        EXPECT_GT(ScreenArea(std::vector<Corner>(corners.begin() + 4, corners.end())), 1.0f);
        DestroyObject(system.gameObject);
    }
}

TEST_F(ParticleRendering, TheSortedModeLeavesTheEmittersParticlesBackToFront)
{
    // Sizes name the particles; each must travel with its position.
    ParticleSystem system = NewDrawn("Sorted", ParticleRenderer::kSortedBillboard,
        {MakeParticle(Vector3f(0.0f, 0.0f, 3.0f), 1.0f, 3.0f), MakeParticle(Vector3f(0.0f, 0.0f, 9.0f), 1.0f, 9.0f),
            MakeParticle(Vector3f(1.0f, 0.0f, 1.0f), 1.0f, 1.0f), MakeParticle(Vector3f(0.0f, 5.0f, 7.0f), 1.0f, 7.0f),
            MakeParticle(Vector3f(0.0f, 0.0f, 11.0f), 1.0f, 11.0f)});
    const std::vector<Corner> corners = Draw(*system.renderer);
    std::vector<float> order;
    for (size_t i = 0; i < 5; ++i)
    {
        const float size = system.emitter->GetParticles()[i].size;
        order.push_back(size);
        EXPECT_EQ(system.emitter->GetParticlePositions()[i].z, size);
        // The quads follow the new order.
        EXPECT_EQ(corners[i * 4].position.z, -size);
    }
    EXPECT_EQ(order, std::vector<float>({11.0f, 9.0f, 7.0f, 3.0f, 1.0f}));

    // Seen from the other side, the same particles turn around.
    m_Eye->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, 20.0f));
    m_Eye->QueryComponent<Transform>()->SetRotation(AxisAngleToQuaternion(Vector3f::yAxis, kPI));
    Draw(*system.renderer);
    order.clear();
    for (const Particle& particle : system.emitter->GetParticles())
        order.push_back(particle.size);
    EXPECT_EQ(order, std::vector<float>({1.0f, 3.0f, 7.0f, 9.0f, 11.0f}));
}

TEST_F(ParticleRendering, TheBoundsHoldTheStreaksAndHalfTheLargestSizeInWorldAndLocalSpace)
{
    struct Case
    {
        const char* what;
        int mode;
        bool worldSpace;
        AABB world;
        AABB local;
    };
    // The emitter stands at (10, 0, 0) turned 90 degrees about y; its particle moves at 1 along
    // its simulation's x with size 1 and length scale 2, so the stretched streak reaches 2 back.
    // Particles reach 1 wide: the box grows by 0.5 on every side.
    const Case cases[] = {
        {"billboards, world space", ParticleRenderer::kBillboard, true, AABB(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.5f, 0.5f, 0.5f)),
            AABB(Vector3f(-3.0f, 2.0f, -9.0f), Vector3f(0.5f, 0.5f, 0.5f))},
        {"stretched, world space", ParticleRenderer::kStretched, true, AABB(Vector3f(0.0f, 2.0f, 3.0f), Vector3f(1.5f, 0.5f, 0.5f)),
            AABB(Vector3f(-3.0f, 2.0f, -10.0f), Vector3f(0.5f, 0.5f, 1.5f))},
        {"billboards, local space", ParticleRenderer::kBillboard, false, AABB(Vector3f(13.0f, 2.0f, -1.0f), Vector3f(0.5f, 0.5f, 0.5f)),
            AABB(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.5f, 0.5f, 0.5f))},
        {"stretched, local space", ParticleRenderer::kStretched, false, AABB(Vector3f(13.0f, 2.0f, 0.0f), Vector3f(0.5f, 0.5f, 1.5f)),
            AABB(Vector3f(0.0f, 2.0f, 3.0f), Vector3f(1.5f, 0.5f, 0.5f))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystem system = NewDrawn(c.what, c.mode, {}, Vector3f(10.0f, 0.0f, 0.0f));
        system.gameObject->QueryComponent<Transform>()->SetRotation(AxisAngleToQuaternion(Vector3f::yAxis, kPI / 2.0f));
        system.emitter->SetUseWorldSpace(c.worldSpace);
        system.emitter->SetMaxSize(1.0f);
        system.emitter->SetMinEnergy(5.0f);
        system.emitter->SetMaxEnergy(5.0f);
        // A frame step takes the sizes into the emitter's record; the written particle comes after.
        Step();
        const SimpleParticle written = MakeParticle(Vector3f(1.0f, 2.0f, 3.0f), 5.0f, 1.0f, Vector3f(1.0f, 0.0f, 0.0f));
        system.emitter->WriteParticles(&written, 1);
        AABB world, local;
        system.renderer->GetWorldAABB(world);
        system.renderer->GetLocalAABB(local);
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(world.m_Center[axis], c.world.m_Center[axis], 1e-5f) << axis;
            EXPECT_NEAR(world.m_Extent[axis], c.world.m_Extent[axis], 1e-5f) << axis;
            EXPECT_NEAR(local.m_Center[axis], c.local.m_Center[axis], 1e-5f) << axis;
            EXPECT_NEAR(local.m_Extent[axis], c.local.m_Extent[axis], 1e-5f) << axis;
        }
        DestroyObject(system.gameObject);
    }
}

TEST_F(ParticleRendering, BoundsOfParticlesNoAnimatorHasSeenComeFromTheirPositions)
{
    ParticleSystem system = NewDrawn("Unseen", ParticleRenderer::kBillboard, {});
    system.emitter->Emit(Vector3f(4.0f, 0.0f, 0.0f), Vector3f::zero, 1.0f, 1.0f, ColorRGBA32());
    system.emitter->Emit(Vector3f(-2.0f, 6.0f, 0.0f), Vector3f::zero, 1.0f, 1.0f, ColorRGBA32());
    AABB world;
    system.renderer->GetWorldAABB(world);
    EXPECT_EQ(world.GetMin(), Vector3f(-2.0f, 0.0f, 0.0f));
    EXPECT_EQ(world.GetMax(), Vector3f(4.0f, 6.0f, 0.0f));

    // Without an emitter: the empty box at the origin.
    Halvo::GameObject& alone = NewGameObject("Alone", "ParticleRenderer");
    AABB none;
    alone.QueryComponent<ParticleRenderer>()->GetWorldAABB(none);
    EXPECT_EQ(none, AABB(Vector3f::zero, Vector3f::zero));
}

TEST_F(ParticleRendering, TheRendererIsInTheSceneOnlyWhileTheEmitterHasParticles)
{
    ScopedScene scene;
    ParticleSystem system = NewSystem("Shown", kWithRenderer | kWithAnimator, Vector3f(0.0f, 0.0f, 5.0f));
    system.emitter->SetOneShot(true);
    system.emitter->SetMinEnergy(0.5f);
    system.emitter->SetMaxEnergy(0.5f);
    ParticleRenderer& renderer = *system.renderer;
    Renderer::UpdateAllRenderers();
    EXPECT_FALSE(renderer.GetVisible());
    EXPECT_EQ(renderer.GetSceneNode(), nullptr);

    Step();
    Renderer::UpdateAllRenderers();
    EXPECT_TRUE(renderer.GetVisible());
    ASSERT_NE(renderer.GetSceneNode(), nullptr);
    AABB bounds;
    renderer.GetWorldAABB(bounds);
    EXPECT_EQ(renderer.GetSceneNode()->m_Bounds, bounds);

    // The particles die in the 32nd frame; the renderer leaves the scene then.
    Steps(30);
    Renderer::UpdateAllRenderers();
    EXPECT_NE(renderer.GetSceneNode(), nullptr);
    system.emitter->SetEmit(false);
    Steps(2);
    Renderer::UpdateAllRenderers();
    EXPECT_EQ(system.emitter->GetParticleCount(), 0);
    EXPECT_FALSE(renderer.GetVisible());
    EXPECT_EQ(renderer.GetSceneNode(), nullptr);

    // A renderer without an emitter leaves the update queue.
    Halvo::GameObject& alone = NewGameObject("Alone", "ParticleRenderer");
    ParticleRenderer& lonely = *alone.QueryComponent<ParticleRenderer>();
    lonely.UpdateParticleRenderer();
    Renderer::UpdateAllRenderers();
    EXPECT_FALSE(lonely.IsQueuedForUpdate());
}

TEST_F(ParticleRendering, WithoutASceneTheUpdateQueueStillDrains)
{
    ParticleSystem system = NewSystem("Sceneless", kWithRenderer);
    Steps(2);
    ASSERT_GT(system.emitter->GetParticleCount(), 0);
    ASSERT_TRUE(system.renderer->IsQueuedForUpdate());
    Renderer::UpdateAllRenderers();
    EXPECT_TRUE(system.renderer->GetVisible());
    EXPECT_FALSE(system.renderer->IsQueuedForUpdate());
    EXPECT_EQ(system.renderer->GetSceneNode(), nullptr);
}

TEST_F(ParticleRendering, ConsistencyKeepsSizesTilesAndCyclesInRange)
{
    struct Case
    {
        float maxSize;
        int xTile;
        int yTile;
        float cycles;
        float expectedMaxSize;
        int expectedX;
        int expectedY;
        float expectedCycles;
    };
    const Case cases[] = {
        {0.5f, 4, 2, 3.0f, 0.5f, 4, 2, 3.0f},
        {-1.0f, 0, -5, -2.0f, 0.0f, 1, 1, 0.0f},
        {0.0f, 1, 1, 0.0f, 0.0f, 1, 1, 0.0f},
    };
    Halvo::GameObject& gameObject = NewGameObject("Consistent", "ParticleRenderer");
    ParticleRenderer& renderer = *gameObject.QueryComponent<ParticleRenderer>();
    for (const Case& c : cases)
    {
        renderer.SetMaxParticleSize(c.maxSize);
        UVAnimation sheet;
        sheet.xTile = c.xTile;
        sheet.yTile = c.yTile;
        sheet.cycles = c.cycles;
        renderer.SetUVAnimation(sheet);
        renderer.CheckConsistency();
        EXPECT_EQ(renderer.GetMaxParticleSize(), c.expectedMaxSize);
        EXPECT_EQ(renderer.GetUVAnimation().xTile, c.expectedX);
        EXPECT_EQ(renderer.GetUVAnimation().yTile, c.expectedY);
        EXPECT_EQ(renderer.GetUVAnimation().cycles, c.expectedCycles);
    }
}
