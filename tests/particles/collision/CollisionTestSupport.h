#pragma once
// Helpers of the collision, trigger and sub-emitter suites: a particle system
// on its own game object with particles placed by hand, a fresh 2D world with
// box colliders, and a component that records the particle messages its game
// object receives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/math/Vector3f.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"
#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"

class Physics2DSettings;

namespace collision_test
{
class ParticleMessageLog : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(ParticleMessageLog, Behaviour)
public:
    ParticleMessageLog(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    static void Register();
    // "OnParticleCollision:<other object's name>" or "OnParticleTrigger".
    std::vector<std::string> events;
    // Filled by "OnParticleTrigger": every particle's age percent, then set to 150.
    bool ageOnTrigger = false;
};

// A world-space system with a fixed seed, no shape and no emission.
class Emitter
{
public:
    explicit Emitter(const char* name = "Particles");
    ~Emitter();
    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;
    ParticleSystem& ps() { return *m_System; }
    ParticleStorage& p() { return m_System->GetStorage(); }
    ParticleModuleSet& m() { return m_System->GetModules(); }
    GameObject& go() { return *m_Object; }
    // Appends a particle of size 1 at the position with the velocity, age 0, lifetime 10 s.
    size_t Add(Vector3f position, Vector3f velocity, float size = 1.0f);
    Vector3f Position(size_t i);
    Vector3f Velocity(size_t i);
    float Age(size_t i) { return p().Get(kParticleAgePercent)[i]; }

private:
    GameObject* m_Object;
    ParticleSystem* m_System;
};

// A fresh 2D world (no gravity) and the objects made on it, destroyed after the test.
class World2D : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // A static box of the size centred at the position; with `dynamic` a dynamic body without gravity.
    GameObject* Box(const char* name, Vector3f centre, float width, float height, bool dynamic = false,
                    bool trigger = false);
    GameObject* Plain(const char* name, Vector3f position);

    Physics2DSettings* settings = nullptr;

private:
    std::vector<GameObject*> m_Objects;
};
} // namespace collision_test
