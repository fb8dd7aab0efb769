/*
 * Drives work slots that run timed jobs from a queue kept in the save tables, plus category 4
 * slots that send a worker out on a battle run. UpdateJobState is the hub for jobs: it decides
 * between a held result, a running job, the next queued job, a paid repeat and idling. EnqueueJob
 * and PopQueue change the queue and then call it again, while FrameUpdate advances progress and
 * hands a full bar to CompleteJob. A category 4 slot without its own BattleController links itself
 * to a battle lane through lane and gate, mirrors the lane's progress and stays busy until
 * ComeBack. CollectTaggedEntries works out the bonuses from all tagged slots together, and
 * StartJob reads the result when it sets a job's length.
 */
#include "game/yard/SlotGridController.h"

#include "System/Exception.h"
#include "System/Number.h"
#include "core/app/Time.h"
#include "core/objects/Transform.h"
#include "game/battle/BattleSeam.h"
#include "game/core/EngineApi.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/WorkshopTexts.h"
#include "game/menus/MenusSeam.h"
#include "game/scene/GameSystem.h"
#include "game/scene/effects/EffectAnimator.h"
#include "game/scene/effects/EffectNames.h"
#include "game/scene/effects/OrbitMover.h"
#include "game/scene/effects/Setters.h"
#include "game/scene/formulas/BattlerFactory.h"
#include "game/scene/formulas/GameFormula.h"
#include "game/yard/FieldDragController.h"
#include "game/yard/WorkAnimations.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

using System::String;

// ---- SlotBonus and the slot records

void SlotBonus::ctor()
{
    // ApplyTraits multiplies into the factors, so 1.0 is neutral. The caps are replaced rather
    // than multiplied, and 3 and 4 are their lowest pair.
    kind1Factor = kind2Factor = refineFactor = 1.0f;
    capA = 3;
    capB = 4;
    extraFactor = stockFactor = 1.0f;
    qualityGroupA = spareFactor = qualityFlagged = qualityUnflagged = qualityGroupD = 1.0f;
    qualitySub1 = qualitySub2 = qualityGroupB = lengthFactor = 1.0f;
}

// Adds one worker's traits to what is already here, so it may run for several records and the
// factors compound: two workers with id 501 give 1.05 * 1.05 = 1.1025. Worker id 0 means nobody is
// placed and changes nothing.
void SlotBonus::ApplyTraits(Ref<WorkSlotRecord> record)
{
    if (record->workerId == 0)
        return;
    Ref<System::Collections::Generic::List<int32_t>> ids = record->learnedIds;
    auto has = [&](int32_t id)
    {
        for (int32_t i = 0; i < ids->Count(); ++i)
            if ((*ids)[i] == id)
                return true;
        return false;
    };
    // Judged by the record being applied, not by the slot that receives the bonus. With both 517
    // and 518 learned, worker 32 gives 0.8 * 0.7 = 0.56, another worker 0.9 * 0.8 = 0.72.
    const bool special = record->workerId == 32;
    for (int32_t i = 0; i < ids->Count(); ++i)
    {
        switch ((*ids)[i])
        {
        case 501:
            kind1Factor *= 1.05f;
            break;
        case 502:
            kind2Factor *= 1.05f;
            break;
        case 503:
            refineFactor *= 1.05f;
            break;
        case 507:
            extraFactor *= 1.1f;
            break;
        case 508:
            stockFactor *= 1.1f;
            break;
        case 509:
            qualityGroupA *= 1.05f;
            break;
        case 510:
            spareFactor *= 1.05f;
            break;
        case 511:
            qualityFlagged *= 1.05f;
            break;
        case 512:
            qualityUnflagged *= 1.05f;
            break;
        case 513:
            qualityGroupD *= 1.05f;
            break;
        case 514:
            qualitySub1 *= 1.05f;
            break;
        case 515:
            qualitySub2 *= 1.05f;
            break;
        case 516:
            qualityGroupB *= 1.05f;
            break;
        case 517:
            lengthFactor *= special ? 0.8f : 0.9f;
            break;
        case 518:
            lengthFactor *= special ? 0.7f : 0.8f;
            break;
        default:
            break;
        }
    }
    // Only the first cap rule that matches applies.
    if (has(506))
    {
        // The top pair needs no guard. The lower rules test capA so that a neighbour applied later
        // cannot pull the caps down: with 6 and 7 already set, a neighbour knowing only 505 leaves
        // them as they are.
        capA = 6;
        capB = 7;
    }
    else if (has(505) && capA <= 4)
    {
        capA = 5;
        capB = 6;
    }
    else if (has(504) && capA <= 3)
    {
        capA = 4;
        capB = 5;
    }
}

// Starts from the slot's own worker, then adds the traits of other workers who have learned a
// sharing id that reaches this slot. Id 522 reaches the same category in other columns, 523 the
// same column in other categories, 524 the slots at most one step away in both directions.
Ref<SlotBonus> SlotBonus::Compute(Ref<WorkSlotRecord> own, Ref<Records> records)
{
    Ref<SlotBonus> bonus = zaltro::New<SlotBonus>();
    bonus->ApplyTraits(own);
    for (int32_t i = 0; i < records->Count(); ++i)
    {
        Ref<WorkSlotRecord> other = (*records)[i];
        // Own is skipped by identity, so it must be the very record held in the list. A second
        // record of the same slot would have both distances 0, count as near, and with 524 apply
        // its traits twice.
        if (other.get() == own.get() || other->workerId == 0)
            continue;
        auto learned = [&](int32_t id)
        {
            for (int32_t k = 0; k < other->learnedIds->Count(); ++k)
                if ((*other->learnedIds)[k] == id)
                    return true;
            return false;
        };
        const int32_t dCategory = other->category - own->category;
        const int32_t dColumn = other->column - own->column;
        const bool sameCategory = dCategory == 0 && dColumn != 0;
        const bool sameColumn = dColumn == 0 && dCategory != 0;
        // Diagonals count: from category 1, column 2, a slot at category 2, column 3 is near,
        // though it shares neither category nor column.
        const bool near = dCategory >= -1 && dCategory <= 1 && dColumn >= -1 && dColumn <= 1;
        // One joint condition, so a worker whose sharing ids match in several ways still applies
        // once. What is shared is the worker's whole trait list, not just the sharing id.
        if ((learned(522) && sameCategory) || (learned(523) && sameColumn) || (learned(524) && near))
            bonus->ApplyTraits(other);
    }
    return bonus;
}

