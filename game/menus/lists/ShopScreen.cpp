/*
 * Shows nine offers with prices worked out from the saved facility rows, and sells them. Showing
 * the page runs Refresh, which rebuilds titles, prices and button states from the save and then
 * applies the lock of a guided step. Buy works out column and price again from the same rows,
 * takes the money, writes the row and ends in GuidedStep, which may advance the story and
 * refreshes the page. No offer state is kept in between, so the price rules in Refresh and Buy
 * have to stay equal.
 */
#include "game/menus/lists/ShopScreen.h"

#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/UnlitTaps.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/GroupedDigits.h"
#include "game/core/texts/TextIds.h"
#include "game/core/texts/TextPieces.h"
#include "game/menus/lists/ListTexts.h"
#include "game/menus/windows/UIManager.h"
#include "game/menus/windows/WindowControls.h"
#include "game/scene/GameSystem.h"
#include "game/yard/YardSeam.h"
#include "ui-library/controls/Button.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/events/EventTrigger.h"
#include "ui-library/layout/RectGeometry.h"
#include "ui-library/text/UIText.h"
#include "zaltro/register.h"

namespace Rects = OrvexEngine::UI::RectGeometry;

using namespace TextPieces;
using namespace WindowControls;
using String = System::String;
using TextList = SaveTables::TextList;

namespace
{
// A facility row's value k; a row not written yet reads "0".
int32_t FacilityValue(int32_t column, int32_t k)
{
    // The first argument picks the saved row of a grid column, the second the item in it: 0 to 4
    // are the work slot categories, 5 is the storehouse level.
    return RowValues::ParsedOr((*SaveTables::FacilityRows())[column], k, 0);
}

Ref<String> OfferTitle(int32_t row)
{
    // An offer row holds its names from languageIndex on and the matching descriptions four
    // columns further.
    Ref<TextList> r = GameState::masterData->OfferRow(row);
    return Join({Lit(ListTexts::kTextOfferHead), RowValues::Text(r, GameState::languageIndex),
                 Lit(ListTexts::kTextOfferBreak), RowValues::Text(r, GameState::languageIndex + 4)});
}

// A storehouse offer's title: the storehouse by the column it stands in
// (counted from 1) and, for a raise, the level step; under it what it gives.
Ref<String> StorehouseTitle(int32_t column, int32_t level)
{
    // The name comes from row 5 even for a raise; row 6 then supplies only the description. Column
    // 1 at level 2 is titled as storehouse 2 with the step from 2 to 3.
    Ref<TextList> built = GameState::masterData->OfferRow(5);
    Ref<String> name = Join(
        {RowValues::Text(built, GameState::languageIndex), Lit(ListTexts::kTextStorehouseNumber), Dec(column + 1)});
    if (level > 0)
        name = Join({name, GameState::TextPart(TextIds::kTopLevel, TextIds::kStorehouseLevelLead), Dec(level),
                     Lit(ListTexts::kTextLevelStep), Dec(level + 1)});
    Ref<TextList> r = GameState::masterData->OfferRow(level > 0 ? 6 : 5);
    return Join({Lit(ListTexts::kTextOfferHead), name, Lit(ListTexts::kTextOfferBreak),
                 RowValues::Text(r, GameState::languageIndex + 4)});
}

int32_t OfferPrice(int32_t row)
{
    return RowValues::Int(GameState::masterData->OfferRow(row), 8);
}

Ref<FieldObjectSpawner> Spawner()
{
    // A null result tells Buy to skip the rebuild; money and row are already written by then.
    Ref<UIManager> ui = GameState::uiManager;
    if (ui == nullptr || !OrvexEngine::Object::IsAlive(ui->fieldSpawnerObject))
        return nullptr;
    return ui->fieldSpawnerObject->GetComponent<FieldObjectSpawner>();
}
} // namespace

void ShopScreen::OnShown()
{
    Refresh();
}

void ShopScreen::SetPriceButton(int32_t offer, bool on)
{
    Ref<OrvexEngine::Transform> parent = (*offerPrices)[offer]->get_transform()->get_parent();
    SetObjectInteractable(parent->get_gameObject(), on);
}

namespace
{
// The offer a guided step's page names (the workbench, the storehouse, the
// gate); -1 outside those steps.
int32_t GuidedOffer()
{
    // Step 0 names offer 2, step 1 offer 5 and step 5 offer 4. Each of these numbers is also the
    // offer's item index in a facility row, which Refresh relies on.
    const int32_t step = SaveTables::StoryProgress();
    return step == 0 ? 2 : step == 1 ? 5 : step == 5 ? 4 : -1;
}

// A guided step leaves every offer but the one its page names unlit: a tap
// on another says on the guide's band that it opens later.
void HearUnlitTaps(const Ref<OrvexEngine::UI::UIButton>& button)
{
    HearTapsWhileUnlit(button,
                       []
                       {
                           // The step is read when the tap arrives, not when the handler is set,
                           // so a sold-out button tapped outside the guided steps stays silent.
                           if (GuidedOffer() >= 0)
                               UIManager::SayOnGuideBand(
                                   GameState::TextPart(TextIds::kTopLevel, TextIds::kOfferOpensLater));
                       });
}
} // namespace

