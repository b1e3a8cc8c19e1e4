#include "Runtime/Misc/WWW.h"

namespace
{
bool IsSameWWWDelayCall(void* callUserData, void* record)
{
    return callUserData == record;
}
}

void WWW::CallWhenDone(WWW* request, DelayedCall* function, Object* object, void* userData, CleanupUserData* cleanup)
{
    if (request == nullptr)
    {
        if (cleanup != nullptr)
            cleanup(userData);
        return;
    }
    request->Retain();
    WWWDelayCall* record = new WWWDelayCall{request, function, userData, cleanup};
    // Mode 10: every update-pass run of the delayed calls, from the next frame on.
    CallDelayed(&WWWDelayCall::Callback, object, 0.0f, record, -1.0f, &WWWDelayCall::Cleanup, kRunDynamicFrameRate | kWaitForNextFrame);
}

void WWWDelayCall::Callback(Object* object, void* userData)
{
    WWWDelayCall* record = static_cast<WWWDelayCall*>(userData);
    if (!record->request->IsDone())
        return;
    record->function(object, record->userData);
    // The call has been made: removing it runs the clean-up, which frees the record.
    if (DelayedCallManager* manager = GetDelayedCallManager())
        manager->CancelCallDelayed(object, &WWWDelayCall::Callback, &IsSameWWWDelayCall, record);
}

void WWWDelayCall::Cleanup(void* userData)
{
    WWWDelayCall* record = static_cast<WWWDelayCall*>(userData);
    record->request->Release();
    if (record->cleanup != nullptr)
        record->cleanup(record->userData);
    delete record;
}
