#include "game/menus/windows/RosterTabBar.h"

#include "core/objects/GameObject.h"
#include "game/core/GameState.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/TextIds.h"
#include "game/core/texts/TextPieces.h"
#include "game/menus/lists/ListTexts.h"
#include "game/menus/lists/RosterListView.h"
#include "game/menus/windows/UIListController.h"
#include "game/menus/windows/UIManager.h"
#include "game/menus/windows/UIStatusPanel.h"
#include "game/menus/windows/WindowControls.h"
#include "game/scene/GameSystem.h"
#include "ui-library/controls/Selectable.h"
#include "zaltro/register.h"

using namespace TextPieces;
using namespace WindowControls;
using String = System::String;
using TextList = SaveTables::TextList;

void RosterTabBar::SelectTab(int32_t index)
{
    selectedTab = index;
    for (int32_t i = 0; i < tabButtons->Count(); ++i)
        (*tabButtons)[i]->SetInteractable(true);
    if (index >= 0 && index < tabButtons->Count())
        (*tabButtons)[index]->SetInteractable(false);
    rosterList->Rebuild(index);
}

void RosterTabBar::Close()
{
    if (Ref<UIManager> ui = GameState::uiManager; ui != nullptr)
    {
        if (OrvexEngine::Object::IsAlive(ui->guideMarker4))
            ui->guideMarker4->SetActive(false);
        ui->ShowGuidedMarker();
    }
    const int32_t step = SaveTables::StoryProgress();
    if (step == 9)
        GameState::gameSystem->OpenPopup(23);
    // Closed before its step was done: the page that speaks of a button in
    // the list ("Tap Work", "Tap the marked Status") gives way to the one
    // that opens the list by its marked button again.
    const int32_t shown = GameState::gameSystem->ShownGuidePage();
    if (step == 2 && shown == kPageTapWork)
        GameState::gameSystem->OpenPopup(kPageOpenTheListToWork);
    else if (step == 7 && shown == kPageTapStatus)
        GameState::gameSystem->OpenPopup(kPageOpenTheListToEquip);
    get_gameObject()->SetActive(false);
}

// ---- technique places

namespace
{
Ref<UIStatusPanel> StatusPanel()
{
    return GameState::uiManager->statusWindow->GetComponent<UIStatusPanel>();
}
} // namespace

Ref<String> TechniquePlaceButton::Progress(int32_t member, int32_t technique)
{
    const int32_t points = RowValues::ParsedOr((*SaveTables::TechniqueRows())[technique], member, 0);
    if (points == 999)
        return Join(
            {Lit(ListTexts::kTextMarkHead), GameState::Text(TextIds::kMastered), Lit(ListTexts::kTextMarkTail)});
    return Join({Lit(ListTexts::kTextMasteryPrefix), Dec(points), Lit(ListTexts::kTextOutOf),
                 RowValues::Text(GameState::masterData->TechniqueRow(technique), 8)});
}

void TechniquePlaceButton::OpenList()
{
    Ref<UIManager> ui = GameState::uiManager;
    ui->listWindow->SetActive(true);
    Ref<UIListController> list = ui->listWindow->GetComponent<UIListController>();
    list->catalogueMode = false;
    list->memberIndex = StatusPanel()->memberIndex;
    list->techniquePlace = place;
    list->Open();
}

void TechniquePlaceButton::Remove()
{
    Ref<UIStatusPanel> panel = StatusPanel();
    GameState::uiManager->ClearTechnique(place, panel->memberIndex);
    panel->Refresh();
}

void TechniquePlaceButton::ShowInfo()
{
    const int32_t m = StatusPanel()->memberIndex;
    Ref<TextList> row = (*SaveTables::MemberRows())[m];
    // A place whose cell is not a number counts as empty.
    const int32_t t = RowValues::ParsedOr(row, place + 13, 999);
    if (t == 999 || t < 0 || t >= GameState::masterData->GetRows528()->get_Length())
        return;
    Ref<TextList> technique = GameState::masterData->TechniqueRow(t);
    GameState::gameSystem->ShowMessageWindow(RowValues::Text(technique, GameState::languageIndex),
                                             Join({RowValues::Text(technique, GameState::languageIndex + 4),
                                                   Lit(ListTexts::kTextLineBreak), Progress(m, t)}),
                                             GameState::Text(TextIds::kClose));
}

ZALTRO_CLASS(RosterTabBar, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("rosterList", &RosterTabBar::rosterList);
    c.Field("selectedTab", &RosterTabBar::selectedTab);
    c.Field("tabButtons", &RosterTabBar::tabButtons);
    c.Method<&RosterTabBar::SelectTab>("SelectTab");
    c.Method<&RosterTabBar::Close>("Close");
}

ZALTRO_CLASS(TechniquePlaceButton, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("place", &TechniquePlaceButton::place);
    c.Method<&TechniquePlaceButton::OpenList>("OpenList");
    c.Method<&TechniquePlaceButton::Remove>("Remove");
    c.Method<&TechniquePlaceButton::ShowInfo>("ShowInfo");
}
