#pragma once
// The workshop's work slots: four columns by five categories, one
// SlotGridController per slot object. Categories 0 to 2 work through a job
// queue kept in the save tables, category 3 refines owned entries with gems,
// category 4 dispatches its worker to battles (run by the BattleController on
// the same object). The controller mirrors the job in hand; the queue, the
// repeat kind, the slot level and the worker live in the save tables.
//
// Sections (SlotGridController.cpp): SlotBonus and the slot records; the
// state decision and starting a job; the queue; the frame update; taps,
// icons and the work animations. Completion and growth are in
// SlotGridCompletion.cpp.

#include "System/Collections/Generic/List.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "game/core/data/EntryRecord.h"
#include "graphics/Sprite.h"
#include "zaltro/iterator.h"

class BattleSlotPanel;
class SlotGridController;

// The game system's record of one work slot.
class WorkSlotRecord final : public System::Object
{
    ZALTRO_DECLARE(WorkSlotRecord)
    int32_t category;
    int32_t column;
    // The worker's member index; 0 = no worker.
    int32_t workerId;
    Ref<System::Collections::Generic::List<int32_t>> learnedIds;
    Ref<SlotGridController> slot;
};

// The multipliers and caps a work slot's traits and neighbours give its jobs.
class SlotBonus final : public System::Object
{
    ZALTRO_DECLARE(SlotBonus)
    using Records = System::Collections::Generic::List<Ref<WorkSlotRecord>>;

    float kind1Factor;
    float kind2Factor;
    float refineFactor;
    int32_t capA;
    int32_t capB;
    float extraFactor;
    float stockFactor;
    float qualityGroupA;
    float spareFactor;
    float qualityFlagged;
    float qualityUnflagged;
    float qualityGroupD;
    float qualitySub1;
    float qualitySub2;
    float qualityGroupB;
    float lengthFactor;

    void ctor();
    // Applies the learned ids of the record's worker; nothing for no worker.
    void ApplyTraits(Ref<WorkSlotRecord> record);
    // The slot's own traits, then those of every other slot whose worker
    // shares them: 522 along the category, 523 along the column, 524 with
    // the eight surrounding slots.
    static Ref<SlotBonus> Compute(Ref<WorkSlotRecord> own, Ref<Records> records);
};

