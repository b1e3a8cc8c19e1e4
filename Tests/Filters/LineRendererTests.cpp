// The line and trail renderers on the recording backend: the strips they hand the device, the
// points they keep, their bounds, visibility and a trail's autodestruct.
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/Utilities/MathUtility.h"
#include "Runtime/Utilities/Time.h"
#include "Tests/BaseClasses/Support/FrameServices.h"
#include "Tests/Camera/Support/CameraFixture.h"
#include "Tests/Filters/Support/ParticleTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneSupport.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace ParticleTest;

namespace
{
void ExpectNear(const Vector3f& actual, const Vector3f& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}
}

class StripRendering : public CameraTest::RecordingDeviceCameraFixture, protected ParticleFrames
{
protected:
    void SetUp() override
    {
        RecordingDeviceCameraFixture::SetUp();
        // At the origin looking along +z: a world point (x, y, z) is at (x, y, -z) in camera space.
        m_Eye = NewCamera("Eye");
        m_Render->SetCurrentCamera(m_Eye);
    }
    void TearDown() override
    {
        m_Render->SetCurrentCamera(nullptr);
        RecordingDeviceCameraFixture::TearDown();
    }

    // Renders and reads back the strip the chunk holds: empty when nothing was drawn.
    std::vector<StripVertex> Draw(LineRenderer& line) { return Draw(line, line.GetPositions().size()); }
    std::vector<StripVertex> Draw(TrailRenderer& trail) { return Draw(trail, trail.GetPoints().size()); }
    std::vector<StripVertex> Draw(Renderer& renderer, size_t points)
    {
        DynamicGLESVBO& chunks = static_cast<DynamicGLESVBO&>(GetGfxDevice().GetDynamicVBO());
        // A chunk of another layout first, so that a draw that writes nothing leaves nothing to read.
        void* vb = nullptr;
        void* ib = nullptr;
        if (chunks.GetChunk(1u << kShaderChannelVertex, 4, 0, DynamicVBO::kDrawQuads, &vb, &ib))
            chunks.ReleaseChunk(0, 0);
        renderer.Render(0);
        std::vector<StripVertex> vertices;
        if (chunks.GetStride() != sizeof(StripVertex))
            return vertices;
        const uint8_t* bytes = static_cast<const uint8_t*>(chunks.GetChannelPointer(kShaderChannelVertex));
        vertices.resize(points * 2);
        std::memcpy(vertices.data(), bytes, vertices.size() * sizeof(StripVertex));
        return vertices;
    }

    // The middle of each pair of strip vertices: the point as the camera sees it.
    static std::vector<Vector3f> Centres(const std::vector<StripVertex>& strip)
    {
        std::vector<Vector3f> centres;
        for (size_t i = 0; i + 1 < strip.size(); i += 2)
            centres.push_back((strip[i].position + strip[i + 1].position) * 0.5f);
        return centres;
    }

    LineRenderer& NewLine(const std::string& name)
    {
        return *NewGameObject(name, "LineRenderer").QueryComponent<LineRenderer>();
    }
    TrailRenderer& NewTrail(const std::string& name, const Vector3f& position)
    {
        Halvo::GameObject& gameObject = NewGameObject(name, "TrailRenderer");
        gameObject.QueryComponent<Transform>()->SetPosition(position);
        return *gameObject.QueryComponent<TrailRenderer>();
    }
    // One frame of the trail's clock and its update.
    void Frame(float deltaTime = kFrame)
    {
        Tick(deltaTime);
        Renderer::UpdateAllRenderers();
    }

    CameraTest::RecordingCamera* m_Eye = nullptr;
};

TEST_F(StripRendering, ALineShowsWithTwoPointsAndRefusesABadIndex)
{
    LineRenderer& line = NewLine("Line");
    // Reset's line: the origin to one unit ahead.
    ASSERT_EQ(line.GetPositions().size(), 2u);
    EXPECT_TRUE(line.GetVisible());

    line.SetVertexCount(1);
    EXPECT_FALSE(line.GetVisible());
    EXPECT_TRUE(Draw(line).empty());
    line.SetVertexCount(3);
    EXPECT_TRUE(line.GetVisible());
    // The new points start at the origin.
    EXPECT_EQ(line.GetPositions()[1], Vector3f::zero);
    EXPECT_EQ(line.GetPositions()[2], Vector3f::zero);

    line.SetPosition(0, Vector3f(0.0f, 0.0f, 5.0f));
    line.SetPosition(1, Vector3f(1.0f, 0.0f, 5.0f));
    line.SetPosition(2, Vector3f(1.0f, 1.0f, 5.0f));
    {
        LogCapture log;
        line.SetPosition(3, Vector3f(9.0f, 9.0f, 9.0f));
        line.SetPosition(-1, Vector3f(9.0f, 9.0f, 9.0f));
        EXPECT_EQ(log.CountContaining("LineRenderer.SetPosition index out of bounds!"), 2);
        line.SetPosition(1, Vector3f(std::nanf(""), 0.0f, 0.0f));
        EXPECT_TRUE(log.Contains("point 1 is not a finite number"));
        line.SetVertexCount(-1);
        EXPECT_EQ(log.Count(), 4u);
    }
    ASSERT_EQ(line.GetPositions().size(), 3u);
    EXPECT_EQ(line.GetPositions()[1], Vector3f(1.0f, 0.0f, 5.0f));

    const std::vector<StripVertex> strip = Draw(line);
    ASSERT_EQ(strip.size(), 6u);
    const std::vector<Vector3f> centres = Centres(strip);
    ExpectNear(centres[0], Vector3f(0.0f, 0.0f, -5.0f), "first");
    ExpectNear(centres[2], Vector3f(1.0f, 1.0f, -5.0f), "last");
}

