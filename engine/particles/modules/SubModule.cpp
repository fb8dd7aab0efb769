// Index: collecting the usable sub-emitters; the update's links; birth emission.
#include "engine/particles/modules/SubModule.h"

#include <algorithm>
#include <cmath>

#include "engine/objects/GameObject.h"
#include "engine/objects/Object.h"
#include "engine/particles/IntroSort.h"
#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSubEmitters.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemTypes.h"

namespace
{
ParticleSystem* Resolve(InstanceID id)
{
    return dynamic_object_cast<ParticleSystem>(InstanceIDToObject(id));
}
} // namespace

int32_t SubModule::CollectSubEmitters(dynamic_array<ParticleSystem*>& systems, dynamic_array<int32_t>* properties,
                                      int32_t& births, int32_t& collisions, int32_t& deaths) const
{
    // Every output is emptied before the enabled test, so a disabled module leaves nothing behind
    // from an earlier call.
    births = collisions = deaths = 0;
    systems.clear();
    if (properties)
        properties->clear();
    if (!enabled)
        return 0;
    // Keeps an entry with its resolved system, so that sorting moves two pointers and leaves the
    // order of subEmitters alone.
    struct Usable
    {
        const SubEmitterData* entry;
        ParticleSystem* system;
    };
    dynamic_array<Usable> usable(kMemTempAlloc);
    usable.reserve(subEmitters.size());
    for (const SubEmitterData& e : subEmitters)
    {
        ParticleSystem* ps = Resolve(e.emitter);
        GameObject* go = ps ? ps->GetGameObjectPtr() : nullptr;
        if (go && go->IsSelfActive())
            usable.push_back(Usable{&e, ps});
    }
    // The modules' own sort, given the count as its budget: its order among
    // repeated entries decides whose properties are kept.
    particle_sort::Sort(usable.begin(), usable.end(), ptrdiff_t(usable.size()),
                        [](const Usable& a, const Usable& b)
                        {
                            // Type comes first so that births, collisions and deaths each form one
                            // run; CollectSubEmittersForUpdate tells the kind from the position
                            // alone.
                            if (a.entry->type != b.entry->type)
                                return a.entry->type < b.entry->type;
                            return a.entry->emitter < b.entry->emitter;
                        });
    for (size_t k = 0; k < usable.size(); ++k)
    {
        const SubEmitterData& e = *usable[k].entry;
        // Sorting puts repeats side by side, so a look at the entry before is enough. Type and
        // emitter pairs (0, 7), (0, 7), (1, 7) give two systems, births 1 and collisions 1.
        if (k > 0 && usable[k - 1].entry->type == e.type && usable[k - 1].entry->emitter == e.emitter)
            continue;
        systems.push_back(usable[k].system);
        if (properties)
            properties->push_back(e.properties);
        if (e.type == 0)
            ++births;
        else if (e.type == 1)
            ++collisions;
        else
            ++deaths;
    }
    return int32_t(systems.size());
}

int32_t SubModule::SubEmitterCount() const
{
    // A legacy read whose fields were all null leaves one such empty entry. With two or more
    // entries, unresolved ones count too.
    if (subEmitters.size() == 1 && !Resolve(subEmitters[0].emitter))
        return 0;
    return int32_t(subEmitters.size());
}

bool SubModule::InheritsSize() const
{
    for (const SubEmitterData& e : subEmitters)
        if (e.properties & kSubEmitterInheritSize)
            return true;
    return false;
}

void CollectSubEmittersForUpdate(ParticleSystem& system, ParticleUpdateContext& context)
{
    context.subEmitters.clear();
    context.birthCount = context.collisionCount = context.deathCount = 0;
    dynamic_array<ParticleSystem*> systems(kMemTempAlloc);
    dynamic_array<int32_t> properties(kMemTempAlloc);
    const SubModule& sub = system.GetModules().sub;
    int32_t births = 0, collisions = 0, deaths = 0;
    sub.CollectSubEmitters(systems, &properties, births, collisions, deaths);
    for (size_t k = 0; k < systems.size(); ++k)
    {
        ParticleSystem* child = systems[k];
        // A system never feeds itself: it would append to the storage it walks.
        if (child == &system)
            continue;
        // The sub-emitter receives particles only from its spawner.
        ParticleSystemState& st = child->GetState();
        st.stopEmitting = 1;
        st.isSubEmitter = 1;
        st.neverProcedural = 1;
        context.subEmitters.push_back(SubEmitterLink{properties[k], child});
        // k runs through the full collected list, a skipped self included, so it is compared with
        // the collected totals and not with the context's counts. With births 2 and collisions 1,
        // k = 0 and 1 are births, 2 a collision, 3 a death.
        const int32_t kind = int32_t(k) < births ? 0 : int32_t(k) < births + collisions ? 1 : 2;
        (kind == 0 ? context.birthCount : kind == 1 ? context.collisionCount : context.deathCount) += 1;
    }
}

// Runs each birth link over the living particles of the range, handing each one to
// EmitSubEmitterFromParticle with a fresh EmissionState. The links and birthCount must already be
// in the context, as CollectSubEmittersForUpdate leaves them.
void SubModule::EmitBirth(ParticleSystem& system, size_t first, size_t end, const float dt[4]) const
{
    ParticleStorage& p = system.GetStorage();
    const ParticleUpdateContext& context = system.GetState().context;
    const int32_t births = context.birthCount;
    if (births == 0)
        return;
    // Has to come before the loop, which takes the accumulator columns from the storage.
    if (!p.Has(kParticleGroupSubEmitterAccumulator))
        p.Enable(kParticleGroupSubEmitterAccumulator);
    end = std::min(end, p.Count());
    const uint32_t S = system.GetState().emissionState.random.x;
    for (int32_t i = 0; i < births; ++i)
    {
        const SubEmitterLink& link = context.Links(kSubEmitterBirth)[i];
        const ParticleSystem& child = *link.system;
        const EmissionModule& childEmission = child.GetModules().emission;
        // The first two birth links have a column that carries the fraction from step to step;
        // from the third on the pointer is null and the fraction is worked out from the age.
        float* accumulator =
            i < 2 ? p.Get(i == 0 ? kParticleSubEmitterAccumulator0 : kParticleSubEmitterAccumulator1) : nullptr;
        for (size_t m = first; m < end; ++m)
        {
            const float t = p.Get(kParticleAgePercent)[m] * 0.01f;
            // The negated test drops a NaN age too, and a particle at exactly 100 percent.
            if (!(t >= 0.0f && t < 1.0f))
                continue;
            // Share of life divided by inverse lifetime gives the time lived: 50 percent with an
            // inverse of 0.25 is 0.5 / 0.25 = 2.
            const float age = t / p.Get(kParticleInvStartLifetime)[m];
            EmissionState emission;
            emission.random.Seed(S + p.Seeds()[m]);
            if (accumulator)
                emission.fraction = accumulator[m];
            else
            {
                // The total emitted since birth at the scalar rates replaces the stored fraction:
                // age 2 at a combined rate of 1.3 gives 2.6, so the fraction is 0.6.
                const float a =
                    age * (childEmission.rateOverTime.GetScalar() + childEmission.rateOverDistance.GetScalar());
                emission.fraction = a - std::floor(a);
            }
            // dt holds four lanes counted from `first`: with first = 8, row 13 takes dt[1].
            EmitSubEmitterFromParticle(system, emission, link, kSubEmitterBirth, i, m, age, t, dt[(m - first) % 4]);
            if (accumulator)
                accumulator[m] = emission.fraction;
        }
    }
}
