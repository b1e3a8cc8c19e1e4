/*
 * Carries out the scripts' static calls by converting their arguments, forwarding to an engine
 * service and converting the answer back: managed strings pass through MonoStringToCpp on the way
 * in and MonoStringNew on the way out. Key and mouse queries take two steps: a check turns the
 * code or name into a usable key code, or raises and gives 0, and then a lookup answers false for
 * 0. The functions keep no state of their own; it lives in the managers, the settings objects and
 * the preferences store.
 */
#include "Runtime/Export/ApplicationBindings.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/OpenURL.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/PlayerLoop/CaptureScreenshot.h"
#include "Runtime/PlayerLoop/GarbageCollectSharedAssets.h"
#include "Runtime/PlayerLoop/LevelLoading.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/SystemInfo.h"
#include "Runtime/Utilities/Time.h"

#include <cstdlib>

namespace
{
// Key codes scripts may ask about; 0 is no key and the tables end before kKeyCount.
bool IsScriptKeyCode(int code)
{
    // The upper bound is exclusive: with a kKeyCount of 530, code 529 passes while 530, 0 and
    // negative codes fail.
    return code >= 1 && code < kKeyCount;
}

// The key code, or 0 after raising for one outside the tables.
int CheckedKeyCode(int code)
{
    if (IsScriptKeyCode(code))
        return code;
    // The caller still needs a value to go on with after the raise, so it gets 0, which the
    // lookups below answer with false.
    RaiseMonoException("Invalid KeyCode enum.");
    return 0;
}

// Buttons far from the mouse's codes would overflow 323 + b; they are checked before adding.
int CheckedMouseButtonKeyCode(int button)
{
    // The limits are the code range 1 to 529 shifted down by 323, so buttons from -322 to 206 go
    // on to the addition. A button of 1000 is sent on as code 0, which fails the check and raises
    // the same message as a bad key code.
    if (button < 1 - kKeyMouse0 || button > kKeyCount - 1 - kKeyMouse0)
        return CheckedKeyCode(0);
    // Button 0 becomes code 323 and button 2 becomes 325.
    return CheckedKeyCode(kKeyMouse0 + button);
}

// The key code of a name, or 0 after raising for a name that is no key's.
int CheckedKeyName(MonoString* name)
{
    const std::string text = MonoStringToCpp(name);
    const int code = StringToKey(text);
    if (code == kKeyNone)
        RaiseMonoException("Input Key named: " + text + " is unknown");
    return code;
}

// The code is tested first, so a failed check never reaches the input manager. Without an input
// manager the answer is false rather than a crash, and the same order holds in the down and up
// lookups.
bool ScriptKeyHeld(int code)
{
    InputManager* input = GetInputManager();
    return code != kKeyNone && input != nullptr && input->GetKey(code);
}

bool ScriptKeyDown(int code)
{
    InputManager* input = GetInputManager();
    return code != kKeyNone && input != nullptr && input->GetKeyDown(code);
}

bool ScriptKeyUp(int code)
{
    InputManager* input = GetInputManager();
    return code != kKeyNone && input != nullptr && input->GetKeyUp(code);
}

// Shared by the two index queries on streamed levels so that they agree: in a build of 3 levels,
// indices 0 to 2 pass and -1 and 3 do not.
bool IsLevelOfBuild(int index)
{
    return index >= 0 && index < PlayerGetLevelCount();
}
}

// ---- Time ----

float Time_Get_Custom_PropTime()
{
    // Narrowing to float costs precision as the value grows: near 16384 seconds neighbouring
    // floats are about 0.002 seconds apart. Scripts that need the frame's length should use
    // deltaTime rather than subtract two readings.
    return float(GetTimeManager()->GetCurTime());
}

float Time_Get_Custom_PropTimeSinceLevelLoad()
{
    return float(GetTimeManager()->GetTimeSinceLevelLoad());
}

float Time_Get_Custom_PropDeltaTime()
{
    return GetTimeManager()->GetDeltaTime();
}

float Time_Get_Custom_PropFixedTime()
{
    return float(GetTimeManager()->GetFixedTime());
}

float Time_Get_Custom_PropFixedDeltaTime()
{
    return GetTimeManager()->GetFixedDeltaTime();
}

void Time_Set_Custom_PropFixedDeltaTime(float value)
{
    // The value is handed over unchanged, so any limit on it has to be kept by the time manager;
    // the same goes for the time scale and the capture frame rate.
    GetTimeManager()->SetFixedDeltaTime(value);
}

float Time_Get_Custom_PropSmoothDeltaTime()
{
    return GetTimeManager()->GetSmoothDeltaTime();
}

float Time_Get_Custom_PropTimeScale()
{
    return GetTimeManager()->GetTimeScale();
}

