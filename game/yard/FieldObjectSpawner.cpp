/*
 * Builds the field's objects from the facility rows of the save tables, using the scene's prefab
 * and place lists. A full rebuild destroys what stands, refills the lists held per category, then
 * goes through the categories and their columns, and sets the lead character last. The lists per
 * category are the shared state: rebuilding a single slot indexes them, so a full rebuild has to
 * come first. Adding or removing one worker does not use them; it finds the slot by its tag, and a
 * worker to add is looked up in the saved cell. A piece that cannot be built is logged and
 * skipped.
 */
#include "game/yard/FieldObjectSpawner.h"

#include "System/Number.h"
#include "core/math/Geometry.h"
#include "core/objects/Transform.h"
#include "game/core/EngineApi.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/FieldTexts.h"
#include "game/core/texts/WorkshopTexts.h"
#include "game/menus/MenusSeam.h"
#include "game/scene/GameSystem.h"
#include "game/scene/effects/EffectAnimator.h"
#include "game/scene/effects/EffectNames.h"
#include "game/story/StorySeam.h"
#include "game/yard/CharacterSpriteAnimator.h"
#include "game/yard/FieldDragController.h"
#include "game/yard/SlotButton.h"
#include "game/yard/SlotGridController.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

using OrvexEngine::Vector3;
using System::String;

namespace
{
Ref<OrvexEngine::GameObject> Clone(const Ref<OrvexEngine::GameObject>& prefab, Vector3 at)
{
    return zaltro::Cast<OrvexEngine::GameObject>(
        OrvexEngine::InstantiateAt(prefab, at, OrvexEngine::Quaternion::get_identity()));
}
Ref<zaltro::Array<Ref<OrvexEngine::GameObject>>> Tagged(const char* tag)
{
    return OrvexEngine::GameObject::FindGameObjectsWithTag(String::FromUtf8(tag));
}
// Logs and returns without throwing, so each caller has to leave out by itself the piece it could
// not build.
void Report(const std::string& what)
{
    GameApi::LogError(("field object spawner: " + what + "; the field goes on without it").c_str());
}
} // namespace

Ref<OrvexEngine::GameObject> FieldObjectSpawner::SpawnCharacter(int32_t kind, Vector3 at)
{
    // A kind the scene's character list does not reach stands nobody there
    // (reported), and the rest of the field is built.
    Ref<Objects> prefabs = GameState::assets->characterPrefabs;
    // An index inside the list is not enough, because the entry itself may be unset, so it is
    // tested too. The callers get null in every such case and have to test for it before they ask
    // for a component.
    if (prefabs == nullptr || kind < 0 || kind >= prefabs->Count() || !OrvexEngine::Object::IsAlive((*prefabs)[kind]))
    {
        Report("no character prefab for kind " + std::to_string(kind));
        return nullptr;
    }
    return Clone((*prefabs)[kind], at);
}

void FieldObjectSpawner::RebuildAll()
{
    if (spawnedByCategory != nullptr)
        for (int32_t k = 0; k < spawnedByCategory->Count(); ++k)
            for (int32_t i = 0; i < (*spawnedByCategory)[k]->Count(); ++i)
                OrvexEngine::Object::Destroy((*(*spawnedByCategory)[k])[i]);
    // Workers are never added to spawnedByCategory, so the loop above misses them and they are
    // found by their tag instead.
    Ref<zaltro::Array<Ref<GameObject>>> characters = Tagged(FieldTexts::kTagFieldCharacter);
    for (int32_t i = 0; i < characters->get_Length(); ++i)
        OrvexEngine::Object::Destroy((*characters)[i]);
    // The position in this list is the category number that the other methods index with, so the
    // order inside the braces matters; the extra objects take position 6. The prefab list below
    // has to keep the same order.
    placesByCategory = zaltro::New<System::Collections::Generic::List<Ref<Places>>>();
    for (const Ref<Places>& places : {category0Places, category1Places, category2Places, category3Places,
                                      category4Places, category5Places, extraPlaces})
        placesByCategory->Add(places);
    prefabsByCategory = zaltro::New<System::Collections::Generic::List<Ref<Objects>>>();
    for (const Ref<Objects>& prefabs : {category0Prefabs, category1Prefabs, category2Prefabs, category3Prefabs,
                                        category4Prefabs, category5Prefabs, extraPrefabs})
        prefabsByCategory->Add(prefabs);
    spawnedByCategory = zaltro::New<System::Collections::Generic::List<Ref<Objects>>>();
    for (int32_t category = 0; category <= 6; ++category)
    {
        // The empty list must be in place before the call, because SpawnCategory and
        // RebuildSlotObject look it up by category and add to it.
        spawnedByCategory->Add(zaltro::New<Objects>());
        SpawnCategory(category);
    }
    SpawnLead();
    if (GameState::gameSystem != nullptr)
        GameSystem::CountTaggedObjects();
}

void FieldObjectSpawner::SpawnCategory(int32_t category)
{
    if (category == 6)
    {
        int32_t placed = 0;
        for (int32_t j = 0; j < extraPrefabs->Count(); ++j)
        {
            // The third extra object stands only once the story has begun;
            // skipping it leaves its place to the next one.
            if (j == 2 && SaveTables::StoryProgress() < 2)
                continue;
            // The place index advances only for objects that really stand. With four prefabs and
            // the third skipped, prefabs 0, 1 and 3 take places 0, 1 and 2.
            Ref<GameObject> go = Clone((*extraPrefabs)[j], (*extraPlaces)[placed++]);
            go->get_transform()->SetParent(get_transform(), true);
            (*spawnedByCategory)[6]->Add(go);
        }
        return;
    }
    for (int32_t column = 0; column < 4; ++column)
    {
        Ref<SaveTables::TextList> row = (*SaveTables::FacilityRows())[column];
        if (row == nullptr)
            continue;
        // The cell is compared as text, and "0" ends the whole category, not just this column.
        // Levels "2", "1", "0", "0" build columns 0 and 1 and stop at column 2.
        if (String::Equals((*row)[category], ZSTR(u"0")))
            return; // later columns are not built before this one
        RebuildSlotObject(category, column, false);
    }
}

