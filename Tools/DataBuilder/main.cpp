// halvo-databuilder: writes the sample game's bundle folder for halvo-player.
#include "Runtime/Mono/ManagedSanitizerOptions.h"
#include "Runtime/Utilities/AddressSanitizer.h"
#include "Runtime/Utilities/CrashHandler.h"
#include "Tools/DataBuilder/SampleBundle.h"
#include "Tools/DataBuilder/SampleScripts.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#if HALVO_ADDRESS_SANITIZER
// The builder starts the managed runtime to store the script components' fields.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this hook by its unmangled name, hence the C linkage, and ignores leaks
    // that match the patterns returned.
    return HALVO_MANAGED_LSAN_SUPPRESSIONS;
}
#endif

namespace
{
// Reads a whole file, shader text and sound bytes alike; binary mode keeps the bytes from being
// translated on the way. False means the file could not be opened, and text is then left as it
// was. An empty file gives true and an empty string.
bool ReadTextFile(const char* path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream contents;
    contents << file.rdbuf();
    text = contents.str();
    return true;
}

const char* const kUsage =
    "Usage: halvo-databuilder [--showcase] [--test-scripts ASSEMBLY [--test-behaviour SCENE:CLASS]...]\n"
    "                         [--test-shader NAME:FILE]... [--test-sound[-on-load] CLIP:FILE]... BUNDLE_DIR\n";

// A command line that cannot be run: what is wrong with it, then how to write it.
int RefuseCommandLine(const std::string& problem)
{
    std::fprintf(stderr, "halvo-databuilder: %s\n%s", problem.c_str(), kUsage);
    // Handed back by main as the exit status: 2 for a bad command line, against 1 for a bundle
    // that could not be written.
    return 2;
}

// The options that take a value, and what the value is called.
const struct
{
    const char* option;
    const char* value;
} kValueOptions[] = {
    {"--test-scripts", "ASSEMBLY"},
    {"--test-behaviour", "SCENE:CLASS"},
    {"--test-shader", "NAME:FILE"},
    {"--test-sound", "CLIP:FILE"},
    {"--test-sound-on-load", "CLIP:FILE"},
};

// Also the test for whether an option is known: null means it is not in the table. Whole strings
// are compared, so "--test-sound" does not match "--test-sound-on-load". Options without a value,
// such as --showcase, must be handled before this is asked.
const char* ValueOfOption(const char* option)
{
    for (const auto& known : kValueOptions)
    {
        if (std::strcmp(option, known.option) == 0)
            return known.value;
    }
    return nullptr;
}

void PrintHelp()
{
    // This text is the format string itself, with the usage put in at "%s", so a percent sign
    // added to it would have to be doubled.
    std::printf("%s"
                "Writes the sample game into BUNDLE_DIR/Data (\"mainData\", \"level0\", \"level1\" and\n"
                "the built-in resources), making the folders, and those above them, when missing. The\n"
                "bundle is written whole beside the old one, then takes its place: a run that fails\n"
                "leaves what was there.\n"
                "Run it with halvo-player BUNDLE_DIR.\n"
                "\n"
                "Options for tests, which run the player on the sample with probes of their own:\n"
                "  --showcase                   level 0 is the engine tests' showcase in place of the\n"
                "                               game's start-up\n"
                "  --test-scripts ASSEMBLY      copies that assembly of scripts into the bundle, where the\n"
                "                               player loads it beside the game's scripts\n"
                "  --test-behaviour SCENE:CLASS adds a game object named CLASS with a behaviour of that\n"
                "                               class of the test scripts to scene SCENE (0 start-up,\n"
                "                               1 menu, 2 match); may be repeated\n"
                "  --test-shader NAME:FILE      the built-in shader of that name (\"Diffuse\", \"VertexLit\")\n"
                "                               takes the text of FILE; may be repeated\n"
                "  --test-sound CLIP:FILE       the showcase's clip of that name (\"Showcase Chime\",\n"
                "                               \"Showcase Phrase\") holds the sound file FILE (Ogg Vorbis,\n"
                "                               or MP3) in place of its own, streamed; may be repeated\n"
                "  --test-sound-on-load CLIP:FILE the same, decoded whole on load\n",
        kUsage);
}
}

