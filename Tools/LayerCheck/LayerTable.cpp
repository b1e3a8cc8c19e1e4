#include "Tools/LayerCheck/LayerTable.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace layers
{
const char* const kCheckedRoots[3] = {"Runtime", "External", "PlatformDependent"};

namespace
{
std::string StripComment(const std::string& line)
{
    const size_t hash = line.find('#');
    return hash == std::string::npos ? line : line.substr(0, hash);
}

bool IsCheckedRoot(const std::string& name)
{
    return std::find(std::begin(kCheckedRoots), std::end(kCheckedRoots), name) != std::end(kCheckedRoots);
}

bool IsSourceFile(const fs::path& path)
{
    static const std::set<std::string> kExtensions = {".h", ".hpp", ".c", ".cc", ".cpp", ".inl"};
    return kExtensions.count(path.extension().string()) != 0;
}

// The quoted name of an "#include" line, or empty for any other line (system includes included:
// they name no file of ours).
std::string IncludedName(const std::string& line)
{
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#')
        return std::string();
    i = line.find_first_not_of(" \t", i + 1);
    static const std::string kInclude = "include";
    if (i == std::string::npos || line.compare(i, kInclude.size(), kInclude) != 0)
        return std::string();
    i = line.find_first_not_of(" \t", i + kInclude.size());
    if (i == std::string::npos || line[i] != '"')
        return std::string();
    const size_t end = line.find('"', i + 1);
    return end == std::string::npos ? std::string() : line.substr(i + 1, end - i - 1);
}
}

bool ParseLayerTable(const std::string& text, LayerTable& table, std::string& error)
{
    table = LayerTable();
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line))
    {
        ++lineNumber;
        std::istringstream words(StripComment(line));
        std::vector<std::string> units;
        std::string unit;
        while (words >> unit)
        {
            if (UnitOfPath(unit + "/file") != unit)
            {
                error = "line " + std::to_string(lineNumber) + ": \"" + unit + "\" is not a folder directly under Runtime, External or PlatformDependent";
                return false;
            }
            if (table.floorOfUnit.count(unit) != 0)
            {
                error = "line " + std::to_string(lineNumber) + ": \"" + unit + "\" is listed twice";
                return false;
            }
            table.floorOfUnit[unit] = int(table.floors.size());
            units.push_back(unit);
        }
        if (!units.empty())
            table.floors.push_back(units);
    }
    if (table.floors.empty())
    {
        error = "the table lists no layer";
        return false;
    }
    return true;
}

std::string UnitOfPath(const std::string& path)
{
    const size_t first = path.find('/');
    if (first == std::string::npos || !IsCheckedRoot(path.substr(0, first)))
        return std::string();
    const size_t second = path.find('/', first + 1);
    if (second == std::string::npos || second == first + 1)
        return std::string();
    return path.substr(0, second);
}

std::string Violation::Describe(const LayerTable& table) const
{
    const int fromFloor = table.floorOfUnit.at(fromUnit);
    const int toFloor = table.floorOfUnit.at(toUnit);
    std::ostringstream out;
    out << file << ":" << line << ": " << fromUnit << " (layer " << fromFloor + 1 << ") includes " << toUnit
        << " (layer " << toFloor + 1 << "), which stands above it";
    return out.str();
}

CheckResult CheckIncludes(const std::string& root, const LayerTable& table)
{
    CheckResult result;
    std::set<std::string> unplaced;
    std::vector<fs::path> files;
    for (const char* top : kCheckedRoots)
    {
        const fs::path folder = fs::path(root) / top;
        std::error_code error;
        if (!fs::is_directory(folder, error))
            continue;
        for (fs::recursive_directory_iterator it(folder, error), end; it != end; it.increment(error))
        {
            if (error)
                break;
            if (it->is_regular_file(error) && IsSourceFile(it->path()))
                files.push_back(it->path());
        }
    }
    // Sorted, so that reports come in the same order on every file system.
    std::sort(files.begin(), files.end());

    for (const fs::path& path : files)
    {
        const std::string relative = fs::relative(path, root).generic_string();
        const std::string unit = UnitOfPath(relative);
        std::map<std::string, int>::const_iterator from = table.floorOfUnit.find(unit);
        if (from == table.floorOfUnit.end())
        {
            unplaced.insert(unit);
            continue;
        }
        ++result.filesRead;
        std::ifstream in(path);
        std::string line;
        int lineNumber = 0;
        while (std::getline(in, line))
        {
            ++lineNumber;
            const std::string included = IncludedName(line);
            if (included.empty())
                continue;
            ++result.includesRead;
            const std::string target = UnitOfPath(included);
            if (target.empty() || target == unit)
                continue;
            std::map<std::string, int>::const_iterator to = table.floorOfUnit.find(target);
            if (to == table.floorOfUnit.end())
            {
                unplaced.insert(target);
                continue;
            }
            if (to->second > from->second)
                result.violations.push_back({relative, lineNumber, unit, target});
        }
    }
    result.unplacedUnits.assign(unplaced.begin(), unplaced.end());
    return result;
}
}
