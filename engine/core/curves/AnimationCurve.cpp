/*
 * Evaluates and edits keyframed curves. A lookup wraps the time into the key range, answers
 * directly at or beyond the end keys, and otherwise finds the segment around the time and computes
 * its cubic for each float component. Segment coefficients are kept in caches, either the curve's
 * own pair or one the caller passes. Lookups binary-search the keys, so times must ascend, and
 * edits here drop the curve's own caches because these hold values derived from the keys.
 */
#include "engine/core/curves/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Value types are handled as plain arrays of floats, so T must consist of consecutive floats and
// nothing else.
template <typename T> constexpr int kComponents = sizeof(T) / sizeof(float);

template <typename T> float* Components(T& v)
{
    return reinterpret_cast<float*>(&v);
}
template <typename T> const float* Components(const T& v)
{
    return reinterpret_cast<const float*>(&v);
}

template <typename T> bool AllFinite(const T& v)
{
    for (int i = 0; i < kComponents<T>; ++i)
        if (!std::isfinite(Components(v)[i]))
            return false;
    return true;
}

template <typename T> T Finish(const T& v)
{
    return v;
}
// Quaternion curves interpolate component-wise; the result is brought back to a rotation.
template <> Quaternionf Finish<Quaternionf>(const Quaternionf& q)
{
    return Normalize(q);
}

// floor rather than truncation keeps negative times in range: Repeat(-0.5, 2) is -0.5 + 2 = 1.5.
float Repeat(float t, float length)
{
    return t - std::floor(t / length) * length;
}
} // namespace

template <typename T> T KeyframeTpl<T>::Zero()
{
    T v;
    for (int i = 0; i < kComponents<T>; ++i)
        Components(v)[i] = 0.0f;
    return v;
}

template <typename T> AnimationCurveTpl<T>::Cache::Cache() : time(std::numeric_limits<float>::infinity())
{
    for (T& c : coeff)
        c = KeyframeTpl<T>::Zero();
}

template <typename T> void AnimationCurveTpl<T>::Cache::Invalidate()
{
    // An infinite start fails the range test for finite times, so the next lookup refills; the old
    // coefficients can stay.
    time = std::numeric_limits<float>::infinity();
    timeEnd = 0.0f;
    index = 0;
}

template <typename T> AnimationCurveTpl<T>::AnimationCurveTpl(MemoryLabel label) : m_Curve(label) {}

template <typename T> void AnimationCurveTpl<T>::InvalidateCaches()
{
    m_Cache.Invalidate();
    m_ClampCache.Invalidate();
}

// Not a lossless pair with ScriptToInternalWrapMode: an unlisted stored value such as 5 becomes
// script 0, which converts back to clamp (2).
template <typename T> int AnimationCurveTpl<T>::InternalToScriptWrapMode(int internalMode)
{
    switch (internalMode)
    {
    case kInternalWrapPingPong:
        return kScriptWrapPingPong;
    case kInternalWrapLoop:
        return kScriptWrapLoop;
    case kInternalWrapClamp:
        return kScriptWrapClamp;
    default:
        return kScriptWrapDefault;
    }
}

template <typename T> int AnimationCurveTpl<T>::ScriptToInternalWrapMode(int scriptMode)
{
    switch (scriptMode)
    {
    case kScriptWrapPingPong:
        return kInternalWrapPingPong;
    case kScriptWrapLoop:
        return kInternalWrapLoop;
    default:
        return kInternalWrapClamp; // default, once, clamp
    }
}

