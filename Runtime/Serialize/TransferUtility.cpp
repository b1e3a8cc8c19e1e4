/*
 * Runs an object's state through VirtualRedirectTransfer, where the transfer object passed in
 * decides whether fields are written, read or have their references rewritten. CopySerialized
 * chains the write and the read over a temporary vector. Cloning an island takes separate steps:
 * CollectAndProduceIsland only fills the map with empty twins, and RemapPPtrs takes such a map.
 */
#include "Runtime/Serialize/TransferUtility.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"

void WriteObjectToVector(Object& object, std::vector<UInt8>& data, int flags)
{
    data.clear();
    MemoryCacher cacher(data);
    StreamedBinaryWrite<false> writer;
    writer.Init(flags).InitWrite(cacher, 0);
    object.VirtualRedirectTransfer(writer);
    // The vector must end up exactly as long as the written image; any other end is reported,
    // though the bytes stay in it.
    const int end = writer.GetCache().End();
    if (end < 0 || size_t(end) != data.size())
        ErrorStringObject("Error while writing serialized data.", &object);
}

void ReadObjectFromVector(Object& object, const std::vector<UInt8>& data, int flags)
{
    // Reading never changes the vector; the cacher only needs it writable for writing.
    MemoryCacher cacher(const_cast<std::vector<UInt8>&>(data));
    StreamedBinaryRead<false> reader;
    reader.Init(flags).InitRead(cacher, 0, int(data.size()));
    object.VirtualRedirectTransfer(reader);
    const int end = reader.GetCache().End();
    // Unlike in the write, stopping short is accepted here; only an end past the data is an error.
    if (end < 0 || size_t(end) > data.size())
        ErrorStringObject("Error while reading serialized data.", &object);
}

void CopySerialized(Object& source, Object& destination)
{
    // Another class would read the source's bytes as fields they never were.
    if (source.GetClassID() != destination.GetClassID())
    {
        ErrorStringObject("Can't copy the serialized state of a " + source.GetClassName() + " onto a "
                + destination.GetClassName() + ": both must be of the same class.",
            &destination);
        return;
    }
    std::vector<UInt8> data;
    WriteObjectToVector(source, data, 0);
    ReadObjectFromVector(destination, data, 0);
    // Clearing must follow the read, which would otherwise put the source's values back. Awaking
    // comes last so that it sees the final state.
    destination.ClearPropertiesForCloning();
    destination.AwakeFromLoad(kDefaultAwakeFromLoad);
}

void RemapPPtrs(Object& object, const InstanceIDRemap& remap, int remapFlags)
{
    RemapFunctor functor(remap, remapFlags);
    RemapPPtrTransfer transfer(0);
    transfer.SetGenerateIDFunctor(&functor);
    object.VirtualRedirectTransfer(transfer);
}

void CollectPPtrs(Object& object, InstanceIDSet& collected)
{
    IDCollectorFunctor functor(collected);
    functor.GenerateInstanceID(object.GetInstanceID(), kStrongReference);
}

void CollectAndProduceIsland(Object& object, InstanceIDRemap& remap)
{
    InstanceIDSet island;
    CollectPPtrs(object, island);
    for (SInt32 instanceID : island)
    {
        // A mapped identifier keeps its twin, so one map can serve several roots: with island {10,
        // 12} and 10 already mapped, only 12 gets a new object.
        if (remap.count(instanceID) != 0)
            continue;
        Object* member = InstanceIDToObjectLoading(instanceID);
        if (member == nullptr)
            continue;
        Object* twin = Object::Produce(member->GetClassID(), 0, kCreateObjectDefault);
        if (twin == nullptr)
        {
            ErrorStringObject("Can't produce a copy of class " + member->GetClassName(), member);
            continue;
        }
        remap[instanceID] = twin->GetInstanceID();
    }
}
