// The sample bundle heard through the real halvo-player: without a sound device, recorded in real
// time by OpenAL Soft's wave-file backend, and recorded by the player itself in a fixed-clock run.
#include "Runtime/Audio/NativeAudioDecoder.h"
#include "Runtime/Utilities/AddressSanitizer.h"
#include "Tests/Audio/Support/AudioTestSupport.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/ChildProcess.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/SampleProbes.h"
#include "Tests/PlatformDependent/LinuxPlayer/Support/WaveFile.h"
#include "Tests/Support/FuzzCorpus.h"
#include "Tools/DataBuilder/GameAssets.h"
#include "Tools/AssetWriter/ManagedAssemblies.h"
#include "Tools/DataBuilder/SampleBundle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sstream>
#include <sys/stat.h>

namespace
{
const char* const kPlayer = HALVO_PLAYER_PATH;
const char* const kDataBuilder = HALVO_DATABUILDER_PATH;
const char* const kNoDeviceLine = "Failed OpenAL device initialization\n";

class PlayerSoundTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(m_Folder.GetPath().empty()); }

    std::string WriteSampleBundle()
    {
        const std::string bundle = m_Folder.Join("bundle");
        std::string output, errors;
        EXPECT_EQ(RunProgram(kDataBuilder, {"--showcase", bundle}, &output, &errors), 0) << output << errors;
        // Writing data opens no sound device and says nothing about sound.
        EXPECT_EQ(output, "halvo-databuilder: wrote " + bundle + "/Data\n");
        EXPECT_EQ(errors, "");
        return bundle;
    }

    TemporaryFolder m_Folder;
};

// The output with the load time, which differs run to run, left out.
std::string WithoutTimes(const std::string& output)
{
    std::istringstream lines(output);
    std::string line, kept;
    while (std::getline(lines, line))
    {
        if (line.rfind("End Load File completely ", 0) == 0)
            line = "End Load File completely";
        kept += line + "\n";
    }
    return kept;
}

// The names in a folder.
std::vector<std::string> FolderEntries(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* folder = opendir(path.c_str()))
    {
        while (const dirent* entry = readdir(folder))
        {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        }
        closedir(folder);
    }
    return names;
}
}

TEST_F(PlayerSoundTest, WithoutASoundDeviceThePlayerRunsOnSilently)
{
    const std::string bundle = WriteSampleBundle();
    const std::vector<std::string> arguments = {"--headless", "--frames", "30", "--fixed-clock", bundle};
    std::string withDevice, withDeviceErrors, without, withoutErrors;
    ASSERT_EQ(RunProgram(kPlayer, arguments, &withDevice, &withDeviceErrors), 0) << withDevice << withDeviceErrors;
    ASSERT_EQ(RunProgram(kPlayer, arguments, &without, &withoutErrors, {"ALSOFT_DRIVERS=no-such-driver"}), 0)
        << without << withoutErrors;
    EXPECT_EQ(withDeviceErrors, "");
    EXPECT_EQ(withoutErrors, "");

    EXPECT_EQ(withDevice.find(kNoDeviceLine), std::string::npos) << withDevice;
    const size_t line = without.find(kNoDeviceLine);
    ASSERT_NE(line, std::string::npos) << without;
    without.erase(line, std::strlen(kNoDeviceLine));
    EXPECT_EQ(WithoutTimes(without), WithoutTimes(withDevice));
}

