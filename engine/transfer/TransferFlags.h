#pragma once
// The contract between a class's transfer routine and the transfer kinds:
// kind ids, the transfer flags word every kind carries, and the per-field meta
// flags stored in type-tree nodes.
#include <cstdint>

enum TransferKindID : int32_t
{
    kTransferKindBinaryRead = 1,
    kTransferKindBinaryWrite = 3,
    kTransferKindConvertingRead = 5,
    kTransferKindTypeTreeBuild = 6,
    kTransferKindReferenceRemap = 7,
    kTransferKindJsonWrite = 8,
    kTransferKindJsonRead = 9,
};

typedef uint32_t TransferFlags;
constexpr TransferFlags kTransferFileReferences = 0x1;
constexpr TransferFlags kTransferClone = 0x80;
constexpr TransferFlags kTransferSkipIndexOfUnindexed = 0x20;
constexpr TransferFlags kTransferSwapEndianness = 0x200;
constexpr TransferFlags kTransferBuildingForComparison = 0x2000;
constexpr TransferFlags kTransferSkipHierarchyReferences = 0x4000;
constexpr TransferFlags kTransferLoadOnlyLoadedReferences = 0x800000;
constexpr TransferFlags kTransferBuiltinResourceFile = 0x1000000;
constexpr TransferFlags kTransferUnusedAssetCollection = 0x2000000;
constexpr TransferFlags kTransferCloneKeepsHierarchy = 0x10000000;

typedef uint32_t TransferMetaFlags;
constexpr TransferMetaFlags kNoTransferMetaFlags = 0;
constexpr TransferMetaFlags kHideInEditorMask = 0x1;
constexpr TransferMetaFlags kFollowReference = 0x40;
constexpr TransferMetaFlags kStrongReference = 0x41;
constexpr TransferMetaFlags kUnindexed = 0x1000;
constexpr TransferMetaFlags kAlignAfter = 0x4000;
constexpr TransferMetaFlags kHasAlignedChild = 0x8000;
constexpr TransferMetaFlags kTransferUsingFlowMappingStyle = 0x200000;

// A class routine transfers a member under its own name.
#define TRANSFER(x) transfer.Transfer(x, #x)
#define TRANSFER_META(x, meta) transfer.Transfer(x, #x, meta)
