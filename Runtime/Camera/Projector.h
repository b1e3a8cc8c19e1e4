#pragma once
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Camera/Renderable.h"
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Utilities/Matrix4x4.h"

namespace Halvo
{
class Material;
}

// Casts its material onto the scene like a slide projector: at queue 2501 of every camera, each
// renderer inside both its frustum and the camera's is drawn once more with the material, which
// receives "_Projector", "_ProjectorDistance" and "_ProjectorClip" mapping the renderer's
// vertices into the projector's space.
class Projector : public Behaviour, public Renderable
{
    REGISTER_DERIVED_CLASS(Projector, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kRenderQueue = 2501
    };

    explicit Projector(ObjectCreationMode mode);

    // Files of older builds spell the orthographic fields "m_IsOrthoGraphic" and "m_OrthoGraphicSize".
    static void InitializeClass();
    static void CleanupClass() {}

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // A projector whose stored planes, angle, aspect or size are no finite numbers projects
    // nothing, with one line.
    bool ChecksStoredNumbersWhenAwoken() const override { return true; }
    void AddToManager() override;
    void RemoveFromManager() override;

    Matrix4x4f CalculateProjectionMatrix() const;
    // The three matrices the material receives, before the renderer's object-to-world matrix:
    // texture space (0..1 across the frustum), the local depth over far, and the local depth
    // from near (0) to far (1).
    void CalculateMatrices(Matrix4x4f& projection, Matrix4x4f& distance, Matrix4x4f& clip) const;
    void RenderRenderable(int queue, Shader* replacement, const std::string& tag) override;

    float GetNearClipPlane() const { return m_NearClipPlane; }
    void SetNearClipPlane(float value);
    float GetFarClipPlane() const { return m_FarClipPlane; }
    void SetFarClipPlane(float value);
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float value);
    float GetAspectRatio() const { return m_AspectRatio; }
    void SetAspectRatio(float value);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool value);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float value);
    UInt32 GetIgnoreLayers() const { return m_IgnoreLayers.m_Bits; }
    void SetIgnoreLayers(UInt32 layers);
    Halvo::Material* GetMaterial() const;
    // Stores the reference only.
    void SetMaterial(Halvo::Material* material);
    PPtr<Halvo::Material> GetMaterialReference() const { return m_Material; }
    void SetMaterialReference(PPtr<Halvo::Material> material) { m_Material = material; }

    // Empty when the projector's frustum is one it can draw, else why it cannot.
    std::string FindFault() const;

private:
    float m_NearClipPlane;
    float m_FarClipPlane;
    float m_FieldOfView;
    float m_AspectRatio;
    bool m_Orthographic;
    float m_OrthographicSize;
    BitField m_IgnoreLayers;
    PPtr<Halvo::Material> m_Material;
};
