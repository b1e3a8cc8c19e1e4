// Linked into the test programs that run the managed runtime (and only those: the others keep
// AddressSanitizer's own reports of segmentation faults).
#include "Runtime/Mono/ManagedSanitizerOptions.h"
#include "Runtime/Utilities/AddressSanitizer.h"

#if HALVO_ADDRESS_SANITIZER
extern "C" const char* __lsan_default_suppressions()
{
    return HALVO_MANAGED_LSAN_SUPPRESSIONS;
}
#endif