void SlotGridController::ctor()
{
    NovaBehaviour::ctor();
    // A negative kind means no repeat is set, which DecideJobState tests for. The neutral bonus
    // below lets StartJob read lengthFactor before CollectTaggedEntries has ever run.
    repeatKind = -1;
    bonus = zaltro::New<SlotBonus>();
}

// Takes a snapshot from the save, so a later change of worker needs a new record. The worker id
// sits in the facility row of the slot's column at category + 6, which puts categories 0 to 3 in
// cells 6 to 9.
Ref<WorkSlotRecord> SlotGridController::MakeRecord(Ref<SlotGridController> slot)
{
    Ref<WorkSlotRecord> record = zaltro::New<WorkSlotRecord>();
    record->category = slot->category;
    record->column = slot->column;
    record->slot = slot;
    record->workerId = RowValues::Int(SaveTables::FacilityRow(slot->column), slot->category + 6);
    // Without a worker or a member row the list is empty rather than null, because the bonus code
    // loops over it without a null check.
    record->learnedIds = record->workerId != 0 && (*SaveTables::MemberRows())[record->workerId] != nullptr
                             ? BattlerFactory::GetLearnedIds(record->workerId)
                             : zaltro::New<System::Collections::Generic::List<int32_t>>();
    return record;
}

Ref<SlotGridController::Records> SlotGridController::CollectTaggedEntries()
{
    Ref<Records> records = zaltro::New<Records>();
    Ref<zaltro::Array<Ref<GameObject>>> objects =
        GameObject::FindGameObjectsWithTag(String::FromUtf8(WorkshopTexts::kTagWorkSlot));
    for (int32_t i = 0; i < objects->get_Length(); ++i)
        if (Ref<SlotGridController> slot = (*objects)[i]->GetComponent<SlotGridController>(); slot != nullptr)
            records->Add(MakeRecord(slot));
    // A second pass is needed because each bonus depends on the other slots' records; computed in
    // the first loop, it would miss the slots not yet collected.
    for (int32_t i = 0; i < records->Count(); ++i)
        (*records)[i]->slot->bonus = SlotBonus::Compute((*records)[i], records);
    return records;
}

ZALTRO_CLASS(WorkSlotRecord, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Field("category", &WorkSlotRecord::category);
    c.Field("column", &WorkSlotRecord::column);
    c.Field("workerId", &WorkSlotRecord::workerId);
    c.Field("learnedIds", &WorkSlotRecord::learnedIds);
    c.Field("slot", &WorkSlotRecord::slot);
}

ZALTRO_CLASS(SlotBonus, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = SlotBonus;
    c.Field("kind1Factor", &T::kind1Factor);
    c.Field("kind2Factor", &T::kind2Factor);
    c.Field("refineFactor", &T::refineFactor);
    c.Field("capA", &T::capA);
    c.Field("capB", &T::capB);
    c.Field("extraFactor", &T::extraFactor);
    c.Field("stockFactor", &T::stockFactor);
    c.Field("qualityGroupA", &T::qualityGroupA);
    c.Field("spareFactor", &T::spareFactor);
    c.Field("qualityFlagged", &T::qualityFlagged);
    c.Field("qualityUnflagged", &T::qualityUnflagged);
    c.Field("qualityGroupD", &T::qualityGroupD);
    c.Field("qualitySub1", &T::qualitySub1);
    c.Field("qualitySub2", &T::qualitySub2);
    c.Field("qualityGroupB", &T::qualityGroupB);
    c.Field("lengthFactor", &T::lengthFactor);
    c.Ctor<&T::ctor>();
}