void ShopScreen::Refresh()
{
    // Every offer is lit first, which clears locks left by an earlier refresh; the code below then
    // takes the light away where needed.
    for (int32_t i = 0; i < 9; ++i)
    {
        (*offerButtons)[i]->SetInteractable(true);
        Ref<OrvexEngine::UI::UIText> title = (*offerTitles)[i];
        Ref<OrvexEngine::UI::UIText> price = (*offerPrices)[i];
        if (i <= 4)
        {
            int32_t opened = 0;
            for (int32_t k = 0; k < 4; ++k)
                if (FacilityValue(k, i) != 0)
                    ++opened;
            // With all four columns open, offer row 7 supplies both the title and the text that
            // stands in place of a price.
            if (opened == 4)
            {
                title->SetText(OfferTitle(7));
                price->SetText(RowValues::Text(GameState::masterData->OfferRow(7), GameState::languageIndex));
                SetPriceButton(i, false);
                (*offerButtons)[i]->SetInteractable(false);
            }
            else
            {
                title->SetText(OfferTitle(i));
                // The price grows with the columns already open: with two open and a base price of
                // 100, the next costs 3 * 100 = 300.
                price->SetText(GroupedDigits::Of((opened + 1) * OfferPrice(i), GameState::languageIndex));
            }
            continue;
        }
        // Offers 5 to 8 belong to columns 0 to 3.
        const int32_t k = i - 5;
        const int32_t level = FacilityValue(k, 5);
        Ref<OrvexEngine::UI::UIImage> icon = (*columnIcons)[k];
        if (level <= 0)
        {
            icon->SetSprite(SceneAssets::SpriteAt(GameState::assets->sprites, kStorehouseSprite));
            title->SetText(StorehouseTitle(k, 0));
            price->SetText(GroupedDigits::Of(OfferPrice(5), GameState::languageIndex));
            SetPriceButton(i, true);
        }
        else if (level <= 4)
        {
            // Levels 1 to 4 use sprites 1122 to 1125.
            icon->SetSprite(SceneAssets::SpriteAt(GameState::assets->sprites, kStorehouseSprite + level));
            title->SetText(StorehouseTitle(k, level));
            // What the purchase takes: the level times the step price.
            price->SetText(GroupedDigits::Of(level * OfferPrice(6), GameState::languageIndex));
            SetPriceButton(i, true);
        }
        else
        {
            // Sprite 1125 serves the top level as well, as the set ends there.
            icon->SetSprite(SceneAssets::SpriteAt(GameState::assets->sprites, kStorehouseSprite + 4));
            title->SetText(OfferTitle(7));
            price->SetText(RowValues::Text(GameState::masterData->OfferRow(7), GameState::languageIndex));
            SetPriceButton(i, false);
            (*offerButtons)[i]->SetInteractable(false);
        }
    }
    const int32_t guided = GuidedOffer();
    if (guided >= 0)
    {
        for (int32_t i = 0; i < 9; ++i)
        {
            HearUnlitTaps((*offerButtons)[i]);
            (*offerButtons)[i]->SetInteractable(false);
        }
        (*offerButtons)[guided]->SetInteractable(true);
        // The guided purchase is made in column 0. Once that item is filled the offer is locked
        // too, and the marker below is sent to -1.
        if (FacilityValue(0, guided) != 0)
            (*offerButtons)[guided]->SetInteractable(false);
    }
    PointGuideAt(guided >= 0 && (*offerButtons)[guided]->GetInteractable() ? guided : -1);
    // The scrollbar is set back on every refresh, so a purchase that leaves the page open also
    // resets its scroll position.
    SetScrollbarValue(scrollbarObject, 1.0f);
}

void ShopScreen::PointGuideAt(int32_t offer)
{
    Ref<UIManager> ui = GameState::uiManager;
    // The marker is looked up by name among this screen's children on each call; if it is not
    // found, neither marker is touched.
    Ref<OrvexEngine::Transform> marker = get_transform()->Find(System::String::FromUtf8(kGuideMarkerName));
    if (ui == nullptr || !OrvexEngine::Object::IsAlive(ui->guideMarker1) || marker == nullptr)
        return;
    // The marker's image is lit or not: its object stays active, as the
    // shop's page may be on its way in or out when this runs.
    if (Ref<OrvexEngine::UI::UIImage> arrow = marker->GetComponent<OrvexEngine::UI::UIImage>(); arrow != nullptr)
        arrow->set_enabled(offer >= 0);
    if (offer < 0)
        return;
    // While the shop is open the page names an offer in it: the marker
    // points at that offer's Buy button from its left, in the row's gap
    // between the offer's name and the button (above it lies the row before,
    // right of it the price and a storehouse's icon), and the bar's marker
    // on the shop's own button, under the open window, is put away.
    ui->guideMarker1->SetActive(false);
    // With the button at (100, -60) and 40 high, the marker goes to (96, -40): the gap of 4 to the
    // left and half the height up.
    const Ref<OrvexEngine::Transform> button = (*offerButtons)[offer]->get_transform();
    const OrvexEngine::Vector2 at = Rects::AnchoredPosition(button), size = Rects::SizeDelta(button);
    Rects::SetAnchoredPosition(marker, {at.x - kGuideMarkerGap, at.y + size.y * 0.5f});
}

