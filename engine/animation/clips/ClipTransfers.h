/*
 * Names each record's fields in one Transfer template that serves reading, writing, reference
 * remapping and type tree building alike; the transfer's kIsReading and kKindID pick the few steps
 * that differ. The order of the calls is the stored order, so moving one changes the format. A
 * ClipMuscleConstant leads through its pointer to the Clip, and from there to the stream, the
 * samples and the constants. Memory for the pointers and arrays met on a read comes from the
 * current blob allocator, which therefore has to be set before the read starts and has to outlive
 * the records.
 */
#pragma once
#include <memory>
// Stored forms of the records inside an animation clip: curves of the three
// key kinds, the generic bindings, and the runtime clip constant with its
// self-relative records, blob arrays and fixed-capacity arrays.
//
// Blob records read into the blob allocator that the owner sets for the
// duration of the transfer (ScopedBlobAllocator); without one they are not
// created. Blob arrays and fixed arrays travel through scratch containers, so
// they use the transfer kinds' ordinary array handling ("vector" and
// "staticvector" in type trees).
#include <cstring>

#include "engine/animation/clips/ClipMuscleConstant.h"
#include "engine/animation/clips/GenericBinding.h"
#include "engine/animation/memory/AnivexAllocator.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/transfer/CurveSerialization.h"
#include "engine/transfer/SerializeTraits.h"
#include "engine/transfer/SerializeValueTypes.h"
#include "engine/transfer/TransferFlags.h"

// The class id of a bound component's class, stored as "Type*".
enum class StoredClassID : int32_t
{
    kNone = -1
};
template <> struct SerializeTraits<StoredClassID>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kBasic;
    static const char* GetTypeString() { return "Type*"; }
};

anivex::memory::Allocator* GetCurrentBlobAllocator();
class ScopedBlobAllocator
{
public:
    explicit ScopedBlobAllocator(anivex::memory::Allocator* allocator);
    ~ScopedBlobAllocator();

private:
    anivex::memory::Allocator* m_Previous;
};

// T = float is shut out by the enable_if, so a float key never matches this specialization; the
// same holds for the curve traits below.
template <typename T> struct SerializeTraits<KeyframeTpl<T>, std::enable_if_t<!std::is_same_v<T, float>>>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kStructure;
    static const char* GetTypeString() { return "Keyframe"; }
    template <class TransferFunction> static void Transfer(KeyframeTpl<T>& key, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(key.time, "time");
        transfer.Transfer(key.value, "value", kTransferUsingFlowMappingStyle);
        transfer.Transfer(key.inSlope, "inSlope", kTransferUsingFlowMappingStyle);
        transfer.Transfer(key.outSlope, "outSlope", kTransferUsingFlowMappingStyle);
    }
};

template <typename T> struct SerializeTraits<AnimationCurveTpl<T>, std::enable_if_t<!std::is_same_v<T, float>>>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kStructure;
    static const char* GetTypeString() { return "AnimationCurve"; }
    template <class TransferFunction> static void Transfer(AnimationCurveTpl<T>& curve, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(curve.GetKeysForEditing(), "m_Curve", kHideInEditorMask);
        // The two wrap modes and the rotation order travel as local copies. A read hands them back
        // through the setters; other transfers leave the curve's own settings alone.
        int32_t pre = curve.GetPreInfinity();
        int32_t post = curve.GetPostInfinity();
        int32_t order = curve.GetRotationOrder();
        transfer.Transfer(pre, "m_PreInfinity", kHideInEditorMask);
        transfer.Transfer(post, "m_PostInfinity", kHideInEditorMask);
        transfer.Transfer(order, "m_RotationOrder", kHideInEditorMask);
        if constexpr (TransferFunction::kIsReading)
        {
            // A mode outside the range from kInternalWrapPingPong to kInternalWrapClamp becomes
            // clamp, so the curve is never given a wrap mode it has no name for.
            auto valid = [](int32_t m)
            { return m >= kInternalWrapPingPong && m <= kInternalWrapClamp ? m : int32_t(kInternalWrapClamp); };
            curve.SetPreInfinity(valid(pre));
            curve.SetPostInfinity(valid(post));
            curve.SetRotationOrder(order);
        }
    }
};

// ---- runtime clip constant

template <typename T> struct StaticVectorProxy : dynamic_array<T>
{
    StaticVectorProxy() : dynamic_array<T>(kMemTempAlloc) {}
};
// The proxy is a type of its own so that it can carry this type string; in all else it is a
// dynamic_array on the temporary allocator.
template <typename T> struct SerializeTraits<StaticVectorProxy<T>>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kArray;
    static const char* GetTypeString() { return "staticvector"; }
    typedef T value_type;
};

