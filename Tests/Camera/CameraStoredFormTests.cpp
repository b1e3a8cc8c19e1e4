// The camera's stored form: version 2 as written, and the older version whose projection lives in
// a record of its own, both through asset files made by the writer, in either byte order.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/Viewport.h"
#include "Tests/Camera/Support/CameraFixture.h"
#include "Tests/Serialize/Support/AssetFileFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"
#include "Tests/Support/SerializeTestUtility.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>

using namespace CameraTest;

namespace
{
// The layout of version 1: clear flags, viewport and colour, then the projection record (when
// the file has one), depth and culling mask.
struct OldCamera
{
    PPtr<Halvo::GameObject> m_GameObject;
    bool m_Enabled = true;
    // Loads as a current clear mode, not as this number: the version test expects kSolidColor from
    // 0x4100 and kDepthOnly from the 0x100 it puts here for the second record.
    UInt32 m_ClearFlags = 0x4100;
    // Half the window's width, so the loaded camera has an aspect to derive that differs from a
    // full-window camera's: 160 / 480 instead of 320 / 480.
    Rectf m_NormalizedViewPortRect = Rectf(0, 0, 0.5f, 1);
    ColorRGBAf m_BackGroundColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1);
    Viewport m_Viewport;
    float m_Depth = 3;
    BitField m_CullingMask = BitField(0x00FF00FF);
    // Not a stored field: it decides whether Transfer visits the projection record at all. The
    // tree and the bytes are both taken from Transfer, so the value must stay the same between
    // building the one and writing the other.
    bool m_HasViewport = true;

    static const char* GetTypeString() { return "Camera"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Enabled, "m_Enabled");
        // The flag takes one byte; the padding after it puts the clear flags on a four-byte
        // boundary.
        transfer.Align();
        transfer.Transfer(m_ClearFlags, "m_ClearFlags");
        transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
        transfer.Transfer(m_BackGroundColor, "m_BackGroundColor");
        if (m_HasViewport)
            transfer.Transfer(m_Viewport, "m_Viewport");
        transfer.Transfer(m_Depth, "m_Depth");
        transfer.Transfer(m_CullingMask, "m_CullingMask");
    }
};

// A version-2 layout that still names the orthographic flag the way the old record did.
struct RenamedFlagCamera
{
    PPtr<Halvo::GameObject> m_GameObject;
    bool m_Enabled = true;
    // Differs from a new camera's 0.3, so a near plane that was not read would show. The far plane
    // is absent from this layout, and the loaded camera is expected to keep its default of 1000.
    float m_Near = 2;
    // True because a new camera's flag is false: if the old name found no match, the loaded camera
    // would stay perspective and the check would fail.
    bool m_Orthographic = true;

    static const char* GetTypeString() { return "Camera"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(m_Near, "near clip plane");
        transfer.Transfer(m_Orthographic, "is ortho graphic");
        transfer.Align();
    }
};

// Adds a hand-laid record under its own tree, in the file's byte order.
template <class T>
void AddRaw(AssetFileWriter& writer, T& data, SInt32 fileID, SInt32 typeID, bool bigEndian)
{
    // Both the tree and the bytes come from the same object, so they agree on which fields exist,
    // even when a flag leaves one out.
    TypeTree tree = SerializeTest::BuildTree(data);
    std::vector<UInt8> bytes = SerializeTest::WriteToBytes(data);
    if (bigEndian)
    {
        // The tree tells the swap how wide the fields are, since a float has four bytes to reverse
        // and a bool has none. A failed ASSERT leaves this helper but not the calling test, which
        // goes on without the record. It also requires the helper to return void.
        ASSERT_TRUE(SwapStreamToBigEndian(tree, bytes));
    }
    // The type ID names the layout while the class ID below stays that of Camera. Callers pass a
    // different type ID for each layout, so several trees for one class can sit in the same file.
    writer.SetType(typeID, tree);
    writer.AddRawObject(fileID, SInt16(ClassID(Camera)), typeID, bytes);
}

// Shared by plain and parameterized tests. The parameter is the byte order, true for big-endian,
// and GetParam may be called only from the TEST_P, because a TEST_F of this fixture has no
// parameter.
class CameraStoredForm : public StoredFormFixture, public testing::WithParamInterface<bool>
{
protected:
    Camera* Read(SerializedFile& file, SInt32 fileID) { return ReadStored<Camera>(file, fileID); }
};

