#pragma once
// What a program that runs the managed runtime tells AddressSanitizer, which it cannot be told
// from inside the engine: the runtime turns its own segmentation faults (null references in
// managed code) into script exceptions, so its signal handler must stay in charge; and the
// runtime keeps allocations to the end of the process that no call of ours can free. Included
// by exactly one file of each such program, which also defines __lsan_default_suppressions with
// HALVO_MANAGED_LSAN_SUPPRESSIONS among its own.
#define HALVO_MANAGED_LSAN_SUPPRESSIONS "leak:libmonosgen-2.0.so\n"

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options()
{
    return "handle_segv=0:allow_user_segv_handler=1";
}

// The suppressed leaks are expected: their summary would only clutter the standard error.
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
#endif