// A fixed array of N with its stored count beside it: writers store that
// many entries, readers keep the stored count cut to N and take that many
// entries; the entries past it keep their values. A stored count above N
// still consumes every stored entry, so the fields after the array are read
// where they were written.
template <typename T, size_t N, class TransferFunction>
void TransferStaticArray(TransferFunction& transfer, T (&array)[N], int32_t& count, const char* name)
{
    StaticVectorProxy<T> proxy;
    // A count that is negative or above N stands for the whole array: with N = 161, both -1 and
    // 200 give 161, while 0 gives no entries.
    const size_t held = count < 0 || size_t(count) > N ? N : size_t(count);
    // Filled on a read too, so if the transfer leaves the proxy untouched, the loop below puts the
    // same entries back.
    proxy.assign(array, array + held);
    transfer.Transfer(proxy, name);
    if constexpr (TransferFunction::kIsReading)
    {
        // For an array of 161, a stored 200 is cut to 161, and a stored 158 replaces entries 0 to
        // 157 and sets the count to 158.
        const size_t n = proxy.size() < N ? proxy.size() : N;
        for (size_t i = 0; i < n; ++i)
            array[i] = proxy[i];
        count = int32_t(n);
    }
}

template <typename T, class TransferFunction>
void TransferBlobArray(TransferFunction& transfer, BlobArray<T>& array, const char* name)
{
    dynamic_array<T> scratch(kMemTempAlloc);
    if constexpr (!TransferFunction::kIsReading)
        scratch.assign(array.begin(), array.end());
    // Comes before the allocator is looked for: a read that keeps nothing still has to take the
    // elements, or the next field would be read from the middle of this one.
    transfer.Transfer(scratch, name);
    if constexpr (TransferFunction::kIsReading)
    {
        anivex::memory::Allocator* allocator = GetCurrentBlobAllocator();
        // This exit leaves the array's old count and data as they were, unlike the two below,
        // which leave it empty.
        if (allocator == nullptr)
            return;
        // Emptied first, with the count set last, so that neither an empty stored array nor a
        // failed allocation leaves a count without elements behind it. The old elements are not
        // freed here; they stay with the allocator they came from.
        array.count = 0;
        array.data.Set(nullptr);
        if (scratch.empty())
            return;
        T* storage = static_cast<T*>(allocator->Allocate(sizeof(T) * scratch.size(), alignof(T) < 4 ? 4 : alignof(T)));
        if (storage == nullptr)
            return;
        for (size_t i = 0; i < scratch.size(); ++i)
            new (storage + i) T(scratch[i]);
        array.data.Set(storage);
        array.count = uint32_t(scratch.size());
    }
}

// Reading without a blob allocator (type trees, a caller that only checks the
// stored form) lands in one scratch record per type and thread.
template <typename T> T* NewBlobRecord()
{
    // No allocator and a failed allocation both give null, and callers treat the two alike by
    // falling back to the scratch record.
    if (anivex::memory::Allocator* allocator = GetCurrentBlobAllocator())
        if (void* memory = allocator->Allocate(sizeof(T), alignof(T) < 8 ? 8 : alignof(T)))
            return new (memory) T();
    return nullptr;
}

// Freed when its thread ends (loading threads build type trees too).
template <typename T> T& ScratchBlobRecord()
{
    thread_local std::unique_ptr<T> s_Scratch;
    if (!s_Scratch)
        s_Scratch.reset(new T());
    // Rebuilt on each call so that nothing from an earlier transfer shows through. The next call
    // for the same T on this thread wipes the record, so a caller must not hold on to the
    // reference.
    s_Scratch->~T();
    new (s_Scratch.get()) T();
    return *s_Scratch;
}

// Adds the level that a pointer has in the stored form: a node of type "OffsetPtr" with the record
// as its one child, "data".
template <typename T> struct OffsetPtrNode
{
    T* target = nullptr;
    static const char* GetTypeString() { return "OffsetPtr"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Elements of a pointer array being read arrive without a target, so each makes its own
        // record here, and TransferBlobPtrArray collects the pointers afterwards.
        if (target == nullptr)
            target = NewBlobRecord<T>();
        // With no record to fill, the fields still go through the scratch one, which keeps the
        // transfer in step with the stored data.
        transfer.Transfer(target ? *target : ScratchBlobRecord<T>(), "data");
    }
};

