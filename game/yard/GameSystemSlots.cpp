// The game system's side in the yard. Its work-slot records, defined beside
// the work slots: the records of the tagged slots, the bonus they give a slot
// and the experience a slot spreads to its neighbours all read
// SlotGridController, WorkSlotRecord and SlotBonus. And the field's calls it
// makes (GameSystem::FieldCalls): the grid's member cells shown by the field's
// spawner, the work slots' effects played, and its record's field of slot
// records.

#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/texts/FieldTexts.h"
#include "game/menus/MenusSeam.h"
#include "game/scene/GameSystem.h"
#include "game/yard/FieldObjectSpawner.h"
#include "game/yard/SlotGridController.h"
#include "zaltro/register.h"

namespace
{
// The spawner on the window stack's field container: the field's workers
// follow the grid's member cells. A scene without a field has none.
Ref<FieldObjectSpawner> FieldSpawner()
{
    Ref<UIManager> ui = GameState::uiManager;
    if (!OrvexEngine::Object::IsAlive(ui) || !OrvexEngine::Object::IsAlive(ui->fieldSpawnerObject))
        return nullptr;
    return ui->fieldSpawnerObject->GetComponent<FieldObjectSpawner>();
}
// Each tagged work slot's slot component, for `play`.
template <typename Play> void EachSlot(Play play)
{
    auto slots = OrvexEngine::GameObject::FindGameObjectsWithTag(System::String::FromUtf8(GameLiterals::kTagSlot));
    for (int32_t i = 0; slots.get() && i < slots->get_Length(); ++i)
        if (Ref<SlotGridController> slot = (*slots)[i]->GetComponent<SlotGridController>(); slot.get())
            play(slot);
}
const GameSystem::FieldEntry kGameSystemFieldCalls{{
    [](int32_t column, int32_t cell)
    {
        if (Ref<FieldObjectSpawner> spawner = FieldSpawner(); spawner.get())
            spawner->SpawnAt(column, cell);
    },
    [](int32_t column, int32_t cell)
    {
        if (Ref<FieldObjectSpawner> spawner = FieldSpawner(); spawner.get())
            spawner->RemoveAt(column, cell);
    },
    [] { EachSlot([](const Ref<SlotGridController>& slot) { slot->PlaySlotEffect(); }); },
    []
    {
        EachSlot(
            [](const Ref<SlotGridController>& slot)
            {
                if (!slot->busy && slot->repeatKind >= 0)
                    slot->PlaySlotEffect();
            });
    },
    [] { return zaltro::New<System::Collections::Generic::List<Ref<WorkSlotRecord>>>(); },
    []
    {
        // A gate stays busy at full progress until its run's result is taken.
        auto gates =
            OrvexEngine::GameObject::FindGameObjectsWithTag(System::String::FromUtf8(FieldTexts::kTagWorkSlot4));
        for (int32_t i = 0; gates.get() && i < gates->get_Length(); ++i)
            if (Ref<SlotGridController> gate = (*gates)[i]->GetComponent<SlotGridController>();
                gate.get() && gate->busy && gate->progress >= 1.0f)
                return true;
        return false;
    },
}};
// The game system's list of work slot records, one per tagged work slot.
const GameSystem::MemberEntry kGameSystemEntries{"entries", [](zaltro::ClassBuilder<GameSystem>& c)
                                                 { c.Field("entries", &GameSystem::entries).Private(); }};
} // namespace

void GameSystem::CollectTaggedEntries()
{
    entries = SlotGridController::CollectTaggedEntries();
}

Ref<SlotBonus> GameSystem::CollectSupport(Ref<SlotGridController> slot)
{
    Ref<WorkSlotRecord> own;
    for (int32_t i = 0; i < entries->Count() && !own.get(); ++i)
        if ((*entries)[i]->slot.get() == slot.get())
            own = (*entries)[i];
    if (!own.get())
        own = SlotGridController::MakeRecord(slot);
    return SlotBonus::Compute(own, entries);
}

void GameSystem::SpreadToNeighbours(Ref<SlotGridController> source, int32_t value, Ref<IntList> ids)
{
    for (int32_t i = 0; i < entries->Count(); ++i)
    {
        Ref<WorkSlotRecord> e = (*entries)[i];
        if (e->slot.get() == source.get())
            continue;
        if (SlotGridController::SpreadReaches(ids, e->category - source->category, e->column - source->column))
            e->slot->GrantExperience(value, true);
    }
}
