#pragma once
// OrvexEngine.SocialPlatforms.GameCenter: the managed face of Game Center.
// Scripts start operations through the internal calls; the engine answers
// through the static callback methods below (by name), either at once or one
// per frame, and they hand the results to the callbacks the scripts gave.
// Player images are engine textures, seen here as engine objects.
#include <cstdint>

#include "System/Exception.h"
#include "core/objects/Object.h"
#include "zaltro/delegate.h"
#include "zaltro/gc.h"

namespace OrvexEngine::SocialPlatforms::GameCenter
{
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
using UsersCallback = System::Action<Ref<zaltro::Array<GcUserProfileData>>>;
using DescriptionsCallback = System::Action<Ref<zaltro::Array<GcAchievementDescriptionData>>>;
using AchievementsCallback = System::Action<Ref<zaltro::Array<GcAchievementData>>>;
using ScoresCallback = System::Action<Ref<zaltro::Array<GcScoreData>>>;

class GameCenterPlatform : public System::Object
{
    ZALTRO_DECLARE(GameCenterPlatform)
public:
    struct Statics
    {
        Ref<AuthenticateCallback> authenticateCallback;
        Ref<BoolCallback> resetCallback;
        Ref<zaltro::Array<GcUserProfileData>> friends;
        Ref<zaltro::Array<GcUserProfileData>> users;
        Ref<zaltro::Array<GcAchievementDescriptionData>> descriptions;
        Ref<System::String> localUserName;
        Ref<System::String> localUserID;
        bool localUserUnderage;
        bool authenticated;
    };
    ZALTRO_STATICS(Statics)

    // ---- what scripts call
    static void Authenticate(Ref<AuthenticateCallback> callback);
    static void ResetAllAchievements(Ref<BoolCallback> callback);
    static Ref<zaltro::Array<GcUserProfileData>> Friends() { return S().friends; }
    static Ref<zaltro::Array<GcUserProfileData>> Users() { return S().users; }
    static Ref<zaltro::Array<GcAchievementDescriptionData>> Descriptions() { return S().descriptions; }
    static Ref<System::String> LocalUserName() { return S().localUserName; }
    static Ref<System::String> LocalUserID() { return S().localUserID; }
    static bool LocalUserUnderage() { return S().localUserUnderage; }
    // Clears what earlier runs left (tests).
    static void ResetState();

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
    static void TriggerUsersCallbackWrapper(Ref<UsersCallback> callback);
    static void PopulateLocalUser();
    static void SafeSetUserImage(Ref<zaltro::Array<GcUserProfileData>> array, Ref<OrvexEngine::Object> texture,
                                 int32_t number);
    static void ClearAchievementDescriptions(int32_t size);
    static void SetAchievementDescription(GcAchievementDescriptionData data, int32_t number);
    static void SetAchievementDescriptionImage(Ref<OrvexEngine::Object> texture, int32_t number);
    static void TriggerAchievementDescriptionCallback(Ref<DescriptionsCallback> callback);
    static void AchievementCallbackWrapper(Ref<AchievementsCallback> callback,
                                           Ref<zaltro::Array<GcAchievementData>> result);
    static void ProgressCallbackWrapper(Ref<BoolCallback> callback, int32_t success);
    static void TriggerResetAchievementCallback(int32_t result);
    static void ScoreCallbackWrapper(Ref<BoolCallback> callback, int32_t success);
    static void ScoreLoaderCallbackWrapper(Ref<ScoresCallback> callback, Ref<zaltro::Array<GcScoreData>> result);
    static void LeaderboardCallbackWrapper(Ref<BoolCallback> callback, int32_t success);
};

// A leaderboard query object: the engine keeps its native query in
// m_InternalLeaderboard and fills the results through the Set* methods.
class GcLeaderboard : public System::Object
{
    ZALTRO_DECLARE(GcLeaderboard)
public:
    intptr_t m_InternalLeaderboard;
    Ref<zaltro::Array<GcScoreData>> m_Scores;
    GcScoreData m_LocalScore;
    uint32_t m_MaxRange;
    bool m_HasLocalScore;
    Ref<System::String> m_Title;

    void ctor() {}
    void Internal_LoadScores(Ref<System::String> category, int32_t from, int32_t count,
                             Ref<zaltro::Array<Ref<System::String>>> userIDs, int32_t playerScope, int32_t timeScope,
                             Ref<System::Object> callback);
    bool Loading();
    void Dispose();

    void SetScores(Ref<zaltro::Array<GcScoreData>> scores) { m_Scores = scores; }
    void SetLocalScore(GcScoreData score)
    {
        m_LocalScore = score;
        m_HasLocalScore = true;
    }
    void SetMaxRange(uint32_t maxRange) { m_MaxRange = maxRange; }
    void SetTitle(Ref<System::String> title) { m_Title = title; }
};
} // namespace OrvexEngine::SocialPlatforms::GameCenter