void ShopScreen::OnHidden()
{
    // The page's marker goes back to the shop's button with the shop closed.
    Ref<UIManager> ui = GameState::uiManager;
    // Past step 49 the marker is no longer asked for.
    if (ui != nullptr && OrvexEngine::Object::IsAlive(ui->guideMarker1) && SaveTables::StoryProgress() <= 49)
        ui->ShowGuidedMarker();
}

void ShopScreen::Buy(int32_t offer)
{
    if (offer < 0 || offer > 8)
        return;
    if (offer <= 4)
    {
        const int32_t c = offer;
        int32_t t = 0;
        // t stops at the first column whose slot is closed, because the same t is tested again on
        // every further pass. With columns 0 and 1 open it ends at 2; with all four open it ends
        // at 4 and the sale is refused. This matches the count in Refresh as long as columns are
        // filled from 0 without gaps.
        for (int32_t n = 0; n < 4; ++n)
            if (t < 4 && (*SaveTables::FacilityRows())[t] != nullptr && FacilityValue(t, c) != 0)
                ++t;
        if (t > 3)
            return;
        const int32_t price = (t + 1) * OfferPrice(c);
        // Too little money ends the purchase without a message, before anything is changed.
        if (GameSystem::GetMoney() < price)
            return;
        GameSystem::SetMoney(GameSystem::GetMoney() - price);
        SaveTables::FacilityRow(t)->set_Item(c, Lit("1"));
        if (Ref<FieldObjectSpawner> spawner = Spawner(); spawner != nullptr)
            spawner->RebuildSlotObject(c, t, false);
    }
    else
    {
        const int32_t k = offer - 5;
        const int32_t level = FacilityValue(k, 5);
        int32_t price = 0;
        // Building stores level 1; only a raise replaces this value.
        int32_t next = 1;
        if (level == 0)
            price = OfferPrice(5);
        else
        {
            if (level > 4)
                return;
            // The raise from level 3 to 4 costs three times the step price, as Refresh displays
            // it.
            price = level * OfferPrice(6);
            next = level + 1;
        }
        if (GameSystem::GetMoney() < price)
            return;
        GameSystem::SetMoney(GameSystem::GetMoney() - price);
        SaveTables::FacilityRow(k)->set_Item(5, Dec(next));
        // Building and each raise both add ten, so one storehouse taken from nothing to level 5
        // adds 50 and all four add 200.
        SaveTables::PartyLimit() += 10;
        if (Ref<FieldObjectSpawner> spawner = Spawner(); spawner != nullptr)
            spawner->RebuildSlotObject(5, k, false);
        UIManager::RefreshGridCells();
    }
    // Reached only after a completed purchase, as every refusal returns earlier. The offer is not
    // passed on: the locks set in Refresh are what tie a guided step to its offer.
    GuidedStep();
}

void ShopScreen::GuidedStep()
{
    Ref<UIManager> ui = GameState::uiManager;
    switch (SaveTables::StoryProgress())
    {
    case 0:
        // The step moves on before the Refresh below, so that call already unlocks offer 5 instead
        // of offer 2.
        SaveTables::StoryProgress() = 1;
        if (ui != nullptr)
            ui->SetGuidedMenuState(0);
        GameState::gameSystem->OpenPopup(2);
        Refresh();
        break;
    case 1:
        // The step is written before the window is hidden, so OnHidden, if the hiding runs it,
        // reads the new one.
        SaveTables::StoryProgress() = 2;
        if (ui != nullptr)
            ui->SetGuidedMenuState(1);
        GameState::gameSystem->OpenPopup(3);
        if (ui != nullptr)
            ui->shopWindow->SetActive(false);
        break;
    case 5:
        SaveTables::StoryProgress() = 6;
        if (ui != nullptr)
            ui->SetGuidedMenuState(4);
        GameState::gameSystem->OpenPopup(13);
        if (ui != nullptr)
            ui->shopWindow->SetActive(false);
        break;
    default:
        break;
    }
    if (GameState::gameSystem != nullptr)
        GameState::gameSystem->CollectTaggedEntries();
    // Purchases outside the guided steps need this too, since the next price and level have
    // changed.
    Refresh();
}

ZALTRO_CLASS(ShopScreen, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("offerTitles", &ShopScreen::offerTitles);
    c.Field("offerPrices", &ShopScreen::offerPrices);
    c.Field("offerButtons", &ShopScreen::offerButtons);
    c.Field("columnIcons", &ShopScreen::columnIcons);
    c.Field("scrollbarObject", &ShopScreen::scrollbarObject);
    c.Method<&ShopScreen::OnShown>("OnShown");
    c.Method<&ShopScreen::OnShown>("OnEnable"); // shown with its page
    c.Method<&ShopScreen::OnHidden>("OnDisable");
    c.Method<&ShopScreen::Refresh>("Refresh");
    c.Method<&ShopScreen::Buy>("Buy");
}
