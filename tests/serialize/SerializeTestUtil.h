/*
 * Carries test objects through memory in both directions. WriteObject produces the bytes;
 * ReadObject expects them in the object's current layout, while ConvertRead takes a TypeTree that
 * describes the layout they were stored in. BuildTree makes such a tree from a live object, and
 * DescribeTree turns one into text that can be compared.
 */
#pragma once
// Helpers of the serialization tests: write an object into bytes, read bytes
// back through a memory cacher, describe a type tree as text.
#include <memory>
#include <string>
#include <vector>

#include "engine/serialize/AllTransfers.h"

// A memory cacher over one flat byte vector (one block as large as the data).
class FlatCacher
{
public:
    explicit FlatCacher(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes))
    {
        m_Bytes.resize(m_Bytes.size() + 8); // the block is never empty
        m_Block = m_Bytes.data();
        // The length leaves out the 8 added bytes, while the block size includes them: 12 input
        // bytes give length 12 and block size (20 + 3) & ~3 = 20, so all data lies in block 0. The
        // cacher gets the address of m_Block, so this object must stay in place while it is used.
        m_Cacher = std::make_unique<MemoryCacherReadBlocks>(&m_Block, m_Bytes.size() - 8, (m_Bytes.size() + 3) & ~size_t(3));
    }
    MemoryCacherReadBlocks& Get() { return *m_Cacher; }
    uint64_t Size() const { return m_Bytes.size() - 8; }

private:
    std::vector<uint8_t> m_Bytes;
    uint8_t* m_Block;
    // Declared last, so it is destroyed before the bytes it reads.
    std::unique_ptr<MemoryCacherReadBlocks> m_Cacher;
};

// Lets unique_ptr release objects through DestructAndFree instead of delete, to match the storage
// MakeObject gets from CreateObjectStorage.
template <typename T>
struct ObjectDeleter
{
    void operator()(T* o) const { Object::DestructAndFree(o); }
};
template <typename T>
using ObjectPtr = std::unique_ptr<T, ObjectDeleter<T>>;
template <typename T>
ObjectPtr<T> MakeObject()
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
    // Must come before WriterBytes, which sizes its copy by the writer's length.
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
        // A version other than 1 is added at the end, so the root of a SerTestBase tree ends in "
        // v2".
        snprintf(line, sizeof(line), "%d %s %s %d %x%s%s\n", n.depth, it.Name(), it.Type(), n.byteSize, n.metaFlags,
                 n.typeFlags ? " A" : "", n.version != 1 ? (" v" + std::to_string(n.version)).c_str() : "");
        out += line;
    }
    return out;
}

inline uint64_t ConvertRead(Object& object, const TypeTree& stored, const std::vector<uint8_t>& bytes, TransferFlags flags = 0)
{
    FlatCacher cacher(bytes);
    ConvertingReadTransfer transfer(flags, kMemBaseObject, stored);
    transfer.SetupRead(cacher.Get(), 0, bytes.size());
    object.TransferConvertingRead(transfer);
    return transfer.EndRead();
}
