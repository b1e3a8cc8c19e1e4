/*
 * Ties script objects to native web requests through a pointer kept in each object's value
 * wrapper. InitWWW stores a retained request there, the accessors borrow it through GetWWWChecked
 * without taking a reference of their own, and DestroyWWW takes it out, cancels it and gives the
 * reference back. Accessors that read the downloaded bytes here ask HasDownloadedOrMayBlock first;
 * on a false answer they do without the data and return an empty, null or unfilled result. GetURL
 * stands apart: it makes and releases its own request with no script object involved.
 */
#include "Runtime/Export/WWWBindings.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/HalvoWebStream.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Mono/MonoObjectLink.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

namespace
{
MonoArray* NewByteArray(const UInt8* bytes, size_t size)
{
    return CreateStructArray(bytes, int(size), mono_get_byte_class());
}

// Bytes that came as a managed byte array, or none for null.
std::vector<UInt8> ByteArrayContents(MonoArray* array)
{
    std::vector<UInt8> bytes;
    const int length = MonoArrayLengthOrZero(array);
    // Null and empty arrays both end as an empty vector, and an empty array has no element 0 to
    // take the address of. InitWWW therefore tells the two apart by testing the array itself.
    if (length > 0)
        bytes.assign(mono_array_addr(array, UInt8, 0), mono_array_addr(array, UInt8, 0) + length);
    return bytes;
}

MonoObject* NewTextureWithData(WWW& request)
{
    // The texture is reset and awakened before any image data goes in, so the caller gets a usable
    // object even when the bytes are not available and the load is skipped.
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    texture->Reset();
    texture->AwakeFromLoad(kDefaultAwakeFromLoad);
    if (request.HasDownloadedOrMayBlock())
        LoadMemoryBufferIntoTexture(*texture, request.GetData(), request.GetSize());
    return ObjectToMonoObjectImpl(texture);
}
}

WWW* GetWWWChecked(MonoObject* self)
{
    // The pointer is borrowed: it stays good only as long as the script object keeps its
    // reference, so it must not be used after DestroyWWW or a second InitWWW on the same object.
    WWW* request = self != nullptr ? static_cast<WWW*>(GetValueWrapperPtr(self)) : nullptr;
    if (request == nullptr)
        RaiseNullException("WWW class has already been disposed.");
    return request;
}

void WWW_CUSTOM_InitWWW(MonoObject* self, MonoString* url, MonoArray* postData, MonoArray* headers)
{
    if (self == nullptr)
    {
        RaiseNullException("");
        return;
    }
    // Name, value, name, value...: a last text without its value is dropped.
    WWW::Headers map;
    const int count = MonoArrayLengthOrZero(headers);
    // Testing i + 1 keeps the value index in range: five texts give the pairs 0-1 and 2-3, and
    // index 4 stops the loop because 5 is not below 5. A repeated name keeps its later value.
    for (int i = 0; i + 1 < count; i += 2)
        map[MonoStringToCpp(mono_array_get(headers, MonoString*, i))] = MonoStringToCpp(mono_array_get(headers, MonoString*, i + 1));
    const std::vector<UInt8> body = ByteArrayContents(postData);
    // An empty array is a body of no bytes, which the request refuses.
    static const UInt8 kEmpty = 0;
    // Null post data passes a null pointer with size -1, meaning no body; an empty array passes a
    // non-null pointer with size 0; three bytes pass their address with size 3.
    const void* bodyData = postData == nullptr ? nullptr : (body.empty() ? &kEmpty : body.data());
    WWW* request = WWW::Create(MonoStringToCpp(url).c_str(), bodyData, postData == nullptr ? -1 : int(body.size()), map);
    // This reference belongs to the script object and is the one DestroyWWW, or a later InitWWW,
    // releases.
    request->Retain();
    // A script object made twice keeps only the latest request.
    if (WWW* previous = static_cast<WWW*>(TakeValueWrapperPtr(self)))
    {
        // Cancel has to come before Release, since the request may be gone once its reference is
        // given back.
        previous->Cancel();
        previous->Release();
    }
    SetValueWrapperPtr(self, request);
}

void WWW_CUSTOM_DestroyWWW(MonoObject* self)
{
    if (self == nullptr)
        return;
    // Taken out at once: the finalizer and Dispose may both come here.
    if (WWW* request = static_cast<WWW*>(TakeValueWrapperPtr(self)))
    {
        request->Cancel();
        request->Release();
    }
}

MonoString* WWW_Get_Custom_PropData(MonoObject* self)
{
    WWW* request = GetWWWChecked(self);
    if (request == nullptr)
        return nullptr;
    if (!request->HasDownloadedOrMayBlock())
        return MonoStringNew("");
    const UInt8* data = request->GetData();
    // The length is passed along, so the text does not depend on a terminating zero after the
    // downloaded bytes.
    return MonoStringNewLength(reinterpret_cast<const char*>(data), int(request->GetSize()));
}

MonoArray* WWW_Get_Custom_PropBytes(MonoObject* self)
{
    WWW* request = GetWWWChecked(self);
    if (request == nullptr)
        return nullptr;
    if (!request->HasDownloadedOrMayBlock())
        return NewByteArray(nullptr, 0);
    const UInt8* data = request->GetData();
    return NewByteArray(data, request->GetSize());
}

int WWW_Get_Custom_PropSize(MonoObject* self)
{
    WWW* request = GetWWWChecked(self);
    if (request == nullptr || !request->HasDownloadedOrMayBlock())
        return 0;
    return int(request->GetSize());
}