class SlotGridController final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(SlotGridController)
    using GameObject = OrvexEngine::GameObject;
    using Records = SlotBonus::Records;

    Ref<GameObject> workerObject;
    Ref<GameObject> workSpot;
    Ref<GameObject> progressBar;
    float progress;
    int32_t category;
    int32_t column;
    int32_t speedBonus;
    int32_t duration;
    bool busy;
    int32_t workerIndex;
    int32_t jobKind;
    Ref<EntryRecord> result;
    Ref<OrvexEngine::SpriteRenderer> icon;
    Ref<GameObject> jobMarker;
    int32_t repeatKind;
    Ref<SlotBonus> bonus;
    // The battle lane's four indicators (category 4): two while a run is on, then cleared or defeated.
    Ref<GameObject> runIndicatorA;
    Ref<GameObject> runIndicatorB;
    Ref<GameObject> clearedIndicator;
    Ref<GameObject> defeatedIndicator;
    // A yard gate carries no battle of its own: while its worker is out, the
    // battle lane of its column runs the dispatch (`lane`, on the gate), and
    // the lane remembers the gate it runs for (`gate`, on the lane).
    Ref<SlotGridController> lane;
    Ref<SlotGridController> gate;
    // A gate looks once, when the game is ready, for the dispatch that was
    // out when the slot was saved, and sends its worker out on it again.
    bool dispatchResumed;

    void ctor();

    // ---- called from outside
    void PlaySlotEffect();
    int32_t LoadRepeatKind();
    // False when the job could not be queued (no worker, or a refining job
    // with every grid place in use); nothing is then changed.
    bool EnqueueJob(int32_t value, int32_t gemKind);
    void CancelJob();
    void CollectIfHeld();
    void OnTapped();
    // The gate's ended run keeps all its loot and holds money bags that are
    // paid (not the story's token): its result shows the bags' message.
    bool PaysBagsInFull(const Ref<BattleSlotPanel>& panel);
    void OpenSlotMenu();
    void SetWorking(bool on);
    // SetWorking(false) after a battle result: a dispatch slot's walk-off
    // keeps its start (its sound and look, the companion going back) but not
    // its closing set-up of the next run, which the result's own end decides
    // (the restart once the fee is paid, or none); the worker stands.
    void StopWorkAfterResult();
    // A slot with a battle controller of its own stores the area row and
    // starts its work animation; a yard gate hands the dispatch to its
    // column's battle lane, which sets the run up at once, and a lane whose
    // last run came from a gate runs again for it. False when nothing
    // started (no worker, no lane, the lane in use, a set-up that failed):
    // the caller then takes no fee.
    bool Restart(int32_t areaRow);
    // The lane's dispatch is over: the gate it ran for (if any) comes back.
    void ReleaseGate();
    void GrantExperience(int32_t amount, bool shared);
    void FrameUpdate();

    // ---- the state decision and the queue
    void UpdateJobState();
    void EnsureQueueHead();
    int32_t QueueLength();
    void PopQueue();
    void TryCollectHeld();
    void ShowJobIcon(int32_t kind);
    void ShowHeldEntryIcon(int32_t kind);

    // ---- completion and growth (SlotGridCompletion.cpp)
    void CompleteJob();
    int32_t ComputeExperience(int32_t kind);
    void ShowFloatingIcon(int32_t kind, int32_t count, int32_t colourIndex, bool greenText);
    zaltro::Iterator StartDelayedIcon(int32_t kind, int32_t count, int32_t colourIndex, bool greenText);
    zaltro::Iterator StartExperienceRoutine(int32_t amount);
    static void CountCompletion();
    static void CountPoorResult();
    static void UnlockKindAchievement(int32_t kind);
    static void UnlockStatLevelAchievements(int32_t level);
    static void CheckAllStatsMaxed(int32_t member);
    // The stat a category trains: 0 → 4, 1 → 1, 2 → 2, 3 → 3, else 0.
    static int32_t TrainedStat(int32_t category);
    // Whether growth spread by a worker of these learned ids reaches a slot
    // that many categories and columns away: 525 the same category, 526 the
    // same column, 527 within one of both.
    static bool SpreadReaches(Ref<System::Collections::Generic::List<int32_t>> learned, int32_t dCategory,
                              int32_t dColumn);
    // The game system's sharing of growth with neighbouring slots.
    static void ShareExperience(Ref<SlotGridController> slot, int32_t amount,
                                Ref<System::Collections::Generic::List<int32_t>> learned);

    // Texts of the floating icon, the log lines and the level-up pop-up.
    static constexpr const char* kTextCountPrefix = "x";
    static constexpr const char* kTextLogEnd = ".";
    static constexpr const char* kTextLevelUpPrefix = "+";
    static constexpr const char* kChildLevelUpCount = "Count";

    // The save-table cell of a slot of categories 0..3 and the held place of
    // categories 1..4.
    int32_t Cell() const { return category * 4 + column; }
    int32_t HeldPlace() const { return (category - 1) * 4 + column; }

    // The game system's slot bookkeeping: one record per tagged slot object,
    // then every slot's bonus from them.
    static Ref<Records> CollectTaggedEntries();
    static Ref<WorkSlotRecord> MakeRecord(Ref<SlotGridController> slot);

    // The gate's marks of a worker out on a dispatch, and its return.
    void MarkOut();
    void ComeBack();
    bool IsOut() const { return busy && lane != nullptr; }
    // The dispatch out from a gate is kept in the save tables, so that a
    // restart sends the worker out on the run the fee paid for: cell
    // kDispatchCell of the column's facility row holds its area row + 1,
    // "0" (or no cell: a row of the older 13 cells) when none is out.
    static constexpr int32_t kDispatchCell = 13;
    void RecordDispatch(int32_t areaRowPlusOne);
    int32_t RecordedDispatch();
    void ResumeDispatch();

private:
    bool HandToLane(int32_t areaRow);
    void DecideJobState();
    void StartJob();
    void GoIdle();
    // One error line naming the slot; the slot then stands idle.
    void ReportBadData(const char* what);
    bool IsMenuSlot();
};
