// What the scripts' metadata check adds to start-up: the whole check (read,
// parse, describe the compiled registry, compare) and its parts, against the
// plain read of the same file that start-up would do anyway to load it.

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/datagen/GlobalMetadataWriter.h"
#include "zaltro/global_metadata.h"

namespace
{
// The path also lives in a plain buffer that is never destroyed: the removal
// at exit runs after the string's destructor, since it is registered while the
// string is still being built.
char s_MetadataPathAtExit[128];

void RemoveMetadataFile()
{
    if (s_MetadataPathAtExit[0] != '\0')
        std::remove(s_MetadataPathAtExit);
}

const std::string& MetadataPath()
{
    static const std::string path = []
    {
        std::string p = "/tmp/orvex-bench-metadata-" + std::to_string(getpid()) + ".dat";
        // Written by a child, so that no class record of this process is
        // completed before the first check measures it.
        std::fflush(nullptr);
        pid_t child = fork();
        if (child == 0)
        {
            std::string error;
            _exit(WriteGlobalMetadataFile(p, error) ? 0 : 1);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            std::fprintf(stderr, "cannot write %s\n", p.c_str());
            std::exit(1);
        }
        std::snprintf(s_MetadataPathAtExit, sizeof s_MetadataPathAtExit, "%s", p.c_str());
        std::atexit(RemoveMetadataFile);
        return p;
    }();
    return path;
}

std::vector<uint8_t> ReadWhole(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb"))
    {
        uint8_t chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + n);
        std::fclose(f);
    }
    return bytes;
}

// The first check of a process also completes every class record; runs once,
// before anything else in this program builds a class. One repetition only,
// whatever --benchmark_repetitions says: later repetitions would not be first
// checks, and their median would hide the one figure this case exists for.
void BM_StartupCheckFirstInProcess(benchmark::State& state)
{
    const std::string& path = MetadataPath();
    for (auto _ : state)
        benchmark::DoNotOptimize(zaltro::CheckGlobalMetadataFile(path));
}
BENCHMARK(BM_StartupCheckFirstInProcess)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMicrosecond);

// The peer: reading the file's bytes, nothing more.
void BM_PlainFileRead(benchmark::State& state)
{
    const std::string& path = MetadataPath();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadWhole(path));
    state.counters["bytes"] = static_cast<double>(ReadWhole(path).size());
}
BENCHMARK(BM_PlainFileRead)->Unit(benchmark::kMicrosecond);

void BM_StartupCheck(benchmark::State& state)
{
    const std::string& path = MetadataPath();
    for (auto _ : state)
    {
        std::string failure = zaltro::CheckGlobalMetadataFile(path);
        if (!failure.empty())
            state.SkipWithError(failure.c_str());
        benchmark::DoNotOptimize(failure);
    }
    state.counters["classes"] = static_cast<double>(zaltro::DescribeCompiledRegistry().classes.size());
}
BENCHMARK(BM_StartupCheck)->Unit(benchmark::kMicrosecond);

void BM_ParseOnly(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = ReadWhole(MetadataPath());
    for (auto _ : state)
    {
        zaltro::MetadataDump dump;
        std::string error;
        benchmark::DoNotOptimize(zaltro::ReadGlobalMetadata(bytes.data(), bytes.size(), dump, error));
    }
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMicrosecond);

void BM_DescribeRegistry(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(zaltro::DescribeCompiledRegistry());
}
BENCHMARK(BM_DescribeRegistry)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
