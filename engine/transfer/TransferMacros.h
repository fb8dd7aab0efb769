/*
 * Generates a stored class's five per-kind overrides, each of which forwards to the class's single
 * templated Transfer routine, so the fields are listed once and every kind visits them in the same
 * order. The declaring macro belongs in the class body and the implementing one in a .cpp file;
 * the type of the argument picks the instantiation. The declaring macro ends with `private:`, so
 * members written after it are private unless the class opens another section. A further macro
 * instantiates the template explicitly for the same five types, and a new kind has to be added to
 * all three macros.
 */
#pragma once
// One routine per class, five instantiations: a stored class declares
//     ORVEX_DECLARE_TRANSFERS();
// in its body (with its `template <class TransferFunction> void
// Transfer(TransferFunction&)` routine) and puts
//     ORVEX_IMPLEMENT_TRANSFERS(ClassName)
// in its .cpp, which must include AllTransfers.h.
#define ORVEX_DECLARE_TRANSFERS()                                                                                      \
public:                                                                                                                \
    void TransferBinaryWrite(BinaryWriteTransfer& transfer) override;                                                  \
    void TransferBinaryRead(BinaryReadTransfer& transfer) override;                                                    \
    void TransferRemap(ReferenceRemapTransfer& transfer) override;                                                     \
    void TransferTypeTree(TypeTreeBuildTransfer& transfer) override;                                                   \
    void TransferConvertingRead(ConvertingReadTransfer& transfer) override;                                            \
                                                                                                                       \
private:

// The write, the read and the remap call the routine bare, while the type-tree build and the
// converting read put a root node named "Base" around it, typed with the className of the class's
// type record. Both must use the same root name, as the converting read looks for the node that
// the build created. When BeginTransfer returns 0 the converting read leaves at once: Transfer
// does not run, and EndTransfer is skipped because it pairs only with a BeginTransfer that
// succeeded. GetTypeRecord() must therefore be usable inside the class before either of these two
// runs.
#define ORVEX_IMPLEMENT_TRANSFERS(ClassName)                                                                           \
    void ClassName::TransferBinaryWrite(BinaryWriteTransfer& transfer)                                                 \
    {                                                                                                                  \
        Transfer(transfer);                                                                                            \
    }                                                                                                                  \
    void ClassName::TransferBinaryRead(BinaryReadTransfer& transfer)                                                   \
    {                                                                                                                  \
        Transfer(transfer);                                                                                            \
    }                                                                                                                  \
    void ClassName::TransferRemap(ReferenceRemapTransfer& transfer)                                                    \
    {                                                                                                                  \
        Transfer(transfer);                                                                                            \
    }                                                                                                                  \
    void ClassName::TransferTypeTree(TypeTreeBuildTransfer& transfer)                                                  \
    {                                                                                                                  \
        transfer.BeginTransfer("Base", GetTypeRecord()->className, this, 0);                                           \
        Transfer(transfer);                                                                                            \
        transfer.EndTransfer();                                                                                        \
    }                                                                                                                  \
    void ClassName::TransferConvertingRead(ConvertingReadTransfer& transfer)                                           \
    {                                                                                                                  \
        if (transfer.BeginTransfer("Base", GetTypeRecord()->className, nullptr, true) == 0)                            \
            return;                                                                                                    \
        Transfer(transfer);                                                                                            \
        transfer.EndTransfer();                                                                                        \
    }

// Emits the routine of a class for every transfer kind, so that classes
// defined elsewhere can start their own routine with Super::Transfer.
#define ORVEX_INSTANTIATE_TRANSFER_ROUTINE(ClassName)                                                                  \
    template void ClassName::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);                                      \
    template void ClassName::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);                                        \
    template void ClassName::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);                                \
    template void ClassName::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);                                  \
    template void ClassName::Transfer<ConvertingReadTransfer>(ConvertingReadTransfer&);
