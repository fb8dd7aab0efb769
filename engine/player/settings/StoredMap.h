#pragma once
// Containers and keys the settings managers store in shapes of their own: a
// "map" (a counted array of "pair" records, kept in memory as a vector in
// the order the manager needs) and a class id stored under the type name
// "Type*" (4 bytes).
#include <cstdint>
#include <vector>

#include "engine/transfer/SerializeTraits.h"

template <typename Pair> class StoredMap : public std::vector<Pair>
{
public:
    using std::vector<Pair>::vector;
};

template <typename Pair> struct SerializeTraits<StoredMap<Pair>>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kArray;
    static const char* GetTypeString() { return "map"; }
    typedef Pair value_type;
};

// No padding follows a map.
template <typename Pair> inline constexpr bool kSerializeUnalignedContainer<StoredMap<Pair>> = true;

// A class id as stored: -1 for none.
struct StoredClassID
{
    int32_t value; // trivial, so that the transfers may copy it as raw bytes
};
static_assert(sizeof(StoredClassID) == 4);
ORVEX_BASIC_SERIALIZE_TRAITS(StoredClassID, "Type*")
