// The solve's building blocks and the systems' output writing.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gikit/GIKit.h"

namespace Enlighten
{
// The starts form a prefix table: texel t owns entries texelStart[t] up to but not including
// texelStart[t + 1]. Starts {0, 2, 3} for a 2 x 1 output give texel 0 entries 0 and 1 and texel 1
// entry 2, so there must be exactly 3 entries. A 0 x 0 output passes with the single start 0 and
// no entries. SolveSystem indexes with these values unchecked, which is why AddSystem asks first.
bool RadSystemCore::IsValid(size_t pointCount) const
{
    if (outputWidth < 0 || outputHeight < 0)
        return false;
    const size_t texels = size_t(outputWidth) * size_t(outputHeight);
    if (texelStart.size() != texels + 1 || texelStart[0] != 0 || size_t(texelStart[texels]) != entries.size())
        return false;
    // With the first start 0 and the last equal to the entry count, rising starts keep every range
    // inside the entries.
    for (size_t t = 0; t < texels; ++t)
        if (texelStart[t] > texelStart[t + 1])
            return false;
    for (const PointWeight& e : entries)
        if (e.point < 0 || size_t(e.point) >= pointCount || !std::isfinite(e.weight))
            return false;
    return true;
}

// Follows the same prefix table rule per probe, and also wants six environment weights for each
// probe, one per cube face.
bool RadProbeSetCore::IsValid(size_t pointCount) const
{
    if (probeCount < 0 || probeStart.size() != size_t(probeCount) + 1 || probeStart[0] != 0 ||
        size_t(probeStart[size_t(probeCount)]) != entries.size() || environmentWeights.size() != size_t(probeCount) * 6)
        return false;
    for (int32_t p = 0; p < probeCount; ++p)
        if (probeStart[size_t(p)] > probeStart[size_t(p) + 1])
            return false;
    for (const PointWeight& e : entries)
        if (e.point < 0 || size_t(e.point) >= pointCount || !std::isfinite(e.weight))
            return false;
    return true;
}

// The step runs before the stop flag is looked at, so a task that is already stopped still does
// one step. A step returning false ends the task.
void RunTaskToEnd(Task& task)
{
    if (task.step == nullptr)
        return;
    while (task.step(task.data) && !(task.stop && task.stop->load(std::memory_order_acquire)))
    {
    }
}

// x is the squared distance over the squared range. The table is spaced by 15 / (1 + 14x), so
// entry 15 lies at the light and entry 1 at the range. For x = 0.5 the position is 15 / 8 = 1.875,
// which blends 0.125 of entry 1 with 0.875 of entry 2.
float SampleFalloff(const float table[16], float x)
{
    // Written as a negated comparison so that a NaN also gives 0 and never reaches the conversion
    // to an index.
    if (!(x < 1.0f))
        return 0.0f;
    x = std::max(x, 0.0f);
    const float position = 15.0f / (1.0f + 14.0f * x);
    const int i = std::min(15, int(position));
    const float f = position - float(i);
    // At x = 0 the index is already 15, so the second entry is held at 15 to stay inside the
    // table.
    return table[i] * (1.0f - f) + table[std::min(i + 1, 15)] * f;
}

// Both angles are full cone angles in radians, hence the halving. The fade is linear in the
// cosine: with an outer angle of 90 degrees and an inner angle of 0 the cosines are 0.707 and 1,
// so a cosine of 0.854 gives about 0.5.
float SpotConeFactor(float cosToPoint, float outerAngle, float innerAngle)
{
    const float cosOuter = std::cos(outerAngle * 0.5f), cosInner = std::cos(innerAngle * 0.5f);
    // An inner cone as wide as the outer one or wider leaves no band to fade over; a hard edge
    // avoids dividing by zero or by a negative width.
    if (cosInner <= cosOuter)
        return cosToPoint >= cosOuter ? 1.0f : 0.0f;
    return std::clamp((cosToPoint - cosOuter) / (cosInner - cosOuter), 0.0f, 1.0f);
}

// Reads the nearest texel of a cube map of six square faces, four floats a texel, in the order +X,
// -X, +Y, -Y, +Z, -Z. The axis of largest magnitude picks the face, X winning ties and then Y. The
// direction need not be unit length, since the other two components are divided by the largest.
void SampleEnvironment(const float* values, int32_t resolution, const float n[3], float out[3])
{
    out[0] = out[1] = out[2] = 0.0f;
    if (values == nullptr || resolution <= 0)
        return;
    const float ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
    int face;
    float sc, tc, ma;
    if (ax >= ay && ax >= az)
    {
        face = n[0] >= 0 ? 0 : 1;
        ma = ax;
        sc = n[0] >= 0 ? -n[2] : n[2];
        tc = -n[1];
    }
    else if (ay >= az)
    {
        face = n[1] >= 0 ? 2 : 3;
        ma = ay;
        sc = n[0];
        tc = n[1] >= 0 ? n[2] : -n[2];
    }
    else
    {
        face = n[2] >= 0 ? 4 : 5;
        ma = az;
        sc = n[2] >= 0 ? n[0] : -n[0];
        tc = -n[1];
    }
    // A zero or damaged direction (not a number) has no face to read.
    if (!(ma > 0.0f))
        return;
    const float s = (sc / ma + 1.0f) * 0.5f, t = (tc / ma + 1.0f) * 0.5f;
    if (!std::isfinite(s) || !std::isfinite(t))
        return;
    // A coordinate of exactly 1 would land one past the last texel, so it is clamped back. For
    // direction (0, 0, 1) at resolution 4 the face is 4 and row and column are 2, which puts the
    // texel at float ((4 x 4 + 2) x 4 + 2) x 4 = 296.
    const int col = std::clamp(int(s * float(resolution)), 0, resolution - 1);
    const int row = std::clamp(int(t * float(resolution)), 0, resolution - 1);
    const float* v =
        values + ((size_t(face) * size_t(resolution) + size_t(row)) * size_t(resolution) + size_t(col)) * 4;
    out[0] = v[0];
    out[1] = v[1];
    out[2] = v[2];
}

// Red takes the low 9 bits, then green, then blue, with the exponent in the top 5. Negative and
// non-finite channels are stored as 0, infinity included.
uint32_t EncodeRGB9E5(const float rgb[3])
{
    // 9-bit mantissas under one 5-bit exponent biased by 15.
    const float largest = 65408.0f; // (511 / 512) x 2^16
    float c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = std::isfinite(rgb[i]) ? std::clamp(rgb[i], 0.0f, largest) : 0.0f;
    const float maxc = std::max({c[0], c[1], c[2]});
    // The floor of 1e-30 keeps log2 away from zero, and the lower limit of -16 makes the smallest
    // stored exponent 0. A largest channel of 1.0 gives exponent 16 and scale 1/256, so its
    // mantissa is 256.
    int exponent = std::max(-16, int(std::floor(std::log2(std::max(maxc, 1e-30f))))) + 1 + 15;
    double scale = std::ldexp(1.0, exponent - 15 - 9);
    // Rounding can carry the largest mantissa to 512, which 9 bits cannot hold. 0.9995 at scale
    // 1/512 rounds to 512, so the exponent goes up by one and the mantissa becomes 256 at scale
    // 1/256.
    if (int(std::floor(maxc / scale + 0.5)) == 512)
    {
        ++exponent;
        scale *= 2.0;
    }
    uint32_t out = uint32_t(exponent) << 27;
    for (int i = 0; i < 3; ++i)
        out |= uint32_t(std::min(511.0, std::floor(c[i] / scale + 0.5))) << (9 * i);
    return out;
}

void DecodeRGB9E5(uint32_t packed, float rgb[3])
{
    const int exponent = int(packed >> 27);
    const double scale = std::ldexp(1.0, exponent - 15 - 9);
    for (int i = 0; i < 3; ++i)
        rgb[i] = float(double((packed >> (9 * i)) & 511u) * scale);
}

// Colour is stored relative to a shared multiplier in alpha, over the range 0 to 5. For (2.5, 1,
// 0) alpha is ceil(127.5) = 128 and the channels become 254, 102 and 0; a reader gets colour back
// as rgb x alpha x 5 with all bytes taken as 0 to 1.
void EncodeRGBM(const float rgb[3], uint8_t out[4])
{
    float c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = std::isfinite(rgb[i]) ? std::clamp(rgb[i], 0.0f, 5.0f) : 0.0f;
    const float m = std::max({c[0], c[1], c[2]}) / 5.0f;
    // Rounding up keeps the largest channel at or below 255 after the division, and the minimum of
    // 1 keeps black from dividing by zero.
    const int alpha = std::clamp(int(std::ceil(m * 255.0f)), 1, 255);
    const float a = float(alpha) / 255.0f;
    for (int i = 0; i < 3; ++i)
        out[i] = uint8_t(std::clamp(int(std::lround(c[i] / (5.0f * a) * 255.0f)), 0, 255));
    out[3] = uint8_t(alpha);
}

// The nine real spherical harmonics of bands 0 to 2. The direction must be unit length, because
// out[6] uses 3z² - 1 in place of the general form. SolveProbeSet stores its coefficients in this
// order.
void HarmonicsBasis(const float d[3], float out[9])
{
    const float x = d[0], y = d[1], z = d[2];
    out[0] = 0.282095f;
    out[1] = 0.488603f * y;
    out[2] = 0.488603f * z;
    out[3] = 0.488603f * x;
    out[4] = 1.092548f * x * y;
    out[5] = 1.092548f * y * z;
    out[6] = 0.315392f * (3.0f * z * z - 1.0f);
    out[7] = 1.092548f * x * z;
    out[8] = 0.546274f * (x * x - y * y);
}

// Maps each component from -1..1 to 0..255, so 0 becomes 128, and the length from 0..1 to 0..255.
// Non-finite values count as 0.
void EncodeDirectionality(const float direction[3], float length, uint8_t out[4])
{
    for (int i = 0; i < 3; ++i)
    {
        const float v = std::isfinite(direction[i]) ? std::clamp(direction[i], -1.0f, 1.0f) : 0.0f;
        out[i] = uint8_t(std::lround((v * 0.5f + 0.5f) * 255.0f));
    }
    const float l = std::isfinite(length) ? std::clamp(length, 0.0f, 1.0f) : 0.0f;
    out[3] = uint8_t(std::lround(l * 255.0f));
}

// Keeps the pointer itself, so the workspace must outlive the system: its points are read at each
// solve.
CpuSystem::CpuSystem(const InputWorkspace* workspace, const void*)
{
    m_Workspace = workspace;
}

bool CpuSystem::WriteOutputs(float temporalThreshold)
{
    return m_Space && WriteSolutionSpace(*m_Space, temporalThreshold);
}

// Encodes changed texels into the mapped textures and returns whether any was written. It returns
// false before touching anything when the irradiance texture has no updater or address, or when
// its rows are too short.
bool CpuSystem::WriteSolutionSpace(SystemSolutionSpace& space, float temporalThreshold)
{
    IGpuTextureUpdater* updater = space.GetIrradiance() ? space.GetIrradiance()->GetTextureUpdater() : nullptr;
    const RadSystemCore* core = space.GetCore();
    if (updater == nullptr || core == nullptr)
        return false;
    auto* base = static_cast<uint8_t*>(updater->GetTexelAddress());
    const int32_t rowBytes = updater->GetRowBytes();
    if (base == nullptr || rowBytes < core->outputWidth * 4)
        return false;
    const bool rgb9e5 = updater->IsFormat(kTextureFormatRGB9E5);
    // The directions go beside the irradiance when they were solved.
    IGpuTextureUpdater* directional = space.GetDirectional() ? space.GetDirectional()->GetTextureUpdater() : nullptr;
    uint8_t* dirBase = directional ? static_cast<uint8_t*>(directional->GetTexelAddress()) : nullptr;
    const int32_t dirRowBytes = directional ? directional->GetRowBytes() : 0;
    std::vector<float>& solved = space.Solved();
    std::vector<float>& written = space.Written();
    const size_t texels = size_t(core->outputWidth) * size_t(core->outputHeight);
    // A new or resized output has no record of what the texture holds, so all its texels are
    // written, as they are on a full update.
    const bool everything = fullUpdate || written.size() != texels * 3;
    if (written.size() != texels * 3)
        written.assign(texels * 3, 0.0f);
    // The threshold is in steps of 1/256: a value of 1 lets through changes above about 0.0039.
    const float least = temporalThreshold / 256.0f;
    bool wrote = false, wroteDirections = false;
    updater->BeginUpdate();
    for (size_t t = 0; t < texels && solved.size() >= texels * 3; ++t)
    {
        const float* c = &solved[t * 3];
        float* w = &written[t * 3];
        // The comparison is with the value last written, not the one last solved, so slow drift
        // adds up. With a threshold of 1 and steps of 0.002 the first is skipped and the second,
        // now 0.004 away, is written.
        const float change = std::max({std::fabs(c[0] - w[0]), std::fabs(c[1] - w[1]), std::fabs(c[2] - w[2])});
        if (!everything && !(change > least))
            continue;
        // Rows are stepped by the texture's own row size, which may exceed four bytes times the
        // width.
        uint8_t* texel =
            base + size_t(rowBytes) * (t / size_t(core->outputWidth)) + 4 * (t % size_t(core->outputWidth));
        if (rgb9e5)
        {
            const uint32_t packed = EncodeRGB9E5(c);
            std::memcpy(texel, &packed, 4);
        }
        else
            EncodeRGBM(c, texel);
        w[0] = c[0];
        w[1] = c[1];
        w[2] = c[2];
        wrote = true;
        const std::vector<float>& directions = space.SolvedDirections();
        if (dirBase && dirRowBytes >= core->outputWidth * 4 && directions.size() >= texels * 4)
        {
            EncodeDirectionality(&directions[t * 4], directions[t * 4 + 3],
                                 dirBase + size_t(dirRowBytes) * (t / size_t(core->outputWidth)) +
                                     4 * (t % size_t(core->outputWidth)));
            wroteDirections = true;
        }
    }
    updater->EndUpdate();
    if (wrote)
        space.SetHasOutput();
    if (wroteDirections)
        space.SetHasDirectionalOutput();
    return wrote;
}
} // namespace Enlighten
