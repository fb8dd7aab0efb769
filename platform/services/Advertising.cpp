#include "platform/services/Advertising.h"

#include "platform/frameworks/FrameworkRegistry.h"

namespace plat::services
{
std::shared_ptr<AdvertisingIdentifierManager> AdvertisingIdentifierManager::Shared()
{
    if (!frameworks::ClassAvailable("ASIdentifierManager"))
        return nullptr;
    static auto manager = std::make_shared<AdvertisingIdentifierManager>();
    return manager;
}
} // namespace plat::services
