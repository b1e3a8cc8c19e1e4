#pragma once
// How the shader language reports what it could not take: every report is logged as an error
// beginning "Varnix error: ", and a marker lets a caller ask whether anything was reported
// since it last looked.
#include <string>

namespace Varnix
{
enum ParseErrorKind
{
    kParseError = 0,
    kParseWarning = 1,
    // A parsed shader of which no subshader can run on this device.
    kParseErrorNoSubShaders = 6,
};

// Logs the message (line and kind are kept for callers, not shown) and sets the marker.
void AddParseError(const std::string& message, int line, ParseErrorKind kind = kParseError);
// Clears the marker.
void SetParseErrorMarker();
bool HasParseErrorsSinceMarker();
}
