/*
 * Plays the Game Center service from one in-memory world, read from a JSON fixture with the saved
 * state laid over it. The functions in detail lock that world, load it on first use and hand out
 * copies, so callers never hold references into it. Submissions change the world, append a line to
 * a log and rewrite the state file, all under the same lock. Requests run on one worker queue
 * created on first use; waiting for that queue and calling a sign-in handler happen without the
 * lock, since queued work takes it too.
 */
#include "platform/gamekit/Backend.h"

#include "platform/core/HostConfig.h"
#include "platform/core/HostTick.h"
#include "platform/core/Log.h"
#include "platform/darwin/Clock.h"
#include "platform/darwin/Dispatch.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/gamekit/GameCenterViewController.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <set>

namespace plat::gamekit
{
namespace
{
// Fixtures and state files are small; anything bigger is refused unread.
constexpr long kMaxJsonBytes = 16L << 20;
// Per array, not per file; a longer array is refused with the same message as a value that is not
// an array.
constexpr size_t kMaxEntries = 100000;

// The whole state in one value, so that a load or reset replaces it with a single assignment. That
// also drops the sign-in and a pending sign-in finish.
struct World
{
    bool loaded = false; // the configured fixture was read (or tried)
    // Stays false unless a fixture loads, so a missing or malformed fixture means no Game Center.
    bool available = false;
    bool legacy = false;
    std::string authenticate = "ok";
    std::string folder; // fixture folder, for image paths
    PlayerRecord local;
    std::vector<std::string> friends;
    std::vector<PlayerRecord> players;
    std::vector<DescriptionRecord> descriptions;
    // Keyed by identifier, which gives Achievements and the state file a sorted order.
    std::map<std::string, AchievementRecord> achievements;
    std::vector<LeaderboardRecord> leaderboards;
    // Fixture scores and submitted ones together; this is what Scores searches.
    std::vector<ScoreRecord> scores;
    std::vector<ScoreRecord> submitted; // the scores reported here, kept in the state file
    std::set<std::string> failing;
    bool authenticated = false;
    std::function<void()> pendingSignIn;
};

// Recursive because the first use loads the fixture with the lock held, and LoadFixture takes it
// again.
std::recursive_mutex g_Mutex;
World g_World;

// Null until Dispatch makes the queue; read and written with g_Mutex held.
std::shared_ptr<ns::OperationQueue>& Worker()
{
    static std::shared_ptr<ns::OperationQueue> q;
    return q;
}

bool ReadFile(const std::string& path, std::string* out)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    long n = ok ? std::ftell(f) : -1;
    // The size is checked before the buffer is made. An ftell failure gives -1 and is refused
    // here; an empty file passes and is left for the JSON parser to reject.
    ok = n >= 0 && n <= kMaxJsonBytes && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok)
    {
        out->resize(size_t(n));
        ok = std::fread(out->data(), 1, out->size(), f) == out->size();
    }
    std::fclose(f);
    return ok;
}

// A member by name, or null. (Through HasMember and the index operator: the
// library's iterator comparisons are ambiguous under C++20 rules.)
const rapidjson::Value* Member(const rapidjson::Value& o, const char* key)
{
    return o.HasMember(key) ? &o[key] : nullptr;
}

