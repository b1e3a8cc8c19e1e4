/*
 * Parses arbitrary bytes as a scripted input file and aborts through FuzzCheckAt when the parser's
 * result breaks one of its promises. A refused file is checked for its errors and for having no
 * events; an accepted one is checked event by event and then drained through TakeEventsUpTo. The
 * seeds combine the input files found in the source tree with two built-in scripts.
 */
#include "Tests/PlatformDependent/Support/ScriptedInputFuzzTarget.h"

#include "PlatformDependent/LinuxPlayer/ScriptedInput.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Utilities/UTF8.h"
#include "Tests/Support/FuzzCorpus.h"

#include <cmath>
#include <dirent.h>
#include <fstream>
#include <sstream>

namespace ScriptedInputFuzz
{
void ParseScriptedInput(const uint8_t* data, size_t size)
{
    const char* kTarget = "fuzz_scripted_input";
    // Built with an explicit size, so zero bytes in the input reach the parser instead of ending
    // the text.
    const std::string text(reinterpret_cast<const char*>(data), size);
    ScriptedInput input;
    std::vector<std::string> errors;
    const bool read = input.Parse(text, "fuzz.txt", errors);
    FuzzCheckAt(read == errors.empty(), kTarget, "a file is read exactly when it has no errors");
    if (!read)
    {
        FuzzCheckAt(input.GetEvents().empty(), kTarget, "a refused file keeps no events");
        for (const std::string& error : errors)
            FuzzCheckAt(error.compare(0, 9, "fuzz.txt:") == 0, kTarget, "every error names the file");
        return;
    }
    // Starting at 1 also makes the loop reject a first event before frame 1. Equal frames are
    // allowed, as several events may share one.
    long frame = 1;
    for (const ScriptedEvent& event : input.GetEvents())
    {
        FuzzCheckAt(event.frame >= frame, kTarget, "frames never go back");
        frame = event.frame;
        FuzzCheckAt(event.line >= 1, kTarget, "every event has its line");
        if (event.kind == ScriptedEvent::kKey)
            FuzzCheckAt(event.keyCode > 0 && event.keyCode < kKeyMouse0 && (event.modifiers & ~15) == 0, kTarget,
                "a key is a keyboard key with modifiers of the four");
        if (event.kind == ScriptedEvent::kText)
        {
            std::vector<UTF16> units;
            FuzzCheckAt(!event.text.empty() && ConvertUTF8toUTF16(event.text, units), kTarget, "a text is UTF-8 and not empty");
        }
        // An end or cancel is left out because it may come without a position, as "touch-end id=1"
        // does in the seeds.
        if (event.kind == ScriptedEvent::kTouchBegin || event.kind == ScriptedEvent::kTouchMove)
            FuzzCheckAt(event.hasPosition && std::isfinite(event.x) && std::isfinite(event.y), kTarget, "a touch has its place");
    }
    // By now frame is that of the last event, so one call must take them all; with no events it is
    // still 1 and nothing is taken. GetEvents must go on listing events after they are taken.
    const std::vector<ScriptedEvent> taken = input.TakeEventsUpTo(frame);
    FuzzCheckAt(taken.size() == input.GetEvents().size() && input.GetPendingCount() == 0, kTarget, "every event is taken by its frame");
}

std::vector<std::string> ScriptedInputSeeds()
{
    std::vector<std::string> seeds;
    const std::string folder = SourceTreePath("Game/Input");
    // If the folder can't be opened, the built-in seeds below are still returned.
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name;
            // The length test comes first because size() - 4 would wrap around for shorter names
            // such as "." and "..".
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".txt") != 0)
                continue;
            std::ifstream file(folder + "/" + name, std::ios::binary);
            std::ostringstream text;
            text << file.rdbuf();
            seeds.push_back(text.str());
        }
        closedir(dir);
    }
    // Covers the variations in syntax: fields in another order, a CRLF line end, an exponent,
    // comments, and an end with and without a position.
    seeds.push_back(
        "# two fingers and a tilt\n"
        "frame 1 touch-begin id=1 x=160 y=240   # first finger\n"
        "frame 1 touch-begin x=10.5 y=-2 id=7\n"
        "frame 3 touch-move id=1 x=170 y=250\r\n"
        "frame 3 accel 0.25 -1 1e-2\n"
        "frame 5 touch-end id=1\n"
        "frame 5 touch-end id=7 x=12 y=3\n"
        "frame 9 touch-begin id=1 x=0 y=0\n"
        "frame 9 touch-cancel id=1\n"
        "frame 20 pause\n"
        "frame 21 resume\n"
        "frame 22 wheel dx=0.5 dy=-2\n");
    // Covers text and keys: escaped quotes and backslashes, a "#" inside quotes, a two-byte UTF-8
    // character, several modifiers and a key name of two words.
    seeds.push_back(
        "frame 5 touch-begin id=1 x=60 y=120\n"
        "frame 6 touch-end id=1\n"
        "frame 10 text \"Halvo\"\n"
        "frame 12 key backspace\n"
        "frame 14 key home shift\n"
        "frame 15 key left shift control alt command\n"
        "frame 16 key page down\n"
        "frame 17 text \"say \\\"hi\\\" # not a comment \\\\ \xc3\xa9\"   # a comment\n"
        "frame 18 key f12 command\n");
    return seeds;
}
}
