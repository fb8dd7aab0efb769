#include "engine/objects/persistence/GenerateTypeTree.h"

void GenerateTypeTree(Object& object, TypeTree& tree, TransferFlags flags)
{
    TypeTreeBuildTransfer transfer(tree, flags);
    const TypeRecord* record = object.GetTypeRecord();
    transfer.SetObjectRange(&object, record && record->size > 0 ? static_cast<size_t>(record->size) : 0);
    object.TransferTypeTree(transfer);
}
