/*
 * Turns the text of an input script into a list of events in frame order and deals them out as the
 * frames go by. Load reads the file under a size limit and passes it to Parse, which cuts off
 * comments, splits each line into words and checks them by the kind of event. The parsers for
 * single kinds return an empty string or the message to report, and Parse puts the file and line
 * in front of it. One bad line refuses the whole script. TakeEventsUpTo then moves a cursor along
 * the list.
 */
#include "PlatformDependent/LinuxPlayer/ScriptedInput.h"
#include "PlatformDependent/LinuxPlayer/HostTouches.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/UTF8.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

namespace
{
// Far beyond any window, yet small enough that the engine's float arithmetic stays exact.
const double kMaxCoordinate = 100000.0;
// Limits on the size of a number, whatever its sign, and included in the range: 1000 and -1000
// pass, 1000.5 does not.
const double kMaxAcceleration = 1000.0;
const double kMaxWheelSteps = 1000.0;
// Ids run from 0 up to and including this one.
const long kMaxTouchID = 1000000;

// Takes a decimal whole number that fills the text and lies within the limits, both included; out
// is left alone otherwise. strtol by itself would skip leading blanks and take a plus sign, so the
// first character must be a minus or a digit. With limits 0 and 1000000, "12" passes while "+12",
// "12a" and "-1" do not.
bool ParseWholeLong(const std::string& text, long minimum, long maximum, long& out)
{
    if (text.empty() || (text[0] != '-' && (text[0] < '0' || text[0] > '9')))
        return false;
    // strtol reports an overflow through errno but does not clear it on success, so an older error
    // would make a good number fail.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < minimum || value > maximum)
        return false;
    out = value;
    return true;
}

// Fractions and exponents pass, such as "1e3" under a limit of 1000. The range is checked on the
// double, before it is narrowed to float, and out is written only on success.
bool ParseNumber(const std::string& text, double limit, float& out)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod also takes "nan", "inf" and hexadecimal: only plain finite numbers within range pass.
    if (errno != 0 || *end != '\0' || !std::isfinite(value) || std::fabs(value) > limit)
        return false;
    // strtod reads "0x10" as 16; a decimal number has no x in it, so finding one is enough to
    // refuse it.
    for (char c : text)
        if (c == 'x' || c == 'X')
            return false;
    out = float(value);
    return true;
}

// Reads "dx=X dy=Y", either of which may be missing. Empty when all is well.
std::string ParseWheel(const std::vector<std::string>& words, size_t first, ScriptedEvent& event)
{
    // Slot 0 is dx and slot 1 is dy, as in event.wheel. An axis the line does not name keeps the
    // value the caller's event came with.
    bool have[2] = {false, false};
    for (size_t i = first; i < words.size(); ++i)
    {
        const std::string& word = words[i];
        const size_t equals = word.find('=');
        if (equals == std::string::npos)
            return "expected key=value, not \"" + word + "\"";
        const std::string key = word.substr(0, equals);
        const std::string value = word.substr(equals + 1);
        if (key != "dx" && key != "dy")
            return "unknown key \"" + key + "\" (wheel takes dx= and dy=)";
        const int axis = key == "dx" ? 0 : 1;
        if (have[axis])
            return key + " given twice";
        if (!ParseNumber(value, kMaxWheelSteps, event.wheel[axis]))
            return key + " must be a number of at most " + std::to_string(long(kMaxWheelSteps)) + " in size, not \"" + value + "\"";
        have[axis] = true;
    }
    if (!have[0] && !have[1])
        return "wheel needs dx= or dy=";
    return std::string();
}

// The modifier words a key may be followed by, with their bits.
const struct
{
    const char* name;
    int bit;
} kKeyModifiers[] = {
    {"shift", kModifierShift}, {"control", kModifierControl}, {"alt", kModifierAlt}, {"command", kModifierCommand},
};

