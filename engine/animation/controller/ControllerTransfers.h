/*
 * Describes how each controller record is stored, by handing its fields one by one, with their
 * stored names, to a transfer object. The same body serves every kind of transfer, so the order of
 * the calls, the names and the Align calls together define the format and must change only along
 * with a version step. Nested records are reached through the array and offset pointer helpers,
 * from ControllerConstant at the end of the file down to masks, conditions and blend nodes. Blend
 * tree nodes and states carry a version, and their upgrade code is compiled only into the
 * converting read.
 */
#pragma once
// Stored form of the controller constant: every record field by field, offset
// pointers as "OffsetPtr" nodes holding their record, arrays as "vector".
#include "engine/animation/clips/ClipTransfers.h"
#include "engine/animation/controller/ControllerConstant.h"

// Three named words and not an array, so no element count is stored with them.
ORVEX_BLOB_TRAITS(HumanPoseMask, "HumanPoseMask")
{
    transfer.Transfer(data.word0, "word0");
    transfer.Transfer(data.word1, "word1");
    transfer.Transfer(data.word2, "word2");
}
ORVEX_BLOB_TRAITS(SkeletonMaskElement, "SkeletonMaskElement")
{
    transfer.Transfer(data.m_PathHash, "m_PathHash");
    transfer.Transfer(data.m_Weight, "m_Weight");
}
// The path hash and weight of an element stay together as one record, so the two cannot differ in
// number.
ORVEX_BLOB_TRAITS(SkeletonMask, "SkeletonMask")
{
    TransferBlobArray(transfer, data.m_Data, "m_Data");
}
ORVEX_BLOB_TRAITS(LayerConstant, "LayerConstant")
{
    // An index into the controller's m_StateMachineArray. The motion set index that follows must
    // be below that machine's m_MotionSetCount; ValidateControllerConstant checks both.
    transfer.Transfer(data.m_StateMachineIndex, "m_StateMachineIndex");
    transfer.Transfer(data.m_StateMachineMotionSetIndex, "m_StateMachineMotionSetIndex");
    transfer.Transfer(data.m_BodyMask, "m_BodyMask");
    // May be null: validation accepts a layer without a skeleton mask.
    TransferOffsetPtr(transfer, data.m_SkeletonMask, "m_SkeletonMask");
    transfer.Transfer(data.m_Binding, "m_Binding");
    // The cast is part of the stored name, so the string has to stay letter for letter as it is,
    // or the field no longer matches existing data.
    transfer.Transfer(data.m_LayerBlendingMode, "(int&)m_LayerBlendingMode");
    transfer.Transfer(data.m_DefaultWeight, "m_DefaultWeight");
    transfer.Transfer(data.m_IKPass, "m_IKPass");
    transfer.Transfer(data.m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming");
    transfer.Align();
}
ORVEX_BLOB_TRAITS(ConditionConstant, "ConditionConstant")
{
    transfer.Transfer(data.m_ConditionMode, "m_ConditionMode");
    transfer.Transfer(data.m_EventID, "m_EventID");
    transfer.Transfer(data.m_EventThreshold, "m_EventThreshold");
    transfer.Transfer(data.m_ExitTime, "m_ExitTime");
}
ORVEX_BLOB_TRAITS(TransitionConstant, "TransitionConstant")
{
    TransferBlobPtrArray(transfer, data.m_ConditionConstantArray, "m_ConditionConstantArray");
    // Holds a state index, kSelectorStateEncoding plus a selector index, or kNoDestination;
    // ValidDestination tells them apart.
    transfer.Transfer(data.m_DestinationState, "m_DestinationState");
    transfer.Transfer(data.m_FullPathID, "m_FullPathID");
    transfer.Transfer(data.m_ID, "m_ID");
    transfer.Transfer(data.m_UserID, "m_UserID");
    transfer.Transfer(data.m_TransitionDuration, "m_TransitionDuration");
    transfer.Transfer(data.m_TransitionOffset, "m_TransitionOffset");
    transfer.Transfer(data.m_ExitTime, "m_ExitTime");
    transfer.Transfer(data.m_HasExitTime, "m_HasExitTime");
    transfer.Transfer(data.m_HasFixedDuration, "m_HasFixedDuration");
    // Closes the run of two flags before m_InterruptionSource. Without it that field and all after
    // it would sit elsewhere in the stored data; the second Align does the same for the last two
    // flags.
    transfer.Align();
    transfer.Transfer(data.m_InterruptionSource, "m_InterruptionSource");
    transfer.Transfer(data.m_OrderedInterruption, "m_OrderedInterruption");
    transfer.Transfer(data.m_CanTransitionToSelf, "m_CanTransitionToSelf");
    transfer.Align();
}
ORVEX_BLOB_TRAITS(SelectorTransitionConstant, "SelectorTransitionConstant")
{
    // Encoded like a transition's m_DestinationState, so one selector can lead on to another.
    // SelectorsAcyclic makes sure such steps end.
    transfer.Transfer(data.m_Destination, "m_Destination");
    TransferBlobPtrArray(transfer, data.m_ConditionConstantArray, "m_ConditionConstantArray");
}
ORVEX_BLOB_TRAITS(SelectorStateConstant, "SelectorStateConstant")
{
    TransferBlobPtrArray(transfer, data.m_TransitionConstantArray, "m_TransitionConstantArray");
    transfer.Transfer(data.m_FullPathID, "m_FullPathID");
    transfer.Transfer(data.m_IsEntry, "m_IsEntry");
    transfer.Align();
}
// Validation wants exactly one threshold per child of the node that owns this record.
ORVEX_BLOB_TRAITS(Blend1dDataConstant, "Blend1dDataConstant")
{
    TransferBlobArray(transfer, data.m_ChildThresholdArray, "m_ChildThresholdArray");
}
// A record of its own because each child has a list of its own length. The entries number the
// children of the same node, not the nodes of the tree.
ORVEX_BLOB_TRAITS(MotionNeighborList, "MotionNeighborList")
{
    TransferBlobArray(transfer, data.m_NeighborArray, "m_NeighborArray");
}
// Positions, magnitudes and neighbor lists go by child, the two pair arrays by child times child:
// 3 children need 3, 3, 9, 9 and 3 entries. For the simple directional type only the positions are
// checked.
ORVEX_BLOB_TRAITS(Blend2dDataConstant, "Blend2dDataConstant")
{
    TransferBlobArray(transfer, data.m_ChildPositionArray, "m_ChildPositionArray");
    TransferBlobArray(transfer, data.m_ChildMagnitudeArray, "m_ChildMagnitudeArray");
    TransferBlobArray(transfer, data.m_ChildPairVectorArray, "m_ChildPairVectorArray");
    TransferBlobArray(transfer, data.m_ChildPairAvgMagInvArray, "m_ChildPairAvgMagInvArray");
    TransferBlobPtrArray(transfer, data.m_ChildNeighborListArray, "m_ChildNeighborListArray");
}
// One event id per child, in the order of the node's m_ChildIndices.
ORVEX_BLOB_TRAITS(BlendDirectDataConstant, "BlendDirectDataConstant")
{
    TransferBlobArray(transfer, data.m_ChildBlendEventIDArray, "m_ChildBlendEventIDArray");
    transfer.Transfer(data.m_NormalizedBlendValues, "m_NormalizedBlendValues");
    transfer.Align();
}
ORVEX_BLOB_TRAITS(BlendTreeNodeConstant, "BlendTreeNodeConstant")
{
    transfer.SetVersion(2);
    transfer.Transfer(data.m_BlendType, "m_BlendType");
    transfer.Transfer(data.m_BlendEventID, "m_BlendEventID");
    transfer.Transfer(data.m_BlendEventYID, "m_BlendEventYID");
    TransferBlobArray(transfer, data.m_ChildIndices, "m_ChildIndices");
    // All three pointers are stored whatever the node's type is. For a node with children,
    // validation requires the one that m_BlendType selects.
    TransferOffsetPtr(transfer, data.m_Blend1dData, "m_Blend1dData");
    TransferOffsetPtr(transfer, data.m_Blend2dData, "m_Blend2dData");
    TransferOffsetPtr(transfer, data.m_BlendDirectData, "m_BlendDirectData");
    transfer.Transfer(data.m_ClipID, "m_ClipID");
    transfer.Transfer(data.m_Duration, "m_Duration");
    transfer.Transfer(data.m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(data.m_Mirror, "m_Mirror");
    transfer.Align();
    // Data of version 1 kept the thresholds on the node itself, so they are read from there into
    // the 1D record. This has to follow the transfer of m_Blend1dData, which provides the record
    // to fill; a node without one is passed over.
    if constexpr (TransferFunction::kKindID == kTransferKindConvertingRead)
        if (transfer.IsStoredVersionAtMost(1) && data.m_Blend1dData.Get() != nullptr)
            TransferBlobArray(transfer, data.m_Blend1dData->m_ChildThresholdArray, "m_ChildThresholdArray");
}
// The nodes form one flat array and refer to their children by index into it, with each child
// stored after its parent.
ORVEX_BLOB_TRAITS(BlendTreeConstant, "BlendTreeConstant")
{
    TransferBlobPtrArray(transfer, data.m_NodeArray, "m_NodeArray");
}

// Exists only to read states of version 2 or older; nothing in StateConstant keeps it. Its arrays
// use temporary memory, as they are needed just until UpgradeLeafClipIDs returns.
struct LeafInfoConstant
{
    dynamic_array<uint32_t> m_IDArray = dynamic_array<uint32_t>(kMemTempAlloc);
    uint32_t m_IndexOffset = 0;
    static const char* GetTypeString() { return "LeafInfoConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_IDArray, "m_IDArray");
        transfer.Transfer(m_IndexOffset, "m_IndexOffset");
    }
};

// Old state data stored clip ids in its leaves; they become clip-list indices.
void UpgradeLeafClipIDs(StateConstant& state, const dynamic_array<LeafInfoConstant>& leafInfos);

ORVEX_BLOB_TRAITS(StateConstant, "StateConstant")
{
    transfer.SetVersion(3);
    TransferBlobPtrArray(transfer, data.m_TransitionConstantArray, "m_TransitionConstantArray");
    // One entry per motion set of the machine, each either -1 or an index into
    // m_BlendTreeConstantArray. Two sets may name the same tree.
    TransferBlobArray(transfer, data.m_BlendTreeConstantIndexArray, "m_BlendTreeConstantIndexArray");
    if constexpr (TransferFunction::kKindID == kTransferKindConvertingRead)
    {
        if (transfer.IsStoredVersionAtMost(2))
        {
            // The old leaf table is stored ahead of the trees, so it is read first. The upgrade
            // then needs both: the trees whose leaves it changes and the table, which is gone at
            // the end of this block.
            dynamic_array<LeafInfoConstant> leafInfos(kMemTempAlloc);
            transfer.Transfer(leafInfos, "m_LeafInfoArray");
            TransferBlobPtrArray(transfer, data.m_BlendTreeConstantArray, "m_BlendTreeConstantArray");
            UpgradeLeafClipIDs(data, leafInfos);
        }
        else
            TransferBlobPtrArray(transfer, data.m_BlendTreeConstantArray, "m_BlendTreeConstantArray");
    }
    else
        TransferBlobPtrArray(transfer, data.m_BlendTreeConstantArray, "m_BlendTreeConstantArray");
    transfer.Transfer(data.m_NameID, "m_NameID");
    transfer.Transfer(data.m_PathID, "m_PathID");
    transfer.Transfer(data.m_FullPathID, "m_FullPathID");
    transfer.Transfer(data.m_TagID, "m_TagID");
    transfer.Transfer(data.m_SpeedParamID, "m_SpeedParamID");
    transfer.Transfer(data.m_MirrorParamID, "m_MirrorParamID");
    transfer.Transfer(data.m_CycleOffsetParamID, "m_CycleOffsetParamID");
    transfer.Transfer(data.m_TimeParamID, "m_TimeParamID");
    transfer.Transfer(data.m_Speed, "m_Speed");
    transfer.Transfer(data.m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(data.m_IKOnFeet, "m_IKOnFeet");
    transfer.Transfer(data.m_WriteDefaultValues, "m_WriteDefaultValues");
    transfer.Transfer(data.m_Loop, "m_Loop");
    transfer.Transfer(data.m_Mirror, "m_Mirror");
    transfer.Align();
    // A version 1 state has its cycle offset reset to 0. This must come after the field's own
    // transfer above, which would otherwise put the stored value back; states of version 2 and
    // later keep theirs.
    if constexpr (TransferFunction::kKindID == kTransferKindConvertingRead)
        if (transfer.IsStoredVersionAtMost(1))
            data.m_CycleOffset = 0;
}
ORVEX_BLOB_TRAITS(StateMachineConstant, "StateMachineConstant")
{
    TransferBlobPtrArray(transfer, data.m_StateConstantArray, "m_StateConstantArray");
    TransferBlobPtrArray(transfer, data.m_AnyStateTransitionConstantArray, "m_AnyStateTransitionConstantArray");
    TransferBlobPtrArray(transfer, data.m_SelectorStateConstantArray, "m_SelectorStateConstantArray");
    transfer.Transfer(data.m_DefaultState, "m_DefaultState");
    // Also fixes the length of every state's m_BlendTreeConstantIndexArray, which validation
    // compares with it.
    transfer.Transfer(data.m_MotionSetCount, "m_MotionSetCount");
}
// One array per value type. A parameter's m_Index counts within the array of its own type, and
// bools and triggers share m_BoolValues.
ORVEX_BLOB_TRAITS(ValueArray, "ValueArray")
{
    TransferBlobArray(transfer, data.m_PositionValues, "m_PositionValues");
    TransferBlobArray(transfer, data.m_QuaternionValues, "m_QuaternionValues");
    TransferBlobArray(transfer, data.m_ScaleValues, "m_ScaleValues");
    TransferBlobArray(transfer, data.m_FloatValues, "m_FloatValues");
    TransferBlobArray(transfer, data.m_IntValues, "m_IntValues");
    TransferBlobArray(transfer, data.m_BoolValues, "m_BoolValues");
    transfer.Align();
}
ORVEX_BLOB_TRAITS(ControllerConstant, "ControllerConstant")
{
    TransferBlobPtrArray(transfer, data.m_LayerArray, "m_LayerArray");
    TransferBlobPtrArray(transfer, data.m_StateMachineArray, "m_StateMachineArray");
    // m_Values gives each parameter's type and index, m_DefaultValues the arrays those indices
    // point into. Validation rejects a controller that lacks either.
    TransferOffsetPtr(transfer, data.m_Values, "m_Values");
    TransferOffsetPtr(transfer, data.m_DefaultValues, "m_DefaultValues");
}
