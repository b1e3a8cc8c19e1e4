#pragma once
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Misc/LineBuilder.h"

#include <vector>

// Draws a polyline as a camera-facing strip, its points in world space or in the space of its
// transform; scripts set the points, the widths and the colours.
class LineRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(LineRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit LineRenderer(ObjectCreationMode mode);

    // Files of older builds name the world-space switch "m_WorldSpace".
    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Its awakening turns every stored setting that is no finite number into 0, with one line.
    bool ChecksStoredNumbersWhenAwoken() const override { return true; }
    void GetWorldAABB(AABB& result) override;
    void GetLocalAABB(AABB& result) override;
    void UpdateRenderer() override;
    void Render(int subsetIndex) override;

    // A bad index logs and stores nothing; a point that is not a finite number is refused.
    void SetPosition(int index, const Vector3f& position);
    // New points start at the origin; the line shows only with more than one point.
    void SetVertexCount(int count);
    void SetUseWorldSpace(bool worldSpace);
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    // Widths as scripts set them: the bounds are marked stale, the renderer is not queued.
    void SetWidth(float startWidth, float endWidth);
    void SetColors(const ColorRGBA32& startColor, const ColorRGBA32& endColor);

    const std::vector<Vector3f>& GetPositions() const { return m_Positions; }
    const LineParameters& GetParameters() const { return m_Parameters; }
    bool GetLineBoundsDirty() const { return m_BoundsDirty; }

private:
    // Loaded points and widths that are not finite numbers are dropped or act as 0 (logged).
    void CheckStoredValues();

    // The world-space copy of the points during a draw, shared by every line.
    static std::vector<Vector3f> s_InVerts;

    bool m_BoundsDirty;
    bool m_UseWorldSpace;
    LineParameters m_Parameters;
    std::vector<Vector3f> m_Positions;
};
