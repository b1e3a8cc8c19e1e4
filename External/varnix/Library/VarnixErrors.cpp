/*
 * Logs each reported problem and raises one flag, which stays up until SetParseErrorMarker lowers
 * it.
 */
#include "External/varnix/Library/VarnixErrors.h"

#include "Runtime/Utilities/LogAssert.h"

namespace Varnix
{
namespace
{
bool s_ParseErrorSinceMarker = false;
}

// Warnings are logged as errors and raise the flag too.
void AddParseError(const std::string& message, int, ParseErrorKind)
{
    DebugStringToFile("Varnix error: " + message, 0, "External/varnix/Library/VarnixErrors", 33, kLogError);
    s_ParseErrorSinceMarker = true;
}

void SetParseErrorMarker()
{
    s_ParseErrorSinceMarker = false;
}

bool HasParseErrorsSinceMarker()
{
    return s_ParseErrorSinceMarker;
}
}
