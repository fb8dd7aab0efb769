#pragma once
// SubstanceArchive: the package object of procedural materials. It holds a
// graph assembly (the procedural kit's form) that every material of the
// package links from; SubstancePackageData is the counted part of it that
// linking uses, shared by the package and every material data copy.
#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/objects/ClassIDs.h"
#include "engine/objects/NamedObject.h"

struct SubstancePackageData
{
    std::atomic<int32_t> refCount{1};
    std::vector<uint8_t> assembly;
    // The assembly was pushed into the current link, and the prototypes pushed.
    bool pushed = false;
    std::set<std::string> pushedNames;
    // Linked binaries kept for clones, by prototype name (label "Substance", 32-aligned).
    std::map<std::string, std::pair<uint8_t*, size_t>> savedBinaries;

    static SubstancePackageData* Create();
    void Retain() { refCount.fetch_add(1, std::memory_order_acq_rel); }
    void Release();
    // False with a warning when the name is saved already or memory runs out.
    bool SaveLinkedData(const char* name, const uint8_t* bytes, size_t size);
    void ResetPushed()
    {
        pushed = false;
        pushedNames.clear();
    }
    ~SubstancePackageData();
};

class SubstanceArchive : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(SubstanceArchive, NamedObject)
    ORVEX_DECLARE_TRANSFERS()
public:
    static constexpr int kClassID = kClassID_SubstanceArchive;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    SubstanceArchive(MemoryLabel label, ObjectCreationMode mode);
    ~SubstanceArchive() override;

    // The assembly bytes (the graph's stored form).
    void SetAssembly(const std::vector<uint8_t>& bytes);
    const std::vector<uint8_t>& GetAssembly() const { return m_Data->assembly; }
    SubstancePackageData* GetPackageData() const { return m_Data; }

private:
    SubstancePackageData* m_Data;
};
