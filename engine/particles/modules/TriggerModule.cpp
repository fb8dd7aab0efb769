// Index: settings; collider lookup; the step; property bindings.
#include "engine/particles/modules/TriggerModule.h"

#include <algorithm>
#include <vector>

#include "engine/core/registration/IParticlePhysics2D.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/objects/Component.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/Object.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemTypes.h"
#include "engine/particles/modules/CollisionModule.h"
#include "engine/particles/modules/ModuleSupport.h"

void TriggerModule::Reset()
{
    enabled = false;
    inside = kKill;
    outside = kIgnore;
    enter = kIgnore;
    exit = kIgnore;
    radiusScale = 1.0f;
}

void TriggerModule::CheckConsistency()
{
    // NaN fails the comparison and becomes 0.01, as do zero and negative values.
    radiusScale = radiusScale > 0.01f ? radiusScale : 0.01f;
}

namespace
{
// An age in percent just past the end of life. It is still distinct from 100 as a float, so tests
// for both > 100 and >= 100 hold.
constexpr float kKilled = 100.00001f;

// The first collider class on each shape's game object, 3D or 2D.
void CollectColliders(const InstanceID* shapes, std::vector<Collider*>& list3D, std::vector<Collider2D*>& list2D)
{
    // The classes are looked up by name at run time; when one is not found, the null test below
    // passes over that kind.
    const TypeRecord* collider3D = TypeRegistry::FindByName("Collider", false);
    const TypeRecord* collider2D = TypeRegistry::FindByName("Collider2D", false);
    for (int s = 0; s < TriggerModule::kShapeCount; ++s)
    {
        Orvex::Component* c = dynamic_object_cast<Orvex::Component>(InstanceIDToLoadedObject(shapes[s]));
        GameObject* go = c ? c->GetGameObjectPtr() : nullptr;
        if (!go)
            continue;
        for (size_t k = 0; k < go->GetComponentCount(); ++k)
        {
            Orvex::Component* other = go->GetComponentAtIndex(k);
            if (!other)
                continue;
            // The first collider of either kind ends the walk, so a shape adds at most one: an
            // object with a 2D collider listed before a 3D one goes to the 2D list.
            if (collider3D && other->IsDerivedFrom(collider3D))
            {
                if (list3D.size() < size_t(TriggerModule::kShapeCount))
                    list3D.push_back(reinterpret_cast<Collider*>(other)); // single inheritance: same address
                break;
            }
            if (collider2D && other->IsDerivedFrom(collider2D))
            {
                if (list2D.size() < size_t(TriggerModule::kShapeCount))
                    list2D.push_back(reinterpret_cast<Collider2D*>(other));
                break;
            }
        }
    }
}
} // namespace

