#pragma once
// The platform's answer to "where is the application bundle?". Linux has no main bundle:
// the application host hands the path over at start-up, and until it has, the folder of
// the running executable stands in.
#include <string>

void SetPlatformBundlePath(const std::string& path);
std::string GetPlatformBundlePath();
