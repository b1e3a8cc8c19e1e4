#pragma once
// The engine's layers as `cmake/Layers.txt` lists them, and the check that no source file of the
// engine includes a file of a higher layer, nor a system header its layer may not see. The build
// reads the same table to order the libraries, so the table, the libraries and the includes cannot
// drift apart.
#include <map>
#include <string>
#include <vector>

namespace layers
{
// A unit is a folder directly under one of the checked roots ("Runtime/Camera"), or a folder inside
// one that the table gives a line of its own below it ("Runtime/Dynamics/PhysicsKit"); every file
// below it belongs to it, unless a deeper unit holds the file.
extern const char* const kCheckedRoots[3];

// System headers that only some units may include: a line of the table that starts with a header.
struct HeaderRule
{
    // As included, between the angle brackets; one that ends in '*' matches every header that
    // starts with what comes before the star.
    std::vector<std::string> headers;
    std::vector<std::string> units;
    bool Matches(const std::string& header) const;
};

struct LayerTable
{
    // The unit's floor: 0 for the bottom line of the table. Units on one line share a floor.
    std::map<std::string, int> floorOfUnit;
    // The units of each floor, bottom first, in the order the table names them.
    std::vector<std::vector<std::string>> floors;
    std::vector<HeaderRule> headerRules;

    // The deepest unit of the table that holds the path (relative to the source root); the folder
    // directly under a root when the table has none; empty outside the roots.
    std::string UnitOf(const std::string& path) const;
};

// Reads the table's text: one floor a line, bottom first, its units separated by blanks; '#'
// starts a comment. A line that starts with a header in angle brackets ("<mono/*>") lists the
// headers, then the units that alone may include them. False with the reason, naming the line,
// for a unit listed twice, a line that names something other than a unit of a checked root (a
// folder inside a unit must stand below it), or a header rule without units or with a unit the
// table does not list.
bool ParseLayerTable(const std::string& text, LayerTable& table, std::string& error);

// The folder directly under a checked root that a path of the source tree (relative to its root)
// lies in; empty outside the roots.
std::string UnitOfPath(const std::string& path);

struct Violation
{
    std::string file;
    int line = 0;
    std::string fromUnit;
    // The unit included from above, or empty for a system header out of place.
    std::string toUnit;
    // The system header, and the rule's units that alone may include it.
    std::string header;
    std::vector<std::string> allowedUnits;
    // The whole line in the report the check prints.
    std::string Describe(const LayerTable& table) const;
};

struct CheckResult
{
    // Includes of a higher layer and of system headers the including unit may not see, in file and
    // line order.
    std::vector<Violation> violations;
    // Units present in the tree that the table does not place: every folder must have a floor.
    std::vector<std::string> unplacedUnits;
    int filesRead = 0;
    int includesRead = 0;
};

// Reads every C and C++ source and header under the checked roots of `root` and reports each
// "#include" of a file whose unit stands on a higher floor than the including file's, and each
// "#include" of a system header that a rule of the table keeps from the including file's unit.
CheckResult CheckIncludes(const std::string& root, const LayerTable& table);
}
