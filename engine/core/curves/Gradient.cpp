#include "engine/core/curves/Gradient.h"

#include <algorithm>

namespace
{
constexpr float kTimeScale = 1.0f / 65535.0f;
}

Gradient::Gradient()
{
    for (int i = 0; i < kMaxKeys; ++i)
    {
        m_Keys[i] = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
        m_ColorTimes[i] = 0;
        m_AlphaTimes[i] = 0;
    }
    m_Keys[0] = m_Keys[1] = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_ColorTimes[1] = 65535;
    m_AlphaTimes[1] = 65535;
    m_Mode = 0;
    m_NumColorKeys = 2;
    m_NumAlphaKeys = 2;
}

void Gradient::EnsureTwoColorKeys()
{
    if (m_NumColorKeys >= 2)
        return;
    m_Keys[1].r = m_Keys[0].r;
    m_Keys[1].g = m_Keys[0].g;
    m_Keys[1].b = m_Keys[0].b;
    m_ColorTimes[0] = 0;
    m_ColorTimes[1] = 65535;
    m_NumColorKeys = 2;
}

void Gradient::EnsureTwoAlphaKeys()
{
    if (m_NumAlphaKeys >= 2)
        return;
    m_Keys[1].a = m_Keys[0].a;
    m_AlphaTimes[0] = 0;
    m_AlphaTimes[1] = 65535;
    m_NumAlphaKeys = 2;
}

// Counts come from files: never index past the arrays.
int Gradient::GetColorKeyCount() const
{
    return std::min<int>(m_NumColorKeys, kMaxKeys);
}

int Gradient::GetAlphaKeyCount() const
{
    return std::min<int>(m_NumAlphaKeys, kMaxKeys);
}

namespace
{
// Blend of channel values between keys; before the first key its value, after the last key its value.
template <typename Get> float BlendKeys(const uint16_t* times, int count, float t, Get value)
{
    if (count <= 0)
        return 0.0f;
    if (t <= times[0] * kTimeScale)
        return value(0);
    for (int i = 1; i < count; ++i)
    {
        const float t1 = times[i] * kTimeScale;
        if (t <= t1)
        {
            const float t0 = times[i - 1] * kTimeScale;
            const float span = t1 - t0;
            const float f = span > 0.0f ? (t - t0) / span : 1.0f;
            return value(i - 1) + (value(i) - value(i - 1)) * f;
        }
    }
    return value(count - 1);
}

// Index of the first key at or after t; the last key when none is.
int FixedKey(const uint16_t* times, int count, float t)
{
    for (int i = 0; i < count; ++i)
        if (times[i] * kTimeScale >= t)
            return i;
    return count - 1;
}
} // namespace

ColorRGBAf Gradient::EvaluateBlend(float t) const
{
    const int nc = GetColorKeyCount(), na = GetAlphaKeyCount();
    ColorRGBAf c;
    c.r = BlendKeys(m_ColorTimes, nc, t, [this](int i) { return m_Keys[i].r; });
    c.g = BlendKeys(m_ColorTimes, nc, t, [this](int i) { return m_Keys[i].g; });
    c.b = BlendKeys(m_ColorTimes, nc, t, [this](int i) { return m_Keys[i].b; });
    c.a = BlendKeys(m_AlphaTimes, na, t, [this](int i) { return m_Keys[i].a; });
    return c;
}

ColorRGBAf Gradient::EvaluateFixed(float t) const
{
    const int nc = GetColorKeyCount(), na = GetAlphaKeyCount();
    ColorRGBAf c(0.0f, 0.0f, 0.0f, 0.0f);
    if (nc > 0)
    {
        const ColorRGBAf& k = m_Keys[FixedKey(m_ColorTimes, nc, t)];
        c.r = k.r;
        c.g = k.g;
        c.b = k.b;
    }
    if (na > 0)
        c.a = m_Keys[FixedKey(m_AlphaTimes, na, t)].a;
    return c;
}

ColorRGBAf Gradient::Evaluate(float time) const
{
    return IsBlend() ? EvaluateBlend(time) : EvaluateFixed(time);
}

void Gradient::Evaluate4Blend(const float times[4], ColorRGBAf out[4]) const
{
    for (int i = 0; i < 4; ++i)
        out[i] = EvaluateBlend(times[i]);
}

void Gradient::Evaluate4Fixed(const float times[4], ColorRGBAf out[4]) const
{
    for (int i = 0; i < 4; ++i)
        out[i] = EvaluateFixed(times[i]);
}

void Gradient::Evaluate4BlendBytes(const float times[4], ColorRGBA32 out[4]) const
{
    for (int i = 0; i < 4; ++i)
        out[i] = EvaluateBlend(times[i]).ToBytes();
}

void Gradient::Evaluate4FixedBytes(const float times[4], ColorRGBA32 out[4]) const
{
    for (int i = 0; i < 4; ++i)
        out[i] = EvaluateFixed(times[i]).ToBytes();
}

void Gradient::Evaluate4Bytes(const float times[4], ColorRGBA32 out[4]) const
{
    if (m_Mode != 0)
        Evaluate4FixedBytes(times, out);
    else
        Evaluate4BlendBytes(times, out);
}

// The colour-key and alpha-key times as floats, merged without duplicates and
// ascending, each lowered by one unit (1/65535) in fixed mode so that a lookup
// lands on the key's own colour; then a last time 1.0 (appended while there are
// at most 15 times, else replacing the 16th). Each time carries the gradient's
// 8-bit colour there, and 1 / (T_j - T_{j-1}) of the span ending at it (the
// first span starting at 0; an empty span gets 0 rather than infinity).
void Gradient::PrepareEvaluationTable(GradientEvaluationTable& table) const
{
    uint16_t raw[2 * kMaxKeys];
    int n = 0;
    for (int i = 0; i < GetColorKeyCount(); ++i)
        raw[n++] = m_ColorTimes[i];
    for (int i = 0; i < GetAlphaKeyCount(); ++i)
        raw[n++] = m_AlphaTimes[i];
    std::sort(raw, raw + n);
    n = static_cast<int>(std::unique(raw, raw + n) - raw);

    const bool fixed = m_Mode != 0;
    int count = 0;
    for (int i = 0; i < n; ++i)
        table.times[count++] = raw[i] * kTimeScale - (fixed ? kTimeScale : 0.0f);
    if (count < GradientEvaluationTable::kMaxTimes)
        table.times[count++] = 1.0f;
    else
        table.times[GradientEvaluationTable::kMaxTimes - 1] = 1.0f;
    table.count = count;

    for (int j = 0; j < count; j += 4)
    {
        float four[4];
        ColorRGBA32 colors[4];
        for (int k = 0; k < 4; ++k)
            four[k] = table.times[std::min(j + k, count - 1)];
        Evaluate4Bytes(four, colors);
        for (int k = 0; k < 4 && j + k < count; ++k)
            table.colors[j + k] = colors[k];
    }
    float previous = 0.0f;
    for (int j = 0; j < count; ++j)
    {
        const float span = table.times[j] - previous;
        table.reciprocalSpans[j] = span > 0.0f ? 1.0f / span : 0.0f;
        previous = table.times[j];
    }
    for (int j = count; j < GradientEvaluationTable::kMaxTimes; ++j)
    {
        table.times[j] = 1.0f;
        table.colors[j] = table.colors[count - 1];
        table.reciprocalSpans[j] = 0.0f;
    }
}
