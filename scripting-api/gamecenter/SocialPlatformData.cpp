/*
 * Builds, prints and registers the value objects that describe players, achievements, scores and
 * leaderboards. The constructors without full arguments supply the SocialDefaults texts, and those
 * of achievements and scores chain to the one that takes every field. Each ToString turns its
 * fields into UTF-8 pieces, mostly with the Text overloads, and makes one managed string of them,
 * either through Joined or as quoted, labelled values. The registration blocks at the end give the
 * runtime its names for the types, fields and interface methods, which in places differ from the
 * C++ names.
 */
#include "gamecenter/SocialPlatformData.h"

#include <cstdio>
#include <string>

#include "web/Texture2D.h"
#include "zaltro/register.h"

namespace OrvexEngine::SocialPlatforms
{
namespace
{
using System::String;

// A null string prints as empty text, so ToString works on objects whose string fields were set to
// null.
std::string Text(const Ref<String>& s)
{
    return s.get() ? s->ToUtf8() : "";
}

// Integers must not go through Text: an int converts equally well to bool and to double, so the
// call would be ambiguous. The callers use std::to_string for them.
std::string Text(bool b)
{
    return b ? "True" : "False";
}

std::string Text(double d)
{
    // The longest %.15g results, such as -1.23456789012345e-308, need 23 bytes with the
    // terminator, so 40 is enough. Trailing zeros are dropped: 100.0 prints as 100 and 0.5 as 0.5.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15g", d);
    return buffer;
}

std::string Text(const System::DateTime& date)
{
    return Text(date.ToString());
}

Ref<String> Str(const char* s)
{
    return String::FromUtf8(s);
}

// Puts kSeparator between the items and keeps empty ones, so a field's position in the text stays
// the same. An empty list gives an empty string.
Ref<String> Joined(std::initializer_list<std::string> items)
{
    std::string out;
    bool first = true;
    for (const std::string& item : items)
    {
        // A flag is used because out can still be empty after the first item. With a null id, the
        // name Ann, no friend and Offline, the text is " - Ann - False - 3"; testing out.empty()
        // would lose the leading separator.
        if (!first)
            out += SocialDefaults::kSeparator;
        out += item;
        first = false;
    }
    return String::FromUtf8(out);
}
} // namespace

// ---------------------------------------------------------------- profiles

void SocialUserProfile::ctor()
{
    userName = Str(SocialDefaults::kUserName);
    id = Str(SocialDefaults::kUserID);
    isFriend = false;
    state = UserPresenceState::Offline;
    // Each default profile allocates its own texture, including the profile part of every default
    // SocialLocalUser.
    image = zaltro::New<OrvexEngine::Texture2D>(32, 32);
}

void SocialUserProfile::ctor(Ref<String> name, Ref<String> userID, bool friend_, UserPresenceState presence,
                             Ref<OrvexEngine::Object> picture)
{
    userName = name;
    id = userID;
    isFriend = friend_;
    state = presence;
    image = picture;
}

Ref<String> SocialUserProfile::ToString()
{
    // The presence state prints as its number, so a default profile reads "0 - Uninitialized -
    // False - 3". The image is left out.
    return Joined({Text(id), Text(userName), Text(isFriend), std::to_string(int32_t(state))});
}

void SocialLocalUser::ctor()
{
    // Runs first to fill the inherited fields. The qualification is needed because this class's
    // own ctor hides the base overloads, and a plain ctor() would call itself without end.
    SocialUserProfile::ctor();
    // An array of length zero, not null, so a caller can read the length before SetFriends has
    // run.
    friends = zaltro::Array<Ref<SocialUserProfile>>::New(0);
    authenticated = false;
    underage = false;
}

// ---------------------------------------------------------------- achievements

void SocialAchievement::ctor(Ref<String> achievementID, double percent, bool isCompleted, bool isHidden,
                             System::DateTime reported)
{
    id = achievementID;
    percentCompleted = percent;
    completed = isCompleted;
    hidden = isHidden;
    lastReportedDate = reported;
}

// Completion is not derived from the percentage: passing 100.0 here still leaves completed false.
// Only the five-argument overload can set completed or hidden at construction.
void SocialAchievement::ctor(Ref<String> achievementID, double percent)
{
    ctor(achievementID, percent, false, false, System::DateTime::FromTicks(0));
}

// Chains through the two-argument overload to the full one, so the fields are assigned in a single
// place.
void SocialAchievement::ctor()
{
    ctor(Str(SocialDefaults::kAchievementID), 0.0);
}

Ref<String> SocialAchievement::ToString()
{
    return Joined({Text(id), Text(percentCompleted), Text(completed), Text(hidden), Text(lastReportedDate)});
}

void SocialAchievementDescription::ctor(Ref<String> descriptionID, Ref<String> descriptionTitle,
                                        Ref<OrvexEngine::Object> picture, Ref<String> achieved, Ref<String> unachieved,
                                        bool isHidden, int32_t maximumPoints)
{
    id = descriptionID;
    title = descriptionTitle;
    image = picture;
    achievedDescription = achieved;
    unachievedDescription = unachieved;
    hidden = isHidden;
    points = maximumPoints;
}

Ref<String> SocialAchievementDescription::ToString()
{
    // Points come before the hidden flag here, unlike the order of the constructor's arguments,
    // and the image is left out.
    return Joined({Text(id), Text(title), Text(achievedDescription), Text(unachievedDescription),
                   std::to_string(points), Text(hidden)});
}

// ---------------------------------------------------------------- scores and leaderboards

void SocialScore::ctor(Ref<String> board, int64_t score)
{
    // The date is the moment of construction, not the time the score was achieved. Rank -1 cannot
    // be mistaken for a real rank, since ranks count from 1.
    ctor(board, score, Str(SocialDefaults::kUserID), System::DateTime::get_Now(), Str(SocialDefaults::kFormattedValue),
         -1);
}

void SocialScore::ctor(Ref<String> board, int64_t score, Ref<String> player, System::DateTime when,
                       Ref<String> formatted, int32_t position)
{
    leaderboardID = board;
    value = score;
    userID = player;
    date = when;
    formattedValue = formatted;
    rank = position;
}

Ref<String> SocialScore::ToString()
{
    // The leaderboard id appears under the label Category, and formattedValue is not printed. The
    // raw value is shown instead.
    return String::FromUtf8("Rank: '" + std::to_string(rank) + "' Value: '" + std::to_string(value) + "' Category: '" +
                            Text(leaderboardID) + "' PlayerID: '" + Text(userID) + "' Date: '" + Text(date) + "'");
}

void SocialLeaderboard::ctor()
{
    loading = false;
    // This score gets its own copy of the default board id. A later set_id on the leaderboard does
    // not change the id held by the score.
    localPlayerScore = zaltro::New<SocialScore>(Str(SocialDefaults::kLeaderboard), int64_t(0));
    maxRange = 0;
    scores = zaltro::Array<Ref<SocialScore>>::New(0);
    title = Str(SocialDefaults::kLeaderboard);
    playerIDs = zaltro::Array<Ref<String>>::New(0);
    id = Str(SocialDefaults::kLeaderboard);
    playerScope = LeaderboardPlayerScope::Global;
    // Asks for ten ranks starting at the first, that is ranks 1 to 10. The second argument is a
    // count, not the last rank.
    range.ctor(1, 10);
    timeScope = LeaderboardTimeScope::AllTime;
}

Ref<String> SocialLeaderboard::ToString()
{
    // Arrays are shown by length only, with null counted as 0, and scopes by number. A new
    // leaderboard therefore prints Range: [1,10], Scores: '0', UserScope: '0' and TimeScope: '2'.
    return String::FromUtf8(
        "ID: '" + Text(id) + "' Title: '" + Text(title) + "' Loading: '" + Text(loading) + "' Range: [" +
        std::to_string(range.from) + "," + std::to_string(range.count) + "] MaxRange: '" + std::to_string(maxRange) +
        "' Scores: '" + std::to_string(scores.get() ? scores->get_Length() : 0) + "' UserScope: '" +
        std::to_string(int32_t(playerScope)) + "' TimeScope: '" + std::to_string(int32_t(timeScope)) +
        "' UserFilter: '" + std::to_string(playerIDs.get() ? playerIDs->get_Length() : 0) + "'");
}
// The enums, ScoreRange and the interfaces are registered under this namespace; the classes go
// under SOCIAL_IMPL_NS.
#define SOCIAL_NS "OrvexEngine.SocialPlatforms"
#define GC_DLL "OrvexEngine.GameCenterModule.dll"

// The numbers are written out again here, so a change to an enumerator in the header must be
// repeated in its block.
ZALTRO_ENUM(UserPresenceState, SOCIAL_NS, "UserPresenceState", GC_DLL)
{
    c.Value("Online", 0);
    c.Value("OnlineAndAway", 1);
    c.Value("OnlineAndBusy", 2);
    c.Value("Offline", 3);
    c.Value("Playing", 4);
}

ZALTRO_ENUM(LeaderboardPlayerScope, SOCIAL_NS, "LeaderboardPlayerScope", GC_DLL)
{
    c.Value("Global", 0);
    c.Value("FriendsOnly", 1);
}

ZALTRO_ENUM(LeaderboardTimeScope, SOCIAL_NS, "LeaderboardTimeScope", GC_DLL)
{
    c.Value("Today", 0);
    c.Value("Week", 1);
    c.Value("AllTime", 2);
}

} // namespace OrvexEngine::SocialPlatforms

