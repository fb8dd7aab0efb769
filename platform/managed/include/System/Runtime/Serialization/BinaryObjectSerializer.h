#pragma once
// The binary object serializer: object graphs to a record stream and back.
//
// The stream is a record format of the managed world's binary formatter
// family (header, libraries, classes with member names and types, class
// references by id, strings, member references, null runs, single-dimension
// arrays, message end). Which fields travel comes from the metadata: every
// instance field of a class flagged Serializable, its bases' included, except
// those flagged not-serialized. Enumerations travel as their underlying
// number, DateTime and TimeSpan as ticks; value structs are written inline and
// may hold only numbers.
//
// Reading creates each object without running a constructor, so a field the
// stream lacks keeps its zero value, and assigns members by name. Garbage,
// truncated or hostile input raises SerializationException, never more.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "System/IO/Stream.h"

namespace System::Runtime::Serialization
{
class BinaryObjectSerializer final : public Object
{
    ZALTRO_DECLARE(BinaryObjectSerializer)

    void ctor() {}
    // Raises SerializationException for an object of a class not flagged
    // Serializable, or a member the format here cannot carry.
    void Serialize(Ref<IO::Stream> stream, Ref<Object> graph);
    // Reads the rest of the stream; the root object comes back.
    Ref<Object> Deserialize(Ref<IO::Stream> stream);

    static std::vector<uint8_t> ToBytes(Object* graph);
    static Ref<Object> FromBytes(const uint8_t* data, size_t size);
};
} // namespace System::Runtime::Serialization
