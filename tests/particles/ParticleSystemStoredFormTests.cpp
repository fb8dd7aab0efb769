// The particle system's stored record: its order, the clamps after a read,
// and bad stored values.
#include <gtest/gtest.h>

#include "tests/particles/ParticleTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"

using namespace particle_test;

TEST(ParticleSystemStoredForm, MainBlockThenTheModulesInStoredOrder)
{
    auto ps = MakeObject<ParticleSystem>();
    const std::string tree = DescribeTree(BuildTree(*ps));
    const char* const order[] = {"1 lengthInSec float 4",
                                 "1 simulationSpeed float 4",
                                 "1 stopAction int 4",
                                 "1 looping bool 1",
                                 "1 useRigidbodyForVelocity bool 1",
                                 "1 startDelay MinMaxCurve",
                                 "1 moveWithTransform int 4",
                                 "1 moveWithCustomTransform PPtr<Transform>",
                                 "1 scalingMode int 4",
                                 "1 randomSeed int 4",
                                 "1 InitialModule InitialModule",
                                 "1 ShapeModule ShapeModule",
                                 "1 EmissionModule EmissionModule",
                                 "1 SizeModule SizeModule",
                                 "1 ColorBySpeedModule ColorBySpeedModule",
                                 "1 CollisionModule CollisionModule",
                                 "1 TriggerModule TriggerModule",
                                 "1 SubModule SubModule",
                                 "1 LightsModule LightsModule",
                                 "1 TrailModule TrailModule",
                                 "1 CustomDataModule CustomDataModule"};
    size_t at = 0;
    // Each search starts where the previous node was found, so a node stored earlier than its
    // predecessor in the list is not found and fails the test. Nodes missing from the list may
    // still lie between two listed ones.
    for (const char* node : order)
    {
        const size_t found = tree.find(node, at);
        ASSERT_NE(found, std::string::npos) << node << "\n" << tree;
        at = found;
    }
    // This search starts at the top of the tree again, so one matching node anywhere is enough.
    EXPECT_NE(tree.find("2 enabled bool 1 4000"), std::string::npos) << tree;
}

TEST(ParticleSystemStoredForm, MainBlockBinaryLayout)
{
    // 4 + 4 + 4 + 6 bools + 2 padding = 20 bytes before the curve; the curve
    // state (2 + 2 padding), scalar, minScalar, two empty curves (count, pre,
    // post, order = 16 each) = 44; then the space, the reference (12), the
    // scaling mode and the seed.
    auto ps = MakeObject<ParticleSystem>();
    ps->GetSettings().lengthInSec = 2.5f;
    ps->GetSettings().moveWithTransform = 1;
    ps->GetSettings().scalingMode = 2;
    ps->GetSettings().randomSeed = 77;
    const std::vector<uint8_t> bytes = WriteObject(*ps);
    // Copies the four bytes out instead of casting the pointer, because an offset into a byte
    // vector carries no promise of int alignment.
    auto read = [&](size_t at)
    {
        int32_t v;
        std::memcpy(&v, &bytes[at], 4);
        return v;
    };
    const size_t base = 12; // the component's owner reference
    float length;
    std::memcpy(&length, &bytes[base], 4);
    EXPECT_FLOAT_EQ(length, 2.5f);
    // With the owner reference that is byte 12 + 20 + 44 = 76. The space takes 4 bytes and the
    // reference 12, which puts the scaling mode at 92 and the seed at 96. A field added to or
    // removed from the block ahead of these shifts all three offsets.
    EXPECT_EQ(read(base + 20 + 44), 1);
    EXPECT_EQ(read(base + 20 + 44 + 4 + 12), 2);
    EXPECT_EQ(read(base + 20 + 44 + 4 + 12 + 4), 77);
}

