#pragma once
// The engine's layers as `cmake/Layers.txt` lists them, and the check that no source file of the
// engine includes a file of a higher layer. The build reads the same table to order the
// libraries, so the table, the libraries and the includes cannot drift apart.
#include <map>
#include <string>
#include <vector>

namespace layers
{
// A unit is a folder directly under one of the checked roots ("Runtime/Camera"); every file below
// it belongs to it.
extern const char* const kCheckedRoots[3];

struct LayerTable
{
    // The unit's floor: 0 for the bottom line of the table. Units on one line share a floor.
    std::map<std::string, int> floorOfUnit;
    // The units of each floor, bottom first, in the order the table names them.
    std::vector<std::vector<std::string>> floors;
};

// Reads the table's text: one floor a line, bottom first, its units separated by blanks; '#'
// starts a comment. False with the reason, naming the line, for a unit listed twice or a line
// that names something other than a unit of a checked root.
bool ParseLayerTable(const std::string& text, LayerTable& table, std::string& error);

// The unit a path of the source tree (relative to its root) belongs to; empty outside the roots.
std::string UnitOfPath(const std::string& path);

struct Violation
{
    std::string file;
    int line = 0;
    std::string fromUnit;
    std::string toUnit;
    // The whole line in the report the check prints.
    std::string Describe(const LayerTable& table) const;
};

struct CheckResult
{
    std::vector<Violation> violations;
    // Units present in the tree that the table does not place: every folder must have a floor.
    std::vector<std::string> unplacedUnits;
    int filesRead = 0;
    int includesRead = 0;
};

// Reads every C and C++ source and header under the checked roots of `root` and reports each
// "#include" of a file whose unit stands on a higher floor than the including file's.
CheckResult CheckIncludes(const std::string& root, const LayerTable& table);
}
