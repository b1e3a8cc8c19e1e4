/*
 * Reads the table of internal calls, a tab-separated text, into InternalCall rows and checks them.
 * ReadCatalogue loads the file and passes its text to ParseCatalogue, which splits the lines into
 * cells and has ParseSignature read the signature column. Parsing stops at the first malformed
 * line and reports it through the error string. CheckCatalogue then runs over the parsed rows and
 * collects its findings in a list, comparing the rows with the unit order and call counts of
 * GetBindingUnitShapes.
 */
#include "Tools/BindingGenerator/InternalCallCatalogue.h"

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace bindings
{

// The order matters as well as the counts: CheckCatalogue expects the catalogue's rows in this
// order of units, and exactly this number of rows for each. Adding or removing a row therefore
// needs its unit's count changed too.
const std::vector<BindingUnitShape>& GetBindingUnitShapes()
{
    static const std::vector<BindingUnitShape> units = {
        {"ExportBaseClass", 279}, {"ExportAnimations", 86}, {"ExportGraphics", 498},
        {"ExportGUI", 4}, {"ExportGUIUtility", 44}, {"ExportHandles", 14},
        {"ExportMath", 26}, {"ExportNetworking", 107}, {"ExportNewDynamics", 281},
        {"ExportScriptAssets", 2}, {"ExportUtils", 18}, {"ExportiPhoneInput", 17},
    };
    return units;
}

namespace
{
const char kNamespacePrefix[] = "HalvoEngine.";

// The casts are needed because std::isspace is undefined for negative values, which a plain char
// can hold. Text of blanks alone gives an empty string.
std::string Trim(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// Letters, digits and underscores, not starting with a digit; empty text is refused.
bool IsIdentifier(const std::string& text)
{
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0])))
        return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

// A managed type as a declaration writes it: a name, possibly dotted, possibly an array.
bool IsTypeName(const std::string& text)
{
    std::string base = text;
    // Strips array marks one pair at a time, so "int[][]" is tested as "int". A bare "[]" is left
    // as it is and then fails as an identifier.
    while (base.size() > 2 && base.compare(base.size() - 2, 2, "[]") == 0)
        base.resize(base.size() - 2);
    std::stringstream parts(base);
    std::string part;
    bool any = false;
    while (std::getline(parts, part, '.'))
    {
        if (!IsIdentifier(part))
            return false;
        any = true;
    }
    // std::getline gives no empty last part for "A.", so a trailing dot is tested here; "A..B"
    // already failed on its empty middle part. For empty text any is false, and back() is not
    // reached.
    return any && base.back() != '.';
}

// Empty cells are kept, also after a trailing tab: "a", tab, tab, "b" gives three cells. The
// column count in ParseCatalogue relies on this.
std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> cells;
    size_t start = 0;
    for (;;)
    {
        size_t tab = line.find('\t', start);
        cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return cells;
        start = tab + 1;
    }
}

// ParseCatalogue compares the header line with these names and then reads the cells by fixed
// index, so a change of columns has to be made in both places.
const char* const kColumns[] = {"unit", "managed", "native", "kind", "signature", "declared", "owner", "built", "transition"};
const size_t kColumnCount = sizeof(kColumns) / sizeof(kColumns[0]);
} // namespace

// Returns true for well-formed text even when parts of it are unknown: "void(ref Vector3 v, ? x)"
// gives two parameters and known = false. On failure the signature may be partly filled.
bool ParseSignature(const std::string& text, Signature& signature, std::string& error)
{
    signature = Signature();
    std::string trimmed = Trim(text);
    // A lone "?" is accepted and leaves the signature at its defaults.
    if (trimmed == "?")
        return true;
    size_t open = trimmed.find('(');
    // Empty text has no parenthesis, so the test ends before back() is called on it.
    if (open == std::string::npos || trimmed.back() != ')')
    {
        error = "signature \"" + text + "\" is neither \"?\" nor \"Return(parameters)\"";
        return false;
    }
    signature.returnType = Trim(trimmed.substr(0, open));
    bool known = signature.returnType != "?";
    if (known && signature.returnType != "void" && !IsTypeName(signature.returnType))
    {
        error = "signature \"" + text + "\" has no return type";
        return false;
    }
    // The text between the first "(" and the closing ")"; for "void()" the length is 6 - 4 - 2 =
    // 0.
    std::string list = trimmed.substr(open + 1, trimmed.size() - open - 2);
    std::stringstream items(list);
    std::string item;
    // The blank test lets "void( )" pass as a call without parameters, where the blank would
    // otherwise be read as a malformed one.
    while (Trim(list) != "" && std::getline(items, item, ','))
    {
        item = Trim(item);
        // An open parameter list makes the signature incomplete, even when all the named
        // parameters have types.
        if (item == "...")
        {
            signature.variadic = true;
            known = false;
            continue;
        }
        std::vector<std::string> words;
        std::stringstream ws(item);
        for (std::string w; ws >> w;)
            words.push_back(w);
        Parameter parameter;
        // The modifier is taken off first, so that exactly a type and a name remain: "ref Vector3
        // v" leaves "Vector3" and "v".
        if (!words.empty() && (words[0] == "ref" || words[0] == "out"))
        {
            parameter.modifier = words[0];
            words.erase(words.begin());
        }
        // An unknown type may stand as "?", but the parameter still needs a proper name.
        if (words.size() != 2 || !IsIdentifier(words[1]) || (words[0] != "?" && !IsTypeName(words[0])))
        {
            error = "signature \"" + text + "\": parameter \"" + item + "\" is not \"[ref|out] Type name\"";
            return false;
        }
        parameter.type = words[0];
        parameter.name = words[1];
        known = known && parameter.type != "?";
        signature.parameters.push_back(parameter);
    }
    signature.known = known;
    return true;
}

