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
enum TransferFlagBits : uint32_t
{
    kTransferFileReferences = 0x1,
    kTransferClone = 0x80,
    kTransferSkipIndexOfUnindexed = 0x20,
    kTransferSwapEndianness = 0x200,
    kTransferBuildingForComparison = 0x2000,
    kTransferSkipHierarchyReferences = 0x4000,
    kTransferLoadOnlyLoadedReferences = 0x800000,
    kTransferBuiltinResourceFile = 0x1000000,
    kTransferUnusedAssetCollection = 0x2000000,
    kTransferCloneKeepsHierarchy = 0x10000000,
};

typedef uint32_t TransferMetaFlags;
enum TransferMetaFlagBits : uint32_t
{
    kNoTransferMetaFlags = 0,
    kHideInEditorMask = 0x1,
    kFollowReference = 0x40,
    kStrongReference = 0x41,
    kUnindexed = 0x1000,
    kAlignAfter = 0x4000,
    kHasAlignedChild = 0x8000,
    kTransferUsingFlowMappingStyle = 0x200000,
};

// A class routine transfers a member under its own name.
#define TRANSFER(x) transfer.Transfer(x, #x)
#define TRANSFER_META(x, meta) transfer.Transfer(x, #x, meta)
