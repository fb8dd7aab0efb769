/*
 * Offers the add-ons of one work slot and sells the one pressed. Refresh takes the slot's category
 * and column from the menu screen, turns on the panels its saved level allows and leaves each
 * shown option's kind id on that option's button. A press travels from ShopItemSelector through
 * the UI manager's sub window to Buy, which reads the costs again from the kind row, takes them,
 * stores the new level and closes both windows. Refresh has to run before a press, since it fills
 * in the kind id.
 */
#include "game/menus/lists/ShopItemView.h"

#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/GroupedDigits.h"
#include "game/core/texts/TextIds.h"
#include "game/core/texts/TextPieces.h"
#include "game/menus/lists/ListTexts.h"
#include "game/menus/windows/UIManager.h"
#include "game/menus/windows/WindowControls.h"
#include "game/menus/workshop/MenuScreen.h"
#include "game/menus/workshop/MenuTexts.h"
#include "game/scene/GameSystem.h"
#include "game/yard/YardSeam.h"
#include "graphics/Sprite.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/text/UIText.h"
#include "zaltro/register.h"

using namespace TextPieces;
using namespace WindowControls;
using String = System::String;
using TextList = SaveTables::TextList;

namespace
{
Ref<MenuScreen> MenuScreenOf(const Ref<UIManager>& ui)
{
    return ui->menuWindow->GetComponent<MenuScreen>();
}

Ref<OrvexEngine::Sprite> KindSprite(int32_t kind)
{
    return SceneAssets::SpriteAt(GameState::assets->sprites, kind);
}
} // namespace

void ShopItemView::Refresh()
{
    menu = MenuScreenOf(GameState::uiManager);
    const int32_t c = menu->category;
    const int32_t k = menu->column;
    // The saved rows are picked by column first and category second. The fallback 0, like levels 3
    // and 4, ends in the branch that offers nothing.
    const int32_t v = RowValues::ParsedOr((*SaveTables::FacilityRows())[k], c, 0);
    for (int32_t i = 0; i < 3; ++i)
        (*optionPanels)[i]->SetActive(false);
    if (v == 1)
        (*optionPanels)[0]->SetActive(true);
    else if (v == 2)
    {
        (*optionPanels)[1]->SetActive(true);
        (*optionPanels)[2]->SetActive(true);
    }
    else
    {
        // No level to reach from here: say so rather than stand empty.
        Close();
        // This works after Close because SayWhy uses only the global game state, not this window.
        SayWhy(TextIds::kUpgradeNoOffer);
        return;
    }
    const int32_t money = GameSystem::GetMoney();
    for (int32_t i = 0; i < 3; ++i)
    {
        // The panel's own switch, set above, marks what is offered. Options passed over here keep
        // their old texts and kind id.
        if (!(*optionPanels)[i]->get_activeSelf())
            continue;
        // Option i stands for level i + 2. For category 3 and option 1 this gives 1100 + 2 + 12 +
        // 1 = 1115, the row of level 3.
        const int32_t id = kSlotKindBase + 2 + 4 * c + i;
        Ref<TextList> row = GameState::masterData->KindRow(id);
        (*optionSprites)[i]->set_sprite(KindSprite(id));
        (*optionTexts)[6 * i]->SetText(RowValues::Text(row, GameState::languageIndex + 1));
        (*optionTexts)[6 * i + 1]->SetText(RowValues::Text(row, GameState::languageIndex + 5));
        for (int32_t m = 0; m < 2; ++m)
        {
            // Columns 17 and 18 hold the first material and its amount, columns 19 and 20 the
            // second pair.
            const int32_t mid = RowValues::Int(row, 17 + 2 * m);
            const int32_t need = RowValues::Int(row, 18 + 2 * m);
            const int32_t have = (*SaveTables::StockCounts())[mid];
            (*optionImages)[4 * i + m]->SetSprite(KindSprite(mid));
            SetText((*optionTexts)[6 * i + 2 + m],
                    Join({RowValues::Text(GameState::masterData->KindRow(mid), GameState::languageIndex + 1),
                          Lit(ListTexts::kTextWrapPoint), Dec(have), Lit(ListTexts::kTextTagSlash), Dec(need)}),
                    have < need ? MenuTexts::kParchmentShort : MenuTexts::kParchmentInk);
        }
        (*optionImages)[4 * i + 3]->SetSprite(GameState::assets->moneyIcon);
        // Column 14 is shown as grouped text but compared as a number. The grey colour only warns:
        // the button can still be pressed, and Buy then says what is short.
        SetText((*optionTexts)[6 * i + 5], GroupedDigits::OfText(RowValues::Text(row, 14), GameState::languageIndex),
                money < RowValues::Int(row, 14) ? MenuTexts::kGrey : MenuTexts::kWhite);
        (*optionButtons)[i]->GetComponent<ShopItemSelector>()->kindId = id;
    }
}

