#pragma once
// The runtime form of a clip's curves: a position-independent blob of plain
// records linked by self-relative pointers. Curves with sparse keys are a
// stream of cubic segments, curves that change every frame are sampled at a
// fixed rate, and curves that never change are one value each; one sample of
// the clip is one row of floats, streamed values first, then dense, then
// constant.
#include <cstdint>

#include "engine/animation/skeleton/PoseRecords.h"
#include "engine/transfer/OffsetPtr.h"

// A uint32 element count and, at the next 8-byte boundary, the elements.
template <typename T> struct BlobArray
{
    uint32_t count = 0;
    OffsetPtr<T> data;

    T* begin() { return data.Get(); }
    T* end() { return data.Get() + count; }
    const T* begin() const { return data.Get(); }
    const T* end() const { return data.Get() + count; }
    T& operator[](uint32_t i) { return data.Get()[i]; }
    const T& operator[](uint32_t i) const { return data.Get()[i]; }
};

struct ValueConstant
{
    uint32_t m_ID = 0;
    uint32_t m_Type = 10;
    uint32_t m_Index = 0;
};

struct ValueArrayConstant
{
    BlobArray<ValueConstant> m_ValueArray;
};

struct ValueDelta
{
    float m_Start = 0, m_Stop = 0;
};

struct StreamedClip
{
    BlobArray<uint32_t> data;
    uint32_t curveCount = 0;
};

struct DenseClip
{
    int32_t m_FrameCount = 0;
    uint32_t m_CurveCount = 0;
    float m_SampleRate = 0;
    float m_BeginTime = 0;
    BlobArray<float> m_SampleArray;
};

struct ConstantClip
{
    BlobArray<float> data;
};

struct alignas(8) Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
    OffsetPtr<ValueArrayConstant> m_Binding;
};

constexpr int kMuscleClipIndexCount = 161;

struct alignas(16) ClipMuscleConstant
{
    ClipMuscleConstant();
    ClipMuscleConstant(const ClipMuscleConstant&) = delete;

    HumanPose m_DeltaPose;
    xform m_StartX;
    xform m_StopX;
    xform m_LeftFootStartX;
    xform m_RightFootStartX;
    float3 m_AverageSpeed;
    OffsetPtr<Clip> m_Clip;
    float m_StartTime = 0;
    float m_StopTime = 1;
    float m_OrientationOffsetY = 0;
    float m_Level = 0;
    float m_CycleOffset = 0;
    float m_AverageAngularSpeed = 0;
    int32_t m_IndexArray[kMuscleClipIndexCount];
    int32_t m_IndexCount = kMuscleClipIndexCount; // stored entries of m_IndexArray
    BlobArray<ValueDelta> m_ValueArrayDelta;
    BlobArray<float> m_ValueArrayReferencePose;
    bool m_Mirror = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_StartAtOrigin = true;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;
};

// Curves per sample: streamed + dense + constant.
int32_t GetClipCurveCount(const ClipMuscleConstant& constant);
int32_t GetClipCurveCount(const Clip& clip);
bool HasMotionCurves(const ClipMuscleConstant& constant);
bool HasRootCurves(const ClipMuscleConstant& constant);
bool HasHumanCurves(const ClipMuscleConstant& constant);
// Position of the first value with that id, or -1 (also for no constant).
// Inline: state machines look parameters up every update.
inline int32_t FindValueIndexByID(const ValueArrayConstant* constant, uint32_t id)
{
    if (constant == nullptr)
        return -1;
    const uint32_t count = constant->m_ValueArray.count;
    const ValueConstant* values = constant->m_ValueArray.begin();
    for (uint32_t i = 0; i < count; ++i)
        if (values[i].m_ID == id)
            return int32_t(i);
    return -1;
}