// Gives 0 for a word that is no modifier, which ParseKey takes as a mistake.
int ModifierBit(const std::string& word)
{
    for (const auto& modifier : kKeyModifiers)
        if (word == modifier.name)
            return modifier.bit;
    return 0;
}

// Reads "NAME [modifiers]": the shortest run of words naming a keyboard key, then modifier words.
// Empty when all is well.
std::string ParseKey(const std::vector<std::string>& words, size_t first, ScriptedEvent& event)
{
    if (words.size() <= first)
        return "key needs a key name: key NAME [shift] [control] [alt] [command]";
    SetupKeyNameMapping();
    std::string name;
    // Each turn adds a word to the name, since a key's name may hold spaces. The shorter name is
    // tried first: if "left" and "left shift" both named keys, "key left shift" would be the first
    // of them with the shift modifier.
    for (size_t last = first; last < words.size(); ++last)
    {
        name += (last > first ? " " : "") + words[last];
        const int code = StringToKey(name);
        // The mouse and joystick buttons have names too, but are no keys of a keyboard.
        if (code == kKeyNone || code >= kKeyMouse0)
            continue;
        int modifiers = 0;
        std::string problem;
        for (size_t i = last + 1; i < words.size() && problem.empty(); ++i)
        {
            const int bit = ModifierBit(words[i]);
            if (bit == 0)
                problem = "unknown modifier \"" + words[i] + "\" (shift, control, alt, command)";
            else if ((modifiers & bit) != 0)
                problem = words[i] + " given twice";
            modifiers |= bit;
        }
        // What follows this name is not a clean list of modifiers, so the words may belong to a
        // longer name. The message is dropped here; when no length fits, the general one at the
        // end is returned instead.
        if (!problem.empty())
            continue;
        event.keyCode = code;
        event.modifiers = modifiers;
        return std::string();
    }
    return "no keyboard key is named by \"" + words[first] + "\" or the words after it with modifiers (shift, control, alt, command) last";
}

// Reads the quoted text after "frame N text" from the line itself (its comment cut off), where
// spaces are kept. Empty when all is well.
std::string ParseText(const std::string& line, ScriptedEvent& event)
{
    const char* const kBlanks = " \t\r\v\f";
    size_t at = 0;
    // Steps over "frame", the number and "text". Once at is npos both searches keep returning
    // npos, so a line that ends early needs no check inside the loop.
    for (int word = 0; word < 3; ++word)
    {
        at = line.find_first_not_of(kBlanks, at);
        at = line.find_first_of(kBlanks, at);
    }
    at = at == std::string::npos ? at : line.find_first_not_of(kBlanks, at);
    if (at == std::string::npos || line[at] != '"')
        return "text takes one quoted text: text \"...\"";
    std::string text;
    bool closed = false;
    for (++at; at < line.size(); ++at)
    {
        const char c = line[at];
        if (c == '"')
        {
            closed = true;
            ++at;
            break;
        }
        if (c == '\\')
        {
            // A backslash at the very end of the line has nothing to escape and is refused too,
            // which also keeps the look at the next character in range.
            if (at + 1 >= line.size() || (line[at + 1] != '"' && line[at + 1] != '\\'))
                return "inside a text only \\\" and \\\\ are escapes";
            text += line[++at];
            continue;
        }
        text += c;
    }
    if (!closed)
        return "the text has no closing quote";
    // at stands just past the closing quote, and the comment was cut off before the call, so only
    // blanks may be left.
    if (line.find_first_not_of(kBlanks, at) != std::string::npos)
        return "nothing but a comment may follow the text";
    if (text.empty())
        return "the text is empty";
    // Strictly: a byte that is no UTF-8 is a mistake in the file, not a character to guess at.
    std::vector<UTF16> units(text.size());
    // One unit per byte is always room enough: a sequence of one to three bytes gives one unit,
    // and one of four bytes gives two. The units serve only as a check and are dropped; the event
    // keeps the UTF-8 text.
    const UTF8* source = reinterpret_cast<const UTF8*>(text.data());
    UTF16* target = units.data();
    if (ConvertUTF8toUTF16(&source, source + text.size(), &target, units.data() + units.size(), strictConversion) != conversionOK)
        return "the text is not UTF-8";
    event.text = text;
    return std::string();
}

