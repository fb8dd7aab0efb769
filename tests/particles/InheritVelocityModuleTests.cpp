// Inherit velocity: once at birth or from the current emitter velocity,
// by constant and curve multipliers, only in world space, and the clamp of
// the stored multiplier.
#include <gtest/gtest.h>

#include "engine/particles/modules/InheritVelocityModule.h"
#include "tests/particles/ModuleTestSupport.h"
#include "tests/particles/ParticleTestSupport.h"
#include "tests/support/SerializeTestUtil.h"

using namespace particle_test;

// The emitter velocity lies along x and the birth velocity along y, so the axis that changes shows
// which of the two was read. Constant 2 in current mode gives 3 x 2 = 6; the ramp at 50 % of life
// gives 4 x 0.5 = 2.
TEST(InheritVelocityModule, StepsAddTheCurrentOrBirthVelocityTimesTheMultiplier)
{
    struct Case
    {
        const char* name;
        int space, mode;
        int form; // 0 constant 2, 1 ramp 0..1, 2 two constants 0..1
        // A negative expectedX is a marker, not a velocity: the check then computes 3 times the
        // particle's own random number.
        float expectedX, expectedY;
    } cases[] = {
        {"a local system inherits nothing", kParticleSpaceLocal, kInheritVelocityCurrent, 0, 0.0f, 0.0f},
        {"current mode, constant", kParticleSpaceWorld, kInheritVelocityCurrent, 0, 6.0f, 0.0f},
        {"initial mode, constant: settled at birth", kParticleSpaceWorld, kInheritVelocityInitial, 0, 0.0f, 0.0f},
        // The birth velocity (0, 4, 0) times the ramp at half the life.
        {"initial mode, curve", kParticleSpaceWorld, kInheritVelocityInitial, 1, 0.0f, 2.0f},
        {"current mode, two constants", kParticleSpaceWorld, kInheritVelocityCurrent, 2, -1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ModuleRows rows(4, 50.0f);
        rows.settings.moveWithTransform = c.space;
        rows.state.emitterVelocity = Vector3f(3, 0, 0);
        rows.p.Enable(kParticleGroupInheritedVelocity);
        for (size_t i = 0; i < 4; ++i)
            rows.At(kParticleInheritedVelocityY, i) = 4.0f;
        InheritVelocityModule m;
        m.m_Mode = c.mode;
        if (c.form == 0)
            m.m_Curve.SetMode(kMinMaxCurveConstant, 2.0f);
        else if (c.form == 1)
            MakeRamp(m.m_Curve, 0.0f, 1.0f, 1.0f);
        else
        {
            // Between 0 and 1 the multiplier is the particle's random number itself.
            m.m_Curve.SetMode(kMinMaxCurveTwoConstants, 1.0f);
            m.m_Curve.SetMinScalar(0.0f);
        }
        m.Update(rows.settings, rows.state, rows.p, 0, 4);
        for (size_t i = 0; i < 4; ++i)
        {
            const float x = c.expectedX < 0.0f ? 3.0f * NthRandom(100u + uint32_t(i), kParticleRandomInheritVelocity, 0)
                                               : c.expectedX;
            EXPECT_NEAR(rows.At(kParticleAnimatedVelocityX, i), x, 1e-5f);
            EXPECT_NEAR(rows.At(kParticleAnimatedVelocityY, i), c.expectedY, 1e-5f);
            // The share goes to the animated velocity; the lasting velocity stays 0, or repeated
            // steps would pile it up.
            EXPECT_EQ(rows.At(kParticleVelocityX, i), 0.0f);
        }
    }
}

// The constant 0.5 turns (2, 0, -4) into a one-time gain of (1, 0, -2) and stores nothing for
// later steps. A curve changes over the life, so the second call stores the velocity unscaled and
// leaves the multiplying to Update.
TEST(InheritVelocityModule, BirthAddsAConstantShareOnceAndKeepsTheVelocityForACurve)
{
    ModuleRows rows(4);
    rows.p.Enable(kParticleGroupInheritedVelocity);
    InheritVelocityModule m;
    m.m_Curve.SetMode(kMinMaxCurveConstant, 0.5f);
    m.ApplyAtBirth(rows.p, 0, 4, Vector3f(2, 0, -4), 0.3f);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(rows.At(kParticleVelocityX, i), 1.0f);
        EXPECT_EQ(rows.At(kParticleVelocityZ, i), -2.0f);
        EXPECT_EQ(rows.At(kParticleInheritedVelocityX, i), 0.0f);
    }
    MakeRamp(m.m_Curve, 0.0f, 1.0f, 1.0f);
    m.ApplyAtBirth(rows.p, 0, 4, Vector3f(2, 0, -4), 0.3f);
    for (size_t i = 0; i < 4; ++i)
    {
        // Still 1 from the first call: the call with the curve added nothing here.
        EXPECT_EQ(rows.At(kParticleVelocityX, i), 1.0f);
        EXPECT_EQ(rows.At(kParticleInheritedVelocityX, i), 2.0f);
        EXPECT_EQ(rows.At(kParticleInheritedVelocityZ, i), -4.0f);
    }
}