void Time_Set_Custom_PropTimeScale(float value)
{
    GetTimeManager()->SetTimeScale(value);
}

int Time_Get_Custom_PropFrameCount()
{
    return GetTimeManager()->GetFrameCount();
}

int Time_Get_Custom_PropRenderedFrameCount()
{
    return GetTimeManager()->GetRenderFrameCount();
}

float Time_Get_Custom_PropRealtimeSinceStartup()
{
    return float(GetTimeManager()->GetRealtime());
}

int Time_Get_Custom_PropCaptureFramerate()
{
    return GetTimeManager()->GetCaptureFramerate();
}

void Time_Set_Custom_PropCaptureFramerate(int value)
{
    GetTimeManager()->SetCaptureFramerate(value);
}

// ---- Input ----

bool Input_CUSTOM_GetKeyInt(int keyCode)
{
    // The inner call runs first and may raise; its 0 then makes the lookup return false, so a bad
    // code raises once and reads as not held.
    return ScriptKeyHeld(CheckedKeyCode(keyCode));
}

bool Input_CUSTOM_GetKeyDownInt(int keyCode)
{
    return ScriptKeyDown(CheckedKeyCode(keyCode));
}

bool Input_CUSTOM_GetKeyUpInt(int keyCode)
{
    return ScriptKeyUp(CheckedKeyCode(keyCode));
}

bool Input_CUSTOM_GetKeyString(MonoString* name)
{
    return ScriptKeyHeld(CheckedKeyName(name));
}

bool Input_CUSTOM_GetKeyDownString(MonoString* name)
{
    return ScriptKeyDown(CheckedKeyName(name));
}

bool Input_CUSTOM_GetKeyUpString(MonoString* name)
{
    return ScriptKeyUp(CheckedKeyName(name));
}

bool Input_CUSTOM_GetMouseButton(int button)
{
    return ScriptKeyHeld(CheckedMouseButtonKeyCode(button));
}

bool Input_CUSTOM_GetMouseButtonDown(int button)
{
    return ScriptKeyDown(CheckedMouseButtonKeyCode(button));
}

bool Input_CUSTOM_GetMouseButtonUp(int button)
{
    return ScriptKeyUp(CheckedMouseButtonKeyCode(button));
}

float Input_CUSTOM_GetAxis(MonoString* axisName)
{
    // Unlike key names, axis and button names are not checked in this layer; the input manager
    // alone decides what an unknown name yields.
    return GetInputManager()->GetAxis(MonoStringToCpp(axisName));
}

float Input_CUSTOM_GetAxisRaw(MonoString* axisName)
{
    return GetInputManager()->GetAxisRaw(MonoStringToCpp(axisName));
}

bool Input_CUSTOM_GetButton(MonoString* buttonName)
{
    return GetInputManager()->GetButton(MonoStringToCpp(buttonName));
}

bool Input_CUSTOM_GetButtonDown(MonoString* buttonName)
{
    return GetInputManager()->GetButtonDown(MonoStringToCpp(buttonName));
}

bool Input_CUSTOM_GetButtonUp(MonoString* buttonName)
{
    return GetInputManager()->GetButtonUp(MonoStringToCpp(buttonName));
}

void Input_CUSTOM_ResetInputAxes()
{
    ResetInput();
}

Vector3f Input_Get_Custom_PropMousePosition()
{
    const Vector2f& position = GetInputManager()->GetMousePosition();
    // The pointer position has only two coordinates; z is filled with 0 because scripts receive a
    // three-component vector.
    return Vector3f(position.x, position.y, 0.0f);
}

bool Input_Get_Custom_PropAnyKey()
{
    // Walks the whole table and stops at the first key held. The mouse buttons' codes from 323 up
    // lie inside the range, so a held mouse button counts as a key too.
    for (int code = 0; code < kKeyCount; ++code)
        if (GetInputManager()->GetKey(code))
            return true;
    return false;
}

bool Input_Get_Custom_PropAnyKeyDown()
{
    // Same walk over the keys that went down, so it also answers true for a mouse click.
    for (int code = 0; code < kKeyCount; ++code)
        if (GetInputManager()->GetKeyDown(code))
            return true;
    return false;
}

MonoString* Input_Get_Custom_PropInputString()
{
    return MonoStringNew(GetInputManager()->GetInputString());
}

// ---- Application ----

void Application_CUSTOM_Quit()
{
    // Only raises a flag in the input manager; the process does not end inside this call, and
    // CancelQuit can clear the flag again before it is acted on.
    GetInputManager()->SetShouldQuit(true);
}

void Application_CUSTOM_CancelQuit()
{
    GetInputManager()->SetShouldQuit(false);
}

void Application_CUSTOM_LoadLevel(int index)
{
    // The second argument selects additive loading, as in the two functions below. The index is
    // passed on without a range check here.
    PlayerLoadLevel(index, false);
}

