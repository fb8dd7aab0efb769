/*
 * Fills the window of one work slot from the save tables and the master rows, and switches its
 * parts on and off. Open is the entry point: it runs Build, which picks one of two layouts by
 * category and then fills the upgrade, worker and queue or supply blocks one after another. The
 * slot, category and column have to be set before that, since these blocks read them to find their
 * rows and cells. For the categories with tabs, BuildTabs ends in SelectTab, which rebuilds the
 * inventory view for the chosen tab. The three panels belong to the shared UIManager, so a method
 * that shows one hides them all first. The last part registers fields and methods with the runtime
 * by name.
 */
#include "game/menus/workshop/MenuScreen.h"

#include <string>

#include "core/objects/Transform.h"
#include "game/core/EngineApi.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/GroupedDigits.h"
#include "game/core/texts/TextIds.h"
#include "game/menus/lists/InventoryViews.h"
#include "game/menus/lists/ShopItemView.h"
#include "game/menus/windows/UIListController.h"
#include "game/menus/windows/UIManager.h"
#include "game/menus/windows/UIStatusPanel.h"
#include "game/menus/windows/WindowControls.h"
#include "game/menus/workshop/MenuButtons.h"
#include "game/menus/workshop/MenuTexts.h"
#include "game/scene/GameSystem.h"
#include "game/scene/formulas/GameFormula.h"
#include "game/yard/YardSeam.h"
#include "ui-library/controls/Button.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/layout/RectGeometry.h"
#include "ui-library/text/UIText.h"
#include "zaltro/register.h"

using namespace MenuTexts;
using OrvexEngine::GameObject;
using OrvexEngine::Object;
using System::String;

namespace
{
// A workshop's first level row names it: 1101 + 4 x its category (the
// refinery's is 1113).
constexpr int32_t kFirstLevelKind = 1100 + 1;

Ref<UIManager> UI()
{
    return GameState::uiManager;
}
Ref<OrvexEngine::UI::UIButton> ButtonAbove(const Ref<OrvexEngine::UI::UIText>& text)
{
    return WindowControls::ButtonAbove(text);
}
} // namespace

// Both markers start at -1 because 0 is a valid entry and would read as a choice already made.
void MenuScreen::ctor()
{
    materialKinds = zaltro::Array<int32_t>::New(3);
    selectedEntry = -1;
    warnedStage = -1;
}

// Does not ask whether the window is active, so it also finds the screen while the window is
// closed; Shown() is the variant that answers null then.
Ref<MenuScreen> MenuScreen::Current()
{
    Ref<UIManager> ui = UI();
    if (ui == nullptr || !Object::IsAlive(ui->menuWindow))
        return nullptr;
    return ui->menuWindow->GetComponent<MenuScreen>();
}

// A throw partway leaves the blocks Build had already filled with their new contents and the later
// ones as they were before. Only managed exceptions are caught; others pass through to the caller.
void MenuScreen::Open()
{
    // Save cells that do not read (a facility level or queue cell that is no
    // number) end the opening with one error line; nothing is written.
    try
    {
        Build();
    }
    catch (const zaltro::ManagedException& e)
    {
        GameApi::LogError((std::string("menu: the slot's save rows do not read: ") + e.what()).c_str());
    }
}

