#pragma once
// The social platform's plain data objects handed to scripts: players'
// profiles and the local player, achievements and their descriptions,
// scores and leaderboards with their range and scopes. They hold values,
// offer the getters scripts read and the setters the platform fills them
// through, and a text form for diagnostics; they never call the engine.
// Images are the engine textures the back end made (Texture2D).
#include <cstdint>

#include "System/DateTime.h"
#include "core/objects/Object.h"
#include "zaltro/gc.h"

namespace OrvexEngine::SocialPlatforms
{
enum class UserPresenceState : int32_t
{
    Online = 0,
    OnlineAndAway = 1,
    OnlineAndBusy = 2,
    Offline = 3,
    Playing = 4,
};
ZALTRO_DECLARE_ENUM(UserPresenceState)

// Values as the Game Center platform's own player-scope and time-scope constants.
enum class LeaderboardPlayerScope : int32_t
{
    Global = 0,
    FriendsOnly = 1,
};
ZALTRO_DECLARE_ENUM(LeaderboardPlayerScope)

enum class LeaderboardTimeScope : int32_t
{
    Today = 0,
    Week = 1,
    AllTime = 2,
};
ZALTRO_DECLARE_ENUM(LeaderboardTimeScope)

// The ranks a leaderboard asks for: the first (counted from 1) and how many.
struct ScoreRange
{
    ZALTRO_DECLARE(ScoreRange)
    int32_t from;
    int32_t count;
    void ctor(int32_t from_, int32_t count_)
    {
        from = from_;
        count = count_;
    }
};

// The local player as the platform answers about it.
class ILocalUser
{
    ZALTRO_DECLARE(ILocalUser)
    virtual bool get_authenticated() = 0;
};

// What the platform reads of a leaderboard to load its scores.
class ILeaderboard
{
    ZALTRO_DECLARE(ILeaderboard)
    virtual Ref<System::String> get_id() = 0;
    virtual LeaderboardPlayerScope get_playerScope() = 0;
    virtual ScoreRange get_range() = 0;
    virtual LeaderboardTimeScope get_timeScope() = 0;
};

// The texts a value carries until the platform fills it.
struct SocialDefaults
{
    static constexpr const char* kUserName = "Uninitialized";
    static constexpr const char* kUserID = "0";
    static constexpr const char* kAchievementID = "unknown";
    static constexpr const char* kLeaderboard = "unknown";
    static constexpr const char* kFormattedValue = "0";
    // Between the fields of the profile, achievement and description texts.
    static constexpr const char* kSeparator = " - ";
};

class SocialUserProfile : public System::Object
{
    ZALTRO_DECLARE(SocialUserProfile)
public:
    Ref<System::String> userName;
    Ref<System::String> id;
    bool isFriend;
    UserPresenceState state;
    Ref<OrvexEngine::Object> image;

    // The default user name and id, not a friend, offline, a new 32 x 32 image.
    void ctor();
    void ctor(Ref<System::String> name, Ref<System::String> id, bool friend_, UserPresenceState state,
              Ref<OrvexEngine::Object> image);
    void SetUserName(Ref<System::String> name) { userName = name; }
    void SetUserID(Ref<System::String> value) { id = value; }
    void SetImage(Ref<OrvexEngine::Object> value) { image = value; }
    Ref<System::String> get_userName() { return userName; }
    Ref<System::String> get_id() { return id; }
    bool get_isFriend() { return isFriend; }
    UserPresenceState get_state() { return state; }
    Ref<System::String> ToString() override;
};

class SocialLocalUser : public SocialUserProfile, public ILocalUser
{
    ZALTRO_DECLARE(SocialLocalUser)
public:
    Ref<zaltro::Array<Ref<SocialUserProfile>>> friends;
    bool authenticated;
    bool underage;

    void ctor();
    void SetFriends(Ref<zaltro::Array<Ref<SocialUserProfile>>> value) { friends = value; }
    void SetAuthenticated(bool value) { authenticated = value; }
    void SetUnderage(bool value) { underage = value; }
    bool get_authenticated() override { return authenticated; }
    Ref<zaltro::Array<Ref<SocialUserProfile>>> get_friends() { return friends; }
    bool get_underage() { return underage; }
};

class SocialAchievement : public System::Object
{
    ZALTRO_DECLARE(SocialAchievement)
public:
    bool completed;
    bool hidden;
    System::DateTime lastReportedDate;
    Ref<System::String> id;
    double percentCompleted;

