#include "Runtime/Nova/TextAsset.h"

#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(TextAsset, "TextAsset", "", kClassID_TextAsset, false, false)

template <class TransferFunction> void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The text may hold any bytes; it is never shown as a text in editors.
    transfer.Transfer(m_Script, "m_Script", 0x4000000 | kHideInEditorMask | kAlignAfter);
}
ORVEX_IMPLEMENT_TRANSFERS(TextAsset)
ORVEX_INSTANTIATE_TRANSFER_ROUTINE(TextAsset)
