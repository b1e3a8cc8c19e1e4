/*
 * Joins, cuts and compares paths purely by their characters, and judges whether a name would lead
 * out of a folder. Cutting works from the last '/' or '.', and nothing is normalised on the way.
 * The functions keep no state and hand back new strings, except the joining one that fills its out
 * argument.
 */
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

void AppendPathNameImpl(const std::string& a, const std::string& b, char separator, std::string& out)
{
    if (a.empty())
    {
        out = b;
        return;
    }
    if (b.empty())
    {
        out = a;
        return;
    }

    // Both strings are non-empty here, as back and front require. "a/" and "/b" lose one separator
    // and give "a/b". out must be neither a nor b, because it is cleared before they are read.
    const bool aEnds = a.back() == separator;
    const bool bBegins = b.front() == separator;
    out.clear();
    out.reserve(a.size() + b.size() + 1);
    out += a;
    if (aEnds && bBegins)
        out.append(b, 1, std::string::npos);
    else if (aEnds || bBegins)
        out += b;
    else
    {
        out += separator;
        out += b;
    }
}

std::string AppendPathName(const std::string& a, const std::string& b)
{
    std::string out;
    AppendPathNameImpl(a, b, '/', out);
    return out;
}

std::string GetLastPathNameComponent(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return path;
    // A path ending in '/' gives an empty name.
    return path.substr(slash + 1);
}

std::string DeleteLastPathNameComponent(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return path.substr(0, slash);
}

std::string DeletePathNameExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return path;
    const size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder: "v1.2/readme" stays whole, while "a.tar.gz"
    // becomes "a.tar".
    if (slash != std::string::npos && dot < slash)
        return path;
    return path.substr(0, dot);
}

bool StartsWithPath(const std::string& path, const std::string& prefix)
{
    if (path.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
    {
        if (ToLower(path[i]) != ToLower(prefix[i]))
            return false;
    }
    // The match must end at a component boundary, so "data" does not cover "database/x".
    return prefix.empty() || path.size() == prefix.size() || path[prefix.size()] == '/';
}

std::string DescribeNameLeavingFolder(const std::string& name, const std::string& folder)
{
    if (name.empty())
        return "is empty";
    if (name.find('\0') != std::string::npos)
        return "holds a zero byte";
    for (size_t begin = 0; begin <= name.size();)
    {
        size_t end = name.find('/', begin);
        if (end == std::string::npos)
            end = name.size();
        // Whole components are compared, so "a/../b" is refused but "..a" is not.
        if (name.compare(begin, end - begin, "..") == 0)
            return "climbs out of its folder with '..'";
        begin = end + 1;
    }
    if (name[0] != '/')
        return std::string();
    std::string inside = folder;
    // Trimming and then adding one slash lets "/data/" and "/data" act alike and keeps
    // "/database/x" from passing as inside "/data".
    while (!inside.empty() && inside.back() == '/')
        inside.pop_back();
    inside += '/';
    // "/" itself holds everything; any other folder only what lies under it.
    if (folder.empty() || folder[0] != '/' || name.compare(0, inside.size(), inside) != 0 || name.size() == inside.size())
        return "is an absolute path outside its folder";
    return std::string();
}
