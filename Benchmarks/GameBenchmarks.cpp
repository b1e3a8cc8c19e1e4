// The game as halvo-player runs it: the sample bundle written by halvo-databuilder, started by the
// Linux host headless at 320x480 on the fixed clock, its frames driven here one at a time so
// each can be timed on the host's monotonic clock. A frame is one whole PlayerLoop call
// (scripts, physics, rendering, the GUI repaint) and a glFinish, so that llvmpipe's drawing
// counts, on the calling thread as in the player: figures compare from run to run as they are.
//
// MatchFrame: 600 frames of the match after 60 warm-up frames, four fingers dragging pieces in
// circles over the pitch; counters give the p99 and the largest frame in ms and the mean split
// from the frame statistics in microseconds (finish_us is the glFinish, llvmpipe's drawing).
// A bundle whose scripts make no pieces gets stand-ins (counter stand_ins).
// MenuToMatch: from the start of the menu frame after which level 2 is asked for to the end of
// the first frame that draws it, split by the engine's timed sections (microseconds).
// MatchHitches: the match's frames from its load to a second after its first goal, each in the
// main thread's processor time (llvmpipe draws on it), in fresh processes of this program: three
// with Mesa's shader cache off (cold_*), then, with an empty cache folder of its own, the runs that
// fill it (warm_fills: until one generates no fragment or vertex code, Tools/DriverCodeProbe
// telling) and three measured (warm_*); each frame counts with its least time over the three.
// load_ms is the first frame, which loads the level; second_ms the next; goal_ms the frame that
// first shows the goal picture; ordinary_ms the median frame; worst_ratio the largest frame after
// the first over the median, bound 3.
// LoadFrames and ShowcaseHitches play the game and the showcase from start-up with the input files
// Tools/frame-instructions plays, which counts the same frames' instructions: the frames that load
// the menu and the match, and the showcase's frames of play, cold and warm (see each).
// Run them pinned to one core of a busy machine (taskset -c N build/GameBenchmarks
// --benchmark_filter=...): the children inherit the core.
#include "Benchmarks/Support/BenchmarkChild.h"
#include "Benchmarks/Support/QuietConsole.h"
#include "PlatformDependent/LinuxPlayer/HostTouches.h"
#include "PlatformDependent/LinuxPlayer/LinuxHost.h"
#include "PlatformDependent/iPhonePlayer/HalvoPlayerEntryPoints.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/PlayerLoop/LevelLoading.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Utilities/Time.h"
#include "Runtime/Utilities/TimedSections.h"
#include "Tests/Support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace
{
const int kMenuLevel = 1;
const int kMatchLevel = 2;
const int kFingers = 4;
const double kFrameSeconds = 1.0 / 60.0;
const double kTicksToMilliseconds = 1e-6;
// Frames a level gets to settle before anything is timed: its scripts start and the start-up
// scene hands over to the menu.
const int kSettleFrames = 30;
// Scripted fingers are a device of their own, as the host's input script is.
const int64_t kBenchmarkTouchDevice = -2;

bool RunDataBuilder(const std::string& bundle, const char* option = nullptr)
{
    const char* const builder = HALVO_DATABUILDER_PATH;
    std::vector<char*> argv = {const_cast<char*>(builder)};
    if (option != nullptr)
        argv.push_back(const_cast<char*>(option));
    argv.push_back(const_cast<char*>(bundle.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    if (posix_spawn(&child, builder, nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What the frame statistics say one frame spent, summed over the timed frames.
struct FrameSplit
{
    double scripts = 0.0;
    double physics = 0.0;
    double animation = 0.0;
    double render = 0.0;
    double finish = 0.0;
    double whole = 0.0;
    double drawCalls = 0.0;
    double triangles = 0.0;

    void Add(const FrameStats& stats, uint64_t frameTicks, uint64_t finishTicks)
    {
        scripts += double(stats.fixedBehaviourTime + stats.behaviourTime + stats.delayedCallTime) * kTicksToMilliseconds;
        physics += double(stats.physicsTime) * kTicksToMilliseconds;
        animation += double(stats.animationTime + stats.skinningTime) * kTicksToMilliseconds;
        render += double(stats.renderTime) * kTicksToMilliseconds;
        finish += double(finishTicks) * kTicksToMilliseconds;
        whole += double(frameTicks) * kTicksToMilliseconds;
        if (GfxDevice* device = GetGfxDevicePtr())
        {
            drawCalls += device->GetStats().drawCalls;
            triangles += device->GetStats().triangles;
        }
    }
};

// The one game of the process: the host can start only once.
// The match's ball, when a match is loaded.
Rigidbody* MatchBall()
{
    const int ballTag = StringToTag("Ball");
    Halvo::GameObject* ball = ballTag >= 0 ? FindGameObjectWithTag(unsigned(ballTag)) : nullptr;
    return ball != nullptr ? ball->QueryComponent<Rigidbody>() : nullptr;
}

class Game
{
public:
    static Game& Get()
    {
        static Game game;
        return game;
    }

    bool IsRunning() const { return m_Running; }
    const std::string& GetError() const { return m_Error; }

    // One tick as the host's loop runs it; the PlayerLoop call and the glFinish after it are
    // timed. The split gets this frame's statistics when given.
    uint64_t RunFrame(FrameSplit* split = nullptr)
    {
        ++m_Frame;
        BeginLinuxHostTick();
        const uint64_t start = GetHostTicks();
        HalvoPlayerLoop();
        const uint64_t drawn = GetHostTicks();
        gGL.Finish();
        const uint64_t end = GetHostTicks();
        EndLinuxHostTick();
        if (split != nullptr)
            split->Add(GetFrameStats(), end - start, end - drawn);
        return end - start;
    }

    // Asks for the level as a script would and runs frames until it has settled.
    bool EnterLevel(int level)
    {
        if (level >= PlayerGetLevelCount())
        {
            m_Error = "the bundle has no level " + std::to_string(level);
            return false;
        }
        PlayerLoadLevel(level, false);
        for (int i = 0; i < kSettleFrames; ++i)
            RunFrame();
        if (PlayerGetLoadedLevel() != level)
        {
            m_Error = "level " + std::to_string(level) + " did not load";
            return false;
        }
        return true;
    }

    // The last frame drew something: a scene that failed to load leaves an empty world.
    static bool DrewAnything()
    {
        GfxDevice* device = GetGfxDevicePtr();
        return device != nullptr && device->GetStats().drawCalls > 0;
    }

    // Fingers 0 to 3 come down in the four quarters of the pitch and circle there, 30 points
    // across, once every two seconds; each finger starts at its own angle.
    Vector2f FingerPlace(int finger) const
    {
        const float column = (finger % 2 == 0) ? 0.3f : 0.7f;
        const float row = (finger < 2) ? 0.3f : 0.7f;
        const double angle = 2.0 * M_PI * (double(m_Frame) * kFrameSeconds / 2.0 + double(finger) / kFingers);
        return Vector2f(column * float(kScreenShortSide) + 15.0f * float(std::cos(angle)),
            row * float(kScreenLongSide) + 15.0f * float(std::sin(angle)));
    }

    void PutFingersDown()
    {
        for (int finger = 0; finger < kFingers; ++finger)
            m_Touches.Begin(Key(finger), FingerPlace(finger), Now());
    }

    void MoveFingers()
    {
        for (int finger = 0; finger < kFingers; ++finger)
            m_Touches.Move(Key(finger), FingerPlace(finger), Now());
    }

    void LiftFingers()
    {
        for (int finger = 0; finger < kFingers; ++finger)
            m_Touches.End(Key(finger), Now());
    }

    // While the bundle's scripts make no pieces for the fingers, four clones of the piece template
    // stand in for them, circling as the fingers do, and the ball gets a kick every second, so
    // that the frame still draws and simulates what a match has. False when the scripts make
    // pieces or the scene has no template.
    bool StandInForPieces()
    {
        // Those of an earlier match went with its level.
        m_Template = nullptr;
        m_StandIns.clear();
        if (CountPieces() > 0)
            return false;
        std::vector<Object*> objects;
        Object::FindObjectsOfType(ClassID(GameObject), &objects);
        for (Object* object : objects)
        {
            Halvo::GameObject* gameObject = static_cast<Halvo::GameObject*>(object);
            if (gameObject->GetName() == "Piece" && !gameObject->IsActive())
            {
                m_Template = gameObject;
                break;
            }
        }
        if (m_Template == nullptr)
            return false;
        for (int finger = 0; finger < kFingers; ++finger)
        {
            Object* clone = InstantiateObject(*m_Template, StandInPlace(finger), Quaternionf::identity());
            m_StandIns.push_back(static_cast<Halvo::GameObject*>(clone));
        }
        return true;
    }

    void MoveStandIns()
    {
        for (size_t finger = 0; finger < m_StandIns.size(); ++finger)
            m_StandIns[finger]->QueryComponent<Transform>()->SetPosition(StandInPlace(int(finger)));
        if (m_StandIns.empty() || m_Frame % 60 != 0)
            return;
        Rigidbody* body = MatchBall();
        if (body != nullptr)
        {
            const float angle = float(m_Frame / 60) * 2.4f;
            body->SetVelocity(Vector3f(3.0f * std::cos(angle), 0.0f, 3.0f * std::sin(angle)));
        }
    }

    // Pieces on the pitch: active clones of the piece template, their handles left out.
    static int CountPieces()
    {
        const std::string handleSuffix = " Handle";
        std::vector<Object*> objects;
        Object::FindObjectsOfType(ClassID(GameObject), &objects);
        int pieces = 0;
        for (Object* object : objects)
        {
            const Halvo::GameObject& gameObject = *static_cast<Halvo::GameObject*>(object);
            const std::string& name = gameObject.GetName();
            const bool handle = name.size() >= handleSuffix.size()
                && name.compare(name.size() - handleSuffix.size(), handleSuffix.size(), handleSuffix) == 0;
            if (gameObject.IsActive() && name.rfind("Piece", 0) == 0 && !handle)
                ++pieces;
        }
        return pieces;
    }

private:
    Game()
    {
        // Goes with the program's run folder, after the game is destroyed.
        const std::string folder = MakeTestFolder("game-benchmark");
        if (folder.empty())
        {
            m_Error = "no temporary folder";
            return;
        }
        const std::string bundle = folder + "/bundle";
        if (!RunDataBuilder(bundle))
        {
            m_Error = "halvo-databuilder failed";
            return;
        }
        if (!StartLinuxHostWithoutLoop({"--headless", "--fixed-clock", bundle}))
        {
            m_Error = "the host did not start";
            return;
        }
        m_Running = true;
        // The start-up scene asks for the menu itself.
        for (int i = 0; i < kSettleFrames; ++i)
            RunFrame();
    }

    static HostTouches::FingerKey Key(int finger) { return {kBenchmarkTouchDevice, finger}; }
    // The pitch point under a finger's place, on the 10 by 16 pitch seen from straight above.
    Vector3f StandInPlace(int finger) const
    {
        const Vector2f place = FingerPlace(finger);
        const float pieceRadius = 0.3f;
        return Vector3f((place.x / float(kScreenShortSide) - 0.5f) * 10.0f, pieceRadius,
            (0.5f - place.y / float(kScreenLongSide)) * 16.0f);
    }

    // The fixed clock's time of the next frame, when the touches are read.
    double Now() const { return double(m_Frame + 1) * kFrameSeconds; }

    std::string m_Error;
    bool m_Running = false;
    long m_Frame = 0;
    HostTouches m_Touches;
    Halvo::GameObject* m_Template = nullptr;
    std::vector<Halvo::GameObject*> m_StandIns;
};

double Percentile(std::vector<double> samples, double fraction)
{
    if (samples.empty())
        return 0.0;
    std::sort(samples.begin(), samples.end());
    const size_t index = std::min(samples.size() - 1, size_t(std::ceil(fraction * double(samples.size()))) - 1);
    return samples[index];
}

void MatchFrame(benchmark::State& state)
{
    QuietConsole quiet;
    Game& game = Game::Get();
    if (!game.IsRunning() || !game.EnterLevel(kMatchLevel))
    {
        state.SkipWithError(game.GetError().c_str());
        return;
    }
    if (!Game::DrewAnything())
    {
        state.SkipWithError("the match draws nothing");
        return;
    }
    game.PutFingersDown();
    game.RunFrame();
    const bool standIns = game.StandInForPieces();
    for (int i = 0; i < 60; ++i)
    {
        game.RunFrame();
        game.MoveFingers();
        game.MoveStandIns();
    }
    std::vector<double> frames;
    FrameSplit split;
    double pieces = 0.0;
    for (auto _ : state)
    {
        const uint64_t ticks = game.RunFrame(&split);
        state.SetIterationTime(double(ticks) * 1e-9);
        frames.push_back(double(ticks) * kTicksToMilliseconds);
        pieces += Game::CountPieces();
        game.MoveFingers();
        game.MoveStandIns();
    }
    game.LiftFingers();
    game.RunFrame();

    const double count = double(std::max<size_t>(frames.size(), 1));
    state.counters["p99_ms"] = Percentile(frames, 0.99);
    state.counters["max_ms"] = Percentile(frames, 1.0);
    state.counters["scripts_us"] = 1000.0 * split.scripts / count;
    state.counters["physics_us"] = 1000.0 * split.physics / count;
    state.counters["anim_us"] = 1000.0 * split.animation / count;
    state.counters["render_us"] = 1000.0 * split.render / count;
    state.counters["finish_us"] = 1000.0 * split.finish / count;
    state.counters["other_us"] = 1000.0 * (split.whole - split.scripts - split.physics - split.animation - split.render - split.finish) / count;
    state.counters["pieces"] = pieces / count;
    state.counters["stand_ins"] = standIns ? 1.0 : 0.0;
    state.counters["draws"] = split.drawCalls / count;
    state.counters["triangles"] = split.triangles / count;
}
BENCHMARK(MatchFrame)->Iterations(600)->UseManualTime()->Unit(benchmark::kMillisecond);

void MenuToMatch(benchmark::State& state)
{
    QuietConsole quiet;
    Game& game = Game::Get();
    if (!game.IsRunning())
    {
        state.SkipWithError(game.GetError().c_str());
        return;
    }
    double sections[kTimedSectionKindCount] = {};
    double whole = 0.0;
    for (auto _ : state)
    {
        if (!game.EnterLevel(kMenuLevel))
        {
            state.SkipWithError(game.GetError().c_str());
            return;
        }
        ResetTimedSectionTotals();
        // The menu's play button asks during its frame; the load and the first drawing of the
        // match come in the next.
        uint64_t ticks = game.RunFrame();
        PlayerLoadLevel(kMatchLevel, false);
        ticks += game.RunFrame();
        if (PlayerGetLoadedLevel() != kMatchLevel || !Game::DrewAnything())
        {
            state.SkipWithError("the match did not load or draws nothing");
            return;
        }
        state.SetIterationTime(double(ticks) * 1e-9);
        whole += double(ticks) * kTicksToMilliseconds;
        const TimedSectionTotals totals = GetTimedSectionTotals();
        for (int kind = 0; kind < kTimedSectionKindCount; ++kind)
            sections[kind] += double(totals.ticks[kind]) * kTicksToMilliseconds;
    }
    const double count = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    // The kinds a level load has; the start-up stages' are not among them.
    const std::pair<TimedSectionKind, const char*> counters[] = {{kSectionFileReading, "reading_us"},
        {kSectionAwakening, "awaking_us"}, {kSectionScriptInstances, "scripts_us"}, {kSectionManagedCollection, "collect_us"},
        {kSectionTextureUpload, "upload_us"}};
    double inSections = 0.0;
    for (const auto& counter : counters)
    {
        state.counters[counter.second] = 1000.0 * sections[counter.first] / count;
        inSections += sections[counter.first];
    }
    state.counters["other_us"] = 1000.0 * (whole - inSections) / count;
}
BENCHMARK(MenuToMatch)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// The figures file a child of this program writes; a run of this program without it has already
// drawn the match in this process, so Mesa's code is warm in memory and there is nothing to show.
const char* const kChildFiguresVariable = "HALVO_GAME_CHILD_FIGURES";
// The scene a SceneFramesInThisProcess child plays: "game" or "showcase".
const char* const kChildSceneVariable = "HALVO_GAME_CHILD_SCENE";
const int kFramesAfterGoal = 60;
const int kMaxMatchFrames = 600;

double ThreadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

// Goals on the match's score board so far; 0 without one.
int ScoredGoals()
{
    std::vector<Object*> behaviours;
    Object::FindObjectsOfType(ClassID(MonoBehaviour), &behaviours);
    for (Object* object : behaviours)
    {
        MonoObject* instance = static_cast<MonoBehaviour*>(object)->GetInstance();
        MonoClass* klass = instance != nullptr ? mono_object_get_class(instance) : nullptr;
        if (klass == nullptr || std::string(mono_class_get_name(klass)) != "ScoreBoard")
            continue;
        int goals = 0;
        for (const char* field : {"bottomGoals", "topGoals"})
        {
            int value = 0;
            if (MonoClassField* found = mono_class_get_field_from_name(klass, field))
                mono_field_get_value(instance, found, &value);
            goals += value;
        }
        return goals;
    }
    return 0;
}

// One child's run: the match loaded from the menu, the ball sent at the top goal every frame until
// the goal sequence starts, then a second more.
void MatchHitchesInThisProcess(benchmark::State& state)
{
    const char* figuresPath = std::getenv(kChildFiguresVariable);
    if (figuresPath == nullptr)
    {
        state.SkipWithError("run by MatchHitches in a fresh process");
        return;
    }
    QuietConsole quiet;
    Game& game = Game::Get();
    if (!game.IsRunning())
    {
        state.SkipWithError(game.GetError().c_str());
        return;
    }
    std::vector<double> frames;
    int goalFrame = -1;
    for (auto _ : state)
    {
        PlayerLoadLevel(kMatchLevel, false);
        while (int(frames.size()) < kMaxMatchFrames && (goalFrame < 0 || int(frames.size()) < goalFrame + kFramesAfterGoal))
        {
            const double start = ThreadMilliseconds();
            game.RunFrame();
            frames.push_back(ThreadMilliseconds() - start);
            if (goalFrame >= 0)
                continue;
            if (Rigidbody* body = MatchBall())
                body->SetVelocity(Vector3f(0.0f, 0.0f, 4.0f));
            // The goal's frame counts it and shows its picture.
            if (ScoredGoals() > 0)
                goalFrame = int(frames.size()) - 1;
        }
    }
    if (PlayerGetLoadedLevel() != kMatchLevel || goalFrame < 0)
    {
        state.SkipWithError("the match did not load or no goal was scored");
        return;
    }
    std::ofstream out(figuresPath);
    out << goalFrame << "\n";
    for (double frame : frames)
        out << frame << "\n";
}
BENCHMARK(MatchHitchesInThisProcess)->Iterations(1)->Unit(benchmark::kMillisecond);

// A scene played from start-up as Tools/frame-instructions plays it: the bundle's options, the
// input file and the frames run.
struct PlayedScene
{
    const char* name;
    const char* builderOption;
    const char* inputFile;
    int frames;
};

const PlayedScene kPlayedScenes[] = {
    {"game", nullptr, HALVO_GAME_INPUT_DIR "/ScoreAGoal.txt", 150},
    {"showcase", "--showcase", HALVO_GAME_INPUT_DIR "/TypeAName.txt", 140},
};

// One child's run of the scene HALVO_GAME_CHILD_SCENE names, on a bundle of its own: its start-up
// (the host's start, which loads the first level) and then each frame, as the host's loop runs it
// with the input file's events, in the main thread's processor time, with the level loaded after
// it. Lines: "startup MS", then "MS LEVEL" a frame.
void SceneFramesInThisProcess(benchmark::State& state)
{
    const char* figuresPath = std::getenv(kChildFiguresVariable);
    const char* sceneName = std::getenv(kChildSceneVariable);
    const PlayedScene* scene = nullptr;
    for (const PlayedScene& played : kPlayedScenes)
        if (sceneName != nullptr && std::string(sceneName) == played.name)
            scene = &played;
    if (figuresPath == nullptr || scene == nullptr)
    {
        state.SkipWithError("run by LoadFrames or ShowcaseHitches in a fresh process");
        return;
    }
    QuietConsole quiet;
    const std::string folder = MakeTestFolder("scene-frames");
    const std::string bundle = folder + "/bundle";
    if (folder.empty() || !RunDataBuilder(bundle, scene->builderOption))
    {
        state.SkipWithError("halvo-databuilder failed");
        return;
    }
    double startup = 0.0;
    std::vector<std::pair<double, int>> frames;
    for (auto _ : state)
    {
        const double start = ThreadMilliseconds();
        if (!StartLinuxHostWithoutLoop({"--headless", "--fixed-clock", "--input", scene->inputFile, bundle}))
        {
            state.SkipWithError("the host did not start");
            return;
        }
        startup = ThreadMilliseconds() - start;
        for (int frame = 0; frame < scene->frames; ++frame)
        {
            const double begin = ThreadMilliseconds();
            BeginLinuxHostTick();
            HalvoPlayerLoop();
            gGL.Finish();
            EndLinuxHostTick();
            frames.emplace_back(ThreadMilliseconds() - begin, PlayerGetLoadedLevel());
        }
    }
    std::ofstream out(figuresPath);
    out << "startup " << startup << "\n";
    for (const auto& frame : frames)
        out << frame.first << " " << frame.second << "\n";
}
BENCHMARK(SceneFramesInThisProcess)->Iterations(1)->Unit(benchmark::kMillisecond);

// Runs this program's benchmark `name` alone in a child with the environment changes given (a
// name with an empty value is removed) and reads the figures file it writes, a line an entry; none
// when it failed.
std::vector<std::string> RunChild(const std::string& name, const std::string& folder,
    const std::vector<std::pair<std::string, std::string>>& changes)
{
    const std::string figures = folder + "/figures.txt";
    std::remove(figures.c_str());
    std::vector<std::pair<std::string, std::string>> all = changes;
    all.emplace_back(kChildFiguresVariable, figures);
    // No sound device here: OpenAL's complaints would fill the standard error.
    all.emplace_back("ALSOFT_DRIVERS", "null");
    std::vector<std::string> lines;
    if (!RunBenchmarkChild(name, all))
        return lines;
    std::ifstream in(figures);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The environment of a run with Mesa's shader cache off, or on in the folder given.
std::vector<std::pair<std::string, std::string>> CacheEnvironment(const std::string& cache)
{
    if (cache.empty())
        return {{"MESA_SHADER_CACHE_DISABLE", "true"}};
    return {{"MESA_SHADER_CACHE_DISABLE", ""}, {"MESA_SHADER_CACHE_DIR", cache}};
}

// The driver code a frame made, from Tools/DriverCodeProbe's report: pieces of fragment or vertex
// programs and triangle set-up functions generated, and pieces found in the cache.
struct DriverCode
{
    int programs = 0;
    int setups = 0;
    int found = 0;
};

std::map<int, DriverCode> ReadDriverCode(const std::string& report)
{
    std::map<int, DriverCode> frames;
    std::ifstream in(report);
    int frame = 0;
    std::string kind, what, name;
    std::map<int, int> made;
    while (in >> frame >> kind >> what >> name)
    {
        DriverCode& code = frames[frame];
        if (what == "made")
            ++made[frame];
        else if (kind == "setup")
            ++code.setups;
        else
            ++code.programs;
    }
    for (auto& entry : frames)
        entry.second.found = made[entry.first] - entry.second.programs - entry.second.setups;
    return frames;
}

// Runs a child with the driver-code probe loaded; its figures, and the driver code of its frames.
std::vector<std::string> RunProbedChild(const std::string& name, const std::string& folder,
    std::vector<std::pair<std::string, std::string>> changes, std::map<int, DriverCode>* code)
{
    const std::string report = folder + "/driver-code.txt";
    std::remove(report.c_str());
    changes.emplace_back("LD_PRELOAD", HALVO_DRIVER_CODE_PROBE_PATH);
    changes.emplace_back("HALVO_DRIVER_CODE_REPORT", report);
    std::vector<std::string> lines = RunChild(name, folder, changes);
    if (code != nullptr)
        *code = ReadDriverCode(report);
    return lines;
}

const int kFillRuns = 8;

// Fills an empty cache folder with runs of a child until one generates no piece of a fragment or
// vertex program (llvmpipe stores a program's later variants under keys that a run finding its
// first in the cache computes differently, so the cache takes a run more for each later variant);
// the runs it took, or 0 when a run failed.
int FillCache(const std::string& name, const std::string& folder, const std::string& cache,
    const std::vector<std::pair<std::string, std::string>>& changes)
{
    std::vector<std::pair<std::string, std::string>> all = changes;
    for (const auto& variable : CacheEnvironment(cache))
        all.push_back(variable);
    for (int run = 1; run <= kFillRuns; ++run)
    {
        std::map<int, DriverCode> code;
        if (RunProbedChild(name, folder, all, &code).empty())
            return 0;
        int programs = 0;
        for (const auto& frame : code)
            programs += frame.second.programs;
        if (run > 1 && programs == 0)
            return run;
    }
    return kFillRuns;
}

// One child's frames, in milliseconds, and the index of the goal's.
struct HitchRun
{
    std::vector<double> frames;
    int goalFrame = -1;
};

HitchRun ReadHitchRun(const std::vector<std::string>& lines)
{
    HitchRun run;
    if (lines.empty())
        return run;
    run.goalFrame = std::atoi(lines[0].c_str());
    for (size_t i = 1; i < lines.size(); ++i)
        run.frames.push_back(std::atof(lines[i].c_str()));
    return run;
}

const int kHitchRuns = 3;

// Each frame's least time over the runs: the simulation runs the same frames every time, and a
// frame that builds driver code costs it in every run, while the machine's other work (caches,
// the processor's clock) lands on one run's frame or another's. Empty when the runs differ.
std::vector<double> LeastFrames(const std::vector<std::vector<double>>& runs)
{
    std::vector<double> least;
    for (const std::vector<double>& run : runs)
    {
        if (run.empty() || run.size() != runs[0].size())
            return std::vector<double>();
        least.resize(run.size(), 1e300);
        for (size_t i = 0; i < run.size(); ++i)
            least[i] = std::min(least[i], run[i]);
    }
    return least;
}

bool AddHitchCounters(benchmark::State& state, const std::string& prefix, const std::vector<HitchRun>& runs)
{
    std::vector<std::vector<double>> frames;
    for (const HitchRun& run : runs)
    {
        if (run.frames.size() < 2 || run.goalFrame < 0 || run.goalFrame != runs[0].goalFrame)
            return false;
        frames.push_back(run.frames);
    }
    const std::vector<double> least = LeastFrames(frames);
    if (least.empty())
        return false;
    const std::vector<double> later(least.begin() + 1, least.end());
    const double ordinary = Percentile(later, 0.5);
    state.counters[prefix + "load_ms"] = least[0];
    state.counters[prefix + "second_ms"] = least[1];
    state.counters[prefix + "goal_ms"] = least[size_t(runs[0].goalFrame)];
    state.counters[prefix + "ordinary_ms"] = ordinary;
    state.counters[prefix + "worst_ratio"] = Percentile(later, 1.0) / ordinary;
    return true;
}

void MatchHitches(benchmark::State& state)
{
    const std::string folder = MakeTestFolder("match-hitches");
    const std::string cache = folder + "/mesa-cache";
    const std::string name = "MatchHitchesInThisProcess";
    std::vector<HitchRun> cold, warm;
    int fills = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kHitchRuns; ++i)
            cold.push_back(ReadHitchRun(RunChild(name, folder, CacheEnvironment(""))));
        fills = FillCache(name, folder, cache, {});
        for (int i = 0; i < kHitchRuns; ++i)
            warm.push_back(ReadHitchRun(RunChild(name, folder, CacheEnvironment(cache))));
    }
    state.counters["warm_fills"] = fills;
    if (fills == 0 || !AddHitchCounters(state, "cold_", cold) || !AddHitchCounters(state, "warm_", warm))
        state.SkipWithError("a child run failed, or the runs played different frames");
}
BENCHMARK(MatchHitches)->Iterations(1)->Unit(benchmark::kMillisecond);

// A SceneFramesInThisProcess child's figures: its start-up, and each frame with the level loaded
// after it.
struct SceneRun
{
    double startup = 0.0;
    std::vector<double> frames;
    std::vector<int> levels;
};

SceneRun ReadSceneRun(const std::vector<std::string>& lines)
{
    SceneRun run;
    for (const std::string& line : lines)
    {
        std::istringstream fields(line);
        if (line.rfind("startup ", 0) == 0)
        {
            std::string word;
            fields >> word >> run.startup;
            continue;
        }
        double milliseconds = 0.0;
        int level = -1;
        if (fields >> milliseconds >> level)
        {
            run.frames.push_back(milliseconds);
            run.levels.push_back(level);
        }
    }
    return run;
}

// The runs of a scene, cold (Mesa's cache off) and warm (a cache of their own, filled first), each
// with the driver code of its frames, the last run's.
struct SceneRuns
{
    std::vector<SceneRun> cold, warm;
    std::map<int, DriverCode> coldCode, warmCode;
    int fills = 0;
};

bool PlayScene(const char* scene, const std::string& folder, SceneRuns& runs)
{
    const std::string name = "SceneFramesInThisProcess";
    const std::vector<std::pair<std::string, std::string>> choice = {{kChildSceneVariable, scene}};
    const std::string cache = folder + "/mesa-cache";
    for (int i = 0; i < kHitchRuns; ++i)
    {
        std::vector<std::pair<std::string, std::string>> changes = choice;
        for (const auto& variable : CacheEnvironment(""))
            changes.push_back(variable);
        runs.cold.push_back(ReadSceneRun(RunProbedChild(name, folder, changes, &runs.coldCode)));
    }
    runs.fills = FillCache(name, folder, cache, choice);
    for (int i = 0; i < kHitchRuns; ++i)
    {
        std::vector<std::pair<std::string, std::string>> changes = choice;
        for (const auto& variable : CacheEnvironment(cache))
            changes.push_back(variable);
        runs.warm.push_back(ReadSceneRun(RunProbedChild(name, folder, changes, &runs.warmCode)));
    }
    if (runs.fills == 0)
        return false;
    for (const std::vector<SceneRun>* kind : {&runs.cold, &runs.warm})
        for (const SceneRun& run : *kind)
            if (run.frames.empty() || run.levels != runs.cold[0].levels)
                return false;
    return true;
}

std::vector<double> LeastSceneFrames(const std::vector<SceneRun>& runs)
{
    std::vector<std::vector<double>> frames;
    for (const SceneRun& run : runs)
        frames.push_back(run.frames);
    return LeastFrames(frames);
}

// LoadFrames: the game from start-up as Tools/frame-instructions plays it (the menu, a tap on
// play, the match), three runs with Mesa's shader cache off and three with it warm; each frame at
// its least over the runs. Counters: the frames that load the menu and the match (menu_load_ms,
// match_load_ms), and for the warm runs the pieces of fragment and vertex programs the load frames
// generated (warm_load_programs: Mesa keeps them, so none) and the triangle set-up functions,
// which it does not keep (warm_load_setups); warm_fills, the runs that filled the cache.
void LoadFrames(benchmark::State& state)
{
    const std::string folder = MakeTestFolder("load-frames");
    SceneRuns runs;
    bool played = false;
    for (auto _ : state)
        played = PlayScene("game", folder, runs);
    if (!played)
    {
        state.SkipWithError("a child run failed, or the runs played different frames");
        return;
    }
    const std::vector<int>& levels = runs.cold[0].levels;
    const std::pair<int, const char*> loads[] = {{kMenuLevel, "menu_load_ms"}, {kMatchLevel, "match_load_ms"}};
    int programs = 0, setups = 0;
    for (const auto& load : loads)
    {
        // The frame after which the level is first the loaded one.
        const size_t frame = size_t(std::find(levels.begin(), levels.end(), load.first) - levels.begin());
        if (frame == levels.size())
        {
            state.SkipWithError("a level did not load");
            return;
        }
        state.counters[std::string("cold_") + load.second] = LeastSceneFrames(runs.cold)[frame];
        state.counters[std::string("warm_") + load.second] = LeastSceneFrames(runs.warm)[frame];
        const DriverCode& code = runs.warmCode[int(frame) + 1];
        programs += code.programs;
        setups += code.setups;
    }
    state.counters["warm_load_programs"] = programs;
    state.counters["warm_load_setups"] = setups;
    state.counters["warm_fills"] = runs.fills;
}
BENCHMARK(LoadFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

// The showcase's first frame, its first picture, in the main thread's time cold: 0.995 s when the
// level's drawing was readied, all of it, in the start-up before that frame.
const double kShowcaseFirstFrameBound = 1000.0;

// ShowcaseHitches: the showcase from start-up, typed into and clicked as Tools/frame-instructions
// plays it, its SunsetDimmer turning the fog on at 2 s; three runs cold and three warm, each frame
// at its least. Counters: the start-up, which loads the scene and readies its drawing (startup_ms,
// at its least), the first frame (first_ms; cold against its bound, cold_first_bound_ms), the
// median frame after it (ordinary_ms), the largest (worst_ms, its frame worst_frame) and its ratio
// to the median (worst_ratio, bound 3), and the frames after the first that generated driver code
// (code_frames).
void ShowcaseHitches(benchmark::State& state)
{
    const std::string folder = MakeTestFolder("showcase-hitches");
    SceneRuns runs;
    bool played = false;
    for (auto _ : state)
        played = PlayScene("showcase", folder, runs);
    if (!played)
    {
        state.SkipWithError("a child run failed, or the runs played different frames");
        return;
    }
    const std::pair<const char*, const std::vector<SceneRun>*> kinds[] = {{"cold_", &runs.cold}, {"warm_", &runs.warm}};
    for (const auto& kind : kinds)
    {
        const std::vector<double> least = LeastSceneFrames(*kind.second);
        const std::vector<double> play(least.begin() + 1, least.end());
        const size_t worst = size_t(std::max_element(play.begin(), play.end()) - play.begin());
        const double ordinary = Percentile(play, 0.5);
        const std::string prefix = kind.first;
        double startup = kind.second->front().startup;
        for (const SceneRun& run : *kind.second)
            startup = std::min(startup, run.startup);
        state.counters[prefix + "startup_ms"] = startup;
        state.counters[prefix + "first_ms"] = least[0];
        state.counters[prefix + "ordinary_ms"] = ordinary;
        state.counters[prefix + "worst_ms"] = play[worst];
        state.counters[prefix + "worst_frame"] = double(worst + 2);
        state.counters[prefix + "worst_ratio"] = play[worst] / ordinary;
        const std::map<int, DriverCode>& code = kind.second == &runs.cold ? runs.coldCode : runs.warmCode;
        int frames = 0;
        for (const auto& frame : code)
            frames += frame.first > 1 && frame.second.programs + frame.second.setups > 0 ? 1 : 0;
        state.counters[prefix + "code_frames"] = frames;
    }
    state.counters["cold_first_bound_ms"] = kShowcaseFirstFrameBound;
    state.counters["warm_fills"] = runs.fills;
}
BENCHMARK(ShowcaseHitches)->Iterations(1)->Unit(benchmark::kMillisecond);
}
