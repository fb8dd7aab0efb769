#pragma once
// A player bundle on disk: "Info.plist" at the top and the "Data" folder
// with "boot.config", "globalgamemanagers" (the manager table),
// "globalgamemanagers.assets", "level0", "sharedassets0.assets" and the
// scripts' metadata file "Managed/Metadata/global-metadata.dat" (the script
// classes compiled into the writing program). The sample
// game and the loading tests describe their content with the same calls; the
// faults make the broken bundles the start-up checks must refuse.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/datagen/ManagerTable.h"

enum BundleFault
{
    kBundleFaultNone,
    kBundleFaultMissingGlobalGameManagers,
    kBundleFaultHeaderVersion18, // globalgamemanagers claims format version 18
    kBundleFaultBuildTarget8,    // globalgamemanagers made for build target 8
};

struct BundleDescription
{
    std::string infoPlist;
    std::string bootConfig;
    std::map<int, ManagerOverride> managerOverrides;
    // Fills the files after the managers are in place ("level0" and the rest
    // are found with DataBuilder::FindFile). False with a reason fails the bundle.
    std::function<bool(DataBuilder& builder, std::vector<std::string>& waiting, std::string& error)> describe;
    // Further files of the "Data" folder (later scenes' "level%d" and
    // "sharedassets%d.assets"), added to the builder before `describe` runs.
    std::vector<std::string> extraFiles;
    // Files of the "Data" folder written as they are (resource files that
    // assets point into by byte range).
    std::map<std::string, std::vector<uint8_t>> rawFiles;
    BundleFault fault = kBundleFaultNone;
    bool typeTrees = true;
    // The player settings' "mobileMTRenderingBaked": the byte after
    // "m_MTRendering", which the binary write leaves 0, is set to 1 in the
    // written record, as a phone build does.
    bool mobileMTRenderingBaked = false;
};

extern const char* const kBundleDataFiles[4];

// Writes the bundle into `bundleDir`. `waiting` receives the classes left out
// because they have no stored form yet.
bool WriteBundle(const std::string& bundleDir, const BundleDescription& description, std::string& error,
                 std::vector<std::string>* waiting = nullptr);

// A bundle in a fresh temporary folder, removed with the object.
class TemporaryBundle
{
public:
    explicit TemporaryBundle(std::string path) : m_Path(std::move(path)) {}
    ~TemporaryBundle();
    TemporaryBundle(const TemporaryBundle&) = delete;
    TemporaryBundle& operator=(const TemporaryBundle&) = delete;
    const std::string& Path() const { return m_Path; }
    std::string DataPath() const { return m_Path + "/Data"; }

private:
    std::string m_Path;
};

// Null with the reason in `error` when the bundle cannot be written.
std::unique_ptr<TemporaryBundle> MakeBundle(const BundleDescription& description, std::string* error = nullptr);
