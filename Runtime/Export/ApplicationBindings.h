#pragma once
// The native side of the scripts' static Time, Input, Application, SystemInfo and PlayerPrefs
// classes: the time manager, the input manager's keys and axes, level loading and the
// application's services, the device's facts and the player's preferences. None of them takes an
// engine object it must have, so none raises the null-reference exception.
#include "Runtime/Mono/InternalCallFrame.h"
#include "Runtime/Utilities/Vector3.h"

float Time_Get_Custom_PropTime();
float Time_Get_Custom_PropTimeSinceLevelLoad();
float Time_Get_Custom_PropDeltaTime();
float Time_Get_Custom_PropFixedTime();
float Time_Get_Custom_PropFixedDeltaTime();
void Time_Set_Custom_PropFixedDeltaTime(float value);
float Time_Get_Custom_PropSmoothDeltaTime();
float Time_Get_Custom_PropTimeScale();
void Time_Set_Custom_PropTimeScale(float value);
int Time_Get_Custom_PropFrameCount();
int Time_Get_Custom_PropRenderedFrameCount();
float Time_Get_Custom_PropRealtimeSinceStartup();
int Time_Get_Custom_PropCaptureFramerate();
void Time_Set_Custom_PropCaptureFramerate(int value);

// Key codes 1 to 529; any other raises "HalvoException" "Invalid KeyCode enum.".
bool Input_CUSTOM_GetKeyInt(int keyCode);
bool Input_CUSTOM_GetKeyDownInt(int keyCode);
bool Input_CUSTOM_GetKeyUpInt(int keyCode);
// A name that is no key's raises "HalvoException" "Input Key named: <name> is unknown".
bool Input_CUSTOM_GetKeyString(MonoString* name);
bool Input_CUSTOM_GetKeyDownString(MonoString* name);
bool Input_CUSTOM_GetKeyUpString(MonoString* name);
// Mouse button b is key code 323 + b, checked as the key codes are.
bool Input_CUSTOM_GetMouseButton(int button);
bool Input_CUSTOM_GetMouseButtonDown(int button);
bool Input_CUSTOM_GetMouseButtonUp(int button);
float Input_CUSTOM_GetAxis(MonoString* axisName);
float Input_CUSTOM_GetAxisRaw(MonoString* axisName);
bool Input_CUSTOM_GetButton(MonoString* buttonName);
bool Input_CUSTOM_GetButtonDown(MonoString* buttonName);
bool Input_CUSTOM_GetButtonUp(MonoString* buttonName);
void Input_CUSTOM_ResetInputAxes();
Vector3f Input_Get_Custom_PropMousePosition();
bool Input_Get_Custom_PropAnyKey();
bool Input_Get_Custom_PropAnyKeyDown();
MonoString* Input_Get_Custom_PropInputString();

void Application_CUSTOM_Quit();
// Hands the address to the desktop (or the host's own handler).
void Application_CUSTOM_OpenURL(MonoString* url);
void Application_CUSTOM_CancelQuit();
void Application_CUSTOM_LoadLevel(int index);
void Application_CUSTOM_LoadLevelAdditive(int index);
void Application_CUSTOM_LoadLevelName(MonoString* name, ScriptingBool additive);
void Application_CUSTOM_PreloadLevel(int index);
void Application_CUSTOM_PreloadLevelName(MonoString* name);
int Application_Get_Custom_PropLoadedLevel();
MonoString* Application_Get_Custom_PropLoadedLevelName();
bool Application_Get_Custom_PropIsLoadingLevel();
int Application_Get_Custom_PropLevelCount();
bool Application_CUSTOM_CanStreamedLevelBeLoaded(int index);
bool Application_CUSTOM_CanStreamedLevelBeLoadedByName(MonoString* name);
float Application_CUSTOM_GetStreamProgressForLevel(int index);
float Application_CUSTOM_GetStreamProgressForLevelByName(MonoString* name);
int Application_Get_Custom_PropStreamedBytes();
void Application_CUSTOM_GarbageCollectUnusedAssets();
void Application_CUSTOM_DontDestroyOnLoad(Reference<Object> objectValue);
bool Application_Get_Custom_PropIsPlaying();
bool Application_Get_Custom_PropIsPlayer();
int Application_Get_Custom_PropPlatform();
bool Application_Get_Custom_PropRunInBackground();
void Application_Set_Custom_PropRunInBackground(ScriptingBool value);
MonoString* Application_Get_Custom_PropDataPath();
MonoString* Application_Get_Custom_PropSrcValue();
MonoString* Application_Get_Custom_PropAbsoluteURL();
void Application_CUSTOM_Internal_ExternalCall(MonoString* script);
void Application_CUSTOM_Internal_CaptureScreenshot(MonoString* fileName);
MonoString* Application_Get_Custom_PropHalvoVersion();
int Application_CUSTOM_GetBuildHalvoVersion();
int Application_CUSTOM_GetNumericHalvoVersion(MonoString* versionText);
// Mode 1 logs a fatal report; modes 0 and 2 log the request and abort the process.
void Application_CUSTOM_CommitSuicide(int mode);

MonoString* SystemInfo_Get_Custom_PropOperatingSystem();
MonoString* SystemInfo_Get_Custom_PropProcessorType();
int SystemInfo_Get_Custom_PropProcessorCount();
int SystemInfo_Get_Custom_PropSystemMemorySize();
int SystemInfo_Get_Custom_PropGraphicsMemorySize();
MonoString* SystemInfo_Get_Custom_PropGraphicsDeviceName();
MonoString* SystemInfo_Get_Custom_PropGraphicsDeviceVendor();
MonoString* SystemInfo_Get_Custom_PropGraphicsDeviceVersion();
bool SystemInfo_Get_Custom_PropSupportsVertexPrograms();
bool SystemInfo_CUSTOM_SupportsRenderTextureFormat(int format);

bool PlayerPrefs_CUSTOM_TrySetInt(MonoString* key, int value);
bool PlayerPrefs_CUSTOM_TrySetFloat(MonoString* key, float value);
bool PlayerPrefs_CUSTOM_TrySetSetString(MonoString* key, MonoString* value);
int PlayerPrefs_CUSTOM_GetInt(MonoString* key, int defaultValue);
float PlayerPrefs_CUSTOM_GetFloat(MonoString* key, float defaultValue);
MonoString* PlayerPrefs_CUSTOM_GetString(MonoString* key, MonoString* defaultValue);
bool PlayerPrefs_CUSTOM_HasKey(MonoString* key);
void PlayerPrefs_CUSTOM_DeleteKey(MonoString* key);
void PlayerPrefs_CUSTOM_DeleteAll();