// Fills two sets of options from the command line, then makes the checks that need all of it, and
// writes the bundle last, so a refused command line writes nothing. Returns 0 after success or
// help, 1 when writing fails and 2 for a command line that is refused.
int main(int argc, char** argv)
{
    // As in the player, before the managed runtime starts: a crash of any thread ends the builder
    // by its signal with that thread's stack, and never in the runtime's own report.
    InstallCrashHandler("halvo-databuilder");
    SampleBundleOptions options;
    TestScriptOptions tests;
    // The first option of a test sound, for a message.
    const char* soundOption = nullptr;
    int next = 1;
    // Options come first; the first argument that is none is the bundle folder.
    while (next < argc && argv[next][0] == '-')
    {
        // Help is given as soon as it is reached, whatever follows it; a wrong option before it is
        // refused first.
        if (std::strcmp(argv[next], "--help") == 0 || std::strcmp(argv[next], "-h") == 0)
        {
            PrintHelp();
            return 0;
        }
        if (std::strcmp(argv[next], "--showcase") == 0)
        {
            options.showcase = true;
            next += 1;
            continue;
        }
        const char* value = ValueOfOption(argv[next]);
        if (value == nullptr)
            return RefuseCommandLine(std::string("unknown option '") + argv[next] + "'");
        // Past this check argv[next + 1] exists, which all the branches below rely on.
        if (next + 1 == argc)
            return RefuseCommandLine(std::string(argv[next]) + " takes " + value + ", and none is given");
        if (std::strcmp(argv[next], "--test-scripts") == 0)
        {
            // An empty path would later look the same as no --test-scripts at all, so it is
            // refused here, where the message can name the cause.
            if (argv[next + 1][0] == '\0')
                return RefuseCommandLine("--test-scripts takes the ASSEMBLY's file, not an empty name");
            // When the option is repeated the last assembly wins, while behaviours add up.
            tests.assemblyPath = argv[next + 1];
            next += 2;
            continue;
        }
        if (std::strcmp(argv[next], "--test-shader") == 0)
        {
            // The first colon divides the value, so the file's path may hold colons and the name
            // may not: "Diffuse:a:b.txt" is the name "Diffuse" and the file "a:b.txt". A colon at
            // the very start means an empty name, which is refused.
            const char* colon = std::strchr(argv[next + 1], ':');
            std::string text;
            if (colon == nullptr || colon == argv[next + 1] || !ReadTextFile(colon + 1, text))
                return RefuseCommandLine(std::string("--test-shader takes NAME:FILE of a readable file, not '") + argv[next + 1] + "'");
            options.shaderTexts[std::string(argv[next + 1], size_t(colon - argv[next + 1]))] = text;
            next += 2;
            continue;
        }
        // Both sound options share one branch and differ just in this flag.
        const bool onLoad = std::strcmp(argv[next], "--test-sound-on-load") == 0;
        if (onLoad || std::strcmp(argv[next], "--test-sound") == 0)
        {
            const char* colon = std::strchr(argv[next + 1], ':');
            std::string bytes;
            if (colon == nullptr || colon == argv[next + 1] || !ReadTextFile(colon + 1, bytes))
                return RefuseCommandLine(std::string(argv[next]) + " takes CLIP:FILE of a readable file, not '" + argv[next + 1] + "'");
            const std::string clip(argv[next + 1], size_t(colon - argv[next + 1]));
            if (clip != kShowcasePhraseClipName && clip != kShowcaseChimeClipName)
                return RefuseCommandLine(std::string(argv[next]) + " names the clip '" + clip + "', which the showcase does not have (it has '"
                    + kShowcaseChimeClipName + "' and '" + kShowcasePhraseClipName + "')");
            // Creates the clip's entry or finds the one from an earlier option; the file, bytes
            // and flag are all assigned again, so the last option for a clip decides.
            SampleTestSound& sound = options.sounds[clip];
            sound.file = colon + 1;
            if (soundOption == nullptr)
                soundOption = argv[next];
            sound.bytes.assign(bytes.begin(), bytes.end());
            sound.decompressOnLoad = onLoad;
            next += 2;
            continue;
        }
        // What is left can only be --test-behaviour: the table let five options through and the
        // other four have continued. A new option in the table needs a branch above this point, or
        // its value would be parsed as SCENE:CLASS.
        TestBehaviour behaviour;
        if (!ParseTestBehaviour(argv[next + 1], behaviour))
            return RefuseCommandLine(std::string("--test-behaviour takes SCENE:CLASS, a scene's number and a class name, not '") + argv[next + 1] + "'");
        tests.behaviours.push_back(behaviour);
        next += 2;
    }
    // Comes first among the closing checks, because those after it read argv[next].
    if (next == argc)
        return RefuseCommandLine("no BUNDLE_DIR is given");
    // An option written after the folder ends up here too, since the loop stops at the first
    // argument without a dash.
    if (next + 1 != argc)
        return RefuseCommandLine(std::string("BUNDLE_DIR comes last, but '") + argv[next + 1] + "' follows '" + argv[next] + "'");
    if (argv[next][0] == '\0')
        return RefuseCommandLine("BUNDLE_DIR is an empty name");
    // This check and the next wait for the end of the loop so that the options may come in any
    // order.
    if (!tests.behaviours.empty() && tests.assemblyPath.empty())
        return RefuseCommandLine("--test-behaviour needs --test-scripts, which names the assembly of its class");
    if (soundOption != nullptr && !options.showcase)
        return RefuseCommandLine(std::string(soundOption) + " puts a sound in a clip of the showcase, and needs --showcase");
    // Has to precede WriteSampleBundle, which is not passed the test scripts itself.
    SetTestScripts(tests);
    std::string error;
    if (!WriteSampleBundle(argv[next], options, error))
    {
        std::fprintf(stderr, "halvo-databuilder: %s\n", error.c_str());
        return 1;
    }
    std::printf("halvo-databuilder: wrote %s/Data\n", argv[next]);
    return 0;
}