// Clones the slot's prefab for its saved level, swaps it into the spawned list, points the yard
// button at it and then brings in the worker. With keepWorker the character already on the field
// moves to the new object; without it a new character is made, as RebuildAll needs after
// destroying the old ones.
void FieldObjectSpawner::RebuildSlotObject(int32_t category, int32_t column, bool keepWorker)
{
    Ref<SaveTables::TextList> row = (*SaveTables::FacilityRows())[column];
    const int32_t level = RowValues::Int(row, category);
    Ref<Objects> prefabs = (*prefabsByCategory)[category];
    // A level beyond the scene's prefab list is a fault of the data: the slot
    // is left out and said so, and the rest of the field is built.
    if (level < 1 || level > prefabs->Count())
    {
        Report("category " + std::to_string(category) + " has no prefab for level " + std::to_string(level));
        return;
    }
    const Vector3 place = (*(*placesByCategory)[category])[column];
    // Levels count from 1 and the list from 0, so level 3 clones entry 2. The range check above
    // keeps the index inside the list.
    Ref<GameObject> go = Clone((*prefabs)[level - 1], place);
    Ref<Objects> spawned = (*spawnedByCategory)[category];
    // A column that already stands is replaced at its own index. A new one is appended, so columns
    // have to arrive in ascending order for the list index to remain the column number.
    if (column < spawned->Count())
    {
        OrvexEngine::Object::Destroy((*spawned)[column]);
        spawned->set_Item(column, go);
    }
    else
        spawned->Add(go);
    // The slot's own column and repeat kind come first: a scene without the
    // slot's button must not leave two slots on one queue cell.
    if (Ref<SlotGridController> slot = go->GetComponent<SlotGridController>(); slot != nullptr)
    {
        slot->column = column;
        slot->LoadRepeatKind();
    }
    try
    {
        Ref<UIManager> ui = GameState::uiManager;
        // Each category has four pieces in a row: category 2, column 3 is entry 11. Category 5
        // takes entries 20 to 23, and 20 is also the index from which SlotButton answers through
        // its animator instead of its slot.
        Ref<OrvexEngine::Component> piece = (*ui->collapsibleParts)[column + category * 4];
        Ref<SlotButton> button = piece->get_gameObject()->GetComponent<SlotButton>();
        // The button is not part of the cloned object and outlives it, so every rebuild has to
        // point it at the new component, or it would still refer to the destroyed one.
        if (Ref<SlotGridController> slot = go->GetComponent<SlotGridController>(); slot != nullptr)
            button->slot = slot;
        else
            button->animator = go->GetComponent<CharacterSpriteAnimator>();
        piece->get_transform()->set_position(place);
    }
    catch (const zaltro::ManagedException&)
    {
        // Without its button the slot still stands and works.
    }
    go->get_transform()->SetParent(get_transform(), true);
    // The worker cells are entries 6 to 10 of the row, for categories 0 to 4. A storehouse has
    // none, so it must leave before the read below.
    if (category >= 5)
    {
        GameSystem::CountTaggedObjects();
        return;
    }
    Ref<String> worker = (*row)[category + 6];
    if (String::Equals(worker, ZSTR(u"0")))
        return;
    const int32_t member = System::Int32::Parse(worker);
    // The standing character is recognised by its member number. If none matches, the slot is left
    // without a character and none is made.
    if (keepWorker)
    {
        Ref<zaltro::Array<Ref<GameObject>>> characters = Tagged(FieldTexts::kTagFieldCharacter);
        for (int32_t i = 0; i < characters->get_Length(); ++i)
            if (Ref<FieldDragController> drag = (*characters)[i]->GetComponent<FieldDragController>();
                drag != nullptr && drag->memberIndex == member)
            {
                drag->slotObject = go;
                drag->PlaceOnSlot(go);
            }
        return;
    }
    // The member number doubles as the index into the character prefab list.
    Ref<GameObject> character = SpawnCharacter(member, go->get_transform()->get_position());
    if (character == nullptr)
        return;
    Ref<FieldDragController> drag = character->GetComponent<FieldDragController>();
    // PlaceOnSlot is given only the slot, so the controller has to know its member and slot object
    // before the call.
    drag->memberIndex = member;
    drag->slotObject = go;
    drag->PlaceOnSlot(go);
}

void FieldObjectSpawner::SpawnLead()
{
    if (OrvexEngine::Object::IsAlive(GameState::gameSystem->leadCharacter))
        OrvexEngine::Object::Destroy(GameState::gameSystem->leadCharacter);
    // The lead stands 18 units below the first extra place, so extraPlaces needs at least one
    // entry even if no extra object is placed.
    Ref<GameObject> lead = SpawnCharacter(SaveTables::LeadKind(), (*extraPlaces)[0] + Vector3{0, -18, 0});
    if (lead == nullptr)
        return;
    GameState::gameSystem->leadCharacter = lead;
    lead->GetComponent<EffectAnimator>()->Play(String::FromUtf8(EffectNames::kEffect[15]), 1.0f);
}

