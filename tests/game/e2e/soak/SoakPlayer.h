#pragma once
// The soak player: a seeded player who taps everything. From an empty home
// it runs the headless player on the game's soak bundle
// (data/GameSoakBundle.json) again and again on the same home, each run
// ("segment") with an input script of its own drawn from the seed: taps on
// what the screen shows (the probe's board lists, tests/scripts/SoakProbe.h)
// with taps anywhere between, workers dragged onto workshops and gates,
// Escape, the speed keys and the save key, every menu-bar window opened and
// closed, Pause -> Title -> Play, and each segment ends by a SIGKILL at a
// drawn tick, by Save -> Quit from the pause menu, or by the frame limit.
// The segments go on until the game time asked for has passed. The checker
// reads the probe's lines and fails, naming the seed, the segment and the
// frame, on: an exception or an error in the log; a dispatch that stands at
// one place or stays out past its bounds; a screen whose buttons took taps
// for ten seconds without anything shown changing while nothing loads;
// money that rises without the log line or message the game gives for it,
// or falls without a tap of the player's; a restart after a kill whose slot
// is not the last slot written; and a row's text lost after Title -> Play.
#include <cstdint>
#include <string>
#include <vector>

namespace soak
{
struct Options
{
    std::string player, bundle;
    // The folder of the run (the home, the bundle's copy the run plays on,
    // the scripts and the logs); emptied first.
    std::string root;
    uint32_t seed = 1;
    // Game time to play (the game's clock, which the speed keys run faster).
    double gameSeconds = 1200;
    // A bound on the display-link ticks of all segments, so a game that
    // never gets on ends the soak too (it then counts as a fault).
    int64_t maxTicks = 60000;
    bool keepLogs = false;
    // The device the player pretends to be ("" its default).
    std::string device;
    // The player draws only every drawEvery-th frame: the checker reads the
    // live scene through the probe, not pixels, and drawing is most of a
    // frame's cost in the software rasteriser. Every frame still updates,
    // lays out and takes its input.
    int drawEvery = 8;
};

struct Fault
{
    int segment = 0;
    int frame = 0;
    std::string what;
    std::vector<std::string> lines; // the log's lines about it
};

struct Report
{
    uint32_t seed = 0;
    double gameSeconds = 0;
    int64_t ticks = 0;
    int segments = 0, taps = 0, tapsOnButtons = 0, drags = 0, keys = 0, kills = 0, quits = 0, restarts = 0,
        titlePlays = 0, saves = 0;
    std::vector<Fault> faults;
    // Faults of the known list (KnownFault), kept apart from the others.
    std::vector<Fault> known;
    // "seed 7: 1234.5 s of game time in 40213 ticks, ..." and a line a fault.
    std::string Text() const;
};

// One segment's script: its actions from `tick0` on for `ticks` ticks, and
// how it ends (0 the frame limit, 1 a kill, 2 Save -> Quit).
struct Segment
{
    std::string script;
    int64_t ticks = 0;
    int ending = 0;
    int drags = 0, keys = 0, titlePlays = 0;
};
Segment Generate(uint32_t seed, int segment);

// Judges one segment's log (the probe's lines); `carry` holds what the next
// segment's judgement needs (the last slot written, a kill).
struct Carry
{
    std::string lastSlotHash, lastSlotPath;
    bool savingAfterHash = false; // a save line came after the last hash
    bool killed = false;
    bool deletedSince = false;
};
void Judge(const std::string& log, int segment, Carry* carry, Report* report);

Report Run(const Options& options);

// The faults the soak finds that are known and not yet mended, each with
// the issue item it belongs to ("" for any other fault): the test reports
// them apart and fails on every other.
std::string KnownFault(const Fault& fault);
// Moves the report's known faults to `known`.
void SetKnownApart(Report* report);
} // namespace soak
