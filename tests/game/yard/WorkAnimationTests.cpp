// The slot work animations on the virtual clock: the length of a cycle and
// its sounds, the prop's sorting order after the hammer loop, a kind without
// ingredients, the random refine colour and the stop that puts everything
// back.

#include <gtest/gtest.h>

#include "game/scene/effects/EffectAnimator.h"
#include "game/scene/effects/EffectNames.h"
#include "game/scene/effects/Movers.h"
#include "game/scene/effects/OrbitMover.h"
#include "game/yard/FieldDragController.h"
#include "game/yard/WorkAnimations.h"
#include "tests/support/game/SlotFixture.h"

namespace
{
using namespace fieldtest;
using OrvexEngine::Vector3;

// Gives the tests one occupied slot whose worker carries an EffectAnimator with frames and props
// in place. A test adds the panel it drives to the slot's object, sets jobKind, zeroes the sound
// counter and starts the work, then reads state at chosen moments of the virtual clock.
class WorkAnimations : public SlotFixture
{
protected:
    void AddMasterRows(std::vector<masterdb::Table>& tables) override
    {
        SlotFixture::AddMasterRows(tables);
        // The rows below are pushed through this pointer, so no table should be added to the list
        // while it is in use; growing the vector could move the tables.
        masterdb::Table* items = gametest::FindTable(tables, "items");
        // Kind 20 has one ingredient (sprite 7), kind 21 none.
        auto row = [](int id, const char* ingredient)
        {
            std::string name = "Kind" + std::to_string(id);
            // Cells are positional: 24 texts, with the ingredient as the nineteenth. Kinds 20 and
            // 21 therefore differ in id, name and that one cell, which keeps the no-ingredient
            // tests comparable with the others.
            return std::vector<std::string>{std::to_string(id),
                                            "1",
                                            name,
                                            name,
                                            name,
                                            name,
                                            "d",
                                            "d",
                                            "d",
                                            "d",
                                            "10",
                                            "20",
                                            "5",
                                            "0",
                                            "0",
                                            "50",
                                            "30",
                                            "1",
                                            ingredient,
                                            "1",
                                            "",
                                            "",
                                            "",
                                            ""};
        };
        items->rows.push_back(row(20, "7"));
        items->rows.push_back(row(21, ""));
    }
    void SetUp() override
    {
        SlotFixture::SetUp();
        slot = MakeSlot(1, 0, 1, 4);
        Ref<GameObject> worker = slot->workerObject;
        // Order 3 is the baseline for the hammer test, which expects a prop at 5 while hammering
        // and back at 3 afterwards.
        worker->AddComponent<OrvexEngine::SpriteRenderer>()->set_sortingOrder(3);
        animator = worker->AddComponent<EffectAnimator>();
        animator->spriteRenderer = worker->GetComponent<OrvexEngine::SpriteRenderer>();
        animator->timeScale = 1.0f;
        // The list holds addresses of the animator's fields, so the assignment in the loop body
        // fills the fields themselves. Copies of the references would leave the animator without
        // frames.
        for (Ref<Sprites>* list :
             {&animator->framesDown, &animator->framesUp, &animator->framesLeft, &animator->framesRight,
              &animator->framesPose, &animator->framesGestureA, &animator->framesGestureB, &animator->framesGestureC})
            *list = SpriteList(3);
        for (Ref<GameObject>* prop :
             {&animator->propRightA, &animator->propRightB, &animator->propLeftA, &animator->propLeftB})
        {
            *prop = Make("Prop", worker);
            (*prop)->AddComponent<OrvexEngine::SpriteRenderer>();
            (*prop)->AddComponent<SwingEffect>();
            (*prop)->AddComponent<MaterialColorSetter>()->set_enabled(false);
        }
        // The animator gets an empty list here, so there is no further renderer in it beyond what
        // a test adds.
        animator->sortedRenderers = zaltro::New<System::Collections::Generic::List<Ref<OrvexEngine::Renderer>>>();
        // An eighth of a second is exact in binary, so summed frame times do not drift: 8 frames
        // make exactly 1 s and 12 make 1.5 s. The cues are then checked well away from their
        // edges, mostly half a second or more.
        DeltaTime() = 0.125f;
    }
    Ref<OrvexEngine::AudioSource> Sound() { return Make("Sound")->AddComponent<OrvexEngine::AudioSource>(); }
    // Sounds played by `seconds` from now.
    int SoundsAfter(double seconds)
    {
        // This moves the clock and returns the running total, not the sounds of the interval.
        // Expected numbers are therefore cumulative since the counter was last zeroed, and
        // swapping or inserting a call shifts the checks after it.
        RunFor(seconds);
        return SoundsPlayed();
    }