    void ctor(Ref<System::String> id, double percentCompleted, bool completed, bool hidden,
              System::DateTime lastReportedDate);
    // Not completed, not hidden, reported at the runtime's minimum date.
    void ctor(Ref<System::String> id, double percentCompleted);
    // The default achievement id at 0 percent.
    void ctor();
    Ref<System::String> get_id() { return id; }
    void set_id(Ref<System::String> value) { id = value; }
    double get_percentCompleted() { return percentCompleted; }
    void set_percentCompleted(double value) { percentCompleted = value; }
    bool get_completed() { return completed; }
    bool get_hidden() { return hidden; }
    System::DateTime get_lastReportedDate() { return lastReportedDate; }
    Ref<System::String> ToString() override;
};

class SocialAchievementDescription : public System::Object
{
    ZALTRO_DECLARE(SocialAchievementDescription)
public:
    Ref<System::String> title;
    Ref<OrvexEngine::Object> image;
    Ref<System::String> achievedDescription;
    Ref<System::String> unachievedDescription;
    bool hidden;
    int32_t points;
    Ref<System::String> id;

    void ctor(Ref<System::String> id, Ref<System::String> title, Ref<OrvexEngine::Object> image,
              Ref<System::String> achievedDescription, Ref<System::String> unachievedDescription, bool hidden,
              int32_t points);
    void SetImage(Ref<OrvexEngine::Object> value) { image = value; }
    Ref<System::String> get_id() { return id; }
    void set_id(Ref<System::String> value) { id = value; }
    Ref<System::String> get_title() { return title; }
    Ref<System::String> get_achievedDescription() { return achievedDescription; }
    Ref<System::String> get_unachievedDescription() { return unachievedDescription; }
    bool get_hidden() { return hidden; }
    int32_t get_points() { return points; }
    Ref<System::String> ToString() override;
};

class SocialScore : public System::Object
{
    ZALTRO_DECLARE(SocialScore)
public:
    System::DateTime date;
    Ref<System::String> formattedValue;
    Ref<System::String> userID;
    int32_t rank;
    Ref<System::String> leaderboardID;
    int64_t value;

    // Now, the default formatted value and user id, rank -1.
    void ctor(Ref<System::String> leaderboardID, int64_t value);
    void ctor(Ref<System::String> leaderboardID, int64_t value, Ref<System::String> userID, System::DateTime date,
              Ref<System::String> formattedValue, int32_t rank);
    Ref<System::String> get_leaderboardID() { return leaderboardID; }
    void set_leaderboardID(Ref<System::String> value) { leaderboardID = value; }
    int64_t get_value() { return value; }
    void set_value(int64_t v) { value = v; }
    Ref<System::String> ToString() override;
};

class SocialLeaderboard : public System::Object, public ILeaderboard
{
    ZALTRO_DECLARE(SocialLeaderboard)
public:
    bool loading;
    Ref<SocialScore> localPlayerScore;
    uint32_t maxRange;
    Ref<zaltro::Array<Ref<SocialScore>>> scores;
    Ref<System::String> title;
    Ref<zaltro::Array<Ref<System::String>>> playerIDs;
    Ref<System::String> id;
    LeaderboardPlayerScope playerScope;
    ScoreRange range;
    LeaderboardTimeScope timeScope;

    void ctor();
    void SetLocalPlayerScore(Ref<SocialScore> score) { localPlayerScore = score; }
    void SetMaxRange(uint32_t value) { maxRange = value; }
    void SetScores(Ref<zaltro::Array<Ref<SocialScore>>> value) { scores = value; }
    void SetTitle(Ref<System::String> value) { title = value; }
    Ref<zaltro::Array<Ref<System::String>>> GetPlayerIds() { return playerIDs; }
    Ref<System::String> get_id() override { return id; }
    void set_id(Ref<System::String> value) { id = value; }
    LeaderboardPlayerScope get_playerScope() override { return playerScope; }
    void set_playerScope(LeaderboardPlayerScope scope) { playerScope = scope; }
    ScoreRange get_range() override { return range; }
    void set_range(ScoreRange value) { range = value; }
    LeaderboardTimeScope get_timeScope() override { return timeScope; }
    void set_timeScope(LeaderboardTimeScope scope) { timeScope = scope; }
    Ref<System::String> ToString() override;
};
} // namespace OrvexEngine::SocialPlatforms
