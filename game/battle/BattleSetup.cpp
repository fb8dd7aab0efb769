// The battle controller's set-up of a run: the lane's panel objects, the
// member's battler and figure, the ten positions and the background.

#include "core/app/Application.h"
#include "core/coroutines/Coroutine.h"
#include "core/math/Geometry.h"
#include "core/objects/Transform.h"
#include "game/battle/BattleController.h"
#include "game/battle/view/BattleFigures.h"
#include "game/battle/view/BattleSlotPanel.h"
#include "game/battle/view/Fades.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/data/SaveTables.h"
#include "game/core/platform/PlatformServices.h"
#include "game/core/texts/TextIds.h"
#include "game/menus/MenusSeam.h"
#include "game/scene/AchievementManager.h"
#include "game/scene/GameSystem.h"
#include "game/scene/effects/EffectAnimator.h"
#include "game/scene/effects/EffectNames.h"
#include "game/scene/effects/Movers.h"
#include "game/scene/formulas/BattlerFactory.h"
#include "game/scene/formulas/BattlerTraitRules.h"
#include "game/yard/YardSeam.h"
#include "ui-library/text/UIText.h"
#include "zaltro/register.h"

using OrvexEngine::Color;
using OrvexEngine::Object;
using OrvexEngine::Quaternion;
using OrvexEngine::SpriteRenderer;
using OrvexEngine::Transform;
using OrvexEngine::Vector3;

namespace
{
// Readies one dispatch lane for a run and sets the run going. Setup takes the figure, animator and
// indicators from the lane's slot, builds the battler, and then lets the helpers weight rewards,
// dress the figure and lay out the stage before TurnLoopRoutine starts. The helpers take no
// arguments for most of this: they read slotIndex, memberIndex, areaId, menu and player from the
// controller, so those fields must be set before the helper that needs them. The registration
// block at the end publishes fields and methods by name.
SaveTableRecord* Record()
{
    return GameState::saveSlot->record.get();
}
} // namespace

// Setup itself leaves walkSpeed, positionOffsets and harmlessRounds alone, so their starting
// values come from here. The weights array is a first allocation that ResetRewardWeights replaces.
void BattleController::ctor()
{
    walkSpeed = 0.5f;
    positionOffsets = zaltro::New<Places>();
    rewardWeights = zaltro::Array<float>::New(6);
    harmlessRounds = 0;
}

Ref<BattleController::String> BattleController::Text(int32_t id)
{
    return GameState::gameSystem->GetText(id);
}

// Yielding the returned coroutine makes the calling routine wait for the nested one. A caller that
// drops it, as Setup does, goes on while the routine runs alongside.
Ref<OrvexEngine::Coroutine> BattleController::Run(const zaltro::Iterator& routine)
{
    return StartCoroutine(routine.AsEnumerator());
}

// The index goes straight into kEffect without a range check, and playerAnimator is null until
// Setup has taken it from the lane's figure.
void BattleController::PlayEffect(int32_t index)
{
    playerAnimator->Play(String::FromUtf8(EffectNames::kEffect[index]), 1.0f);
}

// Needs both menu and slotIndex, so it cannot be called before Setup has fetched the panel.
Ref<OrvexEngine::GameObject> BattleController::StageRoot()
{
    return (*menu->stageRoots)[slotIndex];
}

Ref<OrvexEngine::GameObject> BattleController::CurrentPositionObject()
{
    // Before the positions are spawned, and once position has moved past the last of them, the
    // answer is null instead of a bad index. With ten objects, position 9 is the last that yields
    // one and 10 yields null.
    if (positionObjects == nullptr || position < 0 || position >= positionObjects->Count())
        return nullptr;
    return (*positionObjects)[position];
}

