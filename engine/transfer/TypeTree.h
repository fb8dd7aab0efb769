#pragma once
// Type trees: the stored layout of a class, one 24-byte node per field in
// pre-order (a node, then its descendants, then its next sibling). Names are
// offsets into the tree's own string buffer, or (bit 31 set) into the common
// string table.
#include <cstdint>
#include <cstring>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/memory/MemoryLabel.h"

struct TypeTreeNode
{
    uint16_t version;
    uint8_t depth;
    uint8_t typeFlags; // 1 for an array node
    uint32_t typeNameOffset;
    uint32_t fieldNameOffset;
    int32_t byteSize; // -1 when variable
    int32_t index;    // -1 when not indexed
    uint32_t metaFlags;
};
static_assert(sizeof(TypeTreeNode) == 24, "the node is stored as it is in memory");

constexpr uint32_t kCommonStringBit = 0x80000000u;
constexpr uint32_t kUnknownByteOffset = 0xFFFFFFFFu;

class TypeTree;

class TypeTreeIterator
{
public:
    TypeTreeIterator() = default;
    TypeTreeIterator(const TypeTree* tree, uint32_t index) : m_Tree(tree), m_Index(index) {}

    bool IsNull() const { return m_Tree == nullptr; }
    explicit operator bool() const { return m_Tree != nullptr; }
    const TypeTreeNode& GetNode() const;
    const char* Name() const;
    const char* Type() const;
    TypeTreeIterator FirstChild() const;
    TypeTreeIterator NextSibling() const;
    TypeTreeIterator Parent() const;
    TypeTreeIterator LastChild() const;
    uint32_t ByteOffset() const;
    uint32_t GetIndex() const { return m_Index; }
    const TypeTree* GetTree() const { return m_Tree; }
    bool operator==(const TypeTreeIterator& o) const { return m_Tree == o.m_Tree && m_Index == o.m_Index; }

private:
    const TypeTree* m_Tree = nullptr;
    uint32_t m_Index = 0;
};

class TypeTree
{
public:
    explicit TypeTree(MemoryLabel label = kMemTypeTree);
    TypeTree(const TypeTree& other) = default;
    TypeTree& operator=(const TypeTree& other) = default;

    TypeTreeIterator Root() const { return m_Nodes.empty() ? TypeTreeIterator() : TypeTreeIterator(this, 0); }
    TypeTreeIterator AddChild(const TypeTreeIterator& parent);
    uint32_t InternString(const char* text);
    // The name an offset stands for; "" for an offset outside its table.
    const char* GetString(uint32_t offset) const;

    TypeTreeNode& GetNode(uint32_t index) { return m_Nodes[index]; }
    const TypeTreeNode& GetNode(uint32_t index) const { return m_Nodes[index]; }
    size_t GetNodeCount() const { return m_Nodes.size(); }
    void SetByteOffset(uint32_t index, uint32_t offset);
    uint32_t GetByteOffset(uint32_t index) const
    {
        return index < m_ByteOffsets.size() ? m_ByteOffsets[index] : kUnknownByteOffset;
    }
    const dynamic_array<char>& GetStringBuffer() const { return m_Strings; }

    // Readers of the two stored forms; both leave a partial tree on failure.
    // Blob: format versions 10 and 12 and later; recursive: 11 and up to 9.
    static bool ReadStored(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int32_t version, bool bigEndian);
    bool ReadBlob(const uint8_t*& cursor, const uint8_t* end, bool bigEndian);
    bool ReadLegacyNode(const TypeTreeIterator& node, const uint8_t*& cursor, const uint8_t* end, int32_t version,
                        bool bigEndian, int depth);
    // Writes the blob form (tests and tools make files with it).
    void WriteBlob(dynamic_array<uint8_t>& out) const;

    // Equal when every node has the same version, depth, array flag, byte
    // size, names and alignment flag, in the same order.
    static bool Equals(const TypeTree& a, const TypeTree& b);

private:
    friend class TypeTreeIterator;
    dynamic_array<TypeTreeNode> m_Nodes;
    dynamic_array<char> m_Strings;
    dynamic_array<uint32_t> m_ByteOffsets;
};

// Two names are equal when both point to the same common-table entry, or
// character by character otherwise.
inline bool TypeTreeNamesEqual(const char* a, const char* b)
{
    return a == b || strcmp(a, b) == 0;
}
