// Battle runs and the save slot through the player, killed with SIGKILL: on
// the battle run bundle and its savegen slot (tests/support/game/
// BattleLaneSlots.h) the four lanes fight at speed 3. Killed while they
// fight, before any save, the slot on disk is the previous complete save,
// byte for byte. Saved from the pause menu (the battle view closed first)
// and then killed, the slot holds the runs' results; a restart that
// continues it and saves again at once keeps the members' levels and
// experience, the loot counts, the area rows (run counters, kinds found,
// opponents met), the bestiary rows and the money.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/BuildTreePath.h"
#include "tests/support/game/BattleLaneSlots.h"

extern char** environ;

namespace
{
namespace fs = std::filesystem;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// Starts the player on the script with no frame limit (its loads in
// lockstep, so the taps at fixed ticks find their screens on a busy machine),
// waits until `done` answers true (at most ten minutes), kills it with
// SIGKILL and returns its log; empty when the player ended first or `done`
// never came. The log is
// written in blocks while the player runs, so a line is only a sign of
// progress; a save is seen in its file.
std::string PlayUntilKilled(const std::string& root, const std::string& home, const std::string& name,
                            const std::string& script, const std::function<bool(const std::string& log)>& done)
{
    std::ofstream(root + "/" + name + ".script") << script;
    const std::string log = root + "/" + name + ".log";
    const std::string command = std::string("exec '") + ORVEX_PLAYER_PATH + "' --headless --bundle='" + root +
                                "/bundle' --home='" + home + "' --script='" + root + "/" + name +
                                ".script' --lockstep-loading -randomSeed 1234 > '" + log + "' 2>&1";
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return "";
    bool heard = false;
    for (int waited = 0; waited < 6000 && !heard; ++waited)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        heard = done(ReadFile(log));
        if (!heard && ::waitpid(pid, nullptr, WNOHANG) == pid)
            return "";
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!heard || !WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
        return "";
    return ReadFile(log) + " ";
}

// The record's fields as gamedatadump prints them, by name (a field's text
// runs to the next field at its indent).
std::map<std::string, std::string> Dump(const std::string& root, const std::string& slot)
{
    const std::string out = root + "/dump.txt";
    std::map<std::string, std::string> fields;
    if (std::system(("'" + std::string(ORVEX_GAMEDATADUMP_PATH) + "' '" + slot + "' > '" + out + "' 2>&1").c_str()) !=
        0)
        return fields;
    std::istringstream in(ReadFile(out));
    std::string name;
    for (std::string line; std::getline(in, line);)
    {
        if (line.size() > 2 && line[0] == ' ' && line[1] == ' ' && line[2] != ' ' && line[2] != '}')
            name = line.substr(2, line.find(' ', 2) - 2);
        if (!name.empty())
            fields[name] += line + "\n";
    }
    return fields;
}

// What the runs change and the save must keep: loot counts, the area rows,
// the member rows (levels and growth), the two bestiary tables, the money.
const char* const kKept[] = {"counts1002", "state40", "state60", "state300a", "state300b", "money"};

// The title's Start, slot 0's Play, speed 3, then the driver's key starts
// the lanes (areas 0, 1, 32 and 4).
constexpr const char* kFight = "300 touch down 0 333 211\n302 touch up 0 333 211\n"
                               "340 touch down 0 348 120\n342 touch up 0 348 120\n"
                               "470 key press 3\n"
                               "480 key press k\n";
// The battle view closed when it is open (the "b" key), the pause button
// (590, 26 in view points) and the pause menu's Save (333, 140).
std::string PauseAndSave(int tick, bool closeView)
{
    return (closeView ? std::to_string(tick - 20) + " key press b\n" : std::string()) + std::to_string(tick) +
           " touch down 0 590 26\n" + std::to_string(tick + 2) + " touch up 0 590 26\n" + std::to_string(tick + 20) +
           " touch down 0 333 140\n" + std::to_string(tick + 22) + " touch up 0 333 140\n";
}

TEST(BattleSaveRun, AKillKeepsThePreviousCompleteSaveOrThePauseMenusSaveOfTheRuns)
{
    const std::string root = (fs::temp_directory_path() / ("orvex-battle-save-" + std::to_string(::getpid()))).string();
    fs::remove_all(root);
    fs::create_directories(root);
    fs::copy(ORVEX_BATTLE_RUN_BUNDLE_DIR, root + "/bundle", fs::copy_options::recursive);
    std::ofstream(root + "/slots.json") << gametest::BattleLaneSlots();
    const std::string home = root + "/home", slot = home + "/AppGroups/group.orvex.sample/save0";
    auto fresh = [&]
    {
        fs::remove_all(home);
        return std::system(("'" + std::string(ORVEX_SAVEGEN_PATH) + "' '" + root + "/slots.json' '" + home +
                            "/AppGroups/group.orvex.sample' > /dev/null")
                               .c_str()) == 0;
    };

    // Killed while the lanes fight, ten trace lines after they started: the
    // slot is the save it started from.
    ASSERT_TRUE(fresh());
    const std::string before = ReadFile(slot);
    const std::string fought = PlayUntilKilled(
        root, home, "fight", kFight, [](const std::string& log) { return Count(log, "battle trace ") >= 10; });
    ASSERT_FALSE(fought.empty()) << ReadFile(root + "/fight.log");
    EXPECT_NE(fought.find("lane 3 member 4 area 4 started"), std::string::npos) << fought;
    EXPECT_EQ(ReadFile(slot), before);

    // Saved from the pause menu 7 s after the lanes started (21 s of game
    // time: encounters met, blows and drops), then killed once the slot is
    // in place: it holds the runs.
    ASSERT_TRUE(fresh());
    const std::map<std::string, std::string> fixture = Dump(root, slot);
    // The slot file is replaced whole once a save is in place. While a save
    // writes, the old file is its backup and the slot has no file: that is
    // not yet the new save (a save is never empty; a missing file reads so).
    auto savedAnew = [&](const std::string& old)
    {
        return [&, old](const std::string&)
        {
            const std::string now = ReadFile(slot);
            return !now.empty() && now != old;
        };
    };
    ASSERT_TRUE(fixture.count("state60")) << ReadFile(root + "/dump.txt");
    const std::string saved =
        PlayUntilKilled(root, home, "save", std::string(kFight) + PauseAndSave(900, true), savedAnew(ReadFile(slot)));
    ASSERT_FALSE(saved.empty()) << ReadFile(root + "/save.log");
    EXPECT_EQ(saved.find("Exception: "), std::string::npos) << saved;
    const std::map<std::string, std::string> afterRuns = Dump(root, slot);
    std::string changed;
    for (const char* field : kKept)
    {
        ASSERT_TRUE(afterRuns.count(field)) << field << "\n" << ReadFile(root + "/dump.txt");
        if (afterRuns.at(field) != fixture.at(field))
            changed += std::string(changed.empty() ? "" : " ") + field;
    }
    RecordProperty("changedByTheRuns", changed);
    // The areas counted the opponents met.
    EXPECT_NE(afterRuns.at("state40"), fixture.at("state40")) << "changed: " << changed;

    // Restarted on that slot, continued and saved again at once, then
    // killed: everything the runs left is there.
    const std::string continued = PlayUntilKilled(
        root, home, "restart",
        "300 touch down 0 333 211\n302 touch up 0 333 211\n340 touch down 0 348 120\n342 touch up 0 348 120\n" +
            PauseAndSave(560, false),
        savedAnew(ReadFile(slot)));
    ASSERT_FALSE(continued.empty()) << ReadFile(root + "/restart.log");
    const std::map<std::string, std::string> restarted = Dump(root, slot);
    for (const char* field : kKept)
        EXPECT_EQ(restarted.count(field) ? restarted.at(field) : "", afterRuns.at(field)) << field;
    fs::remove_all(root);
}
} // namespace
