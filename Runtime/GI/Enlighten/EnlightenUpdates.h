#pragma once
// What the GI runtime hands the kit every frame, worked out from the engine's
// own state: the worker thread count, the lights' falloff table, the kit's
// light records and their keys, and the solve parameters.
#include <cstdint>
#include <vector>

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

class Light;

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
// A light's GI state: a hash of its type, placement (without scale; a
// directional light's position left out), range (the area range for area
// lights), spot angle, colour, intensity, bounce intensity, shadow type,
// colour temperature and the graphics settings' two lighting flags. Any
// change of these gives a new state, so the kit removes the light under its
// old key and adds it under the new one.
Hash128 GetLightGIStateHash(const SharedLightData& data, bool linearIntensity, bool colourTemperature);
// The light's key with the kit: its lightmapping mode word hashed on the GI state.
Hash128 GetGILightKey(const SharedLightData& data, bool linearIntensity, bool colourTemperature);
// The bake mask a light has for the GI bake of a kind (0 indirect only, 1
// mixed, 2 shadow-casting mixed): 0x20002 area or baked, the mixed
// masks 0x20001/0x20004/0x20008, 0x10001 real-time.
uint32_t GetLightGIBakeMask(const SharedLightData& data, int32_t kind);
// Appends the scene lights that are on, on active objects (and lit, when
// dark ones are skipped) whose mask - the GI bake mask for `kind` or the
// lightmapping mask - shares a bit with `bakeMask`; answers how many.
int32_t CollectGILights(std::vector<Light*>& out, uint32_t bakeMask, bool useGIBakeType, bool skipDark, int32_t kind);
inline int32_t CollectGILights(std::vector<Light*>& out, uint32_t bakeMask)
{
    return CollectGILights(out, bakeMask, false, true, 0);
}

// The solve parameters last sent; sends new ones when forced, when a value
// changed, or when nothing was sent yet. Answers whether it sent.
struct GISolveState
{
    Enlighten::SolveParameters sent;
    bool everSent = false;
};
bool UpdateSolveParameters(Enlighten::MultithreadCpuUpdateManager& kit, GISolveState& state, const GISettings* settings,
                           bool force);
