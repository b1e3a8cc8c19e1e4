/*
 * Turns the text of the layer table into floors and header rules, then holds the include lines of
 * a source tree against them. Parsing numbers the floors in line order and checks references
 * between lines once all are read. The check collects and sorts the source files, maps each file
 * and each quoted include to a unit through LayerTable::UnitOf, and compares their floor numbers;
 * includes in angle brackets go to the header rules instead. Sources are read line by line without
 * preprocessing, so an include in an inactive #if branch counts as well.
 */
#include "Tools/LayerCheck/LayerTable.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace layers
{
// The count is part of the header's declaration, and ParseLayerTable's message spells out the
// three names, so a new root touches all three places.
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

// Extensions are compared exactly, upper and lower case included.
bool IsSourceFile(const fs::path& path)
{
    static const std::set<std::string> kExtensions = {".h", ".hpp", ".c", ".cc", ".cpp", ".inl"};
    return kExtensions.count(path.extension().string()) != 0;
}

// The name an "#include" line includes, and whether in angle brackets; an empty name for any
// other line.
struct Included
{
    std::string name;
    bool system = false;
};

// Steps over blanks before and after the '#' and after the word, so "#  include <a/b.h>" gives
// "a/b.h" with system set. A macro in place of the name, a missing closing mark, or
// "#include_next" gives an empty name.
Included IncludedName(const std::string& line)
{
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#')
        return Included();
    i = line.find_first_not_of(" \t", i + 1);
    static const std::string kInclude = "include";
    if (i == std::string::npos || line.compare(i, kInclude.size(), kInclude) != 0)
        return Included();
    i = line.find_first_not_of(" \t", i + kInclude.size());
    if (i == std::string::npos || (line[i] != '"' && line[i] != '<'))
        return Included();
    const bool system = line[i] == '<';
    const size_t end = line.find(system ? '>' : '"', i + 1);
    if (end == std::string::npos)
        return Included();
    Included included;
    included.name = line.substr(i + 1, end - i - 1);
    included.system = system;
    return included;
}

// Extraction from the stream never yields an empty word, which is why callers may look at a word's
// first character unchecked.
std::vector<std::string> Words(const std::string& line)
{
    std::istringstream words(StripComment(line));
    std::vector<std::string> result;
    std::string word;
    while (words >> word)
        result.push_back(word);
    return result;
}

std::string LinePrefix(int lineNumber)
{
    return "line " + std::to_string(lineNumber) + ": ";
}

// Reads a line that starts with a header: its headers, then its units.
bool ParseHeaderRule(const std::vector<std::string>& words, int lineNumber, HeaderRule& rule, std::string& error)
{
    size_t i = 0;
    for (; i < words.size() && words[i][0] == '<'; ++i)
    {
        // Shorter than three characters leaves nothing between the brackets, as in "<>".
        if (words[i].size() < 3 || words[i].back() != '>')
        {
            error = LinePrefix(lineNumber) + "\"" + words[i] + "\" is not a header in angle brackets";
            return false;
        }
        rule.headers.push_back(words[i].substr(1, words[i].size() - 2));
    }
    rule.units.assign(words.begin() + long(i), words.end());
    if (rule.units.empty())
    {
        error = LinePrefix(lineNumber) + "the headers name no unit that may include them";
        return false;
    }
    return true;
}
}

bool HeaderRule::Matches(const std::string& header) const
{
    for (const std::string& pattern : headers)
    {
        if (!pattern.empty() && pattern.back() == '*' ? header.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0
                                                       : header == pattern)
            return true;
    }
    return false;
}

std::string LayerTable::UnitOf(const std::string& path) const
{
    const std::string top = UnitOfPath(path);
    if (top.empty())
        return top;
    // Cuts the path at its last slash, then at the one before, and so on, so the deepest listed
    // folder wins. "Runtime/Dynamics/PhysicsKit/A.h" tries "Runtime/Dynamics/PhysicsKit" and stops
    // at the length of "Runtime/Dynamics", which is returned without a look in the table; callers
    // must expect a unit that has no floor.
    for (size_t end = path.rfind('/'); end != std::string::npos && end > top.size(); end = path.rfind('/', end - 1))
    {
        const std::string folder = path.substr(0, end);
        if (floorOfUnit.count(folder) != 0)
            return folder;
    }
    return top;
}

