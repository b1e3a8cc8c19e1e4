// 1,000 draws sharing one state: what they cost in GL calls (on the recording backend) and in time
// (on Mesa's llvmpipe, headless). Repeated state setters must cost no calls; the vertex arrays and
// texture matrices go with every draw and are counted apart.
#include "PlatformDependent/LinuxPlayer/HeadlessGLContext.h"
#include "PlatformDependent/LinuxPlayer/HostGLInstalls.h"
#include "PlatformDependent/LinuxPlayer/WindowSurface.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Utilities/Matrix4x4.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace
{
// Builds one lit, textured quad and sends it through the device again and again, with the full set
// of state calls before each draw. One benchmark runs this against a recorder and sorts the calls
// by function name into groups; the other renders into a real framebuffer and takes the time. Both
// draw once before the loop, so the state is already set when measuring starts. The scene deletes
// its mesh through the device, so it must be destroyed first.
const int kDraws = 1000;

struct Vertex
{
    float position[3];
    float normal[3];
    float uv[2];
};

// A quad of two triangles with positions, normals and coordinates.
class Scene
{
public:
    explicit Scene(GfxDevice& device)
        : m_Device(device)
    {
        const Vertex vertices[4] = {
            {{-0.5f, -0.5f, 0}, {0, 0, 1}, {0, 0}}, {{0.5f, -0.5f, 0}, {0, 0, 1}, {1, 0}},
            {{0.5f, 0.5f, 0}, {0, 0, 1}, {1, 1}}, {{-0.5f, 0.5f, 0}, {0, 0, 1}, {0, 1}}};
        std::memcpy(m_Vertices, vertices, sizeof(vertices));
        VertexBufferData data;
        data.vertexCount = 4;
        data.channel[kShaderChannelVertex] = m_Vertices[0].position;
        data.channel[kShaderChannelNormal] = m_Vertices[0].normal;
        data.channel[kShaderChannelTexCoord0] = m_Vertices[0].uv;
        for (int c : {0, 1, 3})
            data.channelStrides[c] = sizeof(Vertex);
        data.indices = m_Indices;
        data.indexSize = 2;
        data.indexCount = 6;
        m_Mesh = device.CreateVBO();
        m_Mesh->UpdateVertexData(data);
        m_Channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        m_Channels.Bind(kShaderChannelNormal, kVertexCompNormal);
        m_Channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    }
    ~Scene() { m_Device.DeleteVBO(m_Mesh); }

    // What a renderer does per object: the pass state, the texture, the matrix, the draw.
    void Draw(int i)
    {
        static const float kDiffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
        static const float kBlack[4] = {0, 0, 0, 1};
        // Of everything sent here only the matrix depends on i; the rest repeats the same values,
        // which is what lets the counts show whether repeats are dropped.
        m_Device.SetDepthParams(kDepthWriteOn, kFuncLEqual);
        m_Device.SetBlending(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
        m_Device.SetAlphaTest(kFuncDisabled, 0.0f, false);
        m_Device.SetCulling(kCullBack);
        m_Device.SetColorWriteMask(15);
        m_Device.SetLighting(true);
        m_Device.SetColorMaterial(kColorMatDisabled);
        m_Device.SetMaterial(kDiffuse, kDiffuse, kBlack, kBlack, 0.2f);
        m_Device.EnableLight(0);
        m_Device.SetTexture(0, 1);
        m_Device.ClearTexture(1);
        m_Device.SetTextureTransform(0, kTexDim2D, kTexGenNone, true, nullptr);
        Matrix4x4f matrix;
        // A grid of 20 columns and 20 rows, 0.05 apart, that starts over after 400 draws: draw 47
        // is column 7, row 2, at (-0.15, -0.4). Centres run from -0.5 to 0.45, so the unit quads
        // stay inside the timed run's -1 to 1 projection.
        matrix.SetTranslate(Vector3f(float(i % 20) * 0.05f - 0.5f, float(i / 20 % 20) * 0.05f - 0.5f, 0.0f));
        m_Device.SetMatrix(matrix.GetPtr());
        m_Mesh->Draw(m_Channels, 0, 6, false, 2, 4);
    }

private:
    GfxDevice& m_Device;
    Vertex m_Vertices[4];
    uint16_t m_Indices[6] = {0, 1, 2, 0, 2, 3};
    VBO* m_Mesh;
    Varnix::ChannelAssigns m_Channels;
};

// Groups are subtracted from the total later, so a function name may stand in one group only; in
// two it would be taken off twice.
int CountOf(const GLESRecorder& recorder, std::initializer_list<const char*> functions)
{
    int count = 0;
    for (const char* function : functions)
        count += recorder.CountOf(function);
    return count;
}

void BM_RecordedCallsPer1000Draws(benchmark::State& state)
{
    gGraphicsCaps.InitGLES();
    GLESRecorder recorder;
    recorder.SetCountOnly(true);
    GfxDevice device;
    Scene scene(device);
    // The first draw sets the state; the measured ones share it.
    scene.Draw(0);
    for (auto _ : state)
    {
        // Clearing at the start of each iteration leaves the recorder with the last iteration's
        // 1,000 draws alone, so the figures below are divided by kDraws and not by the iteration
        // count.
        recorder.Clear();
        for (int i = 0; i < kDraws; ++i)
            scene.Draw(i);
    }
    const double draws = double(kDraws);
    const int arrays = CountOf(recorder, {"glEnableClientState", "glDisableClientState", "glVertexPointer", "glNormalPointer",
                                             "glColorPointer", "glTexCoordPointer", "glClientActiveTexture"});
    // The object's modelview uses glLoadMatrixf too, so its calls are in this group until they are
    // taken off below. With 3,000 calls here and 1,000 for the modelview, texmatrix/draw is 2.
    const int textureMatrices = CountOf(recorder, {"glGetFloatv", "glActiveTexture", "glMatrixMode", "glLoadMatrixf", "glMultMatrixf"});
    const int drawCalls = CountOf(recorder, {"glDrawElements", "glDrawArrays"});
    // SetMatrix is the object's own modelview, one call a draw by design.
    const int modelview = recorder.CountOf("glLoadMatrixf") > 0 ? kDraws : 0;
    state.counters["calls/draw"] = double(recorder.Count()) / draws;
    state.counters["arrays/draw"] = double(arrays) / draws;
    state.counters["texmatrix/draw"] = double(textureMatrices - modelview) / draws;
    state.counters["modelview/draw"] = double(modelview) / draws;
    state.counters["draws/draw"] = double(drawCalls) / draws;
    // Colour material off makes the device forget ambient and diffuse after each material: resent.
    const int material = recorder.CountOf("glMaterialfv");
    state.counters["material/draw"] = double(material) / draws;
    // What is left once the groups are removed. textureMatrices still includes the modelview
    // calls, so they are not subtracted again.
    state.counters["state/draw"] = double(int(recorder.Count()) - arrays - textureMatrices - drawCalls - material) / draws;
}
BENCHMARK(BM_RecordedCallsPer1000Draws)->Unit(benchmark::kMicrosecond);

void BM_MesaTime1000Draws(benchmark::State& state)
{
    std::string error;
    InstallHostGLIntoLowerLayers();
    std::unique_ptr<HeadlessGLContext> context = HeadlessGLContext::Create(error);
    if (context == nullptr || !context->MakeCurrent())
    {
        state.SkipWithError(("no headless OpenGL ES context: " + error).c_str());
        return;
    }
    MyEAGLSurface surface = {};
    if (!CreateWindowSurface(HostLayer{320, 480, false}, kSurfaceColorRGB565, kSurfaceDepth16, false, surface))
    {
        state.SkipWithError("no framebuffer");
        return;
    }
    gGraphicsCaps.InitGLES();
    {
        // The inner scope destroys the scene and then the device before DestroySurface, while the
        // context is still there for the GL calls they may make.
        GfxDevice device;
        device.SetViewport(0, 0, 320, 480);
        Matrix4x4f projection;
        projection.SetOrtho(-1, 1, -1, 1, -1, 1);
        device.SetProjectionMatrix(projection.GetPtr());
        GLuint texture = 0;
        gGL.GenTextures(1, &texture);
        device.SetTextureParams(texture, kTexDim2D, kTexFilterBilinear, kTexWrapRepeat, 1, false);
        const uint8_t pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        // Uploads into whichever texture is bound, so it relies on SetTextureParams having bound
        // the new one. The 2 x 2 texels are red, green, blue and white.
        gGL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        Scene scene(device);
        scene.Draw(0);
        uint64_t drawTime = 0;
        for (auto _ : state)
        {
            device.GetStats().ResetFrame();
            for (int i = 0; i < kDraws; ++i)
                scene.Draw(i);
            // GL may return before the drawing is done; waiting here puts the rasterising inside
            // the timed iteration.
            gGL.Finish();
            // ResetFrame at the top makes this one iteration's share, so it is summed. The factor
            // 1e-6 below turns nanoseconds into milliseconds: 3,000,000 over 2 iterations gives
            // 1.5.
            drawTime += device.GetStats().drawTime;
        }
        // What the device's statistics counted inside the GL draw calls, per 1,000 draws.
        state.counters["drawTime ms"] = double(drawTime) * 1e-6 / double(state.iterations());
        device.DeleteTexture(texture);
    }
    DestroySurface(surface, *context);
}
BENCHMARK(BM_MesaTime1000Draws)->Unit(benchmark::kMillisecond);
}
