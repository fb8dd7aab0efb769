// The game's start, each run a fresh headless player process, in one run:
//
// - BM_SampleFirstFrame: the player on the sample bundle to its first frame
//   (--frames=1), the reference of the start.
// - BM_GameFirstFrame: the game bundle to its first frame (the start-up
//   scene).
// - BM_GameTitleMenu: the game bundle to the title menu's first interactive
//   frame (presented frame 92: the start-up scene's 1 s and the menu's 2 s
//   after the title starts, in language 0). Those three seconds are fixed
//   waits of the game, rendered frame by frame on the virtual clock; what a
//   title frame costs is (BM_GameTitleIdle - BM_GameTitleMenu) / 69, the
//   frames from 92 to 161 of the idle title, so the title without its waits
//   is BM_GameTitleMenu - 91 of them, compared with BM_SampleFirstFrame.
// - BM_GameSceneLoad: a saved slot continued from the title (Start, Play) to
//   the game scene standing (frame 161); less BM_GameTitleIdle, the same run
//   without the touches, it is the load behind the loading screen.
// - BM_PlainReads: reading the game scene's files (the level, the shared
//   assets, the resources) and the master-data cache, the peer of the load.
//
//   bench_gamestart --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
//
// Every game run uses a copy of the bundle of the benchmark's own with the
// master-data cache already written (a start after the first launch) and a
// home of its own, written by one untimed start.
#include <benchmark/benchmark.h>

#include "tests/support/BuildTreePath.h"
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
namespace fs = std::filesystem;

struct Scratch
{
    std::string root;
    bool ok = false;
    Scratch()
    {
        char pattern[] = "/tmp/orvex-bench-gamestart-XXXXXX";
        const char* r = mkdtemp(pattern);
        if (!r)
            return;
        root = r;
        std::error_code error;
        fs::copy(ORVEX_GAME_BUNDLE_DIR, root + "/bundle", fs::copy_options::recursive, error);
        std::ofstream(root + "/slots.json")
            << R"({"slots": [{"slot": 0, "slotLabel": "Ada", "valueE": 1, "money": 500, "storyStep": 12}]})";
        std::ofstream(root + "/continue.txt") << "100 touch down 0 333 211\n102 touch up 0 333 211\n"
                                                 "130 touch down 0 348 120\n132 touch up 0 348 120\n";
        ok = !error && std::system(("'" + std::string(ORVEX_SAVEGEN_PATH) + "' '" + root + "/slots.json' '" + root +
                                    "/home/AppGroups/group.orvex.sample' > /dev/null")
                                       .c_str()) == 0;
    }
    ~Scratch()
    {
        std::error_code ignored;
        if (!root.empty())
            fs::remove_all(root, ignored);
    }
};

Scratch& S()
{
    static Scratch scratch;
    return scratch;
}

bool Spawn(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return started == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool Game(int frames, bool continueSaved)
{
    std::vector<std::string> args = {ORVEX_PLAYER_PATH, "--headless", "--bundle=" + S().root + "/bundle",
                                     "--home=" + S().root + "/home", "--frames=" + std::to_string(frames)};
    if (continueSaved)
        args.push_back("--script=" + S().root + "/continue.txt");
    return Spawn(args);
}

void Warm()
{
    static const bool warmed = S().ok && Game(100, false) &&
                               Spawn({ORVEX_PLAYER_PATH, "--headless", "--bundle=" + std::string(ORVEX_BUNDLE_DIR),
                                      "--home=" + S().root + "/sample", "--frames=1"});
    (void)warmed;
}

void Runs(benchmark::State& state, const std::function<bool()>& run)
{
    Warm();
    if (!S().ok)
    {
        state.SkipWithError("no scratch folder, bundle copy or saved slot");
        return;
    }
    for (auto _ : state)
        if (!run())
        {
            state.SkipWithError("the player failed");
            return;
        }
}

void BM_SampleFirstFrame(benchmark::State& state)
{
    Runs(state,
         []
         {
             return Spawn({ORVEX_PLAYER_PATH, "--headless", "--bundle=" + std::string(ORVEX_BUNDLE_DIR),
                           "--home=" + S().root + "/sample", "--frames=1"});
         });
}
void BM_GameFirstFrame(benchmark::State& state)
{
    Runs(state, [] { return Game(1, false); });
}
void BM_GameTitleMenu(benchmark::State& state)
{
    Runs(state, [] { return Game(92, false); });
}
void BM_GameTitleIdle(benchmark::State& state)
{
    Runs(state, [] { return Game(161, false); });
}
void BM_GameSceneLoad(benchmark::State& state)
{
    Runs(state, [] { return Game(161, true); });
}
void BM_PlainReads(benchmark::State& state)
{
    Warm();
    const std::string data = S().root + "/bundle/Data/";
    const std::vector<std::string> files = {"level3", "sharedassets1.assets", "sharedassets0.assets",
                                            "globalgamemanagers.assets", "Raw/master.cache"};
    for (auto _ : state)
    {
        size_t total = 0;
        for (const std::string& f : files)
        {
            std::ifstream in(data + f, std::ios::binary);
            std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            total += bytes.size();
        }
        benchmark::DoNotOptimize(total);
    }
}
} // namespace

BENCHMARK(BM_SampleFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_GameFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_GameTitleMenu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_GameTitleIdle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_GameSceneLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PlainReads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
