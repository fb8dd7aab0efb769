/*
 * Works out the multipliers and caps that workers give the jobs of each work slot.
 * CollectTaggedEntries finds the tagged slots, MakeRecord takes a snapshot of each from the save
 * tables, and SlotBonus::Compute then combines a slot's own traits with those its neighbours
 * share. The result is stored on the slot as its bonus object. Records and bonuses are snapshots:
 * a worker who moves changes nothing here until the slots are collected again.
 */
#include "game/gameplay/workshop/SlotGridController.h"

#include "game/core/data/RowValues.h"
#include "game/core/data/SaveTables.h"
#include "game/gameplay/battle/BattlerFactory.h"
#include "game/gameplay/workshop/WorkshopTexts.h"
#include "zaltro/register.h"

using System::String;

// ---- SlotBonus and the slot records

void SlotBonus::ctor()
{
    // Every factor starts at 1 because traits multiply into it, so a slot without traits leaves
    // its formulas unchanged. The caps start at the lowest pair, which the cap rules in
    // ApplyTraits raise.
    kind1Factor = kind2Factor = refineFactor = 1.0f;
    capA = 3;
    capB = 4;
    extraFactor = stockFactor = 1.0f;
    qualityGroupA = spareFactor = qualityFlagged = qualityUnflagged = qualityGroupD = 1.0f;
    qualitySub1 = qualitySub2 = qualityGroupB = lengthFactor = 1.0f;
}

// Multiplies one record's traits into this bonus. It may run several times on the same bonus, once
// for the slot itself and once for each sharing neighbour, and the factors build up: trait 501 on
// both the slot and one neighbour gives 1.05 * 1.05 = 1.1025.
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
    // Worker 32 gets the stronger length traits. With both 517 and 518 the factor is 0.8 * 0.7 =
    // 0.56 for that worker and 0.9 * 0.8 = 0.72 for another.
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
        // This is the highest pair, so it is set without a look at the current cap. The weaker
        // rules below test capA first, so a neighbour applied later cannot lower it: at capA 6, a
        // neighbour with 505 fails the test for 4 or less and the caps stay 6 and 7.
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

// Starts from the slot's own traits and adds those of every neighbour whose worker has a sharing
// trait that reaches this slot. A sharing neighbour passes on all its traits, caps included, but
// not what it receives from others. The slot is told apart from its neighbours by object identity,
// so `own` must be the very record that is in the list.
Ref<SlotBonus> SlotBonus::Compute(Ref<WorkSlotRecord> own, Ref<Records> records)
{
    Ref<SlotBonus> bonus = zaltro::New<SlotBonus>();
    bonus->ApplyTraits(own);
    for (int32_t i = 0; i < records->Count(); ++i)
    {
        Ref<WorkSlotRecord> other = (*records)[i];
        if (other.get() == own.get() || other->workerId == 0)
            continue;
        auto learned = [&](int32_t id)
        {
            for (int32_t k = 0; k < other->learnedIds->Count(); ++k)
                if ((*other->learnedIds)[k] == id)
                    return true;
            return false;
        };
        // From a slot at category 2, column 3, a slot at category 2, column 7 is reached by 522
        // only, and one at category 3, column 4 by 524 only. A neighbour that fits several of the
        // three rules is still applied once.
        const int32_t dCategory = other->category - own->category;
        const int32_t dColumn = other->column - own->column;
        const bool sameCategory = dCategory == 0 && dColumn != 0;
        const bool sameColumn = dColumn == 0 && dCategory != 0;
        const bool near = dCategory >= -1 && dCategory <= 1 && dColumn >= -1 && dColumn <= 1;
        if ((learned(522) && sameCategory) || (learned(523) && sameColumn) || (learned(524) && near))
            bonus->ApplyTraits(other);
    }
    return bonus;
}

void SlotGridController::ctor()
{
    // The base constructor runs first. The neutral bonus made here lets formulas read factors of 1
    // before the slots have been collected for the first time.
    NovaBehaviour::ctor();
    repeatKind = -1;
    bonus = zaltro::New<SlotBonus>();
}

Ref<WorkSlotRecord> SlotGridController::MakeRecord(Ref<SlotGridController> slot)
{
    Ref<WorkSlotRecord> record = zaltro::New<WorkSlotRecord>();
    record->category = slot->category;
    record->column = slot->column;
    record->slot = slot;
    // The column selects the facility row and the category selects the cell, offset by 6: category
    // 0 reads cell 6, category 2 reads cell 8. A value of 0 means that nobody works there.
    record->workerId = RowValues::Int(SaveTables::FacilityRow(slot->column), slot->category + 6);
    // A worker without a member row gets an empty list instead of null, because ApplyTraits and
    // Compute read the list's count without a null test.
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
    // This needs its own pass: each slot looks at all the others, so a bonus computed while the
    // list was still growing would miss the neighbours added later.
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
    c.Ctor<&T::ctor>();
}
