/*
 * Lets a class's own routine describe its layout: Transfer picks at compile time how a type
 * unfolds, and nested Transfer calls nest the nodes. The tree is borrowed and must outlive the
 * builder. Set the ranges before the first Transfer, because an offset is recorded as its node
 * opens. One builder fills one tree, as the root flag and the index counter are not reset.
 */
#pragma once
// Builds a class's type tree by running its routine: each field becomes a
// node with its names, byte size, version and meta flags, and (when the
// object's memory range is known) the byte offset of its storage.
#include "engine/transfer/FileReferences.h"
#include "engine/transfer/SerializeTraits.h"
#include "engine/transfer/TransferFlags.h"
#include "engine/transfer/TypeTree.h"

class TypeTreeBuildTransfer
{
public:
    static constexpr int kKindID = kTransferKindTypeTreeBuild;
    static constexpr bool kIsReading = false;

    TypeTreeBuildTransfer(TypeTree& tree, TransferFlags flags) : m_Flags(flags), m_Tree(tree) {}
    void SetObjectRange(const void* start, size_t size)
    {
        m_ObjectStart = static_cast<const uint8_t*>(start);
        m_ObjectSize = size;
    }
    // Offsets in this block carry bit 31. It is looked at only when SetObjectRange has given a
    // non-null start.
    void SetSecondRange(const void* start, size_t size)
    {
        m_SecondStart = static_cast<const uint8_t*>(start);
        m_SecondSize = size;
    }

    TransferFlags GetFlags() const { return m_Flags; }
    void BeginTransfer(const char* name, const char* typeName, const void* data, TransferMetaFlags meta);
    void EndTransfer();
    void BeginArrayTransfer(const char* name, const char* typeName, const void* countAddress, TransferMetaFlags meta);
    void EndArrayTransfer();
    void Align();
    void SetVersion(int version);
    // Sees what SetVersion wrote on the open node, so call that first: after SetVersion(3) this
    // holds for 3, and IsStoredVersionAtMost(2) does not.
    bool IsStoredVersion(int version) const { return version == m_Tree.GetNode(m_Current.GetIndex()).version; }
    bool IsStoredVersionAtMost(int version) const { return m_Tree.GetNode(m_Current.GetIndex()).version <= version; }
    bool IsCurrentVersion() const { return true; }
    bool DidReadLastField() const { return false; }
    void SetByteSize(int32_t size) { m_Tree.GetNode(m_Current.GetIndex()).byteSize = size; }

    template <typename T> void Transfer(T& data, const char* name, TransferMetaFlags meta = 0)
    {
        typedef SerializeTraits<T> Traits;
        BeginTransfer(name, Traits::GetTypeString(), &data, meta | kSerializeExtraMeta<T>);
        if constexpr (Traits::kCategory == SerializeCategory::kBasic)
            SetByteSize(static_cast<int32_t>(sizeof(T)));
        else if constexpr (Traits::kCategory == SerializeCategory::kStructure)
            Traits::Transfer(data, *this);
        else
        {
            // A string's hide flag goes on its Array node and is inherited by the size and data
            // nodes below.
            TransferSTLStyleArray(data,
                                  Traits::kCategory == SerializeCategory::kString ? uint32_t(kHideInEditorMask) : 0u);
            if constexpr (!kSerializeUnalignedContainer<T>)
                Align();
        }
        EndTransfer();
    }

    // One default element stands for all, so an empty container gives the same nodes as a full
    // one: for int32_t elements, an Array node of size -1 holding a 4-byte size node and a 4-byte
    // data node.
    template <typename Container> void TransferSTLStyleArray(Container& data, TransferMetaFlags meta = 0)
    {
        typedef typename SerializeTraits<Container>::value_type Element;
        BeginArrayTransfer("Array", "Array", nullptr, meta);
        Element element{};
        Transfer(element, "data");
        EndArrayTransfer();
    }

    void TransferPPtr(InstanceID& id);
    template <typename ByteArray> void TransferTypelessData(ByteArray&, const char* name, TransferMetaFlags meta = 0)
    {
        TransferTypelessDataNode(name, meta);
    }
    void TransferTypelessDataNode(const char* name, TransferMetaFlags meta);

private:
    TransferFlags m_Flags;
    TypeTree& m_Tree;
    TypeTreeIterator m_Current;
    bool m_HasRoot = false;
    const uint8_t* m_ObjectStart = nullptr;
    size_t m_ObjectSize = 0;
    const uint8_t* m_SecondStart = nullptr;
    size_t m_SecondSize = 0;
    int32_t m_IndexCounter = 0;
};