// The showcase's three sounds, each told by its pitch, then silence: recorded in real time by OpenAL
// Soft's wave-file backend, and recorded by the player itself in a fixed-clock run. Both hold every
// sound, the phrase's two notes one after the other, and silence at the end. Only the fixed-clock
// file is made by the frames, not by the wall's clock: it holds exactly the 200 frames' 1/60 s each,
// and each sound at its time. A loaded machine stalls a real-time run, which moves its sounds and
// may break them up.
TEST_F(PlayerSoundTest, TheTonePhraseAndChimeAreRecordedEachByItsPitchThenSilence)
{
    const std::string bundle = WriteSampleBundle();
    const std::string wavePath = m_Folder.Join("sound.wav");
    const std::string config = m_Folder.Join("alsoft.conf");
    ASSERT_TRUE(WriteTextFile(config, "[general]\ndrivers=wave\n[wave]\nfile=" + wavePath + "\n"));
    const int frames = 200;
    const struct
    {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        // The frames the file must hold; 0 when the wall's clock decides.
        size_t recordedFrames;
    } recordings[] = {
        // Paced in real time, as the wave-file backend writes: a little over 3 seconds.
        {"in real time", {"--headless", "--frames", std::to_string(frames), bundle}, {"ALSOFT_CONF=" + config, "ALSOFT_DRIVERS=wave"}, 0},
        {"with the fixed clock", {"--headless", "--fixed-clock", "--frames", std::to_string(frames), "--record-sound", wavePath, bundle}, {},
            size_t(frames) * kOfflineAudioFrequency / 60},
    };
    for (const auto& recording : recordings)
    {
        SCOPED_TRACE(recording.name);
        std::remove(wavePath.c_str());
        std::string output, errors;
        ASSERT_EQ(RunProgram(kPlayer, recording.arguments, &output, &errors, recording.environment), 0) << output << errors;
        EXPECT_EQ(errors, "");

        WaveFile wave;
        std::string error;
        ASSERT_TRUE(ReadWaveFile(wavePath, wave, error)) << error;
        ASSERT_GT(wave.frequency, 0);
        if (recording.recordedFrames != 0)
        {
            EXPECT_EQ(wave.frequency, kOfflineAudioFrequency);
            EXPECT_EQ(wave.left.size(), recording.recordedFrames);
        }

        // The sound begins where the level first rises above the noise floor and ends where it
        // last falls below it.
        const float threshold = 0.02f;
        size_t first = wave.left.size(), last = 0;
        for (size_t i = 0; i < wave.left.size(); ++i)
        {
            if (std::fabs(wave.left[i]) > threshold)
            {
                first = std::min(first, i);
                last = i;
            }
        }
        ASSERT_LT(first, wave.left.size()) << "the recording is silent";

        // Each sound by its pitch, wherever it is: its loudest tenth of a second, and the first
        // that holds it.
        const size_t window = size_t(wave.frequency) / 10;
        const auto level = [&](float hertz, size_t from) { return AudioTest::ToneLevel(wave.left, hertz, wave.frequency, from, from + window); };
        struct Heard
        {
            float peak = 0.0f;
            size_t loudest = 0;
            size_t onset = size_t(-1);
        };
        const auto hear = [&](float hertz, float threshold) {
            Heard heard;
            for (size_t at = 0; at + window <= wave.left.size(); at += window / 2)
            {
                const float found = level(hertz, at);
                if (found > heard.peak)
                {
                    heard.peak = found;
                    heard.loudest = at;
                }
                if (found > threshold && heard.onset == size_t(-1))
                    heard.onset = at;
            }
            return heard;
        };
        // The ball's tone and the crate's chime, both on awake, before the phrase's second note.
        const Heard tone = hear(kSampleToneHertz, 0.05f), chime = hear(kSampleChimeHertz, 0.03f);
        const Heard notes[2] = {hear(kSamplePhraseHertz[0], 0.1f), hear(kSamplePhraseHertz[1], 0.1f)};
        EXPECT_GT(tone.peak, 0.05f);
        EXPECT_GT(chime.peak, 0.03f);
        EXPECT_LT(tone.onset, notes[1].onset);
        EXPECT_LT(chime.onset, notes[1].onset);
        // The phrase's two notes, one after the other: neither sounds where the other is loudest.
        EXPECT_GT(notes[0].peak, 0.1f);
        EXPECT_GT(notes[1].peak, 0.1f);
        EXPECT_LT(notes[0].onset, notes[1].onset);
        EXPECT_LT(level(kSamplePhraseHertz[1], notes[0].loudest), 0.02f);
        EXPECT_LT(level(kSamplePhraseHertz[0], notes[1].loudest), 0.02f);
        // Then silence: the recording does not end with sound.
        EXPECT_LT(last + window, wave.left.size()) << "the recording ends with sound";
        if (recording.recordedFrames == 0)
            continue;

        // The frames' own times, after the start. The music starts with the streaming thread's next
        // pass, up to a tenth of a second after the ball's tone.
        const auto timedLevel = [&](float hertz, double from, double to) {
            return AudioTest::ToneLevel(wave.left, hertz, wave.frequency, first + size_t(from * wave.frequency), first + size_t(to * wave.frequency));
        };
        // The ball's tone (a third of the first second) and the crate's chime, both on awake.
        EXPECT_GT(timedLevel(kSampleToneHertz, 0.05, 0.45), 0.05f);
        EXPECT_LT(timedLevel(kSampleToneHertz, 0.65, 1.9), 0.01f);
        EXPECT_GT(timedLevel(kSampleChimeHertz, 0.05, 0.4), 0.03f);
        // The phrase's two notes, a second each, one after the other.
        EXPECT_GT(timedLevel(kSamplePhraseHertz[0], 0.6, 0.95), 0.1f);
        EXPECT_LT(timedLevel(kSamplePhraseHertz[1], 0.6, 0.95), 0.02f);
        EXPECT_GT(timedLevel(kSamplePhraseHertz[1], 1.25, 1.9), 0.1f);
        EXPECT_LT(timedLevel(kSamplePhraseHertz[0], 1.25, 1.9), 0.02f);

        // The phrase ends the sound; then silence to the end of the run, a good part of a second.
        EXPECT_NEAR(double(last - first) / double(wave.frequency), 2.0 * kSamplePhraseNoteSeconds, 0.2);
        const size_t after = wave.left.size() - last;
        EXPECT_GT(double(after) / double(wave.frequency), 0.3) << "the recording ends with sound";
    }
}

