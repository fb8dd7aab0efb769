// Start-up to the first frame, each run a fresh process: the headless player
// on the sample bundle with --frames=1 (one display-link tick: the game
// view's frame rendered without presenting, its first presented frame, then
// the tick's own frame), against the bare EGL start (display,
// context, colour and depth buffers of the same size, one clear). Wall-clock time per start,
// both in one run; the ratio of the two medians is the figure.
//
//   bench_startup --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// The driver keeps compiled shaders in an on-disk cache. A start that finds
// its programs there skips most of the compiler's work, one that does not
// spends most of its time in it (four to five times as long for the player;
// the bare start has no programs of its own), so a figure taken against whatever cache the machine
// happens to hold moves with the machine's history. Every start here uses a
// cache folder of the benchmark's own: the warm pairs fill it with one
// untimed start of each program before timing (a start as a user sees it
// after the first launch), and the cold pairs turn the cache off for both
// programs (the first launch after an install or a driver update). The
// player's home folder is the benchmark's own too, written by that untimed
// start, so every timed start finds the same preferences.
#include <benchmark/benchmark.h>

#include "tests/support/BuildTreePath.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
enum class ShaderCache
{
    Warm,
    Off,
};

// The benchmark's scratch folders, made on first use and removed at exit.
struct Scratch
{
    std::string home;
    std::string shaderCache;
    bool ok = false;

    Scratch()
    {
        char homePattern[] = "/tmp/orvex-bench-startup-home-XXXXXX";
        char cachePattern[] = "/tmp/orvex-bench-startup-shaders-XXXXXX";
        const char* h = mkdtemp(homePattern);
        const char* c = mkdtemp(cachePattern);
        if (h)
            home = h;
        if (c)
            shaderCache = c;
        ok = h && c;
    }
    ~Scratch()
    {
        std::error_code ignored;
        if (!home.empty())
            std::filesystem::remove_all(home, ignored);
        if (!shaderCache.empty())
            std::filesystem::remove_all(shaderCache, ignored);
    }
};

Scratch& GetScratch()
{
    static Scratch scratch;
    return scratch;
}

// The environment of this process with the shader cache settings replaced.
std::vector<std::string> EnvironmentFor(ShaderCache cache)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "MESA_SHADER_CACHE_", 18) != 0 && std::strncmp(*e, "MESA_GLSL_CACHE_", 16) != 0)
            env.emplace_back(*e);
    env.push_back("MESA_SHADER_CACHE_DIR=" + GetScratch().shaderCache);
    env.emplace_back(cache == ShaderCache::Off ? "MESA_SHADER_CACHE_DISABLE=true" : "MESA_SHADER_CACHE_DISABLE=false");
    return env;
}

// Runs a program with its output thrown away; answers its exit status (-1
// when it could not start or did not exit normally).
int RunQuietly(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::vector<std::string> PlayerArguments()
{
    return {ORVEX_PLAYER_PATH, "--headless", "--frames=1", std::string("--bundle=") + ORVEX_BUNDLE_DIR,
            std::string("--home=") + GetScratch().home};
}

void RunStarts(benchmark::State& state, const std::vector<std::string>& args, ShaderCache cache)
{
    if (!GetScratch().ok)
    {
        state.SkipWithError("no scratch folders");
        return;
    }
    const std::vector<std::string> env = EnvironmentFor(cache);
    // Untimed: fills the shader cache (when on) and the home folder, and
    // brings the program's files into memory.
    if (RunQuietly(args, env) != 0)
    {
        state.SkipWithError("the program did not start and end cleanly");
        return;
    }
    for (auto _ : state)
    {
        if (RunQuietly(args, env) != 0)
        {
            state.SkipWithError("the program did not start and end cleanly");
            break;
        }
    }
}

void BM_PlayerFirstFrame(benchmark::State& state)
{
    RunStarts(state, PlayerArguments(), ShaderCache::Warm);
}

void BM_BareEglFirstClear(benchmark::State& state)
{
    RunStarts(state, {ORVEX_BARE_EGL_PATH, "2"}, ShaderCache::Warm);
}

// The same with the multisampled buffer resolved into a plain one, as the
// player's presented frame is: the figure that shows what is left to the
// player's own start.
void BM_BareEglFirstClearAndResolve(benchmark::State& state)
{
    RunStarts(state, {ORVEX_BARE_EGL_PATH, "2", "resolve"}, ShaderCache::Warm);
}

// Both again with no shader cache: every program compiled at start.
void BM_PlayerFirstFrameNoShaderCache(benchmark::State& state)
{
    RunStarts(state, PlayerArguments(), ShaderCache::Off);
}

void BM_BareEglFirstClearNoShaderCache(benchmark::State& state)
{
    RunStarts(state, {ORVEX_BARE_EGL_PATH, "2"}, ShaderCache::Off);
}
} // namespace

BENCHMARK(BM_PlayerFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_BareEglFirstClear)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_BareEglFirstClearAndResolve)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PlayerFirstFrameNoShaderCache)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BareEglFirstClearNoShaderCache)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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
