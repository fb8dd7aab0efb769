#pragma once
// A stored "map": a counted array of "pair" records, kept in memory as a
// vector the owner fills in the order it writes and reads back in stored
// order. Materials keep their maps by id and store them by name.
#include <vector>

#include "engine/core/strings/CoreString.h"
#include "engine/transfer/SerializeTraits.h"

template <typename Entry> class StoredPairMap : public std::vector<Entry>
{
};

template <typename Entry> struct SerializeTraits<StoredPairMap<Entry>>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kArray;
    static const char* GetTypeString() { return "map"; }
    typedef Entry value_type;
};

// A pair keyed by a name.
template <typename Value> struct StoredNamedPair
{
    CoreString first;
    Value second{};
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};