TEST_F(StripRendering, ALocalLineFollowsItsTransformAndItsBoundsLeaveOutTheWidth)
{
    LineRenderer& line = NewLine("Local");
    Transform& transform = *line.QueryComponent<Transform>();
    line.SetUseWorldSpace(false);
    line.SetVertexCount(2);
    line.SetPosition(0, Vector3f(0.0f, 0.0f, 0.0f));
    line.SetPosition(1, Vector3f(1.0f, 0.0f, 0.0f));
    line.SetWidth(4.0f, 4.0f);
    transform.SetPosition(Vector3f(0.0f, 0.0f, 5.0f));
    transform.SetRotation(AxisAngleToQuaternion(Vector3f::zAxis, kPI / 2.0f));
    transform.SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));

    // One unit along the line's x is two along the world's y.
    std::vector<Vector3f> centres = Centres(Draw(line));
    ASSERT_EQ(centres.size(), 2u);
    ExpectNear(centres[0], Vector3f(0.0f, 0.0f, -5.0f), "start");
    ExpectNear(centres[1], Vector3f(0.0f, 2.0f, -5.0f), "end");

    AABB local;
    line.GetLocalAABB(local);
    ExpectNear(local.GetMin(), Vector3f(0.0f, 0.0f, 0.0f), "local min");
    ExpectNear(local.GetMax(), Vector3f(1.0f, 0.0f, 0.0f), "local max");
    AABB world;
    line.GetWorldAABB(world);
    ExpectNear(world.GetMin(), Vector3f(0.0f, 0.0f, 5.0f), "world min");
    ExpectNear(world.GetMax(), Vector3f(0.0f, 2.0f, 5.0f), "world max");

    // Back in world space the same points are world points, and the local box takes them in.
    line.SetUseWorldSpace(true);
    centres = Centres(Draw(line));
    ExpectNear(centres[1], Vector3f(1.0f, 0.0f, 0.0f), "world end");
    line.GetLocalAABB(local);
    // Into the line's frame: turned back a quarter, less its position, halved.
    ExpectNear(local.GetMin(), Vector3f(0.0f, -0.5f, -2.5f), "local min of world points");
    ExpectNear(local.GetMax(), Vector3f(0.0f, 0.0f, -2.5f), "local max of world points");
    line.GetWorldAABB(world);
    ExpectNear(world.GetMax(), Vector3f(1.0f, 0.0f, 0.0f), "world max of world points");

    // Colours set by scripts reach the strip; widths mark the bounds stale without queuing.
    line.SetColors(ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 0, 255, 255));
    const std::vector<StripVertex> strip = Draw(line);
    EXPECT_EQ(strip[0].color, ColorRGBA32(255, 0, 0, 255));
}

