// A mesh's users of every kind, the mesh and skinned renderers, the mesh collider and the one-frame
// renderers, hear the mesh's messages their classes handle, in the order they joined.
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Tests/Graphics/Support/MeshTestSupport.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

using MeshTest::NewFilledMesh;
using MeshTest::NewMesh;
using MeshTest::RegisterMeshRecorders;

class MeshUsers : public MeshTest::MeshFixture
{
};

namespace
{
// A user that leaves the mesh when it hears the first message.
ListNode_<Object>* gLeavingNode = nullptr;
void RecordAndLeave(void* receiver, int messageID, MessageData& data)
{
    RecordMessage(receiver, messageID, data);
    if (gLeavingNode != nullptr && gLeavingNode->GetData() == receiver)
        gLeavingNode->RemoveFromList();
}
void RegisterLeavingRecorder()
{
    RegisterMeshRecorders();
    Halvo::GameObject::RegisterMessageHandler(ClassID(SkinnedMeshRenderer), kDidModifyMesh, &RecordAndLeave, nullptr);
}
}

TEST_F(MeshUsers, UsersHearTheMessagesTheirClassHandlesInOrder)
{
    ScopedTestMessageHandlers handlers(&RegisterLeavingRecorder);
    Mesh* mesh = NewFilledMesh("Told");
    MeshRenderer* renderer = Keep(new MeshRenderer(kCreateObjectDefault));
    SkinnedMeshRenderer* skinned = Keep(new SkinnedMeshRenderer(kCreateObjectDefault));
    MeshCollider* collider = Keep(new MeshCollider(kCreateObjectDefault));
    ListNode_<Object> skinnedNode(skinned);
    ListNode_<Object> colliderNode(collider);
    renderer->SetSharedMesh(PPtr<Mesh>(mesh));
    mesh->AddObjectUser(skinnedNode);
    mesh->AddObjectUser(colliderNode);
    IntermediateRenderer oneFrame(Matrix4x4f().SetIdentity(), mesh, PPtr<Halvo::Material>(), 0, true, true, 0);
    ASSERT_EQ(oneFrame.GetMesh(), mesh);

    RecordedCalls().clear();
    gLeavingNode = &skinnedNode;
    const Vector2f uv[4] = {};
    mesh->SetUV(uv, 4);
    mesh->SetBounds(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    EXPECT_EQ(RecordedCalls(), (std::vector<ComponentCall>{{renderer, "OnDidModifyMesh", 0}, {skinned, "OnDidModifyMesh", 0},
        {renderer, "OnDidModifyMeshBounds", 0}}));
    EXPECT_FALSE(skinnedNode.IsInList());

    // Moving the renderer to another mesh takes it off this one's list.
    Mesh* other = Keep(NewMesh("Other"));
    mesh->AddObjectUser(skinnedNode);
    gLeavingNode = nullptr;
    renderer->SetSharedMesh(PPtr<Mesh>(other));
    RecordedCalls().clear();
    DestroyObject(mesh);
    // The skinned renderer joined again after the collider, so it hears last.
    EXPECT_EQ(RecordedCalls(), (std::vector<ComponentCall>{{collider, "OnDidModifyMeshDelete", 0}, {skinned, "OnDidModifyMeshDelete", 0}}));
    EXPECT_EQ(oneFrame.GetMesh(), nullptr);
    EXPECT_FALSE(skinnedNode.IsInList());
    EXPECT_FALSE(colliderNode.IsInList());
    EXPECT_EQ(renderer->GetCachedMesh(), other);
}
