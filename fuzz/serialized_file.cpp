// Opens arbitrary bytes as a serialized file (header, metadata, type trees,
// object table) and reads every object it holds through the binary or the
// converting read.
// fuzz-libs: serialize
// fuzz-sources: tests/support/SerializeTestClasses.cpp
// fuzz-seeds
// fuzz-covers: engine/serialize engine/transfer engine/objects/persistence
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
    s_Path = StartFuzzFileServices("sf");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteBytes(s_Path, std::vector<uint8_t>(data, data + size));
    ReadEveryObject(s_Path, [](Object&) {});
    return 0;
}
