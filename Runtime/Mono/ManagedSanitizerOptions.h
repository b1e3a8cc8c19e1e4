#pragma once
// What a program that runs the managed runtime tells AddressSanitizer, which it cannot be given
// from inside the engine: the runtime turns its own segmentation faults (null references in
// managed code) into script exceptions, so its signal handler must stay in charge; and the
// runtime keeps allocations to the end of the process that no call of ours can free.
#define HALVO_MANAGED_ASAN_OPTIONS "handle_segv=0:allow_user_segv_handler=1"
#define HALVO_MANAGED_LSAN_SUPPRESSIONS "leak:libmonosgen-2.0.so\n"
// The suppressed leaks are expected: their summary would only clutter the standard error.
#define HALVO_MANAGED_LSAN_OPTIONS "print_suppressions=0"