void MenuScreen::Build()
{
    // The same screen object serves one slot after another, so a choice or a warning from the last
    // opening must not carry over.
    selectedEntry = -1;
    warnedStage = -1;
    Ref<UIManager> ui = UI();
    if (category == 4)
    {
        productionPanel->SetActive(false);
        queueArea->SetActive(false);
        supplyArea->SetActive(true);
        HidePanels();
        ui->menuPartA->SetActive(true);
        ShowUpgrade();
        ShowWorker();
        const bool quick = GameState::gameSystem->autoRepeat;
        // bonusSizedObject is 65 wide while bonusObject is shown and 134 wide while it is hidden,
        // so the size here and the SetActive below have to follow the same flag.
        OrvexEngine::UI::RectGeometry::SetSizeDelta(
            bonusSizedObject->get_transform(), quick ? OrvexEngine::Vector2{65, 30} : OrvexEngine::Vector2{134, 30});
        bonusObject->SetActive(quick);
        ShowSupplyPanel();
    }
    else
    {
        productionPanel->SetActive(true);
        queueArea->SetActive(true);
        supplyArea->SetActive(false);
        HidePanels();
        ui->menuPartA->SetActive(true);
        ShowUpgrade();
        ShowQueue();
        // Has to come before the empty check below: BuildTabs rebuilds the inventory through
        // SelectTab, and the check counts the cells of that rebuilt view.
        BuildTabs();
        ShowWorker();
        // The refinery lists the pieces it can refine; opened with none, it
        // says where they come from instead of standing empty. A workshop
        // that knows no kind yet says how it learns one.
        if (category <= 3 && inventoryView->cells->Count() == 0)
            GameState::gameSystem->ShowMessageWindow(
                (*(*GameState::masterData
                        ->GetRows1130())[kFirstLevelKind + 4 * category])[GameState::languageIndex + 1],
                GameState::TextPart(TextIds::kTopLevel,
                                    category == 3 ? TextIds::kNothingToRefine : TextIds::kNoKindKnownYet),
                Text(TextIds::kClose));
    }
    // Runs after both layouts, so the guide steps act on a screen that is already filled. At step
    // 9 the guide also needs to know whether this slot's worker lacks something to strike with.
    const int32_t step = SaveTables::StoryProgress();
    if (step == 3)
    {
        GameState::gameSystem->OpenPopup(7);
        GameState::gameSystem->OpenPopup(6);
    }
    else if (step == 9)
        GameState::gameSystem->GuideGateMenuOpened(WorkerEmptyHanded());
}

// Static because the panels hang on the UIManager and not on this screen. Callers switch on the
// one they want right afterwards, which keeps at most one of the three visible.
void MenuScreen::HidePanels()
{
    Ref<UIManager> ui = UI();
    ui->menuPartA->SetActive(false);
    ui->menuPartB->SetActive(false);
    ui->menuPartC->SetActive(false);
}

// Runs as the Update message, possibly before a slot is set or after its object is gone, hence
// both checks. When either fails, the bar keeps the fraction it last showed.
void MenuScreen::UpdateProgressBar()
{
    if (Object::IsAlive(slot) && Object::IsAlive(progressBar))
        progressBar->SetFillFraction(slot->progress);
}

// Packs the unlocked categories into the tab row from the left without gaps. If only rows 2 and 5
// hold "1" for this workshop, tab 0 gets icon 1 and category 2, tab 1 gets icon 4 and category 5,
// the other tabs stay hidden, and SelectTab(0, 2) opens the first.
void MenuScreen::BuildTabs()
{
    for (int32_t i = 0; i < tabObjects->Count(); ++i)
        (*tabObjects)[i]->SetActive(false);
    Ref<SaveTables::Rows> unlocks = SaveTables::TabUnlockRows();
    // next is the position of the next free tab; first is the lowest unlocked category, where 0
    // means none was found, which works because the rows count from 1.
    int32_t next = 0, first = 0;
    for (int32_t r = 1; r <= 11; ++r)
    {
        Ref<SaveTables::TextList> row = r < unlocks->get_Length() ? (*unlocks)[r] : nullptr;
        // A missing row, or one too short to have a cell for this category, counts as locked.
        if (row == nullptr || category >= row->Count() || !String::Equals((*row)[category], ZSTR(u"1")))
            continue;
        // Nine tabs hold at most nine unlocked categories; save data beyond
        // that is left off rather than written past the list.
        if (next >= tabObjects->Count())
            break;
        if (first == 0)
            first = r;
        Ref<GameObject> tab = (*tabObjects)[next];
        tab->SetActive(true);
        (*tabIcons)[next]->set_sprite((*GameState::assets->tabIcons)[r - 1]);
        // The button keeps the category and not its position, as the two differ as soon as an
        // earlier category is locked.
        tab->GetComponent<MenuButtonC>()->tab = r;
        ++next;
    }
    // With nothing unlocked this passes tab 0, so the inventory is still rebuilt and does not keep
    // the contents of the slot shown before.
    SelectTab(0, first);
}

