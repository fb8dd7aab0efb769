/*
 * Builds a battle scene in memory for tests and removes it again afterwards. AddMasterRows
 * prepares the data tables, and SetUp makes the prefabs, the panel and four lanes. A test then
 * puts a member on a lane with PlaceMember and calls StartRun, which hands over to that lane's
 * BattleController. The lane number is the shared key: the same index picks the Lane struct, the
 * entries in the panel's lists and the lane's save row. SetUp notes which objects were alive
 * before it built its own, and TearDown destroys what has appeared since.
 */
#include "tests/support/game/BattleWorld.h"

#include <set>

#include "System/Number.h"
#include "audio/Audio.h"
#include "core/objects/Transform.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TagManager.h"
#include "game/battle/view/BattleFigures.h"
#include "game/battle/view/BattlerSprite.h"
#include "game/battle/view/Fades.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/SaveSlot.h"
#include "game/menus/windows/UIManager.h"
#include "game/scene/effects/EffectAnimator.h"
#include "game/scene/effects/Flipbooks.h"
#include "game/scene/effects/Movers.h"
#include "game/scene/effects/OrbitMover.h"
#include "game/scene/effects/Setters.h"
#include "game/yard/FieldDragController.h"
#include "game/yard/WorkAnimations.h"
#include "ui-library/text/MeshEffects.h"
#include "ui-library/text/UIText.h"

