#pragma once
// The second desktop storefront's back end of the facade (kind 1): start,
// achievement query and submission, event pumping, the text filter and the
// shut-down, over `RailClient::Get()`. Every log line is one engine log
// message: the prefix and the message (`Log`).

#include "System/Collections/Generic/List.h"
#include "game/core/platform/StorefrontClients.h"

class RailServices final : public System::Object
{
    ZALTRO_DECLARE(RailServices)
    using String = System::String;
    using Handle = Ref<System::Object>;
    using IntList = System::Collections::Generic::List<int32_t>;

    bool initialized;
    Handle achievementService;
    Handle playerAchievement;
    // The event ids registered with the client, and the handler they call.
    Ref<IntList> eventRegistry;
    Handle utils;

    static constexpr int32_t kEventAchievementReceived = 2101;
    static constexpr int32_t kEventAchievementProgress = 2102;
    static constexpr int32_t kEventSystemState = 2;

    void ctor();
    static void Log(Ref<String> text);
    // Start-up at sign-in: the client, the events and the achievements.
    void Begin();
    void RegisterEvents();
    void UnregisterEvents();
    void RequestAchievements();
    void PumpEvents();
    void Finish();
    static void OnRailEvent(int32_t eventId, Ref<RailEventData> data);
    bool IsAchieved(int32_t id);
    void SubmitAchievement(int32_t id);
    void SubmitAchievements(Ref<IntList> ids);
    Ref<String> FilterText(Ref<String> text);

    static Ref<String> EventName(int32_t eventId);
    static Ref<String> ResultName(int32_t code);
};