bool ParseLayerTable(const std::string& text, LayerTable& table, std::string& error)
{
    // Drops whatever the caller's table held. After a failure it keeps the part read so far and is
    // not to be used.
    table = LayerTable();
    // Folders inside a unit, and the header rules' lines: checked once every floor is read.
    std::vector<std::pair<std::string, int>> inner;
    // Runs parallel to table.headerRules, so that a late error can still name its line.
    std::vector<int> ruleLines;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line))
    {
        ++lineNumber;
        const std::vector<std::string> words = Words(line);
        if (words.empty())
            continue;
        if (words[0][0] == '<')
        {
            HeaderRule rule;
            if (!ParseHeaderRule(words, lineNumber, rule, error))
                return false;
            table.headerRules.push_back(rule);
            ruleLines.push_back(lineNumber);
            continue;
        }
        for (const std::string& unit : words)
        {
            // UnitOfPath wants a slash after the unit's folder, so a made-up file name is added.
            // "Runtime" alone becomes "Runtime/file" and yields nothing, while
            // "Runtime/Dynamics/PhysicsKit" yields "Runtime/Dynamics", which marks it as an inner
            // folder.
            const std::string top = UnitOfPath(unit + "/file");
            if (top.empty())
            {
                error = LinePrefix(lineNumber) + "\"" + unit + "\" is not a folder under Runtime, External or PlatformDependent";
                return false;
            }
            if (table.floorOfUnit.count(unit) != 0)
            {
                error = LinePrefix(lineNumber) + "\"" + unit + "\" is listed twice";
                return false;
            }
            if (top != unit)
                inner.push_back({unit, lineNumber});
            // The size before this line's own push_back is the index the line is about to get, so
            // all its units share that floor.
            table.floorOfUnit[unit] = int(table.floors.size());
        }
        table.floors.push_back(words);
    }
    if (table.floors.empty())
    {
        error = "the table lists no layer";
        return false;
    }
    // A folder inside a unit stands below the unit that holds it, so that it cannot reach back up
    // into it.
    for (const std::pair<std::string, int>& folder : inner)
    {
        // UnitOf looks at the folders above the last slash, so it finds the holder and not the
        // folder itself. The holder's floor must be strictly higher: the inner folder on floor 3
        // and its holder on 5 pass, both on one line do not.
        const std::string holder = table.UnitOf(folder.first);
        std::map<std::string, int>::const_iterator floor = table.floorOfUnit.find(holder);
        if (floor == table.floorOfUnit.end() || floor->second <= table.floorOfUnit.at(folder.first))
        {
            error = LinePrefix(folder.second) + "\"" + folder.first + "\" lies inside no folder listed above it";
            return false;
        }
    }
    // Checked after all the floors are known, so a rule may stand above the line that lists its
    // units.
    for (size_t i = 0; i < table.headerRules.size(); ++i)
    {
        for (const std::string& unit : table.headerRules[i].units)
        {
            if (table.floorOfUnit.count(unit) == 0)
            {
                error = LinePrefix(ruleLines[i]) + "\"" + unit + "\" is not a unit of the table";
                return false;
            }
        }
    }
    return true;
}

// "Runtime/Camera/Camera.h" gives "Runtime/Camera". A file directly under a root has no second
// slash and gives an empty name, as does an empty folder name in "Runtime//A.h".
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

// A non-empty header selects the message for a header rule, with the units joined as "A, B and C".
// The other message looks both units up with at(), which throws if they are missing, so it needs
// the table the check ran with. Floors count from 0 in the table and from 1 in the text.
std::string Violation::Describe(const LayerTable& table) const
{
    std::ostringstream out;
    out << file << ":" << line << ": " << fromUnit;
    if (!header.empty())
    {
        out << " includes <" << header << ">, which only ";
        for (size_t i = 0; i < allowedUnits.size(); ++i)
            out << (i == 0 ? "" : i + 1 == allowedUnits.size() ? " and " : ", ") << allowedUnits[i];
        out << " may include";
        return out.str();
    }
    out << " (layer " << table.floorOfUnit.at(fromUnit) + 1 << ") includes " << toUnit << " (layer "
        << table.floorOfUnit.at(toUnit) + 1 << "), which stands above it";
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
        // A root that does not exist is passed over; the error_code overloads report through the
        // variable instead of throwing.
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
        // The generic form has forward slashes on every platform, which UnitOf searches for.
        const std::string relative = fs::relative(path, root).generic_string();
        const std::string unit = table.UnitOf(relative);
        std::map<std::string, int>::const_iterator from = table.floorOfUnit.find(unit);
        if (from == table.floorOfUnit.end())
        {
            // Without a floor there is nothing to compare, so the unit is noted and its file is
            // neither read nor counted.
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
            const Included included = IncludedName(line);
            if (included.name.empty())
                continue;
            ++result.includesRead;
            if (included.system)
            {
                for (const HeaderRule& rule : table.headerRules)
                {
                    // A header that several rules match must be allowed by each of them; the first
                    // rule that refuses it is reported and ends the search, so one include gives
                    // at most one violation.
                    if (rule.Matches(included.name) && std::find(rule.units.begin(), rule.units.end(), unit) == rule.units.end())
                    {
                        Violation violation;
                        violation.file = relative;
                        violation.line = lineNumber;
                        violation.fromUnit = unit;
                        violation.header = included.name;
                        violation.allowedUnits = rule.units;
                        result.violations.push_back(violation);
                        break;
                    }
                }
                continue;
            }
            // The quoted name is taken as a path from the source root. A bare "Foo.h" has no unit
            // and is passed over, like an include within the same unit.
            const std::string target = table.UnitOf(included.name);
            if (target.empty() || target == unit)
                continue;
            std::map<std::string, int>::const_iterator to = table.floorOfUnit.find(target);
            if (to == table.floorOfUnit.end())
            {
                unplaced.insert(target);
                continue;
            }
            // Only a strictly higher floor is a violation: from floor 2 to 5 is reported, from 5
            // to 2 is not, and units that share a floor may include each other.
            if (to->second > from->second)
            {
                Violation violation;
                violation.file = relative;
                violation.line = lineNumber;
                violation.fromUnit = unit;
                violation.toUnit = target;
                result.violations.push_back(violation);
            }
        }
    }
    // Coming from a set, the names are sorted and appear once, however many files or includes led
    // to them.
    result.unplacedUnits.assign(unplaced.begin(), unplaced.end());
    return result;
}
}
