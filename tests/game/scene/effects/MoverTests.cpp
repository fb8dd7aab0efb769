// The movers on the virtual clock: the general mover's orbit and move-to,
// the scale pop's three phases, the swing's snap, the shake's length and the
// drifter's corners. Expected values follow from the rates by hand.

#include <gtest/gtest.h>

#include <cmath>

#include "core/objects/Transform.h"
#include "game/scene/effects/Movers.h"
#include "game/scene/effects/OrbitMover.h"
#include "tests/support/game/FieldFixture.h"

namespace
{
using namespace fieldtest;
using OrvexEngine::Vector3;

// Adds nothing to FieldFixture; the empty class only gives these tests a suite name of their own.
class Movers : public FieldFixture
{
};

// Speed is the share of the path covered in a second: at 0.5, one second gives x = 10 + 20 x 0.5 =
// 20 and y = 8 x 0.5 = 4.
TEST_F(Movers, MoveToReachesTheTargetAndHoldsItThere)
{
    Ref<GameObject> go = Make("Figure");
    go->get_transform()->set_position(Vector3{10, 0, 0});
    Ref<OrbitMover> mover = go->AddComponent<OrbitMover>();
    EXPECT_EQ(mover->angularSpeed, -65.0f);
    // ASSERT ends the test on a wrong length, before mode 1 is indexed below.
    ASSERT_EQ(mover->modes->get_Length(), 3);
    mover->speed = 0.5f; // two seconds for the move
    mover->MoveTo(Vector3{30, 8, 0});
    updates.push_back([&] { mover->FrameUpdate(); });
    DeltaTime() = 0.25f;
    Frames(4); // one second: half way
    EXPECT_NEAR(go->get_transform()->get_position().x, 20.0f, 1e-4);
    EXPECT_NEAR(go->get_transform()->get_position().y, 4.0f, 1e-4);
    // Twelve frames make 3 s, a full second past arrival, so an overshoot would show in x.
    Frames(8);
    EXPECT_NEAR(go->get_transform()->get_position().x, 30.0f, 1e-4);
    EXPECT_TRUE((*mover->modes)[1]) << "a move never ends by itself";
    mover->Halt();
    EXPECT_FALSE((*mover->modes)[1]);
}

// One second at 90 degrees turns the offset (10, 0) into (0, 10); added to the centre (5, 5) that
// gives (5, 15). A positive rate runs counter-clockwise, so the default of -65 runs clockwise.
TEST_F(Movers, OrbitTurnsTheOffsetAboutTheCentre)
{
    Ref<GameObject> centre = Make("Centre");
    centre->get_transform()->set_position(Vector3{5, 5, 0});
    Ref<GameObject> go = Make("Moon");
    go->get_transform()->set_position(Vector3{15, 5, 0});
    Ref<OrbitMover> mover = go->AddComponent<OrbitMover>();
    mover->centre = centre->get_transform();
    mover->angularSpeed = 90.0f;
    mover->StartOrbit();
    updates.push_back([&] { mover->FrameUpdate(); });
    DeltaTime() = 0.5f;
    Frames(2); // a quarter turn counter-clockwise: (10, 0) becomes (0, 10)
    EXPECT_NEAR(go->get_transform()->get_position().x, 5.0f, 1e-3);
    EXPECT_NEAR(go->get_transform()->get_position().y, 15.0f, 1e-3);
}

TEST_F(Movers, ScaleGrowGrowsSettlesReturnsAndDisablesItself)
{
    // Growing adds 0.2 × 4 / 2 = 0.4 a second (0.5 s to 1.2), settling
    // −0.3 × 4 = −1.2 (0.25 s to 0.9), returning 0.1 × 4 / 2 = 0.2 (0.5 s).
    Ref<GameObject> go = Make("Pop");
    Ref<ScaleGrow> pop = go->AddComponent<ScaleGrow>();
    EXPECT_EQ(pop->growSpeed, 4.0f);
    pop->grownScale = Vector3{1.2f, 1.2f, 1};
    pop->settleScale = Vector3{0.9f, 0.9f, 1};
    pop->Begin();
    updates.push_back([&] { pop->FrameUpdate(); });
    // 1/64 is exact in binary, so the frame times add up without rounding: 0.5 s is 32 frames and
    // 0.25 s is 16.
    DeltaTime() = 1.0f / 64.0f;
    int growFrames = 0, settleFrames = 0, returnFrames = 0;
    // The limit of 100 keeps a phase that never ends from hanging the test; its count then fails
    // the check below.
    while (pop->growing && growFrames < 100)
        Frame(), ++growFrames;
    while (pop->settling && settleFrames < 100)
        Frame(), ++settleFrames;
    while (pop->get_enabled() && returnFrames < 100)
        Frame(), ++returnFrames;
    // Rounding in the scale can push the crossing of a target into a neighbouring frame, hence the
    // tolerance of one.
    EXPECT_NEAR(growFrames, 32, 1);
    EXPECT_NEAR(settleFrames, 16, 1);
    EXPECT_NEAR(returnFrames, 32, 1);
    // Compared exactly: the last phase has to land on 1, not just stop near it.
    EXPECT_EQ(go->get_transform()->get_localScale().x, 1.0f);
}

TEST_F(Movers, SwingEndsAfterAFifthOverItsFactorAtExactlyAQuarterTurn)
{
    for (bool reverse : {false, true})
    {
        Ref<GameObject> go = Make("Hammer");
        Ref<SwingEffect> swing = go->AddComponent<SwingEffect>();
        swing->reverse = reverse;
        // Factor 2 shortens the swing to 0.2 / 2 = 0.1 s, four frames of 0.025 s.
        swing->Begin(2.0f);
        // Assigning drops the callback of the previous round, which refers to a swing that is out
        // of scope by now; push_back would keep it in the list.
        updates = {[&] { swing->FrameUpdate(); }};
        DeltaTime() = 0.025f;
        Frames(3);
        EXPECT_TRUE(swing->active) << "0.075 s of 0.1";
        Frames(1);
        EXPECT_FALSE(swing->active);
        const float z = go->get_transform()->get_localEulerDegrees().z;
        const float expected = reverse ? 90.0f : 270.0f; // −90 reads back as 270
        EXPECT_NEAR(z, expected, 1e-3) << reverse;
    }
}

TEST_F(Movers, ShakeThreeTimesAtFiveHundredthsTakesNineIntervals)
{
    Ref<GameObject> go = Make("Shaken");
    go->get_transform()->set_localPosition(Vector3{4, 2, 0});
    Ref<BounceEffect> bounce = go->AddComponent<BounceEffect>();
    // Three shakes of three steps at 0.05 s last 0.45 s. No FrameUpdate is registered here, so
    // running the frames is enough to carry the shake on.
    bounce->Shake(3, 0.05f);
    EXPECT_EQ(go->get_transform()->get_localPosition().x, 5.0f) << "the first step is at once";
    DeltaTime() = 0.05f;
    Frames(8);
    EXPECT_NE(go->get_transform()->get_localPosition().x, 4.0f) << "0.40 s: still in the last step";
    Frames(1);
    EXPECT_EQ(go->get_transform()->get_localPosition().x, 4.0f);
    EXPECT_EQ(go->get_transform()->get_localPosition().y, 2.0f);
}

TEST_F(Movers, DriftTakesEightSecondsPerLegAndNeverPicksItsOwnCorner)
{
    Ref<GameObject> go = Make("Drifter");
    go->get_transform()->set_position(Vector3{32, 32, 0});
    // The generator first offers the corner it stands on (r = 0), then (−32, −32).
    Draw({0, 3, 1});
    Ref<DriftMover> drift = go->AddComponent<DriftMover>();
    // The update is not registered yet, so the drifter has its target but has not moved when the
    // timing begins.
    Frame(); // the engine's start message chooses the first target
    EXPECT_EQ(drift->driftTo.x, -32.0f);
    EXPECT_EQ(drift->driftTo.y, -32.0f);
    updates.push_back([&] { drift->FrameUpdate(); });
    DeltaTime() = 0.5f;
    // 15 x 0.5 s x 8 = 60 of the 64 units, and 32 - 60 = -28.
    Frames(15);
    EXPECT_NEAR(go->get_transform()->get_position().x, -28.0f, 1e-3) << "7.5 s at 8 units a second";
    // The sixteenth frame arrives and picks the next corner at once from the last scripted draw,
    // 1. Both corners have x = -32, so only y shows the change.
    Frames(1);
    EXPECT_NEAR(go->get_transform()->get_position().x, -32.0f, 1e-3);
    EXPECT_EQ(drift->driftTo.x, -32.0f) << "the next corner is (−32, 32)";
    EXPECT_EQ(drift->driftTo.y, 32.0f);
}
} // namespace
