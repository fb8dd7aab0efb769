/*
 * Plays a game in seeded segments through the shell and judges what their logs say. Run loops over
 * segments: Generate writes an input script from the seed, std::system plays it, and Judge reads
 * the log into the Report. The segments share one home folder, so they must run in order, and a
 * Carry takes the slot state and a kill from one Judge call to the next. SetKnownApart and
 * Report::Text work on the finished report.
 */
#include "tests/game/e2e/soak/SoakPlayer.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace soak
{
namespace
{
// splitmix64: the same numbers on every machine and library.
struct Rng
{
    // The state is the whole generator, so helpers take the Rng by reference; a copy would repeat
    // the same draws.
    uint64_t state;
    uint64_t Next()
    {
        // The additions and multiplications wrap at 64 bits by design. Only the sum is kept in
        // state; the mixing below works on the copy z.
        uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // lo..hi, both included.
    int64_t In(int64_t lo, int64_t hi) { return lo + int64_t(Next() % uint64_t(hi - lo + 1)); }
    // The top 53 bits fit a double exactly, so the result lies in 0 <= u < 1 and a test such as u
    // < 0.33 holds for about 33% of draws.
    double Unit() { return double(Next() >> 11) / double(1ull << 53); }
};

// A place a dispatch may stand at (a fight, a gathering), and a whole run,
// in seconds of game time.
constexpr double kPlaceBound = 300, kRunBound = 2400;
// A screen that took no tap.
constexpr const char* kFaultPrefix = "fault ";

// Collects the script text, one "tick action" line per call. Lines stay in the order they were
// added, which need not be tick order: the kill line is added last with a tick that may lie far
// earlier.
struct Script
{
    std::ostringstream out;
    int64_t tick = 0;
    void Line(int64_t at, const std::string& what) { out << at << ' ' << what << '\n'; }
    // A tap on the point the board posts under the list's name.
    void Tap(int64_t at, const std::string& list, int64_t pick)
    {
        // The list name is quoted because the names hold spaces. The release follows two ticks
        // later, so a tap at 100 writes lines for 100 and 102.
        Line(at, "touch down 0 \"@" + list + "\" " + std::to_string(pick));
        Line(at + 2, "touch up 0 @ 0");
    }
    // Uses a list of its own for the button, "soak at " and the name, and takes its first entry,
    // so no random draw is spent.
    void Named(int64_t at, const std::string& name) { Tap(at, "soak at " + name, 0); }
};

// Start -> a slot's Play -> (a new game) a name, a figure, the companion,
// the opening's skip: the named steps of the road into the yard, each
// touching nothing where its button is not shown.
int64_t IntoTheYard(Script& s, Rng& rng, int64_t at, int rounds)
{
    // Drawn once for all rounds, so a second round aims at the same slot. Slot 0 comes up in 85%
    // of the calls, slots 1 and 2 in about 7.5% each.
    const std::string slot = "Slot Select " + std::to_string(rng.Unit() < 0.85 ? 0 : rng.In(1, 2));
    for (int round = 0; round < rounds; ++round)
    {
        // One round moves the clock on by 485 ticks: 335 up to the skip and 150 after it. Two
        // rounds from tick 60 therefore return 1030. A later round catches steps whose button was
        // not yet shown in the first.
        s.Named(at, "Start Button");
        s.Named(at += 45, slot);
        s.Named(at += 90, "Name Field");
        s.Line(at += 10, "key type \"Pip\"");
        s.Line(at += 10, "key done");
        s.Named(at += 20, "Name Confirm");
        s.Named(at += 40, "Hero Button " + std::to_string(rng.In(0, 1)));
        s.Named(at += 30, "Option Confirm");
        s.Named(at += 90, "Skip Button");
        at += 150;
    }
    // The next free tick; callers must go on from it, or their lines would fall among these steps.
    return at;
}

// Speed 3 from the pause menu's selector (the speed keys do nothing during
// the guided start), or from the yard's speed panel while it shows.
int64_t AtSpeedThree(Script& s, int64_t at)
{
    // Both ways are written in turn, since the script cannot know which of them is on the screen.
    // The call takes 100 ticks.
    s.Named(at, "Speed 3");
    s.Named(at += 20, "Pause Button");
    s.Named(at += 30, "Pause Speed");
    s.Named(at += 20, "Pause Speed 3");
    s.Named(at += 20, "Resume");
    return at + 10;
}
} // namespace

// Depends on nothing but its two arguments, so a reported seed and segment give the same script
// again. Adding, dropping or reordering a draw changes everything drawn after it.
Segment Generate(uint32_t seed, int segment)
{
    // Gives the segments of one seed different streams: seed 1 starts from 1000020 in segment 0
    // and from 1007939 in segment 1.
    Rng rng{uint64_t(seed) * 1000003ull + uint64_t(segment) * 7919ull + 17};
    Segment seg;
    Script s;
    seg.ticks = 7000 + rng.In(0, 5000);
    const double endDraw = rng.Unit();
    // The first segment has no Save -> Quit ending: it is a kill or the frame limit, half each.
    // Later ones are 45% kill, 20% quit and 35% frame limit.
    seg.ending = segment == 0 ? (endDraw < 0.5 ? 1 : 0) : endDraw < 0.45 ? 1 : endDraw < 0.65 ? 2 : 0;
    // A quitting segment keeps its last 200 ticks for the quit steps, which begin at endAt and
    // need 120 ticks up to the confirming tap.
    const int64_t endAt = seg.ending == 2 ? seg.ticks - 200 : seg.ticks;
    // Not before half of the segment, so that the game has been played for a while; -1 stands for
    // no kill.
    const int64_t killAt = seg.ending == 1 ? rng.In(seg.ticks / 2, seg.ticks) : -1;
    int64_t at = AtSpeedThree(s, IntoTheYard(s, rng, 60, 2));
    // The bound is tested only between actions, so a long flow begun just before endAt still
    // writes its later steps past it.
    while (at < endAt)
    {
        at += rng.In(6, 40);
        // One draw picks the action, and each limit is the running sum of the shares: 0.45 to 0.55
        // is a 10% share for drags. The last branch taps buttons again, which brings those taps to
        // about 45%.
        const double r = rng.Unit();
        if (r < 0.33)
            s.Tap(at, "soak buttons", rng.In(0, 999));
        else if (r < 0.45)
            s.Tap(at, "soak anywhere", rng.In(0, 9999));
        else if (r < 0.55)
        {
            // Lift a worker, carry it past the carry threshold and let it go
            // over a workshop or a gate.
            s.Line(at, "touch down 0 \"@soak workers\" " + std::to_string(rng.In(0, 999)));
            s.Line(at + 2, "touch move 0 @ 8");
            s.Line(at + 4, "touch move 0 @ 8");
            s.Line(at + 10, "touch move 0 \"@soak places\" " + std::to_string(rng.In(0, 999)));
            s.Line(at + 14, "touch move 0 @ 0");
            s.Line(at + 16, "touch up 0 @ 0");
            // Moves the clock to the release, so the next action, at least 6 ticks on, cannot fall
            // inside the drag.
            at += 16;
            // Drags and keys are counted as written into the script, including those that lie
            // after the kill tick.
            ++seg.drags;
        }
        else if (r < 0.59)
        {
            s.Line(at, "key press escape");
            ++seg.keys;
        }
        else if (r < 0.69)
        {
            const double k = rng.Unit();
            // Speed 3 gets 75% of these presses, which keeps the game time running fast; speeds 1
            // and 2 get 13% and 12%.
            s.Line(at, std::string("key press ") + (k < 0.75 ? "3" : k < 0.88 ? "1" : "2"));
            ++seg.keys;
        }
        else if (r < 0.70)
        {
            s.Line(at, "key press f5");
            ++seg.keys;
        }
        else if (r < 0.78)
        {
            // A menu-bar window, closed again by Escape or left to the taps.
            s.Named(at, "Menu Button " + std::to_string(rng.In(1, 6)));
            at += rng.In(30, 120);
            if (rng.Unit() < 0.6)
            {
                s.Line(at, "key press escape");
                ++seg.keys;
            }
        }
        else if (r < 0.805)
            at = IntoTheYard(s, rng, at, 1);
        else if (r < 0.855)
            at = AtSpeedThree(s, at);
        else if (r < 0.862)
        {
            // Pause -> Title -> Play.
            s.Named(at, "Pause Button");
            s.Named(at += 30, "To Title");
            s.Named(at += 30, "Pause Confirm Yes");
            // The road in starts 150 ticks after the confirmation to leave time for the title. The
            // whole detour takes 1280 ticks.
            at = AtSpeedThree(s, IntoTheYard(s, rng, at + 150, 2));
            ++seg.titlePlays;
        }
        else if (r < 0.88)
        {
            // Save from the pause menu, then back to the yard.
            s.Named(at, "Pause Button");
            s.Named(at += 30, "Save");
            s.Named(at += 60, "Pause Done");
            at += 20;
        }
        else
            s.Tap(at, "soak buttons", rng.In(0, 999));
        // A player mostly goes back to the yard from the pause menu and its
        // questions (Title and Quit come from their own flows above).
        if (rng.Unit() < 0.3)
            s.Named(at += 8, "Resume");
        if (rng.Unit() < 0.15)
            s.Named(at += 8, "Pause Confirm No");
    }
    if (seg.ending == 2)
    {
        // A flow may have carried the clock past endAt; it is set back so that the quit steps
        // still fit before the frame limit.
        at = endAt;
        s.Named(at, "Pause Button");
        s.Named(at += 30, "Save");
        s.Named(at += 60, "Quit Game");
        s.Named(at += 30, "Quit Confirm");
    }
    if (killAt >= 0)
        s.Line(killAt, "kill");
    seg.script = s.out.str();
    return seg;
}

namespace
{
// One probe line taken apart: "soak 812 (27.1 s): money = 50" gives frame 812, time 27.1 and the
// text "money = 50".
struct Line
{
    int frame;
    double time;
    std::string what;
    size_t raw; // its place among the log's lines
};

bool StartsWith(const std::string& s, const std::string& p)
{
    // A text shorter than the prefix compares unequal, so no length check is needed.
    return s.compare(0, p.size(), p) == 0;
}
} // namespace

// Works in two passes. The first splits the log and sorts out probe lines, exceptions and save
// lines; the second walks the probe lines in order. The split lets the money check look at lines
// after the change as well as before it.
void Judge(const std::string& log, int segment, Carry* carry, Report* report)
{
    std::vector<std::string> raw;
    {
        std::istringstream in(log);
        for (std::string l; std::getline(in, l);)
            raw.push_back(l);
    }
    // Must match the whole line; a line with anything before "soak" is treated as ordinary log
    // text.
    const std::regex soakLine(R"(soak (\d+) \(([0-9.]+) s\): (.*))");
    std::vector<Line> lines;
    // Reports an exception text once per segment and stops after five different texts, so a
    // repeating error cannot flood the report.
    std::set<std::string> seenRaw;
    auto fault = [&](int frame, const std::string& what, size_t at)
    {
        Fault f;
        f.segment = segment;
        f.frame = frame;
        f.what = what;
        for (size_t i = at >= 3 ? at - 3 : 0; i < raw.size() && i <= at + 3; ++i)
            f.lines.push_back(raw[i]);
        report->faults.push_back(std::move(f));
    };
    int lastFrame = 0;
    for (size_t i = 0; i < raw.size(); ++i)
    {
        std::smatch m;
        if (std::regex_match(raw[i], m, soakLine))
        {
            lines.push_back({std::stoi(m[1]), std::stod(m[2]), m[3], i});
            // An exception line has no frame of its own and is reported under that of the last
            // probe line before it.
            lastFrame = lines.back().frame;
        }
        else if (raw[i].find("Exception") != std::string::npos && raw[i].find("soak ") == std::string::npos &&
                 seenRaw.insert(raw[i]).second && seenRaw.size() <= 5)
            fault(lastFrame, "exception in the log: " + raw[i], i);
        else if (StartsWith(raw[i], "Save slot ") && raw[i].find(" written") != std::string::npos)
            carry->savingAfterHash = true;
    }
    double endTime = 0;
    // Far enough back that a fall in money before the first tap is not put down to a tap: at frame
    // 5 the distance is 1005, well over 20.
    int64_t lastTap = -1000;
    std::string scene, previousScene;
    bool gameBefore = false;
    bool haveMoney = false;
    int64_t money = 0;
    // A dispatch has two clocks: since runs from its start, placeSince from its arrival at the
    // present place. told limits it to one fault.
    struct Lane
    {
        bool busy = false;
        double since = 0, placeSince = 0;
        std::string place;
        bool told = false;
    };
    std::map<std::string, Lane> lanes;
    auto laneBounds = [&](const std::string& name, Lane& lane, double now, int frame, size_t at)
    {
        if (!lane.busy || lane.told)
            return;
        // Strictly greater: a dispatch that came to its place at 100 s passes at 400 s and faults
        // on the first later line.
        if (now - lane.placeSince > kPlaceBound || now - lane.since > kRunBound)
        {
            lane.told = true;
            char what[160];
            std::snprintf(what, sizeof what, "dispatch on %s neither ends nor stops: at its place %.0f s, out %.0f s",
                          name.c_str(), now - lane.placeSince, now - lane.since);
            fault(frame, what, at);
        }
    };
    for (size_t k = 0; k < lines.size(); ++k)
    {
        const Line& l = lines[k];
        endTime = l.time;
        // Lanes are tested on every probe line, so one that logs nothing more is still caught. The
        // test comes before the line is applied, so a dispatch that ends after 310 s at one place
        // is reported by its own ending line.
        for (auto& [name, lane] : lanes)
            laneBounds(name, lane, l.time, l.frame, l.raw);
        if (StartsWith(l.what, kFaultPrefix))
        {
            fault(l.frame, l.what.substr(6), l.raw);
            continue;
        }
        if (StartsWith(l.what, "tap "))
        {
            ++report->taps;
            lastTap = l.frame;
            const size_t on = l.what.find(" on ");
            if (on != std::string::npos)
            {
                ++report->tapsOnButtons;
                const std::string name = l.what.substr(on + 4);
                if (name == "Delete Yes")
                    carry->deletedSince = true;
                if (name == "Quit Confirm" || name == "Quit Button")
                    ++report->quits;
            }
            continue;
        }
        if (StartsWith(l.what, "scene = "))
        {
            previousScene = scene;
            scene = l.what.substr(8);
            if (scene == "Game")
            {
                // The first Game scene of a segment is the ordinary start; only further ones count
                // as Title -> Play.
                if (gameBefore)
                    ++report->titlePlays;
                gameBefore = true;
                // Another slot may be loaded, so its first money value must be a new baseline and
                // not a change, and old lanes must not run on.
                haveMoney = false;
                lanes.clear();
            }
            continue;
        }
        if (StartsWith(l.what, "loaded "))
        {
            std::istringstream w(l.what.substr(7));
            std::string hash, of, path;
            // Reads "loaded HASH of PATH"; the middle word is read only to step over it.
            w >> hash >> of >> path;
            if (carry->killed && !carry->deletedSince && !carry->savingAfterHash && !carry->lastSlotHash.empty() &&
                path == carry->lastSlotPath && hash != carry->lastSlotHash)
                fault(l.frame,
                      "the restart after a kill loaded slot " + hash + ", not the last slot written " +
                          carry->lastSlotHash,
                      l.raw);
            // The kill is used up by the first load after it; later loads in the log are not held
            // against it.
            carry->killed = false;
            carry->lastSlotHash = hash;
            carry->lastSlotPath = path;
            carry->savingAfterHash = false;
            carry->deletedSince = false;
            continue;
        }
        if (StartsWith(l.what, "slot "))
        {
            std::istringstream w(l.what.substr(5));
            std::string hash, of, path;
            w >> hash >> of >> path;
            carry->lastSlotHash = hash;
            carry->lastSlotPath = path;
            carry->savingAfterHash = false;
            carry->deletedSince = false;
            ++report->saves;
            continue;
        }
        if (StartsWith(l.what, "money = "))
        {
            const int64_t now = std::stoll(l.what.substr(8));
            if (haveMoney && now != money)
            {
                // The game's word for it: a log line or a message in the
                // frames about the change; a fall may also be the player's
                // own spending, a tap just before.
                bool told = false;
                // Walks back from the line before k while the frame is at most 3 earlier. The
                // index is tested before it is lowered, so k = 0 reads nothing. The walk stops at
                // the first line outside the window and so relies on frames in rising order.
                for (size_t j = k; j-- > 0 && lines[j].frame >= l.frame - 3;)
                    told |= StartsWith(lines[j].what, "log = ") || StartsWith(lines[j].what, "message = open");
                // The word may also come later: for a change at frame 100, lines of frames 97 to
                // 105 count.
                for (size_t j = k + 1; j < lines.size() && lines[j].frame <= l.frame + 5; ++j)
                    told |= StartsWith(lines[j].what, "log = ") || StartsWith(lines[j].what, "message = open");
                // A tap excuses only a fall: 50 to 30 at frame 100 passes with the last tap at
                // frame 85, while 30 to 50 is still a fault.
                if (!told && !(now < money && l.frame - lastTap <= 20))
                    fault(l.frame,
                          "money changed from " + std::to_string(money) + " to " + std::to_string(now) +
                              " without a message or a log line",
                          l.raw);
            }
            // The new value becomes the baseline even after a fault, so one change is reported
            // once.
            haveMoney = true;
            money = now;
            continue;
        }
        if (StartsWith(l.what, "lane "))
        {
            const size_t eq = l.what.find(" = ");
            if (eq == std::string::npos)
                continue;
            // Keyed by the text before " = "; a lane seen for the first time starts out idle.
            Lane& lane = lanes[l.what.substr(0, eq)];
            const std::string value = l.what.substr(eq + 3);
            const bool busy = value.find(" busy at ") != std::string::npos;
            // The last word. Without a space rfind gives npos, and npos + 1 is 0, so the whole
            // value is taken.
            const std::string place = value.substr(value.rfind(' ') + 1);
            // Only the step from idle to busy restarts the run's clock and allows a new fault.
            if (busy && !lane.busy)
                lane.since = l.time, lane.told = false;
            // A repeated line for the same place leaves this clock alone. Arriving at a second
            // place at 200 s after a start at 10 s sets it to 200, while since stays 10.
            if (!busy || place != lane.place || !lane.busy)
                lane.placeSince = l.time;
            // Stored last, because the tests above compare against the old values.
            lane.busy = busy;
            lane.place = place;
        }
    }
    report->gameSeconds += endTime;
    // The last frame logged, not the segment's planned length, so a killed segment adds only what
    // it played.
    report->ticks += lastFrame;
}

std::string Report::Text() const
{
    char head[400];
    std::snprintf(head, sizeof head,
                  "seed %u: %.1f s of game time in %lld ticks, %d segments (%d restarts on the same home), %d kills, "
                  "%d quits, %d taps (%d on buttons), %d drags, %d keys, %d Title -> Play, %d slot writes, "
                  "%zu faults (%zu known)\n",
                  seed, gameSeconds, static_cast<long long>(ticks), segments, restarts, kills, quits, taps,
                  tapsOnButtons, drags, keys, titlePlays, saves, faults.size(), known.size());
    std::string out = head;
    for (const Fault& f : known)
        out += "  known fault, seed " + std::to_string(seed) + " segment " + std::to_string(f.segment) + " frame " +
               std::to_string(f.frame) + ": " + f.what + " [" + KnownFault(f) + "]\n";
    // Only these faults quote their log lines; the known ones above get a single line.
    for (const Fault& f : faults)
    {
        out += "  FAULT seed " + std::to_string(seed) + " segment " + std::to_string(f.segment) + " frame " +
               std::to_string(f.frame) + ": " + f.what + "\n";
        for (const std::string& l : f.lines)
            out += "    | " + l + "\n";
    }
    return out;
}

std::string KnownFault(const Fault& f)
{
    // The list is empty: every fault the soak finds fails the run. A fault
    // found and not yet mended goes here, matched by its words, with the
    // issue item it belongs to.
    (void)f;
    return "";
}

// Run does not call this; a caller that wants the known faults apart calls it before Text. The
// order within both lists is kept.
void SetKnownApart(Report* report)
{
    std::vector<Fault> rest;
    // The condition yields a reference to one of the two lists, and f is read by KnownFault before
    // push_back moves it away.
    for (Fault& f : report->faults)
        (KnownFault(f).empty() ? rest : report->known).push_back(std::move(f));
    report->faults = std::move(rest);
}

Report Run(const Options& o)
{
    namespace fs = std::filesystem;
    Report report;
    report.seed = o.seed;
    // Deletes whatever the folder held, so root must be a folder of the run's own.
    fs::remove_all(o.root);
    fs::create_directories(o.root + "/home");
    // The run plays on a copy of the bundle of its own, as an install of its
    // own: the first launch writes the master-data cache into the bundle,
    // and seeds run side by side would otherwise write it at once.
    const std::string bundle = o.root + "/bundle";
    fs::copy(o.bundle, bundle, fs::copy_options::recursive);
    // Lives as long as the home folder does, since a segment is judged against what the one before
    // it left there.
    Carry carry;
    // Both limits are looked at only between segments, so the totals may pass them by up to one
    // segment.
    for (int segment = 0; report.gameSeconds < o.gameSeconds && report.ticks < o.maxTicks; ++segment)
    {
        const Segment seg = Generate(o.seed, segment);
        const std::string script = o.root + "/script-" + std::to_string(segment);
        const std::string logPath = o.root + "/log-" + std::to_string(segment);
        std::ofstream(script) << seg.script;
        // The random seed differs by segment yet can be repeated: seed 7, segment 3 gives 7003.
        // The error stream is redirected after the output, so both land in the log.
        const std::string command =
            "'" + o.player + "' --headless --lockstep-loading" + (o.device.empty() ? "" : " --device=" + o.device) +
            " --draw-every=" + std::to_string(o.drawEvery < 1 ? 1 : o.drawEvery) + " --bundle='" + bundle +
            "' --home='" + o.root + "/home' --frames=" + std::to_string(seg.ticks) + " --end=terminate --script='" +
            script + "' -randomSeed " + std::to_string(uint64_t(o.seed) * 1000 + uint64_t(segment)) + " > '" + logPath +
            "' 2>&1";
        // Returns once the player has ended, so the log is complete when it is read.
        const int status = std::system(command.c_str());
        std::ifstream in(logPath);
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const int before = int(report.faults.size());
        Judge(log, segment, &carry, &report);
        ++report.segments;
        report.drags += seg.drags;
        report.keys += seg.keys;
        if (segment > 0)
            ++report.restarts;
        // The shell reports its command's death by a signal as 128 + the signal.
        const bool killed = (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ||
                            (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL);
        // A SIGKILL counts as planned only if the script asked for it; in another segment it
        // becomes a fault below.
        if (killed && seg.ending == 1)
        {
            ++report.kills;
            // Set after Judge has run, so it bears on the next segment's log.
            carry.killed = true;
        }
        else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            Fault f;
            f.segment = segment;
            f.what = WIFSIGNALED(status) ? "the player died by signal " + std::to_string(WTERMSIG(status))
                                         : "the player exited with " + std::to_string(WEXITSTATUS(status));
            std::istringstream tail(log);
            std::vector<std::string> all;
            for (std::string l; std::getline(tail, l);)
                all.push_back(l);
            // Quotes the last eight lines at most; a shorter log is quoted from its start.
            for (size_t i = all.size() > 8 ? all.size() - 8 : 0; i < all.size(); ++i)
                f.lines.push_back(all[i]);
            report.faults.push_back(std::move(f));
        }
        // A log goes only if its own segment added no fault, found by comparing the count with the
        // one taken before judging.
        if (!o.keepLogs && int(report.faults.size()) == before)
            fs::remove(logPath);
    }
    // Reached when maxTicks ended the loop first. The fault belongs to no segment and keeps the
    // default segment and frame 0.
    if (report.gameSeconds < o.gameSeconds)
    {
        Fault f;
        f.what = "the game time reached only " + std::to_string(int(report.gameSeconds)) + " of " +
                 std::to_string(int(o.gameSeconds)) + " s within " + std::to_string(o.maxTicks) + " ticks";
        report.faults.push_back(std::move(f));
    }
    // The logs stay where a fault was found; the bundle's copy never.
    fs::remove_all(bundle);
    // After a fault the root stays, with the home, the scripts and the logs not yet removed.
    if (!o.keepLogs && report.faults.empty())
        fs::remove_all(o.root);
    return report;
}
} // namespace soak
