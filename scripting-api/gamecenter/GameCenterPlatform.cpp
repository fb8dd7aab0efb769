#include "gamecenter/GameCenterPlatform.h"

#include "zaltro/icall.h"
#include "zaltro/register.h"

namespace OrvexEngine::SocialPlatforms::GameCenter
{
namespace
{
#define GC_PLATFORM "OrvexEngine.SocialPlatforms.GameCenter.GameCenterPlatform::"
#define GC_LEADERBOARD "OrvexEngine.SocialPlatforms.GameCenter.GcLeaderboard::"

template <typename T> bool InRange(const Ref<zaltro::Array<T>>& array, int32_t index)
{
    return array.get() != nullptr && index >= 0 && index < array->get_Length();
}
} // namespace

GameCenterPlatform::Statics GameCenterPlatform::s_statics;

void GameCenterPlatform::ResetState()
{
    Statics& s = S();
    s = Statics{};
}

void GameCenterPlatform::Authenticate(Ref<AuthenticateCallback> callback)
{
    S().authenticateCallback = callback;
    Internal_Authenticate();
}

void GameCenterPlatform::ResetAllAchievements(Ref<BoolCallback> callback)
{
    S().resetCallback = callback;
    Internal_ResetAllAchievements();
}

// ---------------------------------------------------------------- internal calls

void GameCenterPlatform::Internal_Authenticate()
{
    ZALTRO_ICALL(GC_PLATFORM "Internal_Authenticate()", void (*)())();
}

bool GameCenterPlatform::Internal_Authenticated()
{
    return ZALTRO_ICALL(GC_PLATFORM "Internal_Authenticated()", bool (*)())();
}

Ref<System::String> GameCenterPlatform::Internal_UserName()
{
    return ZALTRO_ICALL(GC_PLATFORM "Internal_UserName()", System::String * (*)())();
}

Ref<System::String> GameCenterPlatform::Internal_UserID()
{
    return ZALTRO_ICALL(GC_PLATFORM "Internal_UserID()", System::String * (*)())();
}

bool GameCenterPlatform::Internal_Underage()
{
    return ZALTRO_ICALL(GC_PLATFORM "Internal_Underage()", bool (*)())();
}

Ref<OrvexEngine::Object> GameCenterPlatform::Internal_UserImage()
{
    return ZALTRO_ICALL(GC_PLATFORM "Internal_UserImage()", OrvexEngine::Object * (*)())();
}

void GameCenterPlatform::Internal_LoadFriends(Ref<System::Object> callback)
{
    ZALTRO_ICALL(GC_PLATFORM "Internal_LoadFriends(System.Object)", void (*)(System::Object*))(callback.get());
}

void GameCenterPlatform::Internal_LoadUsers(Ref<zaltro::Array<Ref<System::String>>> userIds,
                                            Ref<System::Object> callback)
{
    ZALTRO_ICALL(GC_PLATFORM "Internal_LoadUsers(System.String[],System.Object)",
                 void (*)(zaltro::Array<Ref<System::String>>*, System::Object*))
    (userIds.get(), callback.get());
}

void GameCenterPlatform::Internal_LoadAchievementDescriptions(Ref<System::Object> callback)
{
    ZALTRO_ICALL(GC_PLATFORM "Internal_LoadAchievementDescriptions(System.Object)", void (*)(System::Object*))
    (callback.get());
}

void GameCenterPlatform::Internal_LoadAchievements(Ref<System::Object> callback)
{
    ZALTRO_ICALL(GC_PLATFORM "Internal_LoadAchievements(System.Object)", void (*)(System::Object*))(callback.get());
}

void GameCenterPlatform::Internal_ReportProgress(Ref<System::String> id, double progress, Ref<System::Object> callback)
{
    ZALTRO_ICALL(GC_PLATFORM "Internal_ReportProgress(System.String,System.Double,System.Object)",
                 void (*)(System::String*, double, System::Object*))
    (id.get(), progress, callback.get());
}

void GameCenterPlatform::Internal_ReportScore(int64_t score, Ref<System::String> category, Ref<System::Object> callback)
{
    ZALTRO_ICALL(GC_PLATFORM "Internal_ReportScore(System.Int64,System.String,System.Object)",
                 void (*)(int64_t, System::String*, System::Object*))
    (score, category.get(), callback.get());
}

void GameCenterPlatform::Internal_LoadScores(Ref<System::String> category, Ref<System::Object> callback)
{
    ZALTRO_ICALL(GC_PLATFORM "Internal_LoadScores(System.String,System.Object)",
                 void (*)(System::String*, System::Object*))
    (category.get(), callback.get());
}

void GameCenterPlatform::Internal_ShowAchievementsUI()
{
    ZALTRO_ICALL(GC_PLATFORM "Internal_ShowAchievementsUI()", void (*)())();
}

void GameCenterPlatform::Internal_ShowLeaderboardUI()
{
    ZALTRO_ICALL(GC_PLATFORM "Internal_ShowLeaderboardUI()", void (*)())();
}

void GameCenterPlatform::Internal_ShowSpecificLeaderboardUI(Ref<System::String> leaderboardID, int32_t timeScope)
{
    ZALTRO_ICALL(GC_PLATFORM "Internal_ShowSpecificLeaderboardUI(System.String,System.Int32)",
                 void (*)(System::String*, int32_t))
    (leaderboardID.get(), timeScope);
}

void GameCenterPlatform::Internal_ResetAllAchievements()
{
    ZALTRO_ICALL(GC_PLATFORM "Internal_ResetAllAchievements()", void (*)())();
}

void GameCenterPlatform::Internal_ShowDefaultAchievementBanner(bool value)
{
    ZALTRO_ICALL(GC_PLATFORM "Internal_ShowDefaultAchievementBanner(System.Boolean)", void (*)(bool))(value);
}

// ---------------------------------------------------------------- engine callbacks

void GameCenterPlatform::AuthenticateCallbackWrapper(int32_t result, Ref<System::String> error)
{
    Statics& s = S();
    s.authenticated = result == 1;
    if (s.authenticated)
        PopulateLocalUser();
    if (s.authenticateCallback.get() != nullptr)
        s.authenticateCallback->Invoke(result == 1, error);
}

void GameCenterPlatform::ClearFriends(int32_t size)
{
    S().friends = zaltro::Array<GcUserProfileData>::New(size > 0 ? size : 0);
}

void GameCenterPlatform::SetFriends(GcUserProfileData data, int32_t number)
{
    Statics& s = S();
    if (InRange(s.friends, number))
        (*s.friends)[number] = data;
}

void GameCenterPlatform::SetFriendImage(Ref<OrvexEngine::Object> texture, int32_t number)
{
    SafeSetUserImage(S().friends, texture, number);
}

void GameCenterPlatform::TriggerFriendsCallbackWrapper(Ref<BoolCallback> callback, int32_t result)
{
    if (callback.get() != nullptr)
        callback->Invoke(result == 1);
}

void GameCenterPlatform::ClearUsers(int32_t size)
{
    S().users = zaltro::Array<GcUserProfileData>::New(size > 0 ? size : 0);
}

void GameCenterPlatform::SetUser(GcUserProfileData data, int32_t number)
{
    Statics& s = S();
    if (InRange(s.users, number))
        (*s.users)[number] = data;
}

void GameCenterPlatform::SetUserImage(Ref<OrvexEngine::Object> texture, int32_t number)
{
    SafeSetUserImage(S().users, texture, number);
}

void GameCenterPlatform::TriggerUsersCallbackWrapper(Ref<UsersCallback> callback)
{
    if (callback.get() != nullptr)
        callback->Invoke(S().users);
}

void GameCenterPlatform::PopulateLocalUser()
{
    Statics& s = S();
    s.localUserName = Internal_UserName();
    s.localUserID = Internal_UserID();
    s.localUserUnderage = Internal_Underage();
}

void GameCenterPlatform::SafeSetUserImage(Ref<zaltro::Array<GcUserProfileData>> array, Ref<OrvexEngine::Object> texture,
                                          int32_t number)
{
    if (InRange(array, number))
        (*array)[number].image = texture;
}

void GameCenterPlatform::ClearAchievementDescriptions(int32_t size)
{
    S().descriptions = zaltro::Array<GcAchievementDescriptionData>::New(size > 0 ? size : 0);
}

void GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData data, int32_t number)
{
    Statics& s = S();
    if (InRange(s.descriptions, number))
        (*s.descriptions)[number] = data;
}

