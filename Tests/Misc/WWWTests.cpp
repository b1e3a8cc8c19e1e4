// Web requests against real servers on 127.0.0.1 (the tests' handler script under python3, also
// over HTTPS with a throwaway authority, and sockets that never answer): refusals, what is sent,
// redirects and their limit, the protocols reached, progress, retries, cancelling, reading early,
// servers that fall silent, TLS checks and the web data files a download carries.
#include "Runtime/Misc/HalvoWebStream.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Misc/WWWCurl.h"
#include "Tests/Misc/MiscTestSupport.h"
#include "Tests/Misc/Support/LocalWebServer.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TestProgram.h"
#include "Tools/AssetWriter/WebDataFileWriter.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Polls a condition the request thread makes true; false when the case ran out of time to wait
// for it first.
bool WaitFor(const std::function<bool()>& condition)
{
    while (!condition())
    {
        if (Halvo::SecondsLeftToWait() <= 0.0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string Pattern(size_t n)
{
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i)
        bytes[i] = char(i % 251);
    return bytes;
}

// A request the test holds one reference on, released at the end.
class Request
{
public:
    Request(const std::string& url, const void* body = nullptr, int length = -1, const WWW::Headers& headers = WWW::Headers())
        : m_Request(WWW::Create(url.c_str(), body, length, headers))
    {
        m_Request->Retain();
    }
    ~Request()
    {
        if (m_Request != nullptr)
            m_Request->Release();
    }
    WWW* operator->() const { return m_Request; }
    WWW* Get() const { return m_Request; }
    WWW* Leave()
    {
        WWW* request = m_Request;
        m_Request = nullptr;
        return request;
    }
    int Result() const { return static_cast<WWWCurl*>(m_Request)->GetResult(); }
    std::string Data() const
    {
        const UInt8* data = m_Request->GetData();
        return std::string(reinterpret_cast<const char*>(data), m_Request->GetSize());
    }

private:
    WWW* m_Request;
};

} // namespace

class WebRequests : public testing::Test
{
protected:
    void SetUp() override
    {
        m_LiveBefore = WWW::GetLiveCount();
        ASSERT_TRUE(m_Server.IsRunning()) << m_Server.GetProblem();
    }
    void TearDown() override
    {
        // Every request, including those freed by their own threads, is gone.
        EXPECT_TRUE(WaitFor([this] { return WWW::GetLiveCount() == m_LiveBefore; }));
    }

    TemporaryFolder m_Files;
    LocalWebServer m_Server{LocalWebServer::kHTTP, m_Files.GetPath()};
    int m_LiveBefore = 0;
};

TEST_F(WebRequests, RequestsThatDoNotFitTheirMethodAreRefusedAtOnce)
{
    WWW::Headers header;
    header["X-Test"] = "1";
    const char body[] = "x";
    const struct
    {
        const void* body;
        int length;
        WWW::Headers headers;
        const char* error;
    } cases[] = {
        {nullptr, -1, header, kWWWErrCustomHeadersWithGET},
        {nullptr, 4, WWW::Headers(), kWWWErrNULLPostDataWithPositiveLength},
        {body, 0, WWW::Headers(), kWWWErrZeroPostData},
    };
    for (const auto& c : cases)
    {
        Request request(m_Server.Url("/hello"), c.body, c.length, c.headers);
        // Done from the start: no thread ever ran.
        EXPECT_TRUE(request->IsDone()) << c.error;
        EXPECT_EQ(request.Result(), -1) << c.error;
        EXPECT_FLOAT_EQ(request->GetProgress(), 1.0f);
        EXPECT_EQ(request->GetError(), c.error);
    }
}

TEST_F(WebRequests, GetAndPostSendTheUserAgentTheHeadersAndTheBody)
{
    Request get(m_Server.Url("/echo"));
    const std::string sent = get.Data();
    EXPECT_EQ(get->GetError(), "");
    EXPECT_EQ(sent.rfind("GET /echo\n", 0), 0u) << sent;
    EXPECT_NE(sent.find(std::string("\nUser-Agent: ") + kWWWUserAgent + "\n"), std::string::npos) << sent;
    EXPECT_EQ(std::string(kWWWUserAgent).rfind("HalvoPlayer/1.0.1f3 (", 0), 0u);

    const std::string body = "name=halvo&bytes=" + std::string(3, '\x01');
    WWW::Headers headers;
    headers["X-Halvo-Test"] = "yes";
    Request post(m_Server.Url("/echo"), body.data(), int(body.size()), headers);
    const std::string echoed = post.Data();
    EXPECT_EQ(echoed.rfind("POST /echo\n", 0), 0u) << echoed;
    EXPECT_NE(echoed.find("\nContent-Length: " + std::to_string(body.size()) + "\n"), std::string::npos) << echoed;
    EXPECT_NE(echoed.find("\nX-Halvo-Test: yes\n"), std::string::npos) << echoed;
    EXPECT_EQ(echoed.substr(echoed.size() - body.size()), body);
    EXPECT_FLOAT_EQ(post->GetUploadProgress(), 1.0f);
}

TEST_F(WebRequests, RedirectsAreFollowedAndChunkedAnswersJoined)
{
    Request redirected(m_Server.Url("/redirect?to=/hello"));
    EXPECT_EQ(redirected.Data(), "hello");
    Request chunked(m_Server.Url("/chunked"));
    EXPECT_EQ(chunked.Data(), "one two three ");
    EXPECT_EQ(chunked->GetError(), "");
}

TEST_F(WebRequests, RedirectsEndAfterSixteenWithAnErrorThatSaysSo)
{
    const struct
    {
        const char* path;
        bool followed;
    } cases[] = {
        {"/chain/5", true},
        {"/chain/16", true},
        {"/chain/17", false},
        // A server that sends the request back to itself for ever.
        {"/loop", false},
    };
    for (const auto& c : cases)
    {
        Request request(m_Server.Url(c.path));
        ASSERT_TRUE(WaitFor([&] { return request->IsDone(); })) << c.path;
        if (c.followed)
        {
            EXPECT_EQ(request->GetError(), "") << c.path;
            EXPECT_EQ(request.Data(), "hello") << c.path;
            continue;
        }
        EXPECT_EQ(request.Result(), int(CURLE_TOO_MANY_REDIRECTS)) << c.path;
        EXPECT_NE(request->GetError().find("redirects"), std::string::npos) << c.path << ": " << request->GetError();
        EXPECT_EQ(request->GetSize(), 0u) << c.path;
    }
}

TEST_F(WebRequests, OnlyTheWebsProtocolsAndLocalFilesAreReachedAndRedirectsOnlyTheWeb)
{
    const std::string port = m_Server.Url("").substr(std::string("http://127.0.0.1:").size());
    const std::string file = m_Files.Join("local.txt");
    TemporaryFolder::Write(file, "local");
    const struct
    {
        std::string url;
        const char* error;
    } cases[] = {
        // Asked for directly, every protocol but the web's and local files is refused by name.
        {"dict://127.0.0.1:" + port + "/d:halvo", "The protocol \"dict\" is not allowed"},
        {"gopher://127.0.0.1:" + port + "/1", "The protocol \"gopher\" is not allowed"},
        {"GOPHER://127.0.0.1:" + port + "/1", "The protocol \"gopher\" is not allowed"},
        {"ftp://127.0.0.1:" + port + "/x", "The protocol \"ftp\" is not allowed"},
        {"telnet://127.0.0.1:" + port, "The protocol \"telnet\" is not allowed"},
        {"ldap://127.0.0.1:" + port + "/o=x", "The protocol \"ldap\" is not allowed"},
        {"tftp://127.0.0.1:" + port + "/x", "The protocol \"tftp\" is not allowed"},
        {"smtp://127.0.0.1:" + port, "The protocol \"smtp\" is not allowed"},
        {"file://" + file, nullptr},
        // A redirect leads only to http or https: not to a local file, nor anywhere else.
        {m_Server.Url("/redirect?to=file://" + file), "A redirect to the protocol \"file\" was refused"},
        {m_Server.Url("/redirect?to=dict://127.0.0.1:" + port + "/d:halvo"), "A redirect to the protocol \"dict\" was refused"},
        {m_Server.Url("/redirect?to=gopher://127.0.0.1:" + port + "/1"), "A redirect to the protocol \"gopher\" was refused"},
        {m_Server.Url("/redirect?to=/chain/1"), nullptr},
    };
    for (const auto& c : cases)
    {
        Request request(c.url);
        ASSERT_TRUE(WaitFor([&] { return request->IsDone(); })) << c.url;
        if (c.error == nullptr)
        {
            EXPECT_EQ(request->GetError(), "") << c.url;
            EXPECT_NE(request->GetSize(), 0u) << c.url;
            continue;
        }
        EXPECT_EQ(request.Result(), int(CURLE_UNSUPPORTED_PROTOCOL)) << c.url;
        EXPECT_EQ(request->GetError().rfind(c.error, 0), 0u) << c.url << ": " << request->GetError();
        EXPECT_EQ(request->GetSize(), 0u) << c.url;
    }
}

// A local file is read through at once, and may be read while it is: one that is no regular file
// (a named pipe nothing writes, a device that never ends, a folder) would hold the request, and a
// frame that reads it, for ever. It fails at once, naming the file, however the address spells it.
TEST_F(WebRequests, ALocalAddressOfNoRegularFileFailsAtOnceNamingIt)
{
    const std::string pipe = m_Files.Join("pipe.halvoweb");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string spaced = m_Files.Join("a pipe");
    ASSERT_EQ(mkfifo(spaced.c_str(), 0600), 0);
    // A link to a folder elsewhere, whose parent holds a regular file of the pipe's name: libcurl
    // takes "link/.." away from the address before it opens anything, the system would follow it.
    TemporaryFolder elsewhere("elsewhere");
    ASSERT_EQ(mkdir(elsewhere.Join("inner").c_str(), 0700), 0);
    TemporaryFolder::Write(elsewhere.Join("pipe.halvoweb"), "a regular file");
    ASSERT_EQ(symlink(elsewhere.Join("inner").c_str(), m_Files.Join("link").c_str()), 0);
    const struct
    {
        std::string url;
        std::string error;
    } cases[] = {
        {"file://" + m_Files.Join("link/../pipe.halvoweb"), "The file '" + pipe + "' is a named pipe (FIFO), not a regular file"},
        {"file://" + m_Files.Join("link/./../pipe.halvoweb"), "The file '" + pipe + "' is a named pipe (FIFO), not a regular file"},
        {"file://" + pipe + "?part=1#start", "The file '" + pipe + "' is a named pipe (FIFO), not a regular file"},
        {"file:" + pipe, "The file '" + pipe + "' is a named pipe (FIFO), not a regular file"},
        {"file://" + m_Files.Join("a pipe"), "The file '" + spaced + "' is a named pipe (FIFO), not a regular file"},
        {"file://" + pipe, "The file '" + pipe + "' is a named pipe (FIFO), not a regular file"},
        {"file://localhost" + pipe, "The file '" + pipe + "' is a named pipe (FIFO), not a regular file"},
        {"FILE://" + m_Files.Join("a%20pipe"), "The file '" + spaced + "' is a named pipe (FIFO), not a regular file"},
        {"file:///dev/zero", "The file '/dev/zero' is a device, not a regular file"},
        {"file://" + m_Files.GetPath(), "The file '" + m_Files.GetPath() + "' is a folder, not a file"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.url);
        Request request(c.url);
        // Done from the start: nothing waits for it, not even a read of its data.
        const bool done = request->IsDone();
        EXPECT_TRUE(done);
        if (!done)
        {
            // libcurl waits in a pipe for a writer: one comes and goes until it has read their end.
            WaitFor([&] {
                for (const std::string& fifo : {pipe, spaced})
                {
                    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                    if (writer >= 0)
                        close(writer);
                }
                return request->IsDone();
            });
            continue;
        }
        EXPECT_EQ(request->GetError(), c.error);
        EXPECT_EQ(request.Result(), int(CURLE_READ_ERROR));
        EXPECT_EQ(request.Data(), "");
        EXPECT_EQ(request->GetProgress(), 1.0f);
    }
}

TEST_F(WebRequests, ProgressAndTheEstimateFollowTheDownloadUntilItIsDone)
{
    const size_t size = 200000;
    Request request(m_Server.Url("/bytes/" + std::to_string(size) + "?pause=0.01"));
    bool sawPart = false, sawEstimate = false;
    while (!request->IsDone())
    {
        const float progress = request->GetProgress();
        const double eta = request->GetETA();
        EXPECT_GE(progress, 0.0f);
        EXPECT_LE(progress, 1.0f);
        sawPart = sawPart || (progress > 0.0f && progress < 1.0f);
        sawEstimate = sawEstimate || (std::isfinite(eta) && eta > 0.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(sawPart);
    EXPECT_TRUE(sawEstimate);
    EXPECT_FLOAT_EQ(request->GetProgress(), 1.0f);
    EXPECT_EQ(request->GetETA(), 0.0);
    EXPECT_EQ(request.Data(), Pattern(size));
}

TEST_F(WebRequests, AFailedFirstAttemptIsTriedOnceMoreFromNothing)
{
    // The first attempt gets half the bytes and loses the connection; none of them may stay.
    Request request(m_Server.Url("/flaky/retry/20000"));
    EXPECT_EQ(request.Data(), Pattern(20000));
    EXPECT_EQ(request->GetError(), "");
    EXPECT_EQ(request.Result(), 0);

    // Failing twice gives libcurl's message, and reading the data says so.
    Request failing(m_Server.Url("/drop"));
    failing->BlockUntilDone();
    const std::string error = failing->GetError();
    EXPECT_NE(error, "");
    EXPECT_NE(failing.Result(), 0);
    LogCapture log;
    EXPECT_FALSE(failing->HasDownloadedOrMayBlock());
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Reports()[0].message,
        "You are trying to load data from a www stream which had the following error when downloading.\n" + error);
    EXPECT_EQ(log.Reports()[0].line, 736);
}

TEST_F(WebRequests, ReadingUnfinishedDataLogsForHttpAndBlocksForFiles)
{
    Request stalled(m_Server.Url("/stall/100000"));
    ASSERT_TRUE(WaitFor([&] { return stalled->GetProgress() > 0.0f; }));
    LogCapture log;
    EXPECT_FALSE(stalled->HasDownloadedOrMayBlock());
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Reports()[0].message,
        "You are trying to load data from a www stream which has not completed the download yet.\nYou need to yield the download or "
        "wait until isDone returns true.");
    EXPECT_EQ(log.Reports()[0].line, 748);
    EXPECT_EQ(log.Reports()[0].file, "Runtime/Export/WWW");

    const std::string path = m_Files.Join("local.bin");
    TemporaryFolder::Write(path, Pattern(300000));
    Request local("file://" + path);
    EXPECT_TRUE(local->HasDownloadedOrMayBlock());
    EXPECT_EQ(local.Data(), Pattern(300000));
    EXPECT_EQ(log.Count(), 1u);
}

TEST_F(WebRequests, CancellingAbortsTheTransferAndSaysSo)
{
    Request stalled(m_Server.Url("/stall/100000"));
    ASSERT_TRUE(WaitFor([&] { return stalled->GetProgress() > 0.0f; }));
    testing::internal::CaptureStdout();
    stalled->Cancel();
    stalled->BlockUntilDone();
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("Download aborted\n"), std::string::npos) << console;
    EXPECT_EQ(stalled->GetError(), kWWWErrCancelled);

    // A request that has already succeeded keeps its data and reports nothing.
    Request finished(m_Server.Url("/hello"));
    finished->BlockUntilDone();
    finished->Cancel();
    EXPECT_EQ(finished->GetError(), "");
    EXPECT_EQ(finished.Data(), "hello");
}

