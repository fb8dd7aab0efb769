#pragma once
// The managed bindings of the two desktop storefronts' clients, as the back
// ends call them. The bindings here reach this build's clients, which fail
// every call: each call raises System.NotSupportedException, as on the phone.
// A test gives the back ends other bindings through `current`.

#include "System/Exception.h"
#include "zaltro/delegate.h"
#include "zaltro/object.h"
#include "zaltro/string.h"

// The first storefront's client.
class SteamClient : public System::Object
{
    ZALTRO_DECLARE(SteamClient)
    using String = System::String;

    static inline Ref<SteamClient> current;
    // `current`, made on first use.
    static Ref<SteamClient> Get();

    virtual bool Init();
    virtual void Shutdown();
    virtual void RunCallbacks();
    virtual bool RequestCurrentStats();
    virtual bool GetAchievement(Ref<String> name, bool* achieved);
    virtual bool SetAchievement(Ref<String> name);
    virtual void SetWarningMessageHook(Ref<System::Action<Ref<String>>> hook);
};

// What the second storefront reports with an event.
class RailEventData final : public System::Object
{
    ZALTRO_DECLARE(RailEventData)
    int32_t resultCode;
    // Event 2102: the achievement and its two counts.
    Ref<System::String> achievementName;
    int32_t currentValue;
    int32_t maxValue;
    // Event 2: the client's new state.
    int32_t clientState;
};

// The second storefront's client. Its objects (the factory, the achievement
// service, the player's achievements, the utility interface) are handles the
// client gives out and takes back; null means absent.
class RailClient : public System::Object
{
    ZALTRO_DECLARE(RailClient)
    using String = System::String;
    using Handle = Ref<System::Object>;
    using EventHandler = System::Action<int32_t, Ref<RailEventData>>;

    static inline Ref<RailClient> current;
    static Ref<RailClient> Get();

    virtual bool Initialize();
    virtual void Shutdown();
    virtual void FireEvents();
    virtual void RegisterEvent(int32_t eventId, Ref<EventHandler> handler);
    virtual void UnregisterEvent(int32_t eventId);
    virtual Handle Factory();
    virtual Handle AchievementService(Handle factory);
    virtual Handle Utils(Handle factory);
    virtual Handle CreatePlayerAchievement(Handle service, uint64_t playerId);
    // Result codes: 0 is success.
    virtual int32_t AsyncRequestAchievement(Handle player, Ref<String> userData);
    virtual int32_t HasAchieved(Handle player, Ref<String> name, bool* achieved);
    virtual int32_t MakeAchievement(Handle player, Ref<String> name);
    virtual int32_t AsyncStoreAchievement(Handle player, Ref<String> userData);
    virtual int32_t FilterText(Handle utils, Ref<String> text, bool replace, Ref<String>* filtered);
};
