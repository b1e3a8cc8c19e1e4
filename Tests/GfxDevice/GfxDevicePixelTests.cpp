// What the device draws on Mesa, read back and compared with goldens made by our own runs.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Utilities/Matrix4x4.h"
#include "Tests/Support/GLTestContext.h"
#include "Tests/Support/GoldenImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace
{
const int kSize = 64;
const float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
// A quad over most of the surface, corner by corner.
const float kCornerA[2] = {-0.8f, -0.8f};
const float kCornerB[2] = {0.8f, -0.8f};
const float kCornerC[2] = {0.8f, 0.8f};
const float kCornerD[2] = {-0.8f, 0.8f};

struct PositionNormalUV
{
    float position[3];
    float normal[3];
    float uv[2];
};

struct PositionColor
{
    float position[3];
    uint8_t color[4];
};

class GfxDevicePixelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gGraphicsCaps.InitGLES();
        m_Surface.reset(new GLTestSurface(kSize, kSize));
        ASSERT_TRUE(m_Surface->IsValid());
        m_Device.reset(new GfxDevice());
        m_Device->SetViewport(0, 0, kSize, kSize);
        Matrix4x4f ortho;
        ortho.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, -10.0f, 10.0f);
        m_Device->SetProjectionMatrix(ortho.GetPtr());
        m_Device->SetIdentityMatrix();
        m_Device->Clear(true, true, kBlack, 1.0f);
    }
    void TearDown() override
    {
        // Every GL call of the test, not only the draws, must have been valid.
        CheckGLESErrors("the test's calls");
        for (GLuint texture : m_Textures)
            m_Device->DeleteTexture(texture);
        m_Device.reset();
        m_Surface.reset();
    }

    testing::AssertionResult MatchesGolden(const char* name)
    {
        return ::MatchesGolden(std::string("GfxDevice/Goldens/") + name + ".png", m_Surface->ReadPixels(), kSize, kSize);
    }

    // A mesh buffer of the vertices and indices; the caller deletes it.
    VBO* MakeMesh(const std::vector<PositionNormalUV>& vertices, const std::vector<uint16_t>& indices)
    {
        m_Indices = indices;
        VertexBufferData data;
        data.vertexCount = int(vertices.size());
        data.channel[kShaderChannelVertex] = const_cast<float*>(vertices[0].position);
        data.channel[kShaderChannelNormal] = const_cast<float*>(vertices[0].normal);
        data.channel[kShaderChannelTexCoord0] = const_cast<float*>(vertices[0].uv);
        for (int c : {0, 1, 3})
            data.channelStrides[c] = sizeof(PositionNormalUV);
        data.indices = m_Indices.data();
        data.indexSize = 2;
        data.indexCount = int(m_Indices.size());
        VBO* vbo = m_Device->CreateVBO();
        vbo->UpdateVertexData(data);
        return vbo;
    }

    // A texture of the test's own, RGBA rows from the bottom, set up through the device.
    GLuint MakeTexture(int width, int height, const std::vector<uint8_t>& rgba)
    {
        GLuint name = 0;
        gGL.GenTextures(1, &name);
        m_Textures.push_back(name);
        m_Device->SetTextureParams(name, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
        gGL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return name;
    }

    // A chunk of coloured vertices drawn in the given mode.
    void DrawChunk(DynamicVBO::RenderMode mode, const std::vector<PositionColor>& vertices)
    {
        DynamicVBO& chunks = m_Device->GetDynamicVBO();
        void* vb = nullptr;
        void* ib = nullptr;
        const uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
        ASSERT_TRUE(chunks.GetChunk(mask, uint32_t(vertices.size()), 0, mode, &vb, &ib));
        std::memcpy(vb, vertices.data(), vertices.size() * sizeof(PositionColor));
        chunks.ReleaseChunk(uint32_t(vertices.size()), 0);
        Varnix::ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        channels.Bind(kShaderChannelColor, kVertexCompColor);
        chunks.DrawChunk(channels);
    }

    std::unique_ptr<GLTestSurface> m_Surface;
    std::unique_ptr<GfxDevice> m_Device;
    std::vector<uint16_t> m_Indices;
    std::vector<GLuint> m_Textures;
};
}