// tabIndex is the position in the tab row, while tab is the category that position stands for; the
// caller has to pass a matching pair. The chosen tab's button takes no presses while it is
// selected, and the others are made pressable again first. A tabIndex outside the list leaves all
// of them pressable but still rebuilds the inventory.
void MenuScreen::SelectTab(int32_t tabIndex, int32_t tab)
{
    currentTab = tab;
    for (int32_t i = 0; i < 9; ++i)
    {
        // Fewer than nine tabs in the scene are tolerated.
        if (i >= tabObjects->Count() || !Object::IsAlive((*tabObjects)[i]))
            continue;
        if (Ref<OrvexEngine::UI::UIButton> b = (*tabObjects)[i]->GetComponent<OrvexEngine::UI::UIButton>();
            b != nullptr)
            b->SetInteractable(true);
    }
    if (tabIndex >= 0 && tabIndex < tabObjects->Count())
        if (Ref<OrvexEngine::UI::UIButton> b = (*tabObjects)[tabIndex]->GetComponent<OrvexEngine::UI::UIButton>();
            b != nullptr)
            b->SetInteractable(false);
    inventoryView->Rebuild(tab);
}

// Master rows are laid out four to a category with the level as the offset. Category 2 at level 1
// gives 1100 + 8 + 1 = 1109, and at level 3 gives 1111. The same number picks the name and the
// sprite, so both tables have to stay aligned.
void MenuScreen::ShowUpgrade()
{
    const int32_t level = RowValues::Int(SaveTables::FacilityRow(column), category);
    const int32_t row = 1100 + 4 * category + level;
    upgradeNameText->SetText((*(*GameState::masterData->GetRows1130())[row])[GameState::languageIndex + 1]);
    upgradeIcon->set_sprite((*GameState::assets->sprites)[row]);
    // Level 3 is the last one: the button then carries the top-level text and takes no press.
    const bool open = level < 3;
    upgradeButtonText->SetText(open ? Text(TextIds::kUpgrade) : GameState::TextPart(TextIds::kTopLevel, 0));
    ButtonAbove(upgradeButtonText)->SetInteractable(open);
}

// Also brings the window back from the entry detail, since it hides the other panels and shows
// part A before filling it.
void MenuScreen::ShowWorker()
{
    HidePanels();
    UI()->menuPartA->SetActive(true);
    Ref<OrvexEngine::UI::UIButton> action = ButtonAbove(workerActionText);
    // This branch has to return before workerIndex is used, because the code below takes it as an
    // index into the member rows and sprites without a further check. Everything drawn from a
    // member is blanked, so that nothing of the last worker stays on screen.
    if (!Object::IsAlive(slot->workerObject))
    {
        workerIcon->set_sprite(nullptr);
        workerNameText->SetText(Text(TextIds::kNoWorker));
        for (int32_t h = 0; h < workerStatTexts->Count(); ++h)
            (*workerStatTexts)[h]->get_gameObject()->SetActive(false);
        for (int32_t i = 0; i < statMarkers->Count(); ++i)
            (*statMarkers)[i]->SetActive(false);
        workerHintIcon->set_enabled(false);
        workerCostText->SetText(Lit(kTextWrapPoint));
        workerHintText->SetText(Text(TextIds::kPutAWorkerFirst));
        workerActionText->SetText(Text(TextIds::kStatus));
        action->SetInteractable(false);
        return;
    }
    const int32_t w = slot->workerIndex;
    Ref<SaveTables::TextList> member = (*SaveTables::MemberRows())[w];
    workerIcon->set_sprite((*GameState::assets->memberSprites)[w]);
    workerNameText->SetText((*member)[0]);
    // Maps the workshop to the position of the stat that matters there: 1, 2 and 3 take stats 0, 1
    // and 2, and category 0 takes stat 3. Category 4 gets -1, so no line turns green and no hint
    // is shown.
    const int32_t driving = category == 1 ? 0 : category == 2 ? 1 : category == 3 ? 2 : category == 0 ? 3 : -1;
    for (int32_t h = 0; h < 5; ++h)
    {
        Ref<UIText> line = (*workerStatTexts)[h];
        line->get_gameObject()->SetActive(true);
        // Stat h sits in member cell 3 + 2h, so the five lines read cells 3, 5, 7, 9 and 11.
        // StatName counts from 1, hence the 1 + h.
        line->SetText(
            Join({Text(TextIds::StatName(1 + h)), Lit(kTextWrapPoint), Dec(RowValues::Int(member, 3 + 2 * h))}));
        line->SetColor(h == driving ? kGreen : kWhite);
    }
    if (driving >= 0)
    {
        workerHintIcon->set_enabled(true);
        workerHintIcon->SetSprite((*GameState::assets->statIcons)[driving]);
        workerHintText->SetText(
            Join({Text(TextIds::StatName(1 + driving)), Text(TextIds::kDrivesThisWorkshop), Lit(kTextLineBreak),
                  Text(TextIds::kJobsGoBetterWithMore), Text(TextIds::StatName(1 + driving)), Lit(kTextFullStop)}));
    }
    else
    {
        workerHintIcon->set_enabled(false);
        workerHintText->SetText(Lit(kTextWrapPoint));
    }
    // ShowEntryDetail passes the chosen kind as the second argument for a job; no entry is chosen
    // here, so 0 goes in.
    workerCostText->SetText(Join({Text(TextIds::kFee), Lit(kTextWrapPoint),
                                  GroupedDigits::Of(GameFormula::GetFee(w, 0), GameState::languageIndex)}));
    workerCostText->SetColor(kYellow);
    action->SetInteractable(true);
    workerActionText->SetText(Text(TextIds::kStatus));
    // Cleared before marking, as the last slot shown may have lit the markers of another category.
    for (int32_t i = 0; i < statMarkers->Count(); ++i)
        (*statMarkers)[i]->SetActive(false);
    // Positions past the end of the list are ignored, so a scene with fewer markers still works.
    auto mark = [&](int32_t i)
    {
        if (i < statMarkers->Count())
            (*statMarkers)[i]->SetActive(true);
    };
    // For categories 0 to 3 the marker has the same number as the driving stat above, so a change
    // to one mapping needs the same change in the other. Category 4 has no single stat and lights
    // all five.
    switch (category)
    {
    case 0:
        mark(3);
        break;
    case 1:
        mark(0);
        break;
    case 2:
        mark(1);
        break;
    case 3:
        mark(2);
        break;
    case 4:
        for (int32_t i : {0, 1, 3, 2, 4})
            mark(i);
        break;
    default:
        break;
    }
    // Lit for every category once a worker is present; the branch without a worker returns earlier
    // and leaves it off.
    mark(5);
}

