#pragma once
// Walks an object's stored bytes by its stored type tree alone, without any
// class code: the visitor sees every leaf, array and reference with its byte
// position. The writer uses it to turn references into file references, the
// dumper to print objects.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/transfer/TypeTree.h"

class StoredValueVisitor
{
public:
    virtual ~StoredValueVisitor() = default;
    virtual void BeginStructure(const TypeTreeIterator& node, size_t position) {}
    virtual void EndStructure(const TypeTreeIterator& node) {}
    virtual void BeginArray(const TypeTreeIterator& node, int32_t count, size_t position) {}
    virtual void EndArray(const TypeTreeIterator& node) {}
    // A leaf of `size` bytes at `position`.
    virtual void Leaf(const TypeTreeIterator& node, const uint8_t* bytes, size_t size, size_t position) {}
    // A reference ("PPtr<...>" holding "m_FileID" and "m_PathID"), before its
    // two leaves are visited.
    virtual void Reference(const TypeTreeIterator& node, int32_t fileID, int64_t pathID, size_t position) {}
};

// Walks `node` over bytes[position..size); alignment points count from
// bytes[0]. Returns false with a reason when the bytes run out, a count is
// negative or larger than the bytes left, or a leaf has an impossible size.
bool WalkStoredValue(const TypeTreeIterator& node, const uint8_t* bytes, size_t size, size_t& position,
                     StoredValueVisitor& visitor, std::string* error);

bool IsReferenceNode(const TypeTreeIterator& node);
