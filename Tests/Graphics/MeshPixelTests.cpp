// Meshes drawn through their shared vertex buffer on Mesa, read back and compared with a golden
// made by our own run.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTestSeams.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Tests/Support/GLTestContext.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/SceneSupport.h"
#include "Tools/AssetWriter/PrimitiveMeshes.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
const int kSize = 64;

GfxDevice* CreateTestDevice()
{
    return new GfxDevice();
}
GfxDevice* CreateNoDevice()
{
    return nullptr;
}

// Colours that show which way each vertex faces: (normal + 1) / 2.
void ColorByNormal(Mesh& mesh)
{
    // The colours come from the tangent records, so the mesh must already have its normals.
    std::vector<ColorRGBAf> colors;
    for (const Tangent& record : mesh.GetTangentSpace())
        colors.push_back(ColorRGBAf(record.normal.x * 0.5f + 0.5f, record.normal.y * 0.5f + 0.5f, record.normal.z * 0.5f + 0.5f, 1));
    mesh.SetColors(colors.data(), int(colors.size()));
}

// Draws every submesh the way the renderers do: the shared buffer for the pass's channels.
void Draw(Mesh& mesh, const Matrix4x4f& matrix)
{
    Varnix::ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    GetGfxDevice().SetMatrix(matrix.GetPtr());
    // Zero after the call means that the mesh supplied both the positions and the colours asked
    // for.
    UInt32 missing = 0;
    VBO* vbo = mesh.GetSharedVBO((1 << kShaderChannelVertex) | (1 << kShaderChannelColor), missing);
    // A failure here leaves only Draw; the test itself carries on.
    ASSERT_NE(vbo, nullptr);
    EXPECT_EQ(missing, 0u);
    for (int i = 0; i < mesh.GetSubMeshCount(); ++i)
    {
        const SubMesh& range = mesh.GetSubMesh(i);
        // The range starts at a byte offset, not at an index number. The strip flag is a number
        // that may be 2, hence the comparison with 0.
        vbo->Draw(channels, range.firstByte, range.indexCount, range.isTriStrip != 0, range.triangleCount, mesh.GetVertexCount());
    }
}
}

TEST(MeshPixels, PrimitivesDrawThroughTheSharedBufferWithTheirFacesOutward)
{
    EnsureMessageHandlersBuilt();
    gGraphicsCaps.InitGLES();
    // The surface comes before the device because GL calls need a current context.
    GLTestSurface surface(kSize, kSize);
    ASSERT_TRUE(surface.IsValid());
    TestSeams::SetGfxDeviceFactory(&CreateTestDevice);
    ASSERT_TRUE(InitializeGfxDevice());
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(0, 0, kSize, kSize);

    Mesh* cube = NewPrimitiveMesh(kCubeShape, "Cube");
    Mesh* sphere = NewPrimitiveMesh(kSphereShape, "Sphere");
    ColorByNormal(*cube);
    ColorByNormal(*sphere);
    // Strips go through the same buffer.
    sphere->Optimize();
    // Without this check the test could draw plain triangle lists only and never reach the strip
    // path.
    ASSERT_NE(sphere->GetSubMesh(0).isTriStrip, 0u);

    const float black[4] = {0, 0, 0, 1};
    device.Clear(true, true, black, 1.0f);
    device.SetLighting(false);
    // Culling is what tests the winding: a face wound the wrong way is dropped, and black or the
    // inside of the shape shows instead.
    device.SetCulling(kCullBack);
    device.SetDepthParams(kDepthWriteOn, kFuncLEqual);
    Matrix4x4f projection;
    projection.SetIdentity();
    // Only z is scaled, so x and y go straight to clip space and the centre of the first cube,
    // (-0.5, 0.5), lands a quarter of the way in from the left and the top.
    projection.Get(2, 2) = 0.5f;
    device.SetProjectionMatrix(projection.GetPtr());

    Matrix4x4f matrix;
    matrix.SetTRS(Vector3f(-0.5f, 0.5f, 0), Quaternionf::identity(), Vector3f(0.7f, 0.7f, 0.7f));
    Draw(*cube, matrix);
    matrix.SetTRS(Vector3f(0.5f, 0.5f, 0), EulerToQuaternion(Vector3f(0.45f, 0.6f, 0)), Vector3f(0.6f, 0.6f, 0.6f));
    Draw(*cube, matrix);
    matrix.SetTRS(Vector3f(0, -0.5f, 0), EulerToQuaternion(Vector3f(0.3f, 0, 0)), Vector3f(0.8f, 0.8f, 0.8f));
    Draw(*sphere, matrix);

    const std::vector<uint8_t> pixels = surface.ReadPixels();
    ASSERT_EQ(pixels.size(), size_t(kSize * kSize * 4));
    // The face-on cube shows its -z face (the viewer looks along +z): (0.5, 0.5, 0).
    const uint8_t* front = &pixels[size_t((kSize / 4) * kSize + kSize / 4) * 4];
    // 0.5 * 255 is 127.5, which is rounded up to 128.
    EXPECT_EQ(front[0], 128);
    EXPECT_EQ(front[1], 128);
    EXPECT_EQ(front[2], 0);
    EXPECT_TRUE(MatchesGolden("Graphics/Goldens/Primitives.png", pixels, kSize, kSize));

    DestroyObject(cube);
    DestroyObject(sphere);
    // The device is initialised again with a factory that returns null while the GL surface still
    // exists. The factory is then cleared, so that later tests do not pick up the ones from here.
    TestSeams::SetGfxDeviceFactory(&CreateNoDevice);
    InitializeGfxDevice();
    TestSeams::SetGfxDeviceFactory(nullptr);
}