namespace
{
// As many frames as Tools/run-player runs headless, in which the README's input file scores.
const int kScoreAGoalFrames = 300;
const size_t kFramesPerTick = kOfflineAudioFrequency / 60;

// The game's clips by the start of their names: how long each sounds, and a pitch it opens with
// (0 when it is told by its start alone).
const struct
{
    const char* name;
    float seconds;
    float hertz;
} kGameClips[] = {
    {"Piece Hit", kImpactClipSeconds, 0.0f},
    {"Board Hit", kImpactClipSeconds, 0.0f},
    {"Goal", kGoalSoundSeconds, kGoalFanfareHertz[0]},
};

struct StartedSound
{
    int frame = 0;
    std::string clip;
    float seconds = 0.0f;
    float hertz = 0.0f;
    float volume = 0.0f;
};

using RecordedGameTest = ProbedSampleTest;
}

// The README's goal, recorded as a fixed-clock run plays it: its 300 frames give exactly 5 s of
// sound, whatever the machine's speed. Each sound the game starts (the probe names the frame and
// the volume, which a knock takes from the speed of the hit) begins with that frame's 1/60 s, after
// silence or the sounds started before it, and sounds whole, as loud as its volume asks: the
// knocks of the piece on the ball as it drives it along, then the goal's cheer, which fades out
// long before the end. Nothing else sounds, and a second run gives the same samples.
TEST_F(RecordedGameTest, AFixedClockRecordingHoldsTheGamesSoundAtTheFramesThatMadeIt)
{
    ASSERT_NO_FATAL_FAILURE(WriteBundle({"2:SoundStartProbe"}));
    std::string input;
    ASSERT_TRUE(ReadWholeFile(SourceTreePath("Game/Input/ScoreAGoal.txt"), input));
    const std::string recorded[2] = {m_Folder.Join("first.wav"), m_Folder.Join("second.wav")};
    std::string output;
    ASSERT_EQ(RunPlayer(kScoreAGoalFrames, input, output, {"--record-sound", recorded[0]}), 0) << output;

    std::vector<StartedSound> started;
    for (const std::string& line : LogLinesAfter(output, "SoundStartProbe: frame "))
    {
        StartedSound sound;
        char clip[64] = {};
        ASSERT_EQ(std::sscanf(line.c_str(), "%d volume %f %63[^\n]", &sound.frame, &sound.volume, clip), 3) << line;
        sound.clip = clip;
        for (const auto& known : kGameClips)
        {
            if (sound.clip.compare(0, std::strlen(known.name), known.name) == 0)
            {
                sound.seconds = known.seconds;
                sound.hertz = known.hertz;
            }
        }
        EXPECT_GT(sound.seconds, 0.0f) << "a clip the test does not know: " << line;
        started.push_back(sound);
    }
    // Under the fixed clock the run is the same every time: the piece knocks the ball in frame 38,
    // catches it up in frame 59 and, keeping with its finger, drives it on into the goal, where the
    // cheer starts in frame 71; the ball meets no board on its way. Two knocks and the cheer, which
    // starts last.
    ASSERT_EQ(started.size(), 3u) << output;
    int goals = 0, goalFrame = 0, lastFrame = 0;
    for (const StartedSound& sound : started)
    {
        lastFrame = std::max(lastFrame, sound.frame);
        if (sound.clip == "Goal")
        {
            ++goals;
            goalFrame = sound.frame;
        }
        else
        {
            EXPECT_EQ(sound.clip.compare(0, 9, "Piece Hit"), 0) << sound.clip;
        }
    }
    EXPECT_EQ(goals, 1);
    EXPECT_EQ(goalFrame, lastFrame);

    WaveFile wave;
    std::string error;
    ASSERT_TRUE(ReadWaveFile(recorded[0], wave, error)) << error;
    EXPECT_EQ(wave.channels, 2);
    EXPECT_EQ(wave.frequency, kOfflineAudioFrequency);
    ASSERT_EQ(wave.left.size(), kScoreAGoalFrames * kFramesPerTick);
    EXPECT_EQ(wave.declaredFrames, wave.left.size());

    const std::vector<float>& left = wave.left;
    const size_t rate = size_t(wave.frequency);
    std::vector<bool> explained(left.size(), false);
    for (const StartedSound& sound : started)
    {
        SCOPED_TRACE(sound.clip + " started in frame " + std::to_string(sound.frame));
        const size_t onset = size_t(sound.frame) * kFramesPerTick;
        ASSERT_GT(onset, kFramesPerTick);
        ASSERT_LT(onset + kFramesPerTick, left.size());
        // Silent in the frame before, but for a sound started earlier and still sounding.
        float before = 0.0f;
        for (size_t i = onset - kFramesPerTick; i < onset; ++i)
            before = explained[i] ? before : std::max(before, std::fabs(left[i]));
        EXPECT_EQ(before, 0.0f) << "sound before the frame that started it";
        EXPECT_GT(PeakLevel(left, onset, onset + kFramesPerTick), 0.1f * sound.volume) << "no sound in the frame that started it";
        if (sound.hertz > 0.0f)
        {
            EXPECT_GT(AudioTest::ToneLevel(left, sound.hertz, wave.frequency, onset, onset + rate / 5), 0.05f);
        }
        // Whole: it sounds up to its length, then no more (within a tick, where the voice stops).
        const size_t end = onset + size_t(sound.seconds * float(rate));
        ASSERT_LT(end + kFramesPerTick, left.size()) << "the run ended before the sound did";
        EXPECT_GT(PeakLevel(left, end - rate / 10, end), 0.0005f * sound.volume) << "cut short";
        for (size_t i = onset; i < end + kFramesPerTick; ++i)
            explained[i] = true;
    }
    size_t unexplained = 0;
    for (size_t i = 0; i < left.size(); ++i)
    {
        if (!explained[i] && left[i] != 0.0f)
            ++unexplained;
    }
    EXPECT_EQ(unexplained, 0u) << "samples sound where no sound was started";
    // The cheer has faded out for good long before the end of the run.
    const size_t cheerEnd = size_t(goalFrame) * kFramesPerTick + size_t(kGoalSoundSeconds * float(rate));
    EXPECT_GT(double(left.size() - cheerEnd) / double(rate), 1.0);

    ASSERT_EQ(RunPlayer(kScoreAGoalFrames, input, output, {"--record-sound", recorded[1]}), 0) << output;
    std::string bytes[2];
    ASSERT_TRUE(ReadWholeFile(recorded[0], bytes[0]) && ReadWholeFile(recorded[1], bytes[1]));
    EXPECT_TRUE(bytes[0] == bytes[1]) << "two runs recorded different samples";
}

