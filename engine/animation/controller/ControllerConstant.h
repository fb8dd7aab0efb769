/*
 * Defines records that refer to one another by index and to names by 32-bit id. A layer selects a
 * state machine and one of its motion sets; the set number picks an entry in a state's index
 * array, which in turn picks the blend tree to play. Parameters are described in m_Values, where
 * an entry's type and index locate its default in the matching array of m_DefaultValues.
 * BuildControllerConstant fills these records in place.
 */
#pragma once
// The controller constant: an animator controller's whole run-time
// description (layers, state machines with states, transitions, conditions
// and blend trees, the parameter table and the parameters' defaults) as one
// read-only block of records linked by self-relative pointers, allocated from
// the controller's chained allocator and released with it as a whole.
#include <cstdint>

#include "engine/animation/clips/ClipMuscleConstant.h"
#include "engine/core/math/Vector2f.h"

// The array holds links, and each record is carved separately, so sizing the array does not create
// the records.
template <typename T> using BlobPtrArray = BlobArray<OffsetPtr<T>>;

// Destinations from this value up name selectors, so a machine's state indices must stay below
// 30000. kNoDestination is also above it and has to be tested before the offset is subtracted.
constexpr uint32_t kSelectorStateEncoding = 30000;
constexpr uint32_t kNoDestination = 0xFFFFFFFFu;
// Marks an unset parameter in blend nodes, where 0 would be taken for an id.
constexpr uint32_t kNoParameter = 0xFFFFFFFFu;

// The numbers have gaps, so they cannot index a dense table. kValueBool and kValueTrigger both
// find their defaults in m_BoolValues.
enum ValueConstantType : uint32_t
{
    kValueFloat = 1,
    kValueInt = 3,
    kValueBool = 4,
    kValuePosition = 6,
    kValueQuaternion = 7,
    kValueScale = 8,
    kValueTrigger = 9,
    kValueNone = 10,
};

enum ConditionMode : uint32_t
{
    kConditionIf = 1,
    kConditionIfNot = 2,
    kConditionGreater = 3,
    kConditionLess = 4,
    kConditionEquals = 6,
    kConditionNotEqual = 7,
};

enum InterruptionSource : int32_t
{
    kInterruptionNone = 0,
    kInterruptionSource = 1,
    kInterruptionDestination = 2,
    kInterruptionSourceThenDestination = 3,
    kInterruptionDestinationThenSource = 4,
};

enum BlendTreeType : uint32_t
{
    kBlendTree1D = 0,
    kBlendTreeSimpleDirectional2D = 1,
    kBlendTreeFreeformDirectional2D = 2,
    kBlendTreeFreeformCartesian2D = 3,
    kBlendTreeDirect = 4,
};

struct SkeletonMaskElement
{
    uint32_t m_PathHash = 0;
    float m_Weight = 0;
};

struct alignas(8) SkeletonMask
{
    BlobArray<SkeletonMaskElement> m_Data;
};

struct alignas(8) LayerConstant
{
    uint32_t m_StateMachineIndex = 0;
    // Which entry of each state's m_BlendTreeConstantIndexArray this layer plays; layers sharing a
    // machine differ here.
    uint32_t m_StateMachineMotionSetIndex = 0;
    HumanPoseMask m_BodyMask;
    OffsetPtr<SkeletonMask> m_SkeletonMask;
    uint32_t m_Binding = 0;
    int32_t m_LayerBlendingMode = 0;
    float m_DefaultWeight = 0;
    bool m_IKPass = true;
    bool m_SyncedLayerAffectsTiming = false;
};

struct alignas(8) ConditionConstant
{
    uint32_t m_ConditionMode = kConditionIf;
    uint32_t m_EventID = 0;
    float m_EventThreshold = 0;
    // BuildControllerConstant leaves this at 0; a transition's exit time is in TransitionConstant.
    float m_ExitTime = 0;
};

struct alignas(8) TransitionConstant
{
    BlobPtrArray<ConditionConstant> m_ConditionConstantArray;
    uint32_t m_DestinationState = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_ID = 0;
    uint32_t m_UserID = 0;
    float m_TransitionDuration = 0;
    float m_TransitionOffset = 0;
    float m_ExitTime = 0.9f;
    bool m_HasExitTime = false;
    bool m_HasFixedDuration = false;
    int32_t m_InterruptionSource = kInterruptionNone;
    bool m_OrderedInterruption = true;
    bool m_CanTransitionToSelf = false;
};

struct alignas(8) SelectorTransitionConstant
{
    uint32_t m_Destination = 0;
    BlobPtrArray<ConditionConstant> m_ConditionConstantArray;
};

