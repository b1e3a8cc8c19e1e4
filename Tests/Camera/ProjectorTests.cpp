// Projectors on the recording backend: a renderable at queue 2501 while enabled, a second cull over
// its frustum that draws again, with the projector's passes, only what the camera sees within its
// layers' cull distances and outside the ignored layers, the submeshes whose shaders ignore
// projectors left out; the three matrices the material receives; old and renamed stored forms;
// and stored frustums it cannot draw.
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/Viewport.h"
#include "Tests/Camera/Support/RenderTestSupport.h"
#include "Tests/Serialize/Support/AssetFileFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"
#include "Tests/Support/SerializeTestUtility.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>

using namespace CameraTest;

namespace projectortests
{
// Projectors are set up in small scenes, and the submeshes they draw again are compared with a
// list of expected names. The drawing tests go through Projected, which makes the fixture's camera
// current and calls the projector's render entry directly, so what comes back depends on the
// camera's settings as well as the projector's. The stored-form tests write several layouts into
// one file in memory and read them back as Projector. The old layouts are small structs whose
// Transfer methods supply both the type tree and the bytes, so each struct's field names, order
// and alignment are the test data.
class ProjectorTest : public RenderFixture
{
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        // Two passes make a submesh that is drawn again appear twice in the record, which is why
        // the expected lists hold pairs such as "seen 0", "seen 0".
        m_Material = NewMaterial("Cast", NewShader("Cast", {Pass(kLightModeAlways), Pass(kLightModeAlways)}));
        m_Plain = NewMaterial("Plain", NewShader("Plain", {Pass(kLightModeAlways)}));
        // The tag belongs to the shader of the object that is hit, not to the projector's own. A
        // submesh using this material must be missing from the projector's draws.
        m_Ignoring = NewMaterial("Ignoring", NewShader("Ignoring", {Pass(kLightModeAlways)}, {{"IGNOREPROJECTOR", "TRUE"}}));
    }

    // A projector at the position looking along +z.
    Projector* NewProjector(const Vector3f& position)
    {
        // The object's name is part of the expected log text, "Projector 'Projector' has its near
        // clip plane at 0", so renaming it here breaks the stored-frustum test.
        Halvo::GameObject& gameObject = NewGameObject("Projector");
        gameObject.QueryComponent<Transform>()->SetPosition(position);
        Projector* projector = static_cast<Projector*>(AddComponent(gameObject, "Projector", nullptr));
        projector->SetMaterial(m_Material);
        return projector;
    }

    // Makes a box reaching 0.5 to each side of the position. m_Renderers owns the renderer, and
    // the returned pointer is only borrowed. Layer and materials are filled in before AddToScene,
    // so the scene never holds it half set up.
    DrawingRenderer* NewLayeredRenderer(const std::string& name, const Vector3f& position, int layer, std::vector<Halvo::Material*> materials)
    {
        m_Renderers.emplace_back(new DrawingRenderer(name, AABB(position, Vector3f(0.5f, 0.5f, 0.5f)), m_Cube));
        DrawingRenderer* renderer = m_Renderers.back().get();
        renderer->m_Layer = layer;
        // The place in the list is the submesh number seen in the record: with {m_Ignoring,
        // m_Plain} the plain one is reported as "two slots 1".
        for (Halvo::Material* material : materials)
            renderer->m_Materials.push_back(material);
        renderer->AddToScene();
        return renderer;
    }

    // The renderers the projector drew again when every camera rendered, in order.
    std::vector<std::string> Projected(Projector& projector)
    {
        // The projector takes no camera as an argument, so the one whose mask and cull distances
        // should count has to be current and set up before the render call.
        m_Render->SetCurrentCamera(m_Camera);
        m_Camera->StandaloneSetup();
        // The record is shared and keeps growing, so it is emptied just before the call. The
        // caller gets a copy, which a later call cannot change.
        DrawnRenderers().clear();
        projector.RenderRenderable(Projector::kRenderQueue, nullptr, std::string());
        return DrawnRenderers();
    }

    Halvo::Material* m_Material = nullptr;
    Halvo::Material* m_Plain = nullptr;
    Halvo::Material* m_Ignoring = nullptr;
};

// The stored layout older projectors had: the frustum in one record.
struct OldProjector
{
    PPtr<Halvo::GameObject> m_GameObject;
    bool m_Enabled = true;
    Viewport m_Viewport;
    PPtr<Halvo::Material> m_Material;
    // 0x30 sets bits 4 and 5, so layers 4 and 5 are ignored. The test relies on this default being
    // the same mask it gives the current-layout projector.
    BitField m_IgnoreLayers = BitField(0x30);
    bool m_HasFov = true;