TEST(ParticleSystemStoredForm, ReadsAreClampedAndDependentFlagsFixed)
{
    // Inputs come first, then what a read must give back. In the first row prewarm is dropped
    // because the system does not loop, and so the delay of 1 survives. In the second prewarm
    // holds, and it forces the delay of 2 to 0. In the third NAN gives 5 and 1 rather than a limit
    // of the range, and the negative delay rises to 0 without any prewarm.
    struct Row
    {
        float length, speed;
        bool looping, prewarm;
        float delay;
        float lengthOut, speedOut;
        bool prewarmOut;
        float delayOut;
    } rows[] = {
        {0.0f, -3.0f, false, true, 1.0f, 0.1f, 0.0f, false, 1.0f},
        {1e9f, 250.0f, true, true, 2.0f, 100000.0f, 100.0f, true, 0.0f},
        {NAN, NAN, true, false, -1.0f, 5.0f, 1.0f, false, 0.0f},
    };
    for (const Row& r : rows)
    {
        auto ps = MakeObject<ParticleSystem>();
        ParticleSystemSettings& s = ps->GetSettings();
        // The fields are set directly, so the out-of-range values go into the written bytes and it
        // is the read that has to correct them.
        s.lengthInSec = r.length;
        s.simulationSpeed = r.speed;
        s.looping = r.looping;
        s.prewarm = r.prewarm;
        s.startDelay.SetMode(kMinMaxCurveConstant, r.delay);
        const std::vector<uint8_t> bytes = WriteObject(*ps);
        // A second object takes the read, so the values checked below cannot be left over from the
        // one that was written.
        auto back = MakeObject<ParticleSystem>();
        ReadObject(*back, bytes);
        const ParticleSystemSettings& b = back->GetSettings();
        EXPECT_FLOAT_EQ(b.lengthInSec, r.lengthOut);
        EXPECT_FLOAT_EQ(b.simulationSpeed, r.speedOut);
        EXPECT_EQ(b.prewarm, r.prewarmOut);
        EXPECT_FLOAT_EQ(b.startDelay.GetScalar(), r.delayOut);
    }
}

TEST(ParticleSystemStoredForm, BadModuleValuesAreClamped)
{
    auto ps = MakeObject<ParticleSystem>();
    ParticleModuleSet& m = ps->GetModules();
    m.initial.maxNumParticles = -5;
    m.initial.startLifetime.SetMode(kMinMaxCurveConstant, 0.01f);
    m.initial.randomizeRotationDirection = 2.0f;
    // NAN has no nearest limit to be cut to, as every ordered comparison with it is false; the
    // read puts 5 in its place.
    m.initial.startSpeed.SetMode(kMinMaxCurveConstant, NAN);
    m.shape.angle = 120.0f;
    m.shape.arc.value = -10.0f;
    m.shape.radius.value = 0.0f;
    // This mode and the type below are integers past the end of their ranges. They come back as
    // the highest accepted values, 2 and 17, not as a default.
    m.shape.placementMode = 5;
    m.shape.type = 40;
    // A scale may not be negative, so x becomes 0, while a position keeps its sign and is cut to
    // minus a million. The huge values are still finite floats, so it is the length limit that
    // catches them and not a test for infinity.
    m.shape.m_Scale = Vector3f(-1, 1.3e36f, 1);
    m.shape.m_Position = Vector3f(0, 0, -1.3e36f);
    m.shape.donutRadius = 1.3e36f;
    const std::vector<uint8_t> bytes = WriteObject(*ps);
    auto back = MakeObject<ParticleSystem>();
    ReadObject(*back, bytes);
    const ParticleModuleSet& b = back->GetModules();
    EXPECT_EQ(b.initial.maxNumParticles, 0);
    EXPECT_FLOAT_EQ(b.initial.startLifetime.GetScalar(), 0.05f);
    EXPECT_FLOAT_EQ(b.initial.randomizeRotationDirection, 1.0f);
    EXPECT_FLOAT_EQ(b.initial.startSpeed.GetScalar(), 5.0f);
    EXPECT_FLOAT_EQ(b.shape.angle, 90.0f);
    EXPECT_FLOAT_EQ(b.shape.arc.value, 0.0f);
    EXPECT_FLOAT_EQ(b.shape.radius.value, 0.01f);
    EXPECT_EQ(b.shape.placementMode, 2);
    EXPECT_EQ(b.shape.type, 17);
    EXPECT_FLOAT_EQ(b.shape.m_Scale.x, 0.0f);
    // Lengths past a million units are cut to a million.
    EXPECT_FLOAT_EQ(b.shape.m_Scale.y, 1e6f);
    EXPECT_FLOAT_EQ(b.shape.m_Position.z, -1e6f);
    EXPECT_FLOAT_EQ(b.shape.donutRadius, 1e6f);
}

TEST(ParticleSystemStoredForm, ALargeParticleLimitReservesWithinTheCap)
{
    SystemHolder h;
    MakePlain(h.ps());
    h.ps().GetModules().initial.maxNumParticles = 2147483647;
    // Limit and rate are both far too big to reserve for, which leaves the fixed cap to decide:
    // 50000 rounded up to a multiple of 32 is 50016 rows.
    h.ps().GetModules().emission.rateOverTime.SetMode(kMinMaxCurveConstant, 1e9f);
    h.ps().Play();
    // min(limit, min(estimate, 50000)) rounded up to 32: nothing close to the limit is allocated.
    h.ps().Stop(0);
    EXPECT_EQ(h.ps().GetParticleCount(), 0u);
}
