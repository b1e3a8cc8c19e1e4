#pragma once
// Run-time copies of objects with everything they own: the copies refer to each other instead
// of to their sources, keep their references to shared assets, and come out awake and active.
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

#include <vector>

class Object;

// The clone of the source, named with "(Clone)", awake and active where the source was.
Object* CloneObject(Object& source);
// The clone, named with "(Clone)", placed in world space, awake and active.
Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation);
// As above, but fills the caller's map and leaves the clones unawakened and their game objects
// inactive until AwakeAndActivateClonedObjects.
Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation, InstanceIDRemap& remap);
// Clones every object of the vector with its island, as one operation sharing the map, and
// replaces each entry by its clone; null entries stay null.
void CloneObjectImpl(std::vector<Object*>& objects, InstanceIDRemap& remap);
// Activates the cloned game objects, then awakes every clone.
void AwakeAndActivateClonedObjects(const InstanceIDRemap& remap);