using namespace OrvexEngine::SocialPlatforms;

#define SOCIAL_IMPL_NS "OrvexEngine.SocialPlatforms.Impl"

ZALTRO_VALUE(ScoreRange, SOCIAL_NS, "ScoreRange", GC_DLL, zaltro::TypeAttr::Public)
{
    c.Field("from", &ScoreRange::from);
    c.Field("count", &ScoreRange::count);
}

ZALTRO_INTERFACE(ILocalUser, SOCIAL_NS, "ILocalUser", GC_DLL)
{
    c.Method<&ILocalUser::get_authenticated>("get_authenticated");
}

ZALTRO_INTERFACE(ILeaderboard, SOCIAL_NS, "ILeaderboard", GC_DLL)
{
    c.Method<&ILeaderboard::get_id>("get_id");
    // The runtime name is get_userScope although the C++ method is get_playerScope. Renaming the
    // C++ side must leave this string alone, or lookups by the runtime name will miss it.
    c.Method<&ILeaderboard::get_playerScope>("get_userScope");
    c.Method<&ILeaderboard::get_range>("get_range");
    c.Method<&ILeaderboard::get_timeScope>("get_timeScope");
}

// In this and the following class blocks the fields are listed in the order the header declares
// them.
ZALTRO_CLASS(SocialUserProfile, SOCIAL_IMPL_NS, GC_DLL, zaltro::TypeAttr::Public)
{
    c.Field("m_UserName", &SocialUserProfile::userName).Private();
    c.Field("m_ID", &SocialUserProfile::id).Private();
    c.Field("m_IsFriend", &SocialUserProfile::isFriend).Private();
    c.Field("m_State", &SocialUserProfile::state).Private();
    c.Field("m_Image", &SocialUserProfile::image).Private();
}