// The first line that is not empty must be the header. On failure, calls holds the rows read
// before the bad line.
bool ParseCatalogue(const std::string& text, std::vector<InternalCall>& calls, std::string& error)
{
    calls.clear();
    std::stringstream lines(text);
    std::string line;
    int number = 0;
    bool sawHeader = false;
    while (std::getline(lines, line))
    {
        // Empty lines are counted too, so the numbers in messages match the text.
        ++number;
        // ReadCatalogue opens the file in binary mode, so the carriage returns of Windows line
        // ends arrive here. Left in place, one would become part of the last cell and fail its
        // comparison.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::vector<std::string> cells = SplitTabs(line);
        std::string where = "line " + std::to_string(number) + ": ";
        if (cells.size() != kColumnCount)
        {
            error = where + "expected " + std::to_string(kColumnCount) + " tab-separated columns, found " +
                    std::to_string(cells.size());
            return false;
        }
        if (!sawHeader)
        {
            for (size_t i = 0; i < kColumnCount; ++i)
                if (cells[i] != kColumns[i])
                {
                    error = where + "the header names column " + std::to_string(i + 1) + " \"" + cells[i] +
                            "\" instead of \"" + kColumns[i] + "\"";
                    return false;
                }
            sawHeader = true;
            continue;
        }
        InternalCall call;
        // Kept so that CheckCatalogue can name the line as well.
        call.line = number;
        call.unit = cells[0];
        call.managedName = cells[1];
        call.native = cells[2];
        if (cells[3] != "static" && cells[3] != "instance")
        {
            error = where + "kind \"" + cells[3] + "\" is neither \"static\" nor \"instance\"";
            return false;
        }
        call.isStatic = cells[3] == "static";
        call.signatureText = cells[4];
        if (!ParseSignature(cells[4], call.signature, error))
        {
            error = where + error;
            return false;
        }
        if (cells[5] != "yes" && cells[5] != "-")
        {
            error = where + "declared \"" + cells[5] + "\" is neither \"yes\" nor \"-\"";
            return false;
        }
        call.declared = cells[5] == "yes";
        call.owner = cells[6];
        call.header = cells[7] == "-" ? std::string() : cells[7];
        if (cells[8] != "gc-safe" && cells[8] != "none")
        {
            error = where + "transition \"" + cells[8] + "\" is neither \"gc-safe\" nor \"none\"";
            return false;
        }
        call.withoutTransition = cells[8] == "none";
        // "HalvoEngine.Transform::get_position" has its colons at 21 and a prefix of 12
        // characters, which gives the class "Transform" and the member "get_position". A name of
        // another form leaves both empty; that is no parse error, and CheckCatalogue reports it.
        size_t colons = call.managedName.find("::");
        if (call.managedName.compare(0, sizeof(kNamespacePrefix) - 1, kNamespacePrefix) == 0 &&
            colons != std::string::npos)
        {
            call.className = call.managedName.substr(sizeof(kNamespacePrefix) - 1, colons - (sizeof(kNamespacePrefix) - 1));
            call.member = call.managedName.substr(colons + 2);
        }
        calls.push_back(call);
    }
    // A header without rows is accepted; this catches text that has no header at all.
    if (!sawHeader)
    {
        error = "the catalogue is empty";
        return false;
    }
    return true;
}

// When the file cannot be opened, calls is left untouched. A parse error gets the path in front,
// so a message reads as path, line number, problem.
bool ReadCatalogue(const std::string& path, std::vector<InternalCall>& calls, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = "cannot open " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (!ParseCatalogue(text.str(), calls, error))
    {
        error = path + ": " + error;
        return false;
    }
    return true;
}

