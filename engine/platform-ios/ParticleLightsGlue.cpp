#include "engine/platform-ios/ParticleLightsGlue.h"

#include "Runtime/GI/lights/Light.h"
#include "Runtime/GI/lights/LightCulling.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/particles/ParticleManager.h"
#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"

namespace
{
bool ReadTemplate(int32_t id, ParticleLightTemplate& out)
{
    Light* light = id ? dynamic_object_cast<Light>(PPtrToObject(id)) : nullptr;
    if (!light)
        return false;
    const SharedLightData& d = light->GetSharedData();
    out.type = d.type;
    out.color = d.color;
    out.intensity = d.intensity;
    out.range = d.range;
    out.areaRange = d.areaRange;
    out.cullingMask = d.cullingMask;
    out.spotAngle = d.spotAngle;
    out.bakedOnly = GetLightBakeMode(d) == 2;
    return true;
}

// The light records handed to cameras. A record is filled again only once
// the pool is its sole holder, so a camera's list (or a render job) never
// sees it change.
dynamic_array<SharedLightData*>* s_Records = nullptr;

SharedLightData& TakeRecord(const SharedLightData& from)
{
    if (!s_Records)
        s_Records = new dynamic_array<SharedLightData*>(kMemParticles);
    for (SharedLightData* r : *s_Records)
        if (r->GetRefCount() == 1)
        {
            *r = from;
            return *r;
        }
    s_Records->push_back(from.Clone());
    return *s_Records->back();
}

void ReleaseRecords()
{
    if (!s_Records)
        return;
    for (SharedLightData* r : *s_Records)
        r->Release();
    delete s_Records;
    s_Records = nullptr;
}

void CullParticleLights(const LightCullingContext&, const LightCullingParameters& p, ActiveLights& extra,
                        int32_t& count, int32_t type)
{
    dynamic_array<const ParticleLightInstance*> visible(kMemTempAlloc);
    // A copy: finishing a system's job may change the manager's list.
    const dynamic_array<ParticleSystem*> systems(GetParticleManager().Systems(), kMemTempAlloc);
    for (ParticleSystem* ps : systems)
    {
        const LightsModule& lights = ps->GetModules().lights;
        if (!lights.enabled || lights.ActiveLightCount() == 0)
            continue;
        GameObject* go = ps->GetGameObjectPtr();
        auto* renderer = go ? go->QueryComponent<ParticleSystemRenderer>() : nullptr;
        if (!renderer || !renderer->GetEnabled())
            continue;
        Light* light = dynamic_object_cast<Light>(PPtrToObject(lights.TemplateLightID()));
        // A template that cannot light this camera's layers (baked only,
        // another culling mask, too dim, or of no effect) gives no lights.
        if (!light || !IsLightActiveForCamera(light->GetSharedData(), p.cullingMask))
            continue;
        ps->SyncJobs(false);
        visible.clear();
        lights.GatherLights(type, p.cullingMask, visible, p.cullingPlanes, p.cullingPlaneCount);
        for (const ParticleLightInstance* L : visible)
        {
            // A copy of the template (its shadow settings included, taken
            // afresh every culling) with the particle's place, colour,
            // intensity and range.
            SharedLightData& d = TakeRecord(light->GetSharedData());
            d.lightInstanceID = 0;
            d.type = L->type;
            d.color = L->color;
            d.intensity = L->intensity;
            d.range = L->range;
            d.cullingMask = L->cullingMask;
            d.spotAngle = L->spotAngle;
            d.SyncTransform(L->localToWorld, L->worldToLocal);
            d.Precompute();
            AddVisibleLocalLight(p, d, extra, count);
        }
    }
}
} // namespace

void RegisterParticleLightsWithLighting()
{
    SetParticleLightTemplateHook(&ReadTemplate);
    RegisterLightCullingHook(&CullParticleLights, &ReleaseRecords);
}