ZALTRO_CLASS(SocialLocalUser, SOCIAL_IMPL_NS, GC_DLL, zaltro::TypeAttr::Public)
{
    // The five profile fields are registered on the base class, so just the three added ones are
    // listed below.
    c.Base<SocialUserProfile>();
    c.Implements<ILocalUser>();
    c.Field("m_Friends", &SocialLocalUser::friends).Private();
    c.Field("m_Authenticated", &SocialLocalUser::authenticated).Private();
    c.Field("m_Underage", &SocialLocalUser::underage).Private();
}

ZALTRO_CLASS(SocialAchievement, SOCIAL_IMPL_NS, GC_DLL, zaltro::TypeAttr::Public)
{
    c.Field("m_Completed", &SocialAchievement::completed).Private();
    c.Field("m_Hidden", &SocialAchievement::hidden).Private();
    c.Field("m_LastReportedDate", &SocialAchievement::lastReportedDate).Private();
    c.Field("m_ID", &SocialAchievement::id).Private();
    c.Field("m_PercentCompleted", &SocialAchievement::percentCompleted).Private();
}

ZALTRO_CLASS(SocialAchievementDescription, SOCIAL_IMPL_NS, GC_DLL, zaltro::TypeAttr::Public)
{
    c.Field("m_Title", &SocialAchievementDescription::title).Private();
    c.Field("m_Image", &SocialAchievementDescription::image).Private();
    c.Field("m_AchievedDescription", &SocialAchievementDescription::achievedDescription).Private();
    c.Field("m_UnachievedDescription", &SocialAchievementDescription::unachievedDescription).Private();
    c.Field("m_Hidden", &SocialAchievementDescription::hidden).Private();
    c.Field("m_Points", &SocialAchievementDescription::points).Private();
    c.Field("m_ID", &SocialAchievementDescription::id).Private();
}

ZALTRO_CLASS(SocialScore, SOCIAL_IMPL_NS, GC_DLL, zaltro::TypeAttr::Public)
{
    c.Field("m_Date", &SocialScore::date).Private();
    c.Field("m_FormattedValue", &SocialScore::formattedValue).Private();
    c.Field("m_UserID", &SocialScore::userID).Private();
    c.Field("m_Rank", &SocialScore::rank).Private();
    c.Field("m_LeaderboardID", &SocialScore::leaderboardID).Private();
    c.Field("m_Value", &SocialScore::value).Private();
}

ZALTRO_CLASS(SocialLeaderboard, SOCIAL_IMPL_NS, GC_DLL, zaltro::TypeAttr::Public)
{
    c.Implements<ILeaderboard>();
    // Loading, id, the two scopes and the range are registered without Private, unlike the rest of
    // this class's fields.
    c.Field("m_Loading", &SocialLeaderboard::loading);
    c.Field("m_LocalUserScore", &SocialLeaderboard::localPlayerScore).Private();
    c.Field("m_MaxRange", &SocialLeaderboard::maxRange).Private();
    c.Field("m_Scores", &SocialLeaderboard::scores).Private();
    c.Field("m_Title", &SocialLeaderboard::title).Private();
    // Another pair of differing names: playerIDs in C++ is m_UserIDs to the runtime, as
    // localPlayerScore is m_LocalUserScore.
    c.Field("m_UserIDs", &SocialLeaderboard::playerIDs).Private();
    c.Field("id", &SocialLeaderboard::id);
    c.Field("userScope", &SocialLeaderboard::playerScope);
    c.Field("range", &SocialLeaderboard::range);
    c.Field("timeScope", &SocialLeaderboard::timeScope);
}
