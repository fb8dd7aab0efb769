/*
 * Bridges script calls for sign-in, friends, users, achievements and scores to engine internal
 * calls, and turns the engine's answers into social data objects. Most operations first pass
 * RequireAuthentication, and when nobody is signed in they answer the script's callback at once
 * with false or an empty array. Otherwise the callback travels through the internal call as a
 * plain object and comes back as an argument of a callback wrapper. Sign-in and achievement reset
 * take no callback argument, so theirs wait in the shared statics. List answers follow an order: a
 * Clear method sizes the array, Set methods fill places, images follow, and a Trigger method hands
 * the array over. Leaderboard requests run through GcLeaderboard objects instead, which write
 * results straight into the script's leaderboard.
 */
#include "gamecenter/GameCenterPlatform.h"

#include "core/app/Debug.h"
#include "zaltro/icall.h"
#include "zaltro/register.h"

namespace OrvexEngine::SocialPlatforms::GameCenter
{
namespace
{
// Both prefixes must stay string literals, because each internal call joins one with its signature
// by literal concatenation at compile time. As macros they are not scoped by the namespace around
// them.
#define GC_PLATFORM "OrvexEngine.SocialPlatforms.GameCenter.GameCenterPlatform::"
#define GC_LEADERBOARD "OrvexEngine.SocialPlatforms.GameCenter.GcLeaderboard::"

} // namespace

GameCenterPlatform::Statics GameCenterPlatform::s_statics;

namespace
{
using System::String;

// Debug::Log takes an object, so the UTF-8 text becomes a managed string first and is then passed
// as its base type.
void Inform(const char* message)
{
    OrvexEngine::Debug::Log(Ref<System::Object>(String::FromUtf8(message).get()));
}

// What the static constructor sets; the rest starts empty.
void InitialiseStatics()
{
    // Runs both as the registered static constructor and from ResetState. The request list has to
    // exist before any leaderboard call, since LoadScores and IsLeaderboardLoading use it without
    // a null check.
    GameCenterPlatform::Statics& s = GameCenterPlatform::s_statics;
    s.s_DescriptionCache = zaltro::Array<Ref<SocialAchievementDescription>>::New(0);
    s.s_FriendProfiles = zaltro::Array<Ref<SocialUserProfile>>::New(0);
    s.s_UserProfiles = zaltro::Array<Ref<SocialUserProfile>>::New(0);
    s.s_LeaderboardRequests = zaltro::New<System::Collections::Generic::List<Ref<GcLeaderboard>>>();
}
} // namespace

// Assigning a blank Statics drops the local user, both pending callbacks and all cached arrays.
// The arrays and the request list must then be made again, because a blank Statics holds none of
// them.
void GameCenterPlatform::ResetState()
{
    Statics& s = S();
    s = Statics{};
    InitialiseStatics();
}

// ---------------------------------------------------------------- operations for scripts

Ref<SocialLocalUser> GameCenterPlatform::GetLocalUser()
{
    Statics& s = S();
    // The same user object is handed out from here on, so a reference a script keeps sees later
    // refills.
    if (s.s_LocalUser.get() == nullptr)
        s.s_LocalUser = zaltro::New<SocialLocalUser>();
    if (Internal_Authenticated())
    {
        // The default id marks a user that has not been filled yet. While the id equals kUserID
        // each read by a signed-in player refills the object; once PopulateLocalUser has stored
        // another id, reads skip that work.
        Ref<String> id = s.s_LocalUser->get_id();
        if (id.get() != nullptr && id->ToUtf8() == SocialPlatforms::SocialDefaults::kUserID)
            PopulateLocalUser();
    }
    return s.s_LocalUser;
}

// The answer comes from the local user's own flag, not directly from the engine. Going through
// GetLocalUser matters: it creates the user if needed and fills it on the first check after
// sign-in, so this test also changes shared state.
bool GameCenterPlatform::RequireAuthentication()
{
    Ref<ILocalUser> user(static_cast<ILocalUser*>(GetLocalUser().get()));
    if (!user->get_authenticated())
    {
        Inform("Not authenticated to Game Center: sign the local player in first.");
        return false;
    }
    return true;
}

// The user argument is ignored, as there is one local user for the whole process. The callback is
// stored before the internal call because the engine may answer at once. There is a single slot,
// so a second sign-in started before the answer replaces the first callback.
void GameCenterPlatform::Authenticate(Ref<ILocalUser>, Ref<AuthenticateCallback> callback)
{
    S().s_PendingSignIn = callback;
    Internal_Authenticate();
}

namespace
{
// Hands the success flag on and drops the error text.
class SuccessOnly : public System::Object
{
    ZALTRO_DECLARE(SuccessOnly)
public:
    Ref<BoolCallback> inner;
    void ctor(Ref<BoolCallback> callback) { inner = callback; }
    // Uses inner without a null check, which relies on Authenticate refusing a null callback
    // before it builds this adapter.
    void Call(bool success, Ref<String>) { inner->Invoke(success); }
};
} // namespace

void GameCenterPlatform::Authenticate(Ref<ILocalUser> user, Ref<BoolCallback> callback)
{
    // Raised before anything is stored or started, so a null callback leaves an earlier pending
    // sign-in untouched.
    if (callback.get() == nullptr)
        zaltro::ThrowNullReference();
    Ref<SuccessOnly> adapter = zaltro::New<SuccessOnly>(callback);
    // The bound delegate has the two-argument shape that s_PendingSignIn holds, so both kinds of
    // caller share one slot and one wrapper.
    Authenticate(user, zaltro::Bind<AuthenticateCallback, &SuccessOnly::Call>(adapter));
}

// A null callback is accepted here: the sign-in still starts, and AuthenticateCallbackWrapper
// finds nothing to call.
void GameCenterPlatform::Authenticate(Ref<AuthenticateCallback> callback)
{
    S().s_PendingSignIn = callback;
    Internal_Authenticate();
}

// Without a signed-in player the callback runs synchronously, before this method returns, so
// callers must be ready for it inside their own call. A null callback is allowed on both paths.
void GameCenterPlatform::LoadFriends(Ref<ILocalUser>, Ref<BoolCallback> callback)
{
    if (RequireAuthentication())
        Internal_LoadFriends(Ref<System::Object>(callback.get()));
    else if (callback.get() != nullptr)
        callback->Invoke(false);
}

void GameCenterPlatform::LoadUsers(Ref<zaltro::Array<Ref<String>>> userIDs, Ref<ProfilesCallback> callback)
{
    // The refusal hands over an empty array rather than null, so a callback can read the length
    // without checking first. The loaders for descriptions, achievements and scores by id do the
    // same.
    if (RequireAuthentication())
        Internal_LoadUsers(userIDs, Ref<System::Object>(callback.get()));
    else if (callback.get() != nullptr)
        callback->Invoke(zaltro::Array<Ref<SocialUserProfile>>::New(0));
}

void GameCenterPlatform::LoadAchievementDescriptions(Ref<DescriptionsCallback> callback)
{
    if (RequireAuthentication())
        Internal_LoadAchievementDescriptions(Ref<System::Object>(callback.get()));
    else if (callback.get() != nullptr)
        callback->Invoke(zaltro::Array<Ref<SocialAchievementDescription>>::New(0));
}

void GameCenterPlatform::LoadAchievements(Ref<SocialAchievementsCallback> callback)
{
    // The internal call takes a plain object, so the callback's type is lost here.
    // AchievementCallbackWrapper finds it again with a type test when the records arrive.
    if (RequireAuthentication())
        Internal_LoadAchievements(Ref<System::Object>(callback.get()));
    else if (callback.get() != nullptr)
        callback->Invoke(zaltro::Array<Ref<SocialAchievement>>::New(0));
}

void GameCenterPlatform::ReportProgress(Ref<String> id, double progress, Ref<BoolCallback> callback)
{
    if (RequireAuthentication())
        Internal_ReportProgress(id, progress, Ref<System::Object>(callback.get()));
    else if (callback.get() != nullptr)
        callback->Invoke(false);
}

// The 64-bit score goes out whole, whereas scores coming back arrive as two 32-bit halves that
// GcScoreData::Value joins.
void GameCenterPlatform::ReportScore(int64_t score, Ref<String> leaderboardID, Ref<BoolCallback> callback)
{
    if (RequireAuthentication())
        Internal_ReportScore(score, leaderboardID, Ref<System::Object>(callback.get()));
    else if (callback.get() != nullptr)
        callback->Invoke(false);
}

void GameCenterPlatform::LoadScores(Ref<String> leaderboardID, Ref<ScoresCallback> callback)
{
    if (RequireAuthentication())
        Internal_LoadScores(leaderboardID, Ref<System::Object>(callback.get()));
    else if (callback.get() != nullptr)
        callback->Invoke(zaltro::Array<Ref<SocialScore>>::New(0));
}

// Unlike the overload by id, this one delivers no scores to the callback, only a success flag. The
// scores, title and range go into the leaderboard object through the GcLeaderboard made here.
void GameCenterPlatform::LoadScores(Ref<ILeaderboard> leaderboard, Ref<BoolCallback> callback)
{
    if (!RequireAuthentication())
    {
        if (callback.get() != nullptr)
            callback->Invoke(false);
        return;
    }
    // The request writes its results into a SocialLeaderboard, so another implementation of
    // ILeaderboard cannot be used here.
    Ref<SocialLeaderboard> board = zaltro::Cast<SocialLeaderboard>(leaderboard);
    Ref<GcLeaderboard> request = zaltro::New<GcLeaderboard>(board);
    // Listed before the load starts, so that IsLeaderboardLoading can already find the request if
    // it is asked during the call.
    S().s_LeaderboardRequests->Add(request);
    Ref<String> id = leaderboard->get_id();
    const SocialPlatforms::ScoreRange range = leaderboard->get_range();
    const int32_t from = range.from;
    const int32_t count = range.count;
    const int32_t playerScope = int32_t(leaderboard->get_playerScope());
    const int32_t timeScope = int32_t(leaderboard->get_timeScope());
    // The filter's length is read directly, so GetPlayerIds has to give an array even when no
    // players were chosen. An empty one is replaced by null, and the engine therefore sees either
    // null or at least one id.
    Ref<zaltro::Array<Ref<String>>> filter = board->GetPlayerIds();
    if (filter->get_Length() == 0)
        filter = Ref<zaltro::Array<Ref<String>>>();
    request->Internal_LoadScores(id, from, count, filter, playerScope, timeScope, Ref<System::Object>(callback.get()));
}

// Gives false for three different cases: nobody signed in, no request made for this board, or a
// request that has finished. It also logs a message in the first case, through
// RequireAuthentication.
bool GameCenterPlatform::IsLeaderboardLoading(Ref<ILeaderboard> leaderboard)
{
    if (!RequireAuthentication())
        return false;
    Ref<SocialLeaderboard> board = zaltro::Cast<SocialLeaderboard>(leaderboard);
    auto& requests = *S().s_LeaderboardRequests;
    // Contains compares object identity, not ids: a second leaderboard object with the same id is
    // not found. The search goes in the order the requests were added and stops at the first
    // match.
    for (int32_t i = 0; i < requests.get_Count(); ++i)
        if (requests[i]->Contains(board))
            return requests[i]->Loading();
    return false;
}

void GameCenterPlatform::ShowAchievementsUI()
{
    if (RequireAuthentication())
        Internal_ShowAchievementsUI();
}

void GameCenterPlatform::ShowLeaderboardUI()
{
    if (RequireAuthentication())
        Internal_ShowLeaderboardUI();
}

// Goes to the engine without the sign-in check that the two general views make, and so logs
// nothing itself. The time scope crosses as its integer value, so the enum's numbering is part of
// the contract with the engine.
void GameCenterPlatform::ShowSpecificLeaderboardUI(Ref<String> leaderboardID, LeaderboardTimeScope timeScope)
{
    Internal_ShowSpecificLeaderboardUI(leaderboardID, int32_t(timeScope));
}

void GameCenterPlatform::ResetAllAchievements(Ref<BoolCallback> callback)
{
    // The internal call has no callback parameter, so the callback waits here for
    // TriggerResetAchievementCallback. It must be stored first in case the answer comes during the
    // call, and a later reset replaces it.
    S().s_PendingReset = callback;
    Internal_ResetAllAchievements();
}

void GameCenterPlatform::ShowDefaultAchievementBanner(bool value)
{
    Internal_ShowDefaultAchievementBanner(value);
}

Ref<SocialLeaderboard> GameCenterPlatform::CreateLeaderboard()
{
    return zaltro::New<SocialLeaderboard>();
}

Ref<SocialAchievement> GameCenterPlatform::CreateAchievement()
{
    return zaltro::New<SocialAchievement>();
}

// ---------------------------------------------------------------- conversions

System::DateTime GameCenterPlatform::FromStoredSeconds(int32_t seconds)
{
    // For example, 86400 gives 1970-01-02 00:00:00 and -1 gives 1969-12-31 23:59:59. A signed
    // 32-bit count ends at 2038-01-19 03:14:07. The kind is Unspecified, so the result does not
    // say whether it is UTC or local time.
    return System::DateTime::New(1970, 1, 1, 0, 0, 0, System::DateTimeKind::Unspecified).AddSeconds(double(seconds));
}

Ref<SocialUserProfile> GameCenterPlatform::ToProfile(const GcUserProfileData& data)
{
    // Only the exact value 1 means friend, while the other records treat any nonzero flag as true:
    // a 2 here gives false, but a 2 in m_Hidden gives true. The record carries no presence, so
    // every profile starts as Offline.
    return zaltro::New<SocialUserProfile>(data.userName, data.userID, data.isFriend == 1,
                                          SocialPlatforms::UserPresenceState::Offline, data.image);
}

Ref<SocialAchievementDescription> GameCenterPlatform::ToDescription(const GcAchievementDescriptionData& data)
{
    return zaltro::New<SocialAchievementDescription>(data.m_Identifier, data.m_Title, data.m_Image,
                                                     data.m_AchievedDescription, data.m_UnachievedDescription,
                                                     data.m_Hidden != 0, data.m_Points);
}

Ref<SocialAchievement> GameCenterPlatform::ToAchievement(const GcAchievementData& data)
{
    // The percentage is passed on unscaled; completion comes from its own flag and is not worked
    // out from the percentage.
    return zaltro::New<SocialAchievement>(data.m_Identifier, data.m_PercentCompleted, data.m_Completed != 0,
                                          data.m_Hidden != 0, FromStoredSeconds(data.m_LastReportedDate));
}

Ref<SocialScore> GameCenterPlatform::ToScore(const GcScoreData& data)
{
    // Value joins the halves as unsigned numbers, so a low half with its top bit set does not
    // spill into the high half. Low -1 with high 0 gives 4294967295, low 0 with high 1 gives
    // 4294967296, and both at -1 give -1.
    return zaltro::New<SocialScore>(data.m_Category, data.Value(), data.m_PlayerID, FromStoredSeconds(data.m_Date),
                                    data.m_FormattedValue, data.m_Rank);
}

// ---------------------------------------------------------------- internal calls

void GameCenterPlatform::Internal_Authenticate()
{
    // The text names the engine function and its managed parameter types, and the function pointer
    // type gives the matching native signature. The compiler cannot check one against the other,
    // so a change to a parameter must be made in both.
    ZALTRO_ICALL(GC_PLATFORM "Internal_Authenticate()", void (*)())();
}

bool GameCenterPlatform::Internal_Authenticated()
{
    return ZALTRO_ICALL(GC_PLATFORM "Internal_Authenticated()", bool (*)())();
}

Ref<System::String> GameCenterPlatform::Internal_UserName()
{
    // The engine returns a raw object pointer, which becomes a Ref on return. The user id and
    // image calls work the same way.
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
    // The engine receives raw pointers taken from the Refs, so a null array or callback arrives as
    // a null pointer.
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
    // The argument order here is score, category, callback, and the managed type names in the text
    // follow the same order.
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

void GameCenterPlatform::AuthenticateCallbackWrapper(int32_t result, Ref<String> error)
{
    // A caller that signs in without ever reading the local user has none
    // yet: it is filled when first read (GetLocalUser) instead.
    if (S().s_LocalUser.get() != nullptr)
        PopulateLocalUser();
    // By now an existing local user has been refilled, so a script that reads it inside its
    // sign-in callback sees the new state.
    Statics& s = S();
    if (s.s_PendingSignIn.get() != nullptr)
    {
        Ref<AuthenticateCallback> pending = s.s_PendingSignIn;
        // The slot is emptied before the callback runs. If the callback starts another sign-in,
        // its new callback then stays in the slot; clearing afterwards would wipe it out. It also
        // means one sign-in answer calls the callback once.
        s.s_PendingSignIn = Ref<AuthenticateCallback>();
        pending->Invoke(result == 1, error);
    }
}

void GameCenterPlatform::PopulateLocalUser()
{
    // Needs s_LocalUser to exist already. GetLocalUser creates it first, and
    // AuthenticateCallbackWrapper checks for it; a new caller must do one or the other. The object
    // is updated in place, so references held by scripts stay valid.
    Ref<SocialLocalUser> user = S().s_LocalUser;
    user->SetAuthenticated(Internal_Authenticated());
    user->SetUserName(Internal_UserName());
    user->SetUserID(Internal_UserID());
    user->SetUnderage(Internal_Underage());
    user->SetImage(Internal_UserImage());
}

// The array is taken by reference to its slot, so a replacement lands in the statics themselves.
// Negative sizes count as 0. An array that already has the right length is kept with its entries:
// going from 3 to 3 reuses it, going from 3 to 5 makes a new one.
void GameCenterPlatform::ResizeProfileArray(Ref<zaltro::Array<Ref<SocialUserProfile>>>& array, int32_t size)
{
    const int32_t length = size > 0 ? size : 0;
    if (array.get() == nullptr || array->get_Length() != length)
        array = zaltro::Array<Ref<SocialUserProfile>>::New(length);
}

// Places count from 0, so an array of length 3 takes 0 to 2. A place outside is logged and
// skipped, which lets the remaining profiles of the same answer go on arriving, while a missing
// array raises.
void GameCenterPlatform::AddToArray(const GcUserProfileData& data, Ref<zaltro::Array<Ref<SocialUserProfile>>>& array,
                                    int32_t number)
{
    if (array.get() == nullptr)
        zaltro::ThrowNullReference();
    if (number < 0 || number >= array->get_Length())
    {
        Inform("Game Center: a player profile came for a place outside the list; it is left out.");
        return;
    }
    (*array)[number] = ToProfile(data);
}

void GameCenterPlatform::SafeSetUserImage(Ref<zaltro::Array<Ref<SocialUserProfile>>>& array,
                                          Ref<OrvexEngine::Object> texture, int32_t number)
{
    if (array.get() == nullptr)
        zaltro::ThrowNullReference();
    if (number < 0 || number >= array->get_Length())
    {
        Inform("Game Center: a player image came for a place outside the list.");
        Inform("Game Center: the image is left out.");
        return;
    }
    // The image goes onto the profile object already in this place, so the profile must have been
    // stored there before its image comes.
    Ref<SocialUserProfile> profile = (*array)[number];
    profile->SetImage(texture);
}

void GameCenterPlatform::ClearFriends(int32_t size)
{
    // Opens a friends answer: the bounds checks in SetFriends and SetFriendImage work against the
    // length set here.
    ResizeProfileArray(S().s_FriendProfiles, size);
}

void GameCenterPlatform::SetFriends(GcUserProfileData data, int32_t number)
{
    AddToArray(data, S().s_FriendProfiles, number);
}

void GameCenterPlatform::SetFriendImage(Ref<OrvexEngine::Object> texture, int32_t number)
{
    SafeSetUserImage(S().s_FriendProfiles, texture, number);
}

void GameCenterPlatform::TriggerFriendsCallbackWrapper(Ref<BoolCallback> callback, int32_t result)
{
    Statics& s = S();
    // The local user gets the list before the callback runs, so the callback can read the friends
    // from it. This happens whatever the result says, and is skipped if no local user has been
    // made yet.
    if (s.s_FriendProfiles.get() != nullptr && s.s_LocalUser.get() != nullptr)
        s.s_LocalUser->SetFriends(s.s_FriendProfiles);
    if (callback.get() != nullptr)
        callback->Invoke(result == 1);
}

void GameCenterPlatform::ClearUsers(int32_t size)
{
    ResizeProfileArray(S().s_UserProfiles, size);
}

void GameCenterPlatform::SetUser(GcUserProfileData data, int32_t number)
{
    AddToArray(data, S().s_UserProfiles, number);
}

void GameCenterPlatform::SetUserImage(Ref<OrvexEngine::Object> texture, int32_t number)
{
    SafeSetUserImage(S().s_UserProfiles, texture, number);
}

void GameCenterPlatform::TriggerUsersCallbackWrapper(Ref<ProfilesCallback> callback)
{
    if (callback.get() != nullptr)
        callback->Invoke(S().s_UserProfiles);
}

void GameCenterPlatform::ClearAchievementDescriptions(int32_t size)
{
    Statics& s = S();
    // Follows the same rule as ResizeProfileArray, repeated because the element type differs:
    // negative sizes become 0, and an array of the right length is reused.
    const int32_t length = size > 0 ? size : 0;
    if (s.s_DescriptionCache.get() == nullptr || s.s_DescriptionCache->get_Length() != length)
        s.s_DescriptionCache = zaltro::Array<Ref<SocialAchievementDescription>>::New(length);
}

void GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData data, int32_t number)
{
    // The store checks the index: a bad one raises in the back end's call.
    (*S().s_DescriptionCache)[number] = ToDescription(data);
}

void GameCenterPlatform::SetAchievementDescriptionImage(Ref<OrvexEngine::Object> texture, int32_t number)
{
    Statics& s = S();
    // A missing cache is treated like a bad place here, logged and ignored, whereas the profile
    // arrays raise when they are missing.
    if (s.s_DescriptionCache.get() == nullptr || number < 0 || number >= s.s_DescriptionCache->get_Length())
    {
        Inform("Game Center: an achievement image came for a place outside the description list.");
        return;
    }
    // SetAchievementDescription must have filled this place earlier, since the image is added to
    // that object.
    Ref<SocialAchievementDescription> description = (*s.s_DescriptionCache)[number];
    description->SetImage(texture);
}

void GameCenterPlatform::TriggerAchievementDescriptionCallback(Ref<DescriptionsCallback> callback)
{
    Statics& s = S();
    if (callback.get() == nullptr || s.s_DescriptionCache.get() == nullptr)
        return;
    // An empty list is logged but still delivered, so the script always learns that the load has
    // ended if it gave a callback.
    if (s.s_DescriptionCache->get_Length() == 0)
        Inform("Game Center: no achievement descriptions were returned.");
    callback->Invoke(s.s_DescriptionCache);
}

// Serves two kinds of callback through one plain object parameter. A null result counts as no
// records, and both kinds of callback then receive an empty array instead of null.
void GameCenterPlatform::AchievementCallbackWrapper(Ref<System::Object> callback,
                                                    Ref<zaltro::Array<GcAchievementData>> result)
{
    if (callback.get() == nullptr)
        return;
    const int32_t count = result.get() != nullptr ? result->get_Length() : 0;
    if (count == 0)
        Inform("Game Center: no achievements were returned.");
    // The raw form is tested for first and returns early, because the cast below expects the other
    // delegate type. Raw callers get the engine's array without any conversion.
    if (Ref<AchievementsCallback> raw = zaltro::IsInst<AchievementsCallback>(callback); raw.get() != nullptr)
    {
        raw->Invoke(result.get() != nullptr ? result : zaltro::Array<GcAchievementData>::New(0));
        return;
    }
    Ref<SocialAchievementsCallback> target = zaltro::Cast<SocialAchievementsCallback>(callback);
    auto achievements = zaltro::Array<Ref<SocialAchievement>>::New(count);
    // With a null result the count is 0, so the loop body never touches it.
    for (int32_t i = 0; i < count; ++i)
        (*achievements)[i] = ToAchievement((*result)[i]);
    target->Invoke(achievements);
}

void GameCenterPlatform::ProgressCallbackWrapper(Ref<BoolCallback> callback, int32_t success)
{
    if (callback.get() != nullptr)
        callback->Invoke(success == 1);
}

// Takes only the result, since the callback was left in s_PendingReset by ResetAllAchievements.
// With nothing stored the answer is ignored.
void GameCenterPlatform::TriggerResetAchievementCallback(int32_t result)
{
    if (S().s_PendingReset.get() != nullptr)
        S().s_PendingReset->Invoke(result == 1);
}

void GameCenterPlatform::ScoreCallbackWrapper(Ref<BoolCallback> callback, int32_t success)
{
    if (callback.get() != nullptr)
        callback->Invoke(success == 1);
}

void GameCenterPlatform::ScoreLoaderCallbackWrapper(Ref<ScoresCallback> callback,
                                                    Ref<zaltro::Array<GcScoreData>> result)
{
    if (callback.get() == nullptr)
        return;
    // A null result turns into an empty score array, so the callback cannot tell it from a load
    // that found no scores.
    const int32_t count = result.get() != nullptr ? result->get_Length() : 0;
    auto scores = zaltro::Array<Ref<SocialScore>>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*scores)[i] = ToScore((*result)[i]);
    callback->Invoke(scores);
}

