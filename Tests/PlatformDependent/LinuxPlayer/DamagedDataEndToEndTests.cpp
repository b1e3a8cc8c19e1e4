// The real player on the sample bundle with one stored field of the game damaged at a time, as a
// bad byte damages it: each damage is named once, with the object, its field, its file and what
// the player does instead, and a start-up scene that cannot start the game ends the player with
// the status of a failed start-up instead of a black screen for ever.
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/SampleProbes.h"
#include "Tests/Serialize/Support/StoredFileEditor.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sys/stat.h>
#include <limits>

namespace
{
// Taps the menu's play button: the match is up from frame 7.
const char* const kPlayTap = "frame 5 touch-begin id=1 x=96 y=182\nframe 6 touch-end id=1\n";

struct DamageRow
{
    const char* name;
    const char* file;
    std::function<SInt64(const StoredFileEditor&)> place;
    std::function<void(StoredFileEditor&, SInt64)> damage;
    int status;
    // The lines the run gives, "DATA" standing for the bundle's "Data" folder.
    std::vector<std::string> lines;
};

std::function<SInt64(const StoredFileEditor&)> FieldOf(const char* gameObject, int classID, const char* field)
{
    return [=](const StoredFileEditor& file) { return file.FieldPosition(file.FindComponent(gameObject, classID), field); };
}

std::function<SInt64(const StoredFileEditor&)> FieldOfNamed(int classID, const char* name, const char* field)
{
    return [=](const StoredFileEditor& file) -> SInt64 {
        for (SInt32 fileID : file.FileIDsOfClass(classID))
        {
            if (file.ReadString(file.FieldPosition(fileID, "m_Name")) == name)
                return file.FieldPosition(fileID, field);
        }
        return -1;
    };
}

// The external reference of the file that names the file, by its index in the list.
std::function<SInt64(const StoredFileEditor&)> ExternalNamed(const char* name)
{
    return [=](const StoredFileEditor& file) -> SInt64 {
        const std::vector<std::string>& names = file.GetExternalNames();
        for (size_t i = 0; i < names.size(); ++i)
        {
            if (names[i] == name)
                return SInt64(i);
        }
        return -1;
    };
}

std::function<void(StoredFileEditor&, SInt64)> RenameExternal(std::string name)
{
    return [name](StoredFileEditor& file, SInt64 index) { ASSERT_TRUE(file.ReplaceExternalName(size_t(index), name)); };
}

// The stored string at the place becomes the text, given as many more slashes after its last one
// as keep what follows it aligned (a path names the same file with them).
std::function<void(StoredFileEditor&, SInt64)> StoreString(std::string text)
{
    return [text](StoredFileEditor& file, SInt64 at) {
        std::string padded = text;
        while ((padded.size() - file.ReadString(at).size()) % 4 != 0)
            padded.insert(padded.rfind('/') + 1, "/");
        ASSERT_TRUE(file.ReplaceString(at, padded));
    };
}

std::function<SInt64(const StoredFileEditor&)> AssemblyName(int slot)
{
    return [=](const StoredFileEditor& file) -> SInt64 {
        const std::vector<SInt32> managers = file.FileIDsOfClass(ClassID(MonoManager));
        return managers.empty() ? -1 : file.FieldPosition(managers.front(), "m_AssemblyNames[" + std::to_string(slot) + "]");
    };
}

std::string ExternalRefused(const std::string& name, const std::string& why)
{
    return "The asset file 'DATA/level1' names '" + name + "' as the file of its external reference 2, which " + why
        + ": the player opens only files inside its Data folder, so its objects' references into that file read as missing";
}

std::string AssemblyRefused(const std::string& name, const std::string& why)
{
    return "The field 'm_AssemblyNames[2]' of the MonoManager 'MonoManager' with file ID 6 in 'DATA/mainData' names the assembly '" + name
        + "', which " + why + ": the player opens assemblies only inside its Data folder, and loads none for it";
}

// The object table's record of the first object of the class.
std::function<SInt64(const StoredFileEditor&)> RecordOf(int classID)
{
    return [=](const StoredFileEditor& file) -> SInt64 {
        const std::vector<SInt32> objects = file.FileIDsOfClass(classID);
        return objects.empty() ? -1 : file.RecordPosition(objects.front());
    };
}

// The record at the place is given the place and size of the data of the first object of the class.
std::function<void(StoredFileEditor&, SInt64)> GiveDataOf(int classID)
{
    return [=](StoredFileEditor& file, SInt64 record) {
        const SInt64 other = RecordOf(classID)(file);
        ASSERT_GE(other, 0);
        ASSERT_TRUE(file.Write(record + 4, file.Read<SInt32>(other + 4)));
        ASSERT_TRUE(file.Write(record + 8, file.Read<SInt32>(other + 8)));
    };
}

// Where the bytes first lie in the file (a field's type and name in a stored type tree).
std::function<SInt64(const StoredFileEditor&)> BytesOf(std::string text)
{
    return [text](const StoredFileEditor& file) -> SInt64 {
        const std::vector<UInt8>& bytes = file.GetBytes();
        const auto at = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
        return at == bytes.end() ? -1 : SInt64(at - bytes.begin());
    };
}

template <class T>
std::function<void(StoredFileEditor&, SInt64)> Store(T value)
{
    return [value](StoredFileEditor& file, SInt64 at) { ASSERT_TRUE(file.Write(at, value)); };
}

// The run's lines about stored data and the start-up, without the log's file suffix, "DATA" standing
// for the bundle's Data folder and "TMP" for the test's folder around it.
std::vector<std::string> DamageLines(const std::string& output, const std::string& data, const std::string& folder)
{
    std::vector<std::string> lines;
    for (const char* prefix : {"The field '", "The object table of '", "The asset file '", "The data of ", "AudioClip '", "PlayerLoadFirstLevel: ",
             "   first level load failed"})
    {
        for (const std::string& line : LogLinesAfter(output, prefix))
            lines.push_back(ReplaceAll(ReplaceAll(prefix + line, data, "DATA"), folder, "TMP"));
    }
    return lines;
}
}

