#pragma once
// Colour gradient: up to 8 colour keys and 8 alpha keys. The keys share one
// array of colours: the rgb of key i is colour key i, the alpha of key i is alpha
// key i. Times are 16-bit fractions (65535 = 1.0). Mode 0 blends between keys;
// any other mode is fixed (a time takes the first key at or after it).
#include <cstdint>

#include "engine/core/math/Color.h"

struct GradientEvaluationTable;

class Gradient
{
public:
    static constexpr int kMaxKeys = 8;

    // Two opaque white keys at times 0 and 65535, both counts 2, mode 0, rest 0.
    Gradient();

    // When a count is below 2 (after a read), key 1 copies key 0 (its rgb, or its
    // alpha only), the times become 0 and 65535 and the count 2.
    void EnsureTwoColorKeys();
    void EnsureTwoAlphaKeys();

    bool IsBlend() const { return m_Mode == 0; }

    // Float colour at one time in [0, 1] by the gradient's mode.
    ColorRGBAf Evaluate(float time) const;
    // 8-bit colour at one time (channels clamped, x255, +0.5, truncated).
    ColorRGBA32 EvaluateBytes(float time) const { return Evaluate(time).ToBytes(); }

    // Four times at once, as the particle code calls them.
    void Evaluate4Blend(const float times[4], ColorRGBAf out[4]) const;
    void Evaluate4Fixed(const float times[4], ColorRGBAf out[4]) const;
    void Evaluate4BlendBytes(const float times[4], ColorRGBA32 out[4]) const;
    void Evaluate4FixedBytes(const float times[4], ColorRGBA32 out[4]) const;
    void Evaluate4Bytes(const float times[4], ColorRGBA32 out[4]) const;

    // The key times as one sorted table with the colour at each (see the .cpp).
    void PrepareEvaluationTable(GradientEvaluationTable& table) const;

    int GetColorKeyCount() const;
    int GetAlphaKeyCount() const;

    // Stored fields, in stored order ("key0".."key7", "ctime0".., "atime0"..,
    // "m_Mode", "m_NumColorKeys", "m_NumAlphaKeys").
    ColorRGBAf m_Keys[kMaxKeys];
    uint16_t m_ColorTimes[kMaxKeys];
    uint16_t m_AlphaTimes[kMaxKeys];
    int32_t m_Mode;
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;

private:
    ColorRGBAf EvaluateBlend(float time) const;
    ColorRGBAf EvaluateFixed(float time) const;
};

// Sorted key times with the gradient's 8-bit colour at each and the reciprocal
// of each span, for evaluation by table lookup.
struct GradientEvaluationTable
{
    static constexpr int kMaxTimes = 16;
    float times[kMaxTimes];
    ColorRGBA32 colors[kMaxTimes];
    float reciprocalSpans[kMaxTimes];
    int count;
};
