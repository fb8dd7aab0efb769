#pragma once
// Benchmarks that measure a cost against a count read the count from the
// command line (--count=N, removed before the benchmark library parses the
// rest), so that scaling is measured without recompiling. A count that is not
// a number from 1 to 100,000,000 gives -1: the program says so and stops
// rather than measure another count than the one asked for.
#include <cstdio>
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
            bool valid = end != argv[i] + 8 && *end == '\0' && value > 0 && value <= 100000000;
            if (count != -1)
                count = valid ? value : -1;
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
        long count = bench::TakeCountArgument(argc, argv, variable);                                                   \
        if (count < 0)                                                                                                 \
        {                                                                                                              \
            std::fprintf(stderr, "--count takes a number from 1 to 100000000\n");                                      \
            return 1;                                                                                                  \
        }                                                                                                              \
        variable = static_cast<decltype(variable)>(count);                                                             \
        benchmark::Initialize(&argc, argv);                                                                            \
        if (benchmark::ReportUnrecognizedArguments(argc, argv))                                                        \
            return 1;                                                                                                  \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }
