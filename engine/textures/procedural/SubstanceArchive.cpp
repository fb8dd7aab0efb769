/*
 * Keeps a package's assembly bytes and the linked binaries saved for its clones in one counted
 * block. The package object creates that block and gives up its own reference when destroyed, so
 * the block lives on while another holder retains it. Transfer reads and writes the assembly
 * directly in the block.
 */
#include "engine/textures/procedural/SubstanceArchive.h"

#include <cstring>

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(SubstanceArchive, "SubstanceArchive", "", kClassID_SubstanceArchive, false, false)

// ---------------------------------------------------------------- package data

SubstancePackageData* SubstancePackageData::Create()
{
    return NewWithLabel(SubstancePackageData, kMemSubstance);
}

SubstancePackageData::~SubstancePackageData()
{
    for (auto& [name, saved] : savedBinaries)
        ORVEX_FREE(kMemSubstance, saved.first);
}

void SubstancePackageData::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means the last reference has gone.
    // With two holders the first call sees 2 and only counts down.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        DeleteWithLabel(this, kMemSubstance);
}

bool SubstancePackageData::SaveLinkedData(const char* name, const uint8_t* bytes, size_t size)
{
    if (savedBinaries.count(name))
    {
        WarningString("Trying to save linked substance data to a package that already has it");
        return false;
    }
    // An empty binary still takes one byte, so a null result here stands for failed allocation and
    // not for zero size.
    auto* copy = static_cast<uint8_t*>(AllocateWithLabel(size ? size : 1, 32, kMemSubstance,
                                                         kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (copy == nullptr)
    {
        WarningString("Could not allocate memory for a Substance package linked data");
        return false;
    }
    if (size)
        std::memcpy(copy, bytes, size);
    savedBinaries[name] = {copy, size};
    return true;
}

// ---------------------------------------------------------------- the package object

SubstanceArchive::SubstanceArchive(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Data(SubstancePackageData::Create())
{
}

SubstanceArchive::~SubstanceArchive()
{
    m_Data->Release();
}

void SubstanceArchive::SetAssembly(const std::vector<uint8_t>& bytes)
{
    m_Data->assembly = bytes;
}

template <class TransferFunction> void SubstanceArchive::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Data->assembly, "m_PackageData");
    transfer.Align();
}
ORVEX_IMPLEMENT_TRANSFERS(SubstanceArchive)
