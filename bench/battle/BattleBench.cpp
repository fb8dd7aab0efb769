// The battle view over the game scene: four lanes fighting at speed 3 against
// the same scene with the battle view closed, each run a fresh headless
// player process on the game bundle with the battle runs' test driver
// (tests/game/e2e/battle), the savegen slot of the battle run test, and a
// fixed seed (-randomSeed and the driver's own). The player's --frame-times
// file gives each tick's main-thread time and the managed collector's pauses
// in it. In one run:
//
// - BM_FightingLanes: the driver starts the four lanes (areas 0, 1, 32 and
//   4) with the battle view open; the frames of the window measured.
// - BM_FightingViewClosed: the same, the battle view closed again at once
//   (the "b" key): the lanes fight behind the field.
// - BM_ClosedViewIdle: the same scene, no lanes started, the view closed.
// - BM_CollectionAfterTenMinutes: the lanes fighting for ten minutes of game
//   time (200 s at speed 3), then the pauses of the collections in the last
//   minute of game time, among them the forced one the periodic collector
//   makes every 60 s of game time. Six thousand drawn ticks on the
//   software rasterizer take some minutes.
//
// Counters: median and 99th percentile of the measured ticks' main-thread
// time (ms), the median of the main thread's own CPU time in them (ms: far
// less sensitive to a busy machine), the collections and their longest pause
// (ms). The report ends with the ratios against the idle scene.
//
// With --in-window the runs open the player's window on $DISPLAY (an X
// server such as Xvfb) instead of running headless, and each run also gives
// the presents per second over its measured window, from the same file.
//
//   bench_battle [--window=TICKS] [--in-window] (default 600 ticks, twenty seconds)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/support/BuildTreePath.h"
#include "tests/support/game/BattleLaneSlots.h"

