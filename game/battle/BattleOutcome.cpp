// How a run ends: the cleared and defeated announcements with their result
// labels and automatic repetition, the end of a run that removes what it
// spawned and puts the lane back to idle, and the two achievement counters.

#include "core/app/Debug.h"
#include "core/objects/Transform.h"
#include "game/battle/BattleController.h"
#include "game/battle/view/BattleFigures.h"
#include "game/battle/view/BattleSlotPanel.h"
#include "game/battle/view/Fades.h"
#include "game/core/GameState.h"
#include "game/core/TraitIds.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/TextIds.h"
#include "game/scene/AchievementManager.h"
#include "game/scene/GameSystem.h"
#include "game/scene/SoundPlayer.h"
#include "game/scene/effects/EffectAnimator.h"
#include "game/yard/YardSeam.h"
#include "ui-library/text/MeshEffects.h"
#include "ui-library/text/UIText.h"
#include "zaltro/exception.h"

using OrvexEngine::Color;
using OrvexEngine::Object;
using OrvexEngine::Vector3;

namespace
{
SaveTableRecord* Record()
{
    return GameState::saveSlot->record.get();
}

void Show(const Ref<OrvexEngine::GameObject>& object, bool on)
{
    if (Object::IsAlive(object))
        object->SetActive(on);
}

void Destroy(const Ref<OrvexEngine::GameObject>& object)
{
    if (Object::IsAlive(object))
        Object::Destroy(object);
}

void DestroyAll(const Ref<BattleController::Objects>& list)
{
    if (list == nullptr)
        return;
    for (int32_t i = 0; i < list->Count(); ++i)
        Destroy((*list)[i]);
}

// The lane's result label: its text, outline colour and a restarted pulse.
// The outline rings the white word in a deep shade of the result's colour
// (kResultRimShade of it): a full green rim beside white letters leaves
// their edges unread.
void ShowResultLabel(const Ref<OrvexEngine::UI::UIText>& label, const Ref<System::String>& text, Color outline)
{
    label->get_gameObject()->SetActive(true);
    label->SetText(text);
    if (Ref<OrvexEngine::UI::UIShadow> shadow = label->get_gameObject()->GetComponent<OrvexEngine::UI::UIShadow>();
        shadow != nullptr)
        shadow->SetShadowColor(Color{outline.r * BattleController::kResultRimShade,
                                     outline.g * BattleController::kResultRimShade,
                                     outline.b * BattleController::kResultRimShade, outline.a});
    if (Ref<ScalePulse> pulse = label->get_gameObject()->GetComponent<ScalePulse>(); pulse != nullptr)
        pulse->Play();
}

// The lane's result banner stands alone: the damage numbers resting on
// the lane go.
void ClearDamageNumbers(Ref<BattleController::Objects>& numbers)
{
    DestroyAll(numbers);
    if (numbers != nullptr)
        numbers->Clear();
}
} // namespace

void BattleController::OnAreaCleared()
{
    ClearDamageNumbers(damageNumbers);
    Show((*menu->clearedBanners)[slotIndex], true);
    Run(MessageRoutine(Text(TextIds::kAreaCleared)));
    PlayEffect(7);
    ShowResultLabel((*menu->statusGraphics)[slotIndex], Text(TextIds::kAreaCleared), Color{0.0f, 1.0f, 0.0f, 1.0f});
    (*menu->statusLabels)[slotIndex]->SetText(Text(TextIds::kCleared));
    (*menu->showResult)[slotIndex] = true;
    slot->progress = 1.0f;
    GameState::gameSystem->LogColoured(String::Concat(player->name, Text(TextIds::kClearedTheArea)),
                                       Color{1.0f, 0.0f, 0.0f, 1.0f});
    Show(slot->runIndicatorA, false);
    Show(slot->runIndicatorB, false);
    Show(slot->clearedIndicator, true);
    if (GameState::gameSystem->autoRepeat && (*menu->slotCodes)[slotIndex] == areaId)
        Run(ResultFlagRoutine());
    TellTheGuideTheRunEnded();
}

void BattleController::TellTheGuideTheRunEnded()
{
    if (Object::IsAlive(GameState::gameSystem))
        GameState::gameSystem->GuideRunEndedShort();
}

void BattleController::OnDefeated()
{
    ClearDamageNumbers(damageNumbers);
    Show((*menu->defeatBanners)[slotIndex], true);
    if (Ref<FigureTint> tint = playerObject->GetComponent<FigureTint>(); tint != nullptr)
        tint->set_enabled(false);
    Run(MessageRoutine(Text(TextIds::kDefeated)));
    if (player->HasTrait(TraitIds::kBonusRewardPoints))
    {
        rewardPoints += 10;
        Run(MessageRoutine(String::Concat(player->displayName, Text(TextIds::kLearnsFromDefeat))));
    }
    PlayEffect(5);
    ShowResultLabel((*menu->statusGraphics)[slotIndex], Text(TextIds::kDefeated), Color{1.0f, 0.0f, 0.0f, 1.0f});
    // The lane is no longer on its way: its status line says so (a running
    // lane's text stays for the lane on its way).
    (*menu->statusLabels)[slotIndex]->SetText(Text(TextIds::kKnockedOut));
    StopAllCoroutines();
    (*menu->keepAllRewards)[slotIndex] = false;
    (*menu->showResult)[slotIndex] = true;
    slot->progress = 1.0f;
    GameState::gameSystem->LogColoured(String::Concat(player->name, Text(TextIds::kWasDefeated)),
                                       Color{1.0f, 0.0f, 0.0f, 1.0f});
    Show(slot->runIndicatorA, false);
    Show(slot->runIndicatorB, false);
    Show(slot->defeatedIndicator, true);
    if (GameState::gameSystem->autoRepeat && (*menu->slotCodes)[slotIndex] == areaId)
        Run(ResultFlagRoutine());
    TellTheGuideTheRunEnded();
}