namespace
{
// Accepts a constructor, or one of the three prefixes followed by an identifier. The rest is
// tested by itself, so "get_" and "get_3" are both refused, as is a method name without a prefix.
bool IsMemberName(const std::string& member)
{
    if (member == ".ctor")
        return true;
    for (const char* prefix : {"get_", "set_", "INTERNAL_CALL_"})
    {
        size_t n = std::string(prefix).size();
        if (member.size() > n && member.compare(0, n, prefix) == 0)
            return IsIdentifier(member.substr(n));
    }
    return false;
}

// The area a row belongs to, as the engine's developers name it: "physics-joints", "gui".
bool IsAreaName(const std::string& owner)
{
    // A hyphen at either end or two in a row would leave an empty word. Capitals, digits and
    // underscores are refused below.
    if (owner.empty() || owner.front() == '-' || owner.back() == '-' || owner.find("--") != std::string::npos)
        return false;
    for (char c : owner)
        if (!(c >= 'a' && c <= 'z') && c != '-')
            return false;
    return true;
}
} // namespace

// An empty result means that the catalogue passed. The checks do not stop at the first problem, so
// one row can add several messages.
std::vector<std::string> CheckCatalogue(const std::vector<InternalCall>& calls)
{
    std::vector<std::string> problems;
    const std::vector<BindingUnitShape>& units = GetBindingUnitShapes();
    std::map<std::string, size_t> unitIndex;
    for (size_t i = 0; i < units.size(); ++i)
        unitIndex[units[i].name] = i;

    std::vector<size_t> counts(units.size(), 0);
    size_t lastUnit = 0;
    std::map<std::string, int> managedNames, nativeNames;
    for (const InternalCall& call : calls)
    {
        std::string where = "line " + std::to_string(call.line) + " (" + call.managedName + "): ";
        auto unit = unitIndex.find(call.unit);
        if (unit == unitIndex.end())
            problems.push_back(where + "no binding unit is named \"" + call.unit + "\"");
        else
        {
            if (unit->second < lastUnit)
                problems.push_back(where + call.unit + " comes after " + units[lastUnit].name +
                                   ", but start-up registers it before");
            // Keeps the furthest unit reached. If an ExportAnimations row strays in among the
            // ExportGraphics rows, it alone is reported, and the ExportGraphics rows after it are
            // not. The rule also keeps the rows of one unit together.
            lastUnit = std::max(lastUnit, unit->second);
            ++counts[unit->second];
        }
        if (call.className.empty() || !IsIdentifier(call.className) || !IsMemberName(call.member))
            problems.push_back(where + "not a name of the form \"HalvoEngine.Class::get_x\", \"::set_x\", "
                                       "\"::INTERNAL_CALL_X\" or \"::.ctor\"");
        if (!IsIdentifier(call.native))
            problems.push_back(where + "native function \"" + call.native + "\" is not an identifier");
        // emplace leaves an existing entry alone, so the map still holds the line of the first
        // use, which the message names. The native names below work the same way.
        if (!managedNames.emplace(call.managedName, call.line).second)
            problems.push_back(where + "registered twice (first on line " +
                               std::to_string(managedNames[call.managedName]) + ")");
        if (!nativeNames.emplace(call.native, call.line).second)
            problems.push_back(where + "native function " + call.native + " already serves line " +
                               std::to_string(nativeNames[call.native]));
        // 14 is the length of "INTERNAL_CALL_".
        if (call.member.compare(0, 14, "INTERNAL_CALL_") == 0 && !call.isStatic)
            problems.push_back(where + "INTERNAL_CALL_ members are static: the receiver comes as the first argument");
        if (!IsAreaName(call.owner))
            problems.push_back(where + "owner \"" + call.owner + "\" is not an area name (lower-case words joined by '-')");
        // A row that is neither built nor declared may keep an incomplete signature, such as "?".
        if ((call.IsBuilt() || call.declared) && !call.signature.known)
            problems.push_back(where + (call.IsBuilt() ? "built" : "declared") + ", but its signature \"" +
                               call.signatureText + "\" is not complete");
    }
    // Compared after all rows are counted, so both missing and surplus rows show. A row with a
    // misspelt unit counts for none, and so also leaves its intended unit one short.
    for (size_t i = 0; i < units.size(); ++i)
        if (counts[i] != units[i].callCount)
            problems.push_back(std::string(units[i].name) + " has " + std::to_string(counts[i]) + " calls, not " +
                               std::to_string(units[i].callCount));
    return problems;
}

} // namespace bindings