namespace
{
namespace fs = std::filesystem;

// The game scene stands by tick 480 after Start (300) and Play (340); the
// speed key comes first, then the driver's key. The window starts 120 ticks
// (4 s) after the lanes, when the members stand at their places. A tick is
// two 60 Hz refreshes, one frame of the game's 30.
constexpr int kStartTick = 480, kWindowStart = 600;
int g_Window = 600;
bool g_InWindow = false;

struct Tick
{
    int64_t wallNs = 0, collections = 0, pauseNs = 0, threadNs = 0, presents = 0, atNs = 0;
};

struct Scratch
{
    std::string root;
    bool ok = false;
    Scratch()
    {
        char pattern[] = "/tmp/orvex-bench-battle-XXXXXX";
        const char* r = mkdtemp(pattern);
        if (!r)
            return;
        root = r;
        std::error_code error;
        fs::copy(ORVEX_BATTLE_RUN_BUNDLE_DIR, root + "/bundle", fs::copy_options::recursive, error);
        std::ofstream(root + "/slots.json") << gametest::BattleLaneSlots();
        ok = !error;
    }
    ~Scratch()
    {
        std::error_code error;
        fs::remove_all(root, error);
    }
};

Scratch& TheScratch()
{
    static Scratch s;
    return s;
}

// One player run: a fresh home from the savegen slot, the script, and the
// frame times read back (index = tick).
std::vector<Tick> Play(const std::string& name, const std::string& script, int frames)
{
    Scratch& s = TheScratch();
    const std::string home = s.root + "/home-" + name, times = s.root + "/" + name + ".times";
    std::error_code error;
    fs::remove_all(home, error);
    const std::string gen = std::string("'") + ORVEX_SAVEGEN_PATH + "' '" + s.root + "/slots.json' '" + home +
                            "/AppGroups/group.orvex.sample' > /dev/null";
    if (std::system(gen.c_str()) != 0)
        return {};
    std::ofstream(s.root + "/" + name + ".script") << script;
    const std::string command =
        std::string("'") + ORVEX_PLAYER_PATH + (g_InWindow ? "' --window" : "' --headless") + " --bundle='" + s.root +
        "/bundle' --home='" + home + "' --frames=" + std::to_string(frames) + " --script='" + s.root + "/" + name +
        ".script' --frame-times='" + times + "' -randomSeed 1234 > '" + s.root + "/" + name + ".log' 2>&1";
    const int status = std::system(command.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    std::vector<Tick> ticks(size_t(frames) + 1);
    std::ifstream in(times);
    std::string header;
    std::getline(in, header);
    for (std::string line; std::getline(in, line);)
    {
        std::istringstream fields(line);
        int64_t tick = 0;
        Tick t;
        if (fields >> tick >> t.wallNs >> t.collections >> t.pauseNs >> t.threadNs >> t.presents >> t.atNs &&
            tick >= 0 && tick < int64_t(ticks.size()))
            ticks[size_t(tick)] = t;
    }
    return ticks;
}

std::string Script(bool lanes, bool closeView)
{
    std::string s = "300 touch down 0 333 211\n302 touch up 0 333 211\n" // the title's Start
                    "340 touch down 0 348 120\n342 touch up 0 348 120\n" // slot 0's Play
                    "470 key press 3\n";                                 // speed 3
    if (lanes)
        s += std::to_string(kStartTick) + " key press k\n"; // the driver starts the lanes, the view opens
    if (closeView)
        s += std::to_string(kStartTick + 10) + " key press b\n"; // the view closes, the lanes fight on
    return s;
}

struct Summary
{
    double medianMs = 0, p99Ms = 0, maxPauseMs = 0, medianThreadMs = 0, presentsPerSecond = 0;
    int64_t collections = 0;
};

Summary Summarise(const std::vector<Tick>& ticks, int from, int to)
{
    Summary s;
    std::vector<double> ms, threadMs;
    for (int i = from; i < to && i < int(ticks.size()); ++i)
    {
        ms.push_back(double(ticks[size_t(i)].wallNs) / 1e6);
        threadMs.push_back(double(ticks[size_t(i)].threadNs) / 1e6);
        s.collections += ticks[size_t(i)].collections;
        s.maxPauseMs = std::max(s.maxPauseMs, double(ticks[size_t(i)].pauseNs) / 1e6);
    }
    if (ms.empty())
        return s;
    const Tick& first = ticks[size_t(from)];
    const Tick& last = ticks[size_t(std::min(to, int(ticks.size())) - 1)];
    if (last.atNs > first.atNs)
        s.presentsPerSecond = double(last.presents - first.presents) * 1e9 / double(last.atNs - first.atNs);
    std::sort(ms.begin(), ms.end());
    std::sort(threadMs.begin(), threadMs.end());
    s.medianThreadMs = threadMs[threadMs.size() / 2];
    s.medianMs = ms[ms.size() / 2];
    s.p99Ms = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
    return s;
}

std::map<std::string, Summary>& Results()
{
    static std::map<std::string, Summary> r;
    return r;
}

void Report(benchmark::State& state, const std::string& name, const Summary& s)
{
    Results()[name] = s;
    state.counters["median_ms"] = s.medianMs;
    state.counters["p99_ms"] = s.p99Ms;
    state.counters["median_thread_ms"] = s.medianThreadMs;
    state.counters["collections"] = double(s.collections);
    state.counters["max_pause_ms"] = s.maxPauseMs;
    state.counters["presents_per_s"] = s.presentsPerSecond;
}

void RunWindow(benchmark::State& state, const std::string& name, bool lanes, bool closeView)
{
    if (!TheScratch().ok)
    {
        state.SkipWithError("cannot copy the battle run bundle");
        return;
    }
    std::vector<Tick> ticks;
    for (auto _ : state)
        ticks = Play(name, Script(lanes, closeView), kWindowStart + g_Window);
    if (ticks.empty())
    {
        state.SkipWithError("the player did not run");
        return;
    }
    Report(state, name, Summarise(ticks, kWindowStart, kWindowStart + g_Window));
}

void BM_FightingLanes(benchmark::State& state)
{
    RunWindow(state, "fighting", true, false);
}
void BM_FightingViewClosed(benchmark::State& state)
{
    RunWindow(state, "fighting-closed", true, true);
}
void BM_ClosedViewIdle(benchmark::State& state)
{
    RunWindow(state, "idle", false, false);
}

void BM_CollectionAfterTenMinutes(benchmark::State& state)
{
    if (!TheScratch().ok)
    {
        state.SkipWithError("cannot copy the battle run bundle");
        return;
    }
    // Ten minutes of game time at speed 3 are 200 s; a tick is two 60 Hz
    // refreshes (the game's 30 frames a second), so 6000 ticks, and the last
    // minute of game time is the last 600 of them.
    constexpr int kTen = 6000, kLastMinute = 600;
    std::vector<Tick> ticks;
    for (auto _ : state)
        ticks = Play("ten-minutes", Script(true, false), kStartTick + kTen);
    if (ticks.empty())
    {
        state.SkipWithError("the player did not run");
        return;
    }
    Summary s = Summarise(ticks, kStartTick + kTen - kLastMinute, kStartTick + kTen);
    Report(state, "ten-minutes", s);
    // Every collection of the last minute, by tick, for the report.
    for (int i = kStartTick + kTen - kLastMinute; i < kStartTick + kTen && i < int(ticks.size()); ++i)
        if (ticks[size_t(i)].collections > 0)
            std::printf("collection at tick %d: %lld, %.3f ms of pause, the tick %.3f ms\n", i,
                        static_cast<long long>(ticks[size_t(i)].collections), double(ticks[size_t(i)].pauseNs) / 1e6,
                        double(ticks[size_t(i)].wallNs) / 1e6);
}

BENCHMARK(BM_FightingLanes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FightingViewClosed)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClosedViewIdle)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectionAfterTenMinutes)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--window=", 9) == 0)
        {
            g_Window = std::max(60, std::atoi(argv[i] + 9));
            std::memmove(argv + i, argv + i + 1, sizeof(char*) * size_t(argc - i));
            --argc;
            --i;
        }
        else if (std::strcmp(argv[i], "--in-window") == 0)
        {
            g_InWindow = true;
            std::memmove(argv + i, argv + i + 1, sizeof(char*) * size_t(argc - i));
            --argc;
            --i;
        }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& r = Results();
    auto ratio = [&](const char* a, const char* b, double Summary::*field)
    {
        if (r.count(a) && r.count(b) && r.at(b).*field > 0)
            std::printf("%s / %s: %.2f\n", a, b, r.at(a).*field / r.at(b).*field);
    };
    ratio("fighting", "idle", &Summary::medianMs);
    ratio("fighting-closed", "idle", &Summary::medianMs);
    if (r.count("fighting"))
        std::printf("fighting p99: %.2f ms against a 60 Hz frame of 16.67 ms\n", r.at("fighting").p99Ms);
    if (r.count("ten-minutes"))
        std::printf("longest collection pause in the last minute after ten: %.3f ms against 8 ms\n",
                    r.at("ten-minutes").maxPauseMs);
    return 0;
}