template <typename T> void AnimationCurveTpl<T>::FillSegmentCache(int lhs, int rhs, Cache& cache) const
{
    const Keyframe& k0 = m_Curve[lhs];
    const Keyframe& k1 = m_Curve[rhs];
    cache.index = lhs;
    cache.time = k0.time;
    cache.timeEnd = k1.time;
    const float dt = k1.time - k0.time;
    for (int i = 0; i < kComponents<T>; ++i)
    {
        const float v0 = Components(k0.value)[i], v1 = Components(k1.value)[i];
        const float out0 = Components(k0.outSlope)[i], in1 = Components(k1.inSlope)[i];
        float a = 0.0f, b = 0.0f, c = 0.0f;
        // Decided per component: when the test fails, a, b and c stay 0 and the cubic reduces to
        // v0. Otherwise, for values 0 and 10, dt 2 and zero slopes, a = -20 / 8 = -2.5 and b = 30
        // / 4 = 7.5, giving 5 at u = 1 and 10 at u = 2.
        if (dt > 0.0f && std::isfinite(out0) && std::isfinite(in1))
        {
            // Hermite basis in u = t - t0: slopes scaled by the segment length in
            // the unit form, then divided back out per power of u.
            const float m0 = out0 * dt, m1 = in1 * dt;
            const float invDt = 1.0f / dt;
            a = (2.0f * v0 - 2.0f * v1 + m0 + m1) * invDt * invDt * invDt;
            b = (-3.0f * v0 + 3.0f * v1 - 2.0f * m0 - m1) * invDt * invDt;
            c = out0;
            // A segment too short for its cube (keys 1e-39 apart) holds its
            // first value, as a step does, instead of infinite coefficients.
            if (!std::isfinite(a) || !std::isfinite(b))
                a = b = c = 0.0f;
        }
        Components(cache.coeff[0])[i] = a;
        Components(cache.coeff[1])[i] = b;
        Components(cache.coeff[2])[i] = c;
        Components(cache.coeff[3])[i] = v0;
    }
}

// Needs at least one key. A time inside the range, both ends included, is returned unchanged, so a
// loop asked for exactly the end time gives the last key and not the first.
template <typename T> float AnimationCurveTpl<T>::WrapTime(float time) const
{
    const float begin = m_Curve[0].time, end = m_Curve.back().time;
    const float length = end - begin;
    int mode;
    if (time < begin)
        mode = m_PreInfinity;
    else if (time > end)
        mode = m_PostInfinity;
    else
        return time;
    // Repeating needs a positive length and a finite time; without them the time goes to the
    // nearer end.
    if (!(length > 0.0f) || !std::isfinite(time))
        return time < begin ? begin : end;
    switch (mode)
    {
    case kInternalWrapLoop:
        return begin + Repeat(time - begin, length);
    case kInternalWrapPingPong:
    {
        // With keys from 0 to 2, time 3 gives r = 3 and 2 - |3 - 2| = 1, on the way back; time 5
        // gives r = 1 and again 1.
        const float r = Repeat(time - begin, length * 2.0f);
        return begin + (length - std::fabs(r - length));
    }
    default:
        return time < begin ? begin : end;
    }
}

// Needs at least two keys, since the clamp to n - 2 below requires a non-negative upper bound;
// both Evaluate overloads return earlier for fewer.
template <typename T> T AnimationCurveTpl<T>::EvaluateInRange(float time, Cache* cache) const
{
    Cache local;
    Cache& c = cache ? *cache : local;
    // Written as a negated test so that a NaN time also counts as a miss.
    if (!(time >= c.time && time <= c.timeEnd))
    {
        // Last key with time <= t, clamped so that the final key uses the last segment.
        const Keyframe* keys = m_Curve.data();
        const int n = GetKeyCount();
        const Keyframe* it =
            std::upper_bound(keys, keys + n, time, [](float t, const Keyframe& k) { return t < k.time; });
        // With keys at 0, 1 and 2, time 1 makes upper_bound stop at key 2, so lhs is 1.
        int lhs = static_cast<int>(it - keys) - 1;
        lhs = std::clamp(lhs, 0, n - 2);
        FillSegmentCache(lhs, lhs + 1, c);
    }
    const float u = time - c.time;
    T result;
    for (int i = 0; i < kComponents<T>; ++i)
    {
        const float a = Components(c.coeff[0])[i], b = Components(c.coeff[1])[i];
        const float cc = Components(c.coeff[2])[i], d = Components(c.coeff[3])[i];
        Components(result)[i] = ((a * u + b) * u + cc) * u + d;
    }
    return Finish(result);
}

// A cache passed in must belong to this curve and be invalidated by its owner after key edits,
// because InvalidateCaches reaches just the curve's own two. Null works, at the cost of a segment
// search per interpolated call.
template <typename T> T AnimationCurveTpl<T>::Evaluate(float time, Cache* cache) const
{
    const int n = GetKeyCount();
    if (n == 0)
        return KeyframeTpl<T>::Zero();
    if (n == 1)
        return m_Curve[0].value;
    const float t = WrapTime(time);
    // End keys are returned as stored, without passing through the cubic or Finish.
    if (t <= m_Curve[0].time)
        return m_Curve[0].value;
    if (t >= m_Curve.back().time)
        return m_Curve.back().value;
    return EvaluateInRange(t, cache);
}

