/*
 * Gives web tests local servers to talk to and a way to change the environment for a while.
 * LocalWebServer runs a Python server as a child process, with certificates made by openssl when
 * it is secure, and learns its port from the child's output. SilentServer listens but never
 * accepts, so clients wait without an answer. Constructors report trouble through a port of 0, and
 * LocalWebServer also through a problem text, so a test has to look before it uses the address.
 * Destructors undo what was set up.
 */
#include "Tests/Misc/Support/LocalWebServer.h"

#include "Tests/Support/FuzzCorpus.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tests/Support/TestProgram.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
// Runs a program found on PATH with its arguments, its output discarded; its exit status, or -1.
int RunQuietly(const std::vector<std::string>& arguments)
{
    // These pointers lead into the strings of arguments, which have to stay unchanged until the
    // spawn. The closing null marks the end of the list.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    // A signal can interrupt the wait before the child ends; giving up then would leave the child
    // unreaped and its status unknown.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    // A child ended by a signal has no exit status and counts as -1, like one that never started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}

LocalWebServer::LocalWebServer(Kind kind, const std::string& root)
    : m_Pid(0)
    , m_Port(0)
    , m_Secure(kind != kHTTP)
{
    m_Folder = MakeTestFolder("web");
    if (m_Folder.empty())
    {
        m_Problem = "no temporary folder";
        return;
    }
    std::vector<std::string> arguments = {"python3", SourceTreePath("Tests/Misc/Support/WebTestServer.py"), "--root",
        root.empty() ? m_Folder : root};
    if (m_Secure)
    {
        // The first certificate fits the address that Url gives. The other is signed by the same
        // kind of authority but names a different host, so a client that checks host names has a
        // reason to refuse it.
        if (!MakeCertificates(kind == kHTTPS ? "IP:127.0.0.1,DNS:localhost" : "DNS:other.invalid"))
            return;
        arguments.insert(arguments.end(), {"--cert", m_Folder + "/server.pem", "--key", m_Folder + "/server.key"});
    }
    int output[2];
    if (pipe(output) != 0)
    {
        m_Problem = "no pipe";
        return;
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's writing end, which is how its port gets back
    // here.
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this process held the writing end open, a server that ended early would never bring
    // the read below to end of file.
    close(output[1]);
    if (spawned != 0)
    {
        close(output[0]);
        m_Problem = "python3 could not be started";
        return;
    }
    // Stored before the port is known, so the destructor stops the server even if the port never
    // arrives.
    m_Pid = pid;
    // The server says its port once it listens, which on a busy machine can take long; one that
    // ends first says nothing more.
    std::string line;
    pollfd wait = {output[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && Halvo::SecondsLeftToWait() > 0.0)
    {
        // Waiting at most 100 milliseconds at a time lets the loop look at the overall time limit
        // again while the server is silent.
        const int ready = poll(&wait, 1, 100);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        char buffer[64];
        const ssize_t got = read(output[0], buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // The line can arrive in pieces, so they are collected until a newline shows it is
        // complete. "PORT 8123" then gives port 8123.
        line.append(buffer, size_t(got));
    }
    close(output[0]);
    if (std::sscanf(line.c_str(), "PORT %d", &m_Port) != 1)
    {
        m_Port = 0;
        m_Problem = "the server said \"" + line + "\" instead of its port";
    }
}

LocalWebServer::~LocalWebServer()
{
    if (m_Pid > 0)
    {
        // The wait that follows reaps the process and makes sure it has ended before the folder it
        // may be serving is removed.
        kill(m_Pid, SIGTERM);
        int status = 0;
        while (waitpid(m_Pid, &status, 0) < 0 && errno == EINTR)
        {
        }
    }
    if (!m_Folder.empty())
    {
        // With an error code the removal reports failure without throwing, which matters in a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }
}

// Makes an authority, then a server key with a signing request, then the certificate signed by
// that authority. Each step needs files from those before it, so the first failure ends the run.
// The authority's path is set on success alone.
bool LocalWebServer::MakeCertificates(const std::string& hostNames)
{
    const std::string ca = m_Folder + "/authority";
    const std::string server = m_Folder + "/server";
    // The temporary stream closes at the end of this statement, so the names are on disk before
    // openssl reads them.
    std::ofstream(m_Folder + "/names.ext") << "subjectAltName=" << hostNames << "\n";
    const std::vector<std::vector<std::string>> steps = {
        {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
            ca + ".key", "-out", ca + ".pem", "-days", "2", "-subj", "/CN=Halvo Test Authority"},
        {"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", server + ".key",
            "-out", server + ".csr", "-subj", "/CN=Halvo Test Server"},
        {"openssl", "x509", "-req", "-in", server + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key", "-CAcreateserial",
            "-out", server + ".pem", "-days", "2", "-extfile", m_Folder + "/names.ext"},
    };
    for (const std::vector<std::string>& step : steps)
    {
        if (RunQuietly(step) != 0)
        {
            m_Problem = "openssl " + step[1] + " failed";
            return false;
        }
    }
    m_AuthorityFile = ca + ".pem";
    return true;
}

std::string LocalWebServer::Url(const std::string& path) const
{
    return std::string(m_Secure ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_Port) + path;
}

SilentServer::SilentServer(bool full)
    : m_Socket(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    , m_Port(0)
{
    // The port stays zero, which asks the system for a free one; getsockname then writes the
    // chosen port back into this structure.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // A queue of none holds one waiting connection; past that the system drops new ones unheard.
    // Otherwise the queue takes every connection a test makes, closed ones included.
    if (m_Socket < 0 || bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
        || listen(m_Socket, full ? 0 : 64) != 0
        || getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    m_Port = ntohs(address.sin_port);
    // For a full server, two connections are started so that the queue is taken before a test
    // connects. They stay open in m_Waiting, since closing them is left to the destructor.
    for (int i = 0; full && i < 2; ++i)
    {
        const int waiting = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (waiting < 0)
            continue;
        // The socket does not block, so this returns at once even when the connection cannot
        // complete. The result is ignored because an unfinished connection is expected.
        connect(waiting, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        m_Waiting.push_back(waiting);
    }
}

SilentServer::~SilentServer()
{
    for (int waiting : m_Waiting)
        close(waiting);
    if (m_Socket >= 0)
        close(m_Socket);
}

std::string SilentServer::Url(const std::string& scheme, const std::string& path) const
{
    return scheme + "://127.0.0.1:" + std::to_string(m_Port) + path;
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(const char* name, const std::string& value)
    : m_Name(name)
    , m_HadValue(std::getenv(name) != nullptr)
{
    // The text is copied before the change below, because setenv may invalidate the pointer that
    // getenv returned.
    if (m_HadValue)
        m_OldValue = std::getenv(name);
    // An empty value removes the variable, so this class cannot set one to empty text.
    if (value.empty())
        unsetenv(name);
    else
        setenv(name, value.c_str(), 1);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    // The flag tells a variable that was empty from one that was absent; the saved text alone
    // would be empty for both.
    if (m_HadValue)
        setenv(m_Name.c_str(), m_OldValue.c_str(), 1);
    else
        unsetenv(m_Name.c_str());
}
