/*
 * Writes a verdict as plain text lines and checks one by formatting the current key again and
 * comparing the two texts. Any byte that differs makes the verdict fail; the line-by-line pass
 * after that only picks the reason to report. The formatter's line order fixes the indexes that
 * pass uses, so the two must change together.
 */
#include "Runtime/Mono/AssemblyVerdict.h"

#include "Runtime/Utilities/Word.h"

#include <sstream>

const char* const kAssemblyVerdictExtension = ".verdict";

namespace
{
const char* const kVerdictHeader = "halvo assembly verdict";
// Raised whenever the check changes what it accepts: verdicts of an older check then no longer hold.
const int kCheckVersion = 1;
const char* const kSoundVerdict = "sound";

std::string OneLine(const std::string& text)
{
    // A line break inside a name would shift the later lines away from the indexes the comparison
    // expects.
    std::string line = text;
    for (char& c : line)
    {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return line;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line))
        lines.push_back(line);
    return lines;
}
}

std::string FormatAssemblyVerdict(const AssemblyVerdictKey& key)
{
    std::string text = std::string(kVerdictHeader) + " " + std::to_string(kCheckVersion) + "\n";
    text += "runtime " + OneLine(key.runtime) + "\n";
    text += "assembly sha256 " + key.assembly + "\n";
    for (const auto& reference : key.references)
        text += "uses " + OneLine(reference.first) + " " + OneLine(reference.second) + "\n";
    text += std::string(kSoundVerdict) + "\n";
    return text;
}

std::string DescribeAssemblyVerdictMismatch(const std::string& text, const AssemblyVerdictKey& key)
{
    const std::string expected = FormatAssemblyVerdict(key);
    if (text == expected)
        return std::string();
    const std::vector<std::string> got = SplitLines(text), wanted = SplitLines(expected);
    const std::string header = kVerdictHeader;
    // The space after the header is compared too; a first line with another number passes here and
    // is reported as a version mismatch next.
    if (got.empty() || got[0].compare(0, header.size() + 1, header + " ") != 0)
        return "is no verdict file";
    if (got[0] != wanted[0])
        return "was kept by another version of the check";
    if (got.size() < 2 || got[1] != wanted[1])
        return "was kept under another build of the runtime";
    if (got.size() < 3 || got[2] != wanted[2])
        return "was kept for other bytes of the assembly";
    // The references, in the order the assembly lists them.
    size_t line = 3;
    for (const auto& reference : key.references)
    {
        // wanted[line] stays in range: two references give six expected lines, of which this loop
        // reads 3 and 4, leaving 5 for the sound line.
        if (line >= got.size() || got[line] != wanted[line])
            return "was kept for other bytes of the assembly '" + EscapeForLog(reference.first) + "' it uses";
        ++line;
    }
    if (line < got.size() && got[line].compare(0, 5, "uses ") == 0)
        return "was kept for an assembly that uses more assemblies";
    // A text lacking just its last newline also ends here, since splitting hides that difference.
    return "is damaged: it does not end with the sound verdict alone";
}
