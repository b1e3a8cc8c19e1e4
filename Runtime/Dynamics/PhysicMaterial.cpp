/*
 * Keeps a material's friction and bounce values in one of two homes: the kit material while there
 * is one, m_Values otherwise. SaveToDesc and LoadFromDesc hide which home is in use, and the
 * setters read a whole descriptor, alter one field and hand it back. The second friction direction
 * is stored apart as given, and UpdateFrictionDirection2 derives the kit's unit direction and
 * anisotropy flag from it. When the material is the manager's default, its values are also copied
 * into scene material 0.
 */
#include "Runtime/Dynamics/PhysicMaterial.h"

#include "Runtime/Dynamics/PhysicsKit/KitObjects.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(PhysicMaterial)

PhysicMaterial::PhysicMaterial(ObjectCreationMode mode)
    : NamedObject(mode), m_FrictionDirection2(0.0f, 0.0f, 0.0f), m_Material(nullptr), m_Owner(0)
{
    // Without the kit, or before the physics manager exists (tools make materials before any
    // settings), the material keeps its values and joins both when they arrive.
    CreateKitMaterial();
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->RegisterMaterial(*this);
}

PhysicMaterial::~PhysicMaterial()
{
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->ForgetDefaultMaterial(*this);
    ReleaseKitMaterial();
}

void PhysicMaterial::CreateKitMaterial()
{
    if (m_Material != nullptr)
        return;
    // Starting from m_Values carries over whatever was set before the scene existed. Without a
    // scene the pointer stays null and m_Values remains in use.
    if (KitScene* scene = GetDynamicsScene())
        m_Material = scene->CreateMaterial(m_Values);
}

void PhysicMaterial::ReleaseKitMaterial()
{
    if (m_Material == nullptr)
        return;
    // While the kit material lives, m_Values is not kept up to date, so the current values are
    // fetched before the pointer is cleared; from then on SaveToDesc answers from m_Values.
    m_Material->SaveToDesc(m_Values);
    // At shut-down the scene may have gone first, taking its materials.
    KitScene* scene = GetDynamicsScene();
    if (scene != nullptr && &m_Material->GetScene() == scene)
        scene->ReleaseMaterial(*m_Material);
    m_Material = nullptr;
}

// Index 0 is the scene material that CopyMaterialToDefault fills, so a material without a kit
// object answers with the default's index.
int PhysicMaterial::GetMaterialIndex() const { return m_Material != nullptr ? m_Material->GetMaterialIndex() : 0; }

void PhysicMaterial::SaveToDesc(KitMaterialDesc& desc) const
{
    if (m_Material != nullptr)
        m_Material->SaveToDesc(desc);
    else
        desc = m_Values;
}

bool PhysicMaterial::LoadFromDesc(const KitMaterialDesc& desc)
{
    std::string why;
    // A descriptor is taken whole or not at all: one invalid field also turns away the valid ones
    // that came with it.
    if (!desc.IsValid(&why))
    {
        ErrorStringObject("The physic material '" + GetName() + "' was given values the physics kit refuses (" + why + "); it keeps its previous values", this);
        return false;
    }
    // The kit material becomes the only holder of the new values; m_Values catches up in
    // ReleaseKitMaterial.
    if (m_Material != nullptr)
        return m_Material->LoadFromDesc(desc);
    m_Values = desc;
    return true;
}

template <class TransferFunction>
void PhysicMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    KitMaterialDesc desc;
    // Filled from the current values for both directions: writing stores them, and reading leaves
    // in place whatever the transfer does not set, including the flags and the direction of
    // anisotropy.
    SaveToDesc(desc);
    transfer.Transfer(desc.dynamicFriction, "dynamicFriction", kDontAnimate);
    transfer.Transfer(desc.staticFriction, "staticFriction", kDontAnimate);
    transfer.Transfer(desc.restitution, "bouncyness", kDontAnimate);
    transfer.Transfer(desc.frictionCombineMode, "frictionCombine");
    transfer.Transfer(desc.restitutionCombineMode, "bounceCombine");
    transfer.Transfer(m_FrictionDirection2, "frictionDirection2");
    transfer.Transfer(desc.dynamicFrictionV, "dynamicFriction2");
    transfer.Transfer(desc.staticFrictionV, "staticFriction2");
    // The direction reaches the kit in AwakeFromLoad; the anisotropy already set stays.
    if (transfer.IsReading())
        LoadFromDesc(desc);
}

IMPLEMENT_OBJECT_SERIALIZE(PhysicMaterial)

bool PhysicMaterial::IsDefaultMaterial() const
{
    PhysicsManager* manager = GetPhysicsManager();
    return manager != nullptr && manager->GetDefaultMaterial() == this;
}

void PhysicMaterial::DidChange()
{
    if (IsDefaultMaterial())
        CopyMaterialToDefault();
    SetDirty();
}

void PhysicMaterial::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Comes before the copy, so that scene material 0 receives the anisotropy worked out from the
    // loaded direction.
    UpdateFrictionDirection2();
    if (IsDefaultMaterial())
        CopyMaterialToDefault();
}

