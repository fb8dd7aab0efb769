// The remaining small movers and decorations on the virtual clock: the lerp
// movers that stay pinned at their end, the constant mover, the hop, the
// rotator, the twinkle's pulse, the sorting setter and the holder of the
// platform services.

#include <gtest/gtest.h>

#include "core/objects/Transform.h"
#include "game/core/GameKeys.h"
#include "game/core/platform/PlatformServices.h"
#include "game/scene/effects/Movers.h"
#include "game/scene/effects/SmallBehaviours.h"
#include "tests/support/game/FieldFixture.h"

namespace
{
using namespace fieldtest;
using OrvexEngine::Vector3;

class SmallMovers : public FieldFixture
{
};

// After 0.5 s the local mover, at speed 1, is half way to 8, the world mover, at speed 2, has
// arrived, and the constant mover has gone 3 x 0.5 = 1.5.
TEST_F(SmallMovers, TheLerpMoversReachTheirEndAndStayPinnedThere)
{
    Ref<GameObject> local = Make("Local");
    Ref<LocalMoveLerp> localMove = local->AddComponent<LocalMoveLerp>();
    localMove->Begin(Vector3{0, 0, 0}, Vector3{8, 4, 0}, 1.0f);
    Ref<GameObject> world = Make("World");
    Ref<WorldMoveLerp> worldMove = world->AddComponent<WorldMoveLerp>();
    worldMove->Begin(Vector3{10, 0, 0}, Vector3{20, 0, 0}, 2.0f);
    Ref<GameObject> drifting = Make("Drifting");
    drifting->AddComponent<ConstantMover>()->velocity = Vector3{3, -1, 0};
    // The three callbacks replace whatever the list held, and every frame below advances all three
    // movers by the same 0.25 s.
    updates = {[&] { localMove->FrameUpdate(); }, [&] { worldMove->FrameUpdate(); },
               [&] { drifting->GetComponent<ConstantMover>()->FrameUpdate(); }};
    DeltaTime() = 0.25f;
    Frames(2);
    EXPECT_FLOAT_EQ(local->get_transform()->get_localPosition().x, 4.0f);
    EXPECT_FLOAT_EQ(world->get_transform()->get_position().x, 20.0f) << "speed 2: done in half a second";
    EXPECT_FLOAT_EQ(drifting->get_transform()->get_position().x, 1.5f);
    // Six frames make 1.5 s, half a second more than the local move needs.
    Frames(4);
    EXPECT_FLOAT_EQ(local->get_transform()->get_localPosition().x, 8.0f);
    // Moving the object away by hand tells a mover that merely stopped from one that still writes
    // its end position: only the second brings x back to 8.
    local->get_transform()->set_localPosition(Vector3{-1, -1, 0});
    Frame();
    EXPECT_FLOAT_EQ(local->get_transform()->get_localPosition().x, 8.0f) << "pinned at its end";
    // The constant mover has no end: seven frames of 0.25 s at -1 a second give -1.75.
    EXPECT_FLOAT_EQ(drifting->get_transform()->get_position().y, -1.75f);
}

TEST_F(SmallMovers, TheHopRisesTwoUnitsForATenthOfASecondAndStopsOnItsEvent)
{
    Ref<GameObject> go = Make("Hopper");
    go->get_transform()->set_localPosition(Vector3{5, 1, 0});
    Ref<HopEffect> hop = go->AddComponent<HopEffect>();
    // Disabled so that the explicit Setup call below is what begins the hopping, after the draws
    // are scripted.
    hop->set_enabled(false); // the test starts it
    Draw({1, 3});            // the one-second rest, then a test that lets two hops by (n < 3)
    hop->Setup();
    DeltaTime() = 0.05f;
    // The scripted rest of one second has just run out, so the object already stands at 1 + 2 = 3.
    RunFor(1.0);
    EXPECT_FLOAT_EQ(go->get_transform()->get_localPosition().y, 3.0f) << "hopping";
    RunFor(0.1);
    EXPECT_FLOAT_EQ(go->get_transform()->get_localPosition().y, 3.0f) << "the next hop starts in the same step";
    // The event puts the object back at its resting height of 1 within the call; no frame runs
    // before the check.
    hop->HandleEvent();
    EXPECT_FLOAT_EQ(go->get_transform()->get_localPosition().y, 1.0f);
    // Three seconds outlast the one-second rest and many hops of a tenth, giving a hop that was
    // still pending time to show.
    RunFor(3.0);
    EXPECT_FLOAT_EQ(go->get_transform()->get_localPosition().y, 1.0f) << "stopped";
}

TEST_F(SmallMovers, TheRotatorTurnsByItsRateAndTheTwinklePulsesBetweenNinetyAndAHundredPercent)
{
    Ref<GameObject> spinner = Make("Spinner");
    Ref<Rotator> rotator = spinner->AddComponent<Rotator>();
    EXPECT_EQ(rotator->space, 1);
    rotator->eulerRate = Vector3{0, 0, 30};
    // The argument acts as seconds: 30 degrees x 2 = 60. It is a direct call, so no frame and no
    // delta time take part.
    rotator->RotateBy(2.0f);
    EXPECT_NEAR(spinner->get_transform()->get_localEulerDegrees().z, 60.0f, 1e-3);

    Ref<GameObject> star = Make("Star");
    // A scale other than 1 shows that the pulse is relative to the object's own size: the low
    // point is 2 x 0.9 = 1.8, not 0.9. It is set before the effect exists and is set up.
    star->get_transform()->set_localScale(Vector3{2, 2, 1});
    star->AddComponent<OrvexEngine::SpriteRenderer>();
    Ref<TwinkleEffect> twinkle = star->AddComponent<TwinkleEffect>();
    twinkle->set_enabled(false);
    twinkle->Setup();
    updates = {[&] { twinkle->FrameUpdate(); }};
    DeltaTime() = 0.125f;
    Frames(2); // a quarter second: shrunk to 0.9
    EXPECT_NEAR(star->get_transform()->get_localScale().x, 1.8f, 1e-5);
    // Half a second completes one pulse, a quarter down and a quarter up.
    Frames(2);
    EXPECT_NEAR(star->get_transform()->get_localScale().x, 2.0f, 1e-5) << "and back";
}

TEST_F(SmallMovers, TheSortingSetterAddsOneAndTheHolderPublishesThePlatformServices)
{
    Ref<GameObject> go = Make("Sorted");
    Ref<OrvexEngine::SpriteRenderer> renderer = go->AddComponent<OrvexEngine::SpriteRenderer>();
    Ref<SortingOrderSetter> setter = go->AddComponent<SortingOrderSetter>();
    setter->targetRenderer = renderer;
    // The order applied is one above the 4 passed in: 4 + 1 = 5.
    setter->Apply(0, 4);
    EXPECT_EQ(renderer->get_sortingOrder(), 5);
    Ref<GameObject> holder = Make("Holder");
    Ref<PlatformServices> services = holder->AddComponent<PlatformServices>();
    services->set_enabled(false);
    // The holder sits on the same object as the services, and its Setup is what makes them
    // reachable through the static Instance.
    holder->AddComponent<ComponentHolder>()->Setup();
    EXPECT_EQ(PlatformServices::Instance.get(), services.get());
    // The language toggle shows object B for language 1 only.
    gametest::FakeEngine::prefs[PrefKeys::kLanguage] = 1;
    // The preference is stored before Setup runs, because Setup decides which object is active; no
    // frame follows that could correct it.
    Ref<SavedFlagToggle> toggle = Make("Toggle")->AddComponent<SavedFlagToggle>();
    toggle->objectA = Make("A");
    toggle->objectB = Make("B");
    toggle->Setup();
    EXPECT_FALSE(toggle->objectA->get_activeSelf());
    EXPECT_TRUE(toggle->objectB->get_activeSelf());
}
} // namespace