// The README's account of its goal's recording, read from the recording alone: each sound starts
// after a tick of silence, and is told by when it starts (seconds) and how loud it peaks over its
// first 0.15 s. The README tells two knocks of the piece on the ball, the second louder, as the
// piece catches the ball up and drives it on, then the goal's cheer, and silence after.
TEST_F(RecordedGameTest, TheRecordedGoalSoundsAsTheReadmeTellsIt)
{
    const float kReadmeKnocks[] = {0.63f, 0.98f};
    const float kReadmeCheer = 1.18f;
    const float kReadmeSilentFrom = 2.7f;
    ASSERT_NO_FATAL_FAILURE(WriteBundle({}));
    std::string input;
    ASSERT_TRUE(ReadWholeFile(SourceTreePath("Game/Input/ScoreAGoal.txt"), input));
    const std::string recorded = m_Folder.Join("goal.wav");
    std::string output;
    ASSERT_EQ(RunPlayer(kScoreAGoalFrames, input, output, {"--record-sound", recorded}), 0) << output;
    WaveFile wave;
    std::string error;
    ASSERT_TRUE(ReadWaveFile(recorded, wave, error)) << error;
    const std::vector<float>& left = wave.left;
    const double rate = double(wave.frequency);
    struct Onset
    {
        float seconds, peak;
    };
    std::vector<Onset> onsets;
    bool silent = true;
    size_t lastSound = 0;
    for (size_t tick = 0; tick + kFramesPerTick <= left.size(); tick += kFramesPerTick)
    {
        const bool sounds = PeakLevel(left, tick, tick + kFramesPerTick) > 0.0f;
        if (sounds && silent)
        {
            const size_t end = std::min(left.size(), tick + size_t(kImpactClipSeconds * rate));
            onsets.push_back({float(double(tick) / rate), PeakLevel(left, tick, end)});
        }
        silent = !sounds;
        if (sounds)
            lastSound = tick + kFramesPerTick;
    }
    std::string heard;
    for (const Onset& onset : onsets)
        heard += " " + std::to_string(onset.seconds) + " s peaking at " + std::to_string(onset.peak) + ";";
    SCOPED_TRACE("heard:" + heard);
    ASSERT_EQ(onsets.size(), 3u);
    const float tick = 1.0f / 60.0f;
    EXPECT_NEAR(onsets[0].seconds, kReadmeKnocks[0], tick);
    EXPECT_NEAR(onsets[1].seconds, kReadmeKnocks[1], tick);
    EXPECT_GT(onsets[1].peak, onsets[0].peak) << "the second knock is not the louder";
    EXPECT_NEAR(onsets[2].seconds, kReadmeCheer, tick);
    EXPECT_LE(double(lastSound) / rate, kReadmeSilentFrom);
    EXPECT_GT(double(lastSound) / rate, kReadmeSilentFrom - 0.1);
}