// Tests the path each particle from `first` on took in this step against the colliders, then
// combines the answers with the flags of the step before to fill the index lists and to kill.
// Killing just raises the age: no row is removed here, so the listed indices still match their
// particles at the end.
void TriggerModule::Update(ParticleSystem& system, size_t first, float dt)
{
    ParticleStorage& p = system.GetStorage();
    ParticleUpdateContext& context = system.GetState().context;
    // Inside and outside are states, found anew in each call. Enter and exit are events: their
    // lists are not emptied here and this call adds to them.
    context.triggerLists[kTriggerListInside].clear();
    context.triggerLists[kTriggerListOutside].clear();
    const size_t count = p.Count();
    if (first >= count)
        return;
    if (inside == kIgnore && enter == kIgnore && outside == kIgnore && exit == kIgnore)
        return;
    // These actions need to know where the particle was before. Killing on enter does not, since
    // it is handled as killing whatever is inside.
    const bool wantPrevious = enter == kCallback || exit == kKill || exit == kCallback;
    if (wantPrevious && !p.Uses(kParticleGroupTriggerInside))
    {
        // A group that was present but out of use still holds old flags. Left in place, they would
        // make a particle seem to leave a collider it was not in at the last step.
        const bool had = p.Has(kParticleGroupTriggerInside);
        p.Enable(kParticleGroupTriggerInside);
        if (had)
            std::fill(p.Get(kParticleTriggerInside), p.Get(kParticleTriggerInside) + p.Rows(), 0.0f);
    }
    else if (!wantPrevious)
        p.SetUnused(kParticleGroupTriggerInside);
    float* previous = p.Uses(kParticleGroupTriggerInside) ? p.Get(kParticleTriggerInside) : nullptr;
    float* age = p.Get(kParticleAgePercent);

    std::vector<Collider*> list3D;
    std::vector<Collider2D*> list2D;
    CollectColliders(collisionShapes, list3D, list2D);
    if (list3D.empty() && list2D.empty())
    {
        // With no colliders left, every particle flagged as inside has just left, in rows before
        // `first` too. Clearing the flags afterwards makes this exit count once.
        if (previous)
        {
            for (size_t i = 0; i < count; ++i)
                if (previous[i] != 0.0f)
                {
                    if (exit == kCallback)
                        context.triggerLists[kTriggerListExit].push_back(uint32_t(i));
                    else if (exit == kKill)
                        age[i] = kKilled;
                }
            std::fill(previous, previous + p.Rows(), 0.0f);
        }
        return;
    }

    const size_t n = count - first;
    // Rounds up to whole groups of four: 10 particles take 3 groups, with 2 lanes to spare.
    const size_t groups = (n + 3) / 4;
    std::vector<ParticleQueryGroup> batch(groups);
    const bool local = system.GetSettings().moveWithTransform != kParticleSpaceWorld;
    const Matrix4x4f& l2w = system.GetState().emitterMatrix;
    for (size_t g = 0; g < groups; ++g)
        for (int l = 0; l < 4; ++l)
        {
            size_t i = first + g * 4 + size_t(l);
            int32_t index = int32_t(i);
            // A spare lane repeats its group's first particle so that it holds real numbers, and
            // its index is set to count, which is no particle. With first 0 and count 10, lane 2
            // of the last group copies row 8 and gets index 10.
            if (i >= count)
            {
                i = first + g * 4;
                index = int32_t(count);
            }
            Vector3f now(p.Get(kParticlePositionX)[i], p.Get(kParticlePositionY)[i], p.Get(kParticlePositionZ)[i]);
            const Vector3f v(p.Get(kParticleVelocityX)[i] + p.Get(kParticleAnimatedVelocityX)[i],
                             p.Get(kParticleVelocityY)[i] + p.Get(kParticleAnimatedVelocityY)[i],
                             p.Get(kParticleVelocityZ)[i] + p.Get(kParticleAnimatedVelocityZ)[i]);
            // The start is worked back from the velocity, animated part included. This has to
            // happen before the transform, while position and velocity are in the same space.
            Vector3f before = now - v * dt;
            if (local)
            {
                before = l2w.MultiplyPoint3(before);
                now = l2w.MultiplyPoint3(now);
            }
            ParticleQueryGroup& b = batch[g];
            b.index[l] = index;
            b.startX[l] = before.x;
            b.startY[l] = before.y;
            b.startZ[l] = before.z;
            b.endX[l] = now.x;
            b.endY[l] = now.y;
            b.endZ[l] = now.z;
            // Half the size is the radius: size 2 at scale 1 gives 1.
            b.radius[l] = radiusScale * 0.5f * ParticleCollisionSize(p, i);
            // Lanes read as outside unless a test writes 1, also when no physics interface is
            // present.
            b.result[l] = 0;
        }
    std::vector<int32_t> inside3D;
    if (!list3D.empty())
        if (IRaycast* raycast = GetRaycastInterface())
        {
            raycast->BatchParticleTriggerTest(batch.data(), groups, list3D.data(), list3D.size());
            // The 3D test writes every lane; keep its answers apart so the 2D test only adds.
            inside3D.resize(groups * 4);
            for (size_t g = 0; g < groups; ++g)
                for (int l = 0; l < 4; ++l)
                {
                    inside3D[g * 4 + size_t(l)] = batch[g].result[l];
                    batch[g].result[l] = 0;
                }
        }
    if (!list2D.empty())
        if (IParticlePhysics2D* physics = GetParticlePhysics2DInterface())
            physics->TestParticlesInColliders(batch.data(), groups, list2D.data(), list2D.size());

    // Entry k: (particle index << 1) | inside.
    std::vector<uint32_t> entries(n);
    for (size_t k = 0; k < n; ++k)
    {
        // Spare lanes are never read, since k stops at n. Particle k sits in lane k % 4 of group k
        // / 4: k = 6 is lane 2 of group 1.
        const bool in = batch[k / 4].result[k % 4] == 1 || (!inside3D.empty() && inside3D[k] == 1);
        // Row 5 inside is stored as 11: shifting right gives 5 back and the low bit says inside.
        entries[k] = (uint32_t(first + k) << 1) | (in ? 1u : 0u);
    }
    auto isIn = [](uint32_t e) { return (e & 1u) != 0; };
    // Without stored flags the answer is no.
    auto wasIn = [&](uint32_t e) { return previous && previous[e >> 1] != 0.0f; };
    if (inside == kCallback)
        for (uint32_t e : entries)
            if (isIn(e))
                context.triggerLists[kTriggerListInside].push_back(e >> 1);
    if (outside == kCallback)
        for (uint32_t e : entries)
            if (!isIn(e))
                context.triggerLists[kTriggerListOutside].push_back(e >> 1);
    if (enter == kCallback)
        for (uint32_t e : entries)
            if (isIn(e) && !wasIn(e))
                context.triggerLists[kTriggerListEnter].push_back(e >> 1);
    if (exit == kCallback)
        for (uint32_t e : entries)
            if (!isIn(e) && wasIn(e))
                context.triggerLists[kTriggerListExit].push_back(e >> 1);
    // Like the enter and exit lists, this reads the flags of the step before, so it must run ahead
    // of the loop that overwrites them.
    if (exit == kKill)
        for (uint32_t e : entries)
            if (!isIn(e) && wasIn(e))
                age[e >> 1] = kKilled;
    // Rows before `first` keep their flags, as they were not tested.
    if (wantPrevious && previous)
        for (uint32_t e : entries)
            previous[e >> 1] = isIn(e) ? 1.0f : 0.0f;
    // A particle that enters is inside, so one loop serves both settings. The lists are already
    // filled, so a killed particle is still reported to any callback.
    if (inside == kKill || enter == kKill)
        for (uint32_t e : entries)
            if (isIn(e))
                age[e >> 1] = kKilled;
    if (outside == kKill)
        for (uint32_t e : entries)
            if (!isIn(e))
                age[e >> 1] = kKilled;
}

// ---------------------------------------------------------------- bindings

void TriggerModulePropertyBindings::RegisterProperties(PropertyBindingTable& t)
{
    using namespace particle_bindings;
    int32_t i = 0;
    AddNamed(t, this, "TriggerModule.enabled", kParticlePropertyBool, i);
    AddNamed(t, this, "TriggerModule.radiusScale", kParticlePropertyFloat, i);
}

float TriggerModulePropertyBindings::GetPropertyValue(ParticleSystem& ps, int32_t index)
{
    const TriggerModule& m = ps.GetModules().trigger;
    if (index == 0)
        return m.enabled ? 1.0f : 0.0f;
    // Rows follow the registration order: 0 enabled, 1 radius scale; others read as 0.
    return index == 1 ? m.radiusScale : 0.0f;
}

void TriggerModulePropertyBindings::SetPropertyValue(ParticleSystem& ps, int32_t index, float value)
{
    // Unknown rows leave before the jobs are synchronised, which must come before the write.
    if (index < 0 || index > 1)
        return;
    ps.SyncJobs(true);
    TriggerModule& m = ps.GetModules().trigger;
    if (index == 0)
        m.enabled = particle_bindings::AsBool(value);
    else
        m.radiusScale = value;
}