TEST_F(GfxDevicePixelTest, ClearFillsColourAndOnlyTheScissoredRectangle)
{
    const float blue[4] = {0.1f, 0.2f, 0.8f, 1.0f};
    const float orange[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    m_Device->Clear(true, true, blue, 1.0f);
    m_Device->SetScissor(true);
    m_Device->SetScissorRect(8, 16, 24, 32);
    m_Device->Clear(true, false, orange, 1.0f);
    m_Device->SetScissor(false);
    EXPECT_TRUE(MatchesGolden("Clear"));
}

TEST_F(GfxDevicePixelTest, ALitTriangleIsShadedByItsNormalsAndTheDirectionalLight)
{
    // The left corner faces the light, the top one leans away from it and the right one almost
    // turns its side to it: bright on the left, dark on the right.
    const std::vector<PositionNormalUV> vertices = {
        {{-0.9f, -0.8f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0, 0}},
        {{0.0f, 0.9f, 0.0f}, {0.0f, 0.8f, 0.6f}, {0, 0}},
        {{0.9f, -0.8f, 0.0f}, {0.95f, 0.0f, 0.31f}, {0, 0}},
    };
    std::unique_ptr<VBO> mesh(MakeMesh(vertices, {0, 1, 2}));
    GfxVertexLight light = {};
    // Travelling into the screen, from the viewer.
    light.position[2] = -1.0f;
    std::copy(kWhite, kWhite + 4, light.color);
    light.spotAngle = -1.0f;
    const float ambient[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    const float diffuse[4] = {1.0f, 0.6f, 0.2f, 1.0f};
    const float none[4] = {0.0f, 0.0f, 0.0f, 1.0f};

    m_Device->SetDepthParams(kDepthWriteOn, kFuncLEqual);
    m_Device->SetNormalization(kNormalizationFull);
    m_Device->SetLighting(true);
    m_Device->SetAmbient(ambient);
    m_Device->SetMaterial(diffuse, diffuse, none, none, 0.0f);
    m_Device->SetLight(0, light);
    m_Device->EnableLight(0);
    Varnix::ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelNormal, kVertexCompNormal);
    mesh->Draw(channels, 0, 3, false, 1, 3);
    m_Device->SetLighting(false);
    EXPECT_TRUE(MatchesGolden("LitTriangle"));
    // The draw was timed on the host clock.
    EXPECT_EQ(m_Device->GetStats().drawCalls, 1);
    EXPECT_GT(m_Device->GetStats().drawTime, 0u);
}

TEST_F(GfxDevicePixelTest, LinearFogFadesFartherQuadsToTheFogColour)
{
    Matrix4x4f perspective;
    perspective.SetPerspective(60.0f, 1.0f, 0.5f, 20.0f);
    m_Device->SetProjectionMatrix(perspective.GetPtr());
    // Three white quads side by side, each farther away.
    std::vector<PositionNormalUV> vertices;
    std::vector<uint16_t> indices;
    const float depths[3] = {-2.0f, -5.0f, -8.0f};
    for (int q = 0; q < 3; ++q)
    {
        const float z = depths[q];
        const float half = -z * 0.18f;
        const float x = (float(q) - 1.0f) * -z * 0.38f;
        const uint16_t first = uint16_t(vertices.size());
        for (int corner = 0; corner < 4; ++corner)
        {
            const float cx = (corner == 1 || corner == 2) ? half : -half;
            const float cy = corner >= 2 ? half : -half;
            vertices.push_back({{x + cx, cy, z}, {0, 0, 1}, {0, 0}});
        }
        indices.insert(indices.end(), {first, uint16_t(first + 1), uint16_t(first + 2), first, uint16_t(first + 2), uint16_t(first + 3)});
    }
    std::unique_ptr<VBO> mesh(MakeMesh(vertices, indices));
    const float fogColor[4] = {0.2f, 0.3f, 0.9f, 1.0f};
    m_Device->EnableFog(kFogLinear, 1.0f, 10.0f, 0.0f, fogColor);
    m_Device->SetColor(kWhite);
    Varnix::ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    mesh->Draw(channels, 0, uint32_t(indices.size()), false, 6, 12);
    m_Device->DisableFog();
    EXPECT_TRUE(MatchesGolden("LinearFog"));
}

// The scene's passes keep GL's exponential-squared fog on while the scene has no fog, at density 0
// and black, so that turning the fog on needs no new program from the GL driver: every pixel must
// then come out exactly as without fog. Lit, textured and vertex-coloured geometry, near and far.
TEST_F(GfxDevicePixelTest, FogOfNoStrengthLeavesEveryPixelAsWithoutFog)
{
    Matrix4x4f perspective;
    perspective.SetPerspective(60.0f, 1.0f, 0.5f, 50.0f);
    m_Device->SetProjectionMatrix(perspective.GetPtr());
    std::vector<uint8_t> gradient;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            gradient.insert(gradient.end(), {uint8_t(x * 17), uint8_t(255 - y * 13), uint8_t((x * y) % 256), uint8_t(128 + x * 8)});
    const GLuint gradientName = MakeTexture(16, 16, gradient);
    // Made through unit 0, which it leaves on.
    m_Device->ClearTexture(0);
    // A slanted quad from near the camera to far from it, with leaning normals and coordinates.
    const std::vector<PositionNormalUV> slanted = {
        {{-0.6f, -0.5f, -1.0f}, {-0.3f, 0.2f, 0.9f}, {0, 0}},
        {{0.6f, -0.5f, -1.0f}, {0.3f, 0.2f, 0.9f}, {1, 0}},
        {{9.0f, 8.0f, -40.0f}, {0.5f, 0.5f, 0.7f}, {1, 1}},
        {{-9.0f, 8.0f, -40.0f}, {-0.5f, 0.5f, 0.7f}, {0, 1}},
    };
    std::unique_ptr<VBO> mesh(MakeMesh(slanted, {0, 1, 2, 0, 2, 3}));
    Varnix::ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelNormal, kVertexCompNormal);
    channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    const float ambient[4] = {0.15f, 0.1f, 0.2f, 1.0f};
    const float diffuse[4] = {0.9f, 0.7f, 0.4f, 1.0f};
    const float none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float grey[4] = {0.6f, 0.55f, 0.5f, 0.8f};

    const struct
    {
        const char* name;
        bool lit;
        bool textured;
        bool blended;
    } scenes[] = {
        {"unlit colour", false, false, false},
        {"lit", true, false, false},
        {"textured", false, true, false},
        {"lit, textured, blended", true, true, true},
    };
    for (const auto& scene : scenes)
    {
        SCOPED_TRACE(scene.name);
        std::vector<uint8_t> pixels[2];
        for (int fog = 0; fog < 2; ++fog)
        {
            m_Device->Clear(true, true, kBlack, 1.0f);
            if (fog == 0)
                m_Device->DisableFog();
            else
                m_Device->EnableFog(kFogExp2, 0.0f, 1000.0f, 0.0f, none);
            m_Device->SetDepthParams(kDepthWriteOn, kFuncLEqual);
            m_Device->SetBlending(scene.blended ? kBlendSrcAlpha : kBlendOne, scene.blended ? kBlendOneMinusSrcAlpha : kBlendZero);
            m_Device->SetLighting(scene.lit);
            if (scene.lit)
            {
                GfxVertexLight light = {};
                light.position[0] = 0.3f;
                light.position[2] = -1.0f;
                std::copy(kWhite, kWhite + 4, light.color);
                light.spotAngle = -1.0f;
                m_Device->SetNormalization(kNormalizationFull);
                m_Device->SetAmbient(ambient);
                m_Device->SetMaterial(diffuse, diffuse, none, none, 0.0f);
                m_Device->SetLight(0, light);
                m_Device->EnableLight(0);
            }
            if (scene.textured)
            {
                m_Device->SetTexture(0, gradientName);
                m_Device->SetTextureTransform(0, kTexDim2D, kTexGenNone, true, nullptr);
            }
            m_Device->SetColor(grey);
            mesh->Draw(channels, 0, 6, false, 2, 4);
            m_Device->ClearTexture(0);
            m_Device->SetLighting(false);
            m_Device->DisableLight(0);
            pixels[fog] = m_Surface->ReadPixels();
        }
        m_Device->DisableFog();
        size_t drawn = 0;
        for (size_t i = 0; i < pixels[0].size(); i += 4)
            drawn += pixels[0][i] != 0 || pixels[0][i + 1] != 0 || pixels[0][i + 2] != 0 ? 1 : 0;
        EXPECT_GT(drawn, pixels[0].size() / 16) << "the quad covers a good part of the surface";
        size_t differing = 0;
        for (size_t i = 0; i < pixels[0].size(); ++i)
            differing += pixels[0][i] != pixels[1][i] ? 1 : 0;
        EXPECT_EQ(differing, 0u);
    }
}