// Carries only the outcome, because the scores themselves reach the leaderboard through
// GcLeaderboard::SetScores.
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
    // An instance call: the object itself goes first in the pointer type but does not appear in
    // the signature text. The two adjacent literals form one name, so no space may slip in where
    // they join.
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

void GcLeaderboard::Finalize()
{
    // The destructor of this local object runs the base finalisation when the method is left, also
    // when Dispose raises. The call is qualified with System::Object on purpose: an ordinary
    // virtual call would come back to this method and recurse without end.
    struct Base
    {
        GcLeaderboard* self;
        ~Base() { self->System::Object::Finalize(); }
    } base{this};
    Dispose();
}

// Replaces the board's whole score list with newly made objects. Null records store an empty list,
// and a request without a board ignores the call.
void GcLeaderboard::SetScores(Ref<zaltro::Array<GcScoreData>> scores)
{
    if (m_GenericLeaderboard.get() == nullptr)
        return;
    const int32_t count = scores.get() != nullptr ? scores->get_Length() : 0;
    auto converted = zaltro::Array<Ref<SocialScore>>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*converted)[i] = GameCenterPlatform::ToScore((*scores)[i]);
    m_GenericLeaderboard->SetScores(converted);
}

void GcLeaderboard::SetLocalScore(GcScoreData score)
{
    // Converted by the same ToScore as the list entries, so the local player's score has the same
    // date and 64-bit value rules.
    if (m_GenericLeaderboard.get() != nullptr)
        m_GenericLeaderboard->SetLocalPlayerScore(GameCenterPlatform::ToScore(score));
}

