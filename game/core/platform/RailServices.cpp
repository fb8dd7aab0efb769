/*
 * Connects the game to the Rail storefront client for achievements, text filtering and client
 * events. Begin starts the client, registers the event handler and requests the player's
 * achievements; PumpEvents then has to run regularly for events to be delivered. The
 * playerAchievement handle obtained on that path gates the achievement calls, which log and give
 * up without it. OnRailEvent is static and works through the global GameState, not through an
 * instance.
 */
#include "game/core/platform/RailServices.h"

#include "System/Number.h"
#include "game/core/EngineApi.h"
#include "game/core/GameState.h"
#include "game/core/data/SaveSlot.h"
#include "zaltro/register.h"

using System::String;

namespace
{
constexpr const char* kPrefix = "[Storefront] ";
constexpr int32_t kPlayerId = 0;

Ref<String> U(const char* text)
{
    return String::FromUtf8(text);
}
// Joins the parts in order and treats a null part as empty, so event data with a missing name can
// still be logged.
Ref<String> Cat(std::initializer_list<Ref<String>> parts)
{
    Ref<String> out = U("");
    for (const Ref<String>& part : parts)
        out = String::Concat(out, part.get() ? part : U(""));
    return out;
}
Ref<String> Dec(int32_t n)
{
    return System::Int32::ToString(n);
}
void NotReady()
{
    RailServices::Log(U("the player's achievements are not ready"));
}
} // namespace

// RegisterEvents adds to this list without a check, so it must exist before Begin.
void RailServices::ctor()
{
    eventRegistry = zaltro::New<IntList>();
}

void RailServices::Log(Ref<String> text)
{
    GameApi::Log(String::Concat(U(kPrefix), text));
}

// An id without a name here is logged as its decimal number.
Ref<String> RailServices::EventName(int32_t eventId)
{
    switch (eventId)
    {
    case kEventAchievementReceived:
        return U("AchievementsReceived");
    case kEventAchievementProgress:
        return U("AchievementProgress");
    case kEventSystemState:
        return U("SystemStateChanged");
    default:
        return Dec(eventId);
    }
}

// Code 0 gives "Success"; 5 gives "Failure 5".
Ref<String> RailServices::ResultName(int32_t code)
{
    return code == 0 ? U("Success") : Cat({U("Failure "), Dec(code)});
}

// The order matters: the client is initialized before it is used, and the handler is registered
// before the request whose answer it is to receive.
void RailServices::Begin()
{
    RailClient::Get()->Initialize();
    initialized = true;
    RegisterEvents();
    RequestAchievements();
}

void RailServices::RegisterEvents()
{
    Ref<RailClient::EventHandler> handler = zaltro::BindStatic<RailClient::EventHandler, &RailServices::OnRailEvent>();
    for (int32_t id : {kEventAchievementReceived, kEventAchievementProgress, kEventSystemState})
    {
        RailClient::Get()->RegisterEvent(id, handler);
        eventRegistry->Add(id);
    }
}

// Walks the same three ids as RegisterEvents; an event added to one list belongs in the other too.
void RailServices::UnregisterEvents()
{
    for (int32_t id : {kEventAchievementReceived, kEventAchievementProgress, kEventSystemState})
    {
        RailClient::Get()->UnregisterEvent(id);
        eventRegistry->Remove(id);
    }
}

// Each step needs the handle from the one before: factory, achievement service, player
// achievement, request. A missing handle ends the chain, and the log line tells which way it went.
void RailServices::RequestAchievements()
{
    Ref<RailClient> client = RailClient::Get();
    if (Handle factory = client->Factory(); factory.get())
    {
        achievementService = client->AchievementService(factory);
        utils = client->Utils(factory);
    }
    bool requested = false;
    if (achievementService.get())
    {
        // The handle is set before the asynchronous answer arrives, so the checks on it elsewhere
        // show that it was created, not that the data has come.
        playerAchievement = client->CreatePlayerAchievement(achievementService, kPlayerId);
        // A result of 0 means that the request was accepted.
        if (playerAchievement.get())
            requested = client->AsyncRequestAchievement(playerAchievement, U("")) == 0;
    }
    Log(U(requested ? "the player's achievements were requested" : "the player's achievements could not be requested"));
}

void RailServices::PumpEvents()
{
    // Frames before Begin pass without touching the client.
    if (initialized)
        RailClient::Get()->FireEvents();
}

