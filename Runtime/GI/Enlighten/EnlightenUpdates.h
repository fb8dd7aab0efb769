#pragma once
// What the GI runtime hands the kit every frame, worked out from the engine's
// own state: the worker thread count, the lights' falloff table, the kit's
// light records and their keys, and the solve parameters.
#include <cstdint>

#include "engine/core/hash/Hash128.h"
#include "platform/gikit/GIKit.h"

struct SharedLightData;
struct GISettings;

// truncate(processors x clamp(usage / 100, 0, 1)), at most the processors,
// and at least 1.
int32_t GetGIWorkerThreadCount(int32_t processors, float usagePercent);

// The 16-entry falloff table the kit reads local lights through: entries 0
// and 1 are 0, entry i from 2 to 14 the light falloff at d_i^2 (d_i the
// distances the kit samples), entry 15 is 1.
const float* GetInputLightFalloffTable();

struct GILightRecord
{
    bool send = false; // false for area lights and lights without bounce
    Enlighten::LightKind kind = Enlighten::kLightDirectional;
    Enlighten::Spotlight light; // the fields of its kind
};
// The kit's record of a light: its kind, colour (with the bounce intensity,
// turned to linear unless the lights' intensity already is), place,
// direction, range and cone. `linearIntensity`: the graphics settings' choice.
GILightRecord MakeGILightRecord(const SharedLightData& data, bool linearIntensity);
// The light's key with the kit: a hash of everything its record holds,
// chained with its lightmapping mode word; any change gives a new key.
Hash128 GetGILightKey(const SharedLightData& data, const GILightRecord& record);

// The solve parameters last sent; sends new ones when forced, when a value
// changed, or when nothing was sent yet. Answers whether it sent.
struct GISolveState
{
    Enlighten::SolveParameters sent;
    bool everSent = false;
};
bool UpdateSolveParameters(Enlighten::MultithreadCpuUpdateManager& kit, GISolveState& state, const GISettings* settings,
                           bool force);
