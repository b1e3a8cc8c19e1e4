// Linked into the test programs that do not run the managed runtime (those link
// Tests/Support/Managed/SanitizerOptions.cpp instead). Their GL tests load Mesa's libraries at run
// time, and the sanitizer's record of thread-local blocks of such libraries can hold an entry that
// is no block at all: the leak check at exit then crashes reading it. Without the record those
// blocks are not searched for pointers, so a leak can only be reported too often, never hidden.
#include "Runtime/Utilities/AddressSanitizer.h"

#if HALVO_ADDRESS_SANITIZER
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
#endif