namespace
{
using RealTimeSoundTest = ProbedSampleTest;

// Writes the bytes to a file of the test's folder; its path.
std::string WriteBytes(const TemporaryFolder& folder, const std::string& name, const std::vector<UInt8>& bytes)
{
    const std::string path = folder.Join(name);
    EXPECT_TRUE(WriteTextFile(path, std::string(bytes.begin(), bytes.end())));
    return path;
}
}

// Minutes of sound decoded on load, in a real-time run on OpenAL Soft's wave-file backend, beside a
// streamed clip that plays all along: no frame waits while the decoded sound reaches OpenAL, the
// stream never falls silent while it does, and the player's peak memory grows by no more than
// that sound once. The showcase's chime holds the long sound (it plays on awake, from the moment it
// is decoded) and its phrase a streamed tone longer than the run.
TEST_F(RealTimeSoundTest, ASoundDecodedOnLoadStallsNoFrameAndNoStream)
{
#if HALVO_ADDRESS_SANITIZER
    // The sanitizer's runtime slows every frame several times over and holds freed memory back:
    // frame times and peak memory would measure it, not the player. The plain build runs the row.
    GTEST_SKIP() << "a real-time measure, run in the plain build";
#endif
    const float musicHertz = 1500.0f, decodedHertz = 3000.0f;
    const int rate = 44100;
    std::vector<SInt16> noisy(size_t(6 * rate) * 2);
    UInt32 state = 7;
    for (size_t i = 0; i < noisy.size(); ++i)
    {
        state = state * 1664525u + 1013904223u;
        noisy[i] = SInt16(std::lround(12000.0 * std::sin(2.0 * M_PI * decodedHertz * double(i / 2) / rate)) + int(state >> 21) - 1024);
    }
    // Ten minutes of stereo, 106 MB decoded: two or three seconds of decoding, and a copy of that size
    // takes OpenAL's lock for longer than a stream's queue lasts.
    const int repeats = 100;
    const size_t decodedBytes = noisy.size() * sizeof(SInt16) * repeats;
    const std::string decodedFile = WriteBytes(m_Folder, "long.ogg", AudioTest::RepeatedOggVorbis(EncodeOggVorbis(noisy, 2, rate, 0.4f), repeats));
    // The tone lasts longer than the run takes even on a busy machine (there, 360 frames took 25 s
    // of the wall's clock), so that every window of the run lies within it.
    const float musicSeconds = 40.0f;
    const std::string musicFile =
        WriteBytes(m_Folder, "music.ogg", EncodeOggVorbis(AudioTest::SineSamples(musicHertz, musicSeconds, rate, 0.5f), 1, rate, 0.4f));

    m_Bundle = m_Folder.Join("bundle");
    std::vector<std::string> arguments = ProbeArguments({"0:FrameTimeProbe", "0:PeakMemoryProbe"});
    for (const std::string& more : {std::string("--showcase"), std::string("--test-sound"), std::string(kShowcasePhraseClipName) + ":" + musicFile,
             std::string("--test-sound-on-load"), std::string(kShowcaseChimeClipName) + ":" + decodedFile, m_Bundle})
        arguments.push_back(more);
    std::string output, errors;
    ASSERT_EQ(RunProgram(kDataBuilder, arguments, &output, &errors), 0) << output << errors;
    std::string error;
    ASSERT_TRUE(CopyAssemblyFile(GetBuiltAssemblyPath("PlayerTestEngineCalls.dll"), m_Bundle + "/Data", &error)) << error;

    const std::string wavePath = m_Folder.Join("sound.wav"), config = m_Folder.Join("alsoft.conf");
    ASSERT_TRUE(WriteTextFile(config, "[general]\ndrivers=wave\n[wave]\nfile=" + wavePath + "\n"));
    ASSERT_EQ(RunProgram(kPlayer, {"--headless", "--frames", "360", m_Bundle}, &output, &errors, {"ALSOFT_CONF=" + config, "ALSOFT_DRIVERS=wave"}), 0)
        << output << errors;
    EXPECT_EQ(errors, "");

    // The frames, after the first few (the level's first draw): none that kept the main thread
    // busy for 100 ms. Its time on a processor, not the wall's: on a machine whose other work
    // takes the player's core now and then, a frame waits for it by the wall's clock without the
    // player doing anything (on two cores beside other tests, 0.14 s). Handing the sound to OpenAL
    // whole, the main thread spent 0.5 s on the copy in one frame.
    double last = -1.0, longest = 0.0;
    int frames = 0, longestFrame = 0;
    for (const std::string& line : LogLinesAfter(output, "FrameTimeProbe: frame "))
    {
        int frame = 0;
        double at = 0.0, cpu = 0.0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%d at %lf cpu %lf", &frame, &at, &cpu), 3) << line;
        if (++frames > 5 && cpu - last > longest)
        {
            longest = cpu - last;
            longestFrame = frame;
        }
        last = cpu;
    }
    ASSERT_GT(frames, 300) << output;
    EXPECT_LT(longest, 0.1) << "frame " << longestFrame;

    // The peak memory grows by the decoded sound, which OpenAL holds, and little more.
    std::vector<long> peaks;
    for (const std::string& line : LogLinesAfter(output, "PeakMemoryProbe: frame "))
    {
        int frame = 0;
        long kilobytes = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%d peak %ld kB", &frame, &kilobytes), 2) << line;
        peaks.push_back(kilobytes);
    }
    ASSERT_GE(peaks.size(), 2u) << output;
    EXPECT_LT(double(peaks.back() - peaks.front()) * 1024.0, double(decodedBytes) + 16.0 * 1024 * 1024);

    WaveFile wave;
    ASSERT_TRUE(ReadWaveFile(wavePath, wave, error)) << error;
    ASSERT_GT(wave.frequency, 0);
    // In windows of 20 ms: where the stream begins, and where the decoded sound, heard from the
    // crate, first reaches half its loudest (its delivery).
    const size_t window = size_t(wave.frequency) / 50;
    const size_t windows = wave.left.size() / window;
    std::vector<float> music(windows), decoded(windows);
    for (size_t i = 0; i < windows; ++i)
    {
        music[i] = AudioTest::ToneLevel(wave.left, musicHertz, wave.frequency, i * window, (i + 1) * window);
        decoded[i] = AudioTest::ToneLevel(wave.left, decodedHertz, wave.frequency, i * window, (i + 1) * window);
    }
    const size_t musicStart = size_t(std::find_if(music.begin(), music.end(), [](float level) { return level > 0.1f; }) - music.begin());
    const float decodedPeak = *std::max_element(decoded.begin(), decoded.end());
    ASSERT_GT(decodedPeak, 0.01f) << "the decoded sound was never heard";
    const auto loud = [decodedPeak](float level) { return level > 0.5f * decodedPeak; };
    const size_t delivered = size_t(std::find_if(decoded.begin(), decoded.end(), loud) - decoded.begin());
    ASSERT_LT(musicStart + 5, delivered) << "the stream did not play before the delivery";
    ASSERT_LT(delivered + 25, windows) << "the run ended too soon after the delivery to hear past it";
    // The last two windows may hold the player's shut-down, which stops every voice.
    const size_t musicEnd = std::min(windows - 2, musicStart + size_t(musicSeconds * 50.0f) - 1);
    ASSERT_LT(delivered + 25, musicEnd) << "the tone ended too soon after the delivery to hear past it";
    // The stream goes on through it all: no window falls silent.
    for (size_t i = musicStart + 1; i < musicEnd; ++i)
        EXPECT_GT(music[i], 0.2f) << "a hole in the stream at " << double(i * window) / wave.frequency << " s, the delivery at "
                                  << double(delivered * window) / wave.frequency << " s";
}

