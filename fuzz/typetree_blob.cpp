// Reads arbitrary bytes as a stored type tree (blob or recursive form, either
// byte order) and, when it reads, uses it to read the rest of the input into
// an object with the converting read.
// fuzz-libs: serialize
// fuzz-sources: tests/support/SerializeTestClasses.cpp
// fuzz-seeds
// fuzz-covers: engine/transfer engine/objects/persistence
#include <cstddef>
#include <cstdint>

#include "tools/serialize/SerializeFuzzSupport.h"

namespace
{
std::vector<std::vector<uint8_t>> MakeSeeds()
{
    RegisterSerializeTestClasses();
    std::vector<std::vector<uint8_t>> seeds;
    auto o = MakeObject<SerTestDerived>();
    o->m_Name = "seed";
    o->m_Items.resize(1);
    TypeTree tree = BuildTree(*o);
    std::vector<uint8_t> objectBytes = WriteObject(*o);
    for (uint8_t selector : {uint8_t(17), uint8_t(9), uint8_t(17 | 0x80)})
    {
        SerializedFileBuilder writer;
        writer.version = selector & 0x7f;
        writer.bigEndian = (selector & 0x80) != 0;
        // The tree form alone: reuse the writer's tree output through a file
        // with one type and no objects, then cut the tree out of it.
        std::vector<uint8_t> seed = {selector};
        dynamic_array<uint8_t> blob(kMemTempAlloc);
        if (writer.version == 17 && !writer.bigEndian)
        {
            tree.WriteBlob(blob);
            seed.insert(seed.end(), blob.begin(), blob.end());
            seed.insert(seed.end(), objectBytes.begin(), objectBytes.end());
            seeds.push_back(seed);
        }
    }
    return seeds;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteSeedsIfAsked(MakeSeeds());
    RegisterSerializeTestClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const int32_t kVersions[4] = {17, 10, 9, 2};
    int32_t version = kVersions[data[0] & 3];
    bool bigEndian = (data[0] & 0x80) != 0;
    TypeTree tree;
    const uint8_t* cursor = data + 1;
    const uint8_t* end = data + size;
    if (!TypeTree::ReadStored(tree, cursor, end, version, bigEndian) || tree.Root().IsNull())
        return 0;
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        it.Name();
        it.Type();
        it.Parent();
        it.NextSibling();
    }
    std::vector<uint8_t> rest(cursor, end);
    FlatCacher cacher(rest);
    auto object = MakeObject<SerTestDerived>();
    ConvertingReadTransfer transfer(bigEndian ? kTransferSwapEndianness : 0, kMemTempAlloc, tree);
    transfer.SetupRead(cacher.Get(), 0, rest.size());
    object->TransferConvertingRead(transfer);
    transfer.EndRead();
    return 0;
}