namespace battleworld
{
using OrvexEngine::SpriteRenderer;
using OrvexEngine::Vector3;
using OrvexEngine::UI::UIText;
using Obj = OrvexEngine::GameObject;

namespace
{
// Gathers instance ids rather than pointers, so the list stays usable after its objects are gone.
// Objects already being destroyed are skipped, or one that is waiting to go would still count as
// alive.
std::vector<int> LiveIds()
{
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindAllObjectsOfType(&::GameObject::s_TypeRecord, found, true);
    std::vector<int> ids;
    for (Object* o : found)
        if (!static_cast<::GameObject*>(o)->IsDestroying())
            ids.push_back(int(o->GetInstanceID()));
    return ids;
}

Ref<SaveTableRecord::TextList> Texts(int count, const char* value)
{
    auto row = zaltro::New<SaveTableRecord::TextList>();
    for (int i = 0; i < count; ++i)
        row->Add(S(value));
    return row;
}

// Gives 5 + extra cells: the id, four texts, then zeros. Named(7, "Mon", 4) is 7, Mon7L0 to Mon7L3
// and four zeros, nine cells in all. Callers append further cells by position, so a change of this
// length moves everything behind it.
std::vector<std::string> Named(int id, const std::string& stem, int extra)
{
    std::vector<std::string> row = {std::to_string(id)};
    for (int l = 0; l < 4; ++l)
        row.push_back(stem + std::to_string(id) + "L" + std::to_string(l));
    for (int k = 0; k < extra; ++k)
        row.push_back("0");
    return row;
}
} // namespace

int BattleWorld::LiveObjects()
{
    return int(LiveIds().size());
}

// SetTag takes a 16-bit number, not a name, so the name goes through the tag manager first and the
// number it returns is used.
void BattleWorld::Tag(const Ref<Obj>& go, const char* tag)
{
    reinterpret_cast<::GameObject*>(go->GetEnginePointer())->SetTag(uint16_t(GetTagManager().AddTag(tag)));
}

// Cells are filled by position: 0 the id, 1 to 4 the names, 5 to 9 the enemies, 10 to 23 the items
// 310 to 323, 24 and 25 the special ids, 26 and 27 their chances, then a fixed 0 and 1. This comes
// to 30 cells only with exactly five enemies; one more or fewer shifts the rest of the row.
std::vector<std::string> BattleWorld::AreaRow(int id, std::vector<int> enemies, int idA, int idB, int chanceA,
                                              int chanceB)
{
    std::vector<std::string> row = Named(id, "Area", 0);
    for (int e : enemies)
        row.push_back(std::to_string(e));
    for (int k = 10; k <= 23; ++k)
        row.push_back(std::to_string(300 + k));
    for (int v : {idA, idB, chanceA, chanceB, 0, 1})
        row.push_back(std::to_string(v));
    return row;
}

// The base runs first because its result is edited here: area rows are replaced outright, while
// the unit and item rows already present are kept and added to.
void BattleWorld::AddMasterRows(std::vector<masterdb::Table>& tables)
{
    GameWorld::AddMasterRows(tables);
    masterdb::Table* areas = gametest::FindTable(tables, "areas");
    areas->columns = {"id"};
    // Together with the id this makes 30 columns, one for each cell of an AreaRow.
    for (int c = 1; c <= 29; ++c)
        areas->columns.push_back("c" + std::to_string(c));
    areas->rows.clear();
    for (int id : {0, 29, 31, 32, 35, 39})
        areas->rows.push_back(AreaRow(id, {10, 11, 12, 13, 14}, 25, 26, 0, 0));
    // Area 3 is the one area here with chances above zero: 10 for id 125 and 10 for id 25.
    areas->rows.push_back(AreaRow(3, {10, 11, 12, 13, 14}, 125, 25, 10, 10));
    // Area 5's enemy id text is damaged.
    std::vector<std::string> damaged = AreaRow(5, {10, 11, 12, 13, 14}, 25, 26, 0, 0);
    // Cell 5 is the first of the five enemy cells; the other four stay readable numbers.
    damaged[5] = "x";
    areas->rows.push_back(damaged);

    // Unit rows: four descriptions, reward 7 (cell 9), drops (10 to 12),
    // attack 5, defence 2, no kind, stats 30 HP, 5, 10, 0, 4, 0, no traits,
    // skill weight 1.
    masterdb::Table* units = gametest::FindTable(tables, "units");
    for (int id : {7, 74, 107, 120})
    {
        std::vector<std::string> row = Named(id, "Mon", 4);
        row.push_back("7");
        // Drops use the last two digits of the id: unit 107 gets 407, 507 and 607, the same as
        // unit 7, and unit 120 gets 420, 520 and 620.
        for (int drop : {400 + id % 100, 500 + id % 100, 600 + id % 100})
            row.push_back(std::to_string(drop));
        // These seventeen values fill cells 13 to 29, which puts the attack in 13, the hit points
        // in 18 and the skill weight in 29.
        for (const char* v : {"5", "2", "0", "0", "0", "30", "5", "10", "0", "4", "0", "", "", "", "", "", "1.0"})
            row.push_back(v);
        units->rows.push_back(row);
    }
    // The same unit in all five enemy cells, so whichever cell is picked, the enemy is 120.
    areas->rows.push_back(AreaRow(7, {120, 120, 120, 120, 120}, 25, 26, 0, 0));
    // Areas 33 and 34: the next area opens once the special enemy of column 23 (25) is beaten.
    for (int id : {33, 34})
    {
        areas->rows.push_back(AreaRow(id, {10, 11, 12, 13, 14}, 25, 26, 0, 0));
        // Overwrites the item id 323 that AreaRow has put in this cell.
        areas->rows.back()[23] = "25";
    }

    masterdb::Table* items = gametest::FindTable(tables, "items");
    // The ids already in the table, so that addItem leaves an existing row alone instead of adding
    // a second one with the same id. stoi throws on text that is not a number, so item rows need a
    // numeric first cell.
    std::set<int> present;
    for (const auto& row : items->rows)
        present.insert(std::stoi(row[0]));
    auto addItem = [&](int id)
    {
        if (present.count(id))
            return;
        std::vector<std::string> row = {std::to_string(id), "1"};
        for (int l = 0; l < 4; ++l)
            row.push_back("Item" + std::to_string(id) + "L" + std::to_string(l));
        // Pads to the width the items table already has, which stays as it is here, unlike that of
        // the areas.
        while (row.size() < items->columns.size())
            row.push_back("0");
        items->rows.push_back(row);
        present.insert(id);
    };
    // The fourteen items that AreaRow names in cells 10 to 23.
    for (int id = 310; id <= 323; ++id)
        addItem(id);
    for (int id = 701; id <= 748; ++id) // the lane's consumables
        addItem(id);
    // Equipment that trains a stat: item 140 trains stat 1 with bonus 2, item 141 stat 0 with bonus 1.
    for (auto [id, bonus, stat] : {std::tuple{140, "2", "1"}, {141, "1", "0"}})
    {
        // addItem adds nothing for an id that is already present, and back() would then be some
        // other item's row. Ids 140 and 141 therefore have to be new at this point, and the table
        // needs at least 14 columns for cells 12 and 13 to exist.
        addItem(id);
        items->rows.back()[12] = bonus;
        items->rows.back()[13] = stat;
    }
    // Nine items: 407, 474 and 420, then the same endings for 500 and 600. They cover the drops of
    // all four units added above, since 107 shares those of 7.
    for (int base : {400, 500, 600})
        for (int id : {7, 74, 20})
            addItem(base + id);

    // Ids run from 0 without a gap, so a row's index equals its id. The hazard and trait counts,
    // 33 and 528, match the number of entries SetUp adds to pointSprites and iconSprites; change
    // them together.
    for (auto [name, count, stem] : {std::tuple{"statuses", 35, "S"}, {"hazards", 33, "H"}, {"traits", 528, "N"}})
    {
        masterdb::Table* t = gametest::FindTable(tables, name);
        t->columns = {"id", "l0", "l1", "l2", "l3", "c5", "c6", "c7", "c8"};
        t->rows.clear();
        // Nine cells for the nine columns: hazard 2 becomes 2, H2L0 to H2L3 and four zeros.
        for (int id = 0; id < count; ++id)
            t->rows.push_back(Named(id, stem, 4));
    }
}

void BattleWorld::SetUp()
{
    GameWorld::SetUp();
    // The snapshot has to come before BuildGameScene. Taken later, it would list part of this
    // scene as old, and TearDown would leave that part alive for the next test.
    objectsBefore_ = LiveIds();
    BuildGameScene();

    // The asset lists a run spawns from; the prefabs stay active so their copies are.
    Ref<Obj> prefabs = Make("Prefabs");
    // The prefabs are active, so they are kept far away from the stages, which lie between y 0 and
    // y -600.
    prefabs->get_transform()->set_position(Vector3{0, -5000, 0});
    // Makes a child of Prefabs with a renderer. A null tag leaves it untagged, and putting the
    // result into an asset list is up to the caller.
    auto prefab = [&](const std::string& name, const char* tag)
    {
        Ref<Obj> go = Make(name.c_str(), prefabs);
        go->AddComponent<SpriteRenderer>();
        if (tag)
            Tag(go, tag);
        return go;
    };
    // Runs to 100 inclusive, so there are 101 enemies. They are added in number order, which keeps
    // a prefab's place in the list in step with its kindId.
    for (int i = 0; i <= 100; ++i)
    {
        Ref<Obj> enemy = prefab("Enemy " + std::to_string(i), BattleController::kTagEnemySlot);
        Ref<BattlerSprite> figure = enemy->AddComponent<BattlerSprite>();
        figure->kindId = i;
        // A still figure with its frames, so that its routines have something to show.
        figure->staticPose = true;
        figure->spriteRenderer = enemy->GetComponent<SpriteRenderer>();
        // Loops over the addresses of the four fields, because each new list has to be stored in
        // the figure itself. Assigning to a copied Ref would leave the field as it was.
        for (Ref<BattlerSprite::Sprites>* frames :
             {&figure->framesA, &figure->framesB, &figure->framesC, &figure->framesD})
        {
            *frames = zaltro::New<BattlerSprite::Sprites>();
            // Null sprites still count as frames: indexes 0 to 2 are valid although there is no
            // picture behind them. The other sprite lists below are filled in the same way.
            for (int k = 0; k < 3; ++k)
                (*frames)->Add(nullptr);
        }
        Ref<FigureTint> overlay = enemy->AddComponent<FigureTint>();
        overlay->set_enabled(false);
        figure->tintOverlay = overlay;
        enemy->AddComponent<BounceEffect>();
        assets->positionPrefabs->Add(enemy);
    }
    // Points A and B are made side by side, but each kind has its own tag and its own list.
    for (int i = 0; i < 4; ++i)
    {
        Ref<Obj> a = prefab("Point A " + std::to_string(i), BattleController::kTagGatherA);
        a->AddComponent<SpriteSetter>();
        assets->pointPrefabsA->Add(a);
        Ref<Obj> b = prefab("Point B " + std::to_string(i), BattleController::kTagGatherB);
        b->AddComponent<SpriteSetter>();
        assets->pointPrefabsB->Add(b);
    }
    for (int i = 0; i < 2; ++i)
    {
        Ref<Obj> c = prefab("Point C " + std::to_string(i), BattleController::kTagGatherC);
        // The flipbook's four frames and its sound.
        Ref<SpriteFlipbook> flipbook = c->AddComponent<SpriteFlipbook>();
        flipbook->frames = zaltro::New<System::Collections::Generic::List<Ref<OrvexEngine::Sprite>>>();
        for (int k = 0; k < 4; ++k)
            flipbook->frames->Add(nullptr);
        c->AddComponent<OrvexEngine::AudioSource>();
        assets->pointPrefabsC->Add(c);
    }
    // One prefab serves all hazards; what differs by hazard is the entry in pointSprites below,
    // one for each of the 33 rows.
    assets->pointPrefab = prefab("Hazard", BattleController::kTagHazardSlot);
    assets->pointPrefab->AddComponent<HazardInfo>();
    assets->pointPrefab->AddComponent<PositionMarker>();
    assets->pointPrefab->AddComponent<BounceEffect>();
    for (int i = 0; i < 33; ++i)
        assets->pointSprites->Add(nullptr);
    for (int i = 0; i < 24; ++i)
        assets->backgroundTilePrefabs->Add(prefab("Tile " + std::to_string(i), nullptr));
    for (int i = 0; i < 8; ++i)
        assets->horizonPrefabs->Add(prefab("Horizon " + std::to_string(i), nullptr));
    assets->markerPrefab = prefab("Marker", nullptr);
    assets->sparkPrefab = prefab("Spark", nullptr);
    assets->missPrefab = prefab("Miss", nullptr);
    assets->missPrefab->AddComponent<WorldMoveLerp>();
    assets->traitIconPrefab = prefab("Trait Icon", nullptr);
    assets->traitIconPrefab->AddComponent<StatusIconCycler>();
    assets->traitIconPrefab->AddComponent<HitFlashEffect>();
    assets->hpNumberPrefab = prefab("HP Number", nullptr);
    assets->hpNumberPrefab->AddComponent<WorldMoveLerp>();
    for (int i = 0; i < 68; ++i)
        assets->effectPrefabs->Add(prefab("Effect " + std::to_string(i), nullptr));
    // Long enough that an index as high as the last consumable, 748, stays inside the list.
    for (int i = 0; i < 1130; ++i)
        assets->itemSprites->Add(nullptr);
    for (int i = 0; i < 528; ++i)
        assets->iconSprites->Add(nullptr);
    // Made with Make and not with prefab, so it has a sound source but no sprite renderer.
    Ref<Obj> hazardSound = Make("Sound 5", prefabs);
    hazardSound->AddComponent<OrvexEngine::AudioSource>();
    assets->soundObjects->Add(hazardSound);
    // Goes into no asset list; the lane loop hands it to each controller as lootIconPrefab.
    Ref<Obj> lootIcon = prefab("Loot Icon", nullptr);
    lootIcon->AddComponent<LocalMoveLerp>();

    // The battle panel on the window stack's battle area, with four lanes.
    ui->battleArea = Make("Battle Area");
    panel = ui->battleArea->AddComponent<BattleSlotPanel>();
    panel->set_enabled(false); // its layout and per-frame result handling are not these tests' business
    // The panel's lists are scene data: four empty controller places and the lanes' objects.
    panel->battleSlots = zaltro::New<System::Collections::Generic::List<Ref<BattleController>>>();
    for (int i = 0; i < 4; ++i)
        panel->battleSlots->Add(nullptr);
    // The lists start empty, and the lane loop adds exactly one entry per lane to each. Entry i
    // therefore belongs to lane i, and leaving one out would shift the later lanes.
    for (Ref<BattleSlotPanel::Objects>* list :
         {&panel->stageRoots, &panel->popupParents, &panel->playerGauges, &panel->enemyGauges, &panel->lootAnchors,
          &panel->backgroundAnchors, &panel->clearedBanners, &panel->defeatBanners, &panel->slotButtons})
        *list = zaltro::New<BattleSlotPanel::Objects>();
    for (Ref<BattleSlotPanel::Texts>* list : {&panel->messageLabels, &panel->statusLabels, &panel->statusGraphics})
        *list = zaltro::New<BattleSlotPanel::Texts>();
    for (int i = 0; i < 4; ++i)
    {
        Lane& lane = lanes[i];
        const std::string n = " " + std::to_string(i);
        lane.stage = Make(("Stage" + n).c_str(), ui->battleArea);
        // Lanes lie 200 apart going down: lane 0 at y 0, lane 3 at y -600.
        lane.stage->get_transform()->set_position(Vector3{0, -200.0f * float(i), 0});
        panel->stageRoots->Add(lane.stage);
        lane.popupParent = Make(("Pop-ups" + n).c_str(), lane.stage);
        // Starts hidden, as do the gauge frames, the banners and the indicators made further down.
        lane.popupParent->SetActive(false);
        panel->popupParents->Add(lane.popupParent);
        panel->messageLabels->Add(Make(("Message" + n).c_str(), lane.stage)->AddComponent<UIText>());
        panel->statusLabels->Add(Make(("Status" + n).c_str(), lane.stage)->AddComponent<UIText>());
        Ref<Obj> graphic = Make(("Status Graphic" + n).c_str(), lane.stage);
        panel->statusGraphics->Add(graphic->AddComponent<UIText>());
        graphic->AddComponent<OrvexEngine::UI::UIOutline>();
        graphic->AddComponent<ScalePulse>();
        // The tuple holds the address of the lane's field, which receives a new object, but a
        // plain Ref to the panel's list, which is only added to. A second Ref to the same list is
        // enough for that.
        for (auto [bar, list, label] : {std::tuple{&lane.playerBar, panel->playerGauges, "Player Gauge"},
                                        {&lane.enemyBar, panel->enemyGauges, "Enemy Gauge"}})
        {
            Ref<Obj> frame = Make((label + n).c_str(), lane.stage);
            // It is the frame that is inactive, not the bar inside it. Lane and panel both hold
            // the bar, so the frame is reached as the bar's parent.
            frame->SetActive(false);
            *bar = Make((label + std::string(" Bar") + n).c_str(), frame);
            (*bar)->AddComponent<SpriteRenderer>();
            list->Add(*bar);
        }
        lane.lootAnchor = Make(("Loot Anchor" + n).c_str(), lane.stage);
        lane.lootAnchor->get_transform()->set_localPosition(Vector3{-150, -76, 0});
        panel->lootAnchors->Add(lane.lootAnchor);
        lane.backgroundAnchor = Make(("Background" + n).c_str(), lane.stage);
        lane.backgroundAnchor->get_transform()->set_localPosition(Vector3{0, 10, 0});
        panel->backgroundAnchors->Add(lane.backgroundAnchor);
        lane.cleared = Make(("Cleared" + n).c_str(), lane.stage);
        lane.cleared->SetActive(false);
        panel->clearedBanners->Add(lane.cleared);
        lane.defeat = Make(("Defeat" + n).c_str(), lane.stage);
        lane.defeat->SetActive(false);
        panel->defeatBanners->Add(lane.defeat);
        // The line an empty lane shows, shown until a run takes the lane.
        lane.idleWord = Make(("Idle Word " + std::to_string(i)).c_str(), lane.stage);

        // The lane's battle work slot and its figure.
        panel->slotButtons->Add(Make(("Slot Button" + n).c_str(), ui->battleArea));
        lane.slotObject = Make(("Battle Slot" + n).c_str());
        Tag(lane.slotObject, "WorkSlot");
        lane.figure = Make(("Figure" + n).c_str());
        lane.figure->AddComponent<SpriteRenderer>();
        lane.figure->AddComponent<FigureTint>();
        Ref<EffectAnimator> animator = lane.figure->AddComponent<EffectAnimator>();
        animator->spriteRenderer = lane.figure->GetComponent<SpriteRenderer>();
        animator->timeScale = 1.0f;
        animator->sortedRenderers = zaltro::New<System::Collections::Generic::List<Ref<OrvexEngine::Renderer>>>();
        // Thirteen lists of eight null frames each, so a frame index from 0 to 7 is valid in
        // whichever list is played.
        Ref<EffectAnimator::Sprites>* frames[] = {
            &animator->framesDown,    &animator->framesUp,       &animator->framesLeft,     &animator->framesRight,
            &animator->framesPose,    &animator->framesGestureA, &animator->framesGestureB, &animator->framesGestureC,
            &animator->framesSpecial, &animator->framesExtra1,   &animator->framesExtra2,   &animator->framesExtra3,
            &animator->framesExtra4};
        for (auto* list : frames)
        {
            *list = zaltro::New<EffectAnimator::Sprites>();
            for (int k = 0; k < 8; ++k)
                (*list)->Add(nullptr);
        }
        Ref<Obj>* props[] = {&animator->propRightA, &animator->propRightB, &animator->propLeftA, &animator->propLeftB};
        // Each prop's renderer also joins sortedRenderers, in the order right A, right B, left A,
        // left B.
        for (int p = 0; p < 4; ++p)
        {
            *props[p] = Make(("Prop " + std::to_string(p) + n).c_str(), lane.figure);
            animator->sortedRenderers->Add((*props[p])->AddComponent<SpriteRenderer>());
            (*props[p])->AddComponent<WeaponGlow>();
            (*props[p])->AddComponent<SwingEffect>();
        }
        // Grid and controller sit on the same slot object. The column is the lane number, while
        // workerIndex keeps its default until PlaceMember sets it.
        lane.grid = lane.slotObject->AddComponent<SlotGridController>();
        lane.grid->column = i;
        lane.grid->category = 4;
        lane.grid->workerObject = lane.figure;
        lane.grid->progressBar = Make(("Grid Bar" + n).c_str(), lane.slotObject);
        lane.grid->progressBar->AddComponent<SpriteRenderer>();
        Ref<Obj>* indicators[] = {&lane.grid->runIndicatorA, &lane.grid->runIndicatorB, &lane.grid->clearedIndicator,
                                  &lane.grid->defeatedIndicator};
        for (int k = 0; k < 4; ++k)
        {
            *indicators[k] = Make(("Indicator " + std::to_string(k) + n).c_str(), lane.slotObject);
            (*indicators[k])->SetActive(false);
        }
        lane.controller = lane.slotObject->AddComponent<BattleController>();
        lane.controller->walkFrom = Vector3{-200, 0, 0};
        lane.controller->walkTo = Vector3{200, 0, 0};
        // Twelve offsets along x: 0, 128, 256 and so on up to 1408. The list is added to, not
        // created, so the controller must already own one.
        for (int k = 0; k < 12; ++k)
            lane.controller->positionOffsets->Add(Vector3{128.0f * float(k), 0, 0});
        lane.controller->lootIconPrefab = lootIcon;
        (*Save()->state4)[i] = Texts(13, "0");
    }
    // Text zeros in every cell: 40 rows of 22 here and 300 rows of 4 below. Texts is called inside
    // the loop, so no two places share a list and a write to one row does not show in another.
    for (int a = 0; a < 40; ++a)
        (*Save()->state40)[a] = Texts(22, "0");
    for (int e = 0; e < 300; ++e)
        (*Save()->state300a)[e] = Texts(4, "0");
    Save()->storyStep = 50;
}

// The base is torn down first, so the sweep after it deals only with what is still alive then.
void BattleWorld::TearDown()
{
    GameWorld::TearDown();
    std::set<int> before(objectsBefore_.begin(), objectsBefore_.end());
    // Each id is looked up just before use, because destroying a parent can take its children
    // along. The lookup then finds nothing for the child, where a pointer collected earlier would
    // be stale.
    for (int id : LiveIds())
        if (!before.count(id))
            if (Object* object = InstanceIDToLoadedObject(InstanceID(id)))
                DestroyObjectWithChecks(object);
}

void BattleWorld::Member(int member, std::vector<int> stats, std::vector<int> learned)
{
    SetMember(member, stats, learned);
}

// Sets one field on the grid and one on the controller and starts nothing. Use it before StartRun,
// which calls the controller's Setup.
void BattleWorld::PlaceMember(int lane, int member, int area)
{
    lanes[lane].grid->workerIndex = member;
    lanes[lane].controller->areaId = area;
}

void BattleWorld::StartRun(int lane)
{
    lanes[lane].controller->Setup();
}

// Adds new components and objects on each call, so use it once per lane, after SetUp has made the
// slot and the figure. The lane is const here, but its Refs still reach the shared objects, which
// is why grid and figure can be changed.
Ref<ItemGetEffect> BattleWorld::AddWorkAnimation(int lane)
{
    const Lane& l = lanes[lane];
    l.grid->workSpot = Make("Work Spot", l.slotObject);
    l.figure->AddComponent<OrbitMover>();
    l.figure->AddComponent<FieldDragController>();
    Ref<ItemGetEffect> walk = l.slotObject->AddComponent<ItemGetEffect>();
    walk->companionOffset = Vector3{-30, -4, 0};
    walk->companionReturnOffset = Vector3{-40, 0, 0};
    walk->spotOffset = Vector3{40, 0, 0};
    walk->companionObject = Make("Companion");
    walk->companionObject->AddComponent<SpriteRenderer>();
    walk->companionObject->AddComponent<OrbitMover>();
    Ref<SpriteCycleEffect> cycle = walk->companionObject->AddComponent<SpriteCycleEffect>();
    cycle->spritesB = zaltro::New<SpriteCycleEffect::Sprites>();
    for (int k = 0; k < 3; ++k)
        cycle->spritesB->Add(nullptr);
    cycle->frameTime = 0.25f;
    walk->stopSound = Make("Stop Sound")->AddComponent<OrvexEngine::AudioSource>();
    return walk;
}

// The lane number works as an index because SetUp adds one label per lane, in order.
std::string BattleWorld::Message(int lane)
{
    return U((*panel->messageLabels)[lane]->GetText());
}
} // namespace battleworld
