#pragma once
// What the render queue, camera rendering and mesh renderer tests share: a device (on the
// recording backend unless a test brings a real context), the shader runtime's global sheet, a
// scene of the test's own, a camera at the origin looking along +z, and shaders, materials,
// renderers that draw a cube through the queue, lights and lightmaps made in code.
#include "Runtime/Camera/Light.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/Support/CameraFixture.h"
#include "Tests/Camera/Support/CameraTestSupport.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class LightmapSettings;
class Mesh;
class Texture2D;
class QualitySettings;

namespace CameraTest
{
const int kLightModePixel = 4;
const int kLightModeNone = 8;
const int kLightModeAlways = 9;

// "name subset" of every renderer drawn, in order, and the lightmap each was drawn with.
std::vector<std::string>& DrawnRenderers();
std::vector<unsigned>& DrawnLightmaps();

// A recording renderer that draws a mesh through the current pass and notes it.
class DrawingRenderer : public RecordingRenderer
{
public:
    DrawingRenderer(const std::string& name, const AABB& bounds, Mesh* mesh);
    void Render(int subset) override;
    Mesh* m_Mesh;
};

// What a test pass sends to the device, given the material being drawn.
typedef std::function<bool(Halvo::Material* material)> TestPassApply;
// Lit by the fixed-function lights with the material's "_Color" as ambient and diffuse colour, in
// the application's blend and depth modes so that the render queue can add later lights on top.
bool ApplyLitColorPass(Halvo::Material* material);

// A pass of a shader built by hand: its light mode and required options (its tags) and what it
// sends to the device; drawn for every light texture count.
struct TestPass
{
    int lightMode;
    int requiredOptions;
    TestPassApply apply;
};
TestPass Pass(int lightMode, int requiredOptions = 0, TestPassApply apply = &ApplyLitColorPass);

// Draws through whatever GL is current: a real context when the test made one first.
class SceneRenderFixture : public CameraFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // One subshader of the passes, with the tags and the queue; "_Color" is declared white.
    Shader* NewShader(const std::string& name, std::initializer_list<TestPass> passes,
        const std::map<std::string, std::string>& tags = {}, int queue = 2000);
    // queue -1 takes the shader's.
    Halvo::Material* NewMaterial(const std::string& name, Shader* shader, int queue = -1);
    // A unit cube's renderer at the position, filed in the scene.
    DrawingRenderer* NewRenderer(const std::string& name, const Vector3f& position, std::vector<Halvo::Material*> materials);
    void DestroyRenderers();
    Light* NewLight(const std::string& name, int type, const Quaternionf& rotation, float intensity = 1.0f,
        const Vector3f& position = Vector3f::zero);
    LightmapSettings* NewLightmapSettings();
    Texture2D* NewTexture(int size = 4);

    RecordingCamera* m_Camera = nullptr;
    Mesh* m_Cube = nullptr;
    std::unique_ptr<ScopedScene> m_Scene;
    std::vector<std::unique_ptr<DrawingRenderer>> m_Renderers;
    QualitySettings* m_Quality = nullptr;
};

// The same on the recording backend.
class RenderFixture : public SceneRenderFixture
{
protected:
    void SetUp() override
    {
        SceneRenderFixture::SetUp();
        m_GL.Clear();
    }

    GLESRecorder m_GL;
};
}