    // The type name goes into the stored tree, so it has to be the real component's name and not
    // this struct's.
    static const char* GetTypeString() { return "Projector"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Version 1 marks the layout with the nested record; the current layout stores version 2.
        transfer.SetVersion(1);
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Enabled, "m_Enabled");
        // The bool takes one byte. Aligning after it pads the stream so that the record's floats
        // start on a boundary; the bytes and the tree must both have this step.
        transfer.Align();
        transfer.Transfer(m_Viewport, "m_Viewport");
        transfer.Transfer(m_Material, "m_Material");
        transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
    }
};

// The old record without its "fov" member.
struct ViewportWithoutFov
{
    // The near plane and the size are checked after loading, so a change here must be matched in
    // the test.
    float nearClip = 0.5f, farClip = 40.0f, aspect = 2.0f, size = 3.0f;
    bool ortho = true;
    static const char* GetTypeString() { return "Viewport"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(nearClip, "nearClip");
        transfer.Transfer(farClip, "farClip");
        transfer.Transfer(aspect, "aspect");
        // The odd spelling here and in "orthgraphic size" is the stored key that the reader
        // matches by name. Correcting it would make this a different layout.
        transfer.Transfer(ortho, "is ortho graphic");
        transfer.Align();
        transfer.Transfer(size, "orthgraphic size");
    }
};
// Besides the angle, this layout leaves out the material and the ignored layers, so loading it
// also covers fields the file does not have.
struct OldProjectorWithoutFov
{
    PPtr<Halvo::GameObject> m_GameObject;
    bool m_Enabled = true;
    ViewportWithoutFov m_Viewport;

    static const char* GetTypeString() { return "Projector"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(m_Viewport, "m_Viewport");
    }
};

// A current layout that spells the orthographic fields the old way.
struct RenamedProjector
{
    PPtr<Halvo::GameObject> m_GameObject;
    bool m_Enabled = true;
    float m_NearClipPlane = 1, m_FarClipPlane = 50, m_FieldOfView = 30, m_AspectRatio = 1.5f;
    bool m_IsOrthoGraphic = true;
    float m_OrthoGraphicSize = 6;

    static const char* GetTypeString() { return "Projector"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // This is the same version the current layout writes, so the version number cannot tell a
        // reader that two names are old; they have to be recognised by name.
        transfer.SetVersion(2);
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(m_NearClipPlane, "m_NearClipPlane");
        transfer.Transfer(m_FarClipPlane, "m_FarClipPlane");
        transfer.Transfer(m_FieldOfView, "m_FieldOfView");
        transfer.Transfer(m_AspectRatio, "m_AspectRatio");
        // This name and m_OrthoGraphicSize differ from the current m_Orthographic and
        // m_OrthographicSize only in the extra "Is" and the capital G.
        transfer.Transfer(m_IsOrthoGraphic, "m_IsOrthoGraphic");
        transfer.Align();
        transfer.Transfer(m_OrthoGraphicSize, "m_OrthoGraphicSize");
    }
};

// Stores data as an object of class Projector whatever T is. The tree and the bytes come from the
// same Transfer, so they agree with each other. Each layout needs its own typeID, because the
// trees differ although the class is the same.
template <class T>
void AddRaw(AssetFileWriter& writer, T& data, SInt32 fileID, SInt32 typeID)
{
    writer.SetType(typeID, SerializeTest::BuildTree(data));
    writer.AddRawObject(fileID, SInt16(ClassID(Projector)), typeID, SerializeTest::WriteToBytes(data));
}

class ProjectorStoredForm : public StoredFormFixture
{
protected:
    Projector* Read(SerializedFile& file, SInt32 fileID) { return ReadStored<Projector>(file, fileID); }
};
}

using namespace projectortests;

TEST_F(ProjectorTest, AnEnabledProjectorDrawsAtQueue2501)
{
    Projector* projector = NewProjector(Vector3f::zero);
    // Looks the projector up among the registered renderables and returns the queue it is filed
    // under, or -1 when it is not there.
    auto registered = [&]() {
        for (const auto& entry : m_Render->GetRenderables())
            if (entry.second == static_cast<Renderable*>(projector))
                return entry.first;
        return -1;
    };
    // Adding the component is enough to register it; nothing has called SetEnabled yet.
    EXPECT_EQ(registered(), 2501);
    projector->SetEnabled(false);
    EXPECT_EQ(registered(), -1);
    projector->SetEnabled(true);
    EXPECT_EQ(registered(), 2501);
}