// An array of pointers to records: each element an "OffsetPtr" node holding its record.
template <typename T, class TransferFunction>
void TransferBlobPtrArray(TransferFunction& transfer, BlobArray<OffsetPtr<T>>& array, const char* name)
{
    dynamic_array<OffsetPtrNode<T>> nodes(kMemTempAlloc);
    if constexpr (!TransferFunction::kIsReading)
    {
        nodes.resize(array.count);
        for (uint32_t i = 0; i < array.count; ++i)
        {
            // A null element is given a default record to store if an allocator is current. If
            // not, it stays null and its node transfers the scratch record. A type tree build does
            // not change the array.
            if (array[i].IsNull() && TransferFunction::kKindID != kTransferKindTypeTreeBuild)
                if (T* record = NewBlobRecord<T>())
                    array[i].Set(record);
            nodes[i].target = array[i].Get();
        }
    }
    transfer.Transfer(nodes, name);
    if constexpr (TransferFunction::kIsReading)
    {
        anivex::memory::Allocator* allocator = GetCurrentBlobAllocator();
        // Without an allocator the nodes made no records either, so nothing is lost by leaving
        // here.
        if (allocator == nullptr)
            return;
        array.count = 0;
        array.data.Set(nullptr);
        if (nodes.empty())
            return;
        void* memory = allocator->Allocate(sizeof(OffsetPtr<T>) * nodes.size(), 8);
        if (memory == nullptr)
            return;
        OffsetPtr<T>* slots = static_cast<OffsetPtr<T>*>(memory);
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            // The slots are built in their final place before they are set, because a
            // self-relative pointer is only right for the address it was set at.
            new (slots + i) OffsetPtr<T>();
            slots[i].Set(nodes[i].target);
        }
        array.data.Set(slots);
        array.count = uint32_t(nodes.size());
    }
}

// A null pointer first gets a new record in the blob allocator (or, without
// one, a scratch record that is transferred and dropped).
template <typename T, class TransferFunction>
void TransferOffsetPtr(TransferFunction& transfer, OffsetPtr<T>& pointer, const char* name)
{
    OffsetPtrNode<T> node;
    node.target = pointer.Get();
    // A pointer that already has a record keeps it, and a read then fills that record in place.
    if (node.target == nullptr && TransferFunction::kKindID != kTransferKindTypeTreeBuild)
    {
        node.target = NewBlobRecord<T>();
        pointer.Set(node.target);
    }
    transfer.Transfer(node, name);
}

// Declares the traits of one record and opens the definition of its Transfer, so the braces after
// each use are the function's body, with data and transfer as its parameters.
#define ORVEX_BLOB_TRAITS(Type, Name)                                                                                  \
    template <> struct SerializeTraits<Type>                                                                           \
    {                                                                                                                  \
        static constexpr SerializeCategory kCategory = SerializeCategory::kStructure;                                  \
        static const char* GetTypeString() { return Name; }                                                            \
        template <class TransferFunction> static void Transfer(Type& data, TransferFunction& transfer);                \
    };                                                                                                                 \
    template <class TransferFunction> void SerializeTraits<Type>::Transfer(Type& data, TransferFunction& transfer)

// Ties the flow style to the two types, so fields such as m_AverageSpeed need no flag at their own
// calls.
template <> inline constexpr uint32_t kSerializeExtraMeta<float3> = kTransferUsingFlowMappingStyle;
template <> inline constexpr uint32_t kSerializeExtraMeta<float4> = kTransferUsingFlowMappingStyle;

