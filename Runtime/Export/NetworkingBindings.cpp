/*
 * Answers the scripts' networking calls with no network behind them: the setters and commands drop
 * their arguments, the getters give constants, and output records are filled with defaults. Calls
 * on a network view or bit stream first go through ResolveNetworkView or CheckBitStream, and a
 * valid object then gets the same kind of fixed answer. Pings are the part with state: the
 * constructor attaches a PingRecord to the managed object, the getters reach it through PingOf and
 * read it under its lock, and DestroyPing detaches and frees it.
 */
#include "Runtime/Export/NetworkingBindings.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectLink.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/Mutex.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <string>

namespace
{
// No engine class stands for the network view: a view resolves only to raise for null.
const int kNetworkViewClass = 148;

// A ping's state, guarded by its own lock so that a measuring thread could write it while
// scripts read it; nothing here measures, so its time stays -1.
struct PingRecord
{
    // The time getter also answers -1 when there is no record, so scripts see the same value
    // before and after a destroy.
    int time = -1;
    // Nothing in this file sets it to true, so a script that waits for the ping to finish has to
    // bring its own timeout.
    bool isDone = false;
    // Held as a C++ string, so the record keeps no pointer to a managed string that the garbage
    // collector manages.
    std::string ip;
    Mutex lock;
};

// Gives null both for a null object and for one with no record attached, so the getters need a
// single test. The record still belongs to the managed object; callers must not delete it.
PingRecord* PingOf(MonoObject* self)
{
    return self != nullptr ? static_cast<PingRecord*>(GetValueWrapperPtr(self)) : nullptr;
}

// Callers only compare the result with null and never use the object, so the call matters for the
// exception it raises.
Object* ResolveNetworkView(MonoObject* view)
{
    return ResolveScriptObjectThrowing(view, kNetworkViewClass);
}

// A bit stream made by a script has no native stream behind it.
bool CheckBitStream(MonoObject* stream)
{
    // The null test comes first, so the wrapper lookup is never handed a null object.
    if (stream == nullptr || GetValueWrapperPtr(stream) == nullptr)
    {
        // A null stream and one without a native pointer raise the same exception. The false
        // result then stops the caller should control come back here.
        RaiseNullException("");
        return false;
    }
    return true;
}

// A zero-length array lets a script loop over the result without a null test. If the class was not
// found the result is null instead, because an array cannot be made without its element class.
MonoArray* EmptyArrayOf(MonoClass* klass)
{
    return klass != nullptr ? mono_array_new(mono_domain_get(), klass, 0) : nullptr;
}
} // namespace

// Shared by the getters for the proxy, master server, external and local addresses, so changing it
// changes all four. The pointer is to a string literal and must not be freed.
const char* GetLocalIP()
{
    return "127.0.0.1";
}

bool CheckForPublicAddress()
{
    return false;
}

void Network_CUSTOM_InitializeSecurity()
{
}

void Network_CUSTOM_Disconnect(int)
{
}

void Network_CUSTOM_CloseConnection(NetworkPlayerRecord*, ScriptingBool)
{
}

void Network_CUSTOM_Destroy(NetworkViewIDRecord*)
{
}

void Network_CUSTOM_DestroyPlayerObjects(NetworkPlayerRecord*)
{
}

void Network_CUSTOM_Internal_RemoveRPCs(NetworkPlayerRecord*, NetworkViewIDRecord*, int)
{
}

void Network_CUSTOM_SetLevelPrefix(int)
{
}

void Network_CUSTOM_SetReceivingEnabled(NetworkPlayerRecord*, int, ScriptingBool)
{
}

void Network_CUSTOM_Internal_SetSendingGlobal(int, ScriptingBool)
{
}

void Network_CUSTOM_Internal_SetSendingSpecific(NetworkPlayerRecord*, int, ScriptingBool)
{
}

// The value is not kept: the matching getter gives an empty string whatever was set here.
void Network_Set_Custom_PropIncomingPassword(MonoString*)
{
}

void Network_Set_Custom_PropProxyPassword(MonoString*)
{
}

// Setting 15 and reading the property back gives 0, since nothing is stored.
void Network_Set_Custom_PropSendRate(float)
{
}

// Reading this back gives false even after a script has set it to true.
void Network_Set_Custom_PropIsMessageQueueRunning(ScriptingBool)
{
}

void Network_Set_Custom_PropMinimumAllocatableViewIDs(int)
{
}

void Network_Set_Custom_PropUseNat(ScriptingBool)
{
}

void Network_Set_Custom_PropNatFacilitatorIP(MonoString*)
{
}

