#pragma once
// The native side of the scripts' WWW class: a thin handle on a native web request held in the
// script object's first field, null once disposed; and the bytes it downloaded turned into text,
// byte arrays, textures, sounds and asset bundles. Every call but DestroyWWW and get_error raises
// "WWW class has already been disposed." for a disposed object.
#include "Runtime/Mono/InternalCallFrame.h"

class WWW;
class Texture2D;

// The request of a script object; null after raising when it has been disposed.
WWW* GetWWWChecked(MonoObject* self);

void WWW_CUSTOM_InitWWW(MonoObject* self, MonoString* url, MonoArray* postData, MonoArray* headers);
void WWW_CUSTOM_DestroyWWW(MonoObject* self);
MonoString* WWW_Get_Custom_PropData(MonoObject* self);
MonoArray* WWW_Get_Custom_PropBytes(MonoObject* self);
int WWW_Get_Custom_PropSize(MonoObject* self);
MonoString* WWW_Get_Custom_PropError(MonoObject* self);
MonoObject* WWW_Get_Custom_PropTexture(MonoObject* self);
MonoObject* WWW_Get_Custom_PropAudioClip(MonoObject* self);
MonoObject* WWW_Get_Custom_PropMovie(MonoObject* self);
void WWW_CUSTOM_LoadImageIntoTexture(MonoObject* self, Reference<Texture2D> texture);
bool WWW_Get_Custom_PropIsDone(MonoObject* self);
MonoString* WWW_CUSTOM_GetURL(MonoString* url);
float WWW_Get_Custom_PropProgress(MonoObject* self);
float WWW_Get_Custom_PropUploadProgress(MonoObject* self);
void WWW_CUSTOM_LoadHalvoWeb(MonoObject* self);
MonoObject* WWW_Get_Custom_PropOggVorbis(MonoObject* self);
MonoString* WWW_Get_Custom_PropUrl(MonoObject* self);
MonoObject* WWW_Get_Custom_PropAssetBundle(MonoObject* self);
