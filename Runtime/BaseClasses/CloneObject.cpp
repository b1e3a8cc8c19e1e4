/*
 * Copies objects at run time in two stages. CloneObjectImpl produces clones for the island of
 * every source, copies the data over through a byte buffer, redirects the copied references and
 * swaps the caller's pointers for clones. AwakeAndActivateClonedObjects then activates the cloned
 * game objects and awakes every clone that still exists. The map from source ID to clone ID ties
 * the stages together, and between them the clones can be named and placed while their game
 * objects are inactive.
 */
#include "Runtime/BaseClasses/CloneObject.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"

namespace
{
// References meant to be dropped on copy are dropped; without kRemapOnlyPersistentReferences,
// references to objects outside the island (shared assets) stay as they are.
const int kCloneRemapFlags = 6;

Transform* FindCloneTransform(Object& clone)
{
    if (clone.IsDerivedFrom(ClassID(GameObject)))
        return static_cast<Halvo::GameObject&>(clone).QueryComponent<Transform>();
    if (clone.IsDerivedFrom(ClassID(Component)))
        return static_cast<Halvo::Component&>(clone).QueryComponent<Transform>();
    return nullptr;
}

void RenameClone(Object& clone)
{
    // A component that keeps Component's own name methods passes both calls on to its game object,
    // so cloning a component of "Door" names the cloned game object "Door(Clone)".
    clone.SetName(clone.GetName() + "(Clone)");
}

Object* CloneSingle(Object& source, InstanceIDRemap& remap)
{
    std::vector<Object*> objects(1, &source);
    CloneObjectImpl(objects, remap);
    return objects[0];
}
}

void CloneObjectImpl(std::vector<Object*>& objects, InstanceIDRemap& remap)
{
    for (Object* object : objects)
    {
        if (object != nullptr)
            CollectAndProduceIsland(*object, remap);
    }

    // One buffer for every object of the operation.
    std::vector<UInt8> buffer;
    // A clone's data has to be read before its references are remapped: the bytes still name the
    // sources, and a later read would bring those references back.
    for (InstanceIDRemap::const_iterator it = remap.begin(); it != remap.end(); ++it)
    {
        Object* source = InstanceIDToObjectLoading(it->first);
        Object* clone = Object::IDToPointer(it->second);
        if (source == nullptr || clone == nullptr)
            continue;
        WriteObjectToVector(*source, buffer, 0);
        ReadObjectFromVector(*clone, buffer, 0);
    }

    for (InstanceIDRemap::const_iterator it = remap.begin(); it != remap.end(); ++it)
    {
        if (Object* clone = Object::IDToPointer(it->second))
            RemapPPtrs(*clone, remap, kCloneRemapFlags);
    }

    // Whatever active state was copied, a clone stays out of the world until it is completed.
    for (InstanceIDRemap::const_iterator it = remap.begin(); it != remap.end(); ++it)
    {
        // This has to follow the read, which sets the active flag from the source. With the flag
        // cleared, the later Activate does its full work instead of returning at once.
        Object* clone = Object::IDToPointer(it->second);
        if (clone != nullptr && clone->IsDerivedFrom(ClassID(GameObject)))
            Halvo::ClearActiveBitHack(*static_cast<Halvo::GameObject*>(clone));
    }

    for (Object*& object : objects)
    {
        if (object == nullptr)
            continue;
        // The lookup uses the source's ID, so a source listed twice gets the same clone in both
        // places, and one that has no clone becomes null.
        InstanceIDRemap::const_iterator found = remap.find(object->GetInstanceID());
        object = found != remap.end() ? Object::IDToPointer(found->second) : nullptr;
    }
}

Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation, InstanceIDRemap& remap)
{
    Object* clone = CloneSingle(source, remap);
    if (clone == nullptr)
        return nullptr;
    Transform* transform = FindCloneTransform(*clone);
    RenameClone(*clone);
    if (transform != nullptr)
    {
        transform->SetPosition(position);
        transform->SetRotation(rotation);
    }
    return clone;
}

Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    InstanceIDRemap remap;
    Object* clone = InstantiateObject(source, position, rotation, remap);
    AwakeAndActivateClonedObjects(remap);
    return clone;
}

Object* CloneObject(Object& source)
{
    InstanceIDRemap remap;
    Object* clone = CloneSingle(source, remap);
    if (clone != nullptr)
        RenameClone(*clone);
    AwakeAndActivateClonedObjects(remap);
    return clone;
}

void AwakeAndActivateClonedObjects(const InstanceIDRemap& remap)
{
    // Activation is a pass of its own, so that every cloned game object still alive has been
    // through Activate before the first clone awakes here, whatever the order of the map.
    for (InstanceIDRemap::const_iterator it = remap.begin(); it != remap.end(); ++it)
    {
        Object* clone = Object::IDToPointer(it->second);
        if (clone != nullptr && clone->IsDerivedFrom(ClassID(GameObject)))
            static_cast<Halvo::GameObject*>(clone)->Activate();
    }
    for (InstanceIDRemap::const_iterator it = remap.begin(); it != remap.end(); ++it)
    {
        // Awaking one clone may destroy another: each is looked up again.
        Object* clone = Object::IDToPointer(it->second);
        if (clone == nullptr)
            continue;
        clone->SetHideFlags(0);
        clone->AwakeFromLoad(kDefaultAwakeFromLoad);
        clone->SetDirty();
    }
}
