// The work slot's three panel operations: showing or hiding the work
// animation of its kind, starting a run in an area, and the slot's effect.

#include <gtest/gtest.h>

#include "audio/Audio.h"
#include "core/objects/Transform.h"
#include "game/scene/effects/EffectAnimator.h"
#include "game/scene/effects/Movers.h"
#include "game/scene/effects/OrbitMover.h"
#include "game/scene/effects/Setters.h"
#include "game/yard/FieldDragController.h"
#include "game/yard/WorkAnimations.h"
#include "tests/support/game/BattleWorld.h"

namespace
{
using battleworld::S;
using gameworld::E;
using OrvexEngine::SpriteRenderer;
using OrvexEngine::Vector3;
using Obj = OrvexEngine::GameObject;

// A slot object carrying all five work animations (each with the objects
// its hide touches) and a SpriteCycleEffect, beside lane 0's controllers.
class SlotEffects : public battleworld::BattleWorld
{
protected:
    void SetUp() override
    {
        BattleWorld::SetUp();
        Member(3, {100, 20, 20, 20, 20, 20});
        slot = lanes[0].slotObject;
        grid = lanes[0].grid;
        grid->workerIndex = 3;
        figure = lanes[0].figure;
        figure->AddComponent<MaterialColorSetter>();
        figure->AddComponent<OrbitMover>();
        // The drag controller reads the pointer every frame, which these tests leave alone.
        figure->AddComponent<FieldDragController>()->set_enabled(false);
        grid->workSpot = Make("Work Spot", slot);
        grid->workSpot->get_transform()->set_position(Vector3{40, 20, 0});
        grid->jobMarker = Make("Job Marker", slot);

        pop = slot->AddComponent<PopInPanel>();
        pop->panelObject = Shown("Pop Panel");
        fade = slot->AddComponent<ColorFadePanel>();
        fade->iconObject = Shown("Fade Icon");
        fade->pulseObject = Shown("Fade Pulse");
        fade->pulseObject->AddComponent<SpriteRenderer>();
        sequence = slot->AddComponent<PanelEffectSequence>();
        slide = slot->AddComponent<SlideInPanel>();
        slide->objectA = Shown("Slide A");
        slide->objectB = Shown("Slide B");
        slide->itemObject = Shown("Slide Item");
        slide->carrier = Shown("Carrier");
        slide->carrier->AddComponent<OrbitMover>();
        slide->carrier->get_transform()->set_position(Vector3{90, 90, 0});
        slide->home = Make("Home", slot)->get_transform();
        slide->home->set_position(Vector3{-10, 5, 0});
        itemGet = slot->AddComponent<ItemGetEffect>();
        itemGet->spotOffset = Vector3{-30, 0, 0};
        itemGet->companionOffset = Vector3{20, 0, 0};
        companion = Make("Companion");
        companion->get_transform()->set_position(Vector3{300, 0, 0});
        companion->AddComponent<SpriteRenderer>();
        companionCycle = companion->AddComponent<SpriteCycleEffect>();
        companion->AddComponent<OrbitMover>();
        itemGet->companionObject = companion;
        itemGet->stopSound = Make("Stop Sound", slot)->AddComponent<OrvexEngine::AudioSource>();
        itemGet->startSound = Make("Start Sound", slot)->AddComponent<OrvexEngine::AudioSource>();
        cycle = slot->AddComponent<SpriteCycleEffect>();
        slot->AddComponent<SpriteRenderer>();
        for (Ref<SpriteCycleEffect> c : {cycle, companionCycle})
        {
            c->frameTime = 0.25f;
            for (Ref<SpriteCycleEffect::Sprites>* list : {&c->spritesA, &c->spritesB, &c->spritesC})
            {
                *list = zaltro::New<SpriteCycleEffect::Sprites>();
                for (int k = 0; k < 3; ++k)
                    (*list)->Add(nullptr);
            }
        }
        grid->busy = false;
        grid->progress = 0.5f;
    }
    Ref<Obj> Shown(const char* name)
    {
        Ref<Obj> go = Make(name, slot);
        go->SetActive(true);
        return go;
    }
    // What the five hides leave behind, as one line of flags.
    std::string HiddenState()
    {
        std::string s;
        s += pop->panelObject->get_activeSelf() ? "pop shown," : "pop hidden,";
        s += fade->iconObject->get_activeSelf() ? "fade shown," : "fade hidden,";
        s += slide->itemObject->get_activeSelf() ? "slide shown," : "slide hidden,";
        s += grid->busy ? "out" : "home";
        return s;
    }