TEST(DamagedData, EachDamageOfTheGamesDataIsNamedOnceAndABrokenStartEndsThePlayer)
{
    TemporaryFolder folder;
    const std::string bundle = folder.Join("bundle");
    std::string output, errors;
    ASSERT_EQ(RunProgram(HALVO_DATABUILDER_PATH, {bundle}, &output, &errors), 0) << output << errors;
    const std::string input = folder.Join("play.txt");
    ASSERT_TRUE(WriteTextFile(input, kPlayTap));
    const std::string data = bundle + "/Data";

    // Readable copies of the game's scripts and their assets outside the bundle, which the damaged
    // names below reach.
    const std::string elsewhere = folder.Join("elsewhere");
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    for (const char* name : {"sharedData", "GameScripts.dll"})
        TemporaryFolder::Write(elsewhere + "/" + name, TemporaryFolder::Contents(data + "/" + name));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const DamageRow rows[] = {
        {"undamaged", "level1", nullptr, nullptr, 0, {}},
        // The start-up object's loader, whose script starts the game.
        {"start-up script to nothing", "mainData", FieldOf("Startup", ClassID(MonoBehaviour), "m_Script.m_PathID"), Store<SInt32>(9999), 1,
            {"The field 'm_Script' of the MonoBehaviour with file ID 20 in 'DATA/mainData' (on game object 'Startup') refers to file ID 9999 in "
             "'DATA/sharedData', which holds no such object; it reads as missing, so the script cannot be attached and the behaviour runs nothing",
                "PlayerLoadFirstLevel: the start-up scene's behaviour on game object 'Startup' has no script asset, and the game cannot start without it",
                "   first level load failed"}},
        {"board mesh in an unlisted file", "level1", FieldOf("Left Board", ClassID(MeshFilter), "m_Mesh.m_FileID"), Store<SInt32>(9), 0,
            {"The field 'm_Mesh' of the MeshFilter with file ID 34 in 'DATA/level1' (on game object 'Left Board') refers to file index 9, which its "
             "file does not list (it names 2 other files); it reads as missing, so no mesh is drawn for it"}},
        {"pitch shader to nothing", "level1", FieldOfNamed(ClassID(Material), "Pitch", "m_Shader.m_PathID"), Store<SInt32>(99999), 0,
            {"The field 'm_Shader' of the Material 'Pitch' with file ID 7 in 'DATA/level1' refers to file ID 99999 in 'DATA/halvo default resources', "
             "which holds no such object; it reads as missing, so it draws with the default shader"}},
        {"pitch position not a number", "level1", FieldOf("Pitch", ClassID(Transform), "m_LocalPosition.x"), Store<float>(nan), 0,
            {"The field 'm_LocalPosition.x' of the Transform with file ID 9 in 'DATA/level1' (on game object 'Pitch') holds nan, which is no finite "
             "number; it reads as its default, 0"}},
        {"light colour not a number", "level1", FieldOf("Directional Light", ClassID(Light), "m_Color.r"), Store<float>(nan), 0,
            {"The field 'm_Color.r' of the Light with file ID 3 in 'DATA/level1' (on game object 'Directional Light') holds nan, which is no finite "
             "number; it reads as its default, 1"}},
        // Numbers inside arrays: a colour of a material's map of colours, a texture's scale in its
        // map of textures.
        {"pitch colour not a number", "level1", FieldOfNamed(ClassID(Material), "Pitch", "m_SavedProperties.m_Colors[0].second.g"),
            Store<float>(nan), 0,
            {"The field 'm_SavedProperties.m_Colors[0].second.g' of the Material 'Pitch' with file ID 7 in 'DATA/level1' holds nan, which is no "
             "finite number; it reads as 0"}},
        {"pitch texture scale infinite", "level1", FieldOfNamed(ClassID(Material), "Pitch", "m_SavedProperties.m_TexEnvs[0].second.m_Scale.x"),
            Store<float>(std::numeric_limits<float>::infinity()), 0,
            {"The field 'm_SavedProperties.m_TexEnvs[0].second.m_Scale.x' of the Material 'Pitch' with file ID 7 in 'DATA/level1' holds inf, "
             "which is no finite number; it reads as 0"}},
        // One byte of the object table: the pitch's game object takes its box collider's file ID.
        {"pitch given its collider's file ID", "level1",
            [](const StoredFileEditor& file) { return file.RecordPosition(file.FindGameObject("Pitch")); }, Store<SInt32>(10), 0,
            {"The field 'm_GameObject' of the Transform with file ID 9 in 'DATA/level1' refers to file ID 8 in 'DATA/level1', which holds no such "
             "object; it reads as missing, so it belongs to no game object",
                "The field 'm_GameObject' of the BoxCollider with file ID 10 in 'DATA/level1' refers to file ID 8 in 'DATA/level1', which holds no "
                "such object; it reads as missing, so it belongs to no game object",
                "The field 'm_GameObject' of the MeshFilter with file ID 11 in 'DATA/level1' refers to file ID 8 in 'DATA/level1', which holds no such "
                "object; it reads as missing, so it belongs to no game object",
                "The field 'm_GameObject' of the MeshRenderer with file ID 12 in 'DATA/level1' refers to file ID 8 in 'DATA/level1', which holds no "
                "such object; it reads as missing, so it belongs to no game object",
                "The object table of 'DATA/level1' lists file ID 10 twice, for a GameObject and then for a BoxCollider: the first is never read, and "
                "every reference to file ID 10 reaches the second"}},
        // The menu's behaviour naming no script at all, as a dangling one names nothing there is.
        {"menu's script reference null", "level0", FieldOf("Menu", ClassID(MonoBehaviour), "m_Script.m_PathID"), Store<SInt32>(0), 0,
            {"The field 'm_Script' of the MonoBehaviour with file ID 10 in 'DATA/level0' (on game object 'Menu') names no script; the script "
             "cannot be attached and the behaviour runs nothing"}},
        // The record of the pitch's texture says the object was destroyed.
        {"pitch texture's record destroyed", "level1",
            [](const StoredFileEditor& file) { return file.RecordPosition(file.FileIDsOfClass(ClassID(Texture2D)).front()) + 18; }, Store<UInt16>(1), 0,
            {"The object table of 'DATA/level1' marks the Texture2D with file ID 6 as destroyed: the player never reads it, and every reference "
             "to it reads as missing"}},
        // The font's type tree names the type of its first character's field wrongly.
        {"font's first character mistyped", "halvo default resources", BytesOf(std::string("int\0m_AsciiStartOffset", 22)), Store<char>('I'), 0,
            {"The field 'm_AsciiStartOffset' of the Font 'Arial Rounded Bold.ttf' with file ID 10102 in 'DATA/halvo default resources' is "
             "stored as a type 'Int', which the player cannot read as the field's 'int'; it reads as its default"}},
        // The camera's follower given the ball's speed limit as its script: a valid script whose
        // class has none of the fields stored for the behaviour.
        {"camera follower given the ball's script", "level1", FieldOf("Main Camera", ClassID(MonoBehaviour), "m_Script.m_PathID"),
            [](StoredFileEditor& file, SInt64 at) {
                const SInt64 ball = FieldOf("Ball", ClassID(MonoBehaviour), "m_Script.m_PathID")(file);
                ASSERT_GE(ball, 0);
                ASSERT_TRUE(file.Write(at, file.Read<SInt32>(ball)));
            },
            0,
            {"The field 'm_Script' of the MonoBehaviour with file ID 92 in 'DATA/level1' (on game object 'Main Camera') names the script "
             "'SpeedLimit', whose class reads none of the fields stored for the behaviour ('target', 'cachedTransform', 'smoothing', "
             "'height'); the script cannot be attached and the behaviour runs nothing"}},
        // The goal's sound stored as 8-bit samples: its bytes last its length only as 16-bit ones.
        {"goal sound's format eight bit", "level1", FieldOfNamed(ClassID(AudioClip), "Goal", "m_Format"), Store<SInt32>(1), 0,
            {"AudioClip 'Goal' in 'level1' is stored as 8-bit mono, but its 66150 bytes and its length of 1.5 s at 22050 Hz are those of "
             "16-bit mono and plays nothing"}},
        // A settings manager read from another one's bytes: its own defaults run the game.
        {"time settings given the input settings' bytes", "mainData", RecordOf(ClassID(TimeManager)), GiveDataOf(ClassID(InputManager)), 0,
            {"The data of the TimeManager 'TimeManager' with file ID 8 in 'DATA/mainData' ends 1288 bytes short of its 1296 bytes (position - "
             "info.byteStart != info.byteSize): the player uses the TimeManager's defaults instead"}},
        // A header's format version below every version there is.
        {"match's format version negative", "level1", [](const StoredFileEditor&) { return SInt64(8); }, Store<SInt32>(-1), 0,
            {"The asset file 'DATA/level1' cannot be read: its header is invalid: format version -1 is not one this player reads"}},
        // Names that reach outside the bundle, to readable copies of what they stand for: never
        // opened, the scripts of the match or of the whole game are left out.
        {"scripts' file named by an absolute path", "level1", ExternalNamed("sharedData"), RenameExternal(elsewhere + "/sharedData"), 0,
            {ExternalRefused("TMP/elsewhere/sharedData", "is an absolute path outside its folder")}},
        {"scripts' file named up and out", "level1", ExternalNamed("sharedData"), RenameExternal("../../elsewhere/sharedData"), 0,
            {ExternalRefused("../../elsewhere/sharedData", "climbs out of its folder with '..'")}},
        {"scripts' file named by nothing", "level1", ExternalNamed("sharedData"), RenameExternal(""), 0, {ExternalRefused("", "is empty")}},
        {"scripts' assembly named by an absolute path", "mainData", AssemblyName(2), StoreString(elsewhere + "/GameScripts.dll"), 0,
            {AssemblyRefused("TMP/elsewhere///GameScripts.dll", "is an absolute path outside its folder")}},
        {"scripts' assembly named up and out", "mainData", AssemblyName(2), StoreString("../../elsewhere/GameScripts.dll"), 0,
            {AssemblyRefused("../../elsewhere/GameScripts.dll", "climbs out of its folder with '..'")}},
    };
    for (const DamageRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::string path = data + "/" + row.file;
        const std::string original = TemporaryFolder::Contents(path);
        ASSERT_FALSE(original.empty());
        if (row.damage)
        {
            StoredFileEditor file(std::vector<UInt8>(original.begin(), original.end()));
            ASSERT_TRUE(file.IsOpen());
            const SInt64 at = row.place(file);
            ASSERT_GE(at, 0);
            row.damage(file, at);
            ASSERT_TRUE(file.WriteFile(path));
        }
        const int status = RunProgram(HALVO_PLAYER_PATH, {"--headless", "--fixed-clock", "--frames", "30", "--input", input, bundle}, &output, &errors);
        TemporaryFolder::Write(path, original);
        EXPECT_EQ(status, row.status) << output << errors;
        EXPECT_EQ(DamageLines(output, data, folder.GetPath()), row.lines) << output;
    }
}
