#include "Runtime/Graphics/Mesh/MeshFilter.h"

#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Serialize/ObjectTransfer.h"

IMPLEMENT_CLASS_HAS_INIT(MeshFilter)

void MeshFilter::InitializeClass()
{
    RegisterAllowNameConversion("MeshFilter", "m_LodMesh", "m_Mesh");
    RegisterAllowTypeNameConversion("PPtr<LodMesh>", "PPtr<Mesh>");
    REGISTER_MESSAGE(MeshFilter, Halvo::kDidAddComponent, DidAddComponent, Halvo::Component*);
}

template <class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", kDontAnimate | kKeepReferenceOnRemap);
}

IMPLEMENT_OBJECT_SERIALIZE(MeshFilter)

void MeshFilter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    AssignMeshToRenderer();
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    if (Halvo::GameObject* gameObject = GetGameObjectPtr())
    {
        if (MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>())
            renderer->SetSharedMesh(mesh);
        if (MeshParticleEmitter* emitter = gameObject->QueryComponent<MeshParticleEmitter>())
            emitter->SetMesh(mesh);
    }
    SetDirty();
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* shared = dynamic_instanceID_cast<Mesh*>(m_Mesh.GetInstanceID());
    Mesh* instance = Mesh::GetInstantiatedMesh(shared, *this);
    if (instance != shared)
        SetSharedMesh(PPtr<Mesh>(instance));
    return instance;
}

void MeshFilter::AssignMeshToRenderer()
{
    Halvo::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    if (MeshRenderer* renderer = gameObject->QueryComponent<MeshRenderer>())
    {
        if (renderer->GetSharedMesh() != m_Mesh)
            renderer->SetSharedMesh(m_Mesh);
    }
    if (MeshParticleEmitter* emitter = gameObject->QueryComponent<MeshParticleEmitter>())
    {
        if (emitter->GetMesh() != m_Mesh)
            emitter->SetMesh(m_Mesh);
    }
}