// Searches the direct children only and returns a pointer into the given tree, so the tree must
// outlive the result. An unknown name gives null.
const TypeTree* Child(const TypeTree& node, const std::string& name)
{
    for (const TypeTree& child : node.m_Children)
        if (child.m_Name == name)
            return &child;
    return nullptr;
}
}

// Compares name, type and flags in order. Moving, renaming or retyping a camera field changes the
// stored form and must fail here. The orthographic flag carries the align flag because a single
// byte is followed by four-byte floats.
TEST_F(CameraStoredForm, TheTreeListsTheFieldsOfVersionTwoInStoredOrder)
{
    Camera* camera = NewCamera("Main");
    TypeTree tree;
    GenerateTypeTree(*camera, tree);
    EXPECT_EQ(tree.m_Type, "Camera");
    EXPECT_EQ(tree.m_Version, 2);
    ExpectStoredFields(tree, {
        {"m_GameObject", "PPtr<GameObject>", -1},
        {"m_Enabled", "bool", -1},
        {"m_ClearFlags", "unsigned int", 0x800},
        {"m_BackGroundColor", "ColorRGBA", 0x800},
        {"m_NormalizedViewPortRect", "Rectf", 0},
        {"near clip plane", "float", 0},
        {"far clip plane", "float", 0},
        {"field of view", "float", 0x800},
        {"orthographic", "bool", kAlignBytesFlag},
        {"orthographic size", "float", 0},
        {"m_Depth", "float", 0},
        {"m_CullingMask", "BitField", 0},
        {"m_TargetTexture", "PPtr<RenderTexture>", 0},
    });
    // The mask is stored as a structure with its bits in a child, not as a bare integer. Child is
    // dereferenced unchecked, relying on the mask being among the fields listed above.
    EXPECT_EQ(Child(tree, "m_CullingMask")->m_Children.front().m_Name, "m_Bits");
}