void Application_CUSTOM_LoadLevelAdditive(int index)
{
    PlayerLoadLevel(index, true);
}

void Application_CUSTOM_LoadLevelName(MonoString* name, ScriptingBool additive)
{
    PlayerLoadLevel(MonoStringToCpp(name), additive != 0);
}

void Application_CUSTOM_PreloadLevel(int)
{
}

void Application_CUSTOM_PreloadLevelName(MonoString*)
{
}

int Application_Get_Custom_PropLoadedLevel()
{
    return PlayerGetLoadedLevel();
}

MonoString* Application_Get_Custom_PropLoadedLevelName()
{
    return MonoStringNew(PlayerGetLoadedLevelName());
}

bool Application_Get_Custom_PropIsLoadingLevel()
{
    return IsLoadingLevel();
}

int Application_Get_Custom_PropLevelCount()
{
    return PlayerGetLevelCount();
}

bool Application_CUSTOM_CanStreamedLevelBeLoaded(int index)
{
    return IsLevelOfBuild(index);
}

bool Application_CUSTOM_CanStreamedLevelBeLoadedByName(MonoString* name)
{
    const std::string text = MonoStringToCpp(name);
    BuildSettings* settings = GetBuildSettings();
    // A level in the build settings is enough for a yes. With no settings, or a name they do not
    // list (index -1), the late-bound levels are asked instead, so missing settings do not by
    // themselves mean no.
    if (settings != nullptr && settings->GetLevelIndex(text) != -1)
        return true;
    return GetHasDelayLoadLateBoundLevel(text);
}

float Application_CUSTOM_GetStreamProgressForLevel(int index)
{
    // A level of the build counts as fully there, so progress is either 1 or 0 and never a
    // fraction; it agrees with CanStreamedLevelBeLoaded for the same index.
    return IsLevelOfBuild(index) ? 1.0f : 0.0f;
}

float Application_CUSTOM_GetStreamProgressForLevelByName(MonoString*)
{
    return 1.0f;
}

int Application_Get_Custom_PropStreamedBytes()
{
    return 0;
}

void Application_CUSTOM_GarbageCollectUnusedAssets()
{
    GarbageCollectSharedAssets(false, true);
}

void Application_CUSTOM_DontDestroyOnLoad(Reference<Object> objectValue)
{
    // The object is optional: a null or destroyed one is skipped without an exception, which keeps
    // this class free of null-reference errors.
    if (Object* object = GetReferenceOptional(objectValue))
        DontDestroyOnLoad(object);
}

bool Application_Get_Custom_PropIsPlaying()
{
    return IsWorldPlaying();
}

bool Application_Get_Custom_PropIsPlayer()
{
    return true;
}

int Application_Get_Custom_PropPlatform()
{
    return 8;
}

bool Application_Get_Custom_PropRunInBackground()
{
    return GetPlayerSettings()->GetRunInBackground();
}

void Application_Set_Custom_PropRunInBackground(ScriptingBool value)
{
    GetPlayerSettings()->SetRunInBackground(value != 0);
}

void Application_CUSTOM_OpenURL(MonoString* url)
{
    OpenURL(MonoStringToCpp(url));
}

MonoString* Application_Get_Custom_PropDataPath()
{
    return MonoStringNew(AppendPathName(GetApplicationPath(), "Data"));
}

MonoString* Application_Get_Custom_PropSrcValue()
{
    return MonoStringNew(GetPlayerSettings()->GetSrcValue());
}

MonoString* Application_Get_Custom_PropAbsoluteURL()
{
    return MonoStringNew(GetPlayerSettings()->GetAbsoluteURL());
}

// The script text is only written to the log; nothing is executed and no result comes back.
void Application_CUSTOM_Internal_ExternalCall(MonoString* script)
{
    // The text goes in as an argument, never as the format: a script's "%" is printed as it is.
    DebugStringToFile("External Call: " + MonoStringToCpp(script), 0, __FILE__, __LINE__, kLogLog);
}

void Application_CUSTOM_Internal_CaptureScreenshot(MonoString* fileName)
{
    QueueScreenshot(MonoStringToCpp(fileName));
}

MonoString* Application_Get_Custom_PropHalvoVersion()
{
    return MonoStringNew("1.0.1f3");
}

int Application_CUSTOM_GetBuildHalvoVersion()
{
    // This version comes from the loaded build settings, not from the fixed text returned above,
    // so the two can differ. Without settings it is 0.
    BuildSettings* settings = GetBuildSettings();
    return settings != nullptr ? settings->GetIntVersion() : 0;
}

int Application_CUSTOM_GetNumericHalvoVersion(MonoString* versionText)
{
    return GetNumericVersion(MonoStringToCpp(versionText));
}

