#pragma once
// The web request over libcurl's easy interface: one transfer thread per request, tried twice,
// peers and host names verified against the system's certificate store.
#include "Runtime/Misc/WWW.h"
#include "Runtime/Utilities/Mutex.h"
#include "Runtime/Utilities/Thread.h"

#include <atomic>
#include <string>
#include <vector>

// Names one more certificate authority file that TLS peers may be signed by, besides the
// system's store.
extern const char kExtraCAFileVariable[];

// The most a request takes of a body, from a server or a local file: a game's downloads (asset
// bundles, pictures, texts) are far smaller, and a phone has little more memory than this to
// give. A longer body ends the request with an error, as soon as the length is known or the
// bytes past it arrive, and no data.
const size_t kWWWMaxBodyBytes = size_t(256) << 20;
// The most a request sets aside at once for the body a server announces; a longer body grows
// into its buffer as it arrives.
const size_t kWWWLargestAnnouncedReservation = kWWWMaxBodyBytes;
// A transfer follows at most this many redirects.
const int kWWWMaxRedirects = 16;
// A transfer whose connection (with its TLS handshake) is not made in this time, or that then
// receives less than a byte a second for this long, ends with an error.
const int kWWWConnectTimeoutSeconds = 30;
const int kWWWStalledTimeoutSeconds = 60;

// Test seam: shortens both waits for the transfers started from now on; 0 restores the real one.
void SetWWWTimeoutsForTests(int connectSeconds, int stalledSeconds);
// Test seam: the most the requests created from now on take of a body; 0 restores
// kWWWMaxBodyBytes.
void SetWWWMaxBodyBytesForTests(size_t bytes);

class WWWCurl : public WWW
{
public:
    WWWCurl(const char* url, const void* postData, int postLength, const Headers& headers);
    ~WWWCurl() override;

    void Retain() override;
    void Release() override;
    const UInt8* GetData() override;
    size_t GetSize() override;
    const UInt8* GetPartialData() const override { return m_Data; }
    size_t GetPartialSize() const override { return m_Size; }
    double GetETA() const override;
    void LockPartialData() override { m_PartialDataLock.Lock(); }
    void UnlockPartialData() override { m_PartialDataLock.Unlock(); }
    void Cancel() override;
    bool IsDone() const override;
    float GetProgress() const override { return m_Progress; }
    float GetUploadProgress() const override { return m_UploadProgress; }
    std::string GetError() override;
    const char* GetUrl() const override { return m_Url.c_str(); }
    bool HasDownloadedOrMayBlock() override;
    void BlockUntilDone() override;

    // The libcurl result of the last attempt: 0 for success, -1 for a request refused at creation.
    int GetResult() const { return m_Result; }

private:
    static void* ThreadEntryPoint(void* request);
    void RunTransfers();
    // One transfer; the libcurl result.
    int GetURL();
    void SetError(const std::string& text);
    // What a body past m_MaxBodyBytes ends the request with.
    std::string TooLargeError() const;
    // Makes room for needed bytes in the receive buffer; false when there is no memory for them.
    // Called with the partial data locked.
    bool Grow(size_t needed);

    // libcurl's write, read and progress callbacks.
    struct Hooks;
    friend struct Hooks;

    UInt8* m_Data;
    size_t m_Size;
    size_t m_Capacity;
    // The transfer under way, on the request thread; null between transfers.
    void* m_Transfer;

    Mutex m_ErrorLock;
    std::string m_ErrorText;

    // The most this request takes of a body, and whether the transfer under way went past it.
    size_t m_MaxBodyBytes;
    std::atomic<bool> m_TooLarge;
    std::atomic<bool> m_Cancelled;
    std::atomic<bool> m_Running;
    std::atomic<float> m_Progress;
    std::atomic<float> m_UploadProgress;
    std::atomic<double> m_ETA;
    std::atomic<int> m_Result;
    double m_StartTime;

    bool m_HasPostData;
    std::vector<UInt8> m_PostData;
    size_t m_PostPosition;
    Headers m_Headers;
    std::string m_Url;
    std::string m_ExtraCAFile;

    Thread m_Thread;
    Mutex m_RefCountLock;
    int m_RefCount;
    // The reference a cancel (or a last release while the thread runs) took for the thread to
    // drop when it stops.
    bool m_ThreadHoldsReference;
};
