#pragma once
// Ends the process on a fatal signal of any thread, with that thread's native stack on the
// standard error, instead of leaving it to whatever else caught the signal.
#include "Runtime/Utilities/LayerHook.h"

// What the crash handler asks of the managed runtime. Called inside a signal handler, on the
// faulting thread: async-signal-safe.
struct CrashHandlerHooks
{
    // Whether the calling thread runs managed code: its faults may be the runtime's own null
    // references, which its handler turns into exceptions.
    bool (*isManagedThread)();
};
void SetCrashHandlerHooks(const CrashHandlerHooks* hooks);

// Takes SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP and SIGSYS for the process: one of them
// on any thread writes "PROGRAM: crashed: ..." with the signal and the thread, then the thread's
// native stack, and ends the process by that signal. A fault of a managed thread goes first to the
// handler that held the signal before (the runtime's); what it does not take comes back here. A
// report that does not end within a few seconds, or a second fault inside it, ends the process
// all the same. The calling thread keeps an alternate signal stack (see CrashSignalStack) to the
// end of the process.
void InstallCrashHandler(const char* program);
bool IsCrashHandlerInstalled();
// For a library that installs handlers of its own for these signals, once it has: puts the crash
// handler back in front and keeps the library's as the one managed faults go to. Nothing unless
// the crash handler is installed.
void KeepCrashHandlerFirst();

// An alternate signal stack for the calling thread while the object lives, so that a thread that
// overflows its own stack is still reported. Nothing for a thread that has one already (the
// managed runtime's threads, or the sanitizers').
class CrashSignalStack
{
public:
    CrashSignalStack();
    ~CrashSignalStack();
    CrashSignalStack(const CrashSignalStack&) = delete;
    CrashSignalStack& operator=(const CrashSignalStack&) = delete;

private:
    void* m_Mapping;
};
