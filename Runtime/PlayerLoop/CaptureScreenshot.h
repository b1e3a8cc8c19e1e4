#pragma once
// Screenshots as scripts ask for them: the request is only remembered, and the picture is taken
// at the end of the frame, after everything has been drawn and before the frame is presented.
#include <string>

// The path of the pending screenshot; empty when none is pending.
extern std::string gCaptureScreenshotPath;

// Remembers the path; a later request in the same frame replaces it.
void QueueScreenshot(const std::string& path);
// Once per frame: writes the pending screenshot, the render manager's window rectangle as RGB,
// to its path as a PNG file, and drops the request either way.
void UpdateCaptureScreenshot();
