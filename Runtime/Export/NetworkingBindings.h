/*
 * Declares the native functions behind the scripts' network, master server, view, player, bit
 * stream and ping classes, and the two small records that cross with them. Calls on a view, stream
 * or ping take the managed object itself, while those on IDs and players take a record pointer or
 * a plain index. Results come back as return values or through pointer parameters, which the
 * function overwrites. A ping must be constructed before its getters have anything to read, and
 * destroyed to free its record.
 */
#pragma once
// The native side of the scripts' networking classes. This build has no network layer: the
// classes exist so that scripts written against them load and run, and every call answers a
// fixed value. Network views and prefabs are still resolved (raising for null or destroyed
// ones) and bit streams checked for their native stream; a ping keeps its own record.
#include "Runtime/Mono/InternalCallFrame.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Vector3.h"

// The value records scripts pass by reference, laid out as the managed structs are.
struct NetworkViewIDRecord
{
    // Changing the number, order or type of these fields must be matched in the managed struct.
    // The zero defaults are what an allocated or unassigned ID holds.
    int a = 0, b = 0, c = 0;
};
// Passed by pointer like the view ID, though it is a single int; some player calls take the bare
// index instead.
struct NetworkPlayerRecord
{
    int index = 0;
};

// The address of this machine as the networking calls name it.
const char* GetLocalIP();
// A free function with no script-style name; like HavePublicAddress it answers false.
bool CheckForPublicAddress();

