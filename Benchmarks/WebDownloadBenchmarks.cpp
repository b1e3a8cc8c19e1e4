// A 50 MB download from a local server (the web tests' handler script under python3, sending the
// file in one piece over plain HTTP): the engine's web request against a plain libcurl transfer
// with the same options into a buffer of the announced length, alternately in the same iterations, so that both
// meet the same server and the same load. Reported: the request's time (the benchmark's time),
// the plain transfer's, their throughput ratio, and for each two peaks as multiples of the body:
// the most the program's allocations held at once (a realloc that moves its block counts both
// blocks, as a copy holds them) and the most the resident memory grew.
#include "Benchmarks/Support/NoiseBytes.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Misc/WWWCurl.h"
#include "Tests/Misc/Support/LocalWebServer.h"
#include "Tests/Support/TemporaryFolder.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>

#include <atomic>

// Every allocation of the program is counted, through glibc's own allocator underneath.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* memory, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* memory);
}

namespace
{
std::atomic<long long> gHeld{0};
std::atomic<long long> gPeakHeld{0};

void NotePeak(long long held)
{
    long long peak = gPeakHeld.load(std::memory_order_relaxed);
    while (held > peak && !gPeakHeld.compare_exchange_weak(peak, held, std::memory_order_relaxed))
    {
    }
}

void* Counted(void* memory)
{
    if (memory != nullptr)
        NotePeak(gHeld.fetch_add((long long)malloc_usable_size(memory), std::memory_order_relaxed) + (long long)malloc_usable_size(memory));
    return memory;
}
}

extern "C" {
void* malloc(size_t size)
{
    return Counted(__libc_malloc(size));
}
void* calloc(size_t count, size_t size)
{
    return Counted(__libc_calloc(count, size));
}
void free(void* memory)
{
    if (memory != nullptr)
        gHeld.fetch_sub((long long)malloc_usable_size(memory), std::memory_order_relaxed);
    __libc_free(memory);
}
void* realloc(void* memory, size_t size)
{
    const long long before = memory != nullptr ? (long long)malloc_usable_size(memory) : 0;
    void* moved = __libc_realloc(memory, size);
    if (moved == nullptr)
        return size == 0 ? nullptr : moved;
    const long long after = (long long)malloc_usable_size(moved);
    if (moved != memory)
    {
        // Both blocks were held while the bytes moved across.
        NotePeak(gHeld.load(std::memory_order_relaxed) + after);
    }
    NotePeak(gHeld.fetch_add(after - before, std::memory_order_relaxed) + after - before);
    return moved;
}
void* memalign(size_t alignment, size_t size)
{
    return Counted(__libc_memalign(alignment, size));
}
void* aligned_alloc(size_t alignment, size_t size)
{
    return Counted(__libc_memalign(alignment, size));
}
int posix_memalign(void** out, size_t alignment, size_t size)
{
    void* memory = Counted(__libc_memalign(alignment, size));
    if (memory == nullptr)
        return ENOMEM;
    *out = memory;
    return 0;
}
void* valloc(size_t size)
{
    return Counted(__libc_memalign(4096, size));
}
void* pvalloc(size_t size)
{
    return Counted(__libc_memalign(4096, (size + 4095) & ~size_t(4095)));
}
}

namespace
{
const size_t kBodyBytes = size_t(50) * 1000 * 1000;

// A kibibyte figure of /proc/self/status ("VmRSS", "VmHWM"); -1 when it cannot be read.
long StatusKiB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
    {
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::atol(line.c_str() + prefix.size());
    }
    return -1;
}

// Measures the most the allocations held and the resident memory grew, in bytes, from the
// construction to the calls.
class PeakGrowth
{
public:
    PeakGrowth()
    {
        // Resets the high-water marks to what is held and resident now.
        std::ofstream("/proc/self/clear_refs") << "5";
        m_Resident = StatusKiB("VmRSS");
        m_Held = gHeld.load();
        gPeakHeld = m_Held;
    }
    double Held() const { return double(gPeakHeld.load() - m_Held); }
    double Resident() const { return double(StatusKiB("VmHWM") - m_Resident) * 1024.0; }

private:
    long m_Resident;
    long long m_Held;
};

