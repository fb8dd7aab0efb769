#include "Runtime/GI/Enlighten/EnlightenUpdates.h"

#include <cmath>

#include "Runtime/GI/lights/SharedLightData.h"
#include "Runtime/GI/scene/LightmapSettings.h"
#include "engine/core/hash/SpookyHash.h"
#include "engine/core/math/Color.h"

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

Hash128 GetGILightKey(const SharedLightData& data, const GILightRecord& record)
{
    struct
    {
        int32_t kind;
        float colour[4], position[3], direction[3], range, outer, inner;
    } state;
    std::memset(&state, 0, sizeof(state));
    state.kind = record.kind;
    for (int i = 0; i < 4; ++i)
        state.colour[i] = record.light.colour[i];
    for (int i = 0; i < 3; ++i)
    {
        state.position[i] = record.light.position[i];
        state.direction[i] = record.light.direction[i];
    }
    state.range = record.light.range;
    state.outer = record.light.outerAngle;
    state.inner = record.light.innerAngle;
    Hash128 h = SpookyHash128(&state, sizeof(state));
    const int32_t mode = data.GetLightmappingMask();
    SpookyHash::Hash128(&mode, sizeof(mode), &h.hashData.u64[0], &h.hashData.u64[1]);
    return h;
}

bool UpdateSolveParameters(Enlighten::MultithreadCpuUpdateManager& kit, GISolveState& state, const GISettings* settings,
                           bool force)
{
    const float bounce = settings ? settings->m_BounceScale : 1.0f;
    const float indirect = settings ? settings->m_IndirectOutputScale : 1.0f;
    const float threshold = settings ? settings->m_TemporalCoherenceThreshold : 1.0f;
    Enlighten::SolveParameters& s = state.sent;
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
    s.flags = uint8_t(0x3C & ~0x40);
    state.everSent = true;
    kit.SetSolveParameters(s);
    kit.SetAllUpdateCounters(-1);
    return true;
}