// Must run once per run, with areaId already set. The order matters: the slot gives the lane
// number, the lane number opens the panel's arrays, and the battler must exist before traits, log
// line and figure use it.
void BattleController::Setup()
{
    // At story progress 9 exactly, starting a run also moves the guided menu on to state 7.
    if (SaveTables::StoryProgress(Record()) == 9)
        GameState::uiManager->SetGuidedMenuState(7);
    CountRunStarted();
    slot = get_gameObject()->GetComponent<SlotGridController>();
    slotIndex = slot->column;
    stopRequested = false;
    spawnedObjects = zaltro::New<Objects>();
    damageNumbers = zaltro::New<Objects>();
    // The panel is shared by the lanes and keeps one entry for each. By storing itself there, the
    // controller makes this run reachable through its lane number.
    menu = GameState::uiManager->battleArea->GetComponent<BattleSlotPanel>();
    (*menu->battleSlots)[slotIndex] = this;

    (*menu->statusGraphics)[slotIndex]->get_gameObject()->SetActive(false);
    (*menu->statusLabels)[slotIndex]->SetText(Text(TextIds::kOnTheWay));
    (*menu->keepAllRewards)[slotIndex] = true;
    ShowStopButton(true);
    ShowIdleWord(false);

    // Fresh lists and zero points keep the gains of a former run out of this one.
    lootIcons = zaltro::New<Objects>();
    rewardPoints = 0;
    ApplyScreenOffsets();

    memberIndex = slot->workerIndex;
    slot->runIndicatorA->SetActive(true);
    slot->progress = 0.0f;
    slot->runIndicatorB->SetActive(true);
    // The bar goes back to full scale and plain green here, whatever state it was in, while the
    // slot's progress starts from 0.
    slot->progressBar->get_transform()->set_localScale(Vector3{1.0f, 1.0f, 1.0f});
    slot->progressBar->GetComponent<SpriteRenderer>()->set_color(Color{0.0f, 1.0f, 0.0f, 1.0f});

    // Not waited for: the message plays while the rest of the set-up carries on.
    Run(MessageRoutine(Text(TextIds::kOffIntoTheArea)));

    // The figure belongs to the slot and is borrowed, not spawned. PlacePlayer later moves it
    // under the lane's stage.
    playerObject = slot->workerObject;
    playerAnimator = playerObject->GetComponent<EffectAnimator>();
    slotIndex = slot->column;

    // Facility rows are looked up by lane number, so lane 2 reads row 2; column 11 of that row
    // gives the item code.
    Ref<TextList> settings = (*SaveTables::FacilityRows(Record()))[slotIndex];
    slotItemCode = RowValues::Int(settings, 11);

    player = zaltro::New<BattlerData>();
    // Fill has to come before the log line and the trait rules, which read the battler's name and
    // traits.
    BattlerFactory::Fill(player, memberIndex);

    areaRow = MasterDataManager::GetRowWithId(areaId, GameState::masterData->GetRows40());

    // The area stands at the text's {0} (German closes the line with its
    // verb's prefix); a text without one is followed by it.
    Ref<String> setsOut = Text(TextIds::kSetsOutFor);
    if (!setsOut->Contains(ZSTR(u"{0}")))
        setsOut = String::Concat(setsOut, ZSTR(u"{0}"));
    // The log's lines are sentences: this one ends with its full stop.
    GameState::gameSystem->AddLogLine(
        String::Concat(player->name, setsOut->Replace(ZSTR(u"{0}"), (*areaRow)[GameState::languageIndex + 1]),
                       String::FromUtf8(kLogEnd)));

    // The reset comes first because it swaps in a whole new array. Run after AddRewardWeights, it
    // would throw away what the traits added.
    ResetRewardWeights();
    BattlerTraitRules::AddRewardWeights(this, player);
    positionKinds = zaltro::New<IntList>();
    BuildPositionKinds(positionKinds);

    (*menu->popupParents)[slotIndex]->SetActive(true);

    // The figure is placed before the position objects and the background are made.
    PlacePlayer();
    SpawnPositionObjects();
    BuildBackground();

    // The turn loop is started last, so it finds position, loot, figure, position objects and
    // background ready from its first step.
    position = 0;
    loot = zaltro::New<IntList>();
    Run(TurnLoopRoutine());
}

