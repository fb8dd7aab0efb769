// A yard gate's dispatch: the gate carries no battle of its own and hands
// its worker and area to the battle lane of its column, which sets the run
// up at once; the gate is out (marker shown, its worker hidden and not
// carriable) until the lane's run ends or its result is applied.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "audio/Audio.h"
#include "core/objects/Transform.h"
#include "game/core/GameState.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/data/SaveTables.h"
#include "game/menus/windows/UIManager.h"
#include "game/scene/AchievementManager.h"
#include "game/scene/effects/EffectAnimator.h"
#include "game/scene/effects/OrbitMover.h"
#include "game/yard/FieldDragController.h"
#include "game/yard/WorkAnimations.h"
#include "tests/support/game/BattleWorld.h"

namespace
{
using battleworld::S;
using battleworld::U;
using Obj = OrvexEngine::GameObject;
using OrvexEngine::Vector3;

class GateHandOff : public battleworld::BattleWorld
{
protected:
    void SetUp() override
    {
        BattleWorld::SetUp();
        // The scene lists every lane's controller in the panel.
        for (int i = 0; i < 4; ++i)
            (*panel->battleSlots)[i] = lanes[i].controller;
        Member(3, {100, 20, 20, 20, 20, 20});
        gateObject = Make("Gate");
        Tag(gateObject, "WorkSlot4");
        gate = gateObject->AddComponent<SlotGridController>();
        gate->category = 4;
        gate->column = 1;
        gate->workerIndex = 3;
        gate->progressBar = Make("Gate Bar", gateObject);
        gate->progressBar->AddComponent<OrvexEngine::SpriteRenderer>();
        gate->jobMarker = Make("Gate Marker", gateObject);
        gate->jobMarker->SetActive(false);
        worker = Make("Gate Worker");
        worker->AddComponent<OrvexEngine::SpriteRenderer>();
        Ref<EffectAnimator> look = worker->AddComponent<EffectAnimator>();
        look->spriteRenderer = worker->GetComponent<OrvexEngine::SpriteRenderer>();
        look->timeScale = 1.0f;
        look->sortedRenderers = zaltro::New<System::Collections::Generic::List<Ref<OrvexEngine::Renderer>>>();
        for (Ref<EffectAnimator::Sprites>* list :
             {&look->framesDown, &look->framesUp, &look->framesLeft, &look->framesRight, &look->framesPose,
              &look->framesGestureA, &look->framesGestureB, &look->framesGestureC, &look->framesSpecial,
              &look->framesExtra1, &look->framesExtra2, &look->framesExtra3, &look->framesExtra4})
        {
            *list = zaltro::New<EffectAnimator::Sprites>();
            for (int k = 0; k < 8; ++k)
                (*list)->Add(nullptr);
        }
        worker->AddComponent<FieldDragController>()->canDrag = true;
        gate->workerObject = worker;
        // The battle view the gate's tap brings in.
        ui->battleViewRoot = Make("Battle View");
    }
    bool Out() const
    {
        return gate->busy && gate->jobMarker->get_activeSelf() && !worker->GetComponent<FieldDragController>()->canDrag;
    }
    Ref<Obj> gateObject, worker;
    Ref<SlotGridController> gate;
};

TEST_F(GateHandOff, TheGateHandsItsWorkerAndAreaToItsColumnsLaneWhichRunsAtOnce)
{
    ASSERT_TRUE(gate->Restart(3));
    const battleworld::Lane& lane = lanes[1];
    EXPECT_EQ(lane.grid->workerIndex, 3);
    EXPECT_EQ(lane.controller->areaId, 3);
    EXPECT_TRUE(lane.grid->busy);
    // The lane's set-up ran for member 3: its start line and the log's.
    EXPECT_EQ(lane.controller->memberIndex, 3);
    EXPECT_EQ(lane.controller->positionObjects->Count(), 10);
    EXPECT_EQ(Message(1), "T72L0");
    // The log line is a sentence: it ends with its full stop.
    EXPECT_EQ(U((*system->logLines)[system->logLines->Count() - 1]), "Member3T275L0Area3L0.");
    // The lane's figure wears the worker's look; the gate is out.
    EXPECT_EQ(lane.figure->GetComponent<EffectAnimator>()->framesDown,
              worker->GetComponent<EffectAnimator>()->framesDown);
    EXPECT_TRUE(Out());
    EXPECT_EQ(gate->lane, lane.grid);
    EXPECT_EQ(lane.grid->gate, gate);
    // The other lanes are left alone.
    EXPECT_FALSE(lanes[0].grid->busy);
    EXPECT_EQ(lanes[0].controller->positionObjects, nullptr);
}

TEST_F(GateHandOff, NothingStartsWithoutAWorkerOrAFreeLaneOfTheColumn)
{
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"no worker", [this] { gate->workerObject = nullptr; }},
        {"lane running", [this] { lanes[1].grid->busy = true; }},
        {"lane's result waiting", [this] { (*panel->showResult)[1] = true; }},
        {"lane's end waiting", [this] { (*panel->isFinished)[1] = true; }},
        {"no lane in the scene", [this] { (*panel->battleSlots)[1] = nullptr; }},
        {"already out", [this] { gate->busy = true, gate->lane = lanes[1].grid; }},
        // A run counts what it meets in its area row's save row: a row not
        // open yet would break the run at its first place.
        {"area row not open", [] { (*SaveTables::CategoryRows())[3] = nullptr; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        lanes[1].controller->areaId = 7;
        c.arrange();
        const bool wasBusy = gate->busy;
        EXPECT_FALSE(gate->Restart(3));
        EXPECT_EQ(lanes[1].controller->areaId, 7);
        EXPECT_EQ(lanes[1].controller->positionObjects, nullptr) << "no run was set up";
        EXPECT_EQ(gate->busy, wasBusy);
        EXPECT_FALSE(gate->jobMarker->get_activeSelf());
        TearDown();
    }
}

TEST_F(GateHandOff, TheGateShowsTheLanesProgressAndATapOnAnEndedRunFinishesTheLane)
{
    ASSERT_TRUE(gate->Restart(3));
    lanes[1].controller->StopAllCoroutines();
    lanes[1].grid->progress = 0.5f;
    gate->FrameUpdate();
    EXPECT_EQ(gate->progress, 0.5f);
    // A run that has ended (cleared or defeated) stands at 1: the gate's tap
    // hands it to the panel, as a tap on the lane's own slot would.
    lanes[1].grid->progress = 1.0f;
    gate->FrameUpdate();
    gate->OnTapped();
    EXPECT_TRUE((*panel->isFinished)[1]);
    EXPECT_FALSE((*panel->isFinished)[0]);
}

// The lane of a yard gate's run lies in the battle view, where its result
// panel opens: one tap on the gate of an ended run (cleared or defeated)
// brings the view in, slid from one screen height up to the origin, with the
// lane handed on; a tap while the run goes on opens the view alone. A run
// whose bags are paid in full shows their message in the yard instead.
TEST_F(GateHandOff, OneTapOnTheGateOfAnEndedRunBringsTheBattleViewWithTheLaneHandedOn)
{
    struct Case
    {
        const char* name;
        std::function<void()> end;
        bool finished;
        bool viewComes;
    } cases[] = {
        {"cleared", [this] { lanes[1].controller->OnAreaCleared(); }, true, true},
        {"defeated", [this] { lanes[1].controller->OnDefeated(); }, true, true},
        {"on its way", [] {}, false, true},
        // Money bags paid in full answer the tap with their message in the
        // yard (the guided start's first run among them): the view stays.
        {"cleared with bags",
         [this]
         {
             lanes[1].controller->loot->Add(BattleSlotPanel::kMoneyBag);
             lanes[1].controller->OnAreaCleared();
         },
         true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        ui->battleViewRoot->get_transform()->set_position(Vector3{0.0f, 750.0f, 0.0f});
        GameState::battleMode = false;
        ASSERT_TRUE(gate->Restart(3));
        lanes[1].controller->StopAllCoroutines();
        c.end();
        lanes[1].controller->StopAllCoroutines();
        gate->FrameUpdate();
        gate->OnTapped();
        EXPECT_EQ(GameState::battleMode, c.viewComes);
        EXPECT_EQ(ui->battleViewRoot->get_transform()->get_position().y, c.viewComes ? 0.0f : 750.0f);
        EXPECT_EQ((*panel->isFinished)[1], c.finished);
        EXPECT_EQ(lanes[1].controller->stopRequested, c.finished);
        GameState::battleMode = false;
        TearDown();
    }
}

TEST_F(GateHandOff, TheWorkerComesBackWhenTheLanesRunEndsOrItsResultIsApplied)
{
    struct Case
    {
        const char* name;
        std::function<void()> end;
    } cases[] = {
        {"the run's end", [this] { lanes[1].controller->EndRun(); }},
        {"the result applied",
         [this]
         {
             Ref<BattleController> run = lanes[1].controller;
             panel->ApplyBattleResult(3, zaltro::New<BattleController::IntList>(), 0, 1, true, run);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        (*Save()->intsB)[0] = -1;
        ASSERT_TRUE(gate->Restart(3));
        lanes[1].controller->StopAllCoroutines();
        ASSERT_TRUE(Out());
        c.end();
        EXPECT_FALSE(gate->busy);
        EXPECT_FALSE(gate->jobMarker->get_activeSelf());
        EXPECT_TRUE(worker->GetComponent<FieldDragController>()->canDrag);
        EXPECT_EQ(gate->lane, nullptr);
        EXPECT_EQ(gate->progress, 0.0f);
        TearDown();
    }
}
TEST_F(GateHandOff, RunningALanesGateRunAgainSendsTheWorkerOutFromTheGateAgain)
{
    ASSERT_TRUE(gate->Restart(3));
    lanes[1].controller->StopAllCoroutines();
    lanes[1].controller->EndRun();
    ASSERT_FALSE(gate->busy);
    // As the result panel's run again and a result applied at once restart the lane.
    ASSERT_TRUE(lanes[1].grid->Restart(7));
    EXPECT_TRUE(Out());
    EXPECT_EQ(gate->lane, lanes[1].grid);
    EXPECT_EQ(lanes[1].controller->areaId, 7);
    EXPECT_EQ(U((*system->logLines)[system->logLines->Count() - 1]), "Member3T275L0Area7L0.");
    // A gate that has another worker since is left alone: the lane only walks its own figure back.
    lanes[1].controller->StopAllCoroutines();
    lanes[1].controller->EndRun();
    gate->workerIndex = 4;
    const int lines = system->logLines->Count();
    ASSERT_TRUE(lanes[1].grid->Restart(3));
    EXPECT_FALSE(gate->busy);
    EXPECT_EQ(lanes[1].controller->areaId, 3);
    EXPECT_EQ(system->logLines->Count(), lines) << "no run was set up";
}

TEST_F(GateHandOff, AResultAppliedAtOnceStopsTheLanesWorkAndSetsTheNextRunUpOnce)
{
    const battleworld::Lane& lane = lanes[1];
    Ref<ItemGetEffect> walk = AddWorkAnimation(1);
    (*Save()->intsB)[0] = -1;
    SaveTables::Money() = 100000;
    ASSERT_TRUE(gate->Restart(3));
    lane.controller->StopAllCoroutines();
    const int32_t setUps = AchievementManager::GetCounterE();
    const Vector3 back = lane.slotObject->get_transform()->get_position() + Vector3{-70, -4, 0};
    panel->ApplyBattleResult(3, zaltro::New<BattleController::IntList>(), 0, 1, true, lane.controller);
    // The fee paid, the gate sends its worker out again: one set-up.
    EXPECT_EQ(AchievementManager::GetCounterE(), setUps + 1);
    EXPECT_TRUE(Out());
    RunFor(3.0);
    // The work stopped: the companion went back; the walk-off's own set-up
    // of the next run did not come on top of the restart's.
    EXPECT_EQ(walk->companionObject->get_transform()->get_position(), back);
    EXPECT_EQ(AchievementManager::GetCounterE(), setUps + 1);
    EXPECT_EQ(lane.controller->areaId, 3);
}
} // namespace
