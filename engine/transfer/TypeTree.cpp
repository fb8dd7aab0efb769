/*
 * Holds a type description as a flat, pre-order array of nodes whose depth values alone give the
 * tree its shape, plus a buffer of NUL-terminated strings that nodes refer to by offset. An
 * iterator is a tree and an index, and finds relatives by scanning depths. Trees grow through
 * AddChild or are loaded by ReadStored, which picks between a single-block form and a recursive
 * node-by-node one. WriteBlob emits the block form and Equals compares content. Offsets with
 * kCommonStringBit refer to the shared BuiltinStringTable instead of the tree's own buffer.
 */
#include "engine/transfer/TypeTree.h"

#include "engine/core/log/LogReport.h"
#include "engine/core/strings/BuiltinStringTable.h"

namespace
{
inline uint32_t Swap32(uint32_t v)
{
    return __builtin_bswap32(v);
}
inline uint16_t Swap16(uint16_t v)
{
    return __builtin_bswap16(v);
}

bool ReadU32(const uint8_t*& cursor, const uint8_t* end, bool bigEndian, uint32_t& out)
{
    // The cursor moves only on success. The value is taken with memcpy because the cursor need not
    // be 4-byte aligned.
    if (end - cursor < 4)
        return false;
    memcpy(&out, cursor, 4);
    if (bigEndian)
        out = Swap32(out);
    cursor += 4;
    return true;
}

bool ReadCString(const uint8_t*& cursor, const uint8_t* end, const char*& out)
{
    // The search is bounded by `end`, so an unterminated string fails. `out` points into the
    // input, which must stay alive while the string is in use.
    const void* nul = memchr(cursor, 0, static_cast<size_t>(end - cursor));
    if (nul == nullptr)
        return false;
    out = reinterpret_cast<const char*>(cursor);
    cursor = static_cast<const uint8_t*>(nul) + 1;
    return true;
}
} // namespace

// --- iterator ----------------------------------------------------------------------

const TypeTreeNode& TypeTreeIterator::GetNode() const
{
    return m_Tree->m_Nodes[m_Index];
}
const char* TypeTreeIterator::Name() const
{
    return m_Tree->GetString(GetNode().fieldNameOffset);
}
const char* TypeTreeIterator::Type() const
{
    return m_Tree->GetString(GetNode().typeNameOffset);
}

