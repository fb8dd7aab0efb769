/*
 * Builds the panel's per-lane containers and takes the request to stop a lane. The flag and code
 * arrays have their four entries from the start, while the lists of scene objects and texts begin
 * empty and must be filled before they are indexed by lane. A stop is only a request:
 * MarkSlotFinished raises two flags and leaves the controller in its slot.
 */
#include "game/presentation/battle/BattleSlotPanel.h"

#include "game/gameplay/battle/BattleController.h"
#include "ui-library/text/UIText.h"
#include "zaltro/register.h"

void BattleSlotPanel::ctor()
{
    battleSlots = zaltro::New<System::Collections::Generic::List<Ref<BattleController>>>();
    // A new list has no entries, so nulls are added to let each lane be read and assigned by
    // index.
    for (int32_t i = 0; i < kLanes; ++i)
        battleSlots->Add(nullptr);
    isFinished = Flags::New(kLanes);
    showResult = Flags::New(kLanes);
    keepAllRewards = Flags::New(kLanes);
    slotEntries = Ints::New(kLanes);
    applyResult = Flags::New(kLanes);
    slotCodes = Ints::New(kLanes);
    // The loop runs over the fields' addresses, so each field itself receives a list of its own;
    // looping over the references would fill mere copies.
    for (Ref<Objects>* list : {&stageRoots, &popupParents, &playerGauges, &enemyGauges, &lootAnchors,
                               &backgroundAnchors, &clearedBanners, &defeatBanners})
        *list = zaltro::New<Objects>();
    messageLabels = zaltro::New<Texts>();
    statusLabels = zaltro::New<Texts>();
    statusGraphics = zaltro::New<Texts>();
}

void BattleSlotPanel::MarkSlotFinished(int32_t column)
{
    // Lanes run from 0 to 3; -1 or 4 is ignored without a word.
    if (column < 0 || column >= kLanes)
        return;
    (*isFinished)[column] = true;
    // A lane without a controller is still marked finished.
    if (Ref<BattleController> controller = (*battleSlots)[column]; controller != nullptr)
        controller->stopRequested = true;
}

ZALTRO_CLASS(BattleSlotPanel, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = BattleSlotPanel;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("battleSlots", &T::battleSlots);
    c.Field("isFinished", &T::isFinished);
    c.Field("showResult", &T::showResult);
    c.Field("keepAllRewards", &T::keepAllRewards);
    c.Field("slotEntries", &T::slotEntries);
    c.Field("applyResult", &T::applyResult);
    c.Field("slotCodes", &T::slotCodes);
    c.Field("stageRoots", &T::stageRoots);
    c.Field("popupParents", &T::popupParents);
    c.Field("messageLabels", &T::messageLabels);
    c.Field("statusLabels", &T::statusLabels);
    c.Field("statusGraphics", &T::statusGraphics);
    c.Field("playerGauges", &T::playerGauges);
    c.Field("enemyGauges", &T::enemyGauges);
    c.Field("lootAnchors", &T::lootAnchors);
    c.Field("backgroundAnchors", &T::backgroundAnchors);
    c.Field("clearedBanners", &T::clearedBanners);
    c.Field("defeatBanners", &T::defeatBanners);
    c.Ctor<&T::ctor>();
    c.Method<&T::MarkSlotFinished>("MarkSlotFinished");
}