struct alignas(8) SelectorStateConstant
{
    BlobPtrArray<SelectorTransitionConstant> m_TransitionConstantArray;
    uint32_t m_FullPathID = 0;
    bool m_IsEntry = false;
};

struct alignas(8) Blend1dDataConstant
{
    BlobArray<float> m_ChildThresholdArray;
};

struct MotionNeighborList
{
    BlobArray<uint32_t> m_NeighborArray;
};

struct alignas(8) Blend2dDataConstant
{
    BlobArray<Vector2f> m_ChildPositionArray;
    BlobArray<float> m_ChildMagnitudeArray;
    // This table and the next hold n * n entries for n children, at n * j + i for the pair from i
    // to j. Their meaning depends on the node's type: offset and inverse squared length, or, for
    // kBlendTreeFreeformDirectional2D, angle with scaled magnitude difference and inverse mean
    // magnitude.
    BlobArray<Vector2f> m_ChildPairVectorArray;
    BlobArray<float> m_ChildPairAvgMagInvArray;
    BlobPtrArray<MotionNeighborList> m_ChildNeighborListArray;
};

struct alignas(8) BlendDirectDataConstant
{
    BlobArray<uint32_t> m_ChildBlendEventIDArray;
    bool m_NormalizedBlendValues = false;
};

struct alignas(8) BlendTreeNodeConstant
{
    uint32_t m_BlendType = kBlendTree1D;
    uint32_t m_BlendEventID = kNoParameter;
    uint32_t m_BlendEventYID = kNoParameter;
    BlobArray<uint32_t> m_ChildIndices;
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    OffsetPtr<BlendDirectDataConstant> m_BlendDirectData;
    // 0xFFFFFFFF when the node has no clip.
    uint32_t m_ClipID = 0xFFFFFFFFu;
    float m_Duration = 0;
    float m_CycleOffset = 0;
    bool m_Mirror = false;
};

struct alignas(8) BlendTreeConstant
{
    BlobPtrArray<BlendTreeNodeConstant> m_NodeArray;
};

struct alignas(8) StateConstant
{
    BlobPtrArray<TransitionConstant> m_TransitionConstantArray;
    // One entry per motion set, giving a position in m_BlendTreeConstantArray or -1 for no motion.
    // Several sets may give the same position, so the tree array can be shorter.
    BlobArray<int32_t> m_BlendTreeConstantIndexArray;
    BlobPtrArray<BlendTreeConstant> m_BlendTreeConstantArray;
    uint32_t m_NameID = 0;
    uint32_t m_PathID = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_TagID = 0;
    uint32_t m_SpeedParamID = 0;
    uint32_t m_MirrorParamID = 0;
    uint32_t m_CycleOffsetParamID = 0;
    uint32_t m_TimeParamID = 0;
    float m_Speed = 1.0f;
    float m_CycleOffset = 0;
    bool m_IKOnFeet = true;
    bool m_WriteDefaultValues = true;
    // The description's default is true, so a state built without setting its loop flag ends up
    // looping despite the false here.
    bool m_Loop = false;
    bool m_Mirror = false;
};

struct alignas(8) StateMachineConstant
{
    BlobPtrArray<StateConstant> m_StateConstantArray;
    BlobPtrArray<TransitionConstant> m_AnyStateTransitionConstantArray;
    BlobPtrArray<SelectorStateConstant> m_SelectorStateConstantArray;
    uint32_t m_DefaultState = 0;
    // The length of the index array in each state of this machine; BuildControllerConstant stores
    // at least 1.
    uint32_t m_MotionSetCount = 0;
};

// Parameter values by type; three-component vectors take four floats.
struct alignas(8) ValueArray
{
    BlobArray<float3> m_PositionValues;
    BlobArray<float4> m_QuaternionValues;
    BlobArray<float3> m_ScaleValues;
    BlobArray<float> m_FloatValues;
    BlobArray<int32_t> m_IntValues;
    // Holds triggers as well as bools. A controller instance sizes its consumed-trigger marks by
    // this count, one byte per entry.
    BlobArray<bool> m_BoolValues;
};

struct alignas(8) ControllerConstant
{
    BlobPtrArray<LayerConstant> m_LayerArray;
    BlobPtrArray<StateMachineConstant> m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;
};

// Checks every stored index against the array it addresses (layers to state
// machines and motion sets, states, selector destinations, blend tree nodes
// and children, clips, parameter value indices, and nested selector loops).
// Returns false with the first problem in `problem`.
bool ValidateControllerConstant(const ControllerConstant& constant, uint32_t clipCount, const char** problem);
