/*
 * Turns engine light data and GI settings into the values the GI kit takes. A light becomes a
 * record of plain numbers plus a 128-bit key, and the key is a chain of hashes, so lights with
 * equal inputs get equal keys. Choosing lights goes through bit masks, taken either from the bake
 * kind or from the light's own lightmapping mask. The falloff table, built on first use, is the
 * one thing kept here between calls; the solve parameters last sent live in the caller's
 * GISolveState.
 */
#include "Runtime/GI/Enlighten/EnlightenUpdates.h"

#include <cmath>

#include "Runtime/GI/lights/Light.h"
#include "Runtime/GI/lights/SharedLightData.h"
#include "Runtime/GI/meta/GIDigests.h"
#include "Runtime/GI/scene/LightmapSettings.h"
#include "engine/core/hash/SpookyHash.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Matrix4x4.h"

// 8 processors at 50 percent give 4, and 6 at 40 percent give 2, since the cast drops the fraction
// of 2.4. Usage of 0 percent, or a processor count of 0, still gives 1.
int32_t GetGIWorkerThreadCount(int32_t processors, float usagePercent)
{
    float usage = usagePercent / 100.0f;
    usage = usage < 0.0f ? 0.0f : (usage > 1.0f ? 1.0f : usage);
    int32_t n = int32_t(float(processors) * usage);
    n = n < processors ? n : processors;
    return n > 1 ? n : 1;
}

const float* GetInputLightFalloffTable()
{
    // d_i^2 = (15 - i) / (14 i): the squared distances over the range at
    // which the kit reads entry i.
    static const float kDistances[13] = {0.68138516f, 0.5345225f,  0.44320264f, 0.37796447f, 0.32732683f,
                                         0.2857143f,  0.25f,       0.2182179f,  0.18898223f, 0.1611646f,
                                         0.13363062f, 0.10482848f, 0.071428575f};
    // A local static, so the constructor runs once, on the first call, and the returned pointer
    // stays good for the rest of the program. Light records keep this pointer rather than a copy
    // of the values.
    static const struct Table
    {
        float values[16];
        Table()
        {
            values[0] = values[1] = 0.0f;
            for (int i = 2; i <= 14; ++i)
                values[i] = LightAttenuation(kDistances[i - 2] * kDistances[i - 2]);
            values[15] = 1.0f;
        }
    } table;
    return table.values;
}

GILightRecord MakeGILightRecord(const SharedLightData& data, bool linearIntensity)
{
    GILightRecord r;
    // Exactly zero bounce leaves the record at its defaults with send false, so callers must look
    // at send before they use the light's fields.
    if (data.bounceIntensity == 0.0f)
        return r;
    switch (data.type)
    {
    case kLightSpot:
        r.kind = Enlighten::kLightSpot;
        break;
    case kLightPoint:
        r.kind = Enlighten::kLightPoint;
        break;
    case kLightDirectional:
        r.kind = Enlighten::kLightDirectional;
        break;
    default:
        return r;
    }
    r.send = true;
    const float b = data.bounceIntensity;
    // With linear intensity just the colour goes through the curve and the intensity scales the
    // result. Otherwise the whole product does: white at intensity 0.5 and bounce 1 gives 0.5 on
    // the first path and GammaToLinearSpace(0.5) on the second.
    if (linearIntensity)
    {
        const ColorRGBAf c = GammaToLinearSpace(data.color);
        r.light.colour[0] = c.r * data.intensity * b;
        r.light.colour[1] = c.g * data.intensity * b;
        r.light.colour[2] = c.b * data.intensity * b;
    }
    else
    {
        r.light.colour[0] = GammaToLinearSpace(data.intensity * data.color.r * b);
        r.light.colour[1] = GammaToLinearSpace(data.intensity * data.color.g * b);
        r.light.colour[2] = GammaToLinearSpace(data.intensity * data.color.b * b);
    }
    // The fourth component is the plain product on both paths, never converted.
    r.light.colour[3] = data.intensity * data.color.a * b;
    const Vector3f position = data.localToWorld.GetPosition();
    const Vector4f forward = data.localToWorld.GetColumn(2);
    r.light.position[0] = position.x;
    r.light.position[1] = position.y;
    r.light.position[2] = position.z;
    r.light.position[3] = 1.0f;
    if (r.kind != Enlighten::kLightPoint)
    {
        r.light.direction[0] = forward.x;
        r.light.direction[1] = forward.y;
        r.light.direction[2] = forward.z;
    }
    else
        r.light.direction[0] = r.light.direction[1] = r.light.direction[2] = 0.0f;
    r.light.range = data.range;
    const float outer = data.spotAngle * 3.14159265f / 180.0f;
    r.light.outerAngle = outer;
    // The inner cone scales the tangent of the half angle, not the angle itself. A spot angle of
    // 90 degrees has a half tangent of 1, so the inner angle is 2 atan(0.71875), about 1.246
    // radians or 71.4 degrees.
    r.light.innerAngle = 2.0f * std::atan(0.71875f * std::tan(outer * 0.5f));
    // The GI runtime's table the light refers to; a light made before the
    // runtime started reads the same values from the shared curve.
    if (r.kind == Enlighten::kLightDirectional)
        r.light.falloffTable = nullptr;
    else
        r.light.falloffTable =
            data.m_GIInput.falloffTable ? GetLightFalloffTableData(data.m_GIInput) : GetInputLightFalloffTable();
    return r;
}

