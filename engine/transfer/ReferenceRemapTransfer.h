#pragma once
// Visits every object reference an object holds and hands it, with the
// field's meta flags, to a functor that collects or replaces it.
#include "engine/core/containers/dynamic_array.h"
#include "engine/transfer/FileReferences.h"
#include "engine/transfer/SerializeTraits.h"
#include "engine/transfer/TransferFlags.h"

class GenerateIDFunctor
{
public:
    virtual ~GenerateIDFunctor() = default;
    // The id to store in place of `oldID` (ignored without write-back).
    virtual InstanceID MapInstanceID(InstanceID oldID, TransferMetaFlags metaFlags) = 0;
};

class ReferenceRemapTransfer
{
public:
    static constexpr int kKindID = kTransferKindReferenceRemap;
    static constexpr bool kIsReading = false;

    ReferenceRemapTransfer(TransferFlags flags, GenerateIDFunctor& functor, bool writeBack)
        : m_Flags(flags), m_Functor(functor), m_WriteBack(writeBack), m_MetaStack(kMemTempAlloc)
    {
        m_MetaStack.push_back(0);
    }

    TransferFlags GetFlags() const { return m_Flags; }
    GenerateIDFunctor& GetFunctor() { return m_Functor; }
    bool IsWriteBack() const { return m_WriteBack; }
    // The meta flags a reference is reported with; a push ORs into the current ones.
    TransferMetaFlags GetCurrentMetaFlags() const { return m_MetaStack.back(); }
    void PushMetaFlags(TransferMetaFlags meta) { m_MetaStack.push_back(m_MetaStack.back() | meta); }
    void PopMetaFlags() { m_MetaStack.pop_back(); }
    void SetVersion(int version) { m_Version = version; }
    bool IsStoredVersion(int version) const { return version == m_Version; }
    bool IsStoredVersionAtMost(int version) const { return m_Version <= version; }
    bool IsCurrentVersion() const { return true; }
    bool DidReadLastField() const { return false; }
    void Align() {}

    template <typename T> void Transfer(T& data, const char* name, TransferMetaFlags meta = 0)
    {
        typedef SerializeTraits<T> Traits;
        // A field's meta flags combine with those of every enclosing field;
        // a field without any pushes nothing.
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
    template <typename Container> void TransferSTLStyleArray(Container& data, TransferMetaFlags meta = 0)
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
        InstanceID result = m_Functor.MapInstanceID(id, m_MetaStack.back());
        if (m_WriteBack)
            id = result;
    }
    template <typename ByteArray> void TransferTypelessData(ByteArray&, const char*, TransferMetaFlags = 0) {}
    // Entries on the meta-flag stack (1 between routines).
    size_t GetMetaFlagDepth() const { return m_MetaStack.size(); }

private:
    TransferFlags m_Flags;
    GenerateIDFunctor& m_Functor;
    bool m_WriteBack;
    int m_Version = 1;
    dynamic_array<TransferMetaFlags> m_MetaStack;
};