TEST_F(ProjectorTest, OnlyWhatBothFrustumsTheCameraAndTheLayersAllowIsDrawnAgainPerPass)
{
    // The camera at the origin looks along +z; the projector stands behind it looking the same way.
    Projector* projector = NewProjector(Vector3f(0, 0, -5));
    projector->SetFieldOfView(90.0f);
    // Measured from the projector at z = -5, so its far plane lies at z = 55: the box at 80 is
    // past it and the one at 30 is not.
    projector->SetFarClipPlane(60.0f);
    projector->SetIgnoreLayers(1u << 6);
    NewLayeredRenderer("seen", Vector3f(0, 0, 10), 0, {m_Plain});
    NewLayeredRenderer("ignored layer", Vector3f(1, 0, 10), 6, {m_Plain});
    // Inside the projector's wide frustum, outside the camera's.
    NewLayeredRenderer("beside the camera's view", Vector3f(0, 25, 10), 0, {m_Plain});
    // Beyond the projector's far plane.
    NewLayeredRenderer("beyond the projector", Vector3f(0, 0, 80), 0, {m_Plain});
    // Beyond its layer's cull distance in the camera.
    NewLayeredRenderer("culled by distance", Vector3f(-1, 0, 30), 3, {m_Plain});
    // An entry of zero sets no limit, so the layer 0 boxes are still drawn. Layer 3 is cut at 20,
    // and its box about 30 from the camera drops out although the projector's far plane reaches
    // it.
    float distances[32] = {};
    distances[3] = 20.0f;
    m_Camera->SetLayerCullDistances(distances);
    NewLayeredRenderer("two slots", Vector3f(0, 1, 12), 0, {m_Ignoring, m_Plain});

    const std::vector<std::string> drawn = Projected(*projector);
    std::vector<std::string> sorted = drawn;
    // Draw order is not part of this check, so the names are compared sorted, while a failure
    // prints them as they were drawn.
    std::sort(sorted.begin(), sorted.end());
    // Each pass of the projector's material draws every reached submesh once.
    EXPECT_EQ(sorted, (std::vector<std::string>{"seen 0", "seen 0", "two slots 1", "two slots 1"})) << testing::PrintToString(drawn);

    // A camera that does not show the projector's own layer draws nothing of it.
    m_Camera->SetCullingMask(~1u);
    EXPECT_TRUE(Projected(*projector).empty());
    // The full mask is restored first, so that the next empty result comes from the missing
    // material and not from the camera.
    m_Camera->SetCullingMask(~0u);
    // Without a material nothing.
    projector->SetMaterial(nullptr);
    EXPECT_EQ(projector->GetMaterial(), nullptr);
    EXPECT_TRUE(Projected(*projector).empty());
}

TEST_F(ProjectorTest, TheMaterialReceivesTheThreeMatricesTimesTheObjectMatrix)
{
    Projector* projector = NewProjector(Vector3f(0, 0, -5));
    projector->SetNearClipPlane(1.0f);
    // With the projector at z = -5 the planes lie at z = -4 and z = 16, so the box around z = 10
    // is inside.
    projector->SetFarClipPlane(21.0f);
    NewLayeredRenderer("seen", Vector3f(0, 0, 10), 0, {m_Plain});
    // This has to come before the matrices are read, because drawing is what sets them on the
    // material. With a single renderer in the scene they can only belong to that object.
    ASSERT_FALSE(Projected(*projector).empty());
    Matrix4x4f projection, distance, clip;
    projector->CalculateMatrices(projection, distance, clip);
    Matrix4x4f object;
    // The object matrix is a plain move to the renderer's position, and it stands on the right: a
    // vertex goes to world space first and then through the projector's matrix.
    object.SetTranslate(Vector3f(0, 0, 10));
    ExpectMatrixNear(m_Material->GetMatrix(Varnix::FastPropertyName("_Projector")), projection * object, 1e-5f, "_Projector");
    ExpectMatrixNear(m_Material->GetMatrix(Varnix::FastPropertyName("_ProjectorDistance")), distance * object, 1e-5f, "_ProjectorDistance");
    ExpectMatrixNear(m_Material->GetMatrix(Varnix::FastPropertyName("_ProjectorClip")), clip * object, 1e-5f, "_ProjectorClip");
}