void Network_Set_Custom_PropNatFacilitatorPort(int)
{
}

void Network_Set_Custom_PropConnectionTesterIP(MonoString*)
{
}

void Network_Set_Custom_PropConnectionTesterPort(int)
{
}

void Network_Set_Custom_PropMaxConnections(int)
{
}

void Network_Set_Custom_PropProxyIP(MonoString*)
{
}

void Network_Set_Custom_PropProxyPort(int)
{
}

void Network_Set_Custom_PropUseProxy(ScriptingBool)
{
}

void MasterServer_Set_Custom_PropIpAddress(MonoString*)
{
}

void MasterServer_Set_Custom_PropPort(int)
{
}

void MasterServer_Set_Custom_PropUpdateRate(int)
{
}

void MasterServer_Set_Custom_PropDedicatedServer(ScriptingBool)
{
}

void MasterServer_CUSTOM_RequestHostList(MonoString*)
{
}

void MasterServer_CUSTOM_RegisterHost(MonoString*, MonoString*, MonoString*)
{
}

void MasterServer_CUSTOM_UnregisterHost()
{
}

void MasterServer_CUSTOM_ClearHostList()
{
}

// Resolving the view is the whole effect; the player and the flag are ignored.
void NetworkView_CUSTOM_SetScope(MonoObject* self, NetworkPlayerRecord*, ScriptingBool)
{
    if (ResolveNetworkView(self) == nullptr)
        return;
}

void NetworkView_Set_Custom_PropStateSynchronization(MonoObject* self, int)
{
    if (ResolveNetworkView(self) == nullptr)
        return;
}

void NetworkView_Set_Custom_PropGroup(MonoObject* self, int)
{
    if (ResolveNetworkView(self) == nullptr)
        return;
}

// Only the view is checked. The object to observe is not looked at, so a null there raises
// nothing.
void NetworkView_Set_Custom_PropObserved(MonoObject* self, MonoObject*)
{
    if (ResolveNetworkView(self) == nullptr)
        return;
}

void NetworkView_CUSTOM_Internal_SetViewID(MonoObject* self, NetworkViewIDRecord*)
{
    if (ResolveNetworkView(self) == nullptr)
        return;
}

// The method name and arguments are not read, so a misspelt name or a null array goes unnoticed;
// only a bad view raises.
void NetworkView_CUSTOM_Internal_RPC(MonoObject* view, MonoString*, int, MonoArray*)
{
    if (ResolveNetworkView(view) == nullptr)
        return;
}

void NetworkView_CUSTOM_Internal_RPC_Target(MonoObject* view, MonoString*, NetworkPlayerRecord*, MonoArray*)
{
    if (ResolveNetworkView(view) == nullptr)
        return;
}

// Past the stream check the value is left as it was, so the script's variable keeps what it held
// before the call. The other overloads do the same, apart from the one for bools at the end of the
// file.
void BitStream_CUSTOM_Serializec(MonoObject* self, UInt16*)
{
    if (!CheckBitStream(self))
        return;
}

void BitStream_CUSTOM_Serializes(MonoObject* self, SInt16*)
{
    if (!CheckBitStream(self))
        return;
}

void BitStream_CUSTOM_Serializei(MonoObject* self, int*)
{
    if (!CheckBitStream(self))
        return;
}

void BitStream_CUSTOM_Serializef(MonoObject* self, float*, float)
{
    if (!CheckBitStream(self))
        return;
}

void BitStream_CUSTOM_Serializeq(MonoObject* self, Quaternionf*, float)
{
    if (!CheckBitStream(self))
        return;
}

void BitStream_CUSTOM_Serializev(MonoObject* self, Vector3f*, float)
{
    if (!CheckBitStream(self))
        return;
}

void BitStream_CUSTOM_Serializen(MonoObject* self, NetworkViewIDRecord*)
{
    if (!CheckBitStream(self))
        return;
}

void BitStream_CUSTOM_Serialize(MonoObject* self, NetworkPlayerRecord*)
{
    if (!CheckBitStream(self))
        return;
}

bool Network_CUSTOM_HavePublicAddress()
{
    return false;
}

bool Network_Get_Custom_PropIsClient()
{
    return false;
}

bool Network_Get_Custom_PropIsServer()
{
    return false;
}

bool Network_Get_Custom_PropIsMessageQueueRunning()
{
    return false;
}

bool Network_Get_Custom_PropUseNat()
{
    return false;
}

bool Network_Get_Custom_PropUseProxy()
{
    return false;
}