// Finds the x at which the line-up begins, from the shape of the screen. A notched screen gets a
// fixed value; when no platform service exists, the width and height decide.
void BattleController::ApplyScreenOffsets()
{
    float x;
    Ref<PlatformServices> services = PlatformServices::Instance;
    if (services != nullptr && services->isNotchScreen)
        x = -284.0f;
    else
    {
        const float width = float(OrvexEngine::Screen::get_width());
        const float height = float(OrvexEngine::Screen::get_height());
        // The formula amounts to -160 times the aspect ratio, plus 6. At 1920 by 1080 that is
        // about -278.4. At a ratio of 1.5 it gives -234, the same as the fixed value for narrower
        // screens, so there is no jump at the limit.
        if (width / height <= 1.5f)
            x = -234.0f;
        else
            x = width * 0.5f / (height / -320.0f) + 6.0f;
    }
    lineupOrigin = Vector3{x, 0.0f, 0.0f};
}

// Called early in Setup, so a run counts as soon as its set-up begins, not when it ends.
void BattleController::CountRunStarted()
{
    AchievementManager::AddCounterE(1);
}

// The starting weights add up to 34 before traits change them. Since a new array is made, a
// reference kept to the former one no longer shows this run's weights.
void BattleController::ResetRewardWeights()
{
    const float initial[6] = {10.0f, 10.0f, 10.0f, 1.0f, 1.0f, 2.0f};
    rewardWeights = zaltro::Array<float>::New(6);
    for (int32_t i = 0; i < 6; ++i)
        rewardWeights->Data()[i] = initial[i];
}

// The start traits are applied before the status icon is made, so the icon's cycler begins with a
// battler that already carries their effects.
void BattleController::PlacePlayer()
{
    playerObject->get_transform()->SetParent(StageRoot()->get_transform(), true);
    playerAnimator->SetSorting(String::FromUtf8(kSortingLayer), 3);
    DressPlayerSprite();
    BattlerTraitRules::ApplyStartTraits(player);
    SpawnPlayerStatusIcon();
}