    Ref<Obj> slot, figure, companion;
    Ref<SlotGridController> grid;
    Ref<PopInPanel> pop;
    Ref<ColorFadePanel> fade;
    Ref<PanelEffectSequence> sequence;
    Ref<SlideInPanel> slide;
    Ref<ItemGetEffect> itemGet;
    Ref<SpriteCycleEffect> cycle, companionCycle;
};

TEST_F(SlotEffects, HidingStopsOnlyTheAnimationOfTheSlotsKind)
{
    struct Case
    {
        int kind;
        const char* after;
        bool workerPlayed; // the stop played a motion on the worker (idle life, or the walk out)
    };
    // Kind 2 stops its effect sequence (no object of its own is hidden);
    // kind 4's hide is the walk-out, which sends the worker out at once;
    // a kind outside 0 to 4 touches nothing.
    const Case cases[] = {
        {0, "pop hidden,fade shown,slide shown,home", true}, {1, "pop shown,fade hidden,slide shown,home", true},
        {2, "pop shown,fade shown,slide shown,home", true},  {3, "pop shown,fade shown,slide hidden,home", true},
        {4, "pop shown,fade shown,slide shown,out", true},   {5, "pop shown,fade shown,slide shown,home", false},
        {-1, "pop shown,fade shown,slide shown,home", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        for (Ref<Obj> go : {pop->panelObject, fade->iconObject, slide->objectA, slide->objectB, slide->itemObject})
            go->SetActive(true);
        slide->carrier->get_transform()->set_position(Vector3{90, 90, 0});
        grid->busy = false;
        grid->progress = 0.5f;
        Ref<EffectAnimator> worker = figure->GetComponent<EffectAnimator>();
        worker->Stop();
        worker->currentRoutine = nullptr;
        grid->category = c.kind;
        grid->SetWorking(false);
        EXPECT_EQ(HiddenState(), c.after);
        EXPECT_EQ(worker->currentRoutine != nullptr, c.workerPlayed);
        if (c.kind == 3)
        {
            EXPECT_EQ(slide->carrier->get_transform()->get_position(), (Vector3{-10, 5, 0}));
        }
        if (c.kind == 4)
        {
            EXPECT_EQ(grid->progress, 0.0f);
        }
        itemGet->StopAllCoroutines();
    }
}

TEST_F(SlotEffects, StartingARunStoresTheAreaAndShowsTheItemGetWalkIn)
{
    grid->category = 4;
    lanes[0].controller->areaId = 0;
    figure->get_transform()->set_parent(slot->get_transform());
    grid->Restart(32);
    EXPECT_EQ(lanes[0].controller->areaId, 32);
    // The walk-in took the worker off the slot and placed it beside the work spot.
    EXPECT_EQ(figure->get_transform()->get_parent(), nullptr);
    EXPECT_EQ(figure->get_transform()->get_position(), (Vector3{10, 20, 0}));
    EXPECT_FALSE(figure->GetComponent<MaterialColorSetter>()->get_enabled());
    // The other kinds' animations were not started: their panels stay as they were.
    EXPECT_EQ(HiddenState(), "pop shown,fade shown,slide shown,home");
    itemGet->StopAllCoroutines();
}

TEST_F(SlotEffects, TheSlotEffectOfKindFourPlaysTheIdleLifeOnFigureAndCycle)
{
    grid->category = 4;
    cycle->idleSound = Make("Idle Sound", slot)->AddComponent<OrvexEngine::AudioSource>();
    cycle->Play(S("walk_left")); // a walk cycle that the effect must end
    Ref<EffectAnimator> worker = figure->GetComponent<EffectAnimator>();
    worker->Stop();
    worker->currentRoutine = nullptr;
    // Unscripted draws answer their lower bound: the idle routine waits 3 s,
    // shows a pose of list A and 2 s later plays its sound.
    grid->PlaySlotEffect();
    EXPECT_NE(worker->currentRoutine, nullptr);
    const auto idlePlays = [&]
    {
        int n = 0;
        for (const void* s : E().sourcesPlayed)
            n += s == cycle->idleSound.get() ? 1 : 0;
        return n;
    };
    RunFor(4.9);
    EXPECT_EQ(idlePlays(), 0);
    RunFor(0.2);
    EXPECT_EQ(idlePlays(), 1);
}

TEST_F(SlotEffects, TheSlotEffectOfOtherKindsDecidesTheJobState)
{
    // A running job (busy, worker present) goes on from progress 0 with its
    // marker hidden; the figure's effect and the cycle are left alone.
    grid->category = 0;
    grid->busy = true;
    grid->progress = 0.7f;
    grid->jobMarker->SetActive(true);
    Ref<EffectAnimator> worker = figure->GetComponent<EffectAnimator>();
    worker->Stop();
    worker->currentRoutine = nullptr;
    grid->PlaySlotEffect();
    EXPECT_EQ(grid->progress, 0.0f);
    EXPECT_FALSE(grid->jobMarker->get_activeSelf());
    EXPECT_EQ(worker->currentRoutine, nullptr);
}
} // namespace

namespace
{
// After a result the battle panel has the controller hide its slot's four
// run indicators and reset the slot's view: the worker at rest again.
TEST_F(SlotEffects, AfterAResultTheControllerHidesItsSlotsIndicatorsAndPutsTheWorkerAtRest)
{
    grid->category = 4;
    const Ref<Obj> indicators[] = {grid->runIndicatorA, grid->runIndicatorB, grid->clearedIndicator,
                                   grid->defeatedIndicator};
    for (const Ref<Obj>& indicator : indicators)
        indicator->SetActive(true);
    Ref<BattleController> controller = lanes[0].controller;
    controller->slot = grid; // as the run's set-up finds it
    controller->HideSlotButtons();
    for (const Ref<Obj>& indicator : indicators)
        EXPECT_FALSE(indicator->get_activeSelf());
    Ref<EffectAnimator> worker = figure->GetComponent<EffectAnimator>();
    worker->Stop();
    worker->currentRoutine = nullptr;
    controller->ResetView();
    EXPECT_NE(worker->currentRoutine, nullptr) << "the worker's idle life runs again";
}
} // namespace