template <typename T> T AnimationCurveTpl<T>::EvaluateCached(float time) const
{
    // Two caches so that a loop or ping-pong sweeping between two segments, or two
    // callers alternating times, do not refill on every call.
    if (time >= m_ClampCache.time && time <= m_ClampCache.timeEnd)
    {
        std::swap(m_Cache, m_ClampCache);
    }
    else if (!(time >= m_Cache.time && time <= m_Cache.timeEnd))
    {
        // Keeps the most recent segment and gives up the older one: with A in m_Cache and B in
        // m_ClampCache, a time in C leaves A in m_ClampCache and C in m_Cache.
        std::swap(m_Cache, m_ClampCache);
        m_Cache.Invalidate();
    }
    return EvaluateInRange(time, &m_Cache);
}

template <typename T> T AnimationCurveTpl<T>::Evaluate(float time) const
{
    const int n = GetKeyCount();
    if (n == 0)
        return KeyframeTpl<T>::Zero();
    if (n == 1)
        return m_Curve[0].value;
    const float t = WrapTime(time);
    if (t <= m_Curve[0].time)
        return m_Curve[0].value;
    if (t >= m_Curve.back().time)
        return m_Curve.back().value;
    return EvaluateCached(t);
}

template <typename T> int AnimationCurveTpl<T>::AddKey(const Keyframe& key)
{
    Keyframe* keys = m_Curve.data();
    Keyframe* it =
        std::lower_bound(keys, keys + m_Curve.size(), key.time, [](const Keyframe& k, float t) { return k.time < t; });
    // Refusing an equal time keeps segment lengths above zero, which the slope and cubic divisions
    // rely on.
    if (it != keys + m_Curve.size() && it->time == key.time)
        return -1;
    const size_t index = static_cast<size_t>(it - keys);
    m_Curve.insert(m_Curve.begin() + index, key);
    InvalidateCaches();
    return static_cast<int>(index);
}

template <typename T> void AnimationCurveTpl<T>::Assign(const Keyframe* first, const Keyframe* last)
{
    // Copy first: the range may point into our own keys.
    KeyframeContainer kept(m_Curve.get_memory_label());
    if (first != nullptr && last > first)
        kept.reserve(static_cast<size_t>(last - first));
    for (const Keyframe* k = first; k != nullptr && k < last; ++k)
    {
        // Slopes are not checked, because a non-finite slope is how a stepped key is stored.
        if (!std::isfinite(k->time) || !AllFinite(k->value))
            continue;
        // Input is filtered, not sorted: times 0, 2, 1, 3 keep 0, 2, 3.
        if (!kept.empty() && !(k->time > kept.back().time))
            continue;
        kept.push_back(*k);
    }
    m_Curve.swap(kept);
    InvalidateCaches();
}

template <typename T> void AnimationCurveTpl<T>::EraseKeys(size_t first, size_t last)
{
    // Clipping last before the comparison also rejects a first index beyond the end.
    last = std::min(last, m_Curve.size());
    if (first < last)
        m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
    InvalidateCaches();
}

// Slopes are value per time, so they shrink as times grow and the shape is kept. A positive factor
// preserves the ascending key order.
template <typename T> void AnimationCurveTpl<T>::StretchTime(float factor)
{
    const float inv = 1.0f / factor;
    for (Keyframe& k : m_Curve)
    {
        k.time *= factor;
        k.inSlope = k.inSlope * inv;
        k.outSlope = k.outSlope * inv;
    }
    InvalidateCaches();
}

template <typename T> void AnimationCurveTpl<T>::SetLinearSlopes()
{
    for (size_t i = 0; i + 1 < m_Curve.size(); ++i)
    {
        Keyframe& a = m_Curve[i];
        Keyframe& b = m_Curve[i + 1];
        const float dt = b.time - a.time;
        // Values 0 and 10 two units apart give slope 5 at both ends, which makes a and b zero in
        // FillSegmentCache. The first key's in-slope and the last key's out-slope are left alone.
        const T slope = (b.value - a.value) * (1.0f / dt);
        a.outSlope = slope;
        b.inSlope = slope;
    }
    InvalidateCaches();
}

// The template bodies live here, so another value type needs its own instantiation lines; the
// KeyframeTpl ones supply Zero() to the constructor in the header.
template struct KeyframeTpl<float>;
template struct KeyframeTpl<Vector3f>;
template struct KeyframeTpl<Quaternionf>;
template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;