ZALTRO_CLASS(SlotGridController, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = SlotGridController;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("workerObject", &T::workerObject);
    c.Field("workSpot", &T::workSpot);
    c.Field("progressBar", &T::progressBar);
    c.Field("progress", &T::progress);
    c.Field("category", &T::category);
    c.Field("column", &T::column);
    c.Field("speedBonus", &T::speedBonus);
    c.Field("duration", &T::duration);
    c.Field("busy", &T::busy);
    c.Field("workerIndex", &T::workerIndex);
    c.Field("jobKind", &T::jobKind);
    c.Field("result", &T::result);
    c.Field("icon", &T::icon);
    c.Field("jobMarker", &T::jobMarker);
    c.Field("repeatKind", &T::repeatKind);
    c.Field("bonus", &T::bonus);
    c.Field("runIndicatorA", &T::runIndicatorA);
    c.Field("runIndicatorB", &T::runIndicatorB);
    c.Field("clearedIndicator", &T::clearedIndicator);
    c.Field("defeatedIndicator", &T::defeatedIndicator);
    // These three hold only for the running session. After a load, ResumeDispatch rebuilds the
    // link between gate and lane from the number that RecordDispatch left in the facility row.
    c.Field("lane", &T::lane).NotSerialized();
    c.Field("gate", &T::gate).NotSerialized();
    c.Field("dispatchResumed", &T::dispatchResumed).NotSerialized();
    c.Ctor<&T::ctor>();
    c.Method<&T::PlaySlotEffect>("PlaySlotEffect");
    c.Method<&T::LoadRepeatKind>("LoadRepeatKind");
    c.Method<&T::EnqueueJob>("EnqueueJob");
    c.Method<&T::CancelJob>("CancelJob");
    c.Method<&T::CollectIfHeld>("CollectIfHeld");
    c.Method<&T::OnTapped>("OnTapped");
    c.Method<&T::OpenSlotMenu>("OpenSlotMenu");
    c.Method<&T::SetWorking>("SetWorking");
    c.Method<&T::Restart>("Restart");
    c.Method<&T::ReleaseGate>("ReleaseGate");
    c.Method<&T::GrantExperience>("GrantExperience");
    // The registered name differs from the C++ name here, as it does for the two routines below,
    // so a lookup by name has to use the string.
    c.Method<&T::FrameUpdate>("Update");
    c.Method<&T::StartExperienceRoutine>("ExperienceRoutine");
    c.Method<&T::StartDelayedIcon>("DelayedIconRoutine");
}

// ---- the state decision and starting a job

namespace
{
using TextList = SaveTables::TextList;

// Compares the text, not the number: "00" would count as a used cell here, while EnsureQueueHead
// parses its cells and would see zero.
bool IsZero(const Ref<String>& text)
{
    return String::Equals(text, ZSTR(u"0"));
}
// The row is the position in the queue and the cell picks the slot. Rows 0 to 9 hold jobs with row
// 0 as the head; row 10 holds the repeat kind.
Ref<String> QueueCell(int32_t row, int32_t cell)
{
    return (*SaveTables::QueueRow(row))[cell];
}
void SetQueueCell(int32_t row, int32_t cell, Ref<String> text)
{
    SaveTables::QueueRow(row)->set_Item(cell, text);
}
Ref<TextList> KindRow(int32_t kind)
{
    return (*GameState::masterData->GetRows1130())[kind];
}
int32_t Bound(int32_t i)
{
    return (*GameState::IdBounds())[i];
}
// Adds a half and truncates toward zero, so it rounds to the nearest whole number only for values
// that are not negative: 2.6 gives 3, but -2.6 gives -2.
int32_t Round(float v)
{
    return int32_t(v + 0.5f);
}
} // namespace

// Clearing busy stops FrameUpdate from advancing the slot. The queue cells stay as they are, so a
// later decision meets the same data again.
void SlotGridController::ReportBadData(const char* what)
{
    GameApi::LogError(
        ("work slot " + zaltro::ToUtf8(get_gameObject()->get_name()) + ": " + what + "; the slot stands idle").c_str());
    busy = false;
    progress = 0.0f;
    jobMarker->SetActive(false);
}

// Tells whether the shown menu belongs to this slot, so that a state change redraws the queue only
// where it is on view.
bool SlotGridController::IsMenuSlot()
{
    Ref<MenuScreen> menu = MenuScreen::Shown();
    return menu != nullptr && menu->slot.get() == this;
}

// Nested decisions, reached through PopQueue or EnqueueJob, catch their own failures here. The
// outer decision then carries on after the inner report.
void SlotGridController::UpdateJobState()
{
    // Save data that does not hold what a job needs (a worker outside the
    // member table, a queue cell that is not a number, a kind outside the
    // kind table, a missing facility row) must not end the frame's other
    // slots: the slot reports it once and waits.
    try
    {
        DecideJobState();
    }
    catch (const zaltro::ManagedException& e)
    {
        Ref<System::Exception> ex = e.As<System::Exception>();
        ReportBadData(ex != nullptr ? zaltro::ToUtf8(ex->get_Message()).c_str() : "unreadable save data");
    }
}

