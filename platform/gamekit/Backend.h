#pragma once
// The local Game Center behind the GameKit classes. Its world comes from a
// JSON fixture (HostConfig's gameCenter file, read on first use):
//
//   { "available": true,
//     "authenticate": "ok" | "fail:<text>" | "cancel" | "view-then-ok",
//     "legacy": false,                 // answer only the older API selectors
//     "player": {"alias": "...", "playerID": "G:1", "underage": false, "photo": "me.png"},
//     "friends": ["G:2"],
//     "players": [{"alias": "...", "playerID": "G:2", "photo": "p.png"}],
//     "achievementDescriptions": [{"identifier": "...", "title": "...", "achievedDescription": "...",
//         "unachievedDescription": "...", "hidden": false, "maximumPoints": 10, "image": "a.png"}],
//     "achievements": [{"identifier": "...", "percentComplete": 50, "lastReportedDate": 1500000000}],
//     "leaderboards": [{"identifier": "...", "title": "...",
//         "scores": [{"playerID": "G:2", "value": 100, "date": 1500000000}]}],
//     "fail": ["loadScores", ...] }    // operations that answer with an error
//
// Image paths are relative to the fixture's folder. Without a fixture (or
// with a malformed one, reported once) Game Center is unavailable.
//
// Submissions (achievement reports, score reports, resets) append one JSON
// line {"tick", "op", "id", "value"} to home/GameCenter/submissions.jsonl and
// rewrite home/GameCenter/state.json, which later runs read back, so
// progress survives a restart as it does on the service.
//
// Completion handlers run on one "GameKit" worker thread, in request order;
// the authenticate handler runs on the main thread, as the platform calls it.
#include "platform/gamekit/Error.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace plat::gamekit
{
struct PlayerRecord
{
    std::string alias, playerID, photo;
    bool underage = false;
};

struct DescriptionRecord
{
    std::string identifier, title, achievedDescription, unachievedDescription, image;
    bool hidden = false;
    int64_t maximumPoints = 0;
};

struct AchievementRecord
{
    std::string identifier;
    double percentComplete = 0;
    double lastReportedDate = 0; // seconds since 1970
    bool hidden = false;
};

struct ScoreRecord
{
    std::string leaderboard, playerID;
    int64_t value = 0;
    double date = 0;
};

struct LeaderboardRecord
{
    std::string identifier, title;
};

// ---- control (host and tests)
// Reads a fixture now, replacing the current world; false with a message.
bool LoadFixture(const std::string& path, std::string* error);
// Forgets the world, the sign-in and the views; the next use reads the
// configured fixture again. Waits for the worker first.
void ResetGameCenter();
// Blocks until every handler queued so far (and what they queued) ran.
void WaitUntilIdle();
// Closes what GameKit shows ("gc close"): finishes a pending sign-in view
// and tells the delegate of each presented Game Center view that it
// finished. Main thread. Returns how many views closed.
int CloseViews();

// ---- used by the GameKit classes
namespace detail
{
// Runs `fn` on the GameKit worker thread.
void Dispatch(std::function<void()> fn);
// Runs `fn` on the main thread (the next run-loop pass).
void DispatchMain(std::function<void()> fn);

bool Available();
bool Legacy();
bool Failing(const std::string& op);
std::string AuthenticateMode();
std::string ResolvePath(const std::string& relative);

PlayerRecord LocalPlayer();
std::vector<std::string> Friends();
// Known players (the local one included) by id; unknown ids are skipped.
std::vector<PlayerRecord> PlayersWithIds(const std::vector<std::string>& ids);
std::vector<DescriptionRecord> Descriptions();
std::vector<AchievementRecord> Achievements();
bool FindLeaderboard(const std::string& id, LeaderboardRecord* out);
std::vector<ScoreRecord> Scores(const std::string& leaderboard);

// Submissions: update the state, append the line, save.
void ReportAchievement(const std::string& id, double percent);
void ReportScore(const std::string& leaderboard, int64_t value);
void ResetAchievements();

// Sign-in state.
bool Authenticated();
void SetAuthenticated(bool a);
// The handler GameKit calls again when its sign-in view closes.
void SetPendingSignIn(std::function<void()> finish);
// Runs the pending sign-in's finish; false when none is pending.
bool FinishPendingSignIn();
// Drops the local player object (ResetGameCenter).
void ResetLocalPlayer();
} // namespace detail
} // namespace plat::gamekit
