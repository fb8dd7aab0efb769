#pragma once
// OrvexEngine.SocialPlatforms.GameCenter: the managed face of Game Center.
// Scripts call the platform's operations, which need a signed-in player and
// start requests through the internal calls; the engine answers through the
// static entry points below (by name), either at once or one per frame. They
// turn the back end's records into the social data objects, keep them in the
// class-wide state and hand them to the callbacks the scripts gave.
// Player images are engine textures, seen here as engine objects.
#include <cstdint>

#include "System/Collections/Generic/List.h"
#include "System/Exception.h"
#include "core/objects/Object.h"
#include "gamecenter/SocialPlatformData.h"
#include "zaltro/delegate.h"
#include "zaltro/gc.h"

namespace OrvexEngine::SocialPlatforms::GameCenter
{
using SocialPlatforms::ILeaderboard;
using SocialPlatforms::ILocalUser;
using SocialPlatforms::LeaderboardTimeScope;
using SocialPlatforms::SocialAchievement;
using SocialPlatforms::SocialAchievementDescription;
using SocialPlatforms::SocialLeaderboard;
using SocialPlatforms::SocialLocalUser;
using SocialPlatforms::SocialScore;
using SocialPlatforms::SocialUserProfile;

struct GcUserProfileData
{
    ZALTRO_DECLARE(GcUserProfileData)
    Ref<System::String> userName;
    Ref<System::String> userID;
    int32_t isFriend;
    Ref<OrvexEngine::Object> image;
};

struct GcAchievementDescriptionData
{
    ZALTRO_DECLARE(GcAchievementDescriptionData)
    Ref<System::String> m_Identifier;
    Ref<System::String> m_Title;
    Ref<OrvexEngine::Object> m_Image;
    Ref<System::String> m_AchievedDescription;
    Ref<System::String> m_UnachievedDescription;
    int32_t m_Hidden;
    int32_t m_Points;
};

struct GcAchievementData
{
    ZALTRO_DECLARE(GcAchievementData)
    Ref<System::String> m_Identifier;
    double m_PercentCompleted;
    int32_t m_Completed;
    int32_t m_Hidden;
    int32_t m_LastReportedDate;
};

struct GcScoreData
{
    ZALTRO_DECLARE(GcScoreData)
    Ref<System::String> m_Category;
    int32_t m_ValueLow;
    int32_t m_ValueHigh;
    int32_t m_Date;
    Ref<System::String> m_FormattedValue;
    Ref<System::String> m_PlayerID;
    int32_t m_Rank;

    int64_t Value() const { return int64_t(uint64_t(uint32_t(m_ValueLow)) | (uint64_t(uint32_t(m_ValueHigh)) << 32)); }
};

using BoolCallback = System::Action<bool>;
using AuthenticateCallback = System::Action<bool, Ref<System::String>>;
using ProfilesCallback = System::Action<Ref<zaltro::Array<Ref<SocialUserProfile>>>>;
using UsersCallback = ProfilesCallback;
using DescriptionsCallback = System::Action<Ref<zaltro::Array<Ref<SocialAchievementDescription>>>>;
using SocialAchievementsCallback = System::Action<Ref<zaltro::Array<Ref<SocialAchievement>>>>;
using ScoresCallback = System::Action<Ref<zaltro::Array<Ref<SocialScore>>>>;
// The raw records, for callers that read them straight from the back end
// (the game's services facade asks for achievements this way).
using AchievementsCallback = System::Action<Ref<zaltro::Array<GcAchievementData>>>;

class GcLeaderboard;

class GameCenterPlatform : public System::Object
{
    ZALTRO_DECLARE(GameCenterPlatform)
public:
    // One set per process, shared by every platform object.
    struct Statics
    {
        Ref<AuthenticateCallback> s_PendingSignIn;
        Ref<zaltro::Array<Ref<SocialAchievementDescription>>> s_DescriptionCache;
        Ref<zaltro::Array<Ref<SocialUserProfile>>> s_FriendProfiles;
        Ref<zaltro::Array<Ref<SocialUserProfile>>> s_UserProfiles;
        Ref<BoolCallback> s_PendingReset;
        Ref<SocialLocalUser> s_LocalUser;
        Ref<System::Collections::Generic::List<Ref<GcLeaderboard>>> s_LeaderboardRequests;
    };
    ZALTRO_STATICS(Statics)

