/*
 * Holds what web requests share whatever carries out the transfer: a count of live requests, the
 * recognition of a streamed web data file in the arriving bytes, and the wait for completion. The
 * transfer calls FeedHalvoWebStream as bytes arrive, while CallWhenDone has the delayed call
 * manager poll a WWWDelayCall record until the request is done.
 */
#include "Runtime/Misc/WWW.h"

#include "Runtime/Misc/HalvoWebStream.h"
#include "Runtime/Utilities/Time.h"

#include <atomic>
#include <cmath>
#include <limits>

const char kWWWErrCancelled[] = "WWW request was cancelled";
const char kWWWErrNULLPostDataWithPositiveLength[] =
    "Internal error when creating request. Post data is NULL but length is larger than 0";
const char kWWWErrZeroPostData[] = "Error when creating request. POST request with a zero-sized post buffer is not supported.";
const char kWWWErrCustomHeadersWithGET[] = "Error when creating request. GET request with custom headers is not supported.";

namespace
{
// Atomic because the last release, and with it the destructor, may run on a request's own thread.
std::atomic<int> s_LiveRequests{0};

// Tells one wait from another when the same object waits for several requests through the same
// callback.
bool IsSameWWWDelayCall(void* callUserData, void* record)
{
    return callUserData == record;
}
}

WWW::WWW()
    : m_WebStream(nullptr)
    , m_WebStreamChecked(false)
{
    s_LiveRequests += 1;
}

WWW::~WWW()
{
    if (m_WebStream != nullptr)
        m_WebStream->Release();
    s_LiveRequests -= 1;
}

int WWW::GetLiveCount()
{
    return s_LiveRequests;
}

void WWW::FeedHalvoWebStream(bool final)
{
    ScopedLock lock(m_PartialDataLock);
    if (!m_WebStreamChecked)
    {
        HalvoWebStreamHeader header;
        const UInt8* data = GetPartialData();
        // Result 0 means the header was recognised and 2 that the data is something else; both
        // settle the question. Any other result leaves it open, and the next call parses again
        // with more bytes.
        const int parsed = ParseStreamHeader(header, data, data + GetPartialSize());
        if (parsed == 0)
        {
            m_WebStream = new HalvoWebStream();
            m_WebStream->Retain();
            m_WebStreamChecked = true;
        }
        else if (parsed == 2)
            m_WebStreamChecked = true;
    }
    if (m_WebStream != nullptr)
        m_WebStream->UpdateProgress(GetPartialData(), GetPartialSize(), final);
}

void WWW::ResetHalvoWebStream()
{
    ScopedLock lock(m_PartialDataLock);
    if (m_WebStream != nullptr)
        m_WebStream->Release();
    m_WebStream = nullptr;
    m_WebStreamChecked = false;
}

void WWW::CallWhenDone(WWW* request, DelayedCall* function, Object* object, void* userData, CleanupUserData* cleanup)
{
    // With no request to wait for, function is never called, but userData is still cleaned up.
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
    // Called while the record still holds its reference, so the request is alive during the call.
    record->function(object, record->userData);
    // The call has been made: removing it runs the clean-up, which frees the record.
    if (DelayedCallManager* manager = GetDelayedCallManager())
        manager->CancelCallDelayed(object, &WWWDelayCall::Callback, &IsSameWWWDelayCall, record);
}

// Runs for a finished wait and a cancelled one alike. The record goes last because its fields are
// read until then.
void WWWDelayCall::Cleanup(void* userData)
{
    WWWDelayCall* record = static_cast<WWWDelayCall*>(userData);
    record->request->Release();
    if (record->cleanup != nullptr)
        record->cleanup(record->userData);
    delete record;
}

// For example, 250 of 1000 bytes after 5 seconds is 50 bytes a second, so the other 750 take 15
// seconds. Elapsed time counts as at least 0.1 seconds, which avoids a division by zero at the
// start, and receiving more than total gives 0.
float CalculateEta(int downloaded, int total, double startTime)
{
    const double elapsed = std::max(GetTimeSinceStartup() - startTime, 0.1);
    const double rate = double(downloaded) / elapsed;
    const double left = double(std::max(total - downloaded, 0));
    if (rate <= 0.0)
        return std::numeric_limits<float>::infinity();
    return float(left / rate);
}