// Typed readers of optional members: a member of the wrong type is an error.
struct Reader
{
    std::string error;
    // An absent member counts as success and leaves *out as it was, so defaults come from the
    // records. The boolean and number readers below follow the same rule.
    bool str(const rapidjson::Value& o, const char* key, std::string* out, const std::string& where)
    {
        const rapidjson::Value* it = Member(o, key);
        if (!it)
            return true;
        if (!it->IsString())
            return fail(where + "." + key + " must be a string");
        out->assign(it->GetString(), it->GetStringLength());
        return true;
    }
    bool boolean(const rapidjson::Value& o, const char* key, bool* out, const std::string& where)
    {
        const rapidjson::Value* it = Member(o, key);
        if (!it)
            return true;
        if (!it->IsBool())
            return fail(where + "." + key + " must be true or false");
        *out = it->GetBool();
        return true;
    }
    bool number(const rapidjson::Value& o, const char* key, double* out, const std::string& where)
    {
        const rapidjson::Value* it = Member(o, key);
        if (!it)
            return true;
        // IsNumber also accepts integers, so 50 and 50.5 both work for a percentage.
        if (!it->IsNumber() || !std::isfinite(it->GetDouble()))
            return fail(where + "." + key + " must be a number");
        *out = it->GetDouble();
        return true;
    }
    bool integer(const rapidjson::Value& o, const char* key, int64_t* out, const std::string& where)
    {
        const rapidjson::Value* it = Member(o, key);
        if (!it)
            return true;
        // A value written with a fraction, such as 10.0, is refused, as is one beyond 64 bits.
        if (!it->IsInt64())
            return fail(where + "." + key + " must be an integer");
        *out = it->GetInt64();
        return true;
    }
    // The array member `key` (absent: empty); false when not an array of objects (or strings).
    bool array(const rapidjson::Value& o, const char* key, const rapidjson::Value** out, bool ofStrings = false)
    {
        *out = nullptr;
        // *out was cleared first because callers reuse one pointer for several arrays; an absent
        // member must not leave the previous array in it.
        const rapidjson::Value* it = Member(o, key);
        if (!it)
            return true;
        if (!it->IsArray() || it->Size() > kMaxEntries)
            return fail(std::string(key) + " must be an array");
        // Entries are checked up front, so callers can use GetString or look up members without
        // testing each entry's type.
        for (const auto& e : it->GetArray())
            if (ofStrings ? !e.IsString() : !e.IsObject())
                return fail(std::string(key) + " entries must be " + (ofStrings ? "strings" : "objects"));
        *out = it;
        return true;
    }
    bool fail(std::string why)
    {
        error = std::move(why);
        return false;
    }
};

bool ParsePlayer(Reader& r, const rapidjson::Value& o, PlayerRecord* p, const std::string& where)
{
    return r.str(o, "alias", &p->alias, where) && r.str(o, "playerID", &p->playerID, where) &&
           r.str(o, "photo", &p->photo, where) && r.boolean(o, "underage", &p->underage, where);
}

