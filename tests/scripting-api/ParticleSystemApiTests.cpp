// Scripts stop particle systems: with or without the children's systems,
// clearing or letting the living particles run out; a destroyed system
// raises the null reference and nothing changes.
#include <gtest/gtest.h>

#include "Runtime/Nova/objects/ScriptingDestroy.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "System/Exception.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemScriptCalls.h"
#include "engine/particles/ParticlesModule.h"
#include "particles/ParticleSystem.h"
#include "zaltro/exception.h"

namespace
{
// Turns what a script call raises into its class name, so a test can compare it with a plain
// string. Only managed exceptions are caught; one of another type passes on to the test framework.
template <class F> std::string RaisedClass(F fn)
{
    try
    {
        fn();
    }
    catch (const zaltro::ManagedException& e)
    {
        return e.As<System::Exception>()->klass->name;
    }
    return "nothing raised";
}

class ParticleSystemApi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterParticleClasses();
        RegisterParticleSystemInternalCalls();
        parent = CreateGameObject("Fire", "Transform", "ParticleSystem", nullptr);
        child = CreateGameObject("Smoke", "Transform", "ParticleSystem", nullptr);
        child->GetTransformPtr()->SetParent(parent->GetTransformPtr());
        for (GameObject* go : {parent, child})
        {
            ::ParticleSystem* ps = go->QueryComponent<::ParticleSystem>();
            ps->GetSettings().autoRandomSeed = false;
            ps->Play();
            // One step of half a second gives 5 particles, so each test starts from a system that
            // is playing and not empty.
            ps->Update(0, 0, 0.5f); // 5 particles of lifetime 5 each
        }
        managed = Ref<OrvexEngine::ParticleSystem>(static_cast<OrvexEngine::ParticleSystem*>(
            GetOrCreateScriptingWrapper(parent->QueryComponent<::ParticleSystem>())));
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the
        // reference without checking it again.
        ASSERT_TRUE(managed.get() != nullptr);
    }
    void TearDown() override
    {
        // Null when a test has destroyed the parent itself.
        if (parent)
            DestroyImmediateChecked(parent);
    }
    ::ParticleSystem& Native(GameObject* go) { return *go->QueryComponent<::ParticleSystem>(); }

    GameObject* parent = nullptr;
    GameObject* child = nullptr;
    Ref<OrvexEngine::ParticleSystem> managed;
};
} // namespace

TEST_F(ParticleSystemApi, WithoutChildrenTheChildSystemPlaysOn)
{
    managed->Stop(false, OrvexEngine::ParticleSystemStopBehavior::StopEmitting);
    EXPECT_TRUE(Native(parent).GetState().stopEmitting);
    EXPECT_FALSE(Native(child).GetState().stopEmitting);
    EXPECT_EQ(Native(child).GetState().playState, kParticlePlaying);
}

TEST_F(ParticleSystemApi, StopEmittingKeepsTheLivingParticlesUntilTheyDie)
{
    const size_t before = Native(parent).GetParticleCount();
    // With no particles at the start, the final count of 0 would hold even if nothing ever died.
    ASSERT_GT(before, 0u);
    // Called without arguments, Stop reaches the child too and keeps the living particles.
    managed->Stop();
    EXPECT_TRUE(Native(child).GetState().stopEmitting);
    EXPECT_EQ(Native(parent).GetParticleCount(), before);
    // No new particle, and the old ones are gone after their lifetime of 5 s.
    Native(parent).Update(0, 0, 1.0f);
    EXPECT_LE(Native(parent).GetParticleCount(), before);
    // This step ends 6 s after the stop, beyond the lifetime of 5 s, so even a particle emitted
    // just before the stop has run out.
    Native(parent).Update(0, 0, 5.0f);
    EXPECT_EQ(Native(parent).GetParticleCount(), 0u);
}

TEST_F(ParticleSystemApi, StopAndClearRemovesEveryParticleAtOnce)
{
    managed->Stop(true, OrvexEngine::ParticleSystemStopBehavior::StopEmittingAndClear);
    // No Update runs between the stop and these counts, so the particles must go within the call
    // itself.
    EXPECT_EQ(Native(parent).GetParticleCount(), 0u);
    EXPECT_EQ(Native(child).GetParticleCount(), 0u);
    EXPECT_EQ(Native(parent).GetState().playState, kParticleStopped);
}

TEST_F(ParticleSystemApi, ADestroyedSystemRaisesAndChangesNothing)
{
    DestroyImmediateChecked(parent);
    // Keeps TearDown from destroying the same object again. The managed reference is still held,
    // and the call through it is what must raise.
    parent = nullptr;
    EXPECT_EQ(RaisedClass([&] { managed->Stop(); }), "NullReferenceException");
}
