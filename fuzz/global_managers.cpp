// The player's global managers (player, build, quality, input and time
// settings) read from arbitrary bytes as the global-managers file: every
// object the file holds is read by its class's binary or converting read,
// brought into range and awakened.
// fuzz-libs: player datagen
// fuzz-seeds
// fuzz-covers: engine/player/settings engine/serialize engine/transfer engine/objects/persistence
#include <cstddef>
#include <cstdint>

#include "Runtime/Nova/NovaScript.h"
#include "engine/objects/GameManager.h"
#include "engine/player/PlayerClasses.h"
#include "engine/player/settings/BuildSettings.h"
#include "engine/serialize/SerializedFile.h"
#include "tools/datagen/ManagerTable.h"
#include "tools/serialize/SerializeFuzzSupport.h"

namespace
{
std::string s_Path;

std::vector<std::vector<uint8_t>> MakeSeeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    for (bool typeTrees : {true, false})
    {
        DataBuilder builder;
        DataFile& file = builder.AddFile("globalgamemanagers");
        file.options.typeTrees = typeTrees;
        std::map<int, ManagerOverride> overrides;
        overrides[kManagerBuildSettings] = [](Object& m)
        {
            BuildSettings& build = static_cast<BuildSettings&>(m);
            build.scenes = {core::string("Assets/A.orvex"), core::string("Assets/B.orvex")};
            build.m_Version = "7.3.0f1";
            build.m_GraphicsAPIs = {16, 11, 8};
        };
        AddGlobalManagers(file, overrides, nullptr);
        // A script asset among the managers: reading it resolves its class
        // and takes a reference on the class's cache, which freeing the
        // object must give back.
        if (NovaScript* script = static_cast<NovaScript*>(file.Create(&NovaScript::s_TypeRecord)))
            script->Init(CoreString(), CoreString("Recorder"), CoreString("Tests"), CoreString("Tests.dll"), false);
        std::vector<uint8_t> bytes;
        std::string error;
        if (builder.Write(file, bytes, error))
            seeds.push_back(bytes);
    }
    return seeds;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterAllNativeClasses();
    RegisterPlayerClasses();
    TypeRegistry::BuildRuntimeTypeIndices();
    RegisterGameManagerClasses();
    // Data too old to read ends the player; here it only ends the input.
    SetIncompatibleBuildHandler([] {});
    WriteSeedsIfAsked(MakeSeeds());
    s_Path = StartFuzzFileServices("ggm");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteBytes(s_Path, std::vector<uint8_t>(data, data + size));
    ReadEveryObject(s_Path,
                    [](Object& object)
                    {
                        object.CheckConsistency();
                        object.AwakeAfterLoad(kAwakeAfterFileLoad);
                    });
    return 0;
}
