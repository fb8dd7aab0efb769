// Prints arbitrary bytes as a serialized file with the dumper, which reads
// every object through its stored type tree alone (no class code).
// fuzz-libs: datagen
// fuzz-sources: tests/support/SerializeTestClasses.cpp
// fuzz-seeds
// fuzz-covers: tools/datadump engine/serialize engine/transfer
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/objects/GameObject.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/transform/Transform.h"
#include "tools/datadump/SerializedFileDump.h"
#include "tools/datagen/DataBuilder.h"
#include "tools/serialize/SerializeFuzzSupport.h"

namespace
{
std::string s_Path;

// A small scene written by the data builder (game objects with transforms in
// a hierarchy, a tag manager, a reference into another file), with and
// without type trees, beside the serialized-file seeds of every version.
std::vector<std::vector<uint8_t>> MakeSeeds()
{
    std::vector<std::vector<uint8_t>> seeds = MakeSerializedFileSeeds();
    for (bool trees : {true, false})
    {
        DataBuilder builder;
        DataFile& file = builder.AddFile("level0");
        file.options.typeTrees = trees;
        Transform* parent = nullptr;
        for (const char* name : {"Root", "Child"})
        {
            GameObject* go = file.Create<GameObject>();
            Transform* t = file.Create<Transform>();
            go->SetName(name);
            go->AddComponentInternal(t);
            t->SetLocalPosition(Vector3f(1, 2, 3));
            if (parent)
                t->SetParent(parent, kWorldPositionStays);
            go->SetActive(true);
            parent = t;
        }
        file.Create<TagManager>();
        auto* probe = file.Create<SerTestBase>();
        probe->m_Name = "probe";
        probe->m_Values = {1, 2};
        probe->m_Target = PPtr<Object>(builder.ExternalReference("sharedassets0.assets", 3));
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
    RegisterSerializeTestClasses();
    WriteSeedsIfAsked(MakeSeeds());
    s_Path = StartFuzzFileServices("dump");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteBytes(s_Path, std::vector<uint8_t>(data, data + size));
    std::string out;
    DumpSerializedFile(s_Path.c_str(), out);
    AsyncReadManagerCloseFile(s_Path.c_str());
    return 0;
}
