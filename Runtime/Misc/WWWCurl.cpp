#include "Runtime/Misc/WWWCurl.h"

#include "Runtime/Misc/HalvoWebStream.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Time.h"
#include "Runtime/Utilities/Word.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

const char kWWWUserAgent[] = "HalvoPlayer/1.0.1f3 (https://halvo.example)";
const char kExtraCAFileVariable[] = "HALVO_EXTRA_CA_FILE";

namespace
{
// What a transfer may take before it ends with an error; the tests shorten the waits.
std::atomic<long> s_ConnectTimeoutSeconds{kWWWConnectTimeoutSeconds};
std::atomic<long> s_StalledTimeoutSeconds{kWWWStalledTimeoutSeconds};
std::atomic<size_t> s_MaxBodyBytes{kWWWMaxBodyBytes};

// "256 MiB", or the bytes when they are no whole number of mebibytes.
std::string DescribeByteCount(size_t bytes)
{
    if (bytes >= (size_t(1) << 20) && bytes % (size_t(1) << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

// The protocols a request may use, and those a redirect may lead to: a local file is read only
// when the script asked for it.
const char kRequestProtocols[] = "http,https,file";
const char kRedirectProtocols[] = "http,https";

// The scheme of an address, lower-cased; empty when it names none.
std::string SchemeOf(const std::string& url)
{
    const size_t colon = url.find("://");
    if (colon == std::string::npos)
        return std::string();
    return ToLower(url.substr(0, colon));
}

bool IsRequestProtocol(const std::string& scheme)
{
    return scheme == "http" || scheme == "https" || scheme == "file";
}

// libcurl's own words blame its build for a protocol we turned away on purpose.
std::string RefusedProtocolError(const std::string& requested, const char* reached)
{
    const std::string target = reached != nullptr ? reached : requested;
    std::string scheme = SchemeOf(target);
    if (scheme.empty())
        scheme = target.substr(0, target.find(':'));
    if (IsRequestProtocol(SchemeOf(requested)))
        return "A redirect to the protocol \"" + scheme + "\" was refused: redirects may lead only to http and https";
    return "The protocol \"" + scheme + "\" is not allowed: requests may use only http, https and file";
}

// libcurl's global set-up is not thread-safe: it runs once, before the first request.
void InitializeCurlOnce()
{
    static const bool initialized = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialized;
}

const char kHalvoLogSource[] = "Runtime/Export/WWW";

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The local path a "file:" address makes libcurl open, as libcurl's own parser reads it with the
// flags a transfer parses with: dot segments are removed before the path is decoded (so "Data/.."
// goes with "Data", whatever it links to, while a decoded "%2e%2e" is left to the system), and a
// query or a fragment is no part of it. Empty for another address; false when the address is a
// "file:" one the parser cannot read.
bool LocalPathOf(const std::string& url, std::string& path)
{
    path.clear();
    if (ToLower(url.substr(0, 5)) != "file:")
        return true;
    CURLU* parsed = curl_url();
    char* decoded = nullptr;
    const bool read = parsed != nullptr
        && curl_url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE) == CURLUE_OK
        && curl_url_get(parsed, CURLUPART_PATH, &decoded, CURLU_URLDECODE) == CURLUE_OK;
    if (read)
        path = decoded;
    curl_free(decoded);
    curl_url_cleanup(parsed);
    return read;
}
}

WWW* WWW::Create(const char* url, const void* postData, int postLength, const Headers& headers)
{
    return new WWWCurl(url != nullptr ? url : "", postData, postLength, headers);
}

struct WWWCurl::Hooks
{
    static size_t Write(char* bytes, size_t size, size_t count, void* userData)
    {
        WWWCurl& request = *static_cast<WWWCurl*>(userData);
        if (request.m_Cancelled)
            return CURL_WRITEFUNC_ERROR;
        const size_t n = size * count;
        // Counted as the bytes arrive: a body without a length, or longer than it said, is
        // never held whole.
        if (n > request.m_MaxBodyBytes - request.m_Size)
        {
            request.m_TooLarge = true;
            return CURL_WRITEFUNC_ERROR;
        }
        {
            ScopedLock lock(request.m_PartialDataLock);
            if (request.m_Capacity < request.m_Size + n && !request.Grow(request.m_Size + n))
                return CURL_WRITEFUNC_ERROR;
            std::memcpy(request.m_Data + request.m_Size, bytes, n);
            request.m_Size += n;
        }
        request.FeedHalvoWebStream(false);
        return n;
    }

    static size_t Read(char* bytes, size_t size, size_t count, void* userData)
    {
        WWWCurl& request = *static_cast<WWWCurl*>(userData);
        if (request.m_Cancelled)
            return CURL_READFUNC_ABORT;
        const size_t left = request.m_PostData.size() - request.m_PostPosition;
        const size_t n = std::min(left, size * count);
        std::memcpy(bytes, request.m_PostData.data() + request.m_PostPosition, n);
        request.m_PostPosition += n;
        return n;
    }

    // A cancelled transfer stops here too, so that one that has stalled ends.
    static int Progress(void* userData, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal, curl_off_t uploaded)
    {
        WWWCurl& request = *static_cast<WWWCurl*>(userData);
        if (request.m_Cancelled)
            return 1;
        if (downloadTotal > 0)
        {
            request.m_Progress = float(double(downloaded) / double(downloadTotal));
            request.m_ETA = CalculateEta(int(std::lround(float(downloaded))), int(std::lround(float(downloadTotal))), request.m_StartTime);
            request.m_UploadProgress = 1.0f;
        }
        else if (uploadTotal > 0)
            request.m_UploadProgress = float(double(uploaded) / double(uploadTotal));
        return 0;
    }
};

bool WWWCurl::Grow(size_t needed)
{
    // The length the server announced is set aside at once, so that the body is never copied
    // into a larger buffer on the way; without one (or past it) the buffer grows by half again.
    size_t capacity = std::max(needed, std::min(m_Capacity + m_Capacity / 2, m_MaxBodyBytes));
    curl_off_t announced = -1;
    if (m_Transfer != nullptr && curl_easy_getinfo(m_Transfer, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK
        && announced >= curl_off_t(needed) && announced <= curl_off_t(std::min(kWWWLargestAnnouncedReservation, m_MaxBodyBytes)))
        capacity = size_t(announced);
    UInt8* data = static_cast<UInt8*>(std::realloc(m_Data, capacity));
    if (data == nullptr && capacity > needed)
    {
        capacity = needed;
        data = static_cast<UInt8*>(std::realloc(m_Data, capacity));
    }
    if (data == nullptr)
        return false;
    m_Data = data;
    m_Capacity = capacity;
    return true;
}

WWWCurl::WWWCurl(const char* url, const void* postData, int postLength, const Headers& headers)
    : m_Data(static_cast<UInt8*>(std::calloc(2, 1)))
    , m_Size(0)
    , m_Capacity(2)
    , m_Transfer(nullptr)
    , m_MaxBodyBytes(s_MaxBodyBytes.load())
    , m_TooLarge(false)
    , m_Cancelled(false)
    , m_Running(false)
    , m_Progress(0.0f)
    , m_UploadProgress(0.0f)
    , m_ETA(std::numeric_limits<double>::infinity())
    , m_Result(0)
    , m_StartTime(GetTimeSinceStartup())
    , m_HasPostData(false)
    , m_PostPosition(0)
    , m_Url(url)
    , m_RefCount(0)
    , m_ThreadHoldsReference(false)
{
    const char* refusal = nullptr;
    if (postData == nullptr && postLength >= 1)
        refusal = kWWWErrNULLPostDataWithPositiveLength;
    else if (postLength < 0 && !headers.empty())
        refusal = kWWWErrCustomHeadersWithGET;
    else if (postLength == 0 && postData != nullptr)
        refusal = kWWWErrZeroPostData;
    if (refusal != nullptr)
    {
        m_Result = -1;
        m_ErrorText = refusal;
        m_Progress = 1.0f;
        return;
    }
    m_Headers = headers;
    if (postData != nullptr && postLength >= 0)
    {
        m_HasPostData = true;
        m_PostData.assign(static_cast<const UInt8*>(postData), static_cast<const UInt8*>(postData) + postLength);
    }
    // A local file is read through at once, and may be read while it is: a named pipe or a device
    // in its place would keep the request, and the frame that reads it, waiting for ever.
    std::string localPath;
    bool missing = false;
    const bool parsed = LocalPathOf(m_Url, localPath);
    const std::string unreadable = !parsed ? "cannot be read as a local file address"
        : localPath.empty()                ? std::string()
                                           : DescribeUnreadableFile(localPath, &missing);
    // A local file's length is known before a byte is read.
    if (unreadable.empty() && !localPath.empty() && GetFileStamp(localPath).size > (long long)m_MaxBodyBytes)
    {
        m_Result = CURLE_FILESIZE_EXCEEDED;
        m_ErrorText = TooLargeError().substr(0, 255);
        m_Progress = 1.0f;
        m_UploadProgress = 1.0f;
        return;
    }
    if (!unreadable.empty() && !missing)
    {
        m_Result = CURLE_READ_ERROR;
        m_ErrorText = (parsed ? "The file '" + localPath + "' " + unreadable : "The address '" + m_Url + "' " + unreadable).substr(0, 255);
        m_Progress = 1.0f;
        m_UploadProgress = 1.0f;
        return;
    }
    // Read on the main thread: the environment is not for the request thread to read.
    if (const char* extra = std::getenv(kExtraCAFileVariable))
        m_ExtraCAFile = extra;
    InitializeCurlOnce();
    m_Running = true;
    if (m_Thread.Run(&WWWCurl::ThreadEntryPoint, this) != 0)
    {
        m_Running = false;
        m_Result = CURLE_FAILED_INIT;
        m_ErrorText = "Could not start the download thread";
        m_Progress = 1.0f;
    }
}

WWWCurl::~WWWCurl()
{
    // The last release on the request thread itself frees the request as the thread ends; any
    // other waits for a thread that is finishing.
    if (!m_Thread.IsCurrentThread())
        m_Thread.WaitForExit();
    std::free(m_Data);
}

void WWWCurl::Retain()
{
    ScopedLock lock(m_RefCountLock);
    m_RefCount += 1;
}

void WWWCurl::Release()
{
    {
        ScopedLock lock(m_RefCountLock);
        m_RefCount -= 1;
        if (m_RefCount > 0)
            return;
        if (m_Running)
        {
            // The transfer stops, and its thread frees the request once it has.
            if (!m_ThreadHoldsReference)
            {
                m_RefCount += 1;
                m_ThreadHoldsReference = true;
            }
            m_Cancelled = true;
            return;
        }
    }
    delete this;
}

void WWWCurl::Cancel()
{
    SetError(kWWWErrCancelled);
    ScopedLock lock(m_RefCountLock);
    if (m_Running && !m_ThreadHoldsReference)
    {
        m_RefCount += 1;
        m_ThreadHoldsReference = true;
    }
    if (m_Running)
        m_Cancelled = true;
}

void WWWCurl::SetError(const std::string& text)
{
    ScopedLock lock(m_ErrorLock);
    m_ErrorText = text.substr(0, 255);
}

double WWWCurl::GetETA() const
{
    return IsDone() ? 0.0 : double(m_ETA);
}

bool WWWCurl::IsDone() const
{
    if (!m_Running)
        return true;
    ScopedLock lock(m_PartialDataLock);
    const HalvoWebStream* stream = GetWebStream();
    return stream != nullptr && (stream->IsComplete() || stream->GetError() != nullptr);
}

std::string WWWCurl::GetError()
{
    ScopedLock errorLock(m_ErrorLock);
    if (m_Result != 0)
        return m_ErrorText;
    ScopedLock dataLock(m_PartialDataLock);
    const HalvoWebStream* stream = GetWebStream();
    if (stream == nullptr || stream->GetError() == nullptr)
        return std::string();
    m_ErrorText = (std::string(stream->GetError()) + " URL: " + m_Url).substr(0, 255);
    return m_ErrorText;
}

bool WWWCurl::HasDownloadedOrMayBlock()
{
    const std::string error = GetError();
    if (!error.empty())
    {
        DebugStringToFile("You are trying to load data from a www stream which had the following error when downloading.\n" + error, 0,
            kHalvoLogSource, 736, kLogError);
        return false;
    }
    if (IsDone())
        return true;
    if (StartsWith(m_Url, "file://"))
        return true;
    DebugStringToFile("You are trying to load data from a www stream which has not completed the download yet.\nYou need to yield the "
                      "download or wait until isDone returns true.",
        0, kHalvoLogSource, 748, kLogError);
    return false;
}

void WWWCurl::BlockUntilDone()
{
    m_Thread.WaitForExit();
}

const UInt8* WWWCurl::GetData()
{
    BlockUntilDone();
    return m_Data;
}

size_t WWWCurl::GetSize()
{
    BlockUntilDone();
    return m_Size;
}

void* WWWCurl::ThreadEntryPoint(void* userData)
{
    static_cast<WWWCurl*>(userData)->RunTransfers();
    return nullptr;
}

void WWWCurl::RunTransfers()
{
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        if (attempt > 0)
        {
            // Each attempt starts from nothing: what a failed one received is no part of the data.
            {
                ScopedLock lock(m_PartialDataLock);
                m_Size = 0;
            }
            ResetHalvoWebStream();
            m_Progress = 0.0f;
            m_UploadProgress = 0.0f;
            m_Result = 0;
        }
        const int result = GetURL();
        if (m_Cancelled)
        {
            printf_console("Download aborted\n");
            // An aborted transfer ends with libcurl's own failure; the request says why it ended.
            if (result != 0)
                SetError(kWWWErrCancelled);
            m_Result = result;
            break;
        }
        m_Result = result;
        if (GetError().empty())
        {
            FeedHalvoWebStream(true);
            break;
        }
        // Too large once is too large again: nothing of it is kept, not tried twice.
        if (m_TooLarge)
        {
            {
                ScopedLock lock(m_PartialDataLock);
                m_Size = 0;
            }
            ResetHalvoWebStream();
            break;
        }
    }
    bool release = false;
    {
        ScopedLock lock(m_RefCountLock);
        m_Running = false;
        release = m_ThreadHoldsReference;
        m_ThreadHoldsReference = false;
    }
    if (release)
        Release();
}

int WWWCurl::GetURL()
{
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
    {
        SetError("Could not create a transfer");
        m_Progress = 1.0f;
        m_UploadProgress = 1.0f;
        m_ETA = 0.0;
        return 1;
    }
    m_Transfer = curl;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, m_Url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Hooks::Write);
    // Peers and host names are checked; one more authority may be named for local servers.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_ExtraCAFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, m_ExtraCAFile.c_str());
    Headers headers = m_Headers;
    if (m_HasPostData)
    {
        m_PostPosition = 0;
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(m_PostData.size()));
        curl_easy_setopt(curl, CURLOPT_READDATA, this);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &Hooks::Read);
        headers["Content-Length"] = std::to_string(int(m_PostData.size()));
    }
    curl_slist* headerList = nullptr;
    for (Headers::const_iterator it = headers.begin(); it != headers.end(); ++it)
        headerList = curl_slist_append(headerList, (it->first + ": " + it->second).c_str());
    if (headerList != nullptr)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Hooks::Progress);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kWWWUserAgent);
    // The request thread must not be woken by signals for its timeouts.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // An address or a redirect from outside never reaches another protocol libcurl was built
    // with, and a redirect loop ends.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kRequestProtocols);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kRedirectProtocols);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, long(kWWWMaxRedirects));
    // A server that never lets the connection be made (a TLS handshake included), or that stops
    // sending, ends the request rather than keeping it, and whoever waits on it, for ever.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, s_ConnectTimeoutSeconds.load());
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, s_StalledTimeoutSeconds.load());
    // A body whose length is known to be too long is refused before any of it is read.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(m_MaxBodyBytes));
    m_TooLarge = false;
    const CURLcode result = curl_easy_perform(curl);
    if (m_TooLarge || result == CURLE_FILESIZE_EXCEEDED)
    {
        m_TooLarge = true;
        SetError(TooLargeError());
    }
    else if (result == CURLE_UNSUPPORTED_PROTOCOL)
    {
        char* reached = nullptr;
        curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &reached);
        SetError(RefusedProtocolError(m_Url, reached));
    }
    else if (result != CURLE_OK)
        SetError(errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(result));
    m_Transfer = nullptr;
    curl_easy_cleanup(curl);
    curl_slist_free_all(headerList);
    m_Progress = 1.0f;
    m_UploadProgress = 1.0f;
    m_ETA = 0.0;
    return int(result);
}

std::string WWWCurl::TooLargeError() const
{
    return "The body is larger than " + DescribeByteCount(m_MaxBodyBytes) + ", the most a request takes, and is not kept. URL: " + m_Url;
}

void SetWWWMaxBodyBytesForTests(size_t bytes)
{
    s_MaxBodyBytes = bytes > 0 ? bytes : kWWWMaxBodyBytes;
}

void SetWWWTimeoutsForTests(int connectSeconds, int stalledSeconds)
{
    s_ConnectTimeoutSeconds = connectSeconds > 0 ? connectSeconds : kWWWConnectTimeoutSeconds;
    s_StalledTimeoutSeconds = stalledSeconds > 0 ? stalledSeconds : kWWWStalledTimeoutSeconds;
}