TEST_F(ProjectorTest, TheClipMatrixSpansNearToFarAndTheDistanceMatrixOriginToFar)
{
    Projector* projector = NewProjector(Vector3f(1, 2, 3));
    // A moved and turned projector is used because at the origin, without rotation, a matrix that
    // ignored the transform could still pass.
    projector->GetGameObject().QueryComponent<Transform>()->SetRotation(EulerToQuaternion(Vector3f(0.3f, 1.1f, 0.0f)));
    projector->SetNearClipPlane(2.0f);
    projector->SetFarClipPlane(12.0f);
    Matrix4x4f projection, distance, clip;
    projector->CalculateMatrices(projection, distance, clip);
    const Transform& transform = *projector->GetGameObject().QueryComponent<Transform>();
    const Vector3f origin = transform.GetPosition();
    const Vector3f forward = transform.TransformDirection(Vector3f(0, 0, 1));
    // With near 2 and far 12, clip is (along - 2) / 10 and distance is along / 12. At 7 that gives
    // 0.5 and 7/12; at the origin clip is -0.2, so it is not clamped below the near plane.
    const struct
    {
        float along;
        float clip;
        float distance;
    } cases[] = {{0.0f, -0.2f, 0.0f}, {2.0f, 0.0f, 2.0f / 12.0f}, {7.0f, 0.5f, 7.0f / 12.0f}, {12.0f, 1.0f, 1.0f}};
    for (const auto& c : cases)
    {
        const Vector3f point = origin + forward * c.along;
        // Both matrices deliver their value in x, ready to be used as a texture coordinate, and
        // need no perspective divide.
        EXPECT_NEAR(clip.MultiplyPoint3(point).x, c.clip, 1e-5f) << c.along;
        EXPECT_NEAR(distance.MultiplyPoint3(point).x, c.distance, 1e-5f) << c.along;
    }
    // The projection matrix puts the frustum's axis at the texture's centre.
    Vector3f centre;
    // The projection matrix does need the divide. Its result is in texture space, where 0.5 is the
    // middle, and not in the -1 to 1 clip range.
    projection.PerspectiveMultiplyPoint3(origin + forward * 5.0f, centre);
    EXPECT_NEAR(centre.x, 0.5f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-5f);
}

TEST_F(ProjectorTest, StoredFrustumsItCannotDrawAreReportedAndDrawNothing)
{
    NewLayeredRenderer("seen", Vector3f(0, 0, 10), 0, {m_Plain});
    // The near plane must be greater than 0 and the far plane strictly beyond it, so equal planes
    // at 5 are refused too. The last case has valid planes and fails on the angle alone.
    const struct
    {
        float nearClip;
        float farClip;
        float fov;
        const char* message;
    } cases[] = {
        {0.0f, 10.0f, 60.0f, "has its near clip plane at 0"},
        {-1.0f, 10.0f, 60.0f, "has its near clip plane at -1"},
        {5.0f, 5.0f, 60.0f, "has its far clip plane at 5, not beyond the near one at 5"},
        {0.1f, 10.0f, std::numeric_limits<float>::quiet_NaN(), "has a clip plane, angle, aspect or size that is not a finite number"},
    };
    for (const auto& c : cases)
    {
        Projector* projector = NewProjector(Vector3f(0, 0, -5));
        projector->SetNearClipPlane(c.nearClip);
        projector->SetFarClipPlane(c.farClip);
        projector->SetFieldOfView(c.fov);
        // Capturing starts after the setters, so the single message counted comes from
        // AwakeFromLoad, called here by hand as if the values had been read from disk.
        LogCapture log;
        projector->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(log.Count(), 1u) << c.message;
        EXPECT_TRUE(log.Contains(std::string("Projector 'Projector' ") + c.message)) << testing::PrintToString(log.Messages());
        EXPECT_TRUE(Projected(*projector).empty()) << c.message;
        // Disabling takes the projector out of the render list, so no case leaves a registered one
        // to the next.
        projector->SetEnabled(false);
    }
}

