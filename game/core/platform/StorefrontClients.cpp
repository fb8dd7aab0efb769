/*
 * Passes storefront calls to the platform layer and turns each status into either a plain return
 * or an exception. `Check` returns on Ok and throws on anything else, so code after it runs only
 * on success and the methods return fixed success values. Some of the second client's calls have
 * no platform function behind them and give `Check` a fixed unsupported status. `Get` hands out
 * the shared client, and because the calls are virtual, an object placed in `current` beforehand
 * replaces these bindings.
 */
#include "game/core/platform/StorefrontClients.h"

#include "System/Exception.h"
#include "platform/storefronts/StorefrontClients.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

namespace
{
namespace sf = plat::storefronts;

// This build's clients answer every call as unsupported: the call fails with
// the runtime's failure, which reaches the facade's caller.
void Check(sf::Status status, const char* client, const char* call)
{
    if (status == sf::Status::Ok)
        return;
    const std::string message = sf::UnsupportedMessage(client, call);
    // Each char is widened to one UTF-16 unit without decoding, which is right for ASCII text
    // only.
    zaltro::Throw<System::NotSupportedException>(std::u16string(message.begin(), message.end()));
}

std::string Utf8(const Ref<System::String>& text)
{
    // A null text reaches the platform as an empty one, so the two cannot be told apart there.
    return text.get() ? text->ToUtf8() : std::string();
}
} // namespace

Ref<SteamClient> SteamClient::Get()
{
    // Made only while `current` is null: bindings set earlier are returned as they are, and
    // clearing `current` brings a new default client.
    if (!current.get())
        current = zaltro::New<SteamClient>();
    return current;
}
bool SteamClient::Init()
{
    Check(sf::steam::Init(), "SteamAPI", "Init");
    return true;
}
void SteamClient::Shutdown()
{
    Check(sf::steam::Shutdown(), "SteamAPI", "Shutdown");
}
void SteamClient::RunCallbacks()
{
    Check(sf::steam::RunCallbacks(), "SteamAPI", "RunCallbacks");
}
bool SteamClient::RequestCurrentStats()
{
    Check(sf::steam::RequestCurrentStats(), "SteamUserStats", "RequestCurrentStats");
    return true;
}
bool SteamClient::GetAchievement(Ref<String> name, bool* achieved)
{
    // The answer travels through `achieved`; the true returned says only that the call went
    // through, not that the achievement is held.
    Check(sf::steam::GetAchievement(Utf8(name), achieved), "SteamUserStats", "GetAchievement");
    return true;
}
bool SteamClient::SetAchievement(Ref<String> name)
{
    Check(sf::steam::SetAchievement(Utf8(name)), "SteamUserStats", "SetAchievement");
    return true;
}
void SteamClient::SetWarningMessageHook(Ref<System::Action<Ref<String>>>)
{
    // The managed hook is not handed on: the platform call gets null.
    Check(sf::steam::SetWarningMessageHook(nullptr), "SteamClient", "SetWarningMessageHook");
}

Ref<RailClient> RailClient::Get()
{
    if (!current.get())
        current = zaltro::New<RailClient>();
    return current;
}
bool RailClient::Initialize()
{
    Check(sf::rail::Initialize(), "RailApi", "Initialize");
    return true;
}
void RailClient::Shutdown()
{
    // The platform calls this step Finalize, and the exception text carries that name.
    Check(sf::rail::Finalize(), "RailApi", "Finalize");
}
void RailClient::FireEvents()
{
    Check(sf::rail::FireEvents(), "RailApi", "FireEvents");
}
void RailClient::RegisterEvent(int32_t, Ref<EventHandler>)
{
    // With a fixed status there is nothing to register: the handler is neither stored nor called.
    Check(sf::Status::UnsupportedPlatform, "RailEvents", "Register");
}
void RailClient::UnregisterEvent(int32_t)
{
    Check(sf::Status::UnsupportedPlatform, "RailEvents", "Unregister");
}
RailClient::Handle RailClient::Factory()
{
    Check(sf::Status::UnsupportedPlatform, "RailApi", "Factory");
    // Not reached, as the fixed status above throws; it only completes the function's return type.
    return nullptr;
}
RailClient::Handle RailClient::AchievementService(Handle)
{
    Check(sf::Status::UnsupportedPlatform, "RailFactory", "AchievementHelper");
    return nullptr;
}
RailClient::Handle RailClient::Utils(Handle)
{
    Check(sf::Status::UnsupportedPlatform, "RailFactory", "Utils");
    return nullptr;
}
RailClient::Handle RailClient::CreatePlayerAchievement(Handle, uint64_t)
{
    Check(sf::Status::UnsupportedPlatform, "RailAchievementHelper", "CreatePlayerAchievement");
    return nullptr;
}
int32_t RailClient::AsyncRequestAchievement(Handle, Ref<String> userData)
{
    // The player handle is unused: the platform call takes the user data alone. Failure arrives as
    // an exception, not as a nonzero code.
    Check(sf::rail::RequestAchievements(Utf8(userData)), "RailPlayerAchievement", "AsyncRequestAchievement");
    return 0;
}
int32_t RailClient::HasAchieved(Handle, Ref<String> name, bool* achieved)
{
    Check(sf::rail::HasAchieved(Utf8(name), achieved), "RailPlayerAchievement", "HasAchieved");
    return 0;
}
int32_t RailClient::MakeAchievement(Handle, Ref<String> name)
{
    Check(sf::rail::MakeAchievement(Utf8(name)), "RailPlayerAchievement", "MakeAchievement");
    return 0;
}
int32_t RailClient::AsyncStoreAchievement(Handle, Ref<String> userData)
{
    Check(sf::rail::StoreAchievements(Utf8(userData)), "RailPlayerAchievement", "AsyncStoreAchievement");
    return 0;
}
int32_t RailClient::FilterText(Handle, Ref<String> text, bool replace, Ref<String>* filtered)
{
    std::string out;
    Check(sf::rail::FilterText(Utf8(text), replace, &out), "RailUtils", "DirtyWordsFilter");
    // Written only after `Check` has passed, so a failed call leaves the caller's text untouched.
    // A caller that needs only the result code may pass null for `filtered`.
    if (filtered)
        *filtered = String::FromUtf8(out);
    return 0;
}

ZALTRO_CLASS(SteamClient, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.StaticField("current", &SteamClient::current);
}

ZALTRO_CLASS(RailEventData, "", "Game.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Field("resultCode", &RailEventData::resultCode);
    c.Field("achievementName", &RailEventData::achievementName);
    c.Field("currentValue", &RailEventData::currentValue);
    c.Field("maxValue", &RailEventData::maxValue);
    c.Field("clientState", &RailEventData::clientState);
}

ZALTRO_CLASS(RailClient, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.StaticField("current", &RailClient::current);
}