// Three frames of 0.1 s: a first one whose particles are cleared, one in which the emitter moves,
// and one in which it stands still. Particles of the moving frame must keep 10 along x in world
// space and 0 in local space.
TEST(InheritVelocityModule, AMovingWorldEmitterGivesItsVelocityOnceAndALocalOneNever)
{
    for (int space : {kParticleSpaceWorld, kParticleSpaceLocal})
    {
        SCOPED_TRACE(space);
        SystemHolder h;
        MakePlain(h.ps());
        TestClock().maximum = 1.0f;
        ParticleSystem& ps = h.ps();
        ps.GetSettings().moveWithTransform = space;
        ps.GetModules().initial.startSpeed.SetMode(kMinMaxCurveConstant, 0.0f);
        ps.GetModules().emission.rateOverTime.SetMode(kMinMaxCurveConstant, 100.0f);
        InheritVelocityModule& m = ps.GetModules().inheritVelocity;
        m.enabled = true;
        m.m_Curve.SetMode(kMinMaxCurveConstant, 1.0f);
        ps.GetModules().initial.startLifetime.SetMode(kMinMaxCurveConstant, 5.0f);
        ps.Play();
        TestClock().now += 0.1f;
        ps.Update(0, 0, 0.1f);
        ps.Clear();
        // Playback is set by hand after Clear so that the next frames emit.
        ps.GetState().playState = kParticlePlaying;
        // 1 unit in the 0.1 s frame: 10 units per second.
        ps.GetState().previousEmitterPosition = ps.GetState().emitterMatrix.GetPosition();
        h.transform().SetPosition(Vector3f(1, 0, 0));
        // The previous position is saved before the move and the emitter matrix refreshed after
        // it; in the other order the difference between them would be 0.
        ps.UpdateEmitterTransform();
        TestClock().now += 0.1f;
        ps.Update(0, 0, 0.1f);
        ASSERT_GT(ps.GetParticleCount(), 0u);
        // The emitter stands still now: the velocity stays what birth gave.
        ps.GetState().previousEmitterPosition = ps.GetState().emitterMatrix.GetPosition();
        TestClock().now += 0.1f;
        ps.Update(0, 0, 0.1f);
        const ParticleStorage& p = ps.GetStorage();
        size_t older = 0;
        for (size_t i = 0; i < ps.GetParticleCount(); ++i)
        {
            const float age = p.Get(kParticleAgePercent)[i];
            // Age percent x 0.01 x 5 s gives seconds. Particles up to 0.1 s old, which is 2 %,
            // belong to the last frame and are left out; the small margin absorbs rounding.
            if (age * 0.01f * 5.0f <= 0.1f + 1e-4f)
                continue; // born in the still frame
            ++older;
            EXPECT_NEAR(p.Get(kParticleVelocityX)[i], space == kParticleSpaceWorld ? 10.0f : 0.0f, 1e-3f);
            EXPECT_EQ(p.Get(kParticleAnimatedVelocityX)[i], 0.0f);
        }
        // Makes sure the loop checked at least one particle of the moving frame.
        EXPECT_GT(older, 0u);
    }
}

