#include "game/menus/lists/ShopItemView.h"

#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/menus/lists/ListLinks.h"
#include "game/menus/lists/ListTexts.h"
#include "game/menus/windows/UIManager.h"
#include "game/menus/workshop/MenuScreen.h"
#include "game/scene/CoreLinks.h"
#include "game/scene/GameSystem.h"
#include "game/yard/FieldObjectSpawner.h"
#include "graphics/Sprite.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/text/UIText.h"
#include "zaltro/register.h"

using namespace ListLinks;

namespace
{
Ref<MenuScreen> MenuScreenOf(const Ref<UIManager>& ui)
{
    return ui->menuWindow->GetComponent<MenuScreen>();
}

Ref<OrvexEngine::Sprite> KindSprite(int32_t kind)
{
    return SpriteAt(GameState::assets->sprites, kind);
}
} // namespace

void ShopItemView::Refresh()
{
    menu = MenuScreenOf(CoreLinks::UI());
    const int32_t c = menu->category;
    const int32_t k = menu->column;
    const int32_t v = IntOr((*SaveTables::FacilityRows())[k], c, 0);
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
        return;
    const int32_t money = CoreLinks::GetMoney();
    for (int32_t i = 0; i < 3; ++i)
    {
        if (!(*optionPanels)[i]->get_activeSelf())
            continue;
        const int32_t id = kSlotKindBase + 2 + 4 * c + i;
        Ref<TextList> row = KindRow(id);
        (*optionSprites)[i]->set_sprite(KindSprite(id));
        (*optionTexts)[6 * i]->SetText(Value(row, Language() + 1));
        (*optionTexts)[6 * i + 1]->SetText(Value(row, Language() + 5));
        for (int32_t m = 0; m < 2; ++m)
        {
            const int32_t mid = IntValue(row, 17 + 2 * m);
            const int32_t need = IntValue(row, 18 + 2 * m);
            const int32_t have = (*SaveTables::StockCounts())[mid];
            (*optionImages)[4 * i + m]->SetSprite(KindSprite(mid));
            SetText((*optionTexts)[6 * i + 2 + m],
                    Join({Value(KindRow(mid), Language() + 1), Lit(ListTexts::kTextWrapPoint), Dec(have),
                          Lit(ListTexts::kTextTagSlash), Dec(need)}),
                    have < need ? kGrey : kWhite);
        }
        (*optionImages)[4 * i + 3]->SetSprite(GameState::assets->moneyIcon);
        SetText((*optionTexts)[6 * i + 5], Value(row, 14), money < IntValue(row, 14) ? kGrey : kWhite);
        (*optionButtons)[i]->GetComponent<ShopItemSelector>()->kindId = id;
    }
}

void ShopItemView::Buy(int32_t kindId, int32_t levelIndex)
{
    if (menu == nullptr)
        menu = MenuScreenOf(CoreLinks::UI());
    const int32_t c = menu->category;
    const int32_t k = menu->column;
    Ref<TextList> row = KindRow(kindId);
    int32_t mid[2], need[2];
    for (int32_t m = 0; m < 2; ++m)
    {
        mid[m] = IntValue(row, 17 + 2 * m);
        need[m] = IntValue(row, 18 + 2 * m);
        if ((*SaveTables::StockCounts())[mid[m]] < need[m])
            return;
    }
    const int32_t price = IntValue(row, 14);
    if (CoreLinks::GetMoney() < price)
        return;
    for (int32_t m = 0; m < 2; ++m)
        (*SaveTables::StockCounts())[mid[m]] -= need[m];
    CoreLinks::SetMoney(CoreLinks::GetMoney() - price);
    SaveTables::FacilityRow(k)->set_Item(c, Dec(levelIndex + 1));
    Ref<UIManager> ui = CoreLinks::UI();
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

void ShopItemView::Close()
{
    get_gameObject()->SetActive(false);
}

void ShopItemSelector::OnPressed()
{
    Ref<UIManager> ui = CoreLinks::UI();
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
    c.Field("levelIndex", &ShopItemSelector::levelIndex);
    c.Method<&ShopItemSelector::OnPressed>("OnPressed");
}
