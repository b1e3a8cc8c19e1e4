// The stored forms of the emitter, the animator and the renderer: their fields in order, the
// older layouts they convert, both byte orders through asset files, and stored settings that are
// not finite numbers.
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions/TransferPPtr.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/Vector4.h"
#include "Tests/Camera/Support/CameraFixture.h"
#include "Tests/Filters/Support/ParticleTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"
#include "Tests/Support/SerializeTestUtility.h"
#include "Tools/AssetWriter/AssetFileWriter.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace ParticleTest;

namespace
{
// The first layout of the emitter: the same fields, its own velocity share 40 times larger.
struct OldEllipsoidEmitter
{
    // The member defaults are the test data: nothing sets these fields later, and the version 1
    // checks of the asset file test compare against these very numbers. Changing one here means
    // changing its expectation there.
    PPtr<Halvo::GameObject> m_GameObject;
    bool m_Emit = false;
    float minSize = 0.25f, maxSize = 0.5f, minEnergy = 1.0f, maxEnergy = 2.0f, minEmission = 5.0f, maxEmission = 10.0f;
    Vector3f worldVelocity = Vector3f(0.0f, 1.0f, 0.0f), localVelocity = Vector3f(2.0f, 0.0f, 0.0f), rndVelocity = Vector3f(0.0f, 0.0f, 3.0f);
    // Stored in the old scale. Loading divides it by 40, so 2.0 has to come back as 0.05.
    float emitterVelocityScale = 2.0f;
    Vector3f tangentVelocity = Vector3f(1.0f, 1.0f, 1.0f);
    bool worldSpace = false;
    bool oneShot = true;
    Vector3f ellipsoid = Vector3f(2.0f, 3.0f, 4.0f);
    float minEmitterRange = 0.5f;

    // The name of the current component, not of this struct, so that the record's tree describes
    // the class that will read it.
    static const char* GetTypeString() { return "EllipsoidParticleEmitter"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version is what tells the two layouts apart. The current emitter writes 2 under the
        // same field names, so without the 1 here a reader could not know that the velocity share
        // needs converting.
        transfer.SetVersion(1);
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Emit, "m_Emit");
        // Pads the one-byte flag to four bytes, as the align flag on m_Emit does in the current
        // layout. Leaving it out would shift every field after it by three bytes.
        transfer.Align();
        transfer.Transfer(minSize, "minSize");
        transfer.Transfer(maxSize, "maxSize");
        transfer.Transfer(minEnergy, "minEnergy");
        transfer.Transfer(maxEnergy, "maxEnergy");
        transfer.Transfer(minEmission, "minEmission");
        transfer.Transfer(maxEmission, "maxEmission");
        transfer.Transfer(worldVelocity, "worldVelocity");
        transfer.Transfer(localVelocity, "localVelocity");
        transfer.Transfer(rndVelocity, "rndVelocity");
        transfer.Transfer(emitterVelocityScale, "emitterVelocityScale");
        transfer.Transfer(tangentVelocity, "tangentVelocity");
        // The name, spaces and question mark included, is the stored key and has to match the
        // current tree letter for letter. This flag and the next take one byte each with no
        // padding: they sit at offsets 88 and 89, and the ellipsoid starts at 90.
        transfer.Transfer(worldSpace, "Simulate in Worldspace?");
        transfer.Transfer(oneShot, "m_OneShot");
        transfer.Transfer(ellipsoid, "m_Ellipsoid");
        transfer.Transfer(minEmitterRange, "m_MinEmitterRange");
    }
};

// The first layout of the renderer: a count of sheet columns in place of the sheet.
struct OldParticleRenderer
{
    PPtr<Halvo::GameObject> m_GameObject;
    // This flag and the three fields after it take one byte each. Together they fill four bytes,
    // so the material list starts on a multiple of four without a call to Align.
    bool m_Enabled = true;
    bool m_CastShadows = false;
    bool m_ReceiveShadows = false;
    UInt8 m_LightmapIndex = 255;
    std::vector<PPtr<Halvo::Material>> m_Materials = std::vector<PPtr<Halvo::Material>>(1);
    Vector4f m_LightmapTilingOffset = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    float m_CameraVelocityScale = 0.5f;
    // The render mode as a plain number. Version 2 keeps the field and its numbering, so 3 has to
    // load as kStretched.
    int m_StretchParticles = 3;
    float m_LengthScale = 4.0f;
    float m_VelocityScale = 0.25f;
    float m_MaxParticleSize = 0.5f;
    AnimationCurve m_HeightCurve, m_WidthCurve, m_RotationCurve;
    // Has to load as a sheet of 6 columns and 1 row played once, which gives 6 frames.
    int m_AnimatedTextureCount = 6;