ORVEX_BLOB_TRAITS(float3, "float3")
{
    transfer.Transfer(data.x, "x");
    transfer.Transfer(data.y, "y");
    transfer.Transfer(data.z, "z");
}
ORVEX_BLOB_TRAITS(float4, "float4")
{
    transfer.Transfer(data.x, "x");
    transfer.Transfer(data.y, "y");
    transfer.Transfer(data.z, "z");
    transfer.Transfer(data.w, "w");
}
ORVEX_BLOB_TRAITS(xform, "xform")
{
    transfer.Transfer(data.t, "t");
    transfer.Transfer(data.q, "q");
    transfer.Transfer(data.s, "s");
}
ORVEX_BLOB_TRAITS(HumanGoal, "HumanGoal")
{
    transfer.Transfer(data.m_X, "m_X");
    transfer.Transfer(data.m_WeightT, "m_WeightT");
    transfer.Transfer(data.m_WeightR, "m_WeightR");
    transfer.Transfer(data.m_HintT, "m_HintT");
    transfer.Transfer(data.m_HintWeightT, "m_HintWeightT");
}
ORVEX_BLOB_TRAITS(HandPose, "HandPose")
{
    transfer.Transfer(data.m_GrabX, "m_GrabX");
    // m_DoFCount has no field of its own: it is stored as the length of the array and set from
    // that length on a read.
    TransferStaticArray(transfer, data.m_DoFArray, data.m_DoFCount, "m_DoFArray");
    transfer.Transfer(data.m_Override, "m_Override");
    transfer.Transfer(data.m_CloseOpen, "m_CloseOpen");
    transfer.Transfer(data.m_InOut, "m_InOut");
    transfer.Transfer(data.m_Grab, "m_Grab");
}
ORVEX_BLOB_TRAITS(HumanPose, "HumanPose")
{
    transfer.Transfer(data.m_RootX, "m_RootX");
    transfer.Transfer(data.m_LookAtPosition, "m_LookAtPosition");
    transfer.Transfer(data.m_LookAtWeight, "m_LookAtWeight");
    TransferStaticArray(transfer, data.m_GoalArray, data.m_GoalCount, "m_GoalArray");
    transfer.Transfer(data.m_LeftHandPose, "m_LeftHandPose");
    transfer.Transfer(data.m_RightHandPose, "m_RightHandPose");
    TransferStaticArray(transfer, data.m_DoFArray, data.m_DoFCount, "m_DoFArray");
    TransferStaticArray(transfer, data.m_TDoFArray, data.m_TDoFCount, "m_TDoFArray");
}
ORVEX_BLOB_TRAITS(ValueConstant, "ValueConstant")
{
    transfer.Transfer(data.m_ID, "m_ID");
    transfer.Transfer(data.m_Type, "m_Type");
    transfer.Transfer(data.m_Index, "m_Index");
}
ORVEX_BLOB_TRAITS(ValueArrayConstant, "ValueArrayConstant")
{
    TransferBlobArray(transfer, data.m_ValueArray, "m_ValueArray");
}
ORVEX_BLOB_TRAITS(ValueDelta, "ValueDelta")
{
    transfer.Transfer(data.m_Start, "m_Start");
    transfer.Transfer(data.m_Stop, "m_Stop");
}
ORVEX_BLOB_TRAITS(StreamedClip, "StreamedClip")
{
    // Words are transferred as plain integers, though the sampler takes times and coefficients
    // from them as float bits. A frame is a time, a key count and five words per key, so one with
    // two keys is 2 + 5 * 2 = 12 words. The curve count cannot be told from that length and is
    // stored beside it.
    TransferBlobArray(transfer, data.data, "data");
    transfer.Transfer(data.curveCount, "curveCount");
}
ORVEX_BLOB_TRAITS(DenseClip, "DenseClip")
{
    transfer.Transfer(data.m_FrameCount, "m_FrameCount");
    transfer.Transfer(data.m_CurveCount, "m_CurveCount");
    transfer.Transfer(data.m_SampleRate, "m_SampleRate");
    transfer.Transfer(data.m_BeginTime, "m_BeginTime");
    // Holds one row of m_CurveCount floats per frame: 30 frames of 4 curves need 120. The lengths
    // are not compared here; SampleDenseClip does that and writes no values when the array is too
    // short.
    TransferBlobArray(transfer, data.m_SampleArray, "m_SampleArray");
}
ORVEX_BLOB_TRAITS(ConstantClip, "ConstantClip")
{
    TransferBlobArray(transfer, data.data, "data");
}
ORVEX_BLOB_TRAITS(Clip, "Clip")
{
    transfer.Transfer(data.m_StreamedClip, "m_StreamedClip");
    transfer.Transfer(data.m_DenseClip, "m_DenseClip");
    transfer.Transfer(data.m_ConstantClip, "m_ConstantClip");
    // A null m_Binding is stored as a ValueArrayConstant with no values, since the pointer's
    // record is transferred in any case.
    TransferOffsetPtr(transfer, data.m_Binding, "m_Binding");
}

// Entries 48 to 157 of the index table moved up by three in version 3.
void ShiftMuscleIndexTableFromVersion2(ClipMuscleConstant& constant);