TEST_F(WebRequests, TheLastReleaseWhileDownloadingCancelsAndTheThreadFreesTheRequest)
{
    Request request(m_Server.Url("/stall/100000"));
    ASSERT_TRUE(WaitFor([&] { return request->GetProgress() > 0.0f; }));
    testing::internal::CaptureStdout();
    WWW* left = request.Leave();
    left->Release();
    // TearDown checks that the thread freed it.
    EXPECT_TRUE(WaitFor([this] { return WWW::GetLiveCount() == m_LiveBefore; }));
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("Download aborted\n"), std::string::npos) << console;
}

TEST_F(WebRequests, AWebDataFileIsReadWhileItArrivesAndCanBeDoneEarly)
{
    std::vector<WebDataPackedFile> files = {{"CAB-level", std::vector<UInt8>(40, 'a')}, {"CAB-rest", std::vector<UInt8>(100000, 'b')}};
    // Poorly compressible rest, so that stalling part-way leaves it unfinished.
    UInt32 state = 7;
    for (UInt8& byte : files[1].bytes)
    {
        state = state * 1664525u + 1013904223u;
        byte = UInt8(state >> 24);
    }
    const std::vector<UInt8> file = BuildWebDataFile(files, {{1, 2}, 1});
    ASSERT_FALSE(file.empty());
    TemporaryFolder::Write(m_Files.Join("game.halvoweb"), std::string(file.begin(), file.end()));

    // The whole file, in small pieces: a stream with both files and no error.
    Request whole(m_Server.Url("/files/game.halvoweb?piece=997"));
    whole->BlockUntilDone();
    ASSERT_NE(whole->GetWebStream(), nullptr);
    EXPECT_EQ(whole->GetError(), "");
    EXPECT_EQ(whole->GetWebStream()->GetCompressedFile()->GetFiles().size(), 2u);

    // Stalled after the first level: done while the transfer still runs.
    Request early(m_Server.Url("/files/game.halvoweb?piece=200&stall=" + std::to_string(file.size() / 2)));
    ASSERT_TRUE(WaitFor([&] { return early->IsDone(); }));
    EXPECT_EQ(early->GetError(), "");
    early->LockPartialData();
    EXPECT_LT(early->GetPartialSize(), file.size());
    early->UnlockPartialData();
    early->Cancel();

    // A file that starts like one but is damaged: the stream's error with the address.
    std::vector<UInt8> damaged = file;
    HalvoWebStreamHeader header;
    ASSERT_EQ(ParseStreamHeader(header, damaged.data(), damaged.data() + damaged.size()), 0);
    damaged[size_t(header.dataOffset) + 13] = 0x80;
    TemporaryFolder::Write(m_Files.Join("damaged.halvoweb"), std::string(damaged.begin(), damaged.end()));
    const std::string url = m_Server.Url("/files/damaged.halvoweb");
    Request bad(url);
    bad->BlockUntilDone();
    EXPECT_EQ(bad->GetError(), std::string(kHalvoWebErrInvalid) + " URL: " + url);

    // Other data never becomes a stream.
    Request plain(m_Server.Url("/hello"));
    plain->BlockUntilDone();
    EXPECT_EQ(plain->GetWebStream(), nullptr);
}

