/*
 * Compiles editable curves, grouped by binding, into a packed clip: cubic keys sorted by time for
 * curves that move, and a single float for each curve that holds still. The groups are first
 * divided into streamed and constant ones, and this division fixes the curve numbers, with
 * streamed curves from 0 and constant ones after them. The output bindings, value layout, start
 * and stop values and muscle index array all follow these numbers, so each loop has to visit the
 * groups in the same order. Groups with a missing or empty curve are left out.
 */
#include "engine/animation/clips/ClipCompiler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "engine/animation/avatar/ClipRootMotion.h"
#include "engine/animation/clips/MuscleCurveTable.h"

using anivex::memory::ChainedAllocator;

// Everything that steps through curves by binding relies on this count, including the clip maps in
// ClipBindingSet.cpp; a different answer for one binding would shift the curve numbers of those
// after it.
int BindingCurveCount(const GenericBinding& binding)
{
    if (binding.typeID == 4 /* Transform */)
    {
        if (binding.attribute == kBindTransformRotation)
            return 4;
        if (binding.attribute == kBindTransformPosition || binding.attribute == kBindTransformScale ||
            binding.attribute == kBindTransformEuler)
            return 3;
    }
    return 1;
}

bool IsConstantCurve(const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    // An empty curve counts as constant too, so callers that read key 0 must check for keys
    // themselves.
    if (n <= 1)
        return true;
    // Equal values alone aren't enough: two keys of value 2 with an out-slope of 1 on the first
    // bulge between them. The first key's in-slope and the last key's out-slope are ignored
    // because no segment uses them.
    const float v = curve.GetKey(0).value;
    for (int i = 0; i < n; ++i)
    {
        const Keyframe& k = curve.GetKey(i);
        if (k.value != v)
            return false;
        // Infinite slopes step and hold; any finite non-zero slope moves the value.
        if ((i > 0 && std::isfinite(k.inSlope) && k.inSlope != 0.0f) ||
            (i + 1 < n && std::isfinite(k.outSlope) && k.outSlope != 0.0f))
            return false;
    }
    return true;
}

namespace
{
// The coefficients run from the cubic term down, so c[3] is the value at the key's own time.
struct StreamKey
{
    float time;
    uint32_t curve;
    float c[4];
};

// The count is stored even when it is 0; the result is then null and the data pointer is not set.
template <typename T> T* NewArray(ChainedAllocator& a, BlobArray<T>& array, uint32_t count)
{
    array.count = count;
    if (count == 0)
        return nullptr;
    T* p = static_cast<T*>(a.Allocate(sizeof(T) * count, alignof(T) < 4 ? 4 : alignof(T)));
    for (uint32_t i = 0; i < count; ++i)
        new (p + i) T();
    array.data.Set(p);
    return p;
}

// The first muscle-clip slot a binding's curves feed, or -1.
int MuscleSlotOf(const GenericBinding& binding)
{
    constexpr uint32_t kAnimatorClass = 95;
    constexpr int kRootPositionSlot = 7, kRootRotationSlot = 10;
    // Root position covers slots 7 to 9 and root rotation 10 to 13. Other root attributes feed no
    // slot.
    if (binding.typeID == 4 /* Transform */ && binding.path == 0)
        return binding.attribute == kBindTransformPosition   ? kRootPositionSlot
               : binding.attribute == kBindTransformRotation ? kRootRotationSlot
                                                             : -1;
    if (binding.typeID == kAnimatorClass && binding.isPPtrCurve == 0)
        return FindMuscleCurveIndex(binding.attribute);
    return -1;
}

// The cubic a d^3 + b d^2 + c d + e of the Hermite segment between two keys.
void SegmentCoefficients(const Keyframe& k0, const Keyframe& k1, float out[4])
{
    const float dt = k1.time - k0.time;
    // An infinite slope means a step, so the segment holds the first value; the same branch keeps
    // a zero-length segment from dividing by zero.
    if (!std::isfinite(k0.outSlope) || !std::isfinite(k1.inSlope) || dt <= 0.0f)
    {
        out[0] = out[1] = out[2] = 0.0f;
        out[3] = k0.value;
        return;
    }
    const float m0 = k0.outSlope, m1 = k1.inSlope;
    const float slope = (k1.value - k0.value) / dt;
    // Here d is the time since k0. Going from 0 to 1 in 2 seconds with flat slopes gives a = -0.25
    // and b = 0.75, and at d = 2 that is -2 + 3 = 1.
    out[0] = (m0 + m1 - 2.0f * slope) / (dt * dt);
    out[1] = (3.0f * slope - 2.0f * m0 - m1) / dt;
    out[2] = m0;
    out[3] = k0.value;
}
} // namespace

