/*
 * Reads and sets achievements through the client, and ties the client's running to one engine
 * behaviour. `SteamServices` asks the manager's `initialized` flag before it requests stats or
 * makes its callback; the achievement calls go out without that check. The manager gates the
 * warning hook, the per-frame callbacks and the shut-down by the same flag. The static `recorded`
 * names the manager in charge.
 */
#include "game/core/platform/SteamServices.h"

#include "System/Number.h"
#include "core/objects/GameObject.h"
#include "game/core/EngineApi.h"
#include "game/core/GameState.h"
#include "game/core/platform/StorefrontClients.h"
#include "zaltro/register.h"

using System::String;

namespace
{
constexpr const char* kAchievementPrefix = "ACH_";
constexpr const char* kManagerObjectName = "Storefront Manager";
constexpr int32_t kResultOk = 1;
} // namespace

void SteamServices::ctor()
{
    gameId = kGameId;
}

bool SteamServices::Start()
{
    // The request's own result is dropped: the value returned says only that the manager is
    // initialized, not that stats will come.
    if (IsInitialized())
        SteamClient::Get()->RequestCurrentStats();
    return IsInitialized();
}

bool SteamServices::IsInitialized()
{
    // Even this query can create the manager's object, since `Instance` makes one when none is
    // alive.
    return SteamManager::Instance()->initialized;
}

void SteamServices::RegisterCallbacks()
{
    // While the manager is not initialized `callbacksRegistered` stays false, so a later call can
    // still make the callback.
    if (!IsInitialized() || callbacksRegistered)
        return;
    statsReceived = zaltro::Bind<System::Action<Ref<SteamStatsResult>>, &SteamServices::OnUserStatsReceived>(
        Ref<SteamServices>(this));
    callbacksRegistered = true;
}

void SteamServices::OnUserStatsReceived(Ref<SteamStatsResult> result)
{
    // The null test must come before the fields are read. A result for another game, or with a
    // code other than 1, leaves `statsValid` as it was.
    if (IsInitialized() && result.get() && result->gameId == gameId && result->resultCode == kResultOk)
        statsValid = true;
}

void SteamServices::OnUserStatsStored(Ref<SteamStatsResult>) {}

Ref<String> SteamServices::NameOf(int32_t id)
{
    // Id 12 gives "ACH_12", without leading zeros.
    return String::Concat(String::FromUtf8(kAchievementPrefix), System::Int32::ToString(id));
}

bool SteamServices::IsAchieved(int32_t id)
{
    // Starts false, so a client that leaves it unwritten reads as not achieved.
    bool achieved = false;
    SteamClient::Get()->GetAchievement(NameOf(id), &achieved);
    return achieved;
}

void SteamServices::SetAchievement(int32_t id)
{
    SetAchievementByName(NameOf(id));
}

void SteamServices::SetAchievementByName(Ref<String> name)
{
    SteamClient::Get()->SetAchievement(name);
}

Ref<SteamManager> SteamManager::Instance()
{
    // `IsAlive` goes further than a null test: a recorded manager that the engine has destroyed is
    // replaced.
    if (OrvexEngine::Object::IsAlive(recorded))
        return recorded;
    Ref<OrvexEngine::GameObject> holder = zaltro::New<OrvexEngine::GameObject>(String::FromUtf8(kManagerObjectName));
    Ref<SteamManager> manager = holder->AddComponent<SteamManager>();
    // The enable hook records it; a manager made while the object is
    // inactive is recorded here.
    if (!OrvexEngine::Object::IsAlive(recorded))
        recorded = manager;
    return manager;
}

void SteamManager::OnWarningMessage(Ref<String> text)
{
    GameApi::LogWarning(text);
}

void SteamManager::Enable()
{
    if (!OrvexEngine::Object::IsAlive(recorded))
        recorded = this;
    // The hook is kept once made, so enabling the behaviour again does not set it twice.
    if (initialized && !warningHook.get())
    {
        warningHook = zaltro::BindStatic<System::Action<Ref<String>>, &SteamManager::OnWarningMessage>();
        SteamClient::Get()->SetWarningMessageHook(warningHook);
    }
}

void SteamManager::FrameUpdate()
{
    if (initialized)
        SteamClient::Get()->RunCallbacks();
}

void SteamManager::ShutDown()
{
    // Only the recorded manager may stop the client. `recorded` is cleared before the client call,
    // so a second run, such as destruction after a confirmed quit, ends here.
    if (recorded.get() != this)
        return;
    recorded = nullptr;
    if (initialized)
        SteamClient::Get()->Shutdown();
}

void SteamManager::OnGameQuit()
{
    if (GameState::SceneQuitting())
        ShutDown();
}

ZALTRO_CLASS(SteamStatsResult, "", "Game.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Field("gameId", &SteamStatsResult::gameId);
    c.Field("resultCode", &SteamStatsResult::resultCode);
}

ZALTRO_CLASS(SteamServices, "", "Game.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Field("gameId", &SteamServices::gameId);
    c.Field("callbacksRegistered", &SteamServices::callbacksRegistered);
    c.Field("statsValid", &SteamServices::statsValid);
    c.Field("statsReceived", &SteamServices::statsReceived).Private();
    c.Ctor<&SteamServices::ctor>();
    c.Method<&SteamServices::OnUserStatsReceived>("OnUserStatsReceived");
    c.Method<&SteamServices::OnUserStatsStored>("OnUserStatsStored");
}

ZALTRO_CLASS(SteamManager, "", "Game.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.StaticField("recorded", &SteamManager::recorded).Private();
    c.Field("initialized", &SteamManager::initialized).Private();
    c.Field("warningHook", &SteamManager::warningHook).Private();
    c.StaticMethod<&SteamManager::OnWarningMessage>("OnWarningMessage");
    // These strings tie the engine's messages to methods with other names; keep them when renaming
    // a method.
    c.Method<&SteamManager::Enable>("OnEnable").Private();
    c.Method<&SteamManager::FrameUpdate>("Update").Private();
    c.Method<&SteamManager::ShutDown>("OnDestroy").Private();
    c.Method<&SteamManager::OnGameQuit>("OnApplicationQuit").Private();
}