    void ctor() {}

    // ---- what scripts call (all on the class-wide state)
    // Made on first use; filled from the back end once a signed-in player
    // shows while it still carries the default user id.
    static Ref<SocialLocalUser> GetLocalUser();
    void Authenticate(Ref<ILocalUser> user, Ref<AuthenticateCallback> callback);
    void Authenticate(Ref<ILocalUser> user, Ref<BoolCallback> callback);
    // The same sign-in for callers without a platform object (nor a local user).
    static void Authenticate(Ref<AuthenticateCallback> callback);
    static void LoadFriends(Ref<ILocalUser> user, Ref<BoolCallback> callback);
    static void LoadUsers(Ref<zaltro::Array<Ref<System::String>>> userIDs, Ref<ProfilesCallback> callback);
    static void LoadAchievementDescriptions(Ref<DescriptionsCallback> callback);
    static void LoadAchievements(Ref<SocialAchievementsCallback> callback);
    static void ReportProgress(Ref<System::String> id, double progress, Ref<BoolCallback> callback);
    static void ReportScore(int64_t score, Ref<System::String> leaderboardID, Ref<BoolCallback> callback);
    static void LoadScores(Ref<System::String> leaderboardID, Ref<ScoresCallback> callback);
    static void LoadScores(Ref<ILeaderboard> leaderboard, Ref<BoolCallback> callback);
    static bool IsLeaderboardLoading(Ref<ILeaderboard> leaderboard);
    static void ShowAchievementsUI();
    static void ShowLeaderboardUI();
    static void ShowSpecificLeaderboardUI(Ref<System::String> leaderboardID, LeaderboardTimeScope timeScope);
    static void ResetAllAchievements(Ref<BoolCallback> callback);
    static void ShowDefaultAchievementBanner(bool value);
    static Ref<SocialLeaderboard> CreateLeaderboard();
    static Ref<SocialAchievement> CreateAchievement();
    // Whether a player is signed in; logs why not.
    static bool RequireAuthentication();
    static Ref<zaltro::Array<Ref<SocialUserProfile>>> Friends() { return S().s_FriendProfiles; }
    static Ref<zaltro::Array<Ref<SocialUserProfile>>> Users() { return S().s_UserProfiles; }
    static Ref<zaltro::Array<Ref<SocialAchievementDescription>>> Descriptions() { return S().s_DescriptionCache; }
    // Back to the state of a fresh process (tests).
    static void ResetState();

    // ---- the back end's records as social objects (each call makes a new one)
    static Ref<SocialUserProfile> ToProfile(const GcUserProfileData& data);
    static Ref<SocialAchievementDescription> ToDescription(const GcAchievementDescriptionData& data);
    static Ref<SocialAchievement> ToAchievement(const GcAchievementData& data);
    static Ref<SocialScore> ToScore(const GcScoreData& data);
    // 1970-01-01 00:00:00 (no time-zone kind) plus the seconds.
    static System::DateTime FromStoredSeconds(int32_t seconds);

    // ---- internal calls
    static void Internal_Authenticate();
    static bool Internal_Authenticated();
    static Ref<System::String> Internal_UserName();
    static Ref<System::String> Internal_UserID();
    static bool Internal_Underage();
    static Ref<OrvexEngine::Object> Internal_UserImage();
    static void Internal_LoadFriends(Ref<System::Object> callback);
    static void Internal_LoadUsers(Ref<zaltro::Array<Ref<System::String>>> userIds, Ref<System::Object> callback);
    static void Internal_LoadAchievementDescriptions(Ref<System::Object> callback);
    static void Internal_LoadAchievements(Ref<System::Object> callback);
    static void Internal_ReportProgress(Ref<System::String> id, double progress, Ref<System::Object> callback);
    static void Internal_ReportScore(int64_t score, Ref<System::String> category, Ref<System::Object> callback);
    static void Internal_LoadScores(Ref<System::String> category, Ref<System::Object> callback);
    static void Internal_ShowAchievementsUI();
    static void Internal_ShowLeaderboardUI();
    static void Internal_ShowSpecificLeaderboardUI(Ref<System::String> leaderboardID, int32_t timeScope);
    static void Internal_ResetAllAchievements();
    static void Internal_ShowDefaultAchievementBanner(bool value);

