#pragma once
// What the serialization fuzz targets share: the file-system services, a
// scratch file for each input, and the seed corpus made with the same
// fixture writer and classes the tests use.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/files/AsyncReadManager.h"
#include "engine/files/VirtualFileSystem.h"
#include "engine/serialize/SerializedFile.h"
#include "tests/support/SerializeTestClasses.h"
#include "tests/support/SerializeTestUtil.h"
#include "tools/serialize/SerializedFileBuilder.h"

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    if (!bytes.empty())
        fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// Files of every accepted version (little- and big-endian) holding one
// object of each test class.
inline std::vector<std::vector<uint8_t>> MakeSerializedFileSeeds()
{
    RegisterSerializeTestClasses();
    std::vector<std::vector<uint8_t>> seeds;
    auto derived = MakeObject<SerTestDerived>();
    derived->m_Name = "seed";
    derived->m_Values = {1, 2, 3};
    derived->m_Items.resize(2);
    derived->m_Items[0].label = "first";
    auto base = MakeObject<SerTestBase>();
    base->m_Name = "base";
    TypeTree derivedTree = BuildTree(*derived);
    TypeTree baseTree = BuildTree(*base);
    for (int32_t version : {2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17})
        for (bool bigEndian : {false, true})
        {
            if (bigEndian && version < 9)
                continue;
            SerializedFileBuilder b;
            b.version = version;
            b.bigEndian = bigEndian;
            SerializedFileBuilder::Type t1, t2;
            t1.classID = 951;
            t1.tree = &derivedTree;
            t2.classID = 950;
            t2.tree = &baseTree;
            b.types = {t1, t2};
            SerializedFileBuilder::ObjectEntry o1, o2;
            o1.localID = 1;
            o1.typeIndex = 0;
            o1.bytes = WriteObject(*derived);
            o2.localID = 2;
            o2.typeIndex = 1;
            o2.bytes = WriteObject(*base);
            if (bigEndian)
            {
                SwapLeaves(derivedTree.Root(), o1.bytes, 0);
                SwapLeaves(baseTree.Root(), o2.bytes, 0);
            }
            b.objects = {o1, o2};
            SerializedFileBuilder::External e;
            e.path = "shared.assets";
            b.externals.push_back(e);
            b.scriptTypes.push_back({1, 5});
            seeds.push_back(b.Build());
        }
    return seeds;
}

inline void WriteSeedsIfAsked(const std::vector<std::vector<uint8_t>>& seeds)
{
    const char* dir = getenv("ORVEX_FUZZ_WRITE_SEEDS");
    if (dir == nullptr)
        return;
    std::string path(dir);
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
    mkdir(dir, 0755);
    for (size_t i = 0; i < seeds.size(); ++i)
        WriteBytes(std::string(dir) + "/seed" + std::to_string(i), seeds[i]);
    exit(0);
}

// Starts the file services the readers go through and names this process's
// scratch file for the inputs, e.g. "/tmp/orvex-fuzz-sf-1234".
inline std::string StartFuzzFileServices(const char* tag)
{
    CreateVirtualFileSystem();
    CreateAsyncReadManager();
    return std::string("/tmp/orvex-fuzz-") + tag + "-" + std::to_string(getpid());
}

// Opens the file at `path` as a serialized file and reads every object whose
// class can be made, through the binary or the converting read; `inspect`
// sees each object before it is freed.
template <typename Inspect> inline void ReadEveryObject(const std::string& path, Inspect inspect)
{
    SerializedFile* file = NewWithLabel(SerializedFile, kMemSerialization, kMemSerialization);
    if (file->InitializeRead(path.c_str(), nullptr, 256, false, 0) == 0)
    {
        for (const SerializedObjectInfo& info : file->GetObjects())
        {
            const TypeRecord* type = file->GetTypeRecord(info.localID);
            if (type == nullptr || type->factory == nullptr)
                continue;
            Object* object = type->factory(kMemBaseObject, kCreateObjectForLoading);
            bool converted = false;
            file->ReadObject(info.localID, 1, true, *object, &converted);
            inspect(*object);
            Object::DestructAndFree(object);
        }
    }
    file->Release();
    AsyncReadManagerCloseFile(path.c_str());
}
