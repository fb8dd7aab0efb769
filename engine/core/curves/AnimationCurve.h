#pragma once
// Keyframed curves: keys (time, value, inSlope, outSlope) joined by cubic Hermite
// segments, with wrap modes before the first and after the last key.
//
// Wrap modes as stored in "m_PreInfinity" / "m_PostInfinity" (internal values):
//   0 ping-pong: time reflects back and forth over the key range
//   1 loop: time repeats the key range
//   2 clamp (the default): the first / last key's value
// Other stored values evaluate as clamp. Scripts see other numbers (ping-pong 4,
// loop 2, clamp 8, 0 for a value scripts have no name for); see ScriptPreWrapMode.
//
// A segment between keys i and i + 1 is ((a u + b) u + c) u + d with u the time
// since key i. A key whose outgoing slope, or the next key's incoming slope, is
// not finite holds its value over the whole segment (stepped keys).
//
// Evaluate(time) fills the curve's own two segment caches and so must not run on
// the same curve from two threads at once; jobs pass their own cache (or none)
// to Evaluate(time, cache).
#include <cstddef>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3f.h"

template <typename T> struct KeyframeTpl
{
    float time = 0.0f;
    T value{};
    T inSlope{};
    T outSlope{};

    KeyframeTpl() = default;
    KeyframeTpl(float t, const T& v) : time(t), value(v), inSlope(Zero()), outSlope(Zero()) {}
    static T Zero();
};
typedef KeyframeTpl<float> Keyframe;

enum InternalWrapMode
{
    kInternalWrapPingPong = 0,
    kInternalWrapLoop = 1,
    kInternalWrapClamp = 2,
};

enum ScriptWrapMode
{
    kScriptWrapDefault = 0,
    kScriptWrapLoop = 2,
    kScriptWrapPingPong = 4,
    kScriptWrapClamp = 8,
};

template <typename T> class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> Keyframe;
    typedef dynamic_array<Keyframe> KeyframeContainer;

    // One cached segment: valid for times in [time, timeEnd]; empty when time is +infinity.
    struct Cache
    {
        int index = 0;
        float time;
        float timeEnd = 0.0f;
        T coeff[4]; // a, b, c, d

        Cache();
        void Invalidate();
    };

    explicit AnimationCurveTpl(MemoryLabel label = kMemAnimation);

    // One key gives its value, no key gives zero.
    T Evaluate(float time) const;
    T Evaluate(float time, Cache* cache) const;
    void FillSegmentCache(int lhs, int rhs, Cache& cache) const;
    void InvalidateCaches();

    // Inserts in time order; -1 and nothing changed when a key has exactly that time.
    int AddKey(const Keyframe& key);
    // Replaces all keys, dropping invalid ones (non-finite time or value, or a time
    // not after the previous kept key's).
    void Assign(const Keyframe* first, const Keyframe* last);
    // Removes keys [first, last) by index (clipped to the key count).
    void EraseKeys(size_t first, size_t last);
    // Times multiplied by factor, slopes divided by it (factor must not be 0).
    void StretchTime(float factor);
    // Each neighbouring pair: out-slope of the first and in-slope of the second
    // become the straight line between them.
    void SetLinearSlopes();

    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    const Keyframe& GetKey(int i) const { return m_Curve[i]; }
    const KeyframeContainer& GetKeys() const { return m_Curve; }
    // Editing keys in place: call InvalidateCaches afterwards.
    KeyframeContainer& GetKeysForEditing() { return m_Curve; }
    bool IsValid() const { return !m_Curve.empty(); }
    // Time span of the keys (0, 0 when empty).
    float GetRangeStart() const { return m_Curve.empty() ? 0.0f : m_Curve[0].time; }
    float GetRangeEnd() const { return m_Curve.empty() ? 0.0f : m_Curve.back().time; }

    int GetPreInfinity() const { return m_PreInfinity; }
    int GetPostInfinity() const { return m_PostInfinity; }
    void SetPreInfinity(int mode)
    {
        m_PreInfinity = mode;
        InvalidateCaches();
    }
    void SetPostInfinity(int mode)
    {
        m_PostInfinity = mode;
        InvalidateCaches();
    }
    int ScriptPreWrapMode() const { return InternalToScriptWrapMode(m_PreInfinity); }
    int ScriptPostWrapMode() const { return InternalToScriptWrapMode(m_PostInfinity); }
    void SetScriptPreWrapMode(int mode) { SetPreInfinity(ScriptToInternalWrapMode(mode)); }
    void SetScriptPostWrapMode(int mode) { SetPostInfinity(ScriptToInternalWrapMode(mode)); }
    int GetRotationOrder() const { return m_RotationOrder; }
    void SetRotationOrder(int order) { m_RotationOrder = order; }

    static int InternalToScriptWrapMode(int internalMode);
    static int ScriptToInternalWrapMode(int scriptMode);

    // Stored fields (names as stored).
    KeyframeContainer m_Curve;
    mutable Cache m_Cache;
    mutable Cache m_ClampCache;
    int m_PreInfinity = kInternalWrapClamp;
    int m_PostInfinity = kInternalWrapClamp;
    int m_RotationOrder = 4;

private:
    float WrapTime(float time) const;
    T EvaluateInRange(float time, Cache* cache) const;
    T EvaluateCached(float time) const;
};

typedef AnimationCurveTpl<float> AnimationCurve;
typedef AnimationCurveTpl<Vector3f> AnimationCurveVec3;
typedef AnimationCurveTpl<Quaternionf> AnimationCurveQuat;

extern template class AnimationCurveTpl<float>;
extern template class AnimationCurveTpl<Vector3f>;
extern template class AnimationCurveTpl<Quaternionf>;