// The order of the tests is the priority: a held result blocks everything else, a running job or
// an absent worker comes next, then the queue head, and a repeat is bought only when the head is
// empty.
void SlotGridController::DecideJobState()
{
    // Closing a gap at the head runs PopQueue, which decides the state itself. The job may
    // therefore already be running when this returns, and the busy test below then keeps it from
    // starting again.
    EnsureQueueHead();
    if (category != 0 && UIManager::IsGridPlaceActive(column, category))
    {
        jobMarker->SetActive(true);
        // A full bar marks the waiting result. FrameUpdate asks for busy as well as full progress,
        // so with busy false the job is not completed a second time.
        progress = 1.0f;
        progressBar->get_transform()->set_localScale(OrvexEngine::Vector3{1, 1, 1});
        const int32_t k = RowValues::Int((*SaveTables::GridRows())[HeldPlace()], 0);
        if (category == 3)
            ShowHeldEntryIcon(k);
        else
            ShowJobIcon(k);
        SetWorking(false);
        // Has to come last. If the entry list has room, this takes the entry and PopQueue decides
        // the next state, whose icon and animation the steps above would otherwise overwrite.
        TryCollectHeld();
        return;
    }
    if (busy || !OrvexEngine::Object::IsAlive(workerObject))
    {
        // A running job goes on from progress 0.
        jobMarker->SetActive(false);
        progress = 0.0f;
        return;
    }
    Ref<String> head = QueueCell(0, Cell());
    if (!IsZero(head))
    {
        // For category 3 this number is a grid place, not a kind; StartJob follows it to the grid
        // row to find the kind.
        jobKind = System::Int32::Parse(head);
        StartJob();
        return;
    }
    if (repeatKind < 0)
    {
        GoIdle();
        return;
    }
    jobKind = repeatKind;
    // A repeat is held back when the queue row numbered by QueueCapacity is in use and the kind
    // lies between the two bounds. The upper bound is exclusive, so a kind equal to Bound(10) is
    // not held back.
    if (!IsZero(QueueCell(SaveTables::QueueCapacity(), Cell())) && Bound(3) <= jobKind && jobKind < Bound(10))
    {
        GoIdle();
        return;
    }
    const int32_t price = GameFormula::GetFee(workerIndex, jobKind);
    // The order matters: ConsumeMaterials is not called unless the money suffices, and the money
    // is taken only once it has returned true, so a refused repeat costs no money.
    if (GameSystem::GetMoney() >= price && GameSystem::ConsumeMaterials(jobKind))
    {
        GameSystem::SetMoney(GameSystem::GetMoney() - price);
        EnqueueJob(jobKind, 0); // the queue was empty: this already starts the job
        // The menu on view may belong to another slot, but the money just spent is common to them,
        // so its tints and entry detail are refreshed when its category is 2 or lower.
        if (Ref<MenuScreen> menu = MenuScreen::Shown(); menu != nullptr)
            if (Ref<SlotGridController> shown = menu->slot; shown != nullptr && shown->category <= 2)
            {
                menu->inventoryView->RefreshTints();
                menu->ShowEntryDetail(menu->selectedEntry);
            }
        StartJob(); // the start steps run a second time for the same job
        return;
    }
    GoIdle();
}

// Leaves busy alone, because DecideJobState gets here only after finding it false.
void SlotGridController::GoIdle()
{
    jobMarker->SetActive(false);
    if (IsMenuSlot())
        MenuScreen::Shown()->ShowQueue();
    SetWorking(false);
}

// Works out worker, icon, speed and length afresh from the save tables and the current bonus, then
// marks the slot busy so that FrameUpdate takes over. Nothing is added to earlier values, so a
// second run for the same job gives the same length.
void SlotGridController::StartJob()
{
    jobMarker->SetActive(true);
    Ref<SaveTables::Rows> members = SaveTables::MemberRows();
    Ref<TextList> facility = (*SaveTables::FacilityRows())[column];
    int32_t base;
    if (category == 3)
    {
        workerIndex = RowValues::Int(facility, 9);
        // The head names the grid row of the entry being refined: "12" means row 12. Cell 0 of
        // that row gives the icon, and cell 10 the kind whose own row supplies the base length.
        Ref<TextList> refined = (*SaveTables::GridRows())[System::Int32::Parse(QueueCell(0, Cell()))];
        ShowJobIcon(RowValues::Int(refined, 0));
        speedBonus = RowValues::Int((*members)[workerIndex], 7);
        base = RowValues::Int(KindRow(RowValues::Int(refined, 10)), 15);
    }
    else
    {
        workerIndex = RowValues::Int(facility, category + 6);
        ShowJobIcon(jobKind);
        // Category 0 reads cell 9, category 1 cell 3 and category 2 cell 5. Category 3 above reads
        // cell 7, which continues the same 2 * category + 1 series.
        speedBonus = RowValues::Int((*members)[workerIndex], category == 0 ? 9 : 2 * category + 1);
        base = RowValues::Int(KindRow(jobKind), 15);
    }
    // The fraction is dropped here, rounded in the worker step and dropped again in the last step,
    // so the order affects the result. A base of 125 with factor 0.9 gives 112.5, kept as 112;
    // worker 7 makes it 100.8, rounded to 101; step 1 makes it 80.8, kept as 80.
    duration = int32_t(float(base) * bonus->lengthFactor);
    if (workerIndex == 7)
        duration = Round(float(duration) * 0.9f);
    else if (workerIndex == 55)
        duration = Round(float(duration) * 0.85f);
    else if (workerIndex == 48)
        duration = Round(float(duration) * 1.1f);
    // A negative step leaves the length unchanged. Steps 1, 2 and 3 have their own factors, while
    // 0 and anything above 3 use 0.9, so step 4 shortens less than step 3.
    const int32_t step = (*SaveTables::Counters6())[1];
    if (step >= 0)
    {
        const float f = step == 1 ? 0.8f : step == 2 ? 0.7f : step == 3 ? 0.5f : 0.9f;
        duration = int32_t(float(duration) * f);
    }
    progress = 0.0f;
    // Set only after the table lookups above have succeeded, so a job that fails on bad data does
    // not begin to run with half of its values.
    busy = true;
    if (IsMenuSlot())
        MenuScreen::Shown()->ShowQueue();
    SetWorking(true);
}

// ---- the queue

void SlotGridController::EnsureQueueHead()
{
    if (System::Int32::Parse(QueueCell(0, Cell())) != 0)
        return;
    // Closes one empty row at the head: cells 0, 5, 8 become 5, 8, 0. Cells that are not numbers
    // make Parse throw, which UpdateJobState reports.
    if (System::Int32::Parse(QueueCell(1, Cell())) != 0)
        PopQueue();
}

// Searches from the back, so the result is the position after the last used row and not a count of
// used rows: 5, 0, 8 gives 3. A new job thus never lands in a gap ahead of older ones. Row 10 is
// left out because it holds the repeat kind.
int32_t SlotGridController::QueueLength()
{
    for (int32_t r = 9; r >= 0; --r)
        if (!IsZero(QueueCell(r, Cell())))
            return r + 1;
    return 0;
}

