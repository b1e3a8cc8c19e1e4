#pragma once
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Misc/LineBuilder.h"

#include <deque>
#include <vector>

// Five colour keys, from a trail's object (0) to its tail (4).
struct TrailGradient
{
    ColorRGBA32 m_Color[5];

    static const char* GetTypeString() { return "Gradient"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Color[0], "m_Color[0]");
        transfer.Transfer(m_Color[1], "m_Color[1]");
        transfer.Transfer(m_Color[2], "m_Color[2]");
        transfer.Transfer(m_Color[3], "m_Color[3]");
        transfer.Transfer(m_Color[4], "m_Color[4]");
    }
};

// Leaves a fading ribbon behind its moving object: each frame the transform has moved far enough
// it records the position with the time, drops points older than its lifetime, and draws from
// the object back to the oldest point as a camera-facing strip. It can destroy its game object
// once the trail has run out.
class TrailRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(TrailRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Autodestruct: off; armed; armed and the trail has had more than 2 points since.
    enum
    {
        kAutodestructOff = 0,
        kAutodestructArmed = 1,
        kAutodestructHadPoints = 2,
    };

    explicit TrailRenderer(ObjectCreationMode mode);

    // Registers the class's message handlers.
    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Its awakening turns every stored setting that is no finite number into 0, with one line.
    bool ChecksStoredNumbersWhenAwoken() const override { return true; }
    void GetWorldAABB(AABB& result) override;
    void GetLocalAABB(AABB& result) override;
    void FillSceneInfo(RendererNode* node, SceneSlot* slot, int flags) override;
    // The trail's frame: old points out, the transform's new position in, visibility and
    // autodestruct; it keeps itself queued for the next frame.
    void UpdateRenderer() override;
    void Render(int subsetIndex) override;

    void TransformChanged(int mask);

    float GetTime() const { return m_Time; }
    void SetTime(float time);
    float GetStartWidth() const { return m_Parameters.startWidth; }
    void SetStartWidth(float width);
    float GetEndWidth() const { return m_Parameters.endWidth; }
    void SetEndWidth(float width);
    float GetMinVertexDistance() const { return m_MinVertexDistance; }
    void SetMinVertexDistance(float distance) { m_MinVertexDistance = distance; }
    const ColorRGBA32* GetColors() const { return m_Colors.m_Color; }
    void SetColors(const ColorRGBA32* colors);
    int GetAutodestructState() const { return m_AutodestructState; }
    // Scripts' switch: on arms (again), off disarms.
    void SetAutodestruct(bool autodestruct);

    // Newest first, with the times they were recorded.
    const std::deque<Vector3f>& GetPoints() const { return m_Points; }
    const std::deque<float>& GetTimeStamps() const { return m_TimeStamps; }

private:
    // The points of the trail being drawn, newest first.
    static std::vector<Vector3f> s_InVerts;

    bool m_TransformChanged;
    LineParameters m_Parameters;
    std::deque<Vector3f> m_Points;
    std::deque<float> m_TimeStamps;
    float m_Time;
    float m_MinVertexDistance;
    TrailGradient m_Colors;
    AABB m_Bounds;
    int m_AutodestructState;
};