    static const char* GetTypeString() { return "ParticleRenderer"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Marks the layout whose last field is a column count; the current renderer writes version
        // 2 and ends in a nested sheet record.
        transfer.SetVersion(1);
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Transfer(m_CastShadows, "m_CastShadows");
        transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows");
        transfer.Transfer(m_LightmapIndex, "m_LightmapIndex");
        transfer.Transfer(m_Materials, "m_Materials");
        transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset");
        transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
        transfer.Transfer(m_StretchParticles, "m_StretchParticles");
        transfer.Transfer(m_LengthScale, "m_LengthScale");
        transfer.Transfer(m_VelocityScale, "m_VelocityScale");
        transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
        transfer.Transfer(m_HeightCurve, "m_HeightCurve");
        transfer.Transfer(m_WidthCurve, "m_WidthCurve");
        transfer.Transfer(m_RotationCurve, "m_RotationCurve");
        // Stands where version 2 has "UV Animation". The fields before it have the same names in
        // both versions, so this is the one that needs converting.
        transfer.Transfer(m_AnimatedTextureCount, "m_AnimatedTextureCount");
    }
};

// Adds a hand-laid record under its own tree, in the file's byte order.
template <class T>
void AddRawParticleRecord(AssetFileWriter& writer, T& data, SInt32 fileID, int classID, SInt32 typeID, bool bigEndian)
{
    // The tree is needed twice: the byte swap uses it to find where each field begins and how wide
    // it is, and the file stores it as the description of the record.
    TypeTree tree = SerializeTest::BuildTree(data);
    std::vector<UInt8> bytes = SerializeTest::WriteToBytes(data);
    if (bigEndian)
    {
        // A failed assertion returns from this helper alone. The calling test carries on and
        // builds its file without the record.
        ASSERT_TRUE(SwapStreamToBigEndian(tree, bytes));
    }
    // Each old layout needs a type ID of its own, because the same file also holds current records
    // of the same class under a different tree. The class ID passed below says which component to
    // create, the type ID which tree describes its bytes.
    writer.SetType(typeID, tree);
    writer.AddRawObject(fileID, SInt16(classID), typeID, bytes);
}

// Looks at direct children only, not at deeper levels, and gives null when no name matches. The
// result points into the given tree, so it is good only until that tree is destroyed or generated
// anew.
const TypeTree* FindField(const TypeTree& node, const std::string& name)
{
    for (const TypeTree& child : node.m_Children)
        if (child.m_Name == name)
            return &child;
    return nullptr;
}

// Makes a component that belongs to no game object and has its default settings from Reset. The
// caller owns it, which is why the tests pass the result straight to Keep. The static cast is
// sound because the class ID comes from T itself.
template <class T>
T* NewDetached()
{
    T* object = static_cast<T*>(Object::Produce(T::GetClassIDStatic()));
    object->Reset();
    return object;
}
}

// The parameter is whether the asset file is big-endian. Only the TEST_P test may call GetParam;
// the TEST_F tests share the fixture but run once and have no parameter.
class ParticleStoredForm : public testing::TestWithParam<bool>, protected ParticleFrames
{
protected:
    // Each test gets a new manager, made before the test creates or reads an object.
    void SetUp() override { m_Manager.reset(new PathNamePersistentManager(0, 2)); }
    void TearDown() override
    {
        // Destroys the kept objects last to first, while the manager still exists. The index is
        // compared before it is decremented: three objects are visited as 2, 1, 0, and an empty
        // list skips the loop without the unsigned index wrapping into it.
        for (size_t i = m_Kept.size(); i-- > 0;)
            DestroyObject(Object::IDToPointer(m_Kept[i]));
        m_Manager.reset();
    }

    // Hands the object to TearDown for destruction and returns the same pointer, so it can wrap
    // the expression that creates the object. The pointer must not be null, since its instance ID
    // is read at once.
    template <class T>
    T* Keep(T* object)
    {
        m_Kept.push_back(object->GetInstanceID());
        return object;
    }