Ref<MenuScreen> MenuScreen::Shown()
{
    Ref<UIManager> ui = GameState::uiManager;
    if (!OrvexEngine::Object::IsAlive(ui) || !OrvexEngine::Object::IsAlive(ui->menuWindow) ||
        !ui->menuWindow->get_activeSelf())
        return nullptr;
    return ui->menuWindow->GetComponent<MenuScreen>();
}

void MenuScreen::OpenAddOnWindow()
{
    Ref<UIManager> ui = UI();
    ui->menuSubWindow->SetActive(true);
    ui->menuSubWindow->GetComponent<ShopItemView>()->Refresh();
}

void MenuScreen::OpenWorkerStatus()
{
    // Only a worker standing in the slot has a status to show: a slot whose
    // worker was carried off keeps the index of the one who left, and an
    // index without its member row is a damaged save.
    const int32_t w = slot->workerIndex;
    // The range test stands before the row lookup in the condition below, so a negative or too
    // large index is never used on the rows.
    Ref<SaveTables::Rows> members = SaveTables::MemberRows();
    if (!Object::IsAlive(slot->workerObject) || w < 0 || w >= members->get_Length() || (*members)[w] == nullptr)
        return;
    Ref<UIManager> ui = UI();
    ui->statusWindow->SetActive(true);
    Ref<UIStatusPanel> panel = ui->statusWindow->GetComponent<UIStatusPanel>();
    // Set before Refresh, so that the panel draws this worker and not the one it showed last.
    panel->memberIndex = w;
    panel->Refresh();
}

// Switches off the whole object the component sits on, not just the component, so its other
// components and its children disappear with it.
void MenuScreen::HideObject(Ref<OrvexEngine::Component> component)
{
    component->get_gameObject()->SetActive(false);
}