// For category 3 the value is the entry to refine and gemKind goes with it; for other categories
// the value is the job kind and gemKind is ignored. A false return means that no queue cell was
// written.
bool SlotGridController::EnqueueJob(int32_t value, int32_t gemKind)
{
    if (!OrvexEngine::Object::IsAlive(workerObject))
        return false;
    const int32_t n = QueueLength();
    // A full queue would write into the repeat row: the menu refuses such a
    // job, and so does the slot.
    if (n >= 10)
        return false;
    if (category == 3)
    {
        // Refused before anything moves when every grid place is in use: no
        // entry may be overwritten. The menu asks HasFreeGridPlace before it
        // takes the price.
        int32_t place = -1;
        if (!UIManager::MoveEntryToGrid(value, gemKind, place))
        {
            GameApi::LogError(("work slot " + zaltro::ToUtf8(get_gameObject()->get_name()) +
                               ": all fifty grid places are in use; the refining job is refused")
                                  .c_str());
            return false;
        }
        // The grid place is stored instead of the entry's number, because StartJob and ShowJobIcon
        // use this cell as a grid row index.
        SetQueueCell(n, Cell(), System::Int32::ToString(place));
    }
    else
        SetQueueCell(n, Cell(), System::Int32::ToString(value));
    // Only a job at the head needs a decision now; later ones get their turn through PopQueue.
    // UpdateJobState catches bad data itself, so the job still counts as queued when its start
    // fails.
    if (n == 0)
        UpdateJobState();
    return true;
}

// Removes the head and moves the rest up by one: 11, 12, 13 becomes 12, 13, 0. It does not clear
// busy, and while busy is true the new head is not started; FrameUpdate clears it before calling
// CompleteJob.
void SlotGridController::PopQueue()
{
    icon->set_enabled(false);
    progress = 0.0f;
    int32_t h = 0;
    // Finds the last used row. If only the head is in use, h stays 0, the shift does nothing and
    // the head itself is cleared below.
    for (int32_t r = 9; r >= 1; --r)
        if (!IsZero(QueueCell(r, Cell())))
        {
            h = r;
            break;
        }
    for (int32_t r = 0; r < h; ++r)
        SetQueueCell(r, Cell(), QueueCell(r + 1, Cell()));
    // Without this the last job would remain in its old row as well and run twice.
    SetQueueCell(h, Cell(), String::FromUtf8("0"));
    UpdateJobState();
}

void SlotGridController::TryCollectHeld()
{
    if (category == 0)
        return;
    // The test is strict: with a limit of 20 and 20 entries the result stays on the grid, and the
    // slot keeps showing it until a later call finds room.
    if (UIManager::IsGridPlaceActive(column, category) && SaveTables::EntryRows()->Count() < SaveTables::PartyLimit())
    {
        // Must come before PopQueue, whose decision begins with the same grid test and would
        // otherwise still see the result as held.
        UIManager::TakeFromGrid(column, category);
        PopQueue();
    }
}

void SlotGridController::CollectIfHeld()
{
    if (category >= 1 && category <= 3 && UIManager::IsGridPlaceActive(column, category))
        TryCollectHeld();
}

// Stops the work but keeps the queue, so the next decision starts the head again from progress 0.
// Category 4 is left out because a worker who is out returns through ComeBack.
void SlotGridController::CancelJob()
{
    if (category > 3 || !busy)
        return;
    busy = false;
    progress = 0.0f;
    jobMarker->SetActive(false);
    SetWorking(false);
}

int32_t SlotGridController::LoadRepeatKind()
{
    // Refining never repeats, and dispatch slots have no queue cell.
    Ref<String> kind = category >= 3 ? nullptr : QueueCell(10, Cell());
    // An empty cell becomes -1, the value DecideJobState takes for no repeat, so kind 0 can never
    // repeat. A cell that is not a number throws to the caller, since nothing here catches it.
    repeatKind = kind == nullptr || IsZero(kind) ? -1 : System::Int32::Parse(kind);
    return repeatKind;
}

// ---- the frame update

void SlotGridController::FrameUpdate()
{
    // Waits for the game state, because resuming reads the save and master tables. The flag is set
    // before the call, so a resume that fails is not tried again on each frame.
    if (!dispatchResumed && GameState::initialised)
    {
        dispatchResumed = true;
        ResumeDispatch();
    }
    // A gate shows the progress of the lane that runs its dispatch, so a tap
    // opens the battle view while it runs and hands the ended run on after.
    if (IsOut() && OrvexEngine::Object::IsAlive(lane))
        progress = lane->progress;
    // Tested before progress advances below, so a job that reaches 1 in this frame completes in
    // the next one. Busy is cleared before CompleteJob so that the job ends once and a job started
    // during that call can set busy again.
    if (progress >= 1.0f && busy && category != 4)
    {
        busy = false;
        progress = 1.0f;
        CompleteJob();
    }
    else
    {
        progressBar->get_transform()->set_localScale(OrvexEngine::Vector3{progress, 1, 1});
        progressBar->GetComponent<OrvexEngine::SpriteRenderer>()->set_color(OrvexEngine::Color{0, 1, 0, 1});
    }
    if (GameState::initialised && category != 4 && busy)
        progress +=
            OrvexEngine::Time::get_deltaTime() / GameFormula::DivideByPercentBonus(float(speedBonus), float(duration));
}

// ---- taps, icons and the work animations