TEST_F(StripRendering, ATrailRecordsMovesFartherThanItsMinimumDistanceAndItsHeadFollowsExactly)
{
    TrailRenderer& trail = NewTrail("Trail", Vector3f(0.0f, 0.0f, 5.0f));
    Transform& transform = *trail.QueryComponent<Transform>();
    trail.SetMinVertexDistance(0.5f);
    Frame();
    ASSERT_EQ(trail.GetPoints().size(), 1u);
    EXPECT_FALSE(trail.GetVisible());

    // Steps of 0.2 along x: a point only once the object is more than 0.5 from the newest one.
    std::vector<size_t> counts;
    for (int i = 1; i <= 8; ++i)
    {
        transform.SetPosition(Vector3f(0.2f * float(i), 0.0f, 5.0f));
        Frame();
        counts.push_back(trail.GetPoints().size());
    }
    EXPECT_EQ(counts, (std::vector<size_t>{1, 1, 2, 2, 2, 3, 3, 3}));
    EXPECT_TRUE(trail.GetVisible());
    ASSERT_EQ(trail.GetTimeStamps().size(), 3u);
    EXPECT_GT(trail.GetTimeStamps()[0], trail.GetTimeStamps()[1]);
    ExpectNear(trail.GetPoints()[0], Vector3f(1.2f, 0.0f, 5.0f), "newest");

    // The head is where the object is now, not where the newest point was recorded.
    const std::vector<Vector3f> centres = Centres(Draw(trail));
    ASSERT_EQ(centres.size(), 3u);
    ExpectNear(centres[0], Vector3f(1.6f, 0.0f, -5.0f), "head");
    ExpectNear(centres[1], Vector3f(0.6f, 0.0f, -5.0f), "middle");
    ExpectNear(centres[2], Vector3f(0.0f, 0.0f, -5.0f), "tail");
    // The bounds take the drawn points in, widened by the larger width.
    AABB bounds;
    trail.GetWorldAABB(bounds);
    ExpectNear(bounds.GetMin(), Vector3f(-1.0f, -1.0f, 4.0f), "bounds min");
    ExpectNear(bounds.GetMax(), Vector3f(2.6f, 1.0f, 6.0f), "bounds max");
}

TEST_F(StripRendering, ATrailDropsOldPointsKeepsTwoHiddenAndRunsThroughItsFiveKeys)
{
    TrailRenderer& trail = NewTrail("Trail", Vector3f(0.0f, 0.0f, 5.0f));
    Transform& transform = *trail.QueryComponent<Transform>();
    trail.SetTime(1.0f);
    const ColorRGBA32 keys[5] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255), ColorRGBA32(0, 0, 255, 255),
        ColorRGBA32(255, 255, 0, 255), ColorRGBA32(0, 255, 255, 0)};
    trail.SetColors(keys);
    for (int i = 0; i < 5; ++i)
    {
        transform.SetPosition(Vector3f(float(i), 0.0f, 5.0f));
        Frame(0.25f);
    }
    ASSERT_EQ(trail.GetPoints().size(), 5u);
    // Five points: each point after the first blends the key before toward its own at 255.
    const std::vector<StripVertex> strip = Draw(trail);
    ASSERT_EQ(strip.size(), 10u);
    EXPECT_EQ(strip[0].color, keys[0]);
    EXPECT_EQ(strip[8].color, Lerp(keys[3], keys[4], 255u));

    // Without moving, points older than a second go as their time runs out; two are kept but
    // not shown.
    const size_t expected[] = {4, 3, 2, 1, 0};
    const bool shown[] = {true, true, false, false, false};
    for (int i = 0; i < 5; ++i)
    {
        Frame(0.25f);
        EXPECT_EQ(trail.GetPoints().size(), expected[i]) << "frame " << i;
        EXPECT_EQ(trail.GetVisible(), shown[i]) << "frame " << i;
    }
    EXPECT_TRUE(Draw(trail).empty());
}

