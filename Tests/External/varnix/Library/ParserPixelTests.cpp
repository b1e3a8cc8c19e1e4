// Parsed shaders drawn on Mesa: the passes a text builds, applied to the device over geometry
// made in the test, read back and compared with goldens made by our own runs (default
// tolerance: 2 of 255 per channel).
#include "External/varnix/Library/Varnix.h"
#include "External/varnix/Library/intshader.h"
#include "External/varnix/Library/parser.h"
#include "External/varnix/Library/pass.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/GLTestContext.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace Varnix;

namespace
{
const int kSize = 64;

GfxDevice* CreateParserPixelDevice()
{
    return new GfxDevice();
}

class ParserPixelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassesRegistered();
        gGraphicsCaps.InitGLES();
        InitVarnix();
        m_Surface.reset(new GLTestSurface(kSize, kSize));
        ASSERT_TRUE(m_Surface->IsValid());
        TestSeams::SetGfxDeviceFactory(&CreateParserPixelDevice);
        ASSERT_TRUE(InitializeGfxDevice());

        // Every parse starts from the built-in base state, as it does in the engine.
        std::unique_ptr<IntShader> base(ParseShader(gBaseString));
        ASSERT_NE(nullptr, base);
        SetBaseState(&base->GetSubShader(0));

        GfxDevice& device = GetGfxDevice();
        device.SetViewport(0, 0, kSize, kSize);
        const float grey[4] = {0.25f, 0.25f, 0.25f, 1.0f};
        device.Clear(true, true, grey, 1.0f);
    }
    void TearDown() override
    {
        CheckGLESErrors("the test's calls");
        currentShader = nullptr;
        SetBaseState(nullptr);
        TestSeams::SetGfxDeviceFactory(nullptr);
        InitializeGfxDevice();
        m_Surface.reset();
    }

    // Applies one pass of the shader's first subshader, as a material does.
    void Apply(IntShader& shader, int pass)
    {
        currentShader = &shader;
        shader.GetSubShader(0).GetPass(pass)->ApplyPass();
    }

    std::unique_ptr<GLTestSurface> m_Surface;
};

TEST_F(ParserPixelTest, RedShaderDrawsASolidRedQuad)
{
    LogCapture log;
    std::unique_ptr<IntShader> shader(ParseShader("Shader \"Red\" { SubShader { Pass { Color (1,0,0,1) } } }"));
    ASSERT_NE(nullptr, shader);
    EXPECT_EQ(0u, log.Count());

    GfxDevice& device = GetGfxDevice();
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    device.SetProjectionMatrix(identity);
    device.SetMatrix(identity);
    Apply(*shader, 0);

    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    ASSERT_TRUE(vbo.GetChunk(1u << kShaderChannelVertex, 4, 0, DynamicVBO::kDrawQuads, &vertices, nullptr));
    // Clockwise, the device's front faces, so the base state's back-face culling keeps it.
    const float quad[4][3] = {{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}};
    std::memcpy(vertices, quad, sizeof(quad));
    vbo.ReleaseChunk(4, 0);
    vbo.DrawChunk(shader->GetSubShader(0).GetPass(0)->GetChannels());

    EXPECT_TRUE(MatchesGolden("External/varnix/Library/Goldens/ParsedRedQuad.png", m_Surface->ReadPixels(), kSize, kSize));
}

TEST_F(ParserPixelTest, DefaultShaderDrawsALitSphereWithDarkRedInside)
{
    LogCapture log;
    std::unique_ptr<IntShader> shader(ParseShader(gDefaultString));
    ASSERT_NE(nullptr, shader);
    ASSERT_EQ(2, shader->GetSubShader(0).GetPassCount());
    EXPECT_EQ(0u, log.Count());

    // A sphere of radius 1 whose top cap is cut away, tipped towards the camera so that its inside
    // shows through the opening: the first pass lights the outside, the second draws the inside's
    // back faces dark red.
    const int kRings = 16, kSegments = 24, kFirstRing = 4;
    std::vector<float> vertices;
    for (int ring = kFirstRing; ring <= kRings; ++ring)
    {
        const float theta = float(M_PI) * ring / kRings;
        for (int segment = 0; segment <= kSegments; ++segment)
        {
            const float phi = 2.0f * float(M_PI) * segment / kSegments;
            const float n[3] = {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            vertices.insert(vertices.end(), {n[0], n[1], n[2], n[0], n[1], n[2]});
        }
    }
    std::vector<uint16_t> indices;
    const int columns = kSegments + 1;
    for (int ring = 0; ring < kRings - kFirstRing; ++ring)
    {
        for (int segment = 0; segment < kSegments; ++segment)
        {
            const uint16_t a = uint16_t(ring * columns + segment), b = uint16_t(a + columns);
            // Clockwise seen from outside: the device's front faces.
            indices.insert(indices.end(), {a, b, uint16_t(a + 1), uint16_t(a + 1), b, uint16_t(b + 1)});
        }
    }

    GfxDevice& device = GetGfxDevice();
    // A perspective camera at the origin looking down -z; the sphere at z = -4, its top tipped 0.8
    // radians towards the camera.
    const float n = 1.0f, f = 10.0f, t = 0.35f;
    const float projection[16] = {n / t, 0, 0, 0, 0, n / t, 0, 0, 0, 0, -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
    device.SetProjectionMatrix(projection);
    const float c = std::cos(0.8f), s = std::sin(0.8f);
    const float modelView[16] = {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, -4, 1};
    device.SetMatrix(modelView);
    GfxVertexLight light = {};
    const float direction[4] = {0.3f, -1.0f, 0.3f, 0.0f};
    const float white[4] = {1, 1, 1, 1};
    std::memcpy(light.position, direction, sizeof(direction));
    std::memcpy(light.color, white, sizeof(white));
    light.spotAngle = -1.0f;
    device.SetLight(0, light);
    device.EnableLight(0);
    const float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    device.SetAmbient(ambient);

    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vb = nullptr;
    void* ib = nullptr;
    const uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal);
    ASSERT_TRUE(vbo.GetChunk(channels, uint32_t(vertices.size() / 6), uint32_t(indices.size()), DynamicVBO::kDrawIndexedTriangles, &vb, &ib));
    std::memcpy(vb, vertices.data(), vertices.size() * sizeof(float));
    std::memcpy(ib, indices.data(), indices.size() * sizeof(uint16_t));
    vbo.ReleaseChunk(uint32_t(vertices.size() / 6), uint32_t(indices.size()));
    for (int pass = 0; pass < 2; ++pass)
    {
        Apply(*shader, pass);
        vbo.DrawChunk(shader->GetSubShader(0).GetPass(pass)->GetChannels());
    }
    device.DisableLight(0);

    EXPECT_TRUE(MatchesGolden("External/varnix/Library/Goldens/ParsedDefaultSphere.png", m_Surface->ReadPixels(), kSize, kSize));
}
}