// The column comes first here and in RemoveWorker, while RebuildSlotObject takes the category
// first; both are plain integers, so the compiler does not notice a swap.
void FieldObjectSpawner::SpawnWorker(int32_t column, int32_t category)
{
    Ref<SlotGridController> found;
    // Category 4 slots carry a tag of their own, so the column alone identifies one. The other
    // categories share a tag and are told apart by their category as well.
    Ref<zaltro::Array<Ref<GameObject>>> slots =
        Tagged(category == 4 ? FieldTexts::kTagWorkSlot4 : WorkshopTexts::kTagWorkSlot);
    for (int32_t i = 0; i < slots->get_Length(); ++i)
        if (Ref<SlotGridController> s = (*slots)[i]->GetComponent<SlotGridController>();
            s != nullptr && s->column == column && (category == 4 || s->category == category))
            found = s;
    if (found == nullptr)
    {
        Report("no work slot at column " + std::to_string(column) + " of category " + std::to_string(category));
        return;
    }
    // The member is read from the saved worker cell, so the caller has to write that cell before
    // calling.
    const int32_t member = RowValues::Int((*SaveTables::FacilityRows())[column], category + 6);
    Ref<GameObject> character = SpawnCharacter(member, found->get_transform()->get_position());
    if (character == nullptr)
        return;
    Ref<FieldDragController> drag = character->GetComponent<FieldDragController>();
    drag->memberIndex = member;
    drag->slotObject = found->get_gameObject();
    drag->PlaceOnSlot(found->get_gameObject());
}

// Takes the worker's character off the field and, outside category 4, cancels the slot's job
// first. The saved worker cell is not touched here.
void FieldObjectSpawner::RemoveWorker(int32_t column, int32_t category)
{
    Ref<zaltro::Array<Ref<GameObject>>> slots =
        Tagged(category == 4 ? FieldTexts::kTagWorkSlot4 : WorkshopTexts::kTagWorkSlot);
    for (int32_t i = 0; i < slots->get_Length(); ++i)
    {
        Ref<SlotGridController> s = (*slots)[i]->GetComponent<SlotGridController>();
        if (s == nullptr || s->column != column || (category != 4 && s->category != category))
            continue;
        if (category != 4)
            s->CancelJob();
        // Ask for liveness and not just for null: in category 4 the reference stays set after the
        // character is destroyed.
        if (OrvexEngine::Object::IsAlive(s->workerObject))
        {
            s->workerObject->GetComponent<SpeechBubble>()->Close();
            OrvexEngine::Object::Destroy(s->workerObject);
        }
        if (category != 4)
            s->workerObject = nullptr;
    }
}

// Members are registered under the strings given here, so renaming a C++ member does not change
// its registered name.
ZALTRO_CLASS(FieldObjectSpawner, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = FieldObjectSpawner;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("sceneRef", &T::sceneRef);
    c.Field("category0Prefabs", &T::category0Prefabs);
    c.Field("category1Prefabs", &T::category1Prefabs);
    c.Field("category3Prefabs", &T::category3Prefabs);
    c.Field("category2Prefabs", &T::category2Prefabs);
    c.Field("category4Prefabs", &T::category4Prefabs);
    c.Field("category5Prefabs", &T::category5Prefabs);
    c.Field("extraPrefabs", &T::extraPrefabs);
    c.Field("category0Places", &T::category0Places);
    c.Field("category1Places", &T::category1Places);
    c.Field("category2Places", &T::category2Places);
    c.Field("category3Places", &T::category3Places);
    c.Field("category4Places", &T::category4Places);
    c.Field("category5Places", &T::category5Places);
    c.Field("extraPlaces", &T::extraPlaces);
    c.Field("placesByCategory", &T::placesByCategory);
    c.Field("prefabsByCategory", &T::prefabsByCategory);
    c.Field("spawnedByCategory", &T::spawnedByCategory);
    c.Method<&T::RebuildAll>("RebuildAll");
    c.Method<&T::RebuildSlotObject>("RebuildSlotObject");
    c.StaticMethod<&T::SpawnWorker>("SpawnWorker");
    c.StaticMethod<&T::RemoveWorker>("RemoveWorker");
    c.Method<&T::SpawnAt>("SpawnAt");
    c.Method<&T::RemoveAt>("RemoveAt");
}