Hash128 GetLightGIStateHash(const SharedLightData& data, bool linearIntensity, bool colourTemperature)
{
    // Each piece is appended to the running pair of seeds, from (0, 0).
    Hash128 h(0, 0);
    auto append = [&h](const void* bytes, size_t size) { h = AppendToDigest(h, bytes, size); };
    // Widened to a fixed four bytes, as the shadow type is below, so that the hashed size does not
    // depend on the enum's own type.
    const int32_t type = data.type;
    append(&type, 4);
    Matrix4x4f place = data.worldToLocal;
    if (data.type == kLightDirectional)
    {
        // A directional light lights the same wherever it stands.
        place[12] = 0.0f;
        place[13] = 0.0f;
        place[14] = 0.0f;
        place[15] = 1.0f;
    }
    const Hash128 placeDigest = DigestMatrix4x4(place);
    append(&placeDigest, 16);
    const float range = data.type == kLightArea ? data.areaRange : data.range;
    append(&range, 4);
    append(&data.spotAngle, 4);
    const float colour[4] = {data.color.r, data.color.g, data.color.b, data.color.a};
    append(colour, 16);
    append(&data.intensity, 4);
    append(&data.bounceIntensity, 4);
    const int32_t shadows = data.shadows.type;
    append(&shadows, 4);
    append(&data.colorTemperature, 4);
    const uint8_t linear = linearIntensity ? 1 : 0, temperature = colourTemperature ? 1 : 0;
    append(&linear, 1);
    append(&temperature, 1);
    // These zero bytes are part of the hash. Each append seeds the next, so leaving them out,
    // joining the three calls or moving any append gives every light a different key.
    const uint8_t zeros[8] = {};
    append(zeros, 4);
    append(zeros, 4);
    append(zeros, 8);
    return h;
}

// The mode word goes on last, over the finished state hash, so a change of lightmapping mode alone
// also gives a new key.
Hash128 GetGILightKey(const SharedLightData& data, bool linearIntensity, bool colourTemperature)
{
    const int32_t mode = data.GetLightmappingMask();
    return AppendToDigest(GetLightGIStateHash(data, linearIntensity, colourTemperature), &mode, sizeof(mode));
}

// Area lights are settled first, whatever their lightmapping value. For kind 2 a mixed light
// without shadows falls back to 0x20001, the mask of kind 0. The masks overlap: 0x10001 and
// 0x20001 share bit 1, so a bake mask of 1 takes both, while 0x20000 takes area, baked and mixed
// lights but no real-time ones.
uint32_t GetLightGIBakeMask(const SharedLightData& data, int32_t kind)
{
    if (data.type == kLightArea)
        return 0x20002u;
    if (data.lightmapping == 1)
    {
        switch (kind)
        {
        case 2:
            return data.shadows.type != 0 ? 0x20008u : 0x20001u;
        case 1:
            return 0x20004u;
        case 0:
            return 0x20001u;
        default:
            return 0x10001u;
        }
    }
    if (data.lightmapping == 2)
        return 0x20002u;
    return 0x10001u;
}

// Nothing clears `out`, so several calls can gather into one list; the answer counts this call's
// lights alone. `kind` matters only with useGIBakeType.
int32_t CollectGILights(std::vector<Light*>& out, uint32_t bakeMask, bool useGIBakeType, bool skipDark, int32_t kind)
{
    int32_t added = 0;
    for (Light* light : GetLightManager().GetLights())
    {
        // Scene lights only, switched on, on an active object.
        if (light == nullptr || light->IsPersistent() || !light->GetEnabled() || !light->IsActive())
            continue;
        const SharedLightData& data = light->GetSharedData();
        if (skipDark && data.intensity <= 0.0f)
            continue;
        const uint32_t mask = useGIBakeType ? GetLightGIBakeMask(data, kind) : uint32_t(data.GetLightmappingMask());
        if ((mask & bakeMask) == 0)
            continue;
        out.push_back(light);
        ++added;
    }
    return added;
}

bool UpdateSolveParameters(Enlighten::MultithreadCpuUpdateManager& kit, GISolveState& state, const GISettings* settings,
                           bool force)
{
    const float bounce = settings ? settings->m_BounceScale : 1.0f;
    const float indirect = settings ? settings->m_IndirectOutputScale : 1.0f;
    const float threshold = settings ? settings->m_TemporalCoherenceThreshold : 1.0f;
    Enlighten::SolveParameters& s = state.sent;
    // Values are compared exactly with the last ones sent. The flag and version tests also force a
    // new send if the stored block no longer holds what this function writes. The fifth and sixth
    // values are constants, so they need no test.
    if (!force && state.everSent && s.bounceScale == bounce && s.indirectOutputScale == indirect &&
        s.temporalCoherenceThreshold == threshold && (s.flags & 0x40) == 0 && s.version == 2)
        return false;
    s.version = 2;
    s.indirectOutputScale = indirect;
    s.bounceScale = bounce;
    s.temporalCoherenceThreshold = threshold;
    s.fifth = 0.2f;
    s.sixth = 1.0f;
    s.reserved = 0;
    // Works out to 0x3C with bit 0x40 clear, which is what lets the next call with equal settings
    // return early.
    s.flags = uint8_t(0x3C & ~0x40);
    state.everSent = true;
    kit.SetSolveParameters(s);
    // Reached only after a send; a call that finds nothing changed leaves the kit's counters
    // alone.
    kit.SetAllUpdateCounters(-1);
    return true;
}
