#pragma once
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Utilities/Rect.h"

#include <vector>

class Camera;
class ParticleEmitter;

// A texture sheet played over a particle's life.
struct UVAnimation
{
    int xTile = 1;
    int yTile = 1;
    // Times the sheet is played over the emitter's longest life.
    float cycles = 1.0f;

    static const char* GetTypeString() { return "UVAnimation"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(xTile, "x Tile");
        transfer.Transfer(yTile, "y Tile");
        transfer.Transfer(cycles, "cycles");
    }
};

// Draws the particles of the emitter on its game object: each camera that draws it gets one quad
// a particle built on the CPU in camera space (facing the camera, stretched along the velocity or
// lying in a fixed orientation), with a texture-sheet frame picked by the life left, all in one
// chunk of the device's dynamic buffer. It hides while the emitter has no particles.
class ParticleRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(ParticleRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum RenderMode
    {
        kBillboard = 0,
        // From the particle to a point ahead of it along its velocity.
        kForwardStreak = 1,
        // Billboards, the emitter's particles sorted back to front for the camera first.
        kSortedBillboard = 2,
        // From the particle back along its velocity, perspective-correct; the bounds include it.
        kStretched = 3,
        // In the world X-Z plane.
        kHorizontalBillboard = 4,
        // Upright, turned toward the camera's forward direction about the world Y axis.
        kVerticalBillboard = 5,
    };

    explicit ParticleRenderer(ObjectCreationMode mode);
    ~ParticleRenderer() override;

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Its awakening turns every stored setting that is no finite number into 0, with one line.
    bool ChecksStoredNumbersWhenAwoken() const override { return true; }
    void Activate() override;

    void GetWorldAABB(AABB& result) override;
    void GetLocalAABB(AABB& result) override;
    void FillSceneInfo(RendererNode* node, SceneSlot* slot, int flags) override;
    void UpdateRenderer() override;
    void Render(int subsetIndex) override;

    // The emitter's frame step: queues the renderer's update for this frame.
    void UpdateParticleRenderer() { UpdateManagerState(true); }

    // Rebuilds the frame table from the tiles (a single tile: the whole texture, no table).
    void GenerateUVFrames();
    // The frame table replaced by a copy of these rectangles.
    void SetUVFrames(const Rectf* frames, int count);
    int GetNumUVFrames() const { return m_NumUVFrames; }
    const Rectf* GetUVFrames() const { return m_UVFrames.data(); }

    const AnimationCurve& GetWidthCurve() const { return m_WidthCurve; }
    const AnimationCurve& GetHeightCurve() const { return m_HeightCurve; }
    const AnimationCurve& GetRotationCurve() const { return m_RotationCurve; }
    void SetWidthCurve(const AnimationCurve& curve);
    void SetHeightCurve(const AnimationCurve& curve);
    void SetRotationCurve(const AnimationCurve& curve);

    int GetRenderMode() const { return m_StretchParticles; }
    void SetRenderMode(int mode) { m_StretchParticles = mode; }
    float GetLengthScale() const { return m_LengthScale; }
    void SetLengthScale(float scale) { m_LengthScale = scale; }
    float GetVelocityScale() const { return m_VelocityScale; }
    void SetVelocityScale(float scale) { m_VelocityScale = scale; }
    float GetCameraVelocityScale() const { return m_CameraVelocityScale; }
    void SetCameraVelocityScale(float scale) { m_CameraVelocityScale = scale; }
    float GetMaxParticleSize() const { return m_MaxParticleSize; }
    void SetMaxParticleSize(float size) { m_MaxParticleSize = size; }
    // The tiles and cycles of the sheet; the frame table follows at the next GenerateUVFrames.
    const UVAnimation& GetUVAnimation() const { return m_UVAnimation; }
    void SetUVAnimation(const UVAnimation& animation) { m_UVAnimation = animation; }

private:
    // The emitter's box in simulation space, stretched and widened as drawn; false without an
    // emitter.
    bool GetSimulationBounds(const ParticleEmitter& emitter, AABB& result) const;
    // Fills 4 vertices a particle, in camera space for the camera; a mode without a drawing of
    // its own draws billboards (reported once).
    void BuildQuads(ParticleEmitter& emitter, const Camera& camera, void* vertices);
    // A stored curve with a key that is not a finite number is dropped (logged); keys out of
    // order are sorted.
    void CheckStoredCurve(AnimationCurve& curve, const char* name);

    int m_StretchParticles;
    float m_LengthScale;
    float m_VelocityScale;
    float m_MaxParticleSize;
    UVAnimation m_UVAnimation;
    float m_CameraVelocityScale;
    int m_NumUVFrames;
    std::vector<Rectf> m_UVFrames;
    AnimationCurve m_HeightCurve;
    AnimationCurve m_WidthCurve;
    AnimationCurve m_RotationCurve;
    // The depths of the sorted mode, kept to spare an allocation a frame.
    std::vector<float> m_SortDistances;
    bool m_ReportedUndefinedMode;
};