// The strings are the names the runtime knows the members by. They are written separately from the
// C++ names, so renaming a member in the class does not change its registered name. Fields marked
// NotSerialized are working state set while the game runs: the slot's place, the current choice
// and values derived from it.
ZALTRO_CLASS(MenuScreen, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using M = MenuScreen;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("slot", &M::slot);
    c.Field("upgradeNameText", &M::upgradeNameText);
    c.Field("queueHeadText", &M::queueHeadText);
    c.Field("upgradeButtonText", &M::upgradeButtonText);
    c.Field("queueSlots", &M::queueSlots);
    c.Field("queueIcons", &M::queueIcons);
    c.Field("upgradeIcon", &M::upgradeIcon);
    c.Field("workerIcon", &M::workerIcon);
    c.Field("progressBar", &M::progressBar);
    c.Field("workerNameText", &M::workerNameText);
    c.Field("workerStatTexts", &M::workerStatTexts);
    c.Field("workerCostText", &M::workerCostText);
    c.Field("workerActionText", &M::workerActionText);
    c.Field("detailIcon", &M::detailIcon);
    c.Field("detailTechniqueIcon", &M::detailTechniqueIcon);
    c.Field("detailTexts", &M::detailTexts);
    c.Field("materialNameTexts", &M::materialNameTexts);
    c.Field("materialCountTexts", &M::materialCountTexts);
    c.Field("materialKinds", &M::materialKinds).NotSerialized();
    c.Field("materialIcons", &M::materialIcons);
    c.Field("category", &M::category).NotSerialized();
    c.Field("column", &M::column).NotSerialized();
    c.Field("detailTechnique", &M::detailTechnique).NotSerialized();
    c.Field("tabObjects", &M::tabObjects);
    c.Field("tabIcons", &M::tabIcons);
    c.Field("inventoryView", &M::inventoryView);
    c.Field("workerHintIcon", &M::workerHintIcon);
    c.Field("workerHintText", &M::workerHintText);
    c.Field("currentTab", &M::currentTab).NotSerialized();
    c.Field("selectedEntry", &M::selectedEntry).NotSerialized();
    c.Field("warnedStage", &M::warnedStage).NotSerialized();
    c.Field("makeButton", &M::makeButton);
    c.Field("repeatButton", &M::repeatButton);
    c.Field("variantSelectorObject", &M::variantSelectorObject);
    c.Field("queueArea", &M::queueArea);
    c.Field("supplyArea", &M::supplyArea);
    c.Field("supplyImages", &M::supplyImages);
    c.Field("areaOpponentImages", &M::areaOpponentImages);
    c.Field("areaKindImages", &M::areaKindImages);
    c.Field("areaNewBadge", &M::areaNewBadge);
    c.Field("dispatchTexts", &M::dispatchTexts);
    c.Field("statMarkers", &M::statMarkers);
    c.Field("productionPanel", &M::productionPanel);
    c.Field("bonusSizedObject", &M::bonusSizedObject);
    c.Field("bonusObject", &M::bonusObject);
    c.Field("areaButtons", &M::areaButtons);
    c.Ctor<&M::ctor>();
    c.Method<&M::Open>("Open");
    // One method under two names: "Update" makes the engine run it as a message, and its own name
    // keeps it callable directly.
    c.Method<&M::UpdateProgressBar>("Update");
    c.Method<&M::UpdateProgressBar>("UpdateProgressBar");
    c.Method<&M::BuildTabs>("BuildTabs");
    c.Method<&M::SelectTab>("SelectTab");
    c.Method<&M::ShowUpgrade>("ShowUpgrade");
    c.Method<&M::ShowWorker>("ShowWorker");
    c.Method<&M::OpenAddOnWindow>("OpenAddOnWindow");
    c.Method<&M::OpenWorkerStatus>("OpenWorkerStatus");
    c.Method<&M::ShowEntryDetail>("ShowEntryDetail");
    c.Method<&M::ShowMaterials>("ShowMaterials");
    c.Method<&M::ShowTechniqueInfo>("ShowTechniqueInfo");
    c.Method<&M::ShowMaterialSources>("ShowMaterialSources");
    c.Method<&M::ShowHelp>("ShowHelp");
    c.Method<&M::ShowQueue>("ShowQueue");
    c.Method<&M::StartJob>("StartJob");
    c.Method<&M::RemoveQueued>("RemoveQueued");
    c.Method<&M::ToggleRepeat>("ToggleRepeat");
    c.Method<&M::ShowArea>("ShowArea");
    c.Method<&M::Dispatch>("Dispatch");
    c.Method<&M::DispatchAndRecord>("DispatchAndRecord");
    c.Method<&M::ShowSupplyPanel>("ShowSupplyPanel");
    c.Method<&M::RefreshSupplyPanel>("RefreshSupplyPanel");
    c.Method<&M::ShowSupply>("ShowSupply");
    c.Method<&M::OpenSupplyPicker>("OpenSupplyPicker");
    c.Method<&M::ReturnSupply>("ReturnSupply");
}