void Network_CUSTOM_InitializeSecurity();
// The timeout is ignored and the call returns at once.
void Network_CUSTOM_Disconnect(int timeout);
void Network_CUSTOM_CloseConnection(NetworkPlayerRecord* target, ScriptingBool sendDisconnectionNotification);
void Network_CUSTOM_Destroy(NetworkViewIDRecord* viewID);
void Network_CUSTOM_DestroyPlayerObjects(NetworkPlayerRecord* playerID);
void Network_CUSTOM_Internal_RemoveRPCs(NetworkPlayerRecord* playerID, NetworkViewIDRecord* viewID, int channelMask);
void Network_CUSTOM_SetLevelPrefix(int prefix);
void Network_CUSTOM_SetReceivingEnabled(NetworkPlayerRecord* player, int group, ScriptingBool enabled);
void Network_CUSTOM_Internal_SetSendingGlobal(int group, ScriptingBool enabled);
void Network_CUSTOM_Internal_SetSendingSpecific(NetworkPlayerRecord* player, int group, ScriptingBool enabled);
// None of the setters from here to the dedicated server flag stores its value, so a script cannot
// read back what it set.
void Network_Set_Custom_PropIncomingPassword(MonoString* value);
void Network_Set_Custom_PropProxyPassword(MonoString* value);
void Network_Set_Custom_PropSendRate(float value);
void Network_Set_Custom_PropIsMessageQueueRunning(ScriptingBool value);
void Network_Set_Custom_PropMinimumAllocatableViewIDs(int value);
void Network_Set_Custom_PropUseNat(ScriptingBool value);
void Network_Set_Custom_PropNatFacilitatorIP(MonoString* value);
void Network_Set_Custom_PropNatFacilitatorPort(int value);
void Network_Set_Custom_PropConnectionTesterIP(MonoString* value);
void Network_Set_Custom_PropConnectionTesterPort(int value);
void Network_Set_Custom_PropMaxConnections(int value);
void Network_Set_Custom_PropProxyIP(MonoString* value);
void Network_Set_Custom_PropProxyPort(int value);
void Network_Set_Custom_PropUseProxy(ScriptingBool value);
void MasterServer_Set_Custom_PropIpAddress(MonoString* value);
void MasterServer_Set_Custom_PropPort(int value);
void MasterServer_Set_Custom_PropUpdateRate(int value);
void MasterServer_Set_Custom_PropDedicatedServer(ScriptingBool value);
// Starts no request; PollHostList stays empty however long a script waits.
void MasterServer_CUSTOM_RequestHostList(MonoString* gameTypeName);
void MasterServer_CUSTOM_RegisterHost(MonoString* gameTypeName, MonoString* gameName, MonoString* comment);
void MasterServer_CUSTOM_UnregisterHost();
void MasterServer_CUSTOM_ClearHostList();
// The view calls from here to the RPCs raise for a null view before doing nothing else.
void NetworkView_CUSTOM_SetScope(MonoObject* self, NetworkPlayerRecord* player, ScriptingBool relevancy);
void NetworkView_Set_Custom_PropStateSynchronization(MonoObject* self, int value);
void NetworkView_Set_Custom_PropGroup(MonoObject* self, int value);
void NetworkView_Set_Custom_PropObserved(MonoObject* self, MonoObject* value);
void NetworkView_CUSTOM_Internal_SetViewID(MonoObject* self, NetworkViewIDRecord* viewID);
void NetworkView_CUSTOM_Internal_RPC(MonoObject* view, MonoString* name, int mode, MonoArray* args);
void NetworkView_CUSTOM_Internal_RPC_Target(MonoObject* view, MonoString* name, NetworkPlayerRecord* target, MonoArray* args);
// The stream calls need a native pointer on the object and raise a null exception without one. A
// script cannot get round this by creating the stream itself.
void BitStream_CUSTOM_Serializec(MonoObject* self, UInt16* value);
void BitStream_CUSTOM_Serializes(MonoObject* self, SInt16* value);
void BitStream_CUSTOM_Serializei(MonoObject* self, int* value);
// The maxDelta of this and the next two calls has no effect.
void BitStream_CUSTOM_Serializef(MonoObject* self, float* value, float maxDelta);
void BitStream_CUSTOM_Serializeq(MonoObject* self, Quaternionf* value, float maxDelta);
void BitStream_CUSTOM_Serializev(MonoObject* self, Vector3f* value, float maxDelta);
void BitStream_CUSTOM_Serializen(MonoObject* self, NetworkViewIDRecord* viewID);
void BitStream_CUSTOM_Serialize(MonoObject* self, NetworkPlayerRecord* value);
bool Network_CUSTOM_HavePublicAddress();
bool Network_Get_Custom_PropIsClient();
bool Network_Get_Custom_PropIsServer();
// False from the start, so a script must not wait for the queue to run.
bool Network_Get_Custom_PropIsMessageQueueRunning();
bool Network_Get_Custom_PropUseNat();
bool Network_Get_Custom_PropUseProxy();
bool MasterServer_Get_Custom_PropDedicatedServer();
// Do not use it to find a view by ID: equal records also compare as false.
bool NetworkViewID_CUSTOM_Internal_Compare(NetworkViewIDRecord* lhs, NetworkViewIDRecord* rhs);
bool NetworkViewID_CUSTOM_Internal_IsMine(NetworkViewIDRecord* value);
bool BitStream_Get_Custom_PropIsReading(MonoObject* self);
bool BitStream_Get_Custom_PropIsWriting(MonoObject* self);
// The int results of this and the connect calls are a constant 0, whatever ports or addresses are
// given.
int Network_CUSTOM_InitializeServer(int connections, int listenPort);
int Network_CUSTOM_Internal_ConnectToSingleIP(MonoString* IP, int remotePort, int localPort, MonoString* password);
int Network_CUSTOM_Internal_ConnectToIPs(MonoArray* IPs, int remotePort, int localPort, MonoString* password);
int Network_CUSTOM_Internal_GetPlayer();
int Network_Get_Custom_PropPeerType();
// Gives 0, not the -1 that a Ping object reports while it has no measurement.
int Network_CUSTOM_GetLastPing(NetworkPlayerRecord* player);
int Network_CUSTOM_GetAveragePing(NetworkPlayerRecord* player);
float Network_Get_Custom_PropSendRate();
int Network_Get_Custom_PropMinimumAllocatableViewIDs();
int Network_Get_Custom_PropNatFacilitatorPort();
int Network_CUSTOM_TestConnection(ScriptingBool forceTest);
int Network_CUSTOM_TestConnectionNAT();
int Network_Get_Custom_PropConnectionTesterPort();
int Network_Get_Custom_PropMaxConnections();
int Network_Get_Custom_PropProxyPort();
int MasterServer_Get_Custom_PropPort();
int MasterServer_Get_Custom_PropUpdateRate();
// Raises for a null view even though the value itself is fixed.
int NetworkView_Get_Custom_PropGroup(MonoObject* self);
int NetworkView_Get_Custom_PropStateSynchronization(MonoObject* self);
int NetworkPlayer_CUSTOM_Internal_GetPort(int index);
int NetworkPlayer_CUSTOM_Internal_GetExternalPort(int index);
int NetworkPlayer_CUSTOM_Internal_GetLocalPort();
int NetworkPlayer_CUSTOM_Internal_GetPlayerIndex();
// The pointer must be valid, as it is written without a test; the same holds for the time and
// owner calls below.
void Network_CUSTOM_Internal_AllocateViewID(NetworkViewIDRecord* viewID);
void Network_CUSTOM_Internal_GetTime(double* t);
// Writes the record only if the view resolves, so initialise it before the call.
void NetworkView_CUSTOM_Internal_GetViewID(MonoObject* self, NetworkViewIDRecord* viewID);
// Returned by value, unlike the other view ID calls, which fill a record through a pointer.
NetworkViewIDRecord NetworkViewID_Get_Custom_PropUnassigned();
void NetworkViewID_CUSTOM_Internal_GetOwner(NetworkViewIDRecord* value, NetworkPlayerRecord* player);
// Raises for a bad prefab and gives null for a good one, so callers must test the result before
// using it.
MonoObject* Network_CUSTOM_Instantiate(Reference<Object> prefab, Vector3f* position, Quaternionf* rotation, int group);
MonoObject* NetworkView_CUSTOM_Find(NetworkViewIDRecord* viewID);
MonoObject* NetworkView_Get_Custom_PropObserved(MonoObject* self);
// Empty rather than null as long as the managed player class was found; PollHostList follows the
// same rule.
MonoArray* Network_Get_Custom_PropConnections();
MonoArray* MasterServer_CUSTOM_PollHostList();
// The string getters make a managed string on each call, so it is cheaper to keep the result than
// to ask every frame.
MonoString* Network_Get_Custom_PropProxyIP();
MonoString* MasterServer_Get_Custom_PropIpAddress();
MonoString* NetworkPlayer_CUSTOM_Internal_GetExternalIP();
MonoString* NetworkPlayer_CUSTOM_Internal_GetLocalIP();
MonoString* Network_Get_Custom_PropNatFacilitatorIP();
MonoString* Network_Get_Custom_PropConnectionTesterIP();
MonoString* Network_Get_Custom_PropIncomingPassword();
MonoString* Network_Get_Custom_PropProxyPassword();
MonoString* NetworkPlayer_CUSTOM_Internal_GetIPAddress(int index);
MonoString* NetworkViewID_CUSTOM_Internal_GetString(NetworkViewIDRecord* value);
// Takes the bool as an int and changes it in place to 0 or 1.
void BitStream_CUSTOM_Serializeb(MonoObject* self, int* value);
// Copies the address and starts no measurement. Calling it twice on one object frees the first
// record.
void Ping_CUSTOM_ctor(MonoObject* self, MonoString* address);
bool Ping_Get_Custom_PropIsDone(MonoObject* self);
// Gives -1 both for an unmeasured ping and for one without a record.
int Ping_Get_Custom_PropTime(MonoObject* self);
MonoString* Ping_Get_Custom_PropIp(MonoObject* self);
// Accepts a null object and may be called more than once. The record is plain C++ memory, freed
// here or when the constructor replaces it.
void Ping_CUSTOM_DestroyPing(MonoObject* self);
