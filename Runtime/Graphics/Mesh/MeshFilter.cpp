/*
 * Pushes a filter's mesh to the components on the same game object whose classes are in a table
 * shared by all filters. The table holds a class ID with a read and a set function, so no
 * component type is named here. Loading and component adding push only where the meshes differ,
 * while setting a mesh pushes regardless. A class that registers after a push is not reached by
 * it.
 */
#include "Runtime/Graphics/Mesh/MeshFilter.h"

#include "Runtime/Serialize/ObjectTransfer.h"

#include <algorithm>

IMPLEMENT_CLASS_HAS_INIT(MeshFilter)

namespace
{
std::vector<MeshFilter::MeshUser>& MeshUsers()
{
    // Built on the first call, so a class may register however early it initialises.
    static std::vector<MeshFilter::MeshUser> users;
    return users;
}
}

void MeshFilter::RegisterMeshUser(const MeshUser& user)
{
    // Dropping the class's earlier entry first keeps one entry per class ID, so registering twice
    // replaces the functions and no component is set twice.
    UnregisterMeshUser(user.classID);
    MeshUsers().push_back(user);
}

void MeshFilter::UnregisterMeshUser(int classID)
{
    std::vector<MeshUser>& users = MeshUsers();
    users.erase(std::remove_if(users.begin(), users.end(), [classID](const MeshUser& user) { return user.classID == classID; }),
        users.end());
}

void MeshFilter::InitializeClass()
{
    RegisterAllowNameConversion("MeshFilter", "m_LodMesh", "m_Mesh");
    RegisterAllowTypeNameConversion("PPtr<LodMesh>", "PPtr<Mesh>");
    REGISTER_MESSAGE(MeshFilter, Halvo::kDidAddComponent, DidAddComponent, Halvo::Component*);
}

std::string MeshFilter::DescribeMissingReference(const std::string& field) const
{
    return field == "m_Mesh" ? std::string("no mesh is drawn for it") : Super::DescribeMissingReference(field);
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
        for (const MeshUser& user : MeshUsers())
        {
            if (Halvo::Component* component = gameObject->QueryComponentImplementation(user.classID))
                user.setMesh(*component, mesh);
        }
    }
    // Runs without a game object too, since the stored reference has changed either way.
    SetDirty();
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* shared = dynamic_instanceID_cast<Mesh*>(m_Mesh.GetInstanceID());
    Mesh* instance = Mesh::GetInstantiatedMesh(shared, *this);
    // When the filter's mesh is already its own copy, the same pointer comes back and nothing is
    // pushed or marked dirty.
    if (instance != shared)
        SetSharedMesh(PPtr<Mesh>(instance));
    return instance;
}

void MeshFilter::AssignMeshToRenderer()
{
    Halvo::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    for (const MeshUser& user : MeshUsers())
    {
        Halvo::Component* component = gameObject->QueryComponentImplementation(user.classID);
        if (component != nullptr && user.getMesh(*component) != m_Mesh)
            user.setMesh(*component, m_Mesh);
    }
}