void RailServices::Finish()
{
    Log(U("shutting down"));
    // Without a Begin there is nothing to shut down or unregister.
    if (!initialized)
    {
        Log(U("the client was not started"));
        return;
    }
    RailClient::Get()->Shutdown();
    UnregisterEvents();
}

void RailServices::OnRailEvent(int32_t eventId, Ref<RailEventData> data)
{
    // Missing data counts as code -1 and is logged as "Failure -1".
    const int32_t code = data.get() ? data->resultCode : -1;
    Log(Cat({U("event "), EventName(eventId), U(", result "), ResultName(code)}));
    // Besides skipping failed events, this return protects the code below, which reads `data`
    // without a null check.
    if (code != 0)
        return;
    if (eventId == kEventAchievementProgress)
        Log(Cat({U("achievement "), data->achievementName, U(": "), Dec(data->currentValue), U(" of "),
                 Dec(data->maxValue)}));
    else if (eventId == kEventSystemState && (data->clientState == 2 || data->clientState == 3))
    {
        Log(U("the client is leaving: saving and quitting"));
        // Saving comes before QuitScene so that the state is written while the game is still
        // running. There may be no save slot yet, and then it just quits.
        if (Ref<SaveSlot> slot = GameState::saveSlot; slot.get())
            slot->Save();
        GameState::QuitScene();
    }
}

// False means either locked or not ready; the log line is what tells the two apart.
bool RailServices::IsAchieved(int32_t id)
{
    if (!playerAchievement.get())
    {
        NotReady();
        return false;
    }
    // Starts as false, so the answer stays false if the client writes nothing to it.
    bool achieved = false;
    RailClient::Get()->HasAchieved(playerAchievement, Dec(id), &achieved);
    return achieved;
}

void RailServices::SubmitAchievement(int32_t id)
{
    if (!playerAchievement.get())
    {
        NotReady();
        return;
    }
    // An achievement the player already has is neither marked nor stored again.
    if (IsAchieved(id))
        return;
    // Marking comes first, then the store request that sends it on.
    RailClient::Get()->MakeAchievement(playerAchievement, Dec(id));
    RailClient::Get()->AsyncStoreAchievement(playerAchievement, U(""));
    Log(Cat({U("achievement "), Dec(id), U(" submitted")}));
}

// Marks each id and then stores once: three ids make three MakeAchievement calls and one store
// request. Unlike SubmitAchievement it does not ask whether an id is already achieved;
// SyncAchievements has filtered its list beforehand.
void RailServices::SubmitAchievements(Ref<IntList> ids)
{
    if (!ids.get() || ids->Count() == 0)
        return;
    if (!playerAchievement.get())
    {
        NotReady();
        return;
    }
    for (int32_t i = 0; i < ids->Count(); ++i)
        RailClient::Get()->MakeAchievement(playerAchievement, Dec((*ids)[i]));
    RailClient::Get()->AsyncStoreAchievement(playerAchievement, U(""));
    // The log names the first id, which exists because an empty list returned at the top.
    Log(Cat({U("achievements from "), Dec((*ids)[0]), U(" submitted")}));
}

Ref<String> RailServices::FilterText(Ref<String> text)
{
    Log(U("filtering a text"));
    Ref<RailClient> client = RailClient::Get();
    Handle factory = client->Factory();
    // Without a factory the utils handle cannot be fetched, so the text goes back unchanged.
    if (!factory.get())
    {
        Log(U("no client factory: the text is kept"));
        return text;
    }
    Ref<String> filtered = U("(unfiltered)");
    // Uses the handle kept by RequestAchievements, or fetches one for this call if none was kept.
    const int32_t code = client->FilterText(utils.get() ? utils : client->Utils(factory), text, true, &filtered);
    Log(Cat({U("filter of \""), text, U("\" gave \""), filtered, U("\": "), ResultName(code)}));
    return filtered;
}

ZALTRO_CLASS(RailServices, "", "Game.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Field("initialized", &RailServices::initialized);
    c.Field("achievementService", &RailServices::achievementService);
    c.Field("playerAchievement", &RailServices::playerAchievement);
    c.Field("eventRegistry", &RailServices::eventRegistry);
    c.Field("utils", &RailServices::utils);
    c.Ctor<&RailServices::ctor>();
    c.StaticMethod<&RailServices::OnRailEvent>("OnRailEvent");
}
