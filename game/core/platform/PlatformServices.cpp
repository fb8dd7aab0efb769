/*
 * Sends each platform operation to the back end chosen by `kind`. Setup keeps the object alive
 * across scenes, publishes the facade and calls CreateBackend, which builds the service object and
 * signs in; SignIn then brings the achievements up to date. From then on FrameUpdate pumps Rail
 * events and ShutDown ends the Rail or phone service. Achievement calls follow `activeKind`, the
 * copy taken at sign-in, while the other operations look at `kind` or at the service object
 * itself.
 */
#include "game/core/platform/PlatformServices.h"

#include "System/Number.h"
#include "core/app/Application.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/math/Geometry.h"
#include "core/objects/GameObject.h"
#include "game/core/EngineApi.h"
#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/platform/CrossPlatformServices.h"
#include "game/core/platform/RailServices.h"
#include "game/core/platform/SteamServices.h"
#include "game/core/texts/TextIds.h"
#include "web/Texture2D.h"
#include "zaltro/icall.h"
#include "zaltro/register.h"

using OrvexEngine::Application;
using OrvexEngine::PlayerPrefs;
using System::String;

namespace
{
constexpr int32_t kRgb24 = 3;

// Kinds 2 and 6 share CrossPlatformServices for sign-in and sharing. Achievements, scores and
// leaderboards go to it for kind 2 alone.
bool IsMobileKind(int32_t kind)
{
    return kind == 2 || kind == 6;
}
// Game texts are looked up only while a scene is running; otherwise a fixed literal stands in.
Ref<String> Text(int32_t id)
{
    return GameState::SceneRunning() ? GameState::Text(id) : String::FromUtf8(GameLiterals::kMissingText);
}
} // namespace

void PlatformServices::Setup()
{
    OrvexEngine::Object::DontDestroyOnLoad(Ref<OrvexEngine::Object>(get_gameObject().get()));
    // The component holder beside the facade publishes it; a scene without
    // one still gets its facade, since there is exactly one per process.
    if (!OrvexEngine::Object::IsAlive(Instance))
        Instance = this;
    // Each call builds a fresh service object and signs in again, so Setup is meant to run once
    // per facade.
    CreateBackend();
}

// At most one service object is created per call. Kinds 3 to 5 create none, and their achievement
// and score calls then do nothing.
void PlatformServices::CreateBackend()
{
    if (IsMobileKind(kind))
        mobile = zaltro::New<CrossPlatformServices>();
    else if (kind == 0)
        steam = zaltro::New<SteamServices>();
    else if (kind == 1)
        rail = zaltro::New<RailServices>();
    // Must follow the creation above, because SignIn uses the service object for the chosen kind.
    SignIn();
    // Measured once, at set-up, and by exact match: a phone back end at width 2436 sets the flag,
    // one at 2340 does not.
    isNotchScreen = IsMobileKind(kind) && OrvexEngine::Screen::get_width() == kNotchWidth;
}

void PlatformServices::SignIn()
{
    // Copied before anything else, since SyncAchievements below picks the back end by activeKind.
    activeKind = kind;
    if (kind == 0)
    {
        // SteamServices::Start is static and would run without an object, so the missing object is
        // checked for explicitly.
        if (!steam.get())
            zaltro::ThrowNullReference();
        SteamServices::Start();
    }
    else if (kind == 1)
        rail->Begin();
    else if (IsMobileKind(kind))
        mobile->InitializeAndSignIn();
    // For kind 2 the loaded progress may not have arrived yet. An achievement then still counts as
    // locked and may be reported once more.
    SyncAchievements();
}

Ref<String> PlatformServices::AchievementKey(int32_t id)
{
    return String::Concat(String::FromUtf8(PrefKeys::kAchievementPrefix), System::Int32::ToString(id));
}

// Collects the ids that have a stored preference of 0 and that the back end does not show as
// unlocked, then submits them together. Ids run from 0 to kAchievementCount - 1.
void PlatformServices::SyncAchievements()
{
    Ref<IntList> missing = zaltro::New<IntList>();
    for (int32_t id = 0; id < PrefKeys::kAchievementCount; ++id)
    {
        Ref<String> key = AchievementKey(id);
        // HasKey keeps ids without a stored preference out of the list. The back end is asked
        // last, so it is not queried for ids that the preferences already rule out.
        if (PlayerPrefs::HasKey(key) && PlayerPrefs::GetInt(key) == 0 && !IsAchievementUnlocked(id))
            missing->Add(id);
    }
    if (missing->Count() > 0)
        SubmitAchievements(missing);
}

bool PlatformServices::IsAchievementUnlocked(int32_t id)
{
    if (activeKind == 0)
        return SteamServices::IsAchieved(id);
    if (activeKind == 1)
        return rail->IsAchieved(id);
    // The progress must be exactly 100: 99.5 counts as locked, and so does an id that was never
    // loaded, which answers 0.
    if (activeKind == 2 && mobile.get())
        return mobile->GetAchievementProgress(System::Int32::ToString(id)) == 100.0;
    return false;
}

void PlatformServices::SubmitAchievements(Ref<IntList> ids)
{
    if (activeKind == 0)
    {
        if (ids->Count() > 0)
            SteamServices::SetAchievement((*ids)[0]);
        return;
    }
    if (activeKind == 1)
    {
        // Rail takes the whole list, marks each id and stores them with one request.
        rail->SubmitAchievements(ids);
        return;
    }
    if (activeKind != 2 || !mobile.get())
        return;
    // The phone service has no list call, so each id is reported separately under its decimal
    // text.
    for (int32_t i = 0; i < ids->Count(); ++i)
        mobile->ReportAchievement(System::Int32::ToString((*ids)[i]));
}

