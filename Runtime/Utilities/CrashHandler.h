#pragma once
// Ends the process on a fatal signal of any thread, with that thread's native stack on the
// standard error, instead of leaving it to whatever else caught the signal.
#include "Runtime/Utilities/LayerHook.h"

// What the crash handler asks of the managed runtime. Called inside a signal handler, on the
// faulting thread: async-signal-safe.
struct CrashHandlerHooks
{
    // Whether the runtime turns this processor fault of the calling thread into an exception of
    // the code that raised it, so that the thread goes on: only such faults go to the runtime's
    // handler. `address` is the address the fault names, `instruction` and `stack` the thread's
    // instruction and stack pointers when it faulted (null where unknown).
    bool (*isManagedException)(int signal, const void* address, const void* instruction, const void* stack);
};
void SetCrashHandlerHooks(const CrashHandlerHooks* hooks);

// Whether a fault at `address`, taken with the stack pointer `stack`, is the thread running out of
// stack: a touch of the guard region under its stack. That lies just below the stack pointer (a
// call, a push, a probe), or at or above it when a frame's allocation has moved the pointer into
// the guard before anything touched it; a fault above a stack pointer that still points into the
// stack is a read or write past the stack's top, not an overflow. Async-signal-safe.
bool IsStackGuardFault(const void* address, const void* stack);

// Takes SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP and SIGSYS for the process: one of them
// on any thread writes "PROGRAM: crashed: ..." with the signal and the thread, then the thread's
// native stack, and ends the process by that signal. A fault that the managed runtime turns into
// an exception goes to the handler that held the signal before (the runtime's); should that one
// hand it back, it is reported all the same. A report that does not end within a few seconds, or a
// second fault inside it, ends the process all the same. The calling thread keeps an alternate
// signal stack (see CrashSignalStack) to the end of the process.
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