ORVEX_BLOB_TRAITS(ClipMuscleConstant, "ClipMuscleConstant")
{
    // The conversions below tell older data by this number: version 1 goes through both, version 2
    // only through the second.
    transfer.SetVersion(3);
    transfer.Transfer(data.m_DeltaPose, "m_DeltaPose");
    transfer.Transfer(data.m_StartX, "m_StartX");
    transfer.Transfer(data.m_StopX, "m_StopX");
    transfer.Transfer(data.m_LeftFootStartX, "m_LeftFootStartX");
    transfer.Transfer(data.m_RightFootStartX, "m_RightFootStartX");
    transfer.Transfer(data.m_AverageSpeed, "m_AverageSpeed");
    TransferOffsetPtr(transfer, data.m_Clip, "m_Clip");
    transfer.Transfer(data.m_StartTime, "m_StartTime");
    transfer.Transfer(data.m_StopTime, "m_StopTime");
    transfer.Transfer(data.m_OrientationOffsetY, "m_OrientationOffsetY");
    transfer.Transfer(data.m_Level, "m_Level");
    transfer.Transfer(data.m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(data.m_AverageAngularSpeed, "m_AverageAngularSpeed");
    // A table stored with fewer entries leaves the rest as they were, which in a new constant is
    // the -1 of the constructor.
    TransferStaticArray(transfer, data.m_IndexArray, data.m_IndexCount, "m_IndexArray");
    TransferBlobArray(transfer, data.m_ValueArrayDelta, "m_ValueArrayDelta");
    TransferBlobArray(transfer, data.m_ValueArrayReferencePose, "m_ValueArrayReferencePose");
    transfer.Transfer(data.m_Mirror, "m_Mirror");
    transfer.Transfer(data.m_LoopTime, "m_LoopTime");
    transfer.Transfer(data.m_LoopBlend, "m_LoopBlend");
    // Version 1 data takes its m_LoopTime from m_LoopBlend, so this has to follow the transfer of
    // both or the read would overwrite the result.
    if constexpr (TransferFunction::kIsReading && TransferFunction::kKindID == kTransferKindConvertingRead)
        if (transfer.IsStoredVersionAtMost(1))
            data.m_LoopTime = data.m_LoopBlend;
    transfer.Transfer(data.m_LoopBlendOrientation, "m_LoopBlendOrientation");
    transfer.Transfer(data.m_LoopBlendPositionY, "m_LoopBlendPositionY");
    transfer.Transfer(data.m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
    transfer.Transfer(data.m_StartAtOrigin, "m_StartAtOrigin");
    transfer.Transfer(data.m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
    transfer.Transfer(data.m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
    transfer.Transfer(data.m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
    transfer.Transfer(data.m_HeightFromFeet, "m_HeightFromFeet");
    transfer.Align();
    // Needs the index table already read. Entry 48 ends up at 51 and entry 157 at 160, the last of
    // the 161.
    if constexpr (TransferFunction::kIsReading && TransferFunction::kKindID == kTransferKindConvertingRead)
        if (transfer.IsStoredVersionAtMost(2))
            ShiftMuscleIndexTableFromVersion2(data);
}

ORVEX_BLOB_TRAITS(GenericBinding, "GenericBinding")
{
    transfer.SetVersion(2);
    transfer.Transfer(data.path, "path");
    transfer.Transfer(data.attribute, "attribute");
    // The script is stored as an object reference but held as an instance ID, so it travels
    // through a temporary PPtr that is copied back at the end.
    PPtr<Object> script(data.scriptInstanceID);
    transfer.Transfer(script, "script");
    int32_t typeID = data.typeID;
    if constexpr (TransferFunction::kKindID == kTransferKindConvertingRead)
    {
        // Version 1 has "classID", of type "Type*", in the place where later data has "typeID".
        // Just one of the two is asked for, and both end up in the same local.
        if (transfer.IsStoredVersionAtMost(1))
        {
            StoredClassID old = StoredClassID::kNone;
            transfer.Transfer(old, "classID");
            typeID = int32_t(old);
        }
        else
            transfer.Transfer(typeID, "typeID");
    }
    else
        transfer.Transfer(typeID, "typeID");
    transfer.Transfer(data.customType, "customType");
    transfer.Transfer(data.isPPtrCurve, "isPPtrCurve");
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
        data.typeID = typeID;
    // A reference remap is not a read, yet it can change the ID inside the temporary PPtr; without
    // this copy the binding would keep the old one.
    if constexpr (TransferFunction::kIsReading || TransferFunction::kKindID == kTransferKindReferenceRemap)
        data.scriptInstanceID = script.GetInstanceID();
}
