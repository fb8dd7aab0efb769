#pragma once
// Shared pieces of the particle suites: a game object holding one system,
// host clocks the tests set, and a clean manager list between tests.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleManager.h"
#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"

namespace particle_test
{
struct Clock
{
    double now = 0.0;
    float dt = 0.0f;
    float fixed = 0.02f;
    float maximum = 0.03f;
    bool playing = true;
};
Clock& TestClock();
void InstallTestClock();

// A game object with a transform and a particle system, destroyed with the holder.
class SystemHolder
{
public:
    explicit SystemHolder(const char* name = "Particles");
    ~SystemHolder();
    SystemHolder(const SystemHolder&) = delete;
    SystemHolder& operator=(const SystemHolder&) = delete;
    ParticleSystem& ps() { return *m_System; }
    GameObject& go() { return *m_Object; }
    Transform& transform() { return *m_Object->GetTransformPtr(); }

private:
    GameObject* m_Object;
    ParticleSystem* m_System;
};

// A system with a fixed seed, no shape, no start delay, as most tests want it.
void MakePlain(ParticleSystem& ps, uint32_t seed = 1234);
} // namespace particle_test
