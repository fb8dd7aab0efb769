// The soak player as a tool (scripts/soak-player): seeds given, the game
// time each plays, and a report of what each did and found.
//   soak_player PLAYER BUNDLE ROOT GAME-SECONDS MAX-TICKS SEED...
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/game/e2e/soak/SoakPlayer.h"

// Plays the given seeds one after another, all with the same time and tick limits, and prints each
// report as its run ends. The reports' numbers are summed for one closing line. The exit status is
// 2 for bad arguments, 1 when the fault sum is above zero and 0 otherwise; the known list's sum
// does not affect it.
int main(int argc, char** argv)
{
    if (argc < 7)
    {
        std::fprintf(stderr, "usage: %s PLAYER BUNDLE ROOT GAME-SECONDS MAX-TICKS SEED...\n", argv[0]);
        return 2;
    }
    const double seconds = std::strtod(argv[4], nullptr);
    const long long maxTicks = std::strtoll(argv[5], nullptr, 10);
    // The negated test also refuses NaN, which strtod can return; text without a number parses as
    // 0 and fails here too.
    if (!(seconds > 0 && seconds < 1e6) || maxTicks <= 0 || maxTicks > 100000000)
    {
        std::fprintf(stderr, "bad game seconds or tick limit\n");
        return 2;
    }
    int faults = 0, known = 0;
    double gameTime = 0;
    long long ticks = 0;
    int taps = 0, restarts = 0, kills = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 6; i < argc; ++i)
    {
        soak::Options o;
        o.player = argv[1];
        o.bundle = argv[2];
        o.seed = uint32_t(std::strtoul(argv[i], nullptr, 10));
        // Named from the parsed number, so the arguments 7 and 07 share seed-7.
        o.root = std::string(argv[3]) + "/seed-" + std::to_string(o.seed);
        o.gameSeconds = seconds;
        o.maxTicks = maxTicks;
        o.keepLogs = true;
        soak::Report r = soak::Run(o);
        soak::SetKnownApart(&r);
        std::printf("%s", r.Text().c_str());
        std::fflush(stdout);
        faults += int(r.faults.size());
        known += int(r.known.size());
        gameTime += r.gameSeconds;
        ticks += r.ticks;
        taps += r.taps;
        restarts += r.restarts;
        kills += r.kills;
    }
    // Covers only children that have ended and been waited for, so it has to follow the loop.
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    const double cpu = double(children.ru_utime.tv_sec + children.ru_stime.tv_sec) +
                       double(children.ru_utime.tv_usec + children.ru_stime.tv_usec) / 1e6;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("total: %d seeds, %.1f s of game time (%.1f min) in %lld ticks, %d taps, %d restarts, %d kills, "
                "%d faults (and %d of the known list); %.0f CPU-s, %.0f s wall\n",
                argc - 6, gameTime, gameTime / 60.0, ticks, taps, restarts, kills, faults, known, cpu, wall);
    return faults == 0 ? 0 : 1;
}