// Where a comment starts: the first # outside a quoted text, or npos.
size_t CommentStart(const std::string& line)
{
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i)
    {
        // Skips the escaped character, so an escaped quote does not end the text: in "a\"#b" the #
        // is still quoted. Outside quotes a backslash has no such effect.
        if (quoted && line[i] == '\\')
            ++i;
        else if (line[i] == '"')
            quoted = !quoted;
        else if (!quoted && line[i] == '#')
            return i;
    }
    return std::string::npos;
}

// A run of blanks counts as one, and a carriage return is a blank, so lines ending in CR LF split
// like the others.
std::vector<std::string> SplitWords(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream stream(line);
    std::string word;
    while (stream >> word)
        words.push_back(word);
    return words;
}

// Reads "key=value" words into the fields a kind of event takes. Empty when all is well.
std::string ParseKeyValues(const std::vector<std::string>& words, size_t first, bool positionRequired,
    bool positionAllowed, ScriptedEvent& event)
{
    bool haveID = false, haveX = false, haveY = false;
    for (size_t i = first; i < words.size(); ++i)
    {
        const std::string& word = words[i];
        const size_t equals = word.find('=');
        if (equals == std::string::npos)
            return "expected key=value, not \"" + word + "\"";
        const std::string key = word.substr(0, equals);
        const std::string value = word.substr(equals + 1);
        if (key == "id")
        {
            if (haveID)
                return "id given twice";
            if (!ParseWholeLong(value, 0, kMaxTouchID, event.touchID))
                return "id must be a whole number from 0 to " + std::to_string(kMaxTouchID) + ", not \"" + value + "\"";
            haveID = true;
        }
        else if ((key == "x" || key == "y") && positionAllowed)
        {
            bool& have = key == "x" ? haveX : haveY;
            if (have)
                return key + " given twice";
            if (!ParseNumber(value, kMaxCoordinate, key == "x" ? event.x : event.y))
                return key + " must be a number of at most " + std::to_string(long(kMaxCoordinate)) + " in size, not \"" + value + "\"";
            have = true;
        }
        else
            return "unknown key \"" + key + "\"";
    }
    if (!haveID)
        return "missing id=";
    // Half a position is refused even where none is required, so hasPosition can speak for both
    // coordinates.
    if (haveX != haveY)
        return "x= and y= go together";
    if (positionRequired && !haveX)
        return "missing x= and y=";
    event.hasPosition = haveX;
    return std::string();
}
}

// Events gather in a local list that is swapped in only when no line had an error. The script held
// before is dropped at the start, so a failed parse leaves an empty one. errors may already hold
// messages; only those added here decide the result.
bool ScriptedInput::Parse(const std::string& text, const std::string& fileName, std::vector<std::string>& errors)
{
    m_Events.clear();
    m_Next = 0;
    std::vector<ScriptedEvent> events;
    // The fingers down after the lines accepted so far, so that a touch out of sequence is
    // reported at its own line.
    std::set<long> fingersDown;
    long lastFrame = 1;
    const size_t errorsBefore = errors.size();
    int lineNumber = 0;
    size_t start = 0;

    // Lists up to kMaxListedErrors messages, then one closing message, and drops what comes after.
    // The count then stands one above the limit, which is the sign for the loop below to stop.
    auto report = [&](const std::string& message) {
        if (errors.size() - errorsBefore < ScriptedInput::kMaxListedErrors)
            errors.push_back(fileName + ":" + std::to_string(lineNumber) + ": " + message);
        else if (errors.size() - errorsBefore == ScriptedInput::kMaxListedErrors)
            errors.push_back(fileName + ": too many errors, giving up");
    };

    // For "a\nb", of size 3, start goes 0, 2, 4 and the loop ends after two lines. A text ending
    // in a newline gives one more line, which is empty and skipped.
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (errors.size() - errorsBefore > ScriptedInput::kMaxListedErrors)
            break;

        if (line.size() > ScriptedInput::kMaxLineLength)
        {
            report("line longer than " + std::to_string(ScriptedInput::kMaxLineLength) + " characters");
            continue;
        }
        // The number parsers take a zero byte for the end of the text, so a word with one inside
        // could pass on its first part alone.
        if (line.find('\0') != std::string::npos)
        {
            report("line holds a zero byte");
            continue;
        }
        // ParseText needs the line with its blanks as written, which the split into words loses.
        const std::string whole = line;
        const size_t comment = CommentStart(line);
        if (comment != std::string::npos)
            line.erase(comment);
        const std::vector<std::string> words = SplitWords(line);
        if (words.empty())
            continue;

        if (words[0] != "frame" || words.size() < 3)
        {
            report("expected \"frame N EVENT ...\"");
            continue;
        }
        ScriptedEvent event = ScriptedEvent();
        event.line = lineNumber;
        if (!ParseWholeLong(words[1], 1, INT_MAX, event.frame))
        {
            report("the frame must be a whole number from 1 to " + std::to_string(INT_MAX) + ", not \"" + words[1] + "\"");
            continue;
        }
        // The same frame may come again: its events keep the order of the file. TakeEventsUpTo
        // stops at the first later frame, so it depends on this order.
        if (event.frame < lastFrame)
        {
            report("frame " + words[1] + " comes after frame " + std::to_string(lastFrame) + "; frames never go back");
            continue;
        }

        const std::string& kind = words[2];
        std::string problem;
        if (kind == "touch-begin" || kind == "touch-move" || kind == "touch-end" || kind == "touch-cancel")
        {
            event.kind = kind == "touch-begin" ? ScriptedEvent::kTouchBegin
                : kind == "touch-move"         ? ScriptedEvent::kTouchMove
                : kind == "touch-end"          ? ScriptedEvent::kTouchEnd
                                               : ScriptedEvent::kTouchCancel;
            // A begin and a move must say where the finger is, and an end may. A cancel takes no
            // position, so x= or y= on it is reported as an unknown key.
            const bool required = event.kind == ScriptedEvent::kTouchBegin || event.kind == ScriptedEvent::kTouchMove;
            problem = ParseKeyValues(words, 3, required, event.kind != ScriptedEvent::kTouchCancel, event);
            if (problem.empty())
            {
                // Only a line without a problem changes the set. A begin that was refused leaves
                // its finger up, so a later move of that finger is reported as well.
                const bool down = fingersDown.count(event.touchID) != 0;
                if (event.kind == ScriptedEvent::kTouchBegin && down)
                    problem = "touch " + std::to_string(event.touchID) + " is down already";
                else if (event.kind != ScriptedEvent::kTouchBegin && !down)
                    problem = "touch " + std::to_string(event.touchID) + " is not down";
                else if (event.kind == ScriptedEvent::kTouchBegin && fingersDown.size() >= HostTouches::kMaxFingersDown)
                    problem = "touch " + std::to_string(event.touchID) + " would be finger "
                        + std::to_string(fingersDown.size() + 1) + " down at once; at most "
                        + std::to_string(HostTouches::kMaxFingersDown) + " can be";
                else if (event.kind == ScriptedEvent::kTouchBegin)
                    fingersDown.insert(event.touchID);
                else if (event.kind == ScriptedEvent::kTouchEnd || event.kind == ScriptedEvent::kTouchCancel)
                    fingersDown.erase(event.touchID);
            }
        }
        else if (kind == "accel")
        {
            event.kind = ScriptedEvent::kAccelerate;
            if (words.size() != 6)
                problem = "accel takes three numbers: accel X Y Z";
            // A wrong count of words has set problem already, so the loop does not start and
            // words[3 + i] stays in range. The first bad value ends it, giving one message per
            // line.
            for (size_t i = 0; problem.empty() && i < 3; ++i)
                if (!ParseNumber(words[3 + i], kMaxAcceleration, event.acceleration[i]))
                    problem = "accel values must be numbers of at most " + std::to_string(long(kMaxAcceleration)) + " in size, not \"" + words[3 + i] + "\"";
        }
        else if (kind == "pause" || kind == "resume")
        {
            event.kind = kind == "pause" ? ScriptedEvent::kPause : ScriptedEvent::kResume;
            if (words.size() != 3)
                problem = kind + " takes nothing after it";
        }
        else if (kind == "wheel")
        {
            event.kind = ScriptedEvent::kWheel;
            problem = ParseWheel(words, 3, event);
        }
        else if (kind == "key")
        {
            event.kind = ScriptedEvent::kKey;
            problem = ParseKey(words, 3, event);
        }
        else if (kind == "text")
        {
            event.kind = ScriptedEvent::kText;
            // Without a comment on the line, comment is npos and substr takes all of it.
            problem = ParseText(whole.substr(0, comment), event);
        }
        else
            problem = "unknown event \"" + kind + "\" (touch-begin, touch-move, touch-end, touch-cancel, accel, pause, resume, wheel, key, text)";

        if (!problem.empty())
        {
            report(problem);
            continue;
        }
        // A refused line does not get here, so its frame is not held against the lines after it.
        lastFrame = event.frame;
        events.push_back(event);
    }

    if (errors.size() != errorsBefore)
        return false;
    m_Events.swap(events);
    return true;
}

