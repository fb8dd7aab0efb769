#pragma once
// The cross-platform services wrapper the facade uses on the phone builds:
// sign-in, achievement progress and reports, score reports, the leaderboard
// view, sign-out and the share sheet. On this build it serves Game Center
// through the scripting API's Game Center classes. Achievement progress is
// answered from the achievements it loaded at sign-in (0 before they
// arrive); an achievement sent twice because of that is harmless.

#include "System/Collections/Generic/Dictionary.h"
#include "zaltro/object.h"
#include "zaltro/string.h"

namespace OrvexEngine
{
class Object;
}
namespace OrvexEngine::SocialPlatforms::GameCenter
{
struct GcAchievementData;
}

class CrossPlatformServices final : public System::Object
{
    ZALTRO_DECLARE(CrossPlatformServices)
    using String = System::String;

    bool initialised;
    bool signingIn;
    bool signedIn;
    // Progress by achievement id text, as the sign-in's load found it.
    Ref<System::Collections::Generic::Dictionary<Ref<String>, double>> progress;

    void ctor();

    void InitializeAndSignIn();
    double GetAchievementProgress(Ref<String> id);
    void ReportAchievement(Ref<String> id);
    void ReportScore(Ref<String> leaderboardId, int32_t score);
    // Presents the platform's leaderboard view once signed in; false (and
    // nothing presented) when there is no score service to show.
    bool ShowLeaderboards();
    void SignOut();
    // Hands the message and the picture to the share sheet. Answers the file
    // the share left for the user where the sheet is a folder (the desktop's
    // outbox), the empty text where the sheet took it, null when it failed.
    Ref<String> Share(Ref<String> title, Ref<String> message, Ref<OrvexEngine::Object> image);

    // Callbacks of the Game Center classes.
    void OnAuthenticated(bool success, Ref<String> error);
    void OnAchievementsLoaded(Ref<zaltro::Array<OrvexEngine::SocialPlatforms::GameCenter::GcAchievementData>> loaded);
};
