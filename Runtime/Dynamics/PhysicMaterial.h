#pragma once
// The surface of colliders: frictions, bounciness, how two surfaces' values combine, and an
// optional second friction direction. Each material owns one material of the kit's active scene,
// whose index the shapes carry; the project's default material is mirrored into material 0.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Dynamics/PhysicsKit/KitTypes.h"
#include "Runtime/Utilities/Vector3.h"

class KitMaterial;

class PhysicMaterial : public NamedObject
{
    REGISTER_DERIVED_CLASS(PhysicMaterial, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit PhysicMaterial(ObjectCreationMode mode);
    ~PhysicMaterial() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    float GetDynamicFriction() const;
    void SetDynamicFriction(float friction);
    float GetStaticFriction() const;
    void SetStaticFriction(float friction);
    float GetBouncyness() const;
    void SetBouncyness(float bouncyness);
    int GetFrictionCombine() const;
    void SetFrictionCombine(int mode);
    int GetBounceCombine() const;
    void SetBounceCombine(int mode);
    float GetDynamicFriction2() const;
    void SetDynamicFriction2(float friction);
    float GetStaticFriction2() const;
    void SetStaticFriction2(float friction);
    // As set; the kit gets it normalised, or no second direction when it is shorter than 0.1.
    const Vector3f& GetFrictionDirection2() const { return m_FrictionDirection2; }
    void SetFrictionDirection2(const Vector3f& direction);
    void UpdateFrictionDirection2();

    // Copies every kit value of this material into the scene's material 0.
    void CopyMaterialToDefault();

    // The owner's private copy of a material: made once, then returned as is.
    static PhysicMaterial* GetInstantiatedMaterial(PhysicMaterial* material, Object& owner);
    int GetOwner() const { return m_Owner; }

    // The index shapes use; 0 while the material has no kit material.
    int GetMaterialIndex() const;
    KitMaterial* GetKitMaterial() const { return m_Material; }
    // The kit values, from the kit material or, while there is none, as kept for it.
    void SaveToDesc(KitMaterialDesc& desc) const;
    // Values the kit would refuse are logged with the material's name and leave it as it was.
    bool LoadFromDesc(const KitMaterialDesc& desc);

    // The physics manager moves materials to a new active scene: out of the old one with their
    // values kept, then into the new one under new indices.
    void ReleaseKitMaterial();
    void CreateKitMaterial();

private:
    bool IsDefaultMaterial() const;
    // After a change: mirrored into material 0 when this is the default material.
    void DidChange();

    Vector3f m_FrictionDirection2;
    KitMaterial* m_Material;
    // The values while there is no kit material.
    KitMaterialDesc m_Values;
    int m_Owner;
};