// Drops the script held before, even when the file then turns out to be unreadable. Each failure
// adds one message here; past the reading, the messages are Parse's.
bool ScriptedInput::Load(const std::string& path, std::vector<std::string>& errors)
{
    m_Events.clear();
    m_Next = 0;
    // A FIFO or a device is refused before anything waits on it.
    const std::string unreadable = DescribeUnreadableFile(path);
    FILE* file = unreadable.empty() ? OpenFileWithPath(path, File::kReadPermission) : nullptr;
    if (file == nullptr)
    {
        errors.push_back(path + ": " + (unreadable.empty() ? std::string("cannot be opened") : unreadable));
        return false;
    }
    std::string text;
    char buffer[65536];
    bool tooLarge = false;
    size_t count;
    // fread returns 0 at the end of the file and on an error alike, so ferror is asked after the
    // loop, while the file is still open.
    while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
    {
        // Checked before the piece is added, so text never outgrows the limit; a file of exactly
        // kMaxFileBytes bytes still passes.
        if (text.size() + count > size_t(ScriptedInput::kMaxFileBytes))
        {
            tooLarge = true;
            break;
        }
        text.append(buffer, count);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (tooLarge)
    {
        errors.push_back(path + ": larger than " + std::to_string(ScriptedInput::kMaxFileBytes) + " bytes");
        return false;
    }
    if (failed)
    {
        errors.push_back(path + ": cannot be read");
        return false;
    }
    return Parse(text, path, errors);
}

// Hands out each event once, in the order of the file. With events at frames 3, 3 and 7, a call
// with 5 takes the first two, a call with 7 takes the last, and another with 7 gives an empty
// list. Frames the caller skips lose nothing, as their events come with the next call.
std::vector<ScriptedEvent> ScriptedInput::TakeEventsUpTo(long frame)
{
    std::vector<ScriptedEvent> taken;
    while (m_Next < m_Events.size() && m_Events[m_Next].frame <= frame)
        taken.push_back(m_Events[m_Next++]);
    return taken;
}