bool MasterServer_Get_Custom_PropDedicatedServer()
{
    return false;
}

// Neither record is read, so the answer is false even for two equal IDs.
bool NetworkViewID_CUSTOM_Internal_Compare(NetworkViewIDRecord*, NetworkViewIDRecord*)
{
    return false;
}

bool NetworkViewID_CUSTOM_Internal_IsMine(NetworkViewIDRecord*)
{
    return false;
}

// With PropIsWriting also false, a script that branches on either direction runs neither branch.
bool BitStream_Get_Custom_PropIsReading(MonoObject* self)
{
    if (!CheckBitStream(self))
        return false;
    return false;
}

bool BitStream_Get_Custom_PropIsWriting(MonoObject* self)
{
    if (!CheckBitStream(self))
        return false;
    return false;
}

int Network_CUSTOM_InitializeServer(int, int)
{
    return 0;
}

int Network_CUSTOM_Internal_ConnectToSingleIP(MonoString*, int, int, MonoString*)
{
    return 0;
}

int Network_CUSTOM_Internal_ConnectToIPs(MonoArray*, int, int, MonoString*)
{
    return 0;
}

int Network_CUSTOM_Internal_GetPlayer()
{
    return 0;
}

int Network_Get_Custom_PropPeerType()
{
    return 0;
}

int Network_CUSTOM_GetLastPing(NetworkPlayerRecord*)
{
    return 0;
}

int Network_CUSTOM_GetAveragePing(NetworkPlayerRecord*)
{
    return 0;
}

float Network_Get_Custom_PropSendRate()
{
    return 0.0f;
}

int Network_Get_Custom_PropMinimumAllocatableViewIDs()
{
    return 0;
}

int Network_Get_Custom_PropNatFacilitatorPort()
{
    return 0;
}

int Network_CUSTOM_TestConnection(ScriptingBool)
{
    return 0;
}

int Network_CUSTOM_TestConnectionNAT()
{
    return 0;
}

int Network_Get_Custom_PropConnectionTesterPort()
{
    return 0;
}

int Network_Get_Custom_PropMaxConnections()
{
    return 0;
}

int Network_Get_Custom_PropProxyPort()
{
    return 0;
}

int MasterServer_Get_Custom_PropPort()
{
    return 0;
}

int MasterServer_Get_Custom_PropUpdateRate()
{
    return 0;
}

// Both paths give 0; what the test adds is the exception for a bad view.
int NetworkView_Get_Custom_PropGroup(MonoObject* self)
{
    if (ResolveNetworkView(self) == nullptr)
        return 0;
    return 0;
}

int NetworkView_Get_Custom_PropStateSynchronization(MonoObject* self)
{
    if (ResolveNetworkView(self) == nullptr)
        return 0;
    return 0;
}

int NetworkPlayer_CUSTOM_Internal_GetPort(int)
{
    return 0;
}

int NetworkPlayer_CUSTOM_Internal_GetExternalPort(int)
{
    return 0;
}

int NetworkPlayer_CUSTOM_Internal_GetLocalPort()
{
    return 0;
}

int NetworkPlayer_CUSTOM_Internal_GetPlayerIndex()
{
    return 0;
}

// The record is overwritten with zeros through an unchecked pointer, so the caller must pass a
// real one. Each ID handed out equals the previous one and the unassigned ID.
void Network_CUSTOM_Internal_AllocateViewID(NetworkViewIDRecord* viewID)
{
    *viewID = NetworkViewIDRecord();
}

// double() is 0.0, so network time stands still and differences between two readings are 0.
void Network_CUSTOM_Internal_GetTime(double* t)
{
    *t = double();
}

// When the view does not resolve, the output record is left untouched.
void NetworkView_CUSTOM_Internal_GetViewID(MonoObject* self, NetworkViewIDRecord* viewID)
{
    if (ResolveNetworkView(self) == nullptr)
        return;
    *viewID = NetworkViewIDRecord();
}

NetworkViewIDRecord NetworkViewID_Get_Custom_PropUnassigned()
{
    return NetworkViewIDRecord();
}

// The owner is the default player, index 0, whatever ID is asked about.
void NetworkViewID_CUSTOM_Internal_GetOwner(NetworkViewIDRecord*, NetworkPlayerRecord* player)
{
    *player = NetworkPlayerRecord();
}

MonoObject* Network_CUSTOM_Instantiate(Reference<Object> prefab, Vector3f*, Quaternionf*, int)
{
    // Called for its check of the prefab alone: the result is dropped, nothing is created, and the
    // position and rotation are not read.
    GetReference(prefab);
    return nullptr;
}

