#pragma once
// The transfer kinds put to work on live objects without a file: an object's serialized state
// copied into a byte vector and back or onto another object, its references rewritten through a
// map, and the objects it owns through strong references collected and given empty twins.
#include "Runtime/Serialize/SerializeTypes.h"

#include <map>
#include <set>
#include <vector>

class Object;

typedef std::map<SInt32, SInt32> InstanceIDRemap;
typedef std::set<SInt32> InstanceIDSet;

// Replaces the vector's contents by the object's streamed image.
void WriteObjectToVector(Object& object, std::vector<UInt8>& data, int flags = 0);
// Reads the object's state from the vector; neither resets nor awakes the object.
void ReadObjectFromVector(Object& object, const std::vector<UInt8>& data, int flags = 0);
// Copies the source's serialized state onto a destination of the same class and awakes it.
void CopySerialized(Object& source, Object& destination);
// Rewrites the object's references through an old-to-new instance-ID map.
void RemapPPtrs(Object& object, const InstanceIDRemap& remap, int remapFlags);
// Adds the object and everything it reaches through strong references.
void CollectPPtrs(Object& object, InstanceIDSet& collected);
// Gives every member of the object's island that the map does not hold yet a new, empty object
// of its class, and records old to new identifier.
void CollectAndProduceIsland(Object& object, InstanceIDRemap& remap);
