#pragma once
// The first desktop storefront's back end of the facade (kind 0):
// `SteamServices`, a plain object the facade creates, and `SteamManager`, the
// one behaviour per process that runs the client's callbacks. Both reach the
// client through `SteamClient::Get()`; on this build every client call fails
// with System.NotSupportedException, which the facade does not catch.
//
// Engine messages of the manager: OnEnable runs `Enable`, Update runs
// `FrameUpdate`, OnDestroy runs `ShutDown` and OnApplicationQuit runs
// `OnGameQuit`: the quit request shuts the client down only when the game
// asked for it (its quit confirmed), not when the player may still take it
// back; the manager's destruction at the engine's shut-down covers the rest.

#include "System/Exception.h"
#include "core/objects/Component.h"
#include "zaltro/delegate.h"

// The stats callbacks' result.
class SteamStatsResult final : public System::Object
{
    ZALTRO_DECLARE(SteamStatsResult)
    uint64_t gameId;
    int32_t resultCode;
};

class SteamServices final : public System::Object
{
    ZALTRO_DECLARE(SteamServices)
    using String = System::String;

    uint64_t gameId;
    bool callbacksRegistered;
    bool statsValid;
    // The stats-received callback, made by `RegisterCallbacks`.
    Ref<System::Action<Ref<SteamStatsResult>>> statsReceived;

    static constexpr uint64_t kGameId = 3141590;

    void ctor();
    static bool Start();
    static bool IsInitialized();
    void RegisterCallbacks();
    void OnUserStatsReceived(Ref<SteamStatsResult> result);
    void OnUserStatsStored(Ref<SteamStatsResult> result);
    static bool IsAchieved(int32_t id);
    static void SetAchievement(int32_t id);
    static void SetAchievementByName(Ref<String> name);
    // The achievement name of id: the prefix and the decimal id.
    static Ref<String> NameOf(int32_t id);
};

class SteamManager final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(SteamManager)
    using String = System::String;

    static inline Ref<SteamManager> recorded;
    bool initialized;
    Ref<System::Action<Ref<String>>> warningHook;

    static Ref<SteamManager> Instance();
    static void OnWarningMessage(Ref<String> text);
    void Enable();
    void FrameUpdate();
    void ShutDown();
    void OnGameQuit();
};
