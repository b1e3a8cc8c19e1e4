/*
 * Runs a program as a child process and gathers its standard output and error in memory through
 * two pipes. Start forks with arguments and environment prepared beforehand; Pump does the reading
 * for the methods that wait, which loop on it until their text, their time limit or the end of
 * both pipes. Reap then collects the exit status or the fatal signal, after which the process id
 * is no longer signalled. RunProgram drives the whole sequence in one call, and the last functions
 * read and write files and pick lines out of captured output.
 */
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"

#include "Tests/Support/TestProgram.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
}

ChildProcess::~ChildProcess()
{
    // Neither an exit nor a signal recorded means the child was not reaped, so the id is still its
    // own; a reaped id may belong to another process.
    if (m_Pid > 0 && !m_Exited && m_TermSignal == 0)
    {
        kill(m_Pid, SIGKILL);
        Reap(true);
    }
    if (m_Out >= 0)
        close(m_Out);
    if (m_Err >= 0)
        close(m_Err);
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
    const std::vector<std::string>& environment)
{
    int out[2], err[2];
    // Close-on-exec keeps these descriptors out of other children, whose copy of a write end would
    // hold back end of file. The dup2 copies in the child don't carry the flag and survive execve.
    if (pipe2(out, O_CLOEXEC) != 0)
        return false;
    if (pipe2(err, O_CLOEXEC) != 0)
    {
        close(out[0]);
        close(out[1]);
        return false;
    }

    // Everything the child needs is built before fork: only async-signal-safe calls follow it.
    std::vector<std::string> argumentStrings;
    argumentStrings.push_back(program);
    argumentStrings.insert(argumentStrings.end(), arguments.begin(), arguments.end());
    // The pointers lead into argumentStrings, which must not grow or change from here until
    // execve.
    std::vector<char*> argv;
    for (std::string& argument : argumentStrings)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    // The player's sound goes to OpenAL Soft's silent backend unless a test names another: the
    // machine may have no sound card, and ALSA would complain of it on the standard error.
    std::vector<std::string> given = environment;
    // The name an entry sets or, without "=", takes away.
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    // A bare "ALSOFT_DRIVERS" counts as named too: no default is added, the loop below drops the
    // inherited value, and the child gets none.
    if (std::none_of(given.begin(), given.end(), [&](const std::string& entry) { return nameOf(entry) == "ALSOFT_DRIVERS"; }))
        given.insert(given.begin(), "ALSOFT_DRIVERS=null");
    std::vector<std::string> environmentStrings;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        // A given entry replaces the inherited one of its name.
        const std::string inherited = *entry;
        const std::string name = nameOf(inherited);
        if (std::none_of(given.begin(), given.end(), [&](const std::string& replacement) { return nameOf(replacement) == name; }))
            environmentStrings.push_back(inherited);
    }
    std::copy_if(given.begin(), given.end(), std::back_inserter(environmentStrings),
        [](const std::string& entry) { return entry.find('=') != std::string::npos; });
    std::vector<char*> envp;
    for (std::string& entry : environmentStrings)
        envp.push_back(&entry[0]);
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0)
    {
        close(out[0]);
        close(out[1]);
        close(err[0]);
        close(err[1]);
        return false;
    }
    if (pid == 0)
    {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        // A child that reads its input meets end of file at once instead of waiting on the tests'
        // own input.
        const int null = open("/dev/null", O_RDONLY);
        if (null >= 0)
            dup2(null, STDIN_FILENO);
        execve(program.c_str(), argv.data(), envp.data());
        // Reached only if execve failed. Start still returns true in the parent, so the failure
        // shows as exit status 127; _exit leaves the parent's copied stream buffers and exit
        // handlers alone.
        _exit(127);
    }
    // While the parent held a write end, its reads would never see end of file.
    close(out[1]);
    close(err[1]);
    m_Pid = pid;
    m_Out = out[0];
    m_Err = err[0];
    return true;
}

