// The work slots' rules on the virtual clock: the length of a job from its
// base, the worker, the slot bonus and the job-length upgrade; the states a
// refresh derives; the queue; the paid repeat; and what bad save data does.

#include <gtest/gtest.h>

#include "tests/support/game/SlotFixture.h"

namespace
{
using namespace fieldtest;

class WorkSlots : public SlotFixture
{
};

TEST_F(WorkSlots, AJobsLengthFollowsItsBaseWorkerFactorAndUpgrade)
{
    struct Case
    {
        int kind; // base 100, 7, 30 or 40
        int worker;
        float lengthFactor;
        int step; // counters6[1]
        int seconds;
    } cases[] = {
        {10, 1, 1.0f, -1, 100}, {10, 1, 1.0f, 3, 50},  {11, 55, 1.0f, -1, 6}, {11, 55, 1.0f, 0, 5},
        {12, 7, 1.0f, 1, 21},   {13, 48, 1.0f, 2, 30}, {10, 1, 0.8f, -1, 80}, {12, 3, 0.9f, 2, 18},
    };
    for (const Case& c : cases)
    {
        Ref<SlotGridController> slot = MakeSlot(0, 0, 1, c.worker);
        slot->bonus->lengthFactor = c.lengthFactor;
        (*SaveTables::Counters6())[1] = c.step;
        SetQueue(0, {std::to_string(c.kind).c_str(), "0"});
        slot->UpdateJobState();
        EXPECT_TRUE(slot->busy) << c.kind << " " << c.worker;
        EXPECT_EQ(slot->duration, c.seconds) << c.kind << " " << c.worker << " " << c.step;
        slot->CancelJob();
    }
}

TEST_F(WorkSlots, TheSpeedBonusDividesTheLength)
{
    struct Case
    {
        int kind, statLevel;
        double seconds;
    } cases[] = {{14, 100, 25}, {15, 50, 14}, {14, 0, 50}};
    for (const Case& c : cases)
    {
        // A category-0 slot reads its speed bonus from column 9 (stat 4's level).
        Ref<SlotGridController> slot = MakeSlot(0, 1, 1, 3, c.statLevel);
        Draw({}, {});
        SetQueue(1, {std::to_string(c.kind).c_str(), "0"});
        slot->UpdateJobState();
        EXPECT_EQ(slot->speedBonus, c.statLevel);
        const double took = RunJob(slot);
        EXPECT_GE(took, c.seconds + 0.25) << c.kind << " " << c.statLevel;
        EXPECT_LE(took, c.seconds + 0.5) << c.kind << " " << c.statLevel;
    }
}

TEST_F(WorkSlots, ARefreshDerivesTheSlotsState)
{
    Ref<SlotGridController> slot = MakeSlot(1, 2, 1, 4);
    const int cell = slot->Cell();
    // Idle: a worker, an empty queue, no repeat.
    slot->UpdateJobState();
    EXPECT_FALSE(slot->busy);
    EXPECT_FALSE(slot->jobMarker->get_activeSelf());
    // Starting moves to Working in the same call.
    SetQueue(cell, {"12", "0"});
    slot->UpdateJobState();
    EXPECT_TRUE(slot->busy);
    EXPECT_TRUE(slot->jobMarker->get_activeSelf());
    // A refresh of a busy slot hides the marker and sets progress back, and
    // the job still runs its full length of 30 s.
    RunFor(5);
    slot->progress = 0.5f;
    slot->UpdateJobState();
    EXPECT_FALSE(slot->jobMarker->get_activeSelf());
    EXPECT_EQ(slot->progress, 0.0f);
    EXPECT_TRUE(slot->busy);
    const double took = RunJob(slot);
    EXPECT_GE(took, 30.25);
    EXPECT_LE(took, 30.5);
    // Holding: an active held place shows its entry with a full bar.
    slot->busy = false;
    SaveTables::PartyLimit() = 0;
    Ref<EntryRecord> held = zaltro::New<EntryRecord>();
    held->kindId = 300;
    UIManager::PutEntryInGrid(held, 2, 1);
    slot->UpdateJobState();
    EXPECT_TRUE(slot->jobMarker->get_activeSelf());
    EXPECT_EQ(slot->progress, 1.0f);
    EXPECT_FALSE(slot->busy);
    // No worker: the marker is off.
    UIManager::ClearGridPlace(slot->HeldPlace());
    slot->workerObject = nullptr;
    slot->UpdateJobState();
    EXPECT_FALSE(slot->jobMarker->get_activeSelf());
}

TEST_F(WorkSlots, EnqueueStartsAnEmptyQueueAndOtherwiseOnlyWritesTheNextRow)
{
    Ref<SlotGridController> slot = MakeSlot(2, 0, 1, 4);
    const int cell = slot->Cell();
    EXPECT_TRUE(slot->EnqueueJob(12, 0));
    EXPECT_TRUE(slot->busy);
    EXPECT_EQ(Queue(cell), "12,0,0,0,0");
    EXPECT_TRUE(slot->EnqueueJob(13, 0));
    EXPECT_TRUE(slot->EnqueueJob(14, 0));
    EXPECT_EQ(Queue(cell), "12,13,14,0,0");
    EXPECT_EQ(slot->jobKind, 12) << "the job in hand is unchanged";
    // Completing the head of [a, b, c, d] leaves [b, c, d, "0"].
    EXPECT_TRUE(slot->EnqueueJob(15, 0));
    slot->PopQueue();
    EXPECT_EQ(Queue(cell), "13,14,15,0,0");
    EXPECT_EQ(slot->QueueLength(), 3);
    // A slot without a worker takes no job.
    slot->workerObject = nullptr;
    EXPECT_FALSE(slot->EnqueueJob(16, 0));
    EXPECT_EQ(slot->QueueLength(), 3);
}

TEST_F(WorkSlots, AnEmptyQueueRepeatsWhenPaidAndGoesQuietlyIdleWhenNot)
{
    Ref<SlotGridController> slot = MakeSlot(0, 3, 1, 4);
    const int cell = slot->Cell();
    SaveTables::QueueRow(10)->set_Item(cell, S("16"));
    EXPECT_EQ(slot->LoadRepeatKind(), 16);
    // Kind 16 is a stock kind: its fee is 5 × value 9 (10) = 50.
    struct Case
    {
        int money;
        bool repeats;
        int moneyAfter;
    } cases[] = {{49, false, 49}, {50, true, 0}, {80, true, 30}};
    for (const Case& c : cases)
    {
        slot->busy = false;
        SetQueue(cell, {"0"});
        SaveTables::Money() = c.money;
        const size_t logLines = size_t(system->logLines->Count());
        slot->UpdateJobState();
        EXPECT_EQ(slot->busy, c.repeats) << c.money;
        EXPECT_EQ(SaveTables::Money(), c.moneyAfter) << c.money;
        EXPECT_EQ(Queue(cell, 1), c.repeats ? "16" : "0");
        EXPECT_EQ(size_t(system->logLines->Count()), logLines) << "no message either way";
    }
    // Refining never repeats.
    Ref<SlotGridController> refining = MakeSlot(3, 0, 1, 5);
    SaveTables::QueueRow(10)->set_Item(refining->Cell(), S("16"));
    EXPECT_EQ(refining->LoadRepeatKind(), -1);
}

TEST_F(WorkSlots, BadSaveDataLeavesTheSlotIdleWithOneErrorLine)
{
    struct Case
    {
        const char* name;
        const char* head;
        const char* worker; // the facility cell
        bool dropFacility;
    } cases[] = {
        {"worker beyond the member table", "12", "75", false},
        {"queue cell not a number", "x1", "4", false},
        {"kind beyond the kind table", "1200", "4", false},
        {"missing facility row", "12", "4", true},
    };
    for (const Case& c : cases)
    {
        Ref<SlotGridController> slot = MakeSlot(1, 1, 1, 4);
        SaveTables::FacilityRow(1)->set_Item(7, S(c.worker));
        if (c.dropFacility)
            (*SaveTables::FacilityRows())[1] = nullptr;
        SetQueue(slot->Cell(), {c.head, "0"});
        const int money = SaveTables::Money() = 500;
        gametest::FakeEngine::log.clear();
        slot->UpdateJobState();
        EXPECT_FALSE(slot->busy) << c.name;
        EXPECT_FALSE(slot->jobMarker->get_activeSelf()) << c.name;
        int errors = 0;
        for (const gametest::LogLine& line : gametest::FakeEngine::log)
            errors += line.type == 0 && line.text.find("work slot Slot11") != std::string::npos;
        EXPECT_EQ(errors, 1) << c.name;
        EXPECT_EQ(SaveTables::Money(), money) << c.name;
        DeltaTime() = 0.25f;
        updates = {[slot] { slot->FrameUpdate(); }};
        Frames(4); // the game goes on
    }
}

TEST_F(WorkSlots, ARefiningJobIsRefusedWhenEveryGridPlaceIsInUse)
{
    Ref<SlotGridController> slot = MakeSlot(3, 2, 1, 5);
    auto row = zaltro::New<SaveTables::TextList>();
    for (const char* v : {"300", "1", "0", "5", "6", "0", "0", "0", "4", "90"})
        row->Add(S(v));
    SaveTables::EntryRows()->Add(row);
    for (int p = 0; p < 50; ++p)
    {
        auto used = zaltro::New<SaveTables::TextList>();
        used->Add(S("300"));
        (*SaveTables::GridRows())[p] = used;
    }
    EXPECT_FALSE(UIManager::HasFreeGridPlace());
    EXPECT_FALSE(slot->EnqueueJob(0, 1001));
    EXPECT_EQ(SaveTables::EntryRows()->Count(), 1) << "the entry stays loose";
    EXPECT_EQ(Queue(slot->Cell(), 1), "0");
    EXPECT_FALSE(slot->busy);
}
} // namespace