void GcLeaderboard::SetMaxRange(uint32_t maxRange)
{
    if (m_GenericLeaderboard.get() != nullptr)
        m_GenericLeaderboard->SetMaxRange(maxRange);
}

void GcLeaderboard::SetTitle(Ref<System::String> title)
{
    if (m_GenericLeaderboard.get() != nullptr)
        m_GenericLeaderboard->SetTitle(title);
}
} // namespace OrvexEngine::SocialPlatforms::GameCenter

using namespace OrvexEngine::SocialPlatforms::GameCenter;

#define GC_NS "OrvexEngine.SocialPlatforms.GameCenter"
#define GC_DLL "OrvexEngine.GameCenterModule.dll"

// Each field is tied to its managed name by a string. Renaming the C++ member does not change that
// name, so code that looks a field up by name depends on the text here.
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
    // The two value halves are registered as separate fields; the joined number from Value exists
    // only on the C++ side.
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
    // Ties the shared state to InitialiseStatics, which gives the class its empty arrays and
    // request list.
    c.Cctor(&InitialiseStatics);
    c.Ctor<&GameCenterPlatform::ctor>();
    // The one script operation in this table; the rest are the entry points reached by name.
    // ResizeProfileArray and AddToArray are helpers and stay out of it, so they can change without
    // affecting a registered name.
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
    // Both fields are private on the managed side although the C++ struct members are public.
    c.Field("m_NativeLeaderboard", &GcLeaderboard::m_NativeLeaderboard).Private();
    c.Field("m_GenericLeaderboard", &GcLeaderboard::m_GenericLeaderboard).Private();
    c.Ctor<&GcLeaderboard::ctor>();
    c.Method<&GcLeaderboard::SetScores>("SetScores");
    c.Method<&GcLeaderboard::SetLocalScore>("SetLocalScore");
    c.Method<&GcLeaderboard::SetMaxRange>("SetMaxRange");
    c.Method<&GcLeaderboard::SetTitle>("SetTitle");
    c.Method<&GcLeaderboard::Loading>("Loading");
    c.Method<&GcLeaderboard::Dispose>("Dispose");
}

// SuccessOnly sits in an unnamed namespace, so its registration has to stay in this source file,
// where the type can be seen.
ZALTRO_CLASS(SuccessOnly, GC_NS, GC_DLL, zaltro::TypeAttr::NotPublic)
{
    c.Field("inner", &SuccessOnly::inner);
    c.Method<&SuccessOnly::Call>("Call");
}