// Builds one file holding four cameras in three layouts and reads them back by file ID: 2 is the
// live camera, 3 and 4 are version 1 with and without the projection record, 5 has the renamed
// flag. The whole test runs once for each byte order.
TEST_P(CameraStoredForm, EveryVersionLoadsFromAnAssetFile)
{
    const bool bigEndian = GetParam();
    // Version 2 as a live camera writes it.
    Camera* stored = NewCamera("Stored");
    // The values set here all differ from a new camera's defaults, so a field the reader skipped
    // cannot pass by accident.
    stored->SetClearFlags(Camera::kSolidColor);
    stored->SetBackgroundColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    stored->SetNormalizedViewportRect(Rectf(0.25f, 0, 0.75f, 0.5f));
    stored->SetNear(0.5f);
    stored->SetFar(200.0f);
    stored->SetFov(45.0f);
    stored->SetOrthographic(true);
    stored->SetOrthographicSize(12.0f);
    stored->SetDepth(-2.0f);
    stored->SetCullingMask(0x0F0F);

    OldCamera withRecord;
    withRecord.m_Viewport.m_OrthographicSize = 7;
    withRecord.m_Viewport.m_NearClip = 0.25f;
    withRecord.m_Viewport.m_FarClip = 300;
    withRecord.m_Viewport.m_FieldOfView = 50;
    // Far from the 160 / 480 the window and viewport give, so an aspect copied from the record
    // would be noticed.
    withRecord.m_Viewport.m_Aspect = 9;
    withRecord.m_Viewport.m_Orthographic = true;
    OldCamera withoutRecord;
    withoutRecord.m_HasViewport = false;
    withoutRecord.m_ClearFlags = 0x100;
    RenamedFlagCamera renamed;

    std::vector<UInt8> bytes;
    {
        AssetFileWriter writer("Assets/cameras", SerializedFile::kCurrentFormatVersion, bigEndian);
        writer.AddObject(*stored, 2);
        AddRaw(writer, withRecord, 3, 100, bigEndian);
        AddRaw(writer, withoutRecord, 4, 101, bigEndian);
        AddRaw(writer, renamed, 5, 102, bigEndian);
        // The bytes are declared outside this block and before the file, so they outlive both the
        // writer and the SerializedFile that is handed a pointer to them.
        bytes = writer.Build();
    }
    SerializedFile file;
    ASSERT_TRUE(file.InitializeMemory("Assets/cameras", bytes.data(), int(bytes.size()), 0));
    // Starts before the first read, so the check at the end covers messages from all four cameras.
    LogCapture log;

    Camera* v2 = Read(file, 2);
    ASSERT_NE(v2, nullptr);
    EXPECT_EQ(v2->GetClearFlags(), UInt32(Camera::kSolidColor));
    EXPECT_EQ(v2->GetBackgroundColor(), ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(v2->GetNormalizedViewportRect(), Rectf(0.25f, 0, 0.75f, 0.5f));
    EXPECT_EQ(v2->GetNear(), 0.5f);
    EXPECT_EQ(v2->GetFar(), 200.0f);
    EXPECT_EQ(v2->GetFov(), 45.0f);
    EXPECT_TRUE(v2->GetOrthographic());
    EXPECT_EQ(v2->GetOrthographicSize(), 12.0f);
    EXPECT_EQ(v2->GetDepth(), -2.0f);
    EXPECT_EQ(v2->GetCullingMask(), 0x0F0Fu);

    // Version 1 copies its projection record; the record's aspect is dropped.
    Camera* v1 = Read(file, 3);
    ASSERT_NE(v1, nullptr);
    EXPECT_EQ(v1->GetOrthographicSize(), 7.0f);
    EXPECT_EQ(v1->GetNear(), 0.25f);
    EXPECT_EQ(v1->GetFar(), 300.0f);
    EXPECT_EQ(v1->GetFov(), 50.0f);
    EXPECT_TRUE(v1->GetOrthographic());
    EXPECT_FLOAT_EQ(v1->GetAspect(), 160.0f / 480.0f);
    EXPECT_EQ(v1->GetClearFlags(), UInt32(Camera::kSolidColor));
    EXPECT_EQ(v1->GetNormalizedViewportRect(), Rectf(0, 0, 0.5f, 1));
    EXPECT_EQ(v1->GetBackgroundColor(), ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    EXPECT_EQ(v1->GetDepth(), 3.0f);
    EXPECT_EQ(v1->GetCullingMask(), 0x00FF00FFu);

    // Without the record the record's own defaults hold, not the camera's.
    Camera* bare = Read(file, 4);
    ASSERT_NE(bare, nullptr);
    // Near and field of view are the telling values: the record's defaults are 0.1 and 47, a new
    // camera's 0.3 and 60. The far plane and orthographic size are the same in both.
    EXPECT_EQ(bare->GetNear(), 0.1f);
    EXPECT_EQ(bare->GetFar(), 1000.0f);
    EXPECT_EQ(bare->GetFov(), 47.0f);
    EXPECT_EQ(bare->GetOrthographicSize(), 100.0f);
    EXPECT_FALSE(bare->GetOrthographic());
    EXPECT_EQ(bare->GetClearFlags(), UInt32(Camera::kDepthOnly));

    // The old name of the orthographic flag reads into the flag.
    Camera* flag = Read(file, 5);
    ASSERT_NE(flag, nullptr);
    EXPECT_TRUE(flag->GetOrthographic());
    EXPECT_EQ(flag->GetNear(), 2.0f);
    EXPECT_EQ(flag->GetFar(), 1000.0f);
    // The message is built only when the check fails, so indexing the first entry is not reached
    // with an empty log.
    EXPECT_EQ(log.Count(), 0u) << log.Messages()[0];
}

// The generated names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(ByteOrders, CameraStoredForm, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "BigEndian" : "LittleEndian"; });

TEST_F(CameraStoredForm, AStreamReadsBackIntoTheSameCamera)
{
    Camera* camera = NewCamera("Main");
    camera->SetFov(33.0f);
    camera->SetNormalizedViewportRect(Rectf(0.1f, 0.2f, 0.3f, 0.4f));
    camera->SetCullingMask(5);
    RenderTexture* texture = Keep(static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture))));
    camera->SetTargetTexture(texture);
    const std::vector<UInt8> bytes = WriteObjectToBytes(*camera);
    Camera* copy = Keep(static_cast<Camera*>(Object::Produce(ClassID(Camera))));
    ReadObjectFromBytes(*copy, bytes);
    EXPECT_EQ(copy->GetFov(), 33.0f);
    EXPECT_EQ(copy->GetNormalizedViewportRect(), Rectf(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(copy->GetCullingMask(), 5u);
    // The reference resolves to the very same texture object, which is still alive here, not to a
    // copy of it.
    EXPECT_EQ(copy->GetTargetTexture(), texture);
    // Writing the copy again and comparing the bytes also covers the stored fields that have no
    // check of their own above.
    EXPECT_EQ(WriteObjectToBytes(*copy), bytes);
}

TEST_F(CameraStoredForm, StoredViewportsAreClampedAndBadPlanesLeaveTheCameraInvalid)
{
    Camera* camera = NewCamera("Main");
    camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    std::vector<UInt8> bytes = WriteObjectToBytes(*camera);
    Camera* copy = Keep(static_cast<Camera*>(Object::Produce(ClassID(Camera))));
    ReadObjectFromBytes(*copy, bytes);

    // What a damaged scene could hold, written over the stream's fields: after the game object
    // reference (8 bytes), the enabled flag padded to 4, the clear flags and the colour.
    const int viewportOffset = 8 + 4 + 4 + 16;
    const int nearOffset = viewportOffset + 16;
    float check[4];
    std::memcpy(check, bytes.data() + viewportOffset, sizeof(check));
    // Proves the offset before anything is overwritten: if the layout moved, the test stops here
    // instead of damaging some other field.
    ASSERT_EQ(Rectf(check[0], check[1], check[2], check[3]), Rectf(0, 0, 1, 1));
    const float viewport[4] = {-1.0f, 0.5f, 3.0f, 4.0f};
    std::memcpy(bytes.data() + viewportOffset, viewport, sizeof(viewport));
    // Near and far lie next to each other in the stream, so one copy replaces both.
    const float badPlanes[2] = {std::numeric_limits<float>::quiet_NaN(), 10.0f};
    std::memcpy(bytes.data() + nearOffset, badPlanes, sizeof(badPlanes));
    ReadObjectFromBytes(*copy, bytes);
    copy->AwakeFromLoad(kDidLoadFromDisk);
    // Edges are clamped, not sizes. Horizontally -1 to 2 becomes 0 to 1, so the width is 1;
    // vertically 0.5 to 4.5 becomes 0.5 to 1, so the height is 0.5.
    EXPECT_EQ(copy->GetNormalizedViewportRect(), Rectf(0, 0.5f, 1, 0.5f));
    EXPECT_FALSE(copy->IsValidToRender());
    // With no number for the near plane nothing can be unprojected, and the ray falls back to the
    // direction +z.
    const Ray ray = copy->ScreenPointToRay(Vector2f(10, 10));
    EXPECT_EQ(ray.direction, Vector3f(0, 0, 1));
}

namespace
{
// The parameter pairs a file format version with the byte order, true meaning big-endian.
class OldFieldNames : public AssetFileFixture, public testing::WithParamInterface<std::pair<SInt32, bool>>
{
};
}

// Files older builds wrote keep some fields under earlier names.
TEST_P(OldFieldNames, CamerasAndRenderSettingsReadTheirFieldsUnderTheNamesOfOlderFiles)
{
    EnsureMessageHandlersBuilt();
    const SInt32 version = GetParam().first;
    const bool big = GetParam().second;

    Camera* camera = static_cast<Camera*>(Object::Produce(ClassID(Camera)));
    camera->Reset();
    camera->SetOrthographic(true);
    // The current field name comes first, then the one to store it under. The flag was set to true
    // because Reset leaves it false, so a name that did not match would show as a perspective
    // camera.
    Camera* readCamera = static_cast<Camera*>(ReadBackUnderOldFieldName(*camera, "orthographic", "is ortho graphic", version, big));
    ASSERT_NE(readCamera, nullptr);
    EXPECT_TRUE(readCamera->GetOrthographic());

    RenderSettings* settings = static_cast<RenderSettings*>(Object::Produce(ClassID(RenderSettings)));
    settings->Reset();
    settings->SetAmbientLight(ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f));
    RenderSettings* readSettings =
        static_cast<RenderSettings*>(ReadBackUnderOldFieldName(*settings, "m_AmbientLight", "m_Ambient", version, big));
    ASSERT_NE(readSettings, nullptr);
    EXPECT_EQ(readSettings->GetAmbientLight(), ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f));
}

INSTANTIATE_TEST_SUITE_P(Formats, OldFieldNames, testing::ValuesIn(StoredFormats()), &StoredFormatName);
