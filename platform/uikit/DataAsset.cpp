/*
 * Loads a named file from the bundle's asset catalog into memory and serves byte ranges from it.
 * The version and the name are checked before a path is built, and any failure on the way gives
 * null, not a partial asset.
 */
#include "platform/uikit/DataAsset.h"

#include "platform/core/HostConfig.h"
#include "platform/foundation/Bundle.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

namespace plat::ui
{
namespace
{
bool IsCatalogName(const std::string& name)
{
    if (name.empty() || name.front() == '/' || name.back() == '/')
        return false;
    // Checks each part between slashes: "a/b" passes, while "a//b" and "a/../b" fail on their
    // middle part.
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return name.find('\0') == std::string::npos;
}

// Assets are small resources; a larger file is not read.
constexpr long kMaxAssetBytes = 256L * 1024 * 1024;
} // namespace

bool DataAsset::ClassAvailable()
{
    return HostConfig::Current().device.SystemMajorVersion() >= 9;
}

std::shared_ptr<DataAsset> DataAsset::WithName(const std::string& name)
{
    if (!ClassAvailable() || !IsCatalogName(name))
        return nullptr;
    auto bundle = ns::Bundle::Main();
    if (!bundle)
        return nullptr;
    const std::string path = bundle->bundlePath() + "/AssetCatalog/" + name;
    struct stat st;
    // Folders are refused here, as a valid name may also match one.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return nullptr;
    std::shared_ptr<DataAsset> asset;
    if (std::fseek(file, 0, SEEK_END) == 0)
    {
        const long size = std::ftell(file);
        if (size >= 0 && size <= kMaxAssetBytes && std::fseek(file, 0, SEEK_SET) == 0)
        {
            asset = std::make_shared<DataAsset>();
            asset->m_Name = name;
            asset->m_Data.resize(size_t(size));
            // A short read drops the asset; an empty file is valid and skips the read.
            if (size > 0 && std::fread(asset->m_Data.data(), 1, size_t(size), file) != size_t(size))
                asset.reset();
        }
    }
    std::fclose(file);
    return asset;
}

bool DataAsset::getBytes(void* out, uint64_t location, uint64_t length) const
{
    // Subtracting avoids the overflow that location + length could have. With 10 bytes, location 8
    // allows a length up to 2, and location 10 only 0.
    if (location > m_Data.size() || length > m_Data.size() - location)
        return false;
    if (length > 0)
        std::memcpy(out, m_Data.data() + location, size_t(length));
    return true;
}
} // namespace plat::ui