void ShopItemView::Buy(int32_t kindId, int32_t levelIndex)
{
    // Buy also works when Refresh has not yet set the menu.
    if (menu == nullptr)
        menu = MenuScreenOf(GameState::uiManager);
    const int32_t c = menu->category;
    const int32_t k = menu->column;
    Ref<TextList> row = GameState::masterData->KindRow(kindId);
    int32_t mid[2], need[2];
    // Both materials and then the money are tested before anything is taken, so a refusal leaves
    // stock, money and level unchanged and this window open.
    for (int32_t m = 0; m < 2; ++m)
    {
        mid[m] = RowValues::Int(row, 17 + 2 * m);
        need[m] = RowValues::Int(row, 18 + 2 * m);
        if ((*SaveTables::StockCounts())[mid[m]] < need[m])
        {
            SayWhy(TextIds::kUpgradeShortOfMaterials);
            return;
        }
    }
    const int32_t price = RowValues::Int(row, 14);
    if (GameSystem::GetMoney() < price)
    {
        SayWhy(TextIds::kUpgradeShortOfMoney);
        return;
    }
    for (int32_t m = 0; m < 2; ++m)
        (*SaveTables::StockCounts())[mid[m]] -= need[m];
    GameSystem::SetMoney(GameSystem::GetMoney() - price);
    // The stored level is levelIndex + 1, so 1 writes "2". The costs come from kindId and the
    // level from levelIndex, so the two must describe the same option.
    SaveTables::FacilityRow(k)->set_Item(c, Dec(levelIndex + 1));
    Ref<UIManager> ui = GameState::uiManager;
    // The level is written before the slot's object is rebuilt. Without a living spawner object
    // the purchase still stands and only the rebuild is skipped.
    if (ui != nullptr && OrvexEngine::Object::IsAlive(ui->fieldSpawnerObject))
        if (Ref<FieldObjectSpawner> spawner = ui->fieldSpawnerObject->GetComponent<FieldObjectSpawner>();
            spawner != nullptr)
            spawner->RebuildSlotObject(c, k, true);
    // The menu screen's HideObject: its window closes.
    menu->get_gameObject()->SetActive(false);
    if (GameState::gameSystem != nullptr)
        GameState::gameSystem->CollectTaggedEntries();
    Close();
}

void ShopItemView::SayWhy(int32_t part)
{
    // Without a game system the reason is dropped and the caller simply carries on.
    if (GameState::gameSystem != nullptr)
        GameState::gameSystem->ShowMessageWindow(GameState::Text(TextIds::kUpgrade),
                                                 GameState::TextPart(TextIds::kTopLevel, part),
                                                 GameState::Text(TextIds::kClose));
}

void ShopItemView::Close()
{
    get_gameObject()->SetActive(false);
}

void ShopItemSelector::OnPressed()
{
    Ref<UIManager> ui = GameState::uiManager;
    if (ui == nullptr || !OrvexEngine::Object::IsAlive(ui->menuSubWindow))
        return;
    if (Ref<ShopItemView> view = ui->menuSubWindow->GetComponent<ShopItemView>(); view != nullptr)
        view->Buy(kindId, levelIndex);
}

ZALTRO_CLASS(ShopItemView, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("optionPanels", &ShopItemView::optionPanels);
    c.Field("optionTexts", &ShopItemView::optionTexts);
    c.Field("optionSprites", &ShopItemView::optionSprites);
    c.Field("optionImages", &ShopItemView::optionImages);
    c.Field("optionButtons", &ShopItemView::optionButtons);
    c.Field("menu", &ShopItemView::menu);
    c.Method<&ShopItemView::Refresh>("Refresh");
    c.Method<&ShopItemView::Buy>("Buy");
    c.Method<&ShopItemView::Close>("Close");
}

ZALTRO_CLASS(ShopItemSelector, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("kindId", &ShopItemSelector::kindId);
    // Refresh rewrites kindId but not this field, so each button must carry its own value: 1, 2
    // and 3 for options 0, 1 and 2, which Buy stores as levels 2, 3 and 4.
    c.Field("levelIndex", &ShopItemSelector::levelIndex);
    c.Method<&ShopItemSelector::OnPressed>("OnPressed");
}
