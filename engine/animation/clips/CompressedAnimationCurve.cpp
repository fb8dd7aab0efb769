#include "engine/animation/clips/CompressedAnimationCurve.h"

#include <algorithm>
#include <cmath>

void CompressedAnimationCurve::CompressFrom(const AnimationCurveQuat& curve, const CoreString& path)
{
    m_Path = path;
    const uint32_t k = uint32_t(curve.GetKeyCount());
    dynamic_array<uint32_t> times(kMemTempAlloc);
    dynamic_array<Quaternionf> values(kMemTempAlloc);
    dynamic_array<float> slopes(kMemTempAlloc);
    float t0 = k ? curve.GetKey(0).time : 0.0f;
    for (uint32_t i = 0; i < k; ++i)
        t0 = std::min(t0, curve.GetKey(int(i)).time);
    if (t0 > 0.0f)
        t0 = 0.0f;
    int64_t previous = 0;
    for (uint32_t i = 0; i < k; ++i)
    {
        const KeyframeTpl<Quaternionf>& key = curve.GetKey(int(i));
        const int64_t u = int64_t((key.time - t0) * 100.0f);
        times.push_back(uint32_t(u - previous));
        previous = u;
        values.push_back(key.value);
    }
    for (int half = 0; half < 2; ++half)
        for (uint32_t i = 0; i < k; ++i)
        {
            const Quaternionf& s = half == 0 ? curve.GetKey(int(i)).inSlope : curve.GetKey(int(i)).outSlope;
            slopes.push_back(s.x);
            slopes.push_back(s.y);
            slopes.push_back(s.z);
            slopes.push_back(s.w);
        }
    m_Times.Pack(times.data(), k);
    m_Values.Pack(values.data(), k);
    m_Slopes.Pack(slopes.data(), uint32_t(slopes.size()), 6);
    m_PreInfinity = curve.GetPreInfinity();
    m_PostInfinity = curve.GetPostInfinity();
}

bool CompressedAnimationCurve::DecompressTo(AnimationCurveQuat& curve, CoreString& path) const
{
    curve.GetKeysForEditing().clear();
    path = m_Path;
    dynamic_array<uint32_t> times(kMemTempAlloc);
    dynamic_array<Quaternionf> values(kMemTempAlloc);
    dynamic_array<float> slopes(kMemTempAlloc);
    const uint32_t k = m_Times.m_NumItems;
    const bool bothHalves = uint64_t(m_Slopes.m_NumItems) == 8ull * k;
    // Counts come from the file: every key needs its 32-bit value, and the
    // times and slopes must count the same keys, before anything is sized by them.
    if (uint64_t(k) * 4 > m_Values.m_Data.size() || m_Values.m_NumItems != k ||
        !(bothHalves || uint64_t(m_Slopes.m_NumItems) == 4ull * k))
        return false;
    if (!m_Times.Unpack(times) || !m_Values.Unpack(values) || !m_Slopes.Unpack(slopes) || values.size() != k ||
        !(bothHalves || uint64_t(m_Slopes.m_NumItems) == 4ull * k))
        return false;
    uint64_t sum = 0;
    for (uint32_t i = 0; i < k; ++i)
    {
        sum += times[i];
        KeyframeTpl<Quaternionf> key;
        key.time = float(double(sum) * 0.01);
        key.value = values[i];
        const float* in = &slopes[size_t(i) * 4];
        const float* out = bothHalves ? &slopes[size_t(k + i) * 4] : in;
        key.inSlope = Quaternionf(in[0], in[1], in[2], in[3]);
        key.outSlope = Quaternionf(out[0], out[1], out[2], out[3]);
        curve.GetKeysForEditing().push_back(key);
    }
    curve.SetPreInfinity(m_PreInfinity);
    curve.SetPostInfinity(m_PostInfinity);
    return true;
}