// An off-line recording mixes through OpenAL Soft's loopback device alone and opens no sound
// server: without a session's runtime folder (XDG_RUNTIME_DIR), PulseAudio's client would leave a
// folder in TMPDIR and a link to it under the home folder.
TEST_F(PlayerSoundTest, AFixedClockRecordingOpensNoSoundServerAndLeavesNothingBehind)
{
    const std::string bundle = WriteSampleBundle();
    const std::string home = m_Folder.Join("home"), temporary = m_Folder.Join("tmp"), wavePath = m_Folder.Join("sound.wav");
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(temporary.c_str(), 0700), 0);
    const int frames = 30;
    std::string output, errors;
    ASSERT_EQ(RunProgram(kPlayer, {"--headless", "--fixed-clock", "--frames", std::to_string(frames), "--record-sound", wavePath, bundle},
                  &output, &errors,
                  {"HOME=" + home, "TMPDIR=" + temporary, "XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "XDG_CONFIG_HOME", "ALSOFT_DRIVERS"}),
        0)
        << output << errors;
    EXPECT_EQ(errors, "");
    EXPECT_EQ(FolderEntries(home), std::vector<std::string>());
    EXPECT_EQ(FolderEntries(temporary), std::vector<std::string>());
    WaveFile wave;
    std::string error;
    ASSERT_TRUE(ReadWaveFile(wavePath, wave, error)) << error;
    EXPECT_EQ(wave.left.size(), size_t(frames) * kOfflineAudioFrequency / 60);
}

// A recording that cannot be made is said at once, or at the quit when its file could not be
// written to the end, and never passes for one that was made.
TEST_F(PlayerSoundTest, ARecordingThatCannotBeMadeIsRefusedOrReported)
{
    const std::string bundle = WriteSampleBundle();
    const struct
    {
        std::vector<std::string> arguments;
        int status;
        const char* message;
    } cases[] = {
        {{"--headless", "--frames", "5", "--record-sound", m_Folder.Join("sound.wav"), bundle}, 2, "--record-sound needs --fixed-clock"},
        {{"--headless", "--fixed-clock", "--frames", "5", "--record-sound", m_Folder.Join("no-such-folder/sound.wav"), bundle}, 2,
            "no-such-folder/sound.wav: the folder '"},
        {{"--headless", "--fixed-clock", "--frames", "5", "--record-sound", m_Folder.GetPath(), bundle}, 2, "it is a folder"},
        // The device takes the file and refuses its bytes.
        {{"--headless", "--fixed-clock", "--frames", "5", "--record-sound", "/dev/full", bundle}, 3,
            "cannot write /dev/full: No space left on device"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        std::string output, errors;
        EXPECT_EQ(RunProgram(kPlayer, c.arguments, &output, &errors), c.status) << output << errors;
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }
}

// The data builder takes a test sound only where the player would play it: an option for a clip
// the showcase does not have, or without the showcase, is refused at once, and an MP3 file of no
// frame the player plays ends the run with a line naming the file and why.
TEST_F(PlayerSoundTest, TheDataBuilderRefusesATestSoundThePlayerWouldNotPlayNamingIt)
{
    const std::string bundle = m_Folder.Join("bundle");
    // A lone frame header, taken from the encoder's own MP3 (after its info frame).
    const std::vector<UInt8> mp3 = EncodeMP3(AudioTest::SineSamples(440.0f, 0.2f, 44100, 0.5f, 1), 1, 44100, MP3Encoding());
    const size_t infoBytes = MP3FrameBytes(mp3.data(), mp3.size());
    ASSERT_GT(infoBytes, 0u);
    const std::string loneHeader = m_Folder.Join("header.mp3");
    ASSERT_TRUE(WriteTextFile(loneHeader, std::string(mp3.begin() + std::ptrdiff_t(infoBytes), mp3.begin() + std::ptrdiff_t(infoBytes + 4))));
    const std::string phrase = std::string(kShowcasePhraseClipName) + ":" + loneHeader;
    const struct
    {
        std::vector<std::string> arguments;
        int status;
        std::string line;
    } cases[] = {
        {{"--test-sound", phrase, bundle}, 2, "halvo-databuilder: --test-sound puts a sound in a clip of the showcase, and needs --showcase"},
        {{"--showcase", "--test-sound-on-load", "Showcase Bell:" + loneHeader, bundle}, 2,
            "halvo-databuilder: --test-sound-on-load names the clip 'Showcase Bell', which the showcase does not have (it has "
            "'Showcase Chime' and 'Showcase Phrase')"},
        {{"--showcase", "--test-sound", phrase, bundle}, 1,
            "halvo-databuilder: the sound file '" + loneHeader + "' for 'Showcase Phrase' has no MP3 frame that plays: its first frame is cut to 4 of its "
                + std::to_string(MP3FrameBytes(mp3.data() + infoBytes, 4)) + " bytes"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        std::string output, errors;
        EXPECT_EQ(RunProgram(kDataBuilder, c.arguments, &output, &errors), c.status) << output << errors;
        EXPECT_EQ(output.find("wrote"), std::string::npos) << output;
        // A refused command line goes on with the usage; a refused sound file ends with its line.
        if (c.status == 2)
            EXPECT_EQ(errors.rfind(c.line + "\nUsage: halvo-databuilder", 0), 0u) << errors;
        else
            EXPECT_EQ(errors, c.line + "\n");
    }
}