// The hand objects are the animator's variant-A props: right for hand A, left for hand B.
void BattleController::DressPlayerSprite()
{
    Ref<GameObject> hands[2] = {playerAnimator->propRightA, playerAnimator->propLeftA};
    for (int32_t k = 0; k < 2; ++k)
    {
        Ref<GameObject> hand = hands[k];
        Ref<SpriteRenderer> renderer = hand->GetComponent<SpriteRenderer>();
        // Each member owns five consecutive equipment rows, of which the first two are the hands.
        // Member 2's left hand is row 2 * 5 + 1 = 11.
        const int32_t rowIndex = memberIndex * 5 + k;
        Ref<SaveTableRecord::Rows> rows = SaveTables::EquipRows(Record());
        // An index outside the table is treated like an empty row: the hand loses its sprite and
        // the loop goes on to the other hand.
        Ref<TextList> row = rowIndex >= 0 && rowIndex < rows->get_Length() ? (*rows)[rowIndex] : nullptr;
        if (row == nullptr)
        {
            renderer->set_sprite(nullptr);
            continue;
        }
        // The glow is switched off before the kind is known, so an item of kind 0 does not keep
        // the glow of the item held before it.
        Ref<WeaponGlow> glow = hand->GetComponent<WeaponGlow>();
        if (glow != nullptr)
            glow->set_enabled(false);
        const int32_t id = RowValues::Int(row, 0);
        renderer->set_sprite((*GameState::assets->itemSprites)[id]);
        const int32_t kind = RowValues::Int(row, 5);
        if (kind > 0 && glow != nullptr)
        {
            glow->set_enabled(true);
            // Kinds count from 1 and the colour table from 0, hence the minus one. The table's
            // channels run to 255 while the renderer wants 0 to 1, so 51 becomes 0.2.
            const Color c = (*GameState::KindColours())[kind - 1];
            glow->colour = Color{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
        }
        // Items whose id is at or above the eighth id bound count as large for the swing; a hand
        // without a swing effect is passed over.
        if (Ref<SwingEffect> swing = hand->GetComponent<SwingEffect>(); swing != nullptr)
            swing->largeItem = id >= (*GameState::IdBounds())[7];
    }
}

void BattleController::SpawnPlayerStatusIcon()
{
    Ref<Transform> figure = playerObject->get_transform();
    playerStatusIcon = zaltro::Cast<GameObject>(
        OrvexEngine::InstantiateAt(GameState::assets->traitIconPrefab,
                                   figure->get_position() + Vector3{0.0f, 40.0f, 0.0f}, Quaternion::get_identity()));
    playerStatusIcon->get_transform()->SetParent(figure, true);
    // Set again after parenting so that the 40 units count in the figure's own space, even when
    // the figure is scaled.
    playerStatusIcon->get_transform()->set_localPosition(Vector3{0.0f, 40.0f, 0.0f});
    playerStatusIcon->GetComponent<StatusIconCycler>()->Begin(player);
}

void BattleController::BuildBackground()
{
    backgroundTiles = zaltro::New<Objects>();
    int32_t g, h;
    // Areas below 32 share a tile range in groups of four: area 13 gives g = 3 and h = 4. From 32
    // on, each area has a range to itself, counted from 0 again, so area 33 gives g = 1 and h = 2.
    if (areaId < 32)
    {
        g = areaId / 4;
        h = g + 1;
    }
    else
    {
        g = areaId - 32;
        h = areaId - 31;
    }
    Ref<GameState::Ints> bounds = GameState::paramTableC;
    Ref<GameObject> anchor = (*menu->backgroundAnchors)[slotIndex];
    for (int32_t i = 0; i < 7; ++i)
    {
        // Each of the seven tiles is drawn separately, so the same prefab can turn up more than
        // once. Neighbouring bounds delimit one range, which is why h is g + 1.
        const int32_t t = OrvexEngine::Random::RangeInteger((*bounds)[g], (*bounds)[h]);
        Ref<GameObject> tile = zaltro::Cast<GameObject>(OrvexEngine::InstantiateAt(
            (*GameState::assets->backgroundTilePrefabs)[t], Vector3{0.0f, 0.0f, 0.0f}, Quaternion::get_identity()));
        tile->get_transform()->SetParent(anchor->get_transform(), true);
        // Tiles stand 256 apart, from x = 128 for the first to x = 1664 for the seventh. This
        // replaces the origin they were spawned at.
        tile->get_transform()->set_localPosition(Vector3{128.0f + 256.0f * float(i), 48.0f, 0.0f});
        backgroundTiles->Add(tile);
    }
    // Keeps how far the anchor stands from the stage root at the start of the run.
    backgroundOffset = anchor->get_transform()->get_position() - StageRoot()->get_transform()->get_position();
    // The horizon goes by the same grouping as the tiles, so areas 12 to 15 share prefab 3.
    const int32_t j = areaId < 32 ? areaId / 4 : areaId - 32;
    const Vector3 a = (*backgroundTiles)[0]->get_transform()->get_position();
    const Vector3 b = (*backgroundTiles)[1]->get_transform()->get_position();
    // The horizon stands midway between the first two tiles and hangs on the stage root, not on
    // the anchor, so moving the anchor does not carry it along.
    horizonObject = zaltro::Cast<GameObject>(OrvexEngine::InstantiateAt(
        (*GameState::assets->horizonPrefabs)[j], Vector3::Lerp(a, b, 0.5f), Quaternion::get_identity()));
    horizonObject->get_transform()->SetParent(StageRoot()->get_transform(), true);
}

ZALTRO_CLASS(BattleController, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = BattleController;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("areaRow", &T::areaRow);
    c.Field("walkFrom", &T::walkFrom);
    c.Field("walkTo", &T::walkTo);
    c.Field("lineupOrigin", &T::lineupOrigin);
    c.Field("walkSpeed", &T::walkSpeed);
    c.Field("walkProgress", &T::walkProgress);
    c.Field("position", &T::position);
    c.Field("positionOffsets", &T::positionOffsets);
    c.Field("scrollProgress", &T::scrollProgress);
    c.Field("player", &T::player);
    c.Field("enemy", &T::enemy);
    c.Field("memberIndex", &T::memberIndex);
    c.Field("slotIndex", &T::slotIndex);
    c.Field("positionKinds", &T::positionKinds);
    c.Field("slotItemCode", &T::slotItemCode);
    c.Field("rewardWeights", &T::rewardWeights);
    c.Field("areaId", &T::areaId);
    c.Field("playerObject", &T::playerObject);
    c.Field("positionObjects", &T::positionObjects);
    c.Field("backgroundOffset", &T::backgroundOffset);
    c.Field("backgroundTiles", &T::backgroundTiles);
    c.Field("isWalking", &T::isWalking);
    c.Field("isScrolling", &T::isScrolling);
    c.Field("isReturning", &T::isReturning);
    c.Field("stopRequested", &T::stopRequested);
    c.Field("guidedLineup", &T::guidedLineup);
    c.Field("harmlessRounds", &T::harmlessRounds);
    c.Field("loot", &T::loot);
    c.Field("playerAnimator", &T::playerAnimator);
    c.Field("lootIconPrefab", &T::lootIconPrefab);
    c.Field("lootIcons", &T::lootIcons);
    c.Field("rewardPoints", &T::rewardPoints);
    c.Field("menu", &T::menu);
    c.Field("spawnedObjects", &T::spawnedObjects);
    c.Field("damageNumbers", &T::damageNumbers);
    c.Field("playerStatusIcon", &T::playerStatusIcon);
    c.Field("horizonObject", &T::horizonObject);
    c.Field("attackerIsPlayer", &T::attackerIsPlayer);
    c.Field("slot", &T::slot);
    c.Ctor<&T::ctor>();
    // FrameUpdate is registered twice, privately as Update and again under its own name, so both
    // names lead to the same code.
    c.Method<&T::FrameUpdate>("Update").Private();
    c.Method<&T::Setup>("Setup");
    c.Method<&T::FrameUpdate>("FrameUpdate");
    c.Method<&T::EndRun>("EndRun");
    c.Method<&T::HideSlotButtons>("HideSlotButtons");
    c.Method<&T::TurnLoopRoutine>("TurnLoopRoutine");
    c.Method<&T::ResultFlagRoutine>("ResultFlagRoutine");
    c.Method<&T::GatherRoutineA>("GatherRoutineA");
    c.Method<&T::GatherRoutineB>("GatherRoutineB");
    c.Method<&T::GatherRoutineC>("GatherRoutineC");
    c.Method<&T::HazardSlotRoutine>("HazardSlotRoutine");
    c.Method<&T::ReturnRoutine>("ReturnRoutine");
    c.Method<&T::HazardRoundRoutine>("HazardRoundRoutine");
    c.Method<&T::InflictStatusRoutine>("InflictStatusRoutine");
    c.Method<&T::GaugeCollapseRoutine>("GaugeCollapseRoutine");
    c.Method<&T::EncounterRoutine>("EncounterRoutine");
    c.Method<&T::DuelRoundRoutine>("DuelRoundRoutine");
    c.Method<&T::EnemyDefeatedRoutine>("EnemyDefeatedRoutine");
    c.Method<&T::ActionRoutine>("ActionRoutine");
    c.Method<&T::UseItemRoutine>("UseItemRoutine");
    c.Method<&T::HpChangeRoutine>("HpChangeRoutine");
    c.Method<&T::SimpleDamageRoutine>("SimpleDamageRoutine");
    c.Method<&T::DamageRoutine>("DamageRoutine");
    c.Method<&T::HealRoutine>("HealRoutine");
    c.Method<&T::ReviveRoutine>("ReviveRoutine");
    c.Method<&T::RegenerationRoutine>("RegenerationRoutine");
    c.Method<&T::PhysicalAttackRoutine>("PhysicalAttackRoutine");
    c.Method<&T::CounterAttackRoutine>("CounterAttackRoutine");
    c.Method<&T::PhysicalHitRoutine>("PhysicalHitRoutine");
    c.Method<&T::SkillRoutine>("SkillRoutine");
    c.Method<&T::SkillHitRoutine>("SkillHitRoutine");
    c.Method<&T::AbilityRoutine>("AbilityRoutine");
    c.Method<&T::TechniqueRoutine>("TechniqueRoutine");
    c.Method<&T::SpecialTechniqueRoutine>("SpecialTechniqueRoutine");
    c.Method<&T::MessageRoutine>("MessageRoutine");
    c.Method<&T::HitSparksRoutine>("HitSparksRoutine");
    c.Method<&T::MissRoutine>("MissRoutine");
    c.Method<&T::TraitAnnounceRoutine>("TraitAnnounceRoutine");
}
