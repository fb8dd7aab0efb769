/*
 * Runs the Game Center sign-in and forwards achievement, score, leaderboard and share calls to the
 * platform. InitializeAndSignIn starts authentication, OnAuthenticated records the outcome and
 * asks for the achievements, and OnAchievementsLoaded fills the progress dictionary that
 * GetAchievementProgress reads. The signedIn flag set on that path also decides whether the
 * leaderboard view may open.
 */
#include "game/core/platform/CrossPlatformServices.h"

#include "game/core/EngineApi.h"
#include "gamecenter/GameCenterPlatform.h"
#include "web/Texture2D.h"
#include "zaltro/delegate.h"
#include "zaltro/icall.h"
#include "zaltro/register.h"

using namespace OrvexEngine::SocialPlatforms::GameCenter;
using System::String;

namespace
{
constexpr double kUnlocked = 100.0;
}

void CrossPlatformServices::ctor()
{
    // The dictionary has to exist from the start, because progress may be asked for before any
    // achievements have loaded.
    progress = zaltro::New<System::Collections::Generic::Dictionary<Ref<String>, double>>();
}

void CrossPlatformServices::InitializeAndSignIn()
{
    initialised = true;
    // A second call while a sign-in is pending or after one succeeded starts nothing.
    if (signingIn || signedIn)
        return;
    signingIn = true;
    GameCenterPlatform::Authenticate(
        zaltro::Bind<AuthenticateCallback, &CrossPlatformServices::OnAuthenticated>(Ref<CrossPlatformServices>(this)));
}

void CrossPlatformServices::OnAuthenticated(bool success, Ref<String> error)
{
    // Cleared on success and failure alike, so a failed sign-in can be tried again through
    // InitializeAndSignIn.
    signingIn = false;
    signedIn = success;
    if (!success)
    {
        // The error text may be null and is then replaced before it is joined to the message.
        GameApi::LogWarning(String::Concat(String::FromUtf8("Game Center sign-in failed: "),
                                           error.get() ? error : String::FromUtf8("")));
        return;
    }
    GameCenterPlatform::Internal_LoadAchievements(
        zaltro::Bind<AchievementsCallback, &CrossPlatformServices::OnAchievementsLoaded>(
            Ref<CrossPlatformServices>(this)));
}

void CrossPlatformServices::OnAchievementsLoaded(Ref<zaltro::Array<GcAchievementData>> loaded)
{
    // A null array ends the loop at once and leaves the progress as it was.
    for (int32_t i = 0; loaded.get() && i < loaded->get_Length(); ++i)
    {
        const GcAchievementData& a = (*loaded)[i];
        // A dictionary key must not be null, so an entry without an identifier is passed over.
        if (!a.m_Identifier.get())
            continue;
        // set_Item overwrites, so a repeated identifier takes the newest percentage where an add
        // would raise on the duplicate.
        progress->set_Item(a.m_Identifier, a.m_PercentCompleted);
    }
}

double CrossPlatformServices::GetAchievementProgress(Ref<String> id)
{
    double value = 0;
    return progress->TryGetValue(id, value) ? value : 0.0;
}

void CrossPlatformServices::ReportAchievement(Ref<String> id)
{
    // Reports the achievement as fully done. The progress dictionary is not touched, so
    // GetAchievementProgress keeps answering the loaded value until another load replaces it.
    GameCenterPlatform::Internal_ReportProgress(id, kUnlocked, nullptr);
}

void CrossPlatformServices::ReportScore(Ref<String> leaderboardId, int32_t score)
{
    GameCenterPlatform::Internal_ReportScore(score, leaderboardId, nullptr);
}

bool CrossPlatformServices::ShowLeaderboards()
{
    // Without a signed-in player (no service on the device, or the sign-in
    // failed) the platform's view would have nothing to show: the caller
    // says so instead.
    if (!signedIn)
        return false;
    GameCenterPlatform::Internal_ShowLeaderboardUI();
    return true;
}

void CrossPlatformServices::SignOut()
{
    // Signing out acts only on the other phone platform's services.
}

Ref<String> CrossPlatformServices::Share(Ref<String> title, Ref<String> message, Ref<OrvexEngine::Object> image)
{
    // The phone's share sheet takes the message and the picture; the title is
    // for the other phone platform's sheet. The picture crosses to the
    // native-services plugin as PNG bytes.
    (void)title;
    // Stays null when the image is missing or is no Texture2D; the message is then shared without
    // a picture.
    Ref<zaltro::Array<uint8_t>> png;
    if (Ref<OrvexEngine::Texture2D> texture = zaltro::IsInst<OrvexEngine::Texture2D>(image); texture.get())
        png = OrvexEngine::ImageConversion::EncodeToPNG(texture);
    const int32_t n = ZALTRO_ICALL("Orvex.NativeServices.ShareSheet::Share(System.String,System.Byte[])",
                                   int32_t(*)(String*, zaltro::Array<uint8_t>*))(message.get(), png.get());
    // A positive answer is the number by which SharedFilePath is asked for the result. Zero or
    // less means the share failed, which the caller sees as null.
    if (n <= 0)
        return nullptr;
    return ZALTRO_ICALL("Orvex.NativeServices.ShareSheet::SharedFilePath(System.Int32)", String * (*)(int32_t))(n);
}

ZALTRO_CLASS(CrossPlatformServices, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Field("initialised", &CrossPlatformServices::initialised);
    c.Field("signingIn", &CrossPlatformServices::signingIn);
    c.Field("signedIn", &CrossPlatformServices::signedIn);
    c.Field("progress", &CrossPlatformServices::progress);
    c.Ctor<&CrossPlatformServices::ctor>();
    c.Method<&CrossPlatformServices::OnAuthenticated>("OnAuthenticated");
    c.Method<&CrossPlatformServices::OnAchievementsLoaded>("OnAchievementsLoaded");
}