    Ref<SlotGridController> slot;
    Ref<EffectAnimator> animator;
};

// The checks fall at 1.5, 6.5, 7.5, 11.5, 13.5 and 14.5 s after StartWork, between the cues, so a
// shift of one frame in the animation does not flip a count.
TEST_F(WorkAnimations, TheHammerLoopPlaysThreeBurstsPerTwelveSecondCycle)
{
    Ref<ColorFadePanel> panel = slot->get_gameObject()->AddComponent<ColorFadePanel>();
    panel->pulseObject = Make("Pulse");
    panel->pulseObject->AddComponent<OrvexEngine::SpriteRenderer>();
    panel->iconObject = Make("Icon");
    panel->iconObject->AddComponent<OrvexEngine::SpriteRenderer>();
    panel->workSound = Sound();
    panel->finishSound = Sound();
    slot->jobKind = 12;
    SoundsPlayed() = 0;
    panel->StartWork();
    // The renderer is fetched once and read again later, so both order checks look at the same
    // component.
    Ref<OrvexEngine::SpriteRenderer> leftProp = animator->propLeftA->GetComponent<OrvexEngine::SpriteRenderer>();
    RunFor(1.5);
    EXPECT_EQ(leftProp->get_sortingOrder(), 5) << "in front while hammering";
    // Bursts at 2, 4 and 6 s; the loop ends at 7 s; the finish at 11 s.
    EXPECT_EQ(SoundsAfter(5.0), 3) << "three bursts by 6.5 s";
    RunFor(1.0);
    // Now at 7.5 s, half a second after the loop ended.
    EXPECT_EQ(leftProp->get_sortingOrder(), 3) << "back to the worker's own order";
    EXPECT_EQ(SoundsAfter(4.0), 4) << "the finishing burst";
    EXPECT_EQ(SoundsAfter(2.0), 4) << "the next cycle's first burst comes at 12 + 2";
    // At 14.5 s the second cycle's first burst, due at 14 s, raises the total from 4 to 5.
    EXPECT_EQ(SoundsAfter(1.0), 5);
    panel->Stop();
    EXPECT_EQ(panel->pulseAlpha, 1.0f);
    EXPECT_FALSE(panel->iconObject->get_activeSelf());
    // Twenty seconds is longer than a whole 12 s cycle, so a loop that survived Stop would be
    // heard whatever point it had reached.
    EXPECT_EQ(SoundsAfter(20.0), 5) << "stopped";
}

// Kind 20 measures the timing of a pass, and kind 21 checks that a pass with nothing to do still
// yields. Without that one-frame wait the repeating work would spin inside a single frame and the
// test would never return.
TEST_F(WorkAnimations, IngredientsTakeTenSecondsEachAndAKindWithoutThemWaitsAFrame)
{
    Ref<PopInPanel> panel = slot->get_gameObject()->AddComponent<PopInPanel>();
    panel->popObjectA = Make("PopA");
    panel->popObjectA->AddComponent<ScaleGrow>()->set_enabled(false);
    panel->popObjectB = Make("PopB");
    panel->popObjectB->AddComponent<ScaleGrow>()->set_enabled(false);
    panel->panelObject = Make("Panel");
    panel->soundIngredient = Sound();
    panel->soundPassEnd = Sound();
    panel->soundWork = Sound();
    slot->jobKind = 20;
    SoundsPlayed() = 0;
    panel->StartWork();
    // Sounds at 3, 4.5 and 9 s; the next pass's first at 10 + 3.
    EXPECT_EQ(SoundsAfter(12.5), 3);
    // At 13.5 s the second pass has reached its first sound, due at 10 + 3 = 13 s.
    EXPECT_EQ(SoundsAfter(1.0), 4);
    panel->Stop();
    EXPECT_FALSE(panel->panelObject->get_activeSelf());
    // No ingredient: each run waits a frame, so frames go on.
    slot->jobKind = 21;
    panel->StartWork();
    // Fifty frames of 0.125 s are 6.25 s, past the 3 s and 4.5 s marks where kind 20 would have
    // sounded. The total staying at 4 shows that the empty passes are silent.
    Frames(50);
    EXPECT_TRUE(panel->panelObject->get_activeSelf());
    EXPECT_EQ(SoundsPlayed(), 4);
}

TEST_F(WorkAnimations, TheSpinCycleLastsTwentyFiveSecondsAndStopsAtHome)
{
    Ref<SlideInPanel> panel = slot->get_gameObject()->AddComponent<SlideInPanel>();
    panel->objectA = Make("A");
    panel->objectB = Make("B");
    panel->carrier = Make("Carrier");
    panel->carrier->AddComponent<OrbitMover>();
    panel->anchor = Make("Anchor")->get_transform();
    // The orbit centre and the home lie far apart, so the final x of -10 can be told from a
    // carrier left somewhere on its orbit.
    panel->anchor->set_position(Vector3{50, 20, 0});
    panel->carrier->GetComponent<OrbitMover>()->centre = panel->anchor;
    panel->home = Make("Home")->get_transform();
    panel->home->set_position(Vector3{-10, 0, 0});
    panel->itemObject = Make("Item");
    panel->itemObject->AddComponent<OrvexEngine::SpriteRenderer>();
    panel->itemObject->AddComponent<OrbitMover>();
    panel->itemObject->AddComponent<MaterialColorSetter>()->set_enabled(false);
    panel->soundStart = Sound();
    panel->soundItem = Sound();
    panel->soundSpin = Sound();
    panel->soundReveal = Sound();
    // The grid row is stored under 40, the same number as the jobKind set below, and is in place
    // before StartWork.
    auto row = zaltro::New<SaveTables::TextList>();
    row->Add(S("300"));
    (*SaveTables::GridRows())[40] = row;
    slot->jobKind = 40;
    SoundsPlayed() = 0;
    panel->StartWork();
    EXPECT_EQ(SoundsAfter(24.9), 7) << "start, two reveals, the item and three spins";
    // About 26.1 s have passed, so the eighth sound is the start sound of the second cycle.
    EXPECT_EQ(SoundsAfter(1.2), 8) << "the next cycle starts at 25 s";
    // This brings the clock to about 40.1 s, some 15 s into the second cycle. Stopping in
    // mid-motion is what makes the checks on the orbit mode and the position meaningful.
    RunFor(14.0); // into the fast spin
    panel->Stop();
    EXPECT_FALSE(panel->itemObject->get_activeSelf());
    EXPECT_FALSE((*panel->carrier->GetComponent<OrbitMover>()->modes)[0]) << "no longer orbiting";
    EXPECT_EQ(panel->carrier->get_transform()->get_position().x, -10.0f);
}

// The work piece's visibility is checked together with the sounds, at 4 s before the first burst
// and at 5 s between the first and second.
TEST_F(WorkAnimations, EachMaterialOfTheSequenceTakesTenSeconds)
{
    // Its steps add to 1 + 1 + 0.5 + 1 + 1 + 3 × 1 + 1 + 1.5 = 10 s.
    Ref<PanelEffectSequence> sequence = slot->get_gameObject()->AddComponent<PanelEffectSequence>();
    sequence->workPiece = Make("Piece");
    sequence->burstPoint = Make("Burst");
    sequence->startEffectObject = Make("Start");
    sequence->startEffectObject->AddComponent<ScaleGrow>()->set_enabled(false);
    sequence->finishEffectObject = Make("Finish");
    sequence->finishEffectObject->AddComponent<ScaleGrow>()->set_enabled(false);
    sequence->burstSound = Sound();
    sequence->startSound = Sound();
    sequence->handOverSound = Sound();
    slot->jobKind = 20; // one material
    SoundsPlayed() = 0;
    sequence->Begin();
    // Sounds: the start at 1 s, bursts at 4.5, 5.5, 6.5, the hand-over at 8.5.
    RunFor(4.0);
    EXPECT_TRUE(sequence->workPiece->get_activeSelf()) << "shown before the bursts";
    EXPECT_EQ(SoundsAfter(1.0), 2);
    EXPECT_FALSE(sequence->workPiece->get_activeSelf()) << "hidden during the bursts";
    // At 9 s the total is one start, three bursts and one hand-over, which makes 5.
    EXPECT_EQ(SoundsAfter(4.0), 5);
    EXPECT_EQ(SoundsAfter(1.5), 5) << "the next run starts at 10 s, its start sound at 11 s";
    EXPECT_EQ(SoundsAfter(1.0), 6);
    sequence->Stop();
    slot->jobKind = 21; // no material: a run waits a frame
    sequence->Begin();
    // Twenty frames are 2.5 s, beyond the 1 s at which a run with a material plays its start
    // sound, so an unchanged total of 6 shows that nothing was played.
    Frames(20);
    EXPECT_EQ(SoundsPlayed(), 6);
}

TEST_F(WorkAnimations, AWalkInWithTheCompanionInPlaceHandsTheWorkerBackAtOnce)
{
    // This test builds its own slot and worker instead of using the fixture's. The 12 passed last
    // here is also the drag controller's memberIndex below.
    Ref<SlotGridController> dispatch = MakeSlot(4, 1, 1, 12);
    Ref<GameObject> worker = dispatch->workerObject;
    worker->AddComponent<OrvexEngine::SpriteRenderer>();
    Ref<EffectAnimator> walker = worker->AddComponent<EffectAnimator>();
    walker->spriteRenderer = worker->GetComponent<OrvexEngine::SpriteRenderer>();
    walker->framesDown = SpriteList(3);
    walker->sortedRenderers = zaltro::New<System::Collections::Generic::List<Ref<OrvexEngine::Renderer>>>();
    worker->AddComponent<OrbitMover>();
    worker->AddComponent<MaterialColorSetter>()->set_enabled(false);
    Ref<FieldDragController> drag = worker->AddComponent<FieldDragController>();
    drag->memberIndex = 12;
    drag->slotObject = dispatch->get_gameObject();
    Ref<ItemGetEffect> effect = dispatch->get_gameObject()->AddComponent<ItemGetEffect>();
    effect->companionOffset = Vector3{5, 0, 0};
    effect->companionObject = Make("Companion");
    effect->companionObject->AddComponent<OrvexEngine::SpriteRenderer>();
    effect->companionObject->AddComponent<OrbitMover>();
    effect->companionObject->AddComponent<SpriteCycleEffect>()->spritesA = SpriteList(3);
    // The companion stands exactly at the slot's position plus companionOffset, so the distance
    // left to walk is zero.
    effect->companionObject->get_transform()->set_position(dispatch->get_transform()->get_position() +
                                                           Vector3{5, 0, 0});
    effect->startSound = Sound();
    SoundsPlayed() = 0;
    effect->StartWork();
    // No frame is run between StartWork and these checks, so the hand-back has to finish inside
    // the call itself.
    EXPECT_TRUE(drag->canDrag) << "handed back in the same frame";
    // Comparing raw pointers checks that it is the very same worker object, not an equal one.
    EXPECT_EQ(dispatch->workerObject.get(), worker.get());
    EXPECT_EQ(drag->homeSlot.get(), dispatch->get_gameObject().get());
    EXPECT_EQ(SoundsPlayed(), 0) << "no walk, no sound";
}

TEST_F(WorkAnimations, TheSpriteCycleWalksZeroOneTwoOne)
{
    Ref<GameObject> companion = Make("Companion");
    Ref<OrvexEngine::SpriteRenderer> renderer = companion->AddComponent<OrvexEngine::SpriteRenderer>();
    Ref<SpriteCycleEffect> cycle = companion->AddComponent<SpriteCycleEffect>();
    cycle->spritesB = SpriteList(4);
    cycle->frameTime = 0.25f;
    cycle->Play(S(EffectNames::kEffect[1]));
    // The first entry is read before a frame has run, so Play itself must already show sprite 0.
    std::vector<int> shown = {Shown(renderer, cycle->spritesB)};
    // One frame now lasts exactly one frameTime, so each Frame call advances the cycle by one
    // step. The fixture's 0.125 s would need two.
    DeltaTime() = 0.25f;
    for (int i = 0; i < 5; ++i)
    {
        Frame();
        shown.push_back(Shown(renderer, cycle->spritesB));
    }
    // Six readings cover one full 0, 1, 2, 1 round and the start of the next. The list has four
    // sprites, and the one at index 3 is not shown.
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 1, 0, 1}));
    cycle->Play(S("not an effect"));
    Frames(4);
    EXPECT_EQ(Shown(renderer, cycle->spritesB), 1) << "stopped on its last frame";
}

TEST_F(WorkAnimations, TheRandomColourIsAGameColourOverTwoFiftyFive)
{
    struct Case
    {
        int index;
        float r, g, b;
    } cases[] = {{0, 255, 78, 69}, {5, 175, 119, 249}};
    for (const Case& c : cases)
    {
        // The drawn index is queued before RandomColor asks for it, which makes the pick
        // predictable: index 0 gives green 78 / 255, about 0.306.
        Draw({c.index});
        const OrvexEngine::Color colour = SlideInPanel::RandomColor();
        EXPECT_FLOAT_EQ(colour.r, c.r / 255.0f);
        EXPECT_FLOAT_EQ(colour.g, c.g / 255.0f);
        EXPECT_FLOAT_EQ(colour.b, c.b / 255.0f);
        // An alpha of 1 after the division means that the colour held 255 before it. A stored
        // alpha of 1 would come out near 0.004, almost invisible.
        EXPECT_FLOAT_EQ(colour.a, 1.0f) << "alpha is divided too";
    }
}
} // namespace
