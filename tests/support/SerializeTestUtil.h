#pragma once
// Helpers of the serialization tests: write an object into bytes, read bytes
// back through a memory cacher, describe a type tree as text.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/InstanceIDMap.h"
#include "engine/objects/Object.h"
#include "engine/objects/persistence/GenerateTypeTree.h"
#include "engine/transfer/AllTransfers.h"

// A memory cacher over one flat byte vector (one block as large as the data).
class FlatCacher
{
public:
    explicit FlatCacher(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes))
    {
        m_Bytes.resize(m_Bytes.size() + 8); // the block is never empty
        m_Block = m_Bytes.data();
        m_Cacher =
            std::make_unique<MemoryCacherReadBlocks>(&m_Block, m_Bytes.size() - 8, (m_Bytes.size() + 3) & ~size_t(3));
    }
    MemoryCacherReadBlocks& Get() { return *m_Cacher; }
    uint64_t Size() const { return m_Bytes.size() - 8; }

private:
    std::vector<uint8_t> m_Bytes;
    uint8_t* m_Block;
    std::unique_ptr<MemoryCacherReadBlocks> m_Cacher;
};

template <typename T> struct ObjectDeleter
{
    void operator()(T* o) const
    {
        // An object given an instance id meanwhile is listed under it: it
        // leaves the map first, so no later walk of the map meets freed memory.
        if (const InstanceID id = o->GetInstanceID())
        {
            ObjectCreationLock lock;
            InstanceIDMap& map = GetInstanceIDMap();
            if (map.FindObject(id) == o)
                map.Remove(id);
        }
        Object::DestructAndFree(o);
    }
};
template <typename T> using ObjectPtr = std::unique_ptr<T, ObjectDeleter<T>>;
template <typename T> ObjectPtr<T> MakeObject()
{
    return ObjectPtr<T>(CreateObjectStorage<T>(kMemBaseObject, kCreateObjectForLoading));
}

inline std::vector<uint8_t> WriterBytes(BlockMemoryCacheWriter& writer)
{
    std::vector<uint8_t> out(writer.GetLength());
    MemoryCacheReaderOverWriter reader(writer);
    ReadFromCache(reader, out.data(), 0, out.size());
    return out;
}

inline std::vector<uint8_t> WriteObject(Object& object, TransferFlags flags = 0)
{
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    BinaryWriteTransfer transfer(flags);
    transfer.GetWriter().InitWrite(writer);
    object.TransferBinaryWrite(transfer);
    transfer.GetWriter().CompleteWriting();
    return WriterBytes(writer);
}

// Returns the bytes consumed.
inline uint64_t ReadObject(Object& object, const std::vector<uint8_t>& bytes, TransferFlags flags = 0)
{
    FlatCacher cacher(bytes);
    BinaryReadTransfer transfer(flags, kMemBaseObject);
    transfer.GetReader().InitRead(cacher.Get(), 0, bytes.size());
    object.TransferBinaryRead(transfer);
    return transfer.GetReader().EndRead();
}

inline TypeTree BuildTree(Object& object, TransferFlags flags = 0)
{
    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(object, tree, flags);
    return tree;
}

// "depth name type size meta-hex [A]" per node, one line each.
inline std::string DescribeTree(const TypeTree& tree)
{
    std::string out;
    char line[256];
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        const TypeTreeNode& n = it.GetNode();
        snprintf(line, sizeof(line), "%d %s %s %d %x%s%s\n", n.depth, it.Name(), it.Type(), n.byteSize, n.metaFlags,
                 n.typeFlags ? " A" : "", n.version != 1 ? (" v" + std::to_string(n.version)).c_str() : "");
        out += line;
    }
    return out;
}

inline uint64_t ConvertRead(Object& object, const TypeTree& stored, const std::vector<uint8_t>& bytes,
                            TransferFlags flags = 0)
{
    FlatCacher cacher(bytes);
    ConvertingReadTransfer transfer(flags, kMemBaseObject, stored);
    transfer.SetupRead(cacher.Get(), 0, bytes.size());
    object.TransferConvertingRead(transfer);
    return transfer.EndRead();
}

// Turns little-endian stored data into the big-endian form of the same tree:
// every 2-, 4- and 8-byte leaf and every array count is byte-reversed.
inline size_t SwapLeaves(const TypeTreeIterator& it, std::vector<uint8_t>& b, size_t pos)
{
    const TypeTreeNode& n = it.GetNode();
    auto reverse = [&](size_t at, size_t size) { std::reverse(b.begin() + at, b.begin() + at + size); };
    if (n.typeFlags)
    {
        int32_t count;
        memcpy(&count, &b[pos], 4);
        reverse(pos, 4);
        pos += 4;
        TypeTreeIterator element = it.FirstChild().NextSibling();
        for (int32_t i = 0; i < count; ++i)
            pos = SwapLeaves(element, b, pos);
    }
    else if (it.FirstChild().IsNull())
    {
        if (n.byteSize == 2 || n.byteSize == 4 || n.byteSize == 8)
            reverse(pos, static_cast<size_t>(n.byteSize));
        pos += static_cast<size_t>(n.byteSize);
    }
    else
    {
        for (TypeTreeIterator c = it.FirstChild(); c; c = c.NextSibling())
            pos = SwapLeaves(c, b, pos);
    }
    if (n.metaFlags & kAlignAfter)
        pos = (pos + 3) & ~size_t(3);
    return pos;
}

// Stores `stored` under the field name "value", then reads it into `current`
// with the converting read (big-endian when asked).
template <typename Stored, typename Current>
void ConvertValueThroughTree(Stored& stored, Current& current, bool bigEndian = false,
                             std::vector<uint8_t>* storedBytes = nullptr)
{
    TypeTree tree(kMemTypeTree);
    {
        TypeTreeBuildTransfer build(tree, 0);
        build.BeginTransfer("Base", "Holder", nullptr, 0);
        build.Transfer(stored, "value");
        build.EndTransfer();
    }
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    {
        BinaryWriteTransfer write(0);
        write.GetWriter().InitWrite(writer);
        write.Transfer(stored, "value");
        write.GetWriter().CompleteWriting();
    }
    std::vector<uint8_t> bytes = WriterBytes(writer);
    if (bigEndian)
        SwapLeaves(tree.Root(), bytes, 0);
    if (storedBytes)
        *storedBytes = bytes;
    FlatCacher cacher(bytes);
    ConvertingReadTransfer read(bigEndian ? kTransferSwapEndianness : 0, kMemTempAlloc, tree);
    read.SetupRead(cacher.Get(), 0, bytes.size());
    read.BeginTransfer("Base", "Holder", nullptr, true);
    read.Transfer(current, "value");
    read.EndTransfer();
    read.EndRead();
}