TEST_F(GfxDevicePixelTest, TwoTextureUnitsModulateAndTheSecondIsSphereMapped)
{
    // Unit 0: a red and white checker of 4 x 4 by the quad's coordinates.
    std::vector<uint8_t> checker;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const bool red = (x + y) % 2 == 0;
            checker.insert(checker.end(), {255, uint8_t(red ? 40 : 255), uint8_t(red ? 40 : 255), 255});
        }
    // Unit 1: green rising to the right, blue rising to the top, looked up by the view normal.
    std::vector<uint8_t> gradient;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            gradient.insert(gradient.end(), {255, uint8_t(x * 17), uint8_t(y * 17), 255});
    const GLuint checkerName = MakeTexture(4, 4, checker);
    const GLuint gradientName = MakeTexture(16, 16, gradient);

    // A bulge: normals lean outwards at the corners.
    const float lean = 0.7f;
    const std::vector<PositionNormalUV> vertices = {
        {{-0.9f, -0.9f, 0.0f}, {-lean, -lean, 0.2f}, {0, 0}},
        {{0.9f, -0.9f, 0.0f}, {lean, -lean, 0.2f}, {1, 0}},
        {{0.9f, 0.9f, 0.0f}, {lean, lean, 0.2f}, {1, 1}},
        {{-0.9f, 0.9f, 0.0f}, {-lean, lean, 0.2f}, {0, 1}},
    };
    std::unique_ptr<VBO> mesh(MakeMesh(vertices, {0, 1, 2, 0, 2, 3}));
    m_Device->SetTexture(0, checkerName);
    m_Device->SetTextureTransform(0, kTexDim2D, kTexGenNone, true, nullptr);
    m_Device->SetTexture(1, gradientName);
    m_Device->SetTextureTransform(1, kTexDim2D, kTexGenSphereMap, true, nullptr);
    m_Device->SetColor(kWhite);
    Varnix::ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelNormal, kVertexCompNormal);
    channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    mesh->Draw(channels, 0, 6, false, 2, 4);
    m_Device->ClearTexture(1);
    m_Device->ClearTexture(0);
    EXPECT_TRUE(MatchesGolden("TwoUnitsSphereMap"));
}

