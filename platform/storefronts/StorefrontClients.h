#pragma once
// The two desktop storefronts' client libraries as this build has them: not
// at all. As on the phone, every call fails at once with the
// unsupported-platform status and touches nothing; the game's back ends turn
// that status into their runtime's failure.
#include <string>

namespace plat::storefronts
{
enum class Status
{
    Ok = 0,
    UnsupportedPlatform = 1,
};

// "<client>.<call>: the storefront client is not available on this platform".
std::string UnsupportedMessage(const char* client, const char* call);

// The first storefront's client: start, stats, achievements, callbacks, hook.
namespace steam
{
Status Init();
Status Shutdown();
Status RunCallbacks();
Status RequestCurrentStats();
Status GetAchievement(const std::string& name, bool* achieved);
Status SetAchievement(const std::string& name);
Status StoreStats();
Status SetWarningMessageHook(void (*hook)(int severity, const char* text));
} // namespace steam

// The second storefront's client: start, finish, events, the player's
// achievements and the text filter.
namespace rail
{
Status Initialize();
Status Finalize();
Status FireEvents();
Status RequestAchievements(const std::string& userData);
Status HasAchieved(const std::string& name, bool* achieved);
Status MakeAchievement(const std::string& name);
Status StoreAchievements(const std::string& userData);
Status FilterText(const std::string& text, bool replace, std::string* filtered);
} // namespace rail
} // namespace plat::storefronts
