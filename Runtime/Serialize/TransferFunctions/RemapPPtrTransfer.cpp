/*
 * Implements two functors that RemapPPtrTransfer's references consult: one answers with a
 * replacement ID chosen by map and flags, the other hands the ID back and recurses into the object
 * behind it.
 */
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/PersistentManager.h"

SInt32 RemapFunctor::GenerateInstanceID(SInt32 instanceID, int metaFlags)
{
    // The order of the tests decides: clearing wins over keeping, and keeping wins over the map.
    if ((metaFlags & kClearableReference) != 0 && (m_RemapFlags & kRemapClearClearableReferences) != 0)
        return 0;
    if ((metaFlags & kKeepReferenceOnRemap) != 0)
        return instanceID;
    InstanceIDMap::const_iterator found = m_Remap->find(instanceID);
    if (found != m_Remap->end())
        return found->second;
    if ((metaFlags & kClearIfNotRemapped) != 0)
        return 0;
    if ((m_RemapFlags & kRemapOnlyPersistentReferences) == 0)
        return instanceID;
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr || manager->GetPathName(instanceID).empty())
        return 0;
    return instanceID;
}

SInt32 IDCollectorFunctor::GenerateInstanceID(SInt32 instanceID, int metaFlags)
{
    if ((metaFlags & kStrongReference) == 0)
        return instanceID;
    Object* object = InstanceIDToObjectLoading(instanceID);
    if (object == nullptr)
        return instanceID;
    // Each object is visited once, so cycles of strong references end.
    if (!m_Collected->insert(instanceID).second)
        return instanceID;
    // A fresh transfer starts with meta flags 0, so the strong flag around this reference does not
    // leak into the object's own fields.
    RemapPPtrTransfer transfer(0);
    transfer.SetGenerateIDFunctor(this);
    object->VirtualRedirectTransfer(transfer);
    return instanceID;
}