void SlotGridController::PlaySlotEffect()
{
    // For the job categories this is simply another state decision; only category 4 plays an
    // effect on its worker.
    if (category != 4)
    {
        UpdateJobState();
        return;
    }
    if (!OrvexEngine::Object::IsAlive(workerObject))
        return;
    Ref<String> name = String::FromUtf8(EffectNames::kEffect[15]);
    // The worker object has to carry an EffectAnimator, whereas the SpriteCycleEffect on the slot
    // is optional.
    workerObject->GetComponent<EffectAnimator>()->Play(name, 1.0f);
    if (Ref<SpriteCycleEffect> cycle = GetComponent<SpriteCycleEffect>(); cycle != nullptr)
        cycle->Play(name);
}

void SlotGridController::OnTapped()
{
    if (category == 4 && busy)
    {
        Ref<UIManager> ui = GameState::uiManager;
        if (progress < 1.0f)
            ui->OpenBattleView();
        else
        {
            Ref<BattleSlotPanel> panel = ui->battleArea->GetComponent<BattleSlotPanel>();
            // Read before MarkSlotFinished, because ComeBack, should it run during that call,
            // resets the lane and the busy flag.
            const bool yardGate = IsOut();
            panel->MarkSlotFinished(column);
            // A yard gate's run ended on its lane in the battle view, where
            // the result panel opens. A run whose money bags are paid in full
            // answers this tap in the yard with the bags' message; any other
            // (a defeat, a run without bags) would show nothing there, so the
            // view comes in with its result panel.
            if (yardGate && !PaysBagsInFull(panel))
                ui->OpenBattleView();
        }
        return;
    }
    OpenSlotMenu();
}

// Gives false as soon as one piece is missing (a live lane, a column within the list, a live run,
// loot), and OnTapped then opens the battle view. The column is checked against the list before it
// is used as an index.
bool SlotGridController::PaysBagsInFull(const Ref<BattleSlotPanel>& panel)
{
    Ref<BattleController> run = OrvexEngine::Object::IsAlive(lane) && panel->battleSlots != nullptr && column >= 0 &&
                                        column < panel->battleSlots->Count()
                                    ? (*panel->battleSlots)[column]
                                    : nullptr;
    return OrvexEngine::Object::IsAlive(run) && (*panel->keepAllRewards)[column] && run->loot != nullptr &&
           run->loot->Contains(BattleSlotPanel::kMoneyBag) && !BattleController::BagIsStoryToken(run->areaId);
}

void SlotGridController::OpenSlotMenu()
{
    Ref<UIManager> ui = GameState::uiManager;
    ui->menuWindow->SetActive(true);
    Ref<MenuScreen> menu = ui->menuWindow->GetComponent<MenuScreen>();
    // The menu has to know its slot, category and column before Open runs. IsMenuSlot later
    // recognises this slot by the same pointer.
    menu->slot = this;
    menu->category = category;
    menu->column = column;
    menu->Open();
}

namespace
{
// A slot object without its category's animation still works, unanimated.
template <class A> void Switch(const Ref<OrvexEngine::GameObject>& go, bool on)
{
    if (Ref<A> animation = go->GetComponent<A>(); animation != nullptr)
    {
        if (on)
            animation->StartWork();
        else
            animation->Stop();
    }
}
} // namespace

void SlotGridController::SetWorking(bool on)
{
    Ref<GameObject> go = get_gameObject();
    switch (category)
    {
    case 0:
        Switch<PopInPanel>(go, on);
        break;
    case 1:
        Switch<ColorFadePanel>(go, on);
        break;
    case 3:
        Switch<SlideInPanel>(go, on);
        break;
    case 2:
        // This component starts with Begin rather than StartWork, so it cannot go through Switch.
        if (Ref<PanelEffectSequence> sequence = go->GetComponent<PanelEffectSequence>(); sequence != nullptr)
        {
            if (on)
                sequence->Begin();
            else
                sequence->Stop();
        }
        break;
    case 4:
        Switch<ItemGetEffect>(go, on);
        break;
    default:
        break;
    }
}

namespace
{
// A run keeps what it meets and finds in the save row of its area row; a
// row not open yet has none, and the run would break at its first place.
bool AreaOpen(int32_t areaRow)
{
    Ref<SaveTables::Rows> rows = SaveTables::CategoryRows();
    return areaRow >= 0 && areaRow < rows->get_Length() && (*rows)[areaRow] != nullptr;
}
} // namespace

void SlotGridController::StopWorkAfterResult()
{
    SetWorking(false);
    Ref<ItemGetEffect> walk = category == 4 ? GetComponent<ItemGetEffect>() : nullptr;
    if (walk == nullptr)
        return;
    // Ends the coroutines still running on the walk component. The mover is a separate component
    // on the worker, so it has to be halted on its own.
    walk->StopAllCoroutines();
    if (OrvexEngine::Object::IsAlive(workerObject))
        if (Ref<OrbitMover> mover = workerObject->GetComponent<OrbitMover>(); mover != nullptr)
            mover->Halt();
}

// Takes one of three ways: a slot without its own BattleController hands the run to a lane, a lane
// last used by a gate passes the run back through that gate, and any other lane starts its own
// walk. An area row that is not open is refused first, before anything changes.
bool SlotGridController::Restart(int32_t areaRow)
{
    if (!AreaOpen(areaRow))
    {
        GameApi::LogError(("dispatch slot " + zaltro::ToUtf8(get_gameObject()->get_name()) + ": area row " +
                           std::to_string(areaRow) + " is not open")
                              .c_str());
        return false;
    }
    Ref<BattleController> own = GetComponent<BattleController>();
    if (own == nullptr)
        return HandToLane(areaRow);
    // A lane whose last run came from a yard gate runs again for that gate
    // (the result panel's run again, a result applied at once): the worker
    // goes out from the gate again, and the run is set up, not only walked to.
    if (OrvexEngine::Object::IsAlive(gate) && gate->lane == nullptr && !gate->busy &&
        gate->workerIndex == workerIndex && OrvexEngine::Object::IsAlive(gate->workerObject))
        return gate->HandToLane(areaRow);
    own->areaId = areaRow;
    SetWorking(true);
    return true;
}