TEST_F(GfxDevicePixelTest, AQuadChunkDrawsEachFourVerticesAsAQuad)
{
    const uint8_t red[4] = {230, 40, 40, 255}, yellow[4] = {240, 220, 40, 255}, cyan[4] = {40, 200, 220, 255}, violet[4] = {150, 60, 200, 255};
    std::vector<PositionColor> vertices;
    auto quad = [&](float x0, float y0, float x1, float y1, const uint8_t* a, const uint8_t* b) {
        vertices.push_back({{x0, y0, 0}, {a[0], a[1], a[2], a[3]}});
        vertices.push_back({{x1, y0, 0}, {a[0], a[1], a[2], a[3]}});
        vertices.push_back({{x1, y1, 0}, {b[0], b[1], b[2], b[3]}});
        vertices.push_back({{x0, y1, 0}, {b[0], b[1], b[2], b[3]}});
    };
    quad(-0.9f, -0.9f, -0.1f, 0.6f, red, yellow);
    quad(0.1f, -0.6f, 0.9f, 0.9f, cyan, violet);
    DrawChunk(DynamicVBO::kDrawQuads, vertices);
    EXPECT_EQ(m_Device->GetStats().triangles, 4);
    EXPECT_TRUE(MatchesGolden("QuadChunk"));
}

TEST_F(GfxDevicePixelTest, AStripChunkDrawsItsRibbon)
{
    std::vector<PositionColor> vertices;
    for (int i = 0; i < 8; ++i)
    {
        const float x = -0.9f + float(i / 2) * 0.6f;
        const float y = (i % 2 == 0 ? -0.3f : 0.3f) + std::sin(float(i / 2)) * 0.4f;
        const uint8_t shade = uint8_t(60 + i * 25);
        vertices.push_back({{x, y, 0}, {shade, uint8_t(255 - shade), 120, 255}});
    }
    DrawChunk(DynamicVBO::kDrawTriangleStrip, vertices);
    EXPECT_EQ(m_Device->GetStats().triangles, 6);
    EXPECT_TRUE(MatchesGolden("StripChunk"));
}

// Discarded draws reach the driver (which builds its code for their states then) but no pixel:
// the scissor box has no size whatever the caller asks for, clears are skipped and the draws stay
// out of the figures; the caller's scissor requests take effect at the end.
TEST_F(GfxDevicePixelTest, DiscardedDrawingChangesNoPixelAndTheScissorAskedForTakesEffectAfter)
{
    const float blue[4] = {0.1f, 0.2f, 0.8f, 1.0f};
    const float orange[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    m_Device->Clear(true, true, blue, 1.0f);
    const std::vector<uint8_t> before = m_Surface->ReadPixels();
    const uint8_t red[4] = {230, 40, 40, 255};
    std::vector<PositionColor> quad;
    for (const float* corner : {kCornerA, kCornerB, kCornerC, kCornerD})
        quad.push_back({{corner[0], corner[1], 0}, {red[0], red[1], red[2], red[3]}});

    m_Device->BeginDiscardedDrawing();
    m_Device->SetScissor(false);
    m_Device->Clear(true, false, orange, 1.0f);
    DrawChunk(DynamicVBO::kDrawQuads, quad);
    m_Device->SetScissor(true);
    m_Device->SetScissorRect(8, 16, 24, 32);
    m_Device->EndDiscardedDrawing();
    EXPECT_EQ(m_Surface->ReadPixels(), before);
    EXPECT_EQ(m_Device->GetStats().drawCalls, 0);

    // The scissor the cache holds is GL's again: a clear fills the rectangle alone.
    m_Device->Clear(true, false, orange, 1.0f);
    m_Device->SetScissor(false);
    EXPECT_TRUE(MatchesGolden("Clear"));
    DrawChunk(DynamicVBO::kDrawQuads, quad);
    EXPECT_EQ(m_Device->GetStats().drawCalls, 1);
    EXPECT_NE(m_Surface->ReadPixels(), before);
}