MonoString* WWW_Get_Custom_PropError(MonoObject* self)
{
    // Reads the wrapper directly instead of through GetWWWChecked, so a disposed object reports
    // the cancelled text rather than raising an exception.
    WWW* request = self != nullptr ? static_cast<WWW*>(GetValueWrapperPtr(self)) : nullptr;
    if (request == nullptr)
        return MonoStringNew(kWWWErrCancelled);
    const std::string error = request->GetError();
    // A request without an error gives null, not an empty string, so scripts can test the property
    // against null.
    return error.empty() ? nullptr : MonoStringNew(error);
}

MonoObject* WWW_Get_Custom_PropTexture(MonoObject* self)
{
    WWW* request = GetWWWChecked(self);
    return request != nullptr ? NewTextureWithData(*request) : nullptr;
}

MonoObject* WWW_Get_Custom_PropAudioClip(MonoObject* self)
{
    WWW* request = GetWWWChecked(self);
    if (request == nullptr)
        return nullptr;
    // The clip is built on the request itself without asking whether the download is complete,
    // unlike the Ogg Vorbis accessor, which returns null until the data can be had.
    AudioClip* clip = new AudioClip(kCreateObjectDefault, request);
    clip->Reset();
    clip->SetName(GetLastPathNameComponent(request->GetUrl()));
    clip->AwakeFromLoad(kDefaultAwakeFromLoad);
    return ObjectToMonoObjectImpl(clip);
}

MonoObject* WWW_Get_Custom_PropMovie(MonoObject* self)
{
    // Called only for the exception it raises on a disposed object; the result is null either way.
    GetWWWChecked(self);
    return nullptr;
}

void WWW_CUSTOM_LoadImageIntoTexture(MonoObject* self, Reference<Texture2D> texture)
{
    WWW* request = GetWWWChecked(self);
    if (request == nullptr)
        return;
    // The texture is resolved only after the request has passed its check, and it keeps its
    // content when the data is not available.
    Texture2D* target = GetReference(texture);
    if (target != nullptr && request->HasDownloadedOrMayBlock())
        LoadMemoryBufferIntoTexture(*target, request->GetData(), request->GetSize());
}

bool WWW_Get_Custom_PropIsDone(MonoObject* self)
{
    WWW* request = GetWWWChecked(self);
    return request != nullptr && request->IsDone();
}

MonoString* WWW_CUSTOM_GetURL(MonoString* url)
{
    WWW* request = WWW::Create(MonoStringToCpp(url).c_str(), nullptr, -1, WWW::Headers());
    // Held for the length of this call only; every path below reaches the matching Release, and
    // the text is built before it because the bytes belong to the request.
    request->Retain();
    // Stays the result when the data cannot be had, so the caller sees an empty string and no
    // error.
    MonoString* text = MonoStringNew("");
    if (request->HasDownloadedOrMayBlock())
    {
        const UInt8* data = request->GetData();
        text = MonoStringNewLength(reinterpret_cast<const char*>(data), int(request->GetSize()));
    }
    request->Release();
    return text;
}

float WWW_Get_Custom_PropProgress(MonoObject* self)
{
    WWW* request = GetWWWChecked(self);
    return request != nullptr ? request->GetProgress() : 0.0f;
}

float WWW_Get_Custom_PropUploadProgress(MonoObject* self)
{
    WWW* request = GetWWWChecked(self);
    return request != nullptr ? request->GetUploadProgress() : 0.0f;
}

void WWW_CUSTOM_LoadHalvoWeb(MonoObject* self)
{
    // Loads nothing: once the data is available, it only logs the address that was asked for.
    WWW* request = GetWWWChecked(self);
    if (request == nullptr || !request->HasDownloadedOrMayBlock())
        return;
    DebugStringToFile(std::string("Requested loading halvo web file ") + request->GetUrl() + ". This will only be loaded in the web player.", 0,
        "Runtime/Export/Generated/Utils", 178, kLogLog);
}

MonoObject* WWW_Get_Custom_PropOggVorbis(MonoObject* self)
{
    WWW* request = GetWWWChecked(self);
    if (request == nullptr || !request->HasDownloadedOrMayBlock())
        return nullptr;
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(ClassID(AudioClip)));
    clip->Reset();
    clip->SetName(GetLastPathNameComponent(request->GetUrl()));
    // The clip shares the request's bytes rather than copy them.
    if (!clip->SetOggVorbis(*request))
    {
        // A clip whose data was refused is destroyed before it is awakened or handed to a script,
        // so no half-made object remains.
        DestroyObject(clip);
        return nullptr;
    }
    clip->AwakeFromLoad(kDefaultAwakeFromLoad);
    return ObjectToMonoObjectImpl(clip);
}

MonoString* WWW_Get_Custom_PropUrl(MonoObject* self)
{
    WWW* request = GetWWWChecked(self);
    return request != nullptr ? MonoStringNew(request->GetUrl()) : nullptr;
}

MonoObject* WWW_Get_Custom_PropAssetBundle(MonoObject* self)
{
    WWW* request = GetWWWChecked(self);
    if (request == nullptr || !request->HasDownloadedOrMayBlock())
        return nullptr;
    // The check above may pass because waiting is allowed, not because the download has finished,
    // so the wait must come before the stream is fetched.
    request->BlockUntilDone();
    HalvoWebStream* stream = request->GetWebStream();
    if (stream == nullptr)
    {
        DebugStringToFile("Failed to load asset bundle", 0, "Runtime/Export/Generated/Utils", 239, kLogError);
        return nullptr;
    }
    return ObjectToMonoObjectImpl(LoadAssetBundleFromWebStream(*stream));
}