namespace
{
void DispatchError(const Ref<OrvexEngine::GameObject>& go, const std::string& what)
{
    GameApi::LogError(("dispatch slot " + zaltro::ToUtf8(go->get_name()) + ": " + what).c_str());
}

// The lane's figure takes the look of the worker it stands in for.
void DressLaneFigure(const Ref<OrvexEngine::GameObject>& worker, const Ref<OrvexEngine::GameObject>& figure)
{
    if (!OrvexEngine::Object::IsAlive(worker) || !OrvexEngine::Object::IsAlive(figure))
        return;
    Ref<EffectAnimator> from = worker->GetComponent<EffectAnimator>();
    Ref<EffectAnimator> to = figure->GetComponent<EffectAnimator>();
    if (from == nullptr || to == nullptr)
        return;
    // The lists are reached through member pointers so that one loop serves them all. A frame list
    // missing from this array would keep the lane figure's own pictures.
    Ref<EffectAnimator::Sprites> EffectAnimator::*const lists[] = {
        &EffectAnimator::framesDown,     &EffectAnimator::framesUp,       &EffectAnimator::framesLeft,
        &EffectAnimator::framesRight,    &EffectAnimator::framesPose,     &EffectAnimator::framesGestureA,
        &EffectAnimator::framesGestureB, &EffectAnimator::framesGestureC, &EffectAnimator::framesSpecial,
        &EffectAnimator::framesExtra1,   &EffectAnimator::framesExtra2,   &EffectAnimator::framesExtra3,
        &EffectAnimator::framesExtra4};
    // A list the worker lacks keeps the lane's own, so every motion still has frames.
    for (auto list : lists)
        if ((*from).*list != nullptr && ((*from).*list)->Count() > 0)
            (*to).*list = (*from).*list;
    // Standing, facing the viewer, until the run's first motion.
    Ref<OrvexEngine::SpriteRenderer> shown = figure->GetComponent<OrvexEngine::SpriteRenderer>();
    // Frame 1 is the standing picture, so the list needs at least two frames.
    if (shown != nullptr && to->framesDown != nullptr && to->framesDown->Count() > 1)
        shown->set_sprite((*to->framesDown)[1]);
}

// Switches off the renderer and dragging but leaves the object itself, so the IsAlive tests on the
// worker still hold while it is out.
void ShowWorker(const Ref<OrvexEngine::GameObject>& worker, bool shown)
{
    if (!OrvexEngine::Object::IsAlive(worker))
        return;
    if (Ref<OrvexEngine::SpriteRenderer> renderer = worker->GetComponent<OrvexEngine::SpriteRenderer>();
        renderer != nullptr)
        renderer->set_enabled(shown);
    if (Ref<FieldDragController> drag = worker->GetComponent<FieldDragController>(); drag != nullptr)
        drag->canDrag = shown;
}
} // namespace

// Everything that can refuse the run is checked before the first change, so those refusals leave
// gate and lane untouched. Only a failure in Setup has to be undone.
bool SlotGridController::HandToLane(int32_t areaRow)
{
    if (!OrvexEngine::Object::IsAlive(workerObject))
        return false;
    if (IsOut())
    {
        DispatchError(get_gameObject(), "the worker is already out");
        return false;
    }
    if (!AreaOpen(areaRow))
    {
        DispatchError(get_gameObject(), "area row " + std::to_string(areaRow) + " is not open");
        return false;
    }
    Ref<UIManager> ui = GameState::uiManager;
    Ref<BattleSlotPanel> panel = OrvexEngine::Object::IsAlive(ui) && OrvexEngine::Object::IsAlive(ui->battleArea)
                                     ? ui->battleArea->GetComponent<BattleSlotPanel>()
                                     : nullptr;
    Ref<BattleController> run =
        panel != nullptr && panel->battleSlots != nullptr && column >= 0 && column < panel->battleSlots->Count()
            ? (*panel->battleSlots)[column]
            : nullptr;
    // The lane's own slot controller sits on the same object as its BattleController; the column
    // number is what pairs a gate with its lane.
    Ref<SlotGridController> target =
        OrvexEngine::Object::IsAlive(run) ? run->get_gameObject()->GetComponent<SlotGridController>() : nullptr;
    if (target == nullptr || target.get() == this)
    {
        DispatchError(get_gameObject(), "no battle lane runs column " + std::to_string(column));
        return false;
    }
    // A lane still running, or one whose result waits, takes no new run.
    if (target->busy || (*panel->isFinished)[column] || (*panel->showResult)[column])
    {
        DispatchError(get_gameObject(), "the battle lane of column " + std::to_string(column) + " is in use");
        return false;
    }
    // The lane's start sequence, as its own walk out would end it: the member
    // and the area, the lane busy, then the run's set-up.
    target->workerIndex = workerIndex;
    DressLaneFigure(workerObject, target->workerObject);
    // The link is needed both ways: FrameUpdate reads the lane's progress through lane, and
    // ReleaseGate on the lane finds its way home through gate.
    target->gate = this;
    lane = target;
    run->areaId = areaRow;
    target->busy = true;
    target->progress = 0.0f;
    MarkOut();
    try
    {
        run->Setup();
    }
    catch (const zaltro::ManagedException& e)
    {
        Ref<System::Exception> ex = e.As<System::Exception>();
        DispatchError(get_gameObject(), "the run does not set up (" +
                                            (ex != nullptr ? zaltro::ToUtf8(ex->get_Message()) : std::string("?")) +
                                            "); nothing started");
        target->busy = false;
        // Cleared here because ComeBack resets only the gate's side; otherwise a later Restart on
        // the lane could send the run to this gate again.
        target->gate = nullptr;
        ComeBack();
        return false;
    }
    // Stored plus one so that 0 can mean no dispatch: area row 0 is recorded as 1. It is written
    // only after Setup has succeeded.
    RecordDispatch(areaRow + 1);
    return true;
}