TypeTreeIterator TypeTreeIterator::FirstChild() const
{
    // In pre-order a first child can only be the very next node.
    uint32_t next = m_Index + 1;
    if (next < m_Tree->m_Nodes.size() && m_Tree->m_Nodes[next].depth == GetNode().depth + 1)
        return TypeTreeIterator(m_Tree, next);
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::NextSibling() const
{
    uint8_t depth = GetNode().depth;
    // Deeper nodes are descendants and are passed over; a shallower one means the parent's
    // children have ended. With depths 0, 1, 2, 1 the sibling of index 1 is index 3.
    for (uint32_t i = m_Index + 1; i < m_Tree->m_Nodes.size(); ++i)
    {
        uint8_t d = m_Tree->m_Nodes[i].depth;
        if (d == depth)
            return TypeTreeIterator(m_Tree, i);
        if (d < depth)
            break;
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Parent() const
{
    uint8_t depth = GetNode().depth;
    if (depth == 0)
        return TypeTreeIterator();
    // Scanning backwards, the nearest node one level up is the parent, since pre-order puts a
    // parent before its children with only deeper nodes between.
    for (uint32_t i = m_Index; i-- > 0;)
        if (m_Tree->m_Nodes[i].depth == depth - 1)
            return TypeTreeIterator(m_Tree, i);
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::LastChild() const
{
    TypeTreeIterator it = *this;
    for (TypeTreeIterator next = it.NextSibling(); next; next = next.NextSibling())
        it = next;
    return it;
}

uint32_t TypeTreeIterator::ByteOffset() const
{
    return m_Tree->GetByteOffset(m_Index);
}

// --- tree ------------------------------------------------------------------------------

TypeTree::TypeTree(MemoryLabel label) : m_Nodes(label), m_Strings(label), m_ByteOffsets(label)
{
    // A new tree already has its root, which ReadLegacyNode fills in place.
    TypeTreeNode root = {1, 0, 0, 0, 0, -1, -1, 0};
    m_Nodes.push_back(root);
}

TypeTreeIterator TypeTree::AddChild(const TypeTreeIterator& parent)
{
    // The node goes to the end of the array whatever the parent is, so pre-order holds only if the
    // parent is the last node or one of its ancestors. Finish one child's subtree before adding
    // the next child.
    TypeTreeNode node = {1, static_cast<uint8_t>(parent.GetNode().depth + 1), 0, 0, 0, -1, -1, 0};
    m_Nodes.push_back(node);
    return TypeTreeIterator(this, static_cast<uint32_t>(m_Nodes.size() - 1));
}

uint32_t TypeTree::InternString(const char* text)
{
    // Common strings take no space in the tree: the table offset is tagged with kCommonStringBit
    // so that GetString can tell it from an own offset.
    int32_t common = BuiltinStringTable::FindOffset(text);
    if (common >= 0)
        return static_cast<uint32_t>(common) | kCommonStringBit;
    size_t length = strlen(text);
    size_t i = 0;
    // Walks the own strings one by one and reuses a full match. With "ab" and "cde" held, "cde"
    // gives offset 3, and a new string is appended at 7 together with its terminator.
    while (i < m_Strings.size())
    {
        const char* s = m_Strings.data() + i;
        size_t n = strnlen(s, m_Strings.size() - i);
        if (n == length && memcmp(s, text, length) == 0)
            return static_cast<uint32_t>(i);
        i += n + 1;
    }
    uint32_t offset = static_cast<uint32_t>(m_Strings.size());
    for (size_t k = 0; k <= length; ++k)
        m_Strings.push_back(text[k]);
    return offset;
}

const char* TypeTree::GetString(uint32_t offset) const
{
    if (offset & kCommonStringBit)
    {
        const char* s = BuiltinStringTable::GetString(offset & ~kCommonStringBit);
        return s ? s : BuiltinStringTable::GetEmptyString();
    }
    // Stored trees are checked when read, so an own offset is inside the
    // buffer and terminated there.
    if (offset < m_Strings.size())
        return m_Strings.data() + offset;
    return BuiltinStringTable::GetEmptyString();
}

void TypeTree::SetByteOffset(uint32_t index, uint32_t offset)
{
    // The array grows on demand, with the gap marked unknown: setting index 3 on an empty array
    // leaves 0 to 2 at kUnknownByteOffset.
    if (m_ByteOffsets.size() <= index)
        m_ByteOffsets.resize_initialized(index + 1, kUnknownByteOffset);
    m_ByteOffsets[index] = offset;
}

bool TypeTree::ReadStored(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int32_t version, bool bigEndian)
{
    // Version 10 and those from 12 up use the block form; 11 and those below 10 are read node by
    // node. That route fills the root and appends below it, so it needs a tree as the constructor
    // leaves it.
    if (version == 10 || version >= 12)
        return tree.ReadBlob(cursor, end, bigEndian);
    return tree.ReadLegacyNode(tree.Root(), cursor, end, version, bigEndian, 0);
}

bool TypeTree::ReadBlob(const uint8_t*& cursor, const uint8_t* end, bool bigEndian)
{
    uint32_t count = 0;
    uint32_t stringSize = 0;
    const uint8_t* p = cursor;
    if (!ReadU32(p, end, bigEndian, count) || !ReadU32(p, end, bigEndian, stringSize))
        return false;
    // Computed in 64 bits, since 24 bytes per node can exceed 32 bits, and checked against the
    // remaining input before either array is resized. Until then only the local copy of the cursor
    // has moved.
    uint64_t need = 24ull * count + stringSize;
    if (static_cast<int32_t>(count) < 0 || static_cast<int32_t>(stringSize) < 0 ||
        need > static_cast<uint64_t>(end - p))
        return false;
    m_Nodes.resize_uninitialized(count, true);
    if (count)
        memcpy(m_Nodes.data(), p, 24ull * count);
    p += 24ull * count;
    m_Strings.resize_uninitialized(stringSize, true);
    if (stringSize)
        memcpy(m_Strings.data(), p, stringSize);
    p += stringSize;
    cursor = p;
    m_ByteOffsets.clear();
    // Checks beyond the stored sizes: a tree that is not in pre-order or
    // names a string outside its tables would send the iterators and the
    // converting read astray, so it is refused here.
    for (uint32_t i = 0; i < count; ++i)
    {
        TypeTreeNode& n = m_Nodes[i];
        if (bigEndian)
        {
            n.version = Swap16(n.version);
            n.typeNameOffset = Swap32(n.typeNameOffset);
            n.fieldNameOffset = Swap32(n.fieldNameOffset);
            n.byteSize = static_cast<int32_t>(Swap32(static_cast<uint32_t>(n.byteSize)));
            n.index = static_cast<int32_t>(Swap32(static_cast<uint32_t>(n.index)));
            n.metaFlags = Swap32(n.metaFlags);
        }
        // Only the first node may have depth 0, and a later one may be at most one level below its
        // predecessor: 0, 1, 2, 1 passes, while 0, 2 or a second 0 is refused.
        if (i == 0 ? n.depth != 0 : (n.depth == 0 || n.depth > m_Nodes[i - 1].depth + 1))
            return false;
        for (uint32_t offset : {n.typeNameOffset, n.fieldNameOffset})
        {
            // For an own string a terminator must also follow inside the buffer, because GetString
            // hands out a plain pointer without a length.
            if (offset & kCommonStringBit)
            {
                if ((offset & ~kCommonStringBit) >= BuiltinStringTable::kSize)
                    return false;
            }
            else if (offset >= stringSize || memchr(m_Strings.data() + offset, 0, stringSize - offset) == nullptr)
                return false;
        }
    }
    return true;
}

bool TypeTree::ReadLegacyNode(const TypeTreeIterator& node, const uint8_t*& cursor, const uint8_t* end, int32_t version,
                              bool bigEndian, int depth)
{
    const char* typeName = nullptr;
    const char* fieldName = nullptr;
    if (!ReadCString(cursor, end, typeName) || !ReadCString(cursor, end, fieldName))
        return false;
    uint32_t typeOffset = InternString(typeName);
    // SInt32 and UInt32 are folded into int and unsigned int, so trees with either spelling have
    // equal type names afterwards.
    int32_t sint32 = BuiltinStringTable::FindOffset("SInt32");
    int32_t uint32 = BuiltinStringTable::FindOffset("UInt32");
    if (typeOffset == (static_cast<uint32_t>(sint32) | kCommonStringBit))
        typeOffset = static_cast<uint32_t>(BuiltinStringTable::FindOffset("int")) | kCommonStringBit;
    else if (typeOffset == (static_cast<uint32_t>(uint32) | kCommonStringBit))
        typeOffset = static_cast<uint32_t>(BuiltinStringTable::FindOffset("unsigned int")) | kCommonStringBit;
    uint32_t fieldOffset = InternString(fieldName);

    uint32_t byteSize = 0, skipped = 0, index = 0, arrayFlag = 0, nodeVersion = 0, metaFlags = 0, childCount = 0;
    if (!ReadU32(cursor, end, bigEndian, byteSize))
        return false;
    // The words present depend on the version: 2 has an extra one that is read and dropped, while
    // 3 lacks index and metaFlags, which stay 0. The reads must keep the stored order.
    if (version == 2 && !ReadU32(cursor, end, bigEndian, skipped))
        return false;
    if (version != 3 && !ReadU32(cursor, end, bigEndian, index))
        return false;
    if (!ReadU32(cursor, end, bigEndian, arrayFlag) || !ReadU32(cursor, end, bigEndian, nodeVersion))
        return false;
    if (version != 3 && !ReadU32(cursor, end, bigEndian, metaFlags))
        return false;
    if (!ReadU32(cursor, end, bigEndian, childCount))
        return false;

    // `n` is finished with before the children are read, as AddChild can move m_Nodes; the loop
    // below names the node by index for the same reason.
    TypeTreeNode& n = m_Nodes[node.GetIndex()];
    n.typeNameOffset = typeOffset;
    n.fieldNameOffset = fieldOffset;
    n.byteSize = static_cast<int32_t>(byteSize);
    n.index = static_cast<int32_t>(index);
    n.typeFlags = static_cast<uint8_t>(arrayFlag & 0xFF);
    n.version = static_cast<uint16_t>(nodeVersion);
    n.metaFlags = metaFlags;

    // Bounds the recursion and the growth that stored data can cause. A node at depth 50 is
    // refused even when it has no children.
    if (childCount > 5000 || depth >= 50)
    {
        LogReport("Fatal error while reading file. Header is invalid!", 0, __FILE__, __LINE__, kLogModeError);
        return false;
    }
    // Each child is read with its whole subtree before the next one is added, which keeps the
    // array in pre-order.
    for (uint32_t i = 0; i < childCount; ++i)
    {
        TypeTreeIterator child = AddChild(TypeTreeIterator(this, node.GetIndex()));
        if (!ReadLegacyNode(child, cursor, end, version, bigEndian, depth + 1))
            return false;
    }
    return true;
}

void TypeTree::WriteBlob(dynamic_array<uint8_t>& out) const
{
    uint32_t count = static_cast<uint32_t>(m_Nodes.size());
    uint32_t stringSize = static_cast<uint32_t>(m_Strings.size());
    size_t at = out.size();
    // Appends after what `out` already holds, in the order ReadBlob expects: node count, string
    // size, nodes, strings. Nothing is byte-swapped, and m_ByteOffsets is not written.
    out.resize_uninitialized(at + 8 + 24ull * count + stringSize);
    memcpy(out.data() + at, &count, 4);
    memcpy(out.data() + at + 4, &stringSize, 4);
    if (count)
        memcpy(out.data() + at + 8, m_Nodes.data(), 24ull * count);
    if (stringSize)
        memcpy(out.data() + at + 8 + 24ull * count, m_Strings.data(), stringSize);
}

bool TypeTree::Equals(const TypeTree& a, const TypeTree& b)
{
    if (a.m_Nodes.size() != b.m_Nodes.size())
        return false;
    for (uint32_t i = 0; i < a.m_Nodes.size(); ++i)
    {
        const TypeTreeNode& x = a.m_Nodes[i];
        const TypeTreeNode& y = b.m_Nodes[i];
        // The mask is the value of kAlignAfter, the one meta flag compared here; differences in
        // the others, or in the nodes' index, do not make trees unequal.
        if (x.version != y.version || x.depth != y.depth || x.typeFlags != y.typeFlags || x.byteSize != y.byteSize ||
            ((x.metaFlags ^ y.metaFlags) & 0x4000) != 0)
            return false;
        // Names are compared as text, because the same string can sit at different offsets in the
        // two trees.
        if (!TypeTreeNamesEqual(a.GetString(x.fieldNameOffset), b.GetString(y.fieldNameOffset)) ||
            !TypeTreeNamesEqual(a.GetString(x.typeNameOffset), b.GetString(y.typeNameOffset)))
            return false;
    }
    return true;
}
