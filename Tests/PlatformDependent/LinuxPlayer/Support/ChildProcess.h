#pragma once
// Runs a program of the build as a child process and collects what it prints, for the tests
// that drive halvo-player and halvo-databuilder from outside. Each line the child prints, read
// while the case waits for it, tells the test program's watchdog that the case makes progress
// (Halvo::NoteTestProgress).
#include "Tests/Support/TemporaryFolder.h"

#include <string>
#include <sys/types.h>
#include <vector>

class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the program with the arguments; environment entries "NAME=value" are added to the
    // test's own, replacing those of the same name, and an entry "NAME" takes the test's away.
    // Unless an entry names another, the child's sound goes to OpenAL Soft's silent backend
    // (ALSOFT_DRIVERS=null). False when it could not be started.
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
        const std::vector<std::string>& environment = {});
    // Reads output until the standard output holds the text (at or after the offset) or the child
    // ends; false when the text did not come, the case having run out of time to wait first
    // (Halvo::SecondsLeftToWait) or the child having ended without it.
    bool WaitForOutput(const std::string& text, size_t from = 0);
    // Reads what comes for that long: a pause that keeps the child's pipes from filling up.
    void ReadFor(double seconds);
    void Signal(int signal);
    // The child's process id while it runs (its threads are under /proc/PID/task); -1 before.
    pid_t GetPid() const { return m_Pid; }
    // Reads everything until the child ends; kills it when the case runs out of time to wait
    // first. False then.
    bool Wait();
    // Reads everything until the child ends, for no longer than the seconds (nor than the case
    // can wait); false, the child still running, when they pass first.
    bool WaitAtMost(double seconds);

    bool Exited() const { return m_Exited; }
    // The exit status, or -1 when the child ended by a signal or has not ended.
    int GetExitStatus() const { return m_ExitStatus; }
    int GetTermSignal() const { return m_TermSignal; }
    const std::string& GetStdout() const { return m_Stdout; }
    const std::string& GetStderr() const { return m_Stderr; }
    // The most memory the child ever held resident, in KiB, once it has ended; else 0.
    long GetPeakResidentKiB() const { return m_PeakResidentKiB; }

private:
    // Reads what is there within the time; false when both pipes are closed.
    bool Pump(double timeoutSeconds);
    void Reap(bool block);

    pid_t m_Pid = -1;
    int m_Out = -1;
    int m_Err = -1;
    bool m_Exited = false;
    int m_ExitStatus = -1;
    int m_TermSignal = 0;
    long m_PeakResidentKiB = 0;
    std::string m_Stdout;
    std::string m_Stderr;
};

// Runs a program to its end; the exit status, or -1 when it did not end normally before the case
// ran out of time to wait.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments, std::string* output,
    std::string* errors = nullptr, const std::vector<std::string>& environment = {});

bool WriteTextFile(const std::string& path, const std::string& text);
bool ReadWholeFile(const std::string& path, std::string& out);

// The lines of a program's output that begin with the prefix, each without it.
std::vector<std::string> LinesAfter(const std::string& output, const std::string& prefix);
