#include "engine/loading/PreloadData.h"

#include "engine/objects/TypeRegistry.h"
#include "engine/transfer/AllTransfers.h"

// Defined with the object system's own class registration.

ORVEX_DEFINE_OBJECT_CLASS(PreloadData, "PreloadData", "", kClassID_PreloadData, false, false)

template <class TransferFunction> void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Assets, "m_Assets", kAlignAfter);
    transfer.Transfer(m_Dependencies, "m_Dependencies", kAlignAfter);
}
ORVEX_IMPLEMENT_TRANSFERS(PreloadData)

void RegisterLoadingClasses()
{
    TypeRegistry::RegisterType({&PreloadData::s_TypeRecord});
}

namespace
{
// Whatever links the loading classes registers them with the object system's own.
struct LoadingClassRegistration
{
    LoadingClassRegistration() { AddNativeClassRegistration(&RegisterLoadingClasses); }
} s_LoadingClassRegistration;
} // namespace