    // Reads and awakes the record as a level load does.
    template <class T>
    T* Read(SerializedFile& file, SInt32 fileID)
    {
        // Null when the file yields no object or one of another class. The expectation below
        // records the failure but does not stop the test, so callers have to check the result
        // before using it.
        T* object = dynamic_cast<T*>(file.ReadObject(fileID, 0, kCreateObjectDefault));
        EXPECT_NE(object, nullptr) << "file ID " << fileID;
        if (object != nullptr)
        {
            // Registered before it awakes, so TearDown already knows the object when its loading
            // code runs. Awaking is part of what the tests rely on: the renderer's frame table is
            // expected without a call to GenerateUVFrames.
            Keep(object);
            object->AwakeFromLoad(kDidLoadFromDisk);
        }
        return object;
    }

    std::unique_ptr<PathNamePersistentManager> m_Manager;
    // Instance IDs rather than pointers; TearDown looks each object up again when it destroys it.
    std::vector<int> m_Kept;
};

// Generates the tree of each component and compares names, types and flags in order. Stored files
// depend on this order, so a failure here means that the layout has changed and needs a new
// version or a conversion.
TEST_F(ParticleStoredForm, TheTreesListTheFieldsInStoredOrder)
{
    using CameraTest::StoredField;
    EllipsoidParticleEmitter* emitter = Keep(NewDetached<EllipsoidParticleEmitter>());
    TypeTree tree;
    GenerateTypeTree(*emitter, tree);
    EXPECT_EQ(tree.m_Type, "EllipsoidParticleEmitter");
    EXPECT_EQ(tree.m_Version, 2);
    CameraTest::ExpectStoredFields(tree, {
        {"m_GameObject", "PPtr<GameObject>", -1},
        {"m_Emit", "bool", kDontAnimate | kAlignBytesFlag},
        {"minSize", "float", kDontAnimate},
        {"maxSize", "float", kDontAnimate},
        {"minEnergy", "float", kDontAnimate},
        {"maxEnergy", "float", kDontAnimate},
        {"minEmission", "float", kDontAnimate},
        {"maxEmission", "float", kDontAnimate},
        {"worldVelocity", "Vector3f", kDontAnimate},
        {"localVelocity", "Vector3f", kDontAnimate},
        {"rndVelocity", "Vector3f", kDontAnimate},
        {"emitterVelocityScale", "float", 0},
        {"tangentVelocity", "Vector3f", 0},
        {"Simulate in Worldspace?", "bool", 0},
        {"m_OneShot", "bool", 0},
        {"m_Ellipsoid", "Vector3f", kDontAnimate},
        {"m_MinEmitterRange", "float", 0},
    });
    // No padding after the two last flags: the ellipsoid follows at once. The reference takes 8
    // bytes, the first flag 4 with its padding.
    EXPECT_EQ(WriteObjectToBytes(*emitter).size(), size_t(8 + 4 + 6 * 4 + 3 * 12 + 4 + 12 + 2 + 12 + 4));

    ParticleAnimator* animator = Keep(NewDetached<ParticleAnimator>());
    // The same tree variable is filled again for each component. The list below starts over at
    // m_GameObject, so generating has to replace the old content and not append to it.
    GenerateTypeTree(*animator, tree);
    EXPECT_EQ(tree.m_Type, "ParticleAnimator");
    // The five colours are stored as five separate fields with the index in their names, not as an
    // array, so each one carries these flags.
    const int color = kDontAnimate | kColorRGBA32Meta;
    CameraTest::ExpectStoredFields(tree, {
        {"m_GameObject", "PPtr<GameObject>", -1},
        {"Does Animate Color?", "bool", kAlignBytesFlag},
        {"colorAnimation[0]", "ColorRGBA", color},
        {"colorAnimation[1]", "ColorRGBA", color},
        {"colorAnimation[2]", "ColorRGBA", color},
        {"colorAnimation[3]", "ColorRGBA", color},
        {"colorAnimation[4]", "ColorRGBA", color},
        {"worldRotationAxis", "Vector3f", 0},
        {"localRotationAxis", "Vector3f", 0},
        {"sizeGrow", "float", kDontAnimate},
        {"rndForce", "Vector3f", kDontAnimate},
        {"force", "Vector3f", kDontAnimate},
        {"damping", "float", kDontAnimate},
        {"stopSimulation", "bool", kHideInEditorMask},
        {"autodestruct", "bool", 0},
    });

    ParticleRenderer* renderer = Keep(NewDetached<ParticleRenderer>());
    GenerateTypeTree(*renderer, tree);
    EXPECT_EQ(tree.m_Type, "ParticleRenderer");
    EXPECT_EQ(tree.m_Version, 2);
    CameraTest::ExpectStoredFields(tree, {
        {"m_GameObject", "PPtr<GameObject>", -1},
        {"m_Enabled", "bool", -1},
        {"m_CastShadows", "bool", -1},
        {"m_ReceiveShadows", "bool", -1},
        {"m_LightmapIndex", "UInt8", -1},
        {"m_Materials", "vector", -1},
        {"m_LightmapTilingOffset", "Vector3f", -1},
        {"m_CameraVelocityScale", "float", 0},
        {"m_StretchParticles", "int", kDontAnimate},
        {"m_LengthScale", "float", kDontAnimate},
        {"m_VelocityScale", "float", 0},
        {"m_MaxParticleSize", "float", 0},
        {"m_HeightCurve", "AnimationCurve", kHideInEditorMask},
        {"m_WidthCurve", "AnimationCurve", kHideInEditorMask},
        {"m_RotationCurve", "AnimationCurve", kHideInEditorMask},
        {"UV Animation", "UVAnimation", 0},
    });
    // Points into the tree generated last, the renderer's. The sheet is a nested record, so the
    // list above sees it as one field and its own three fields are checked separately.
    const TypeTree* sheet = FindField(tree, "UV Animation");
    ASSERT_NE(sheet, nullptr);
    CameraTest::ExpectStoredFields(*sheet, {{"x Tile", "int", 0}, {"y Tile", "int", 0}, {"cycles", "float", 0}});
}