void PhysicMaterial::Reset()
{
    Super::Reset();
    // A fresh descriptor, not one from SaveToDesc, so that every value besides the two frictions
    // returns to the descriptor's own default.
    KitMaterialDesc desc;
    desc.dynamicFriction = 0.4f;
    desc.staticFriction = 0.4f;
    LoadFromDesc(desc);
    // Cleared before AwakeFromLoad, which derives the anisotropy from it and passes the result on
    // if this is the default material.
    m_FrictionDirection2 = Vector3f(0.0f, 0.0f, 0.0f);
    AwakeFromLoad(kDefaultAwakeFromLoad);
}

void PhysicMaterial::CopyMaterialToDefault()
{
    KitScene* scene = GetDynamicsScene();
    KitMaterial* defaultMaterial = scene != nullptr ? scene->GetMaterialFromIndex(0) : nullptr;
    if (defaultMaterial == nullptr)
        return;
    KitMaterialDesc desc;
    SaveToDesc(desc);
    defaultMaterial->LoadFromDesc(desc);
}

void PhysicMaterial::UpdateFrictionDirection2()
{
    KitMaterialDesc desc;
    SaveToDesc(desc);
    const float length = Magnitude(m_FrictionDirection2);
    // A direction of (0, 3, 4) has length 5 and reaches the kit as (0, 0.6, 0.8) with the flag
    // set. One of (0.05, 0, 0) is below 0.1 and counts as none: the flag is cleared and nothing is
    // divided by a tiny length. The stored direction stays as given either way.
    if (length >= 0.1f)
    {
        desc.dirOfAnisotropy = m_FrictionDirection2 / length;
        desc.flags |= kKitMaterialAnisotropic;
    }
    else
    {
        desc.dirOfAnisotropy = Vector3f(0.0f, 0.0f, 0.0f);
        desc.flags &= ~uint32_t(kKitMaterialAnisotropic);
    }
    LoadFromDesc(desc);
}

// Each setter changes one value of the kit material; the default material's changes reach
// scene material 0 at once.
#define PHYSIC_MATERIAL_PROPERTY(Getter, Setter, Type, field)  \
    Type PhysicMaterial::Getter() const                        \
    {                                                          \
        KitMaterialDesc desc;                                  \
        SaveToDesc(desc);                                      \
        return desc.field;                                     \
    }                                                          \
    void PhysicMaterial::Setter(Type value)                    \
    {                                                          \
        KitMaterialDesc desc;                                  \
        SaveToDesc(desc);                                      \
        desc.field = value;                                    \
        LoadFromDesc(desc);                                    \
        DidChange();                                           \
    }

// SetBouncyness(0.5f), for example, reads the full descriptor, changes only restitution and loads
// it back. If the descriptor is found invalid, GetBouncyness goes on giving the old value, though
// DidChange still runs.
PHYSIC_MATERIAL_PROPERTY(GetDynamicFriction, SetDynamicFriction, float, dynamicFriction)
PHYSIC_MATERIAL_PROPERTY(GetStaticFriction, SetStaticFriction, float, staticFriction)
PHYSIC_MATERIAL_PROPERTY(GetBouncyness, SetBouncyness, float, restitution)
PHYSIC_MATERIAL_PROPERTY(GetFrictionCombine, SetFrictionCombine, int, frictionCombineMode)
PHYSIC_MATERIAL_PROPERTY(GetBounceCombine, SetBounceCombine, int, restitutionCombineMode)
PHYSIC_MATERIAL_PROPERTY(GetDynamicFriction2, SetDynamicFriction2, float, dynamicFrictionV)
PHYSIC_MATERIAL_PROPERTY(GetStaticFriction2, SetStaticFriction2, float, staticFrictionV)
#undef PHYSIC_MATERIAL_PROPERTY

void PhysicMaterial::SetFrictionDirection2(const Vector3f& direction)
{
    // Stored first, since UpdateFrictionDirection2 reads the member; DidChange comes last so that
    // a default material copies the finished result.
    m_FrictionDirection2 = direction;
    UpdateFrictionDirection2();
    DidChange();
}

PhysicMaterial* PhysicMaterial::GetInstantiatedMaterial(PhysicMaterial* material, Object& owner)
{
    // An instance already made for this owner is returned as it is, so repeated calls do not pile
    // up copies. "Ice" becomes "Ice (Instance)" once for an owner; another owner handing in that
    // instance gets a further copy of its own. Materials start with owner 0, meaning none.
    if (material != nullptr && material->m_Owner == owner.GetInstanceID())
        return material;
    PhysicMaterial* copy = new PhysicMaterial(kCreateObjectDefault);
    if (material == nullptr)
    {
        copy->Reset();
        copy->SetName("Default (Instance)");
    }
    else
    {
        copy->SetName(material->GetName() + " (Instance)");
        KitMaterialDesc desc;
        material->SaveToDesc(desc);
        copy->LoadFromDesc(desc);
        // The direction must be copied before AwakeFromLoad, which recomputes the anisotropy from
        // it: with the copy's initial zero direction it would clear the flag just loaded.
        copy->m_FrictionDirection2 = material->m_FrictionDirection2;
        copy->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
    copy->m_Owner = owner.GetInstanceID();
    return copy;
}