    // ---- what the engine calls
    static void AuthenticateCallbackWrapper(int32_t result, Ref<System::String> error);
    static void ClearFriends(int32_t size);
    static void SetFriends(GcUserProfileData data, int32_t number);
    static void SetFriendImage(Ref<OrvexEngine::Object> texture, int32_t number);
    static void TriggerFriendsCallbackWrapper(Ref<BoolCallback> callback, int32_t result);
    static void ClearUsers(int32_t size);
    static void SetUser(GcUserProfileData data, int32_t number);
    static void SetUserImage(Ref<OrvexEngine::Object> texture, int32_t number);
    static void TriggerUsersCallbackWrapper(Ref<ProfilesCallback> callback);
    static void PopulateLocalUser();
    static void SafeSetUserImage(Ref<zaltro::Array<Ref<SocialUserProfile>>>& array, Ref<OrvexEngine::Object> texture,
                                 int32_t number);
    static void ResizeProfileArray(Ref<zaltro::Array<Ref<SocialUserProfile>>>& array, int32_t size);
    static void AddToArray(const GcUserProfileData& data, Ref<zaltro::Array<Ref<SocialUserProfile>>>& array,
                           int32_t number);
    static void ClearAchievementDescriptions(int32_t size);
    static void SetAchievementDescription(GcAchievementDescriptionData data, int32_t number);
    static void SetAchievementDescriptionImage(Ref<OrvexEngine::Object> texture, int32_t number);
    static void TriggerAchievementDescriptionCallback(Ref<DescriptionsCallback> callback);
    // The callback is a SocialAchievementsCallback, or an AchievementsCallback
    // that takes the records as they came.
    static void AchievementCallbackWrapper(Ref<System::Object> callback, Ref<zaltro::Array<GcAchievementData>> result);
    static void ProgressCallbackWrapper(Ref<BoolCallback> callback, int32_t success);
    static void TriggerResetAchievementCallback(int32_t result);
    static void ScoreCallbackWrapper(Ref<BoolCallback> callback, int32_t success);
    static void ScoreLoaderCallbackWrapper(Ref<ScoresCallback> callback, Ref<zaltro::Array<GcScoreData>> result);
    static void LeaderboardCallbackWrapper(Ref<BoolCallback> callback, int32_t success);
};

// A leaderboard's score request: the back end keeps its native request in
// m_NativeLeaderboard and fills the results through the Set* methods, which
// store them into the leaderboard the request was made for.
class GcLeaderboard : public System::Object
{
    ZALTRO_DECLARE(GcLeaderboard)
public:
    intptr_t m_NativeLeaderboard;
    Ref<SocialLeaderboard> m_GenericLeaderboard;

    void ctor(Ref<SocialLeaderboard> board) { m_GenericLeaderboard = board; }
    bool Contains(Ref<SocialLeaderboard> board) { return m_GenericLeaderboard.get() == board.get(); }
    void Internal_LoadScores(Ref<System::String> category, int32_t from, int32_t count,
                             Ref<zaltro::Array<Ref<System::String>>> userIDs, int32_t playerScope, int32_t timeScope,
                             Ref<System::Object> callback);
    bool Loading();
    void Dispose();
    // Disposes, then the base finalisation even when that raises.
    void Finalize() override;

    void SetScores(Ref<zaltro::Array<GcScoreData>> scores);
    void SetLocalScore(GcScoreData score);
    void SetMaxRange(uint32_t maxRange);
    void SetTitle(Ref<System::String> title);
};
} // namespace OrvexEngine::SocialPlatforms::GameCenter