void GameCenterPlatform::SetAchievementDescriptionImage(Ref<OrvexEngine::Object> texture, int32_t number)
{
    Statics& s = S();
    if (InRange(s.descriptions, number))
        (*s.descriptions)[number].m_Image = texture;
}

void GameCenterPlatform::TriggerAchievementDescriptionCallback(Ref<DescriptionsCallback> callback)
{
    if (callback.get() != nullptr)
        callback->Invoke(S().descriptions);
}

void GameCenterPlatform::AchievementCallbackWrapper(Ref<AchievementsCallback> callback,
                                                    Ref<zaltro::Array<GcAchievementData>> result)
{
    if (callback.get() != nullptr)
        callback->Invoke(result);
}

void GameCenterPlatform::ProgressCallbackWrapper(Ref<BoolCallback> callback, int32_t success)
{
    if (callback.get() != nullptr)
        callback->Invoke(success == 1);
}

void GameCenterPlatform::TriggerResetAchievementCallback(int32_t result)
{
    if (S().resetCallback.get() != nullptr)
        S().resetCallback->Invoke(result == 1);
}

void GameCenterPlatform::ScoreCallbackWrapper(Ref<BoolCallback> callback, int32_t success)
{
    if (callback.get() != nullptr)
        callback->Invoke(success == 1);
}