bool ParseFixture(const std::string& text, World* w, std::string* error)
{
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    Reader r;
    auto fail = [&](const std::string& why)
    {
        *error = why;
        return false;
    };
    if (doc.HasParseError())
        return fail("not JSON (error at byte " + std::to_string(doc.GetErrorOffset()) + ")");
    if (!doc.IsObject())
        return fail("the fixture must be a JSON object");
    // Available unless the fixture says otherwise; a World starts out unavailable.
    w->available = true;
    const rapidjson::Value* a = nullptr;
    bool ok = r.boolean(doc, "available", &w->available, "fixture") &&
              r.boolean(doc, "legacy", &w->legacy, "fixture") &&
              r.str(doc, "authenticate", &w->authenticate, "fixture");
    // Searching backwards from position 0 tests for a prefix: "fail:no network" passes, "failed"
    // does not.
    if (ok && w->authenticate != "ok" && w->authenticate != "cancel" && w->authenticate != "view-then-ok" &&
        w->authenticate.rfind("fail:", 0) != 0)
        return fail("authenticate must be ok, cancel, view-then-ok or fail:<text>");
    if (ok)
    {
        const rapidjson::Value* it = Member(doc, "player");
        if (it)
        {
            if (!it->IsObject())
                return fail("player must be an object");
            ok = ParsePlayer(r, (*it), &w->local, "player");
        }
    }
    // This and the later sections run only if the earlier ones succeeded, and the trailing test of
    // a skips an absent array.
    if (ok && (ok = r.array(doc, "friends", &a, true)) && a)
        for (const auto& e : a->GetArray())
            w->friends.emplace_back(e.GetString(), e.GetStringLength());
    if (ok && (ok = r.array(doc, "players", &a)) && a)
        for (const auto& e : a->GetArray())
        {
            PlayerRecord p;
            if (!(ok = ParsePlayer(r, e, &p, "players[]")))
                break;
            w->players.push_back(p);
        }
    if (ok && (ok = r.array(doc, "achievementDescriptions", &a)) && a)
        for (const auto& e : a->GetArray())
        {
            DescriptionRecord d;
            const std::string at = "achievementDescriptions[]";
            if (!(ok = r.str(e, "identifier", &d.identifier, at) && r.str(e, "title", &d.title, at) &&
                       r.str(e, "achievedDescription", &d.achievedDescription, at) &&
                       r.str(e, "unachievedDescription", &d.unachievedDescription, at) &&
                       r.str(e, "image", &d.image, at) && r.boolean(e, "hidden", &d.hidden, at) &&
                       r.integer(e, "maximumPoints", &d.maximumPoints, at)))
                break;
            w->descriptions.push_back(d);
        }
    if (ok && (ok = r.array(doc, "achievements", &a)) && a)
        for (const auto& e : a->GetArray())
        {
            AchievementRecord ar;
            const std::string at = "achievements[]";
            if (!(ok = r.str(e, "identifier", &ar.identifier, at) &&
                       r.number(e, "percentComplete", &ar.percentComplete, at) &&
                       r.number(e, "lastReportedDate", &ar.lastReportedDate, at) &&
                       r.boolean(e, "hidden", &ar.hidden, at)))
                break;
            // A repeated identifier keeps the last entry.
            w->achievements[ar.identifier] = ar;
        }
    if (ok && (ok = r.array(doc, "leaderboards", &a)) && a)
        for (const auto& e : a->GetArray())
        {
            LeaderboardRecord lb;
            const std::string at = "leaderboards[]";
            const rapidjson::Value* scores = nullptr;
            if (!(ok = r.str(e, "identifier", &lb.identifier, at) && r.str(e, "title", &lb.title, at) &&
                       r.array(e, "scores", &scores)))
                break;
            w->leaderboards.push_back(lb);
            if (scores)
                for (const auto& s : scores->GetArray())
                {
                    ScoreRecord sr;
                    // Scores are kept in one flat list, tagged with their leaderboard's
                    // identifier.
                    sr.leaderboard = lb.identifier;
                    if (!(ok = r.str(s, "playerID", &sr.playerID, "scores[]") &&
                               r.integer(s, "value", &sr.value, "scores[]") &&
                               r.number(s, "date", &sr.date, "scores[]")))
                        break;
                    w->scores.push_back(sr);
                }
            // The inner break leaves just the scores loop; this one stops the outer loop before ok
            // is overwritten.
            if (!ok)
                break;
        }
    if (ok && (ok = r.array(doc, "fail", &a, true)) && a)
        for (const auto& e : a->GetArray())
            w->failing.insert(e.GetString());
    if (!ok)
        return fail(r.error);
    return true;
}

std::string GameCenterFolder()
{
    return HostConfig::Current().home + "/GameCenter";
}

// Applies home/GameCenter/state.json over the fixture: the achievements
// replace the fixture's, the submitted scores join the leaderboards'.
void ReadState(World* w)
{
    std::string text;
    // Having no state file is normal on a first run and leaves the fixture's world alone.
    if (!ReadFile(GameCenterFolder() + "/state.json", &text))
        return;
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    // Parsed into a scratch world, so a file that goes wrong halfway changes nothing in w.
    World s;
    Reader r;
    const rapidjson::Value* a = nullptr;
    bool ok = !doc.HasParseError() && doc.IsObject();
    if (ok && (ok = r.array(doc, "achievements", &a)) && a)
        for (const auto& e : a->GetArray())
        {
            AchievementRecord ar;
            if (!(ok = r.str(e, "identifier", &ar.identifier, "state") &&
                       r.number(e, "percentComplete", &ar.percentComplete, "state") &&
                       r.number(e, "lastReportedDate", &ar.lastReportedDate, "state")))
                break;
            s.achievements[ar.identifier] = ar;
        }
    if (ok && (ok = r.array(doc, "scores", &a)) && a)
        for (const auto& e : a->GetArray())
        {
            ScoreRecord sr;
            if (!(ok = r.str(e, "leaderboard", &sr.leaderboard, "state") &&
                       r.str(e, "playerID", &sr.playerID, "state") && r.integer(e, "value", &sr.value, "state") &&
                       r.number(e, "date", &sr.date, "state")))
                break;
            s.scores.push_back(sr);
        }
    if (!ok)
    {
        LogLine("Game Center state " + GameCenterFolder() + "/state.json is malformed; starting from the fixture");
        return;
    }
    // Whether an achievement is hidden is the game's setting, kept in the fixture.
    for (auto& [id, ar] : w->achievements)
        if (auto it = s.achievements.find(id); it != s.achievements.end())
            it->second.hidden = ar.hidden;
    // Replaced, not merged: after a reset the saved list is empty and must win over the fixture's
    // achievements.
    w->achievements = std::move(s.achievements);
    for (auto& sr : s.scores)
    {
        w->scores.push_back(sr);
        // Also kept as submitted, or the next SaveState would write a file without the scores of
        // earlier runs.
        w->submitted.push_back(sr);
    }
}