// Takes at most one buffer from each ready pipe. False means both pipes are closed; a timeout or
// an interrupted poll returns true, as there may be more to come.
bool ChildProcess::Pump(double timeoutSeconds)
{
    pollfd fds[2];
    int count = 0;
    if (m_Out >= 0)
        fds[count++] = {m_Out, POLLIN, 0};
    if (m_Err >= 0)
        fds[count++] = {m_Err, POLLIN, 0};
    if (count == 0)
        return false;
    const int ready = poll(fds, nfds_t(count), int(timeoutSeconds * 1000.0));
    if (ready <= 0)
        return true;
    for (int i = 0; i < count; ++i)
    {
        // A hang-up without data also sets revents, and the read below then returns 0 and closes
        // the pipe.
        if (fds[i].revents == 0)
            continue;
        char buffer[4096];
        const ssize_t got = read(fds[i].fd, buffer, sizeof(buffer));
        if (got > 0)
        {
            (fds[i].fd == m_Out ? m_Stdout : m_Stderr).append(buffer, size_t(got));
            // A child that prints lines (a player's log, its probes, a data builder's report) is
            // working: on a busy machine a long run is slow, not hung.
            if (std::memchr(buffer, '\n', size_t(got)) != nullptr)
                Halvo::NoteTestProgress();
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // End of file or a read error: -1 in the member takes this pipe out of later polls.
        int& fd = fds[i].fd == m_Out ? m_Out : m_Err;
        close(fd);
        fd = -1;
    }
    return m_Out >= 0 || m_Err >= 0;
}

// Searches standard output alone, again from the same offset after each read, so text split
// between two reads is found.
bool ChildProcess::WaitForOutput(const std::string& text, size_t from)
{
    while (m_Stdout.find(text, from) == std::string::npos)
    {
        if (Halvo::SecondsLeftToWait() <= 0.0 || !Pump(0.1))
            return m_Stdout.find(text, from) != std::string::npos;
    }
    return true;
}

void ChildProcess::ReadFor(double seconds)
{
    const auto start = std::chrono::steady_clock::now();
    for (double left = seconds; left > 0.0; left = seconds - SecondsSince(start))
    {
        if (!Pump(left < 0.1 ? left : 0.1))
            return;
    }
}

void ChildProcess::Signal(int signal)
{
    if (m_Pid > 0 && !m_Exited && m_TermSignal == 0)
        kill(m_Pid, signal);
}

// Without block, wait4 returns 0 for a running child and nothing is recorded.
void ChildProcess::Reap(bool block)
{
    int status = 0;
    struct rusage usage = {};
    pid_t got;
    do
        got = wait4(m_Pid, &status, block ? 0 : WNOHANG, &usage);
    while (got < 0 && errno == EINTR);
    if (got != m_Pid)
        return;
    m_PeakResidentKiB = usage.ru_maxrss;
    if (WIFEXITED(status))
    {
        m_Exited = true;
        m_ExitStatus = WEXITSTATUS(status);
    }
    else if (WIFSIGNALED(status))
        m_TermSignal = WTERMSIG(status);
}

// The end of both pipes stands for the child's end. Reading comes before reaping because a child
// facing a full pipe would block in its write and never exit.
bool ChildProcess::Wait()
{
    if (m_Pid <= 0)
        return false;
    while (Halvo::SecondsLeftToWait() > 0.0 && Pump(0.1))
    {
    }
    if (m_Out >= 0 || m_Err >= 0)
    {
        kill(m_Pid, SIGKILL);
        Reap(true);
        return false;
    }
    Reap(true);
    return true;
}

// Unlike Wait, leaves the child running when time is up, so the caller can signal it and wait
// again.
bool ChildProcess::WaitAtMost(double seconds)
{
    if (m_Pid <= 0)
        return false;
    const auto start = std::chrono::steady_clock::now();
    while (SecondsSince(start) < seconds && Halvo::SecondsLeftToWait() > 0.0 && Pump(0.1))
    {
    }
    if (m_Out >= 0 || m_Err >= 0)
        return false;
    Reap(true);
    return true;
}

int RunProgram(const std::string& program, const std::vector<std::string>& arguments, std::string* output,
    std::string* errors, const std::vector<std::string>& environment)
{
    ChildProcess child;
    if (!child.Start(program, arguments, environment))
        return -1;
    const bool ended = child.Wait();
    if (output != nullptr)
        *output = child.GetStdout();
    if (errors != nullptr)
        *errors = child.GetStderr();
    // Wait also returns true for a child ended by a signal, which has no exit status and gives -1
    // here.
    return ended && child.Exited() ? child.GetExitStatus() : -1;
}

bool WriteTextFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
    return bool(file);
}

// Leaves out untouched if the file cannot be opened; an empty file succeeds with an empty string.
bool ReadWholeFile(const std::string& path, std::string& out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream text;
    text << file.rdbuf();
    out = text.str();
    return true;
}

// Matches the prefix only at the start of a line and returns the rest: "a: 1\nb\na: 2" with "a: "
// gives "1" and "2", the last line needing no newline.
std::vector<std::string> LinesAfter(const std::string& output, const std::string& prefix)
{
    std::vector<std::string> found;
    size_t start = 0;
    while (start < output.size())
    {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        if (output.compare(start, prefix.size(), prefix) == 0)
            found.push_back(output.substr(start + prefix.size(), end - start - prefix.size()));
        start = end + 1;
    }
    return found;
}