void GameCenterPlatform::ScoreLoaderCallbackWrapper(Ref<ScoresCallback> callback,
                                                    Ref<zaltro::Array<GcScoreData>> result)
{
    if (callback.get() != nullptr)
        callback->Invoke(result);
}

void GameCenterPlatform::LeaderboardCallbackWrapper(Ref<BoolCallback> callback, int32_t success)
{
    if (callback.get() != nullptr)
        callback->Invoke(success == 1);
}

// ---------------------------------------------------------------- GcLeaderboard

void GcLeaderboard::Internal_LoadScores(Ref<System::String> category, int32_t from, int32_t count,
                                        Ref<zaltro::Array<Ref<System::String>>> userIDs, int32_t playerScope,
                                        int32_t timeScope, Ref<System::Object> callback)
{
    ZALTRO_ICALL(GC_LEADERBOARD "Internal_LoadScores(System.String,System.Int32,System.Int32,System.String[],"
                                "System.Int32,System.Int32,System.Object)",
                 void (*)(GcLeaderboard*, System::String*, int32_t, int32_t, zaltro::Array<Ref<System::String>>*,
                          int32_t, int32_t, System::Object*))
    (this, category.get(), from, count, userIDs.get(), playerScope, timeScope, callback.get());
}

bool GcLeaderboard::Loading()
{
    return ZALTRO_ICALL(GC_LEADERBOARD "Loading()", bool (*)(GcLeaderboard*))(this);
}

void GcLeaderboard::Dispose()
{
    ZALTRO_ICALL(GC_LEADERBOARD "Dispose()", void (*)(GcLeaderboard*))(this);
}
} // namespace OrvexEngine::SocialPlatforms::GameCenter

using namespace OrvexEngine::SocialPlatforms::GameCenter;

#define GC_NS "OrvexEngine.SocialPlatforms.GameCenter"
#define GC_DLL "OrvexEngine.GameCenterModule.dll"

ZALTRO_VALUE(GcUserProfileData, GC_NS, "GcUserProfileData", GC_DLL, zaltro::TypeAttr::Public)
{
    c.Field("userName", &GcUserProfileData::userName);
    c.Field("userID", &GcUserProfileData::userID);
    c.Field("isFriend", &GcUserProfileData::isFriend);
    c.Field("image", &GcUserProfileData::image);
}

ZALTRO_VALUE(GcAchievementDescriptionData, GC_NS, "GcAchievementDescriptionData", GC_DLL, zaltro::TypeAttr::Public)
{
    c.Field("m_Identifier", &GcAchievementDescriptionData::m_Identifier);
    c.Field("m_Title", &GcAchievementDescriptionData::m_Title);
    c.Field("m_Image", &GcAchievementDescriptionData::m_Image);
    c.Field("m_AchievedDescription", &GcAchievementDescriptionData::m_AchievedDescription);
    c.Field("m_UnachievedDescription", &GcAchievementDescriptionData::m_UnachievedDescription);
    c.Field("m_Hidden", &GcAchievementDescriptionData::m_Hidden);
    c.Field("m_Points", &GcAchievementDescriptionData::m_Points);
}

ZALTRO_VALUE(GcAchievementData, GC_NS, "GcAchievementData", GC_DLL, zaltro::TypeAttr::Public)
{
    c.Field("m_Identifier", &GcAchievementData::m_Identifier);
    c.Field("m_PercentCompleted", &GcAchievementData::m_PercentCompleted);
    c.Field("m_Completed", &GcAchievementData::m_Completed);
    c.Field("m_Hidden", &GcAchievementData::m_Hidden);
    c.Field("m_LastReportedDate", &GcAchievementData::m_LastReportedDate);
}