TEST_F(ProjectorStoredForm, OldFilesWithOneFrustumRecordAndTheOldFieldNamesLoad)
{
    Halvo::GameObject& owner = NewGameObject("Stored");
    Projector* stored = static_cast<Projector*>(AddComponent(owner, "Projector", nullptr));
    // These values repeat those given to the old record below, so one loop can check both stored
    // forms.
    stored->SetNearClipPlane(0.25f);
    stored->SetFarClipPlane(300.0f);
    stored->SetFieldOfView(50.0f);
    stored->SetAspectRatio(9.0f);
    stored->SetOrthographic(true);
    stored->SetOrthographicSize(7.0f);
    stored->SetIgnoreLayers(0x30);

    OldProjector old;
    old.m_Viewport.m_NearClip = 0.25f;
    old.m_Viewport.m_FarClip = 300.0f;
    old.m_Viewport.m_FieldOfView = 50.0f;
    old.m_Viewport.m_Aspect = 9.0f;
    old.m_Viewport.m_Orthographic = true;
    old.m_Viewport.m_OrthographicSize = 7.0f;
    OldProjectorWithoutFov withoutFov;
    RenamedProjector renamed;

    // Declared before the file that reads from it, so it is destroyed after it; keep that order.
    std::vector<UInt8> bytes;
    {
        AssetFileWriter writer("Assets/projectors", SerializedFile::kCurrentFormatVersion, false);
        writer.AddObject(*stored, 2);
        // File ids 2 to 5 pick the objects when reading, while 100 to 102 keep the three
        // hand-written trees apart.
        AddRaw(writer, old, 3, 100);
        AddRaw(writer, withoutFov, 4, 101);
        AddRaw(writer, renamed, 5, 102);
        bytes = writer.Build();
    }
    SerializedFile file;
    ASSERT_TRUE(file.InitializeMemory("Assets/projectors", bytes.data(), int(bytes.size()), 0));
    // Covers every read below; the final check requires that none of the old forms logs anything.
    LogCapture log;
    for (SInt32 fileID : {2, 3})
    {
        Projector* p = Read(file, fileID);
        ASSERT_NE(p, nullptr);
        // Exact comparison is fine, since the numbers are only stored and read back, never
        // calculated.
        EXPECT_EQ(p->GetNearClipPlane(), 0.25f) << fileID;
        EXPECT_EQ(p->GetFarClipPlane(), 300.0f) << fileID;
        EXPECT_EQ(p->GetFieldOfView(), 50.0f) << fileID;
        EXPECT_EQ(p->GetAspectRatio(), 9.0f) << fileID;
        EXPECT_TRUE(p->GetOrthographic()) << fileID;
        EXPECT_EQ(p->GetOrthographicSize(), 7.0f) << fileID;
        EXPECT_EQ(p->GetIgnoreLayers(), 0x30u) << fileID;
    }
    Projector* bare = Read(file, 4);
    ASSERT_NE(bare, nullptr);
    // 47 is nowhere in the written data: it is the angle a projector ends up with when the record
    // has none. The near plane and size that follow do come from the file.
    EXPECT_EQ(bare->GetFieldOfView(), 47.0f);
    EXPECT_EQ(bare->GetNearClipPlane(), 0.5f);
    EXPECT_EQ(bare->GetOrthographicSize(), 3.0f);
    Projector* spelled = Read(file, 5);
    ASSERT_NE(spelled, nullptr);
    // True and 6 were stored under the old spellings, while the angle of 30 used a current name,
    // so both kinds of field are read from the same object.
    EXPECT_TRUE(spelled->GetOrthographic());
    EXPECT_EQ(spelled->GetOrthographicSize(), 6.0f);
    EXPECT_EQ(spelled->GetFieldOfView(), 30.0f);
    EXPECT_EQ(log.Count(), 0u) << testing::PrintToString(log.Messages());
}

TEST_F(ProjectorStoredForm, TheTreeListsTheFieldsOfVersionTwoInStoredOrder)
{
    Halvo::GameObject& owner = NewGameObject("Stored");
    Projector* projector = static_cast<Projector*>(AddComponent(owner, "Projector", nullptr));
    TypeTree tree;
    GenerateTypeTree(*projector, tree);
    // Changing this layout means files already stored with version 2 differ from it, so the
    // version and the list below need to be considered together.
    EXPECT_EQ(tree.m_Version, 2);
    // Order matters as much as names and types. The align flag on m_Orthographic is the padding
    // after a one-byte bool, the same step RenamedProjector writes with Align.
    ExpectStoredFields(tree, {
        {"m_GameObject", "PPtr<GameObject>", -1},
        {"m_Enabled", "bool", -1},
        {"m_NearClipPlane", "float", 0x800},
        {"m_FarClipPlane", "float", 0x800},
        {"m_FieldOfView", "float", 0x800},
        {"m_AspectRatio", "float", 0},
        {"m_Orthographic", "bool", kAlignBytesFlag},
        {"m_OrthographicSize", "float", 0},
        {"m_Material", "PPtr<Material>", 0x800},
        {"m_IgnoreLayers", "BitField", 0},
    });
}
