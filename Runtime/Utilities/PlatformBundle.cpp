#include "Runtime/Utilities/PlatformBundle.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <climits>
#include <unistd.h>

namespace
{
std::string gBundlePath;
}

void SetPlatformBundlePath(const std::string& path)
{
    gBundlePath = path;
}

std::string GetPlatformBundlePath()
{
    if (!gBundlePath.empty())
        return gBundlePath;

    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    // A full buffer may be a cut-off path: better no answer than a wrong one.
    if (length <= 0 || (size_t)length >= sizeof buffer)
        return std::string();
    return DeleteLastPathNameComponent(std::string(buffer, (size_t)length));
}