ClipMuscleConstant* CompileClipMuscleConstant(const ClipCurveGroup* groups, int groupCount, ChainedAllocator& allocator,
                                              dynamic_array<GenericBinding>& outBindings)
{
    outBindings.clear();
    // Split the groups: a group is constant only when all of its curves are.
    dynamic_array<int> streamedGroups(kMemTempAlloc), constantGroups(kMemTempAlloc);
    float start = std::numeric_limits<float>::infinity(), stop = -std::numeric_limits<float>::infinity();
    for (int g = 0; g < groupCount; ++g)
    {
        const int n = BindingCurveCount(groups[g].binding);
        bool constant = true, hasKeys = true;
        for (int c = 0; c < n; ++c)
        {
            const AnimationCurve* curve = groups[g].curves[c];
            if (curve == nullptr || curve->GetKeyCount() == 0)
            {
                hasKeys = false;
                break;
            }
            // One moving curve streams its whole group: a position that changes only in x yields
            // three streamed curves.
            constant &= IsConstantCurve(*curve);
            start = std::min(start, curve->GetKey(0).time);
            stop = std::max(stop, curve->GetKey(curve->GetKeyCount() - 1).time);
        }
        if (!hasKeys)
            continue;
        (constant ? constantGroups : streamedGroups).push_back(g);
    }
    // Without any key, start is still +infinity and stop -infinity; the clip then spans 0 to 0.
    if (!(start <= stop))
        start = stop = 0.0f;

    void* memory = allocator.Allocate(sizeof(ClipMuscleConstant), 16);
    ClipMuscleConstant* constant = new (memory) ClipMuscleConstant();
    constant->m_StartTime = start;
    constant->m_StopTime = stop;
    Clip* clip = new (allocator.Allocate(sizeof(Clip), 8)) Clip();
    constant->m_Clip.Set(clip);

    // Streamed keys, curve numbers in group order.
    dynamic_array<StreamKey> keys(kMemTempAlloc);
    uint32_t curveIndex = 0;
    for (int g : streamedGroups)
    {
        const int n = BindingCurveCount(groups[g].binding);
        for (int c = 0; c < n; ++c, ++curveIndex)
        {
            const AnimationCurve& curve = *groups[g].curves[c];
            const int count = curve.GetKeyCount();
            // Before its first key a curve holds its first value from the clip's start.
            if (curve.GetKey(0).time > start)
                keys.push_back(StreamKey{start, curveIndex, {0, 0, 0, curve.GetKey(0).value}});
            for (int k = 0; k < count; ++k)
            {
                StreamKey key{curve.GetKey(k).time, curveIndex, {0, 0, 0, curve.GetKey(k).value}};
                // The last key keeps zero upper coefficients, so the curve holds its final value
                // from there on.
                if (k + 1 < count)
                    SegmentCoefficients(curve.GetKey(k), curve.GetKey(k + 1), key.c);
                keys.push_back(key);
            }
        }
        outBindings.push_back(groups[g].binding);
    }
    const uint32_t streamedCount = curveIndex;
    // Ordering by time lets equal times form one frame below, and the stable sort keeps a curve's
    // keys at the same time in their original order.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const StreamKey& a, const StreamKey& b)
                     { return a.time < b.time || (a.time == b.time && a.curve < b.curve); });
    // Frames: time, key count, keys of five words; the stream ends with an
    // infinitely late frame that no finite time reaches.
    dynamic_array<uint32_t> words(kMemTempAlloc);
    auto pushFloat = [&words](float f)
    {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        words.push_back(w);
    };
    for (size_t i = 0; i < keys.size();)
    {
        size_t j = i;
        while (j < keys.size() && keys[j].time == keys[i].time)
            ++j;
        pushFloat(keys[i].time);
        // A frame takes 2 + 5 * keys words. Two curves keyed at 0 and 1 give two frames of 12
        // words, and the closing frame makes 26.
        words.push_back(uint32_t(j - i));
        for (size_t k = i; k < j; ++k)
        {
            words.push_back(keys[k].curve);
            for (float c : keys[k].c)
                pushFloat(c);
        }
        i = j;
    }
    pushFloat(std::numeric_limits<float>::infinity());
    words.push_back(0);
    clip->m_StreamedClip.curveCount = streamedCount;
    if (uint32_t* data = NewArray(allocator, clip->m_StreamedClip.data, uint32_t(words.size())))
        std::memcpy(data, words.data(), words.size() * 4);

    // Constants.
    dynamic_array<float> constants(kMemTempAlloc);
    // The first key stands for the whole curve since the values are equal. Appending these
    // bindings after the streamed ones keeps outBindings in curve order.
    for (int g : constantGroups)
    {
        const int n = BindingCurveCount(groups[g].binding);
        for (int c = 0; c < n; ++c)
            constants.push_back(groups[g].curves[c]->GetKey(0).value);
        outBindings.push_back(groups[g].binding);
    }
    if (float* data = NewArray(allocator, clip->m_ConstantClip.data, uint32_t(constants.size())))
        std::memcpy(data, constants.data(), constants.size() * sizeof(float));

    // Value layout and per-curve start/stop values, in curve order.
    const uint32_t total = streamedCount + uint32_t(constants.size());
    ValueArrayConstant* binding = new (allocator.Allocate(sizeof(ValueArrayConstant), 8)) ValueArrayConstant();
    clip->m_Binding.Set(binding);
    ValueConstant* values = NewArray(allocator, binding->m_ValueArray, total);
    ValueDelta* deltas = NewArray(allocator, constant->m_ValueArrayDelta, total);
    uint32_t at = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int g : (pass == 0 ? streamedGroups : constantGroups))
        {
            const int n = BindingCurveCount(groups[g].binding);
            // The curves that feed the muscle-clip slots: the animator's own
            // avatar curves by name, and the root transform's position and
            // rotation as the root curves of a generic clip.
            const int first = MuscleSlotOf(groups[g].binding);
            // The slots take consecutive curve numbers: a root rotation that starts at curve 3
            // writes 3 to 6 into slots 10 to 13.
            for (int k = 0; first >= 0 && k < n; ++k)
                constant->m_IndexArray[first + k] = int32_t(at) + k;
            for (int c = 0; c < n; ++c, ++at)
            {
                // Path 0 can't identify a value, so the attribute serves as the ID there.
                values[at].m_ID = groups[g].binding.path ? groups[g].binding.path : groups[g].binding.attribute;
                values[at].m_Type = 1;
                values[at].m_Index = at;
                // Both values are sampled at the clip's ends, not at the curve's own first and
                // last key.
                deltas[at].m_Start = groups[g].curves[c]->Evaluate(start);
                deltas[at].m_Stop = groups[g].curves[c]->Evaluate(stop);
            }
        }
    // The root at the clip's start and stop.
    if (HasRootCurves(*constant))
    {
        constant->m_StartX = ReadDeltaStartX(*constant, 7);
        constant->m_StopX = ReadDeltaStopX(*constant, 7);
    }
    return constant;
}
