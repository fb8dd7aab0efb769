// Start-up to the first frame, each run a fresh process: the headless player
// on the sample bundle with --frames=1, against the bare EGL start (display,
// context, one buffer of the same size, one clear). Wall-clock time per start,
// both in one run; the ratio of the two medians is the figure.
//
//   bench_startup --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
// Runs a program with its output thrown away; answers its exit status (-1
// when it could not start or did not exit normally).
int RunQuietly(const std::vector<std::string>& args)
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
    int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

void BM_PlayerFirstFrame(benchmark::State& state)
{
    char pattern[] = "/tmp/orvex-bench-startup-XXXXXX";
    const char* home = mkdtemp(pattern);
    if (home == nullptr)
    {
        state.SkipWithError("no temporary home folder");
        return;
    }
    const std::vector<std::string> args = {ORVEX_PLAYER_PATH, "--headless", "--frames=1",
                                           std::string("--bundle=") + ORVEX_BUNDLE_DIR, std::string("--home=") + home};
    for (auto _ : state)
    {
        if (RunQuietly(args) != 0)
        {
            state.SkipWithError("the player did not start and end cleanly");
            break;
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}

void RunBare(benchmark::State& state, const std::vector<std::string>& args)
{
    for (auto _ : state)
    {
        if (RunQuietly(args) != 0)
        {
            state.SkipWithError("the bare EGL start failed");
            break;
        }
    }
}

void BM_BareEglFirstClear(benchmark::State& state)
{
    RunBare(state, {ORVEX_BARE_EGL_PATH, "2"});
}

// The same with the multisampled buffer resolved into a plain one, as the
// player's presented frame is: the figure that shows what is left to the
// player's own start.
void BM_BareEglFirstClearAndResolve(benchmark::State& state)
{
    RunBare(state, {ORVEX_BARE_EGL_PATH, "2", "resolve"});
}
} // namespace

BENCHMARK(BM_PlayerFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BareEglFirstClear)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BareEglFirstClearAndResolve)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    // Both starts render with the software rasterizer, as the tests do.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