void EnsureLoaded()
{
    if (g_World.loaded)
        return;
    // Set before the attempt, so a failed load is logged once and not retried on each call. On
    // success LoadFixture swaps in a world with its own loaded flag set.
    g_World.loaded = true;
    const std::string& path = HostConfig::Current().gameCenter;
    if (path.empty())
        return;
    std::string error;
    if (!LoadFixture(path, &error))
        LogLine("Game Center fixture " + path + ": " + error + "; Game Center is unavailable");
}

// Writes achievements and submitted scores in the layout ReadState reads. It reads g_World, so the
// caller must hold the lock. The hidden flag is left out because ReadState takes it from the
// fixture.
void SaveState()
{
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    w.StartObject();
    w.Key("achievements");
    w.StartArray();
    for (const auto& [id, a] : g_World.achievements)
    {
        w.StartObject();
        w.Key("identifier");
        w.String(id.c_str(), rapidjson::SizeType(id.size()));
        w.Key("percentComplete");
        w.Double(a.percentComplete);
        w.Key("lastReportedDate");
        w.Double(a.lastReportedDate);
        w.EndObject();
    }
    w.EndArray();
    w.Key("scores");
    w.StartArray();
    // Only what was submitted: the fixture's own scores stay in the fixture.
    for (const auto& s : g_World.submitted)
    {
        w.StartObject();
        w.Key("leaderboard");
        w.String(s.leaderboard.c_str(), rapidjson::SizeType(s.leaderboard.size()));
        w.Key("playerID");
        w.String(s.playerID.c_str(), rapidjson::SizeType(s.playerID.size()));
        w.Key("value");
        w.Int64(s.value);
        w.Key("date");
        w.Double(s.date);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    std::string folder = GameCenterFolder();
    std::string error;
    if (!ns::FileManager::CreateDirectories(folder))
        error = "cannot make the folder " + folder;
    else if (ns::FileManager::WriteFileAtomically(folder + "/state.json", std::string(buf.GetString(), buf.GetSize()),
                                                  &error))
        return;
    // Each later submission saves the whole state again.
    LogLine("Game Center state could not be saved to " + folder + "/state.json: " + error);
}

// Adds one line to the log. If the folder or file cannot be opened, the line is skipped without a
// message and the submission still counts. Value picks the number format: a percentage of 50 is
// written as 50.0, a score of 100 as 100.
template <typename Value> void AppendSubmission(const char* op, const std::string& id, Value value)
{
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    w.StartObject();
    w.Key("tick");
    w.Int64(CurrentHostTick());
    w.Key("op");
    w.String(op);
    w.Key("id");
    w.String(id.c_str(), rapidjson::SizeType(id.size()));
    w.Key("value");
    if constexpr (std::is_same_v<Value, double>)
        w.Double(value);
    else
        w.Int64(value);
    w.EndObject();
    std::string folder = GameCenterFolder();
    if (!ns::FileManager::CreateDirectories(folder))
        return;
    FILE* f = std::fopen((folder + "/submissions.jsonl").c_str(), "ab");
    if (!f)
        return;
    std::fwrite(buf.GetString(), 1, buf.GetSize(), f);
    std::fputc('\n', f);
    std::fclose(f);
}
} // namespace