// A run must always be endable: each step works on what the run got to
// build, and a damaged area save row no longer stops the clean-up after it.
void BattleController::EndRun()
{
    if (menu == nullptr)
        return;
    Show((*menu->clearedBanners)[slotIndex], false);
    Show((*menu->defeatBanners)[slotIndex], false);
    // The lane goes back to its idle look: no result label, no status, no
    // line of the run ("Area cleared!" would stay over an empty lane), no
    // stop button.
    Show((*menu->statusGraphics)[slotIndex]->get_gameObject(), false);
    (*menu->statusLabels)[slotIndex]->SetText(String::Empty());
    (*menu->messageLabels)[slotIndex]->SetText(String::Empty());
    ShowStopButton(false);
    ShowIdleWord(true);
    try
    {
        Ref<TextList> row = (*SaveTables::CategoryRows(Record()))[areaId];
        (*row)[0] = System::Int32::ToString(RowValues::Int(row, 0) + 1);
    }
    catch (const zaltro::ManagedException&)
    {
        OrvexEngine::Debug::LogError(String::FromUtf8(kRunCountError));
    }
    DestroyAll(spawnedObjects);
    Destroy(playerStatusIcon);
    Destroy(horizonObject);
    DestroyAll(positionObjects);
    isWalking = false;
    isScrolling = false;
    // A run stopped on its way out leaves nothing walking the figure.
    isReturning = false;
    DestroyAll(lootIcons);
    // Whatever else the run left under the lane's pop-ups goes out of
    // sight with them, and the member leaves the stage for its slot.
    Show((*menu->popupParents)[slotIndex], false);
    ReturnFigure();
    for (Ref<Objects> gauges : {menu->playerGauges, menu->enemyGauges})
        if (Ref<GameObject> bar = (*gauges)[slotIndex]; Object::IsAlive(bar))
            bar->get_transform()->get_parent()->get_gameObject()->SetActive(false);
    StopAllCoroutines();
    (*menu->backgroundAnchors)[slotIndex]->get_transform()->set_position(StageRoot()->get_transform()->get_position() +
                                                                         backgroundOffset);
    if (backgroundTiles != nullptr)
        for (int32_t i = 0; i < backgroundTiles->Count(); ++i)
        {
            Ref<GameObject> tile = (*backgroundTiles)[i];
            if (!Object::IsAlive(tile))
                continue;
            if (Ref<OrvexEngine::NovaBehaviour> animation = tile->GetComponent<OrvexEngine::NovaBehaviour>();
                animation != nullptr)
                animation->StopAllCoroutines();
            Object::Destroy(tile);
        }
    if (slot != nullptr)
    {
        // Nothing runs on the lane any more: it takes the next dispatch.
        slot->progress = 0.0f;
        slot->busy = false;
    }
    (*menu->slotEntries)[slotIndex] = 0;
    GameState::soundPlayer->UpdateForBattleSlots();
    if (slot != nullptr)
    {
        HideSlotButtons();
        // A yard gate whose dispatch this lane ran gets its worker back.
        slot->ReleaseGate();
    }
    Ref<TextList> settings = (*SaveTables::FacilityRows(Record()))[slotIndex];
    if (settings != nullptr && settings->Count() > 11 &&
        !System::String::Equals((*settings)[11], String::FromUtf8("0")))
        (*settings)[11] = String::FromUtf8("0");
}

// Story step 99 holds from the end of the guided start until a later task;
// the guided foe, who carries bags, is met in the first area all that time,
// and its bags must pay there as the item says. Only the story's own run
// turns a bag into the story's token.
bool BattleController::BagIsStoryToken(int32_t areaId)
{
    return SaveTables::StoryProgress(Record()) == 99 && areaId == 29;
}

void BattleController::ShowStopButton(bool on)
{
    Show((*menu->slotButtons)[slotIndex], on);
}

void BattleController::ShowIdleWord(bool on)
{
    Ref<GameObject> stage = StageRoot();
    if (!Object::IsAlive(stage))
        return;
    Ref<String> name = String::Concat(String::FromUtf8(kIdleWordName), System::Int32::ToString(slotIndex));
    if (Ref<OrvexEngine::Transform> word = stage->get_transform()->Find(name); word != nullptr)
        word->get_gameObject()->SetActive(on);
}

// The figure keeps no pose of the run and stands at its slot's work spot,
// out of the view, until the next run places it on the stage again.
void BattleController::ReturnFigure()
{
    if (!Object::IsAlive(playerObject) || slot == nullptr)
        return;
    if (playerAnimator != nullptr)
        playerAnimator->Stop();
    Ref<OrvexEngine::Transform> figure = playerObject->get_transform();
    figure->SetParent(get_transform(), true);
    if (Object::IsAlive(slot->workSpot))
        figure->set_position(slot->workSpot->get_transform()->get_position());
}

void BattleController::HideSlotButtons()
{
    Show(slot->runIndicatorA, false);
    Show(slot->runIndicatorB, false);
    Show(slot->defeatedIndicator, false);
    Show(slot->clearedIndicator, false);
}

void BattleController::ResetView()
{
    slot->PlaySlotEffect();
}

void BattleController::CountReturn()
{
    AchievementManager::AddCounterD(1);
}