void Application_CUSTOM_CommitSuicide(int mode)
{
    if (mode == 1)
    {
        DebugStringToFile("Intentionally caused fatal error", 0, __FILE__, __LINE__, kLogFatalError);
        return;
    }
    // Modes other than 0, 1 and 2 do nothing, not even log.
    if (mode != 0 && mode != 2)
        return;
    // The log line must come before the abort, since std::abort runs no destructors or exit
    // handlers and nothing after it executes.
    DebugStringToFile("Intentionally ending the process (mode " + std::to_string(mode) + ")", 0, __FILE__, __LINE__, kLogError);
    std::abort();
}

// ---- SystemInfo ----

MonoString* SystemInfo_Get_Custom_PropOperatingSystem()
{
    return MonoStringNew(systeminfo::GetOperatingSystem());
}

MonoString* SystemInfo_Get_Custom_PropProcessorType()
{
    return MonoStringNew(systeminfo::GetProcessorType());
}

int SystemInfo_Get_Custom_PropProcessorCount()
{
    return systeminfo::GetProcessorCount();
}

int SystemInfo_Get_Custom_PropSystemMemorySize()
{
    return systeminfo::GetPhysicalMemoryMB();
}

int SystemInfo_Get_Custom_PropGraphicsMemorySize()
{
    // This and the device strings below read gGraphicsCaps as it stands at the moment of the call,
    // so the caps must have been filled in beforehand.
    return int(gGraphicsCaps.graphicsMemoryMB);
}

MonoString* SystemInfo_Get_Custom_PropGraphicsDeviceName()
{
    return MonoStringNew(gGraphicsCaps.rendererString);
}

MonoString* SystemInfo_Get_Custom_PropGraphicsDeviceVendor()
{
    return MonoStringNew(gGraphicsCaps.vendorString);
}

MonoString* SystemInfo_Get_Custom_PropGraphicsDeviceVersion()
{
    return MonoStringNew(gGraphicsCaps.versionString);
}

bool SystemInfo_Get_Custom_PropSupportsVertexPrograms()
{
    return gGraphicsCaps.hasVertexPrograms;
}

bool SystemInfo_CUSTOM_SupportsRenderTextureFormat(int format)
{
    // The count is taken from the array itself, so the bound follows when formats are added. This
    // works only while the member is a real array; with a pointer the division would give a wrong
    // count.
    const int count = int(sizeof(gGraphicsCaps.renderTextureFormats) / sizeof(gGraphicsCaps.renderTextureFormats[0]));
    // The range tests must come before the lookup: a script may pass any int, and a format outside
    // the table counts as unsupported.
    return format >= 0 && format < count && gGraphicsCaps.renderTextureFormats[format];
}

// ---- PlayerPrefs ----

bool PlayerPrefs_CUSTOM_TrySetInt(MonoString* key, int value)
{
    // The store's result goes back to the script side, so a refused write can be noticed there;
    // the other two setters do the same.
    return PlayerPrefs::SetInt(MonoStringToCpp(key), value);
}

bool PlayerPrefs_CUSTOM_TrySetFloat(MonoString* key, float value)
{
    return PlayerPrefs::SetFloat(MonoStringToCpp(key), value);
}

bool PlayerPrefs_CUSTOM_TrySetSetString(MonoString* key, MonoString* value)
{
    return PlayerPrefs::SetString(MonoStringToCpp(key), MonoStringToCpp(value));
}

int PlayerPrefs_CUSTOM_GetInt(MonoString* key, int defaultValue)
{
    // A missing key and a stored value equal to the default look alike: with default 0, a result
    // of 0 may mean either. HasKey tells them apart.
    return PlayerPrefs::GetInt(MonoStringToCpp(key), defaultValue);
}

float PlayerPrefs_CUSTOM_GetFloat(MonoString* key, float defaultValue)
{
    return PlayerPrefs::GetFloat(MonoStringToCpp(key), defaultValue);
}

MonoString* PlayerPrefs_CUSTOM_GetString(MonoString* key, MonoString* defaultValue)
{
    // The default goes through a native string and back, so even when it is the answer the script
    // should compare it by content, not by object identity.
    return MonoStringNew(PlayerPrefs::GetString(MonoStringToCpp(key), MonoStringToCpp(defaultValue)));
}

bool PlayerPrefs_CUSTOM_HasKey(MonoString* key)
{
    return PlayerPrefs::HasKey(MonoStringToCpp(key));
}

void PlayerPrefs_CUSTOM_DeleteKey(MonoString* key)
{
    PlayerPrefs::DeleteKey(MonoStringToCpp(key));
}

void PlayerPrefs_CUSTOM_DeleteAll()
{
    PlayerPrefs::DeleteAll();
}
