#pragma once
// BuildSettings (manager-table entry 10): what the build contains: the scenes
// in build order and their level file names, the feature switches, the data
// version (checked when read), the build's identifier, per-class and
// per-script hashes and the graphics-API order. Read-only after loading.
#include <cstdint>
#include <vector>

#include "engine/core/hash/Hash128.h"
#include "engine/core/strings/CoreString.h"
#include "engine/core/text/Guid.h"
#include "engine/objects/GameManager.h"
#include "engine/player/settings/StoredMap.h"
#include "engine/transfer/TransferMacros.h"

struct TypeRecord;

// One entry of the per-class hashes: the class (null for none) and its hash.
struct ClassHashPair
{
    const TypeRecord* type = nullptr;
    Hash128 hash;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// One entry of the per-script hashes.
struct ScriptHashPair
{
    Hash128 first;
    Hash128 second;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

class BuildSettings : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    BuildSettings(MemoryLabel label, ObjectCreationMode mode);

    static constexpr int kStoredVersion = 2;

    // Rebuilds the level names ("level0", "level1", ...).
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // Empty for an index outside the list.
    core::string GetLevelName(int32_t buildIndex) const;
    // The build index of a scene name or path, -1 when none matches: a name
    // without "/" is compared with each path's last component without its
    // extension; otherwise with each full path, then with each short path.
    // ASCII case-insensitive.
    int32_t GetSceneIndex(const char* nameOrPath) const;
    // The path without its extension and without a leading "Assets/" folder.
    static core::string GetShortScenePath(const core::string& path);
    // The name completed to "Assets/....orvex".
    static core::string GetFullScenePath(const core::string& name);
    // The shell's rendering-API numbers (2 ES2, 3 ES3, 4 Metal) for the
    // first `limit` known entries of the API list, in list order; ES2 alone
    // when none is known.
    std::vector<int> GetShellRenderingAPIs(int limit) const;
    // The class hash of `type`, null when the build has none.
    const Hash128* FindClassHash(const TypeRecord* type) const;

    std::vector<core::string> scenes;
    std::vector<core::string> preloadedPlugins;
    std::vector<core::string> enabledVRDevices;
    std::vector<core::string> buildTags;
    Guid buildGUID;
    bool hasShadows = true;
    bool hasSoftShadows = true;
    bool hasLocalLightShadows = true;
    bool enableDynamicBatching = true;
    bool isDebugBuild = true;
    bool usesOnMouseEvents = true;
    bool hasClusterRendering = false;
    core::string m_Version;
    core::string m_AuthToken;
    // Sorted by (class record, hash) after every read.
    StoredMap<ClassHashPair> runtimeClassHashes;
    // In stored order.
    StoredMap<ScriptHashPair> scriptHashes;
    // Graphics device types in order of preference: 8 ES2, 11 ES3, 16 Metal.
    std::vector<int32_t> m_GraphicsAPIs;
    std::vector<core::string> levelNames; // not stored

private:
    // Stored bytes that nothing reads.
    bool m_ReservedFlags[7] = {};
    void SortClassHashes();
};

BuildSettings* GetBuildSettingsIfLoaded();
BuildSettings& GetBuildSettings();

// Data older than this cannot be read by this player.
constexpr const char* kOldestCompatibleBuildVersion = "5.0.0a1";
// How an incompatible build ends the process (exit code 1); tests replace it.
void SetIncompatibleBuildHandler(void (*handler)());
