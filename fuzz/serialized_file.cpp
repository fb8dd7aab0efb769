// Opens arbitrary bytes as a serialized file (header, metadata, type trees,
// object table) and reads every object it holds through the binary or the
// converting read.
// fuzz-libs: serialize
// fuzz-sources: tests/serialize/SerializeTestClasses.cpp
// fuzz-seeds
#include <cstddef>
#include <cstdint>

#include "engine/core/log/LogReport.h"
#include "engine/serialize/SerializedFile.h"
#include "tools/serialize/SerializeFuzzSupport.h"

namespace
{
std::string s_Path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteSeedsIfAsked(MakeSerializedFileSeeds());
    RegisterSerializeTestClasses();
    CreateVirtualFileSystem();
    CreateAsyncReadManager();
    s_Path = "/tmp/orvex-fuzz-sf-" + std::to_string(getpid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteBytes(s_Path, std::vector<uint8_t>(data, data + size));
    SerializedFile* file = NewWithLabel(SerializedFile, kMemSerialization, kMemSerialization);
    if (file->InitializeRead(s_Path.c_str(), nullptr, 256, false, 0) == 0)
    {
        for (const SerializedObjectInfo& info : file->GetObjects())
        {
            const TypeRecord* type = file->GetTypeRecord(info.localID);
            if (type == nullptr || type->factory == nullptr)
                continue;
            Object* object = type->factory(kMemBaseObject, kCreateObjectForLoading);
            bool converted = false;
            file->ReadObject(info.localID, 1, true, *object, &converted);
            Object::DestructAndFree(object);
        }
    }
    file->Release();
    AsyncReadManagerCloseFile(s_Path.c_str());
    return 0;
}
