// Clips reach particle module settings by name through the animation
// module's custom binding: the clip builder's lookup, binding a curve to the
// system on a game object, writes and reads, and names that bind nothing.
#include <gtest/gtest.h>

#include "engine/animation/AnimationBindingCache.h"
#include "engine/animation/clips/GenericBinding.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticlePropertyBindings.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticlesModule.h"
#include "engine/platform-ios/ParticleAnimationBinding.h"

namespace
{
struct Fixture
{
    AnimationBindingCache cache;
    GameObject* go = nullptr;
    ParticleSystem* ps = nullptr;
    Fixture()
    {
        // The particle classes join the registry with the others.
        RegisterParticlesModule();
        if (TypeRegistry::FindByClassID(kClassID_Object) == nullptr)
            RegisterAllNativeClasses();
        if (TypeRegistry::FindByClassID(kClassID_ParticleSystem) == nullptr)
            RegisterParticleClasses();
        TypeRegistry::BuildRuntimeTypeIndices();
        cache.RegisterCustomBinding(&ParticleSystem::s_TypeRecord, kParticleSystemAnimationBinding,
                                    &GetParticleSystemAnimationBinding());
        go = CreateGameObject("Campfire", "Transform", "ParticleSystem", nullptr);
        ps = go->QueryComponent<ParticleSystem>();
    }
    ~Fixture() { DestroyObjectWithChecks(go); }
};
} // namespace

TEST(ParticleAnimationBinding, AClipCurveOnTheRateWritesTheSystemsEmission)
{
    Fixture f;
    ASSERT_NE(f.ps, nullptr);
    GenericBinding b;
    b.typeID = kClassID_ParticleSystem;
    ASSERT_TRUE(f.cache.GenerateCustomBinding(kClassID_ParticleSystem, "EmissionModule.rateOverTime.scalar", false, b));
    EXPECT_EQ(b.customType, kParticleSystemAnimationBinding);
    EXPECT_EQ(b.attribute, uint32_t(PropertyBindingKey("EmissionModule.rateOverTime.scalar")));
    BoundValue value;
    ASSERT_TRUE(f.cache.BindFloatValue(b, *f.go->GetTransformPtr(), value));
    SetBoundFloat(value, 25.0f);
    EXPECT_EQ(f.ps->GetModules().emission.rateOverTime.GetScalar(), 25.0f);
    EXPECT_EQ(GetBoundFloat(value), 25.0f);
    // A module switch through the same road: 0.0005 is off.
    GenericBinding on;
    on.typeID = kClassID_ParticleSystem;
    ASSERT_TRUE(f.cache.GenerateCustomBinding(kClassID_ParticleSystem, "TrailModule.enabled", false, on));
    BoundValue trail;
    ASSERT_TRUE(f.cache.BindFloatValue(on, *f.go->GetTransformPtr(), trail));
    SetBoundFloat(trail, -1.0f);
    EXPECT_TRUE(f.ps->GetModules().trail.enabled);
    SetBoundFloat(trail, 0.0005f);
    EXPECT_FALSE(f.ps->GetModules().trail.enabled);
}

TEST(ParticleAnimationBinding, NamesNoModulePublishedAndReferenceCurvesBindNothing)
{
    Fixture f;
    GenericBinding b;
    b.typeID = kClassID_ParticleSystem;
    EXPECT_FALSE(f.cache.GenerateCustomBinding(kClassID_ParticleSystem, "EmissionModule.noSuchThing", false, b));
    EXPECT_FALSE(f.cache.GenerateCustomBinding(kClassID_ParticleSystem, "EmissionModule.rateOverTime.scalar", true, b));
    // A curve whose attribute names no property resolves to nothing.
    b.customType = kParticleSystemAnimationBinding;
    b.attribute = uint32_t(PropertyBindingKey("LightsModule.nothing"));
    BoundValue value;
    EXPECT_FALSE(f.cache.BindFloatValue(b, *f.go->GetTransformPtr(), value));
}