bool LoadFixture(const std::string& path, std::string* error)
{
    std::string text;
    if (!ReadFile(path, &text))
    {
        *error = "cannot read the file";
        return false;
    }
    // Built on the side, so a fixture that fails to parse leaves the current world in use.
    World w;
    if (!ParseFixture(text, &w, error))
        return false;
    size_t slash = path.rfind('/');
    // "fixtures/gc.json" gives "fixtures", and a bare "gc.json" gives ".".
    w.folder = slash == std::string::npos ? "." : path.substr(0, slash);
    // Without this the next detail call would read the configured fixture over the one just
    // loaded.
    w.loaded = true;
    ReadState(&w);
    std::lock_guard<std::recursive_mutex> lock(g_Mutex);
    g_World = std::move(w);
    return true;
}

void ResetGameCenter()
{
    // Must come before the lock: queued work takes g_Mutex too, so waiting with it held could
    // block forever.
    WaitUntilIdle();
    detail::ResetLocalPlayer();
    std::lock_guard<std::recursive_mutex> lock(g_Mutex);
    g_World = World();
}

void WaitUntilIdle()
{
    std::shared_ptr<ns::OperationQueue> q;
    {
        std::lock_guard<std::recursive_mutex> lock(g_Mutex);
        // The queue is copied out under the lock and waited on without it; a null queue means
        // nothing was ever queued.
        q = Worker();
    }
    if (q)
        q->waitUntilAllOperationsAreFinished();
}

int CloseViews()
{
    // A pending sign-in and two presented views give 1 + 2 = 3.
    int closed = detail::FinishPendingSignIn() ? 1 : 0;
    return closed + GameCenterViewController::FinishPresented();
}

