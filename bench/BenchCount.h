#pragma once
// Benchmarks that measure a cost against a count read the count from the
// command line (--count=N, removed before the benchmark library parses the
// rest), so that scaling is measured without recompiling.
#include <cstdlib>
#include <cstring>

namespace bench
{
inline long TakeCountArgument(int& argc, char** argv, long fallback)
{
    long count = fallback;
    int out = 1;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp(argv[i], "--count=", 8) == 0)
        {
            char* end = nullptr;
            long value = std::strtol(argv[i] + 8, &end, 10);
            if (end != argv[i] + 8 && *end == '\0' && value > 0 && value <= 100000000)
                count = value;
            continue;
        }
        argv[out++] = argv[i];
    }
    argc = out;
    argv[argc] = nullptr;
    return count;
}
} // namespace bench

// Defines main: takes --count=N into `variable`, then runs the benchmarks.
#define ORVEX_BENCHMARK_MAIN_WITH_COUNT(variable)                                                                      \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        variable = static_cast<decltype(variable)>(bench::TakeCountArgument(argc, argv, variable));                    \
        benchmark::Initialize(&argc, argv);                                                                            \
        if (benchmark::ReportUnrecognizedArguments(argc, argv))                                                        \
            return 1;                                                                                                  \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }
