#pragma once
// The native side of the scripts' Resources, AssetBundle, AssetUtility and TextAsset classes:
// loading objects by path from the build's resources and from asset bundles (a game object
// stands in for a component of the type asked for), unloading bundles, bare objects by class
// name, the editor-only calls the player refuses, and a text asset's content.
#include "Runtime/Mono/InternalCallFrame.h"

class AssetBundle;
class TextAsset;
typedef struct _MonoReflectionType MonoReflectionType;

MonoObject* Resources_CUSTOM_Load(MonoString* path, MonoReflectionType* type);
MonoArray* Resources_CUSTOM_LoadAll(MonoString* path, MonoReflectionType* type);
MonoObject* Resources_CUSTOM_LoadAssetAtPath(MonoString* path, MonoReflectionType* type);

MonoObject* AssetBundle_Get_Custom_PropMainAsset(Reference<AssetBundle> self);
MonoObject* AssetBundle_CUSTOM_Load(Reference<AssetBundle> self, MonoString* name, MonoReflectionType* type);
MonoArray* AssetBundle_CUSTOM_LoadAll(Reference<AssetBundle> self, MonoReflectionType* type);
void AssetBundle_CUSTOM_Preload(Reference<AssetBundle> self, MonoString* name);
void AssetBundle_CUSTOM_Unload(Reference<AssetBundle> self, ScriptingBool unloadAllLoadedObjects);

MonoObject* AssetUtility_CUSTOM_CreateEngineObject(MonoString* className);
MonoObject* AssetUtility_CUSTOM_LoadWithPathAndFileID(MonoString* path, int index);
int AssetUtility_CUSTOM_GetObjectCountAtPath(MonoString* path);
void AssetUtility_CUSTOM_CreateAsset(Reference<Object> objectValue, MonoString* path);
void AssetUtility_CUSTOM_AddAssetToSameFile(Reference<Object> objectValue, Reference<Object> asset);
void AssetUtility_CUSTOM_SaveAsset(Reference<Object> objectValue);

MonoString* TextAsset_Get_Custom_PropText(Reference<TextAsset> self);
MonoArray* TextAsset_Get_Custom_PropBytes(Reference<TextAsset> self);
