#include "tools/datagen/Bundle.h"

#include <cstdlib>
#include <filesystem>

#include "tools/datagen/GlobalMetadataWriter.h"

const char* const kBundleDataFiles[4] = {"globalgamemanagers", "globalgamemanagers.assets", "level0",
                                         "sharedassets0.assets"};

namespace
{
bool WriteText(const std::string& path, const std::string& text)
{
    return WriteBytesToFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}
} // namespace

bool WriteBundle(const std::string& bundleDir, const BundleDescription& description, std::string& error,
                 std::vector<std::string>* waiting)
{
    std::vector<std::string> left;
    DataBuilder builder;
    for (const char* name : kBundleDataFiles)
        builder.AddFile(name).options.typeTrees = description.typeTrees;
    for (const std::string& name : description.extraFiles)
        builder.AddFile(name).options.typeTrees = description.typeTrees;
    DataFile& managers = *builder.FindFile("globalgamemanagers");
    AddGlobalManagers(managers, description.managerOverrides, &left);
    if (description.describe && !description.describe(builder, left, error))
        return false;
    if (description.fault == kBundleFaultHeaderVersion18)
        managers.options.headerVersion = 18;
    if (description.fault == kBundleFaultBuildTarget8)
        managers.options.buildTarget = 8;

    std::string data = bundleDir + "/Data";
    if (!WriteText(bundleDir + "/Info.plist", description.infoPlist) ||
        !WriteText(data + "/boot.config", description.bootConfig))
    {
        error = "cannot write into " + bundleDir;
        return false;
    }
    // The registry of the script classes this program links, which the
    // player compares with its own at start-up.
    if (!WriteGlobalMetadataFile(data + "/" + kGlobalMetadataBundlePath, error))
        return false;
    for (const char* name : kBundleDataFiles)
    {
        if (description.fault == kBundleFaultMissingGlobalGameManagers && name == managers.GetPath())
            continue;
        std::vector<uint8_t> bytes;
        if (!builder.Write(*builder.FindFile(name), bytes, error))
            return false;
        if (!WriteBytesToFile(data + "/" + name, bytes))
        {
            error = "cannot write " + data + "/" + name;
            return false;
        }
    }
    for (const std::string& name : description.extraFiles)
    {
        std::vector<uint8_t> bytes;
        if (!builder.Write(*builder.FindFile(name), bytes, error))
            return false;
        if (!WriteBytesToFile(data + "/" + name, bytes))
        {
            error = "cannot write " + data + "/" + name;
            return false;
        }
    }
    for (const auto& [name, bytes] : description.rawFiles)
        if (!WriteBytesToFile(data + "/" + name, bytes))
        {
            error = "cannot write " + data + "/" + name;
            return false;
        }
    if (waiting)
        *waiting = left;
    return true;
}

TemporaryBundle::~TemporaryBundle()
{
    std::error_code ec;
    std::filesystem::remove_all(m_Path, ec);
}

std::unique_ptr<TemporaryBundle> MakeBundle(const BundleDescription& description, std::string* error)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "orvex-bundle-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
    {
        if (error)
            *error = "cannot make a temporary folder";
        return nullptr;
    }
    auto bundle = std::make_unique<TemporaryBundle>(pattern);
    std::string reason;
    if (!WriteBundle(bundle->Path(), description, reason))
    {
        if (error)
            *error = reason;
        return nullptr;
    }
    return bundle;
}
