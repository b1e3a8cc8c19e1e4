// A mesh particle emitter takes the mesh of the mesh filter beside it.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Tests/Graphics/Support/MeshTestSupport.h"
#include "Tests/Support/SceneSupport.h"

#include <gtest/gtest.h>

TEST(MeshParticleEmitter, TakesTheMeshOfTheMeshFilterBesideIt)
{
    EnsureMessageHandlersBuilt();
    Halvo::GameObject* gameObject = NewGameObject("Emitting");
    Mesh* mesh = MeshTest::NewFilledMesh("Emitted");
    MeshFilter* filter = static_cast<MeshFilter*>(Object::Produce(ClassID(MeshFilter)));
    filter->Reset();
    gameObject->AddComponent(filter);
    MeshParticleEmitter* emitter = static_cast<MeshParticleEmitter*>(Object::Produce(ClassID(MeshParticleEmitter)));
    emitter->Reset();
    gameObject->AddComponent(emitter);

    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    EXPECT_EQ(emitter->GetMesh(), PPtr<Mesh>(mesh));
    filter->SetSharedMesh(PPtr<Mesh>());
    EXPECT_EQ(emitter->GetMesh().GetInstanceID(), 0);

    // An emitter added later is handed the mesh as it joins.
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    gameObject->RemoveComponent(emitter);
    emitter->SetMesh(PPtr<Mesh>());
    gameObject->AddComponent(emitter);
    filter->AssignMeshToRenderer();
    EXPECT_EQ(emitter->GetMesh(), PPtr<Mesh>(mesh));

    DestroyObject(gameObject);
    DestroyObject(mesh);
}