// Writes three current objects and two version 1 records into one file, reads all five back as new
// objects and compares them. The source objects stay alive beside the read ones, so a value can
// only arrive through the file.
TEST_P(ParticleStoredForm, EveryVersionLoadsFromAnAssetFile)
{
    const bool bigEndian = GetParam();
    EllipsoidParticleEmitter* emitter = Keep(NewDetached<EllipsoidParticleEmitter>());
    emitter->SetMinSize(0.3f);
    emitter->SetMaxEnergy(7.0f);
    emitter->SetRndVelocity(Vector3f(1.0f, 2.0f, 3.0f));
    emitter->SetEmitterVelocityScale(0.75f);
    emitter->SetTangentVelocity(Vector3f(0.0f, 0.0f, 9.0f));
    emitter->SetUseWorldSpace(false);
    emitter->SetOneShot(true);
    emitter->SetEllipsoid(Vector3f(4.0f, 5.0f, 6.0f));
    emitter->SetMinEmitterRange(0.25f);
    ParticleAnimator* animator = Keep(NewDetached<ParticleAnimator>());
    // The colours are stored with 8 bits per channel. Components of 0 and 1 survive that exactly,
    // which lets the test compare with equality; 0.5 would fall between the steps 127 and 128.
    const ColorRGBAf keys[5] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 1), ColorRGBAf(1, 1, 0, 1), ColorRGBAf(0, 1, 1, 0)};
    animator->SetColorAnimation(keys);
    animator->SetForce(Vector3f(0.0f, -9.0f, 0.0f));
    animator->SetDamping(0.5f);
    animator->SetStopSimulation(true);
    // The record has room for one flag, on or off. This third state is written as on, and the fact
    // that particles existed is lost on the way.
    animator->SetAutodestructState(ParticleAnimator::kAutodestructHadParticles);
    ParticleRenderer* renderer = Keep(NewDetached<ParticleRenderer>());
    renderer->SetRenderMode(ParticleRenderer::kStretched);
    renderer->SetCameraVelocityScale(0.5f);
    renderer->SetLengthScale(3.0f);
    AnimationCurve width;
    width.AddKey(KeyframeTpl<float>(0.0f, 1.0f));
    width.AddKey(KeyframeTpl<float>(1.0f, 4.0f));
    renderer->SetWidthCurve(width);
    UVAnimation sheet;
    // 2 by 3 tiles make the 6 frames expected after loading. The version 1 sheet also has 6, so
    // there it is the tile counts, 6 and 1, that show the conversion.
    sheet.xTile = 2;
    sheet.yTile = 3;
    sheet.cycles = 2.0f;
    renderer->SetUVAnimation(sheet);
    OldEllipsoidEmitter oldEmitter;
    OldParticleRenderer oldRenderer;

    // Declared outside the block and before the file that reads from it, so the buffer outlives
    // both the writer and the file.
    std::vector<UInt8> bytes;
    {
        // The flag sets the byte order of the file. The two raw records below receive it as well,
        // because they are laid out by hand and have to match.
        AssetFileWriter writer("Assets/particles", SerializedFile::kCurrentFormatVersion, bigEndian);
        writer.AddObject(*emitter, 2);
        writer.AddObject(*animator, 3);
        writer.AddObject(*renderer, 4);
        AddRawParticleRecord(writer, oldEmitter, 5, ClassID(EllipsoidParticleEmitter), 100, bigEndian);
        AddRawParticleRecord(writer, oldRenderer, 6, ClassID(ParticleRenderer), 101, bigEndian);
        bytes = writer.Build();
    }
    SerializedFile file;
    ASSERT_TRUE(file.InitializeMemory("Assets/particles", bytes.data(), int(bytes.size()), 0));
    // Starts after the file is opened, so what it counts comes from reading and awaking the
    // objects.
    LogCapture log;

    EllipsoidParticleEmitter* v2 = Read<EllipsoidParticleEmitter>(file, 2);
    ASSERT_NE(v2, nullptr);
    EXPECT_EQ(v2->GetMinSize(), 0.3f);
    EXPECT_EQ(v2->GetMaxEnergy(), 7.0f);
    EXPECT_EQ(v2->GetRndVelocity(), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(v2->GetEmitterVelocityScale(), 0.75f);
    EXPECT_EQ(v2->GetTangentVelocity(), Vector3f(0.0f, 0.0f, 9.0f));
    EXPECT_FALSE(v2->GetUseWorldSpace());
    EXPECT_TRUE(v2->GetOneShot());
    EXPECT_EQ(v2->GetEllipsoid(), Vector3f(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(v2->GetMinEmitterRange(), 0.25f);

    ParticleAnimator* readAnimator = Read<ParticleAnimator>(file, 3);
    ASSERT_NE(readAnimator, nullptr);
    ColorRGBAf readKeys[5];
    readAnimator->GetColorAnimation(readKeys);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(readKeys[i], keys[i]) << i;
    EXPECT_EQ(readAnimator->GetForce(), Vector3f(0.0f, -9.0f, 0.0f));
    EXPECT_EQ(readAnimator->GetDamping(), 0.5f);
    EXPECT_TRUE(readAnimator->GetStopSimulation());
    // The stored flag arms a fresh animator.
    EXPECT_EQ(readAnimator->GetAutodestructState(), int(ParticleAnimator::kAutodestructArmed));

    ParticleRenderer* v2Renderer = Read<ParticleRenderer>(file, 4);
    ASSERT_NE(v2Renderer, nullptr);
    EXPECT_EQ(v2Renderer->GetRenderMode(), int(ParticleRenderer::kStretched));
    EXPECT_EQ(v2Renderer->GetCameraVelocityScale(), 0.5f);
    EXPECT_EQ(v2Renderer->GetLengthScale(), 3.0f);
    ASSERT_EQ(v2Renderer->GetWidthCurve().GetKeyCount(), 2);
    EXPECT_EQ(v2Renderer->GetWidthCurve().GetKey(1).value, 4.0f);
    EXPECT_EQ(v2Renderer->GetUVAnimation().xTile, 2);
    EXPECT_EQ(v2Renderer->GetUVAnimation().yTile, 3);
    EXPECT_EQ(v2Renderer->GetUVAnimation().cycles, 2.0f);
    // Awoken, it has its frame table.
    EXPECT_EQ(v2Renderer->GetNumUVFrames(), 6);

    // Version 1: the emitter's own velocity share was kept 40 times larger.
    EllipsoidParticleEmitter* v1 = Read<EllipsoidParticleEmitter>(file, 5);
    ASSERT_NE(v1, nullptr);
    // 2 / 40 = 0.05. The conversion rounds, so this comparison allows a few units in the last
    // place, while values that are merely copied are compared exactly.
    EXPECT_FLOAT_EQ(v1->GetEmitterVelocityScale(), 0.05f);
    EXPECT_EQ(v1->GetMaxEmission(), 10.0f);
    EXPECT_EQ(v1->GetLocalVelocity(), Vector3f(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(v1->GetEllipsoid(), Vector3f(2.0f, 3.0f, 4.0f));
    EXPECT_TRUE(v1->GetOneShot());

    // ... and the renderer's sheet was a count of columns.
    ParticleRenderer* v1Renderer = Read<ParticleRenderer>(file, 6);
    ASSERT_NE(v1Renderer, nullptr);
    EXPECT_EQ(v1Renderer->GetUVAnimation().xTile, 6);
    EXPECT_EQ(v1Renderer->GetUVAnimation().yTile, 1);
    EXPECT_EQ(v1Renderer->GetUVAnimation().cycles, 1.0f);
    EXPECT_EQ(v1Renderer->GetNumUVFrames(), 6);
    EXPECT_EQ(v1Renderer->GetRenderMode(), int(ParticleRenderer::kStretched));
    EXPECT_EQ(v1Renderer->GetMaxParticleSize(), 0.5f);
    // Reading old layouts must not log anything. The message is evaluated only when the check
    // fails, and then there is at least one line, so the index 0 is valid.
    EXPECT_EQ(log.Count(), 0u) << log.Messages()[0];
}

// Runs the TEST_P test once per byte order. The names replace the default suffixes 0 and 1, so a
// failure shows which order broke.
INSTANTIATE_TEST_SUITE_P(ByteOrders, ParticleStoredForm, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "BigEndian" : "LittleEndian"; });

// Reads the stored flag over an animator that already has a state, where the asset file test reads
// into a new one. On keeps a state that remembers particles and otherwise arms; off clears
// whatever was there.
TEST_F(ParticleStoredForm, TheStoredAutodestructFlagArmsWithoutForgettingThatParticlesExisted)
{
    struct Case
    {
        int before;
        bool stored;
        int after;
    };
    const Case cases[] = {
        {ParticleAnimator::kAutodestructOff, true, ParticleAnimator::kAutodestructArmed},
        {ParticleAnimator::kAutodestructArmed, true, ParticleAnimator::kAutodestructArmed},
        {ParticleAnimator::kAutodestructHadParticles, true, ParticleAnimator::kAutodestructHadParticles},
        {ParticleAnimator::kAutodestructHadParticles, false, ParticleAnimator::kAutodestructOff},
        {ParticleAnimator::kAutodestructArmed, false, ParticleAnimator::kAutodestructOff},
    };
    ParticleAnimator* source = Keep(NewDetached<ParticleAnimator>());
    ParticleAnimator* target = Keep(NewDetached<ParticleAnimator>());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.before << (c.stored ? " reading true" : " reading false"));
        source->SetAutodestructState(c.stored ? ParticleAnimator::kAutodestructArmed : ParticleAnimator::kAutodestructOff);
        // The two animators are reused for every case, so the state has to be set again before
        // each read; otherwise the result of the previous case would be the starting point.
        target->SetAutodestructState(c.before);
        ReadObjectFromBytes(*target, WriteObjectToBytes(*source));
        EXPECT_EQ(target->GetAutodestructState(), c.after);
    }
}

// Stores bad numbers in all three components and expects each to load in a usable state, with the
// bad values replaced, their neighbours kept and the log naming what was changed.
TEST_F(ParticleStoredForm, StoredSettingsThatAreNotFiniteActAsZeroWithOneLineNamingTheComponent)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EllipsoidParticleEmitter* emitter = Keep(NewDetached<EllipsoidParticleEmitter>());
    emitter->SetMinSize(nan);
    emitter->SetMaxEnergy(inf);
    // Only the middle component is bad. It alone has to become 0, giving (1, 0, 2), while the
    // vector still counts as one field in the message.
    emitter->SetRndVelocity(Vector3f(1.0f, -inf, 2.0f));
    emitter->SetEllipsoid(Vector3f(nan, 1.0f, 1.0f));
    ParticleAnimator* animator = Keep(NewDetached<ParticleAnimator>());
    animator->SetDamping(nan);
    ParticleRenderer* renderer = Keep(NewDetached<ParticleRenderer>());
    renderer->SetLengthScale(-inf);
    AnimationCurve broken;
    broken.AddKey(KeyframeTpl<float>(0.0f, 1.0f));
    // One bad value among two keys is enough to lose the whole curve: a key replaced by 0 would
    // change its shape without notice.
    broken.AddKey(KeyframeTpl<float>(1.0f, nan));
    renderer->SetHeightCurve(broken);
    AnimationCurve unsorted;
    unsorted.AddKey(KeyframeTpl<float>(0.0f, 1.0f));
    unsorted.AddKey(KeyframeTpl<float>(1.0f, 2.0f));
    // Swaps the keys in place, so the stored curve has time 1 before time 0 however AddKey orders
    // what it is given.
    std::swap(unsorted.GetKey(0), unsorted.GetKey(1));
    renderer->SetRotationCurve(unsorted);

    std::vector<UInt8> bytes;
    {
        AssetFileWriter writer("Assets/broken particles");
        writer.AddObject(*emitter, 2);
        writer.AddObject(*animator, 3);
        writer.AddObject(*renderer, 4);
        bytes = writer.Build();
    }
    SerializedFile file;
    ASSERT_TRUE(file.InitializeMemory("Assets/broken particles", bytes.data(), int(bytes.size()), 0));
    LogCapture log;
    // The reading order, emitter, animator, renderer, fixes the order of the log lines checked
    // below.
    EllipsoidParticleEmitter* readEmitter = Read<EllipsoidParticleEmitter>(file, 2);
    ParticleAnimator* readAnimator = Read<ParticleAnimator>(file, 3);
    ParticleRenderer* readRenderer = Read<ParticleRenderer>(file, 4);
    ASSERT_TRUE(readEmitter != nullptr && readAnimator != nullptr && readRenderer != nullptr);

    EXPECT_EQ(readEmitter->GetMinSize(), 0.0f);
    EXPECT_EQ(readEmitter->GetMaxEnergy(), 0.0f);
    EXPECT_EQ(readEmitter->GetRndVelocity(), Vector3f(1.0f, 0.0f, 2.0f));
    EXPECT_EQ(readEmitter->GetEllipsoid(), Vector3f(0.0f, 1.0f, 1.0f));
    // Not set by this test, so 0.1 is the default from Reset. It shows that a good field beside
    // the bad ones is left alone.
    EXPECT_EQ(readEmitter->GetMaxSize(), 0.1f);
    EXPECT_EQ(readAnimator->GetDamping(), 0.0f);
    EXPECT_EQ(readRenderer->GetLengthScale(), 0.0f);
    // A curve with a key that is not a number is dropped; keys out of order are sorted.
    EXPECT_EQ(readRenderer->GetHeightCurve().GetKeyCount(), 0);
    ASSERT_EQ(readRenderer->GetRotationCurve().GetKeyCount(), 2);
    EXPECT_EQ(readRenderer->GetRotationCurve().GetKey(0).time, 0.0f);

    const std::vector<std::string> lines = log.Messages();
    // One line per component for its bad numbers, however many fields it names, makes three; the
    // dropped height curve adds the fourth. Sorting the rotation curve is silent. The assertion
    // also guards the indexing below.
    ASSERT_EQ(lines.size(), 4u);
    // The fields appear in stored order and the wording turns plural with more than one. A
    // component without a game object is named by its class.
    EXPECT_EQ(lines[0], "Particle emitter 'EllipsoidParticleEmitter': minSize, maxEnergy, rndVelocity, m_Ellipsoid are not a finite number "
                        "and act as 0");
    EXPECT_EQ(lines[1], "Particle animator 'ParticleAnimator': damping is not a finite number and acts as 0");
    EXPECT_EQ(lines[2], "Particle renderer 'ParticleRenderer': m_LengthScale is not a finite number and acts as 0");
    // Compares only up to the colon, which leaves the wording of the reason free to change.
    EXPECT_NE(lines[3].find("Particle renderer 'ParticleRenderer': its height curve is dropped: "), std::string::npos) << lines[3];

    // The system runs on what was kept.
    readEmitter->Emit(10u);
    // No frame is stepped in between, so this is the number Emit added, even though the longest
    // life now reads 0.
    EXPECT_EQ(readEmitter->GetParticleCount(), 10);
}
