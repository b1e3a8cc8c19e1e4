/*
 * Checks the two kinds of object reference and the helpers around them. PPtr keeps an identifier
 * and looks it up at each use, while ImmediatePtr keeps one word that is first a marked identifier
 * and, after the first access, a plain pointer. Class checking is left to dynamic_instanceID_cast,
 * which is tested against both. The persistent manager is local to the one test that needs it,
 * because the last test requires that none exists.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Support/EngineClasses.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace
{
class References : public testing::Test
{
protected:
    void SetUp() override { EnsureEngineClassesRegistered(); }
};

// An identifier that names neither a live object nor anything a file could give.
const int kUnknownID = 1000002;
}

TEST_F(References, PPtrResolvesEveryTimeWithoutAClassCheck)
{
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>()), nullptr);
    EXPECT_EQ(static_cast<Camera*>(PPtr<Camera>::FromInstanceID(kUnknownID)), nullptr);

    Light* light = static_cast<Light*>(Object::Produce(ClassID(Light)));
    PPtr<Camera> camera = PPtr<Camera>::FromInstanceID(light->GetInstanceID());
    // The lookup trusts the type argument, so a light comes back typed as a camera. Only the
    // addresses are compared; using the result as a Camera would be undefined.
    EXPECT_EQ(static_cast<void*>(static_cast<Camera*>(camera)), static_cast<void*>(light));

    PPtr<Light> typed(light);
    EXPECT_EQ(typed.GetInstanceID(), light->GetInstanceID());
    EXPECT_EQ(typed->GetClassID(), ClassID(Light));
    EXPECT_EQ(&*typed, light);

    DestroyObject(light);
    // The reference still holds the identifier, but the table entry is gone, so the fresh lookup
    // gives null instead of a dangling pointer.
    EXPECT_EQ(static_cast<Light*>(typed), nullptr);
    EXPECT_EQ(PPtr<Light>(nullptr).GetInstanceID(), 0);
}

TEST_F(References, UnknownIdentifiersStayNullWithAPersistentManagerToo)
{
    PathNamePersistentManager manager(0, 2);
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>::FromInstanceID(kUnknownID)), nullptr);
    EXPECT_EQ(ReadObjectFromPersistentManager(0), nullptr);
    EXPECT_EQ(ReadObjectFromPersistentManager(kUnknownID), nullptr);
    EXPECT_EQ(dynamic_instanceID_cast<Object*>(kUnknownID), nullptr);
}

TEST_F(References, DynamicCastChecksTheClass)
{
    Object* mesh = Object::Produce(ClassID(Mesh));
    const int id = mesh->GetInstanceID();
    // Mesh and Texture share the base NamedObject but neither derives from the other, so this cast
    // gives null while casts to Mesh or its bases succeed.
    EXPECT_EQ(dynamic_instanceID_cast<Texture*>(id), nullptr);
    EXPECT_EQ(dynamic_instanceID_cast<Mesh*>(id), mesh);
    EXPECT_EQ(dynamic_instanceID_cast<NamedObject*>(id), mesh);
    EXPECT_EQ(dynamic_instanceID_cast<Object*>(id), mesh);
    EXPECT_EQ(dynamic_instanceID_cast<Mesh*>(0), nullptr);
    DestroyObject(mesh);
    EXPECT_EQ(dynamic_instanceID_cast<Mesh*>(id), nullptr);
}

TEST_F(References, PPtrsOrderBySignedIdentifier)
{
    std::set<PPtr<Object>> ordered;
    for (int id : {4, -2, 0, -8, 2})
        ordered.insert(PPtr<Object>::FromInstanceID(id));
    std::vector<int> ids;
    for (const PPtr<Object>& p : ordered)
        ids.push_back(p.GetInstanceID());
    // Signed order puts -8 first. Compared as unsigned numbers, the negative ones would come after
    // 4.
    EXPECT_EQ(ids, (std::vector<int>{-8, -2, 0, 2, 4}));
    EXPECT_TRUE(PPtr<Object>::FromInstanceID(6) == PPtr<Object>::FromInstanceID(6));
    EXPECT_TRUE(PPtr<Object>::FromInstanceID(6) != PPtr<Object>::FromInstanceID(-6));
}

TEST_F(References, ImmediatePtrResolvesOnFirstAccessAndThenKeepsThePointer)
{
    Object* transform = Object::Produce(ClassID(Transform));
    const int id = transform->GetInstanceID();

    ImmediatePtr<Halvo::Component> ptr;
    EXPECT_EQ(ptr.GetInstanceID(), 0);
    EXPECT_EQ(static_cast<Halvo::Component*>(ptr), nullptr);

    // Stores the identifier without a lookup; the conversion to a pointer further down is what
    // resolves it.
    ptr.SetInstanceID(id);
    EXPECT_FALSE(ptr.IsResolved());
    // Reading the identifier of an unresolved entry does not resolve it.
    EXPECT_EQ(ptr.GetInstanceID(), id);
    EXPECT_FALSE(ptr.IsResolved());

    EXPECT_EQ(static_cast<Object*>(static_cast<Halvo::Component*>(ptr)), transform);
    EXPECT_TRUE(ptr.IsResolved());
    EXPECT_EQ(ptr.GetInstanceID(), id);
    EXPECT_EQ(ptr->GetClassID(), ClassID(Transform));

    // The entry now keeps a raw address and does not notice this destruction, so it must not be
    // read afterwards.
    DestroyObject(transform);
}

TEST_F(References, ImmediatePtrIsOneWordMarkedByItsLowBit)
{
    static_assert(sizeof(ImmediatePtr<Halvo::Component>) == sizeof(void*), "one word");
    Object* transform = Object::Produce(ClassID(Transform));
    const int id = transform->GetInstanceID();
    ImmediatePtr<Halvo::Component> ptr;
    ptr.SetInstanceID(id);
    intptr_t word;
    std::memcpy(&word, &ptr, sizeof(word));
    // The set low bit marks an identifier: -2 is stored as -1. Copying the bytes reads the private
    // word without breaking aliasing rules.
    EXPECT_EQ(word, intptr_t(id) | 1);

    // An odd identifier (never a real one) must not be taken for its even neighbour.
    ImmediatePtr<Halvo::Component> odd;
    // Setting the mark on -1 gives -1 again, the same word that stands for -2. Odd identifiers are
    // therefore stored as null.
    odd.SetInstanceID(id + 1);
    EXPECT_EQ(odd.GetInstanceID(), 0);
    EXPECT_EQ(static_cast<Halvo::Component*>(odd), nullptr);

    Halvo::Component* resolved = ptr;
    std::memcpy(&word, &ptr, sizeof(word));
    EXPECT_EQ(word, reinterpret_cast<intptr_t>(resolved));
    // Objects are aligned, so a real address has a clear low bit and cannot look like a marked
    // identifier.
    EXPECT_EQ(word & 1, 0);
    DestroyObject(transform);
}

TEST_F(References, ImmediatePtrToAnUnloadableObjectBecomesNull)
{
    // One positive and one negative identifier, 1000002 and -1000004, both even.
    for (int id : {kUnknownID, -kUnknownID - 2})
    {
        ImmediatePtr<Halvo::GameObject> ptr;
        ptr.SetInstanceID(id);
        EXPECT_EQ(ptr.GetInstanceID(), id);
        EXPECT_EQ(static_cast<Halvo::GameObject*>(ptr), nullptr);
        // A failed lookup is final: null replaces the identifier, so the number is lost and no
        // later access tries again.
        EXPECT_TRUE(ptr.IsResolved());
        EXPECT_EQ(ptr.GetInstanceID(), 0);
    }
}

TEST_F(References, ImmediatePtrAssignmentStoresThePointer)
{
    Halvo::GameObject* gameObject = static_cast<Halvo::GameObject*>(Object::Produce(ClassID(GameObject)));
    Halvo::Component* component = static_cast<Halvo::Component*>(Object::Produce(ClassID(Component)));
    component->SetGameObject(gameObject);
    EXPECT_EQ(component->GetGameObjectPtr(), gameObject);
    EXPECT_EQ(component->GetGameObjectInstanceID(), gameObject->GetInstanceID());

    ImmediatePtr<Halvo::GameObject> ptr;
    ptr = gameObject;
    EXPECT_TRUE(ptr.IsResolved());
    ptr = nullptr;
    EXPECT_EQ(ptr.GetInstanceID(), 0);
    // The component points at the game object, so it goes first and that pointer does not outlive
    // its target.
    DestroyObject(component);
    DestroyObject(gameObject);
}

TEST_F(References, TypeStringsNameTheRegistryClass)
{
    // Both reference kinds report the same PPtr form, and the class name comes without its
    // namespace.
    EXPECT_EQ(ImmediatePtr<Halvo::Component>::GetTypeString(), "PPtr<Component>");
    EXPECT_EQ(ImmediatePtr<Halvo::GameObject>::GetTypeString(), "PPtr<GameObject>");
    EXPECT_EQ(PPtr<Halvo::GameObject>::GetTypeString(), "PPtr<GameObject>");
    EXPECT_EQ(PPtr<Transform>::GetTypeString(), "PPtr<Transform>");
    EXPECT_EQ(PPtr<Object>::GetTypeString(), "PPtr<Object>");
}

TEST_F(References, FileIdentifierWrappersAnswerZeroWithoutAManager)
{
    ASSERT_EQ(GetPersistentManagerPtr(), nullptr);
    // Nonzero starting values show that the wrappers really write their outputs.
    int fileIndex = 7, fileID = 7, instanceID = 7;
    MemoryIDToFileIDWrapper(-2, &fileIndex, &fileID);
    EXPECT_EQ(fileIndex, 0);
    EXPECT_EQ(fileID, 0);
    FileIDToMemoryIDWrapper(1, 5, &instanceID);
    EXPECT_EQ(instanceID, 0);
}
