#pragma once
// Visits every object reference an object holds and hands it, with the
// combined meta flags of the fields on the way down, to a functor that
// collects or replaces it. No bytes are read or written.
#include "engine/core/containers/dynamic_array.h"
#include "engine/objects/Object.h"
#include "engine/serialize/SerializeTraits.h"
#include "engine/serialize/TransferFlags.h"

class GenerateIDFunctor
{
public:
    // The id to store in place of `oldID` (ignored without write-back).
    // `metaFlags` are the current combined meta flags, so a functor can tell
    // followed (0x40) references from plain ones.
    virtual InstanceID MapInstanceID(InstanceID oldID, TransferMetaFlags metaFlags) = 0;
    virtual ~GenerateIDFunctor() = default;
};

class ReferenceRemapTransfer
{
public:
    static constexpr int kKindID = kTransferKindReferenceRemap;
    static constexpr bool kIsReading = false;

    ReferenceRemapTransfer(TransferFlags flags, GenerateIDFunctor& functor, bool writeBack)
        : m_Flags(flags), m_Functor(&functor), m_WriteBack(writeBack), m_MetaStack(kMemTempAlloc)
    {
        m_MetaStack.reserve(4);
        m_MetaStack.push_back(0);
    }

    TransferFlags GetFlags() const { return m_Flags; }
    bool IsWritingBack() const { return m_WriteBack; }
    void SetGenerateIDFunctor(GenerateIDFunctor& functor) { m_Functor = &functor; }
    void SetVersion(int version) { m_Version = version; }
    bool IsStoredVersion(int version) const { return version == m_Version; }
    bool IsStoredVersionAtMost(int version) const { return m_Version <= version; }
    bool IsCurrentVersion() const { return true; }
    bool DidReadLastField() const { return false; }
    void Align() {}

    // The meta flags of a field combine with those of every enclosing field.
    void PushMetaFlags(TransferMetaFlags meta) { m_MetaStack.push_back(meta | m_MetaStack.back()); }
    void PopMetaFlags() { m_MetaStack.pop_back(); }
    TransferMetaFlags GetMetaFlags() const { return m_MetaStack.back(); }
    size_t GetMetaFlagDepth() const { return m_MetaStack.size(); }

    template <typename T>
    void Transfer(T& data, const char* name, TransferMetaFlags meta = 0)
    {
        typedef SerializeTraits<T> Traits;
        if constexpr (Traits::kCategory == SerializeCategory::kStructure)
        {
            if (meta)
                PushMetaFlags(meta);
            int saved = m_Version;
            m_Version = 1;
            Traits::Transfer(data, *this);
            m_Version = saved;
            if (meta)
                PopMetaFlags();
        }
        else if constexpr (Traits::kCategory == SerializeCategory::kArray)
            TransferSTLStyleArray(data, meta);
        // Basic values and strings hold no references.
    }

    // One push around the whole array; the elements are visited in order.
    template <typename Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags meta = 0)
    {
        typedef typename SerializeTraits<Container>::value_type Element;
        if constexpr (!kIsBasicSerialize<Element> && SerializeTraits<Element>::kCategory != SerializeCategory::kString)
        {
            if (meta)
                PushMetaFlags(meta);
            for (auto& element : data)
                Transfer(element, "data");
            if (meta)
                PopMetaFlags();
        }
    }

    void TransferPPtr(InstanceID& id)
    {
        InstanceID result = m_Functor->MapInstanceID(id, m_MetaStack.back());
        if (m_WriteBack)
            id = result;
    }
    template <typename ByteArray>
    void TransferTypelessData(ByteArray&, const char*, TransferMetaFlags = 0) {}

private:
    TransferFlags m_Flags;
    GenerateIDFunctor* m_Functor;
    bool m_WriteBack;
    int m_Version = 1;
    dynamic_array<TransferMetaFlags> m_MetaStack;
};
