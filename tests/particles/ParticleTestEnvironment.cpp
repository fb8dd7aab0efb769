// One process-wide set-up for the particle suites: registered classes, the
// property-name registry and a job system with two workers.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/particles/ParticlesModule.h"
#include "tests/particles/ParticleTestSupport.h"

namespace particle_test
{
Clock& TestClock()
{
    static Clock s_Clock;
    return s_Clock;
}

void InstallTestClock()
{
    ParticleHostServices& h = GetParticleHostServices();
    h.currentTime = [] { return TestClock().now; };
    h.deltaTime = [] { return TestClock().dt; };
    h.unscaledDeltaTime = [] { return TestClock().dt; };
    h.fixedDeltaTime = [] { return TestClock().fixed; };
    h.unscaledFixedDeltaTime = [] { return TestClock().fixed; };
    h.maximumParticleDeltaTime = [] { return TestClock().maximum; };
    h.isWorldPlaying = [] { return TestClock().playing; };
}

SystemHolder::SystemHolder(const char* name)
{
    m_Object = CreateGameObject(name, "Transform", "ParticleSystem", nullptr);
    m_System = m_Object->QueryComponent<ParticleSystem>();
    // Bare: the renderer the system brings along would have an unseen
    // system culled; the tests that draw add one of their own.
    DestroyObjectWithChecks(m_Object->QueryComponent<ParticleSystemRenderer>());
}

SystemHolder::~SystemHolder()
{
    DestroyObjectWithChecks(m_Object);
}

void MakePlain(ParticleSystem& ps, uint32_t seed)
{
    ps.SyncJobs();
    ps.GetSettings().autoRandomSeed = false;
    ps.GetSettings().randomSeed = seed;
    ps.GetModules().shape.enabled = false;
}
} // namespace particle_test

namespace
{
class ParticleEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        InitializeJobSystem(2);
        // As at engine start: a property name made before the registry is
        // remembered by its address and written when the registry starts,
        // which a name made on some test's stack would not survive.
        InitFastPropertyNames();
        RegisterParticlesModule();
        RegisterAllNativeClasses();
        TypeRegistry::BuildRuntimeTypeIndices();
        TypeRegistry::InitializeAllClasses();
        // Messages reach their handlers (a mesh's deletion its renderers).
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
        particle_test::InstallTestClock();
    }
    void TearDown() override
    {
        TypeRegistry::CleanupAllClasses();
        ShutdownJobSystem();
    }
};
[[maybe_unused]] testing::Environment* const s_Env = testing::AddGlobalTestEnvironment(new ParticleEnvironment);
} // namespace
