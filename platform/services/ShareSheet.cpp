#include "platform/services/ShareSheet.h"

#include "platform/core/HostConfig.h"
#include "platform/foundation/FileManager.h"
#include "platform/uikit/Image.h"

#include <cstdio>

namespace plat::services
{
namespace
{
bool WriteAll(const std::string& path, const void* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// Gives up after this many taken numbers rather than walk forever.
constexpr int kMaxShares = 1000000;
} // namespace

std::string SharedFilePath(int n)
{
    if (n <= 0)
        return {};
    const std::string base = HostConfig::Current().home + "/Outbox/share-" + std::to_string(n);
    if (ns::FileManager::FileExists(base + ".png"))
        return base + ".png";
    if (ns::FileManager::FileExists(base + ".txt"))
        return base + ".txt";
    return {};
}

int PresentShareSheet(const std::string& message, const std::shared_ptr<ui::Image>& image)
{
    std::string outbox = HostConfig::Current().home + "/Outbox";
    if (!ns::FileManager::CreateDirectories(outbox))
        return 0;
    for (int n = 1; n <= kMaxShares; ++n)
    {
        std::string base = outbox + "/share-" + std::to_string(n);
        if (ns::FileManager::FileExists(base + ".txt"))
            continue;
        if (!WriteAll(base + ".txt", message.data(), message.size()))
            return 0;
        if (image && !WriteAll(base + ".png", image->PNGRepresentation().data(), image->PNGRepresentation().size()))
            return 0;
        return n;
    }
    return 0;
}
} // namespace plat::services
