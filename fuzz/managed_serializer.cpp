// fuzz-libs: zaltro
// fuzz-covers: platform/managed/corlib/BinaryObjectSerializer.cpp
// fuzz-covers: platform/managed/src/Registry.cpp
// The binary object serializer's reader on arbitrary bytes: every input either
// reads or raises the managed serialization exception.

#include <cstdio>
#include <cstdlib>

#include "System/Runtime/Serialization/BinaryObjectSerializer.h"
#include "zaltro/exception.h"
#include "zaltro/metadata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try
    {
        System::Runtime::Serialization::BinaryObjectSerializer::FromBytes(data, size);
    }
    catch (const zaltro::ManagedException& e)
    {
        if (!e.As<System::Runtime::Serialization::SerializationException>().get())
        {
            std::fprintf(stderr, "unexpected exception: %s\n", e.what());
            std::abort();
        }
    }
    return 0;
}
