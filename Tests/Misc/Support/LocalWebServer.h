#pragma once
// A real web server on 127.0.0.1 for the tests of web requests: the tests' handler script
// (WebTestServer.py) run by python3, over plain HTTP or over HTTPS with a certificate signed by a
// throwaway authority that openssl makes at start. Stopped when the object goes.
#include <string>
#include <vector>

class LocalWebServer
{
public:
    enum Kind
    {
        kHTTP,
        // Signed by the throwaway authority for 127.0.0.1 and localhost.
        kHTTPS,
        // Signed by the same authority, but for another host name only.
        kHTTPSWrongHost,
    };

    // root is the folder "/files/<name>" serves from.
    explicit LocalWebServer(Kind kind = kHTTP, const std::string& root = std::string());
    ~LocalWebServer();
    LocalWebServer(const LocalWebServer&) = delete;
    LocalWebServer& operator=(const LocalWebServer&) = delete;

    // False, with the reason in GetProblem, when the server could not be started.
    bool IsRunning() const { return m_Port != 0; }
    const std::string& GetProblem() const { return m_Problem; }
    // "http://127.0.0.1:<port>" + path, or "https://...".
    std::string Url(const std::string& path) const;
    // The throwaway authority's certificate file (HTTPS only).
    const std::string& GetAuthorityFile() const { return m_AuthorityFile; }

private:
    bool MakeCertificates(const std::string& hostNames);

    int m_Pid;
    int m_Port;
    bool m_Secure;
    std::string m_Folder;
    std::string m_AuthorityFile;
    std::string m_Problem;
};

// A listening socket on 127.0.0.1 that never accepts: connections to it are made by the system
// and then hear nothing, not even a TLS greeting. Full, its queue of waiting connections is
// taken, so that no new connection can be made at all. Closed when the object goes.
class SilentServer
{
public:
    explicit SilentServer(bool full = false);
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    bool IsListening() const { return m_Port != 0; }
    // scheme + "://127.0.0.1:<port>" + path.
    std::string Url(const std::string& scheme, const std::string& path) const;

private:
    int m_Socket;
    int m_Port;
    std::vector<int> m_Waiting;
};

// Sets an environment variable for the object's lifetime, restoring what was there before.
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable(const char* name, const std::string& value);
    ~ScopedEnvironmentVariable();
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    std::string m_Name;
    bool m_HadValue;
    std::string m_OldValue;
};