// The server and its file, made once for the program.
struct Served
{
    std::string folder;
    std::unique_ptr<LocalWebServer> server;
    std::string url;

    Served()
    {
        folder = MakeTestFolder("download");
        if (folder.empty())
            return;
        {
            const std::vector<UInt8> body = NoiseBytes(kBodyBytes);
            std::ofstream(folder + "/body.bin", std::ios::binary).write(reinterpret_cast<const char*>(body.data()), std::streamsize(body.size()));
        }
        server.reset(new LocalWebServer(LocalWebServer::kHTTP, folder));
        if (server->IsRunning())
            url = server->Url("/files/body.bin");
    }
    ~Served()
    {
        server.reset();
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
};

Served& TheServer()
{
    static Served served;
    return served;
}

// The plain program's body: reserved at the announced length, so that it copies every byte once.
struct PlainBody
{
    CURL* curl = nullptr;
    std::vector<char> bytes;
};

size_t AppendToVector(char* bytes, size_t size, size_t count, void* userData)
{
    PlainBody& body = *static_cast<PlainBody*>(userData);
    if (body.bytes.empty())
    {
        curl_off_t length = -1;
        if (curl_easy_getinfo(body.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0)
            body.bytes.reserve(size_t(length));
    }
    body.bytes.insert(body.bytes.end(), bytes, bytes + size * count);
    return size * count;
}

int KeepGoing(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return 0;
}

// The plain program: the request's options, its body in a vector; the byte count.
size_t PlainDownload(const std::string& url)
{
    PlainBody body;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* curl = curl_easy_init();
    body.curl = curl;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendToVector);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &KeepGoing);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kWWWUserAgent);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, long(kWWWMaxRedirects));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(kWWWConnectTimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(kWWWStalledTimeoutSeconds));
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return result == CURLE_OK ? body.bytes.size() : 0;
}

size_t EngineDownload(const std::string& url)
{
    WWW* request = WWW::Create(url.c_str(), nullptr, -1, WWW::Headers());
    request->Retain();
    request->BlockUntilDone();
    const size_t size = request->GetError().empty() ? request->GetSize() : 0;
    request->Release();
    return size;
}

void BM_Download50MBFromALocalServer(benchmark::State& state)
{
    const Served& served = TheServer();
    if (served.url.empty())
    {
        state.SkipWithError(served.server != nullptr ? served.server->GetProblem().c_str() : "no temporary folder");
        return;
    }
    double engineSeconds = 0.0, plainSeconds = 0.0;
    double engineHeld = 0.0, plainHeld = 0.0, engineResident = 0.0, plainResident = 0.0;
    int runs = 0;
    for (auto _ : state)
    {
        // Alternately first, so that neither always meets a server that has just warmed up.
        for (int turn = 0; turn < 2; ++turn)
        {
            const bool engine = (turn == 0) == (runs % 2 == 0);
            const PeakGrowth growth;
            const auto start = std::chrono::steady_clock::now();
            const size_t size = engine ? EngineDownload(served.url) : PlainDownload(served.url);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (size != kBodyBytes)
            {
                state.SkipWithError(engine ? "the request did not bring the whole body" : "the plain transfer did not bring the whole body");
                return;
            }
            (engine ? engineSeconds : plainSeconds) += seconds;
            double& held = engine ? engineHeld : plainHeld;
            held = std::max(held, growth.Held());
            double& resident = engine ? engineResident : plainResident;
            resident = std::max(resident, growth.Resident());
            if (engine)
                state.SetIterationTime(seconds);
        }
        ++runs;
    }
    state.counters["plain ms"] = plainSeconds / runs * 1000.0;
    // The request's throughput as a share of the plain transfer's.
    state.counters["throughput vs plain"] = plainSeconds / engineSeconds;
    state.counters["held / body"] = engineHeld / double(kBodyBytes);
    state.counters["resident / body"] = engineResident / double(kBodyBytes);
    state.counters["plain held / body"] = plainHeld / double(kBodyBytes);
    state.counters["plain resident / body"] = plainResident / double(kBodyBytes);
    state.SetBytesProcessed(int64_t(runs) * int64_t(kBodyBytes));
}
BENCHMARK(BM_Download50MBFromALocalServer)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
}