MonoObject* NetworkView_CUSTOM_Find(NetworkViewIDRecord*)
{
    return nullptr;
}

MonoObject* NetworkView_Get_Custom_PropObserved(MonoObject* self)
{
    if (ResolveNetworkView(self) == nullptr)
        return nullptr;
    return nullptr;
}

// The element class is looked up in the common classes on each call; the array is new each time
// and has no elements.
MonoArray* Network_Get_Custom_PropConnections()
{
    return EmptyArrayOf(GetMonoManager()->GetCommonClasses().networkPlayer);
}

MonoArray* MasterServer_CUSTOM_PollHostList()
{
    return EmptyArrayOf(GetMonoManager()->GetCommonClasses().hostData);
}

MonoString* Network_Get_Custom_PropProxyIP()
{
    return MonoStringNew(GetLocalIP());
}

MonoString* MasterServer_Get_Custom_PropIpAddress()
{
    return MonoStringNew(GetLocalIP());
}

MonoString* NetworkPlayer_CUSTOM_Internal_GetExternalIP()
{
    return MonoStringNew(GetLocalIP());
}

MonoString* NetworkPlayer_CUSTOM_Internal_GetLocalIP()
{
    return MonoStringNew(GetLocalIP());
}

MonoString* Network_Get_Custom_PropNatFacilitatorIP()
{
    return MonoStringNew("dummy-system-address");
}

MonoString* Network_Get_Custom_PropConnectionTesterIP()
{
    return MonoStringNew("dummy-system-address");
}

MonoString* Network_Get_Custom_PropIncomingPassword()
{
    return MonoStringNew("");
}

MonoString* Network_Get_Custom_PropProxyPassword()
{
    return MonoStringNew("");
}

MonoString* NetworkPlayer_CUSTOM_Internal_GetIPAddress(int)
{
    return MonoStringNew("");
}

MonoString* NetworkViewID_CUSTOM_Internal_GetString(NetworkViewIDRecord*)
{
    return MonoStringNew("");
}

// The one overload that writes its value: it turns a nonzero int into exactly 1, so 5 and -3 both
// become 1 while 0 stays 0. The write comes after the stream check, so a bad stream leaves the
// value alone.
void BitStream_CUSTOM_Serializeb(MonoObject* self, int* value)
{
    if (!CheckBitStream(self))
        return;
    *value = *value != 0 ? 1 : 0;
}

void Ping_CUSTOM_ctor(MonoObject* self, MonoString* address)
{
    // Filled in completely before it is attached below, so a getter cannot find a half-written
    // record through the object.
    PingRecord* record = new PingRecord();
    {
        ScopedLock lock(record->lock);
        record->ip = MonoStringToCpp(address);
        record->isDone = false;
        record->time = -1;
    }
    // Running the constructor again on the same object would otherwise leak the first record. It
    // is detached before it is deleted, so the wrapper does not keep a pointer to freed memory.
    if (PingRecord* previous = static_cast<PingRecord*>(TakeValueWrapperPtr(self)))
        delete previous;
    // From here the managed object holds the only pointer to the record, until DestroyPing or
    // another constructor call takes it out.
    SetValueWrapperPtr(self, record);
}

// A ping that was destroyed, or never constructed, reads as not done rather than raising.
bool Ping_Get_Custom_PropIsDone(MonoObject* self)
{
    PingRecord* record = PingOf(self);
    if (record == nullptr)
        return false;
    ScopedLock lock(record->lock);
    return record->isDone;
}

int Ping_Get_Custom_PropTime(MonoObject* self)
{
    // A released record is no longer read.
    PingRecord* record = PingOf(self);
    if (record == nullptr)
        return -1;
    ScopedLock lock(record->lock);
    return record->time;
}

MonoString* Ping_Get_Custom_PropIp(MonoObject* self)
{
    PingRecord* record = PingOf(self);
    if (record == nullptr)
        return MonoStringNew("");
    // The text is copied under the lock and the managed string made after its release, so the lock
    // is not held during a Mono allocation.
    std::string ip;
    {
        ScopedLock lock(record->lock);
        ip = record->ip;
    }
    return MonoStringNew(ip);
}

// Deleting a null pointer does nothing, so an object without a record needs no test of its own.
// Afterwards the getters fall back to false, -1 and an empty string.
void Ping_CUSTOM_DestroyPing(MonoObject* self)
{
    // Taken out in one step, so a second destroy finds nothing.
    if (self != nullptr)
        delete static_cast<PingRecord*>(TakeValueWrapperPtr(self));
}
