#pragma once
// What a program that runs the managed runtime tells AddressSanitizer, which it cannot be told
// from inside the engine: the runtime turns its own segmentation faults (null references in
// managed code) into script exceptions, so its signal handler must stay in charge; and the
// runtime keeps allocations to the end of the process that no call of ours can free. Included
// by exactly one file of each such program, which also defines __lsan_default_suppressions with
// HALVO_MANAGED_LSAN_SUPPRESSIONS among its own.
// The runtime's messages are formatted by vasprintf, which the engine never calls; the runtime is
// built without frame pointers, so a string its verifier drops is reported with a stack that ends
// inside the formatter and never reaches the runtime's library.
#define HALVO_MANAGED_LSAN_SUPPRESSIONS "leak:libmonosgen-2.0.so\nleak:__vasprintf_internal\n"

#include "Runtime/Utilities/AddressSanitizer.h"

#if HALVO_ADDRESS_SANITIZER
// The sanitizer's record of the thread-local blocks of libraries loaded at run time can take an
// entry that is no block at all once the runtime has loaded its own libraries, and the leak check
// then crashes reading it (its tracer dies on a near-null address). Without the record those
// blocks are not searched for pointers: a leak can only be reported too often, never hidden.
extern "C" const char* __asan_default_options()
{
    return "handle_segv=0:allow_user_segv_handler=1:intercept_tls_get_addr=0";
}

// The suppressed leaks are expected: their summary would only clutter the standard error.
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
#endif