namespace detail
{
void Dispatch(std::function<void()> fn)
{
    std::shared_ptr<ns::OperationQueue> q;
    {
        std::lock_guard<std::recursive_mutex> lock(g_Mutex);
        // Made once and kept, also across ResetGameCenter. Its first operation names the thread,
        // ahead of any real request.
        if (!Worker())
        {
            Worker() = std::make_shared<ns::OperationQueue>();
            Worker()->addOperation([] { pthread_setname_np(pthread_self(), "GameKit"); });
        }
        q = Worker();
    }
    q->addOperation(std::move(fn));
}

void DispatchMain(std::function<void()> fn)
{
    darwin::MainQueueAsync(std::move(fn));
}

// Declares the lock in the caller's own scope, so it stays held until that scope ends, then loads
// the world if needed. It expands to two statements and cannot serve as the body of an unbraced
// if.
#define PLAT_GK_LOCKED()                                                                                               \
    std::lock_guard<std::recursive_mutex> lock(g_Mutex);                                                               \
    EnsureLoaded()

bool Available()
{
    PLAT_GK_LOCKED();
    return g_World.available;
}

bool Legacy()
{
    PLAT_GK_LOCKED();
    return g_World.legacy;
}

bool Failing(const std::string& op)
{
    PLAT_GK_LOCKED();
    return g_World.failing.count(op) != 0;
}

std::string AuthenticateMode()
{
    PLAT_GK_LOCKED();
    return g_World.authenticate;
}

std::string ResolvePath(const std::string& relative)
{
    PLAT_GK_LOCKED();
    // Absolute paths pass unchanged, and an empty one stays empty instead of naming the folder.
    // Otherwise folder "fixtures" and "me.png" give "fixtures/me.png".
    if (relative.empty() || relative[0] == '/')
        return relative;
    return g_World.folder + "/" + relative;
}

PlayerRecord LocalPlayer()
{
    PLAT_GK_LOCKED();
    return g_World.local;
}

std::vector<std::string> Friends()
{
    PLAT_GK_LOCKED();
    return g_World.friends;
}

std::vector<PlayerRecord> PlayersWithIds(const std::vector<std::string>& ids)
{
    PLAT_GK_LOCKED();
    std::vector<PlayerRecord> out;
    // The result follows the order of ids, and a repeated known id gives a repeated record.
    for (const std::string& id : ids)
    {
        // The empty test keeps a local player without an ID from matching an empty id.
        if (id == g_World.local.playerID && !id.empty())
        {
            out.push_back(g_World.local);
            continue;
        }
        for (const PlayerRecord& p : g_World.players)
            if (p.playerID == id)
            {
                out.push_back(p);
                // The first player with the id wins.
                break;
            }
    }
    return out;
}

std::vector<DescriptionRecord> Descriptions()
{
    PLAT_GK_LOCKED();
    return g_World.descriptions;
}

std::vector<AchievementRecord> Achievements()
{
    PLAT_GK_LOCKED();
    std::vector<AchievementRecord> out;
    for (const auto& [id, a] : g_World.achievements)
        out.push_back(a);
    return out;
}

bool FindLeaderboard(const std::string& id, LeaderboardRecord* out)
{
    PLAT_GK_LOCKED();
    for (const auto& lb : g_World.leaderboards)
        if (lb.identifier == id)
        {
            *out = lb;
            return true;
        }
    return false;
}

std::vector<ScoreRecord> Scores(const std::string& leaderboard)
{
    PLAT_GK_LOCKED();
    std::vector<ScoreRecord> out;
    for (const auto& s : g_World.scores)
        if (s.leaderboard == leaderboard)
            out.push_back(s);
    return out;
}

void ReportAchievement(const std::string& id, double percent)
{
    PLAT_GK_LOCKED();
    // An identifier not seen before gets a new record at 0 percent, whether or not a description
    // exists for it.
    AchievementRecord& a = g_World.achievements[id];
    a.identifier = id;
    // The service keeps the highest progress ever reported.
    a.percentComplete = std::max(a.percentComplete, std::clamp(percent, 0.0, 100.0));
    // With 60 stored, a report of 40 leaves 60 and one of 150 is clamped to 100. The date is
    // renewed in each case, even when the progress does not change.
    a.lastReportedDate = darwin::WallTime();
    // The log gets the percentage as passed in, before clamping.
    AppendSubmission("reportAchievement", id, percent);
    SaveState();
}

void ReportScore(const std::string& leaderboard, int64_t value)
{
    PLAT_GK_LOCKED();
    ScoreRecord s{leaderboard, g_World.local.playerID, value, darwin::WallTime()};
    // The first list answers queries in this run, the second is what SaveState writes. Each report
    // is added; none replaces an earlier one.
    g_World.scores.push_back(s);
    g_World.submitted.push_back(s);
    AppendSubmission("reportScore", leaderboard, value);
    SaveState();
}

void ResetAchievements()
{
    PLAT_GK_LOCKED();
    // The emptied list is saved, so the next run does not bring the fixture's achievements back.
    // Scores are untouched.
    g_World.achievements.clear();
    AppendSubmission("resetAchievements", std::string(), int64_t(0));
    SaveState();
}

bool Authenticated()
{
    PLAT_GK_LOCKED();
    return g_World.authenticated;
}

void SetAuthenticated(bool a)
{
    // Loading before setting matters: a first load afterwards would replace the world and lose the
    // flag. SetPendingSignIn relies on the same order.
    PLAT_GK_LOCKED();
    g_World.authenticated = a;
}

void SetPendingSignIn(std::function<void()> finish)
{
    PLAT_GK_LOCKED();
    g_World.pendingSignIn = std::move(finish);
}

bool FinishPendingSignIn()
{
    std::function<void()> finish;
    {
        PLAT_GK_LOCKED();
        finish = std::move(g_World.pendingSignIn);
        // A moved-from std::function may still hold something, so it is cleared explicitly; a
        // second call then returns false instead of finishing twice.
        g_World.pendingSignIn = nullptr;
    }
    // Outside the lock: the finish calls the sign-in handler.
    if (!finish)
        return false;
    finish();
    return true;
}
} // namespace detail
} // namespace plat::gamekit