void PlatformServices::SubmitAchievement(int32_t id)
{
    if (activeKind == 0)
        SteamServices::SetAchievement(id);
    else if (activeKind == 1)
        rail->SubmitAchievement(id);
    else if (activeKind == 2 && mobile.get())
        mobile->ReportAchievement(System::Int32::ToString(id));
}

void PlatformServices::ReportScore(Ref<String> leaderboardId, int32_t score)
{
    if (kind == 2 && mobile.get())
        mobile->ReportScore(leaderboardId, score);
}

bool PlatformServices::ShowLeaderboards()
{
    return kind == 2 && mobile.get() && mobile->ShowLeaderboards();
}

// Runs as a coroutine because the capture has to wait for the end of the frame. On other platforms
// nothing starts, so shareAnswered is not told either.
void PlatformServices::ShareScreenshot()
{
    const int32_t platform = Application::get_platform();
    if (platform == PlatformIds::kIPhone || platform == PlatformIds::kAndroid)
        StartCoroutine(CaptureAndShareRoutine().AsEnumerator());
}

// Only the Rail back end filters; for other kinds the caller gets its own text back.
Ref<String> PlatformServices::FilterText(Ref<String> text)
{
    if (kind == 1 && rail.get())
        return rail->FilterText(text);
    return text;
}

void PlatformServices::FrameUpdate()
{
    // The Rail client hands out its events when pumped, so OnRailEvent depends on this call in
    // each frame.
    if (kind == 1 && rail.get())
        rail->PumpEvents();
}

void PlatformServices::ShutDown()
{
    // Steam has no shutdown step here.
    if (kind == 1 && rail.get())
        rail->Finish();
    else if (IsMobileKind(kind) && mobile.get())
        mobile->SignOut();
}

// Null off the iPhone; ShareMessage tests for that before it appends the address.
Ref<String> PlatformServices::GetStoreUrl()
{
    if (Application::get_platform() == PlatformIds::kIPhone)
        return String::FromUtf8(GameLiterals::kStoreUrl);
    return nullptr;
}

void PlatformServices::OpenStorePage()
{
    Application::OpenURL(GetStoreUrl());
}

Ref<String> PlatformServices::ShareMessage()
{
    Ref<String> message =
        String::Concat(Text(TextIds::kLookAtMyWorkshop), String::FromUtf8(GameLiterals::kShareSeparator));
    if (Ref<String> url = GetStoreUrl(); url.get())
        message = String::Concat(message, url);
    return message;
}

zaltro::Iterator PlatformServices::CaptureAndShareRoutine()
{
    // ReadPixels copies what has been rendered, so the frame must be finished first.
    co_yield zaltro::New<OrvexEngine::WaitForEndOfFrame>();
    const int32_t w = OrvexEngine::Screen::get_width();
    const int32_t h = OrvexEngine::Screen::get_height();
    // Sized to the screen so that the rectangle below fits it exactly; the last argument turns
    // mipmaps off.
    Ref<OrvexEngine::Texture2D> texture = zaltro::New<OrvexEngine::Texture2D>(w, h, kRgb24, false);
    OrvexEngine::Rect screen{0.0f, 0.0f, float(w), float(h)};
    texture->ReadPixels(screen, 0, 0);
    texture->Apply();
    // Stays null without a phone service, which tells shareAnswered that nothing could be shared.
    Ref<String> file;
    if (mobile.get())
        file = mobile->Share(Text(TextIds::kMyWorkshop), ShareMessage(), Ref<OrvexEngine::Object>(texture.get()));
    if (shareAnswered != nullptr)
        shareAnswered(file);
}

// These values must stay in step with the enum in the header and with the plain numbers that
// `kind` is compared to.
ZALTRO_ENUM(BackendKind, "", "BackendKind", "Game.dll")
{
    c.Value("Steam", 0);
    c.Value("Rail", 1);
    c.Value("GameCenter", 2);
    c.Value("NoneA", 3);
    c.Value("NoneB", 4);
    c.Value("NoneC", 5);
    c.Value("GameCenterStore", 6);
}

ZALTRO_CLASS(PlatformServices, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("steam", &PlatformServices::steam).Private();
    c.Field("rail", &PlatformServices::rail).Private();
    c.Field("mobile", &PlatformServices::mobile).Private();
    c.Field("kind", &PlatformServices::kind);
    c.Field("activeKind", &PlatformServices::activeKind).Private();
    c.Field("versionLabel", &PlatformServices::versionLabel);
    c.Field("isNotchScreen", &PlatformServices::isNotchScreen).Private();
    c.StaticField("Instance", &PlatformServices::Instance);
    // The engine finds its messages by these registered names, so the strings must stay even if
    // the C++ methods are renamed.
    c.Method<&PlatformServices::Setup>("Start").Private();
    c.Method<&PlatformServices::FrameUpdate>("Update").Private();
    c.Method<&PlatformServices::ShutDown>("OnDestroy").Private();
    c.Method<&PlatformServices::Setup>("Setup");
    c.Method<&PlatformServices::ShareScreenshot>("ShareScreenshot");
    c.Method<&PlatformServices::ShowLeaderboards>("ShowLeaderboards");
    c.Method<&PlatformServices::CaptureAndShareRoutine>("CaptureAndShareRoutine");
}
