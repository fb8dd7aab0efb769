#include "Runtime/GI/Enlighten/GIEnvironment.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GI/scene/LightmapSettings.h"
#include "Runtime/GI/scene/RenderSettings.h"
#include "engine/core/hash/SpookyHash.h"
#include "engine/core/math/Color.h"

namespace
{
constexpr uint32_t kEnvironmentHashConstant = 0x0C02D526u;

bool HasSkyboxMaterial(const RenderSettings& settings)
{
    return settings.m_AmbientMode == kAmbientSkybox && InstanceIDToObject(settings.m_SkyboxMaterial) != nullptr;
}

float ByteLinear(float v)
{
    const uint8_t byte = uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    return GammaToLinearSpace(float(byte) / 255.0f);
}

void FillFace(float* face, int32_t n, const ColorRGBAf& c)
{
    // Through 8 bits, as a drawn face would be, then linear; alpha 1.
    const float value[4] = {ByteLinear(c.r), ByteLinear(c.g), ByteLinear(c.b), 1.0f};
    for (int32_t i = 0; i < n * n; ++i)
        std::memcpy(face + size_t(i) * 4, value, sizeof value);
}

struct Hasher
{
    uint64_t a = 0, b = 0;
    void Add(const void* data, size_t n) { SpookyHash::Hash128(data, n, &a, &b); }
};
} // namespace

bool RenderGIEnvironment(const RenderSettings* settings, int32_t n, float* out)
{
    if (settings == nullptr || out == nullptr || n <= 0)
        return false;
    const size_t face = size_t(n) * size_t(n) * 4;
    if (settings->m_AmbientMode == kAmbientTrilight)
    {
        for (int i = 0; i < 6; ++i)
        {
            const ColorRGBAf& c = i == 2   ? settings->m_AmbientSkyColor
                                  : i == 3 ? settings->m_AmbientGroundColor
                                           : settings->m_AmbientEquatorColor;
            FillFace(out + size_t(i) * face, n, c);
        }
        return true;
    }
    if (HasSkyboxMaterial(*settings))
        return false;
    const ColorRGBAf sky = settings->m_AmbientSkyColor;
    const float value[4] = {GammaToLinearSpace(sky.r), GammaToLinearSpace(sky.g), GammaToLinearSpace(sky.b), sky.a};
    for (size_t i = 0; i < 6 * size_t(n) * size_t(n); ++i)
        std::memcpy(out + i * 4, value, sizeof value);
    return true;
}

Hash128 GetGIEnvironmentHash(const RenderSettings* settings)
{
    Hash128 none;
    if (settings == nullptr)
        return none;
    Hasher h;
    if (settings->m_AmbientMode == kAmbientTrilight)
        for (const ColorRGBAf& c :
             {settings->m_AmbientSkyColor, settings->m_AmbientEquatorColor, settings->m_AmbientGroundColor})
        {
            const ColorRGBAf linear = GammaToLinearSpace(c);
            h.Add(&linear, 16);
        }
    else if (!HasSkyboxMaterial(*settings))
    {
        const ColorRGBAf linear = GammaToLinearSpace(settings->m_AmbientSkyColor);
        if (linear.r != 0 || linear.g != 0 || linear.b != 0)
            h.Add(&linear, 16);
    }
    const int32_t mode = settings->m_AmbientMode;
    h.Add(&mode, 4);
    h.Add(&kEnvironmentHashConstant, 4);
    return Hash128(h.a, h.b);
}

bool IsGIEnvironmentRealtime(const GISettings& s)
{
    return s.m_EnableRealtimeLightmaps && (s.m_EnvironmentLightingMode == 0 || !s.m_EnableBakedLightmaps);
}