// Writes a system and reads it back: the upper constant 250000 returns as 100000, while the lower
// one, -300000, passes unchanged.
TEST(InheritVelocityModule, ReadsClampTheMultiplier)
{
    auto ps = MakeObject<ParticleSystem>();
    ps->GetModules().inheritVelocity.m_Curve.SetMode(kMinMaxCurveTwoConstants, 250000.0f);
    ps->GetModules().inheritVelocity.m_Curve.SetMinScalar(-300000.0f);
    ps->GetModules().inheritVelocity.m_Mode = kInheritVelocityCurrent;
    auto back = MakeObject<ParticleSystem>();
    ReadObject(*back, WriteObject(*ps));
    EXPECT_EQ(back->GetModules().inheritVelocity.m_Curve.GetScalar(), 100000.0f);
    EXPECT_EQ(back->GetModules().inheritVelocity.m_Curve.GetMinScalar(), -300000.0f);
    EXPECT_EQ(back->GetModules().inheritVelocity.m_Mode, kInheritVelocityCurrent);
}

namespace
{
// The main module of the first stored version, which kept the inherited share itself.
struct OldInitialModule
{
    bool enabled = true;
    float inheritVelocity = 0.0f;
    template <class T> void Transfer(T& t)
    {
        t.SetVersion(1);
        t.Transfer(enabled, "enabled");
        // The bool is followed by padding, so the tree and the bytes place the float at the same
        // aligned offset.
        t.Align();
        t.Transfer(inheritVelocity, "inheritVelocity");
    }
};
} // namespace

template <> struct SerializeTraits<OldInitialModule>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kStructure;
    // The old struct goes by the name InitialModule, so its stored data read as the main module's.
    static const char* GetTypeString() { return "InitialModule"; }
    template <class TransferFunction> static void Transfer(OldInitialModule& data, TransferFunction& t)
    {
        data.Transfer(t);
    }
};

// Builds a type tree and matching bytes from the same old struct, then reads them into a current
// system. A share of 0.75 yields an enabled module with constant 0.75; -2 yields a disabled one
// with constant 0.
TEST(InheritVelocityModule, AnOldMainModulesPositiveShareBecomesTheModule)
{
    for (float share : {0.75f, -2.0f})
    {
        SCOPED_TRACE(share);
        OldInitialModule old;
        old.inheritVelocity = share;
        TypeTree tree(kMemTypeTree);
        BlockMemoryCacheWriter writer(kMemTempAlloc);
        {
            TypeTreeBuildTransfer build(tree, 0);
            // The root node stands for the system that holds the module; it adds no bytes, so the
            // write below starts at the module.
            build.BeginTransfer("Base", "ParticleSystem", nullptr, 0);
            build.Transfer(old, "InitialModule");
            build.EndTransfer();
        }
        {
            BinaryWriteTransfer write(0);
            write.GetWriter().InitWrite(writer);
            write.Transfer(old, "InitialModule");
            write.GetWriter().CompleteWriting();
        }
        auto ps = MakeObject<ParticleSystem>();
        ConvertRead(*ps, tree, WriterBytes(writer));
        const InheritVelocityModule& m = ps->GetModules().inheritVelocity;
        EXPECT_EQ(m.enabled, share > 0.0f);
        EXPECT_EQ(m.m_Curve.GetState(), kMinMaxCurveConstant);
        EXPECT_EQ(m.m_Curve.GetScalar(), share > 0.0f ? share : 0.0f);
    }
}