TEST_F(StripRendering, ATrailDestroysItsObjectOnlyOnceItHasBeenATrailThatRanOut)
{
    ScopedManager<DelayedCallManager> calls(ManagerContext::kDelayedCallManager);
    struct Case
    {
        const char* what;
        bool armed;
        bool moves;
        bool playing;
        bool destroyed;
    };
    const Case cases[] = {
        {"armed, moved, ran out", true, true, true, true},
        {"off, moved, ran out", false, true, true, false},
        {"armed, never moved", true, false, true, false},
        {"armed, moved, ran out, world stopped", true, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TrailRenderer& trail = NewTrail(c.what, Vector3f(0.0f, 0.0f, 5.0f));
        trail.SetTime(0.5f);
        trail.SetAutodestruct(c.armed);
        const int id = trail.GetGameObjectPtr()->GetInstanceID();
        gIsWorldPlaying = c.playing;
        for (int i = 0; i < 60; ++i)
        {
            if (c.moves && i < 10)
                trail.QueryComponent<Transform>()->SetPosition(Vector3f(float(i), 0.0f, 5.0f));
            Frame();
            calls->Update(kRunDynamicFrameRate);
            if (Object::IDToPointer(id) == nullptr)
                break;
        }
        gIsWorldPlaying = true;
        EXPECT_EQ(Object::IDToPointer(id) == nullptr, c.destroyed);
    }
}

TEST_F(StripRendering, StoredFormsKeepTheirFieldsAndOldLinesLoadTheirWorldSpaceSwitch)
{
    LineRenderer& line = NewLine("Stored line");
    line.SetUseWorldSpace(false);
    line.SetWidth(0.5f, 2.0f);
    line.SetColors(ColorRGBA32(1, 2, 3, 4), ColorRGBA32(5, 6, 7, 8));
    line.SetVertexCount(3);
    line.SetPosition(2, Vector3f(1.0f, 2.0f, 3.0f));
    TypeTree tree;
    GenerateTypeTree(line, tree);
    ASSERT_GE(tree.m_Children.size(), 3u);
    auto field = tree.m_Children.end();
    std::advance(field, -3);
    EXPECT_EQ(field->m_Name, "m_Positions");
    EXPECT_EQ(field->m_Type, "vector");
    ++field;
    EXPECT_EQ(field->m_Name, "m_Parameters");
    EXPECT_EQ(field->m_Type, "LineParameters");
    std::vector<std::string> parameters;
    for (const TypeTree& child : field->m_Children)
        parameters.push_back(child.m_Name + ":" + child.m_Type);
    EXPECT_EQ(parameters, (std::vector<std::string>{"startWidth:float", "endWidth:float", "m_StartColor:ColorRGBA", "m_EndColor:ColorRGBA"}));
    ++field;
    EXPECT_EQ(field->m_Name, "m_UseWorldSpace");

    // Data of older builds names the switch "m_WorldSpace".
    field->m_Name = "m_WorldSpace";
    const std::vector<UInt8> bytes = WriteObjectToBytes(line);
    LineRenderer& old = NewLine("Old line");
    Halvo::GameObject* oldOwner = old.GetGameObjectPtr();
    SafeReadObjectFromBytes(old, tree, bytes);
    // The stream names the first line's game object: the copy stays with its own.
    old.SetGameObject(oldOwner);
    old.AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_FALSE(old.GetUseWorldSpace());
    EXPECT_EQ(old.GetPositions(), line.GetPositions());
    EXPECT_EQ(old.GetParameters().endWidth, 2.0f);
    EXPECT_EQ(old.GetParameters().m_EndColor, ColorRGBA32(5, 6, 7, 8));

    // A trail: five named keys, the switch stored as a flag that re-arms without forgetting.
    TrailRenderer& trail = NewTrail("Stored trail", Vector3f::zero);
    GenerateTypeTree(trail, tree);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name);
    ASSERT_GE(names.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(names.end() - 6, names.end()),
        (std::vector<std::string>{"m_Time", "m_StartWidth", "m_EndWidth", "m_Colors", "m_MinVertexDistance", "m_Autodestruct"}));
    std::vector<std::string> keys;
    for (const TypeTree& child : std::prev(tree.m_Children.end(), 3)->m_Children)
        keys.push_back(child.m_Name);
    EXPECT_EQ(keys, (std::vector<std::string>{"m_Color[0]", "m_Color[1]", "m_Color[2]", "m_Color[3]", "m_Color[4]"}));

    trail.SetAutodestruct(true);
    trail.SetTime(2.5f);
    TrailRenderer& copy = NewTrail("Copy", Vector3f::zero);
    Halvo::GameObject* copyOwner = copy.GetGameObjectPtr();
    ReadObjectFromBytes(copy, WriteObjectToBytes(trail));
    copy.SetGameObject(copyOwner);
    EXPECT_EQ(copy.GetAutodestructState(), TrailRenderer::kAutodestructArmed);
    EXPECT_EQ(copy.GetTime(), 2.5f);
    EXPECT_EQ(copy.GetColors()[4], ColorRGBA32(255, 255, 255, 0));

    // Stored values that are not finite numbers are dropped or act as 0, one line for each kind.
    line.SetVertexCount(2);
    line.SetPosition(0, Vector3f(1.0f, 1.0f, 1.0f));
    line.SetPosition(1, Vector3f(12345.0f, 1.0f, 1.0f));
    line.SetWidth(std::numeric_limits<float>::infinity(), 1.0f);
    std::vector<UInt8> stored = WriteObjectToBytes(line);
    // The sentinel x made not a number in the stream.
    const float sentinel = 12345.0f;
    const float nan = std::nanf("");
    bool replaced = false;
    for (size_t at = 0; at + 4 <= stored.size() && !replaced; ++at)
        if (std::memcmp(stored.data() + at, &sentinel, 4) == 0)
        {
            std::memcpy(stored.data() + at, &nan, 4);
            replaced = true;
        }
    ASSERT_TRUE(replaced);
    LineRenderer& damaged = NewLine("Damaged");
    Halvo::GameObject* damagedOwner = damaged.GetGameObjectPtr();
    LogCapture log;
    ReadObjectFromBytes(damaged, stored);
    damaged.SetGameObject(damagedOwner);
    damaged.AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(damaged.GetPositions(), (std::vector<Vector3f>{Vector3f(1.0f, 1.0f, 1.0f)}));
    EXPECT_EQ(damaged.GetParameters().startWidth, 0.0f);
    EXPECT_FALSE(damaged.GetVisible());
    EXPECT_EQ(log.Count(), 2u);
}