// A body longer than a request takes ends the request with an error and no data, on one attempt:
// refused from its length when that is known first, stopped as the bytes past the limit arrive
// when it is not (a body without a length, a local file that grows or never ends). The limit is
// lowered here so that a case stays small; the real one is checked on a local file beside.
class CappedRequests : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Server.IsRunning()) << m_Server.GetProblem();
        SetWWWMaxBodyBytesForTests(kCap);
    }
    void TearDown() override { SetWWWMaxBodyBytesForTests(0); }

    static const size_t kCap = 4096;
    TemporaryFolder m_Files;
    LocalWebServer m_Server{LocalWebServer::kHTTP, m_Files.GetPath()};
};

TEST_F(CappedRequests, ABodyPastTheLimitFailsAsItArrivesWithNoData)
{
    // A file whose blocks are never written: it reads as zeros, as far as anyone reads.
    const std::string sparse = m_Files.Join("sparse");
    const int file = open(sparse.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ASSERT_EQ(ftruncate(file, off_t(8) << 30), 0);
    close(file);
    TemporaryFolder::Write(m_Files.Join("full"), Pattern(kCap));
    TemporaryFolder::Write(m_Files.Join("over"), Pattern(kCap + 1));
    const std::string tooLarge = "The body is larger than 4096 bytes, the most a request takes, and is not kept. URL: ";
    const struct
    {
        std::string url;
        // Empty: the body arrives whole.
        std::string error;
    } cases[] = {
        {m_Server.Url("/bytes/4096"), ""},
        {m_Server.Url("/bytes/4096?announced=none"), ""},
        {"file://" + m_Files.Join("full"), ""},
        {m_Server.Url("/bytes/4097"), tooLarge},
        {m_Server.Url("/bytes/4097?announced=none"), tooLarge},
        {m_Server.Url("/bytes/10000000?announced=none"), tooLarge},
        {"file://" + m_Files.Join("over"), tooLarge},
        {"file://" + sparse, tooLarge},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.url);
        Request request(c.url);
        ASSERT_TRUE(WaitFor([&] { return request->IsDone(); }));
        EXPECT_EQ(request->GetError(), c.error.empty() ? std::string() : c.error + c.url);
        EXPECT_EQ(request.Data(), c.error.empty() ? Pattern(kCap) : std::string());
        EXPECT_EQ(request->GetProgress(), 1.0f);
    }
}

