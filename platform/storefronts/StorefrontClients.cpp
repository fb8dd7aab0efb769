/*
 * Stands in for both storefront clients with calls that do no work and return UnsupportedPlatform.
 * No state is kept, so the calls may come in any order, and start and shutdown need not be paired.
 * Calls with an output parameter still fill it in when the pointer is not null.
 */
#include "platform/storefronts/StorefrontClients.h"

namespace plat::storefronts
{
std::string UnsupportedMessage(const char* client, const char* call)
{
    // The first operand must be a std::string, since two plain C strings cannot be joined with +.
    return std::string(client) + "." + call + ": the storefront client is not available on this platform";
}

namespace steam
{
Status Init()
{
    return Status::UnsupportedPlatform;
}
Status Shutdown()
{
    return Status::UnsupportedPlatform;
}
Status RunCallbacks()
{
    return Status::UnsupportedPlatform;
}
Status RequestCurrentStats()
{
    return Status::UnsupportedPlatform;
}
Status GetAchievement(const std::string&, bool* achieved)
{
    // Gives a caller that reads the result without checking the status a defined value: not
    // achieved.
    if (achieved)
        *achieved = false;
    return Status::UnsupportedPlatform;
}
Status SetAchievement(const std::string&)
{
    return Status::UnsupportedPlatform;
}
Status StoreStats()
{
    return Status::UnsupportedPlatform;
}
Status SetWarningMessageHook(void (*)(int, const char*))
{
    return Status::UnsupportedPlatform;
}
} // namespace steam

namespace rail
{
Status Initialize()
{
    return Status::UnsupportedPlatform;
}
Status Finalize()
{
    return Status::UnsupportedPlatform;
}
Status FireEvents()
{
    return Status::UnsupportedPlatform;
}
Status RequestAchievements(const std::string&)
{
    return Status::UnsupportedPlatform;
}
Status HasAchieved(const std::string&, bool* achieved)
{
    if (achieved)
        *achieved = false;
    return Status::UnsupportedPlatform;
}
Status MakeAchievement(const std::string&)
{
    return Status::UnsupportedPlatform;
}
Status StoreAchievements(const std::string&)
{
    return Status::UnsupportedPlatform;
}
Status FilterText(const std::string& text, bool, std::string* filtered)
{
    // The text comes back unfiltered, so the caller still has something to show.
    if (filtered)
        *filtered = text;
    return Status::UnsupportedPlatform;
}
} // namespace rail
} // namespace plat::storefronts