ZALTRO_VALUE(GcScoreData, GC_NS, "GcScoreData", GC_DLL, zaltro::TypeAttr::Public)
{
    c.Field("m_Category", &GcScoreData::m_Category);
    c.Field("m_ValueLow", &GcScoreData::m_ValueLow);
    c.Field("m_ValueHigh", &GcScoreData::m_ValueHigh);
    c.Field("m_Date", &GcScoreData::m_Date);
    c.Field("m_FormattedValue", &GcScoreData::m_FormattedValue);
    c.Field("m_PlayerID", &GcScoreData::m_PlayerID);
    c.Field("m_Rank", &GcScoreData::m_Rank);
}

ZALTRO_CLASS(GameCenterPlatform, GC_NS, GC_DLL, zaltro::TypeAttr::Public)
{
    c.Statics(&GameCenterPlatform::s_statics);
    c.StaticMethod<&GameCenterPlatform::Authenticate>("Authenticate");
    c.StaticMethod<&GameCenterPlatform::ResetAllAchievements>("ResetAllAchievements");
    c.StaticMethod<&GameCenterPlatform::AuthenticateCallbackWrapper>("AuthenticateCallbackWrapper");
    c.StaticMethod<&GameCenterPlatform::ClearFriends>("ClearFriends");
    c.StaticMethod<&GameCenterPlatform::SetFriends>("SetFriends");
    c.StaticMethod<&GameCenterPlatform::SetFriendImage>("SetFriendImage");
    c.StaticMethod<&GameCenterPlatform::TriggerFriendsCallbackWrapper>("TriggerFriendsCallbackWrapper");
    c.StaticMethod<&GameCenterPlatform::ClearUsers>("ClearUsers");
    c.StaticMethod<&GameCenterPlatform::SetUser>("SetUser");
    c.StaticMethod<&GameCenterPlatform::SetUserImage>("SetUserImage");
    c.StaticMethod<&GameCenterPlatform::TriggerUsersCallbackWrapper>("TriggerUsersCallbackWrapper");
    c.StaticMethod<&GameCenterPlatform::PopulateLocalUser>("PopulateLocalUser");
    c.StaticMethod<&GameCenterPlatform::SafeSetUserImage>("SafeSetUserImage");
    c.StaticMethod<&GameCenterPlatform::ClearAchievementDescriptions>("ClearAchievementDescriptions");
    c.StaticMethod<&GameCenterPlatform::SetAchievementDescription>("SetAchievementDescription");
    c.StaticMethod<&GameCenterPlatform::SetAchievementDescriptionImage>("SetAchievementDescriptionImage");
    c.StaticMethod<&GameCenterPlatform::TriggerAchievementDescriptionCallback>("TriggerAchievementDescriptionCallback");
    c.StaticMethod<&GameCenterPlatform::AchievementCallbackWrapper>("AchievementCallbackWrapper");
    c.StaticMethod<&GameCenterPlatform::ProgressCallbackWrapper>("ProgressCallbackWrapper");
    c.StaticMethod<&GameCenterPlatform::TriggerResetAchievementCallback>("TriggerResetAchievementCallback");
    c.StaticMethod<&GameCenterPlatform::ScoreCallbackWrapper>("ScoreCallbackWrapper");
    c.StaticMethod<&GameCenterPlatform::ScoreLoaderCallbackWrapper>("ScoreLoaderCallbackWrapper");
    c.StaticMethod<&GameCenterPlatform::LeaderboardCallbackWrapper>("LeaderboardCallbackWrapper");
}

ZALTRO_CLASS(GcLeaderboard, GC_NS, GC_DLL, zaltro::TypeAttr::Public)
{
    c.Field("m_InternalLeaderboard", &GcLeaderboard::m_InternalLeaderboard).Private();
    c.Field("m_Scores", &GcLeaderboard::m_Scores).Private();
    c.Field("m_LocalScore", &GcLeaderboard::m_LocalScore).Private();
    c.Field("m_MaxRange", &GcLeaderboard::m_MaxRange).Private();
    c.Field("m_HasLocalScore", &GcLeaderboard::m_HasLocalScore).Private();
    c.Field("m_Title", &GcLeaderboard::m_Title).Private();
    c.Ctor<&GcLeaderboard::ctor>();
    c.Method<&GcLeaderboard::SetScores>("SetScores");
    c.Method<&GcLeaderboard::SetLocalScore>("SetLocalScore");
    c.Method<&GcLeaderboard::SetMaxRange>("SetMaxRange");
    c.Method<&GcLeaderboard::SetTitle>("SetTitle");
    c.Method<&GcLeaderboard::Loading>("Loading");
    c.Method<&GcLeaderboard::Dispose>("Dispose");
}