// The real limit, on a sparse local file one byte longer: its length is known before a byte is
// read, and it is refused on it at once.
TEST(WebRequestLimit, ALocalFilePastTheRealLimitFails)
{
    TemporaryFolder files;
    const std::string over = files.Join("over");
    const int file = open(over.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ASSERT_EQ(ftruncate(file, off_t(kWWWMaxBodyBytes) + 1), 0);
    close(file);
    Request request("file://" + over);
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request.Result(), int(CURLE_FILESIZE_EXCEEDED));
    EXPECT_EQ(request->GetError(), "The body is larger than 256 MiB, the most a request takes, and is not kept. URL: file://" + over);
    EXPECT_EQ(request->GetSize(), 0u);
}

// Servers that never let a connection be made or never say anything: with the waits shortened,
// each request ends, tried twice, with an error that names what it waited for.
class SilentServers : public testing::Test
{
protected:
    void SetUp() override { SetWWWTimeoutsForTests(1, 1); }
    void TearDown() override { SetWWWTimeoutsForTests(0, 0); }
};

TEST_F(SilentServers, EndTheRequestWithTheReason)
{
    SilentServer silent;
    SilentServer full(true);
    TemporaryFolder files;
    LocalWebServer stalling(LocalWebServer::kHTTP, files.GetPath());
    ASSERT_TRUE(silent.IsListening());
    ASSERT_TRUE(full.IsListening());
    ASSERT_TRUE(stalling.IsRunning()) << stalling.GetProblem();
    const struct
    {
        std::string url;
        const char* error;
    } cases[] = {
        // Connected, the request sent, and no answer.
        {silent.Url("http", "/"), "Operation too slow"},
        // A TLS greeting that never comes back belongs to making the connection.
        {silent.Url("https", "/"), "SSL connection timeout"},
        // No connection is made at all.
        {full.Url("http", "/"), "Timeout was reached"},
        // An answer that stops part of the way.
        {stalling.Url("/stall/100000"), "Operation too slow"},
    };
    // All at once: each waits out its own limits.
    std::vector<std::unique_ptr<Request>> requests;
    for (const auto& c : cases)
        requests.emplace_back(new Request(c.url));
    for (size_t i = 0; i < requests.size(); ++i)
    {
        Request& request = *requests[i];
        ASSERT_TRUE(WaitFor([&] { return request->IsDone(); })) << cases[i].url;
        EXPECT_EQ(request.Result(), int(CURLE_OPERATION_TIMEDOUT)) << cases[i].url;
        EXPECT_NE(request->GetError().find(cases[i].error), std::string::npos) << cases[i].url << ": " << request->GetError();
    }
}

