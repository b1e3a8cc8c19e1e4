#pragma once
// A web request: fetches one URL (GET, or POST with a body) on a thread of its own while the
// main thread polls its progress, waits for it in coroutines or blocks on its data. Reference
// counted; the received bytes also feed a streamed web data file reader when they start with
// that format's header.
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Utilities/Mutex.h"

#include <map>
#include <string>

class HalvoWebStream;

// Error texts of a request.
extern const char kWWWErrCancelled[];
extern const char kWWWErrNULLPostDataWithPositiveLength[];
extern const char kWWWErrZeroPostData[];
extern const char kWWWErrCustomHeadersWithGET[];

// The user agent every request sends.
extern const char kWWWUserAgent[];

class WWW
{
public:
    typedef std::map<std::string, std::string> Headers;

    WWW();
    virtual ~WWW();
    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

    // A new request with no reference yet: the caller retains it. postLength -1 means GET (and
    // postData is then not read); the request is refused at once, done with its error, when the
    // body and headers do not fit the method.
    static WWW* Create(const char* url, const void* postData, int postLength, const Headers& headers);

    virtual void Retain() = 0;
    virtual void Release() = 0;

    // Blocks until the transfer has ended, then the whole data.
    virtual const UInt8* GetData() = 0;
    virtual size_t GetSize() = 0;
    // What has arrived so far; read them between LockPartialData and UnlockPartialData.
    virtual const UInt8* GetPartialData() const = 0;
    virtual size_t GetPartialSize() const = 0;
    // Estimated seconds until the download completes; 0 once done.
    virtual double GetETA() const = 0;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    virtual void Cancel() = 0;
    // The transfer has ended, or the web data file it carries has the levels it needs.
    virtual bool IsDone() const = 0;
    virtual float GetProgress() const = 0;
    virtual float GetUploadProgress() const = 0;
    // The request's error; empty when there is none.
    virtual std::string GetError() = 0;
    virtual const char* GetUrl() const = 0;
    // Whether the data may be read now: false, after logging why, for a request that failed or
    // is still downloading; a "file://" request may be read while it runs (the read blocks).
    virtual bool HasDownloadedOrMayBlock() = 0;
    virtual void BlockUntilDone() = 0;

    // The web data file the data turned out to be, or null.
    HalvoWebStream* GetWebStream() const { return m_WebStream; }

    // Calls function(object, userData) once, at the first update-pass poll of a later frame that
    // finds the request done; cleanup(userData) runs when the wait ends, called or cancelled. The
    // request is retained meanwhile. Cancelling the object's delayed calls of
    // WWWDelayCall::Callback cancels the wait.
    static void CallWhenDone(WWW* request, DelayedCall* function, Object* object, void* userData, CleanupUserData* cleanup);

    // Requests alive in the process, for the tests' leak checks.
    static int GetLiveCount();

protected:
    // Classifies the start of the data once, then feeds the web data file what has arrived.
    // Called on the request thread with the partial data unlocked.
    void FeedHalvoWebStream(bool final);
    // Forgets what the data was classified as, for an attempt that starts again.
    void ResetHalvoWebStream();

    // Guards the received bytes while they grow and while readers use them, and the web stream
    // fed from them.
    mutable Mutex m_PartialDataLock;
    HalvoWebStream* m_WebStream;
    bool m_WebStreamChecked;
};

// The pending continuation of a request, polled as a delayed call of its object.
struct WWWDelayCall
{
    WWW* request;
    DelayedCall* function;
    void* userData;
    CleanupUserData* cleanup;

    static void Callback(Object* object, void* record);
    static void Cleanup(void* record);
};

// Estimated seconds until total bytes have arrived at the rate seen since startTime; infinite
// while nothing has arrived.
float CalculateEta(int downloaded, int total, double startTime);