// Passing 0 forgets the dispatch. Rows shorter than the dispatch cell are padded with zeros first,
// since set_Item needs an existing cell; a missing row or a column out of range is skipped
// silently.
void SlotGridController::RecordDispatch(int32_t areaRowPlusOne)
{
    Ref<SaveTables::TextList> row = column >= 0 && column < SaveTables::FacilityRows()->get_Length()
                                        ? (*SaveTables::FacilityRows())[column]
                                        : nullptr;
    if (row == nullptr)
        return;
    while (row->Count() <= kDispatchCell)
        row->Add(ZSTR(u"0"));
    row->set_Item(kDispatchCell, System::Int32::ToString(areaRowPlusOne));
}

// Text that is not a number, a short row and a missing row all come back as 0, the same as no
// dispatch, so nothing is resumed from them.
int32_t SlotGridController::RecordedDispatch()
{
    Ref<SaveTables::TextList> row = column >= 0 && column < SaveTables::FacilityRows()->get_Length()
                                        ? (*SaveTables::FacilityRows())[column]
                                        : nullptr;
    int32_t value = 0;
    if (row == nullptr || row->Count() <= kDispatchCell || !System::Int32::TryParse((*row)[kDispatchCell], value))
        return 0;
    return value;
}

void SlotGridController::ResumeDispatch()
{
    // Only a yard gate (a dispatch slot without a battle of its own) sends
    // its worker out; the lanes are run for it.
    if (category != 4 || GetComponent<BattleController>() != nullptr)
        return;
    const int32_t recorded = RecordedDispatch();
    // The record counts from one, so the table length itself is still valid: with 40 rows, 40
    // stands for row 39 and 41 is ignored.
    if (recorded <= 0 || recorded > GameState::masterData->GetRows40()->get_Length())
        return;
    // The fee was paid when the worker set out: the run starts again from
    // its beginning without a second one. A gate that cannot send its worker
    // out (no worker placed, its lane in use) forgets the run.
    if (IsOut() || !HandToLane(recorded - 1))
        RecordDispatch(0);
}

// FrameUpdate completes no category 4 slot, so busy set here lasts until ComeBack clears it.
void SlotGridController::MarkOut()
{
    busy = true;
    progress = 0.0f;
    if (OrvexEngine::Object::IsAlive(jobMarker))
        jobMarker->SetActive(true);
    ShowWorker(workerObject, false);
}

// Undoes MarkOut and drops both the saved record and the lane, so the finished run is not resumed
// after a load. The effect is played last, once the worker is visible again.
void SlotGridController::ComeBack()
{
    RecordDispatch(0);
    lane = nullptr;
    busy = false;
    progress = 0.0f;
    if (OrvexEngine::Object::IsAlive(jobMarker))
        jobMarker->SetActive(false);
    ShowWorker(workerObject, true);
    PlaySlotEffect();
}

// Called on the lane. The gate must still point to this lane, so a second call, or a gate that has
// since gone to another lane, changes nothing.
void SlotGridController::ReleaseGate()
{
    if (OrvexEngine::Object::IsAlive(gate) && gate->lane.get() == this)
        gate->ComeBack();
}

void SlotGridController::ShowJobIcon(int32_t kind)
{
    icon->set_enabled(true);
    icon->set_sprite((*GameState::assets->sprites)[kind]);
    if (category != 3)
        return;
    const int32_t q = System::Int32::Parse(QueueCell(0, Cell()));
    const int32_t gem = RowValues::Int((*SaveTables::GridRows())[q], 10);
    Ref<MaterialColorSetter> setter = icon->GetComponent<MaterialColorSetter>();
    // Six colours repeat over the gem kinds: 1001 gives index 0, 1006 gives 5 and 1007 gives 0
    // again. The kind must be at least 1001, or the index turns negative. The division brings
    // components of 0 to 255 into the range 0 to 1.
    setter->color = OrvexEngine::Color::Divide((*GameState::KindColours())[(gem - 1001) % 6], 255.0f);
    // The colour is set before the switch so the highlight shows it at once.
    setter->set_enabled(true);
    setter->SwitchOn();
}

// Used for a finished category 3 entry. It reads the held grid place instead of the queue head,
// and picks the colour by the entry's cell 5 rather than by the gem.
void SlotGridController::ShowHeldEntryIcon(int32_t kind)
{
    icon->set_enabled(true);
    icon->set_sprite((*GameState::assets->sprites)[kind]);
    const int32_t level = RowValues::Int((*SaveTables::GridRows())[HeldPlace()], 5);
    Ref<MaterialColorSetter> setter = icon->GetComponent<MaterialColorSetter>();
    // Levels count from 1, so level 1 takes the first colour; a level of 0 would give index -1.
    setter->color = OrvexEngine::Color::Divide((*GameState::KindColours())[level - 1], 255.0f);
    setter->set_enabled(true);
    setter->SwitchOn();
}