TEST(WebRequestsOverTLS, PeersAreVerifiedAgainstTheStoreAndTheNamedAuthority)
{
    LocalWebServer server(LocalWebServer::kHTTPS);
    ASSERT_TRUE(server.IsRunning()) << server.GetProblem();
    {
        // An authority the system does not know.
        ScopedEnvironmentVariable none(kExtraCAFileVariable, "");
        Request unknown(server.Url("/hello"));
        unknown->BlockUntilDone();
        EXPECT_NE(unknown->GetError().find("certificate"), std::string::npos) << unknown->GetError();
        EXPECT_NE(unknown.Result(), 0);
    }
    {
        ScopedEnvironmentVariable named(kExtraCAFileVariable, server.GetAuthorityFile());
        Request trusted(server.Url("/hello"));
        EXPECT_EQ(trusted.Data(), "hello");
        EXPECT_EQ(trusted->GetError(), "");

        // A certificate its authority vouches for, but for another host.
        LocalWebServer other(LocalWebServer::kHTTPSWrongHost);
        ASSERT_TRUE(other.IsRunning()) << other.GetProblem();
        ScopedEnvironmentVariable otherAuthority(kExtraCAFileVariable, other.GetAuthorityFile());
        Request wrongHost(other.Url("/hello"));
        wrongHost->BlockUntilDone();
        EXPECT_NE(wrongHost->GetError(), "");
        EXPECT_NE(wrongHost->GetError().find("certificate"), std::string::npos) << wrongHost->GetError();
        EXPECT_EQ(wrongHost->GetSize(), 0u);
    }
}
