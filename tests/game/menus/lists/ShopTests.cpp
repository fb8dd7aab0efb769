// The shop page's nine offers (work slots by column, the storehouse's
// levels, the guided start's single offer) and the add-on window of the
// menu screen's chosen slot. Offer prices in the fixture: categories 0 to 4
// cost 100 to 500 a column, building a storehouse 700, a storehouse step 300.

#include <gtest/gtest.h>

#include "core/objects/Transform.h"
#include "game/core/GameState.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/SaveTables.h"
#include "game/menus/lists/ShopItemView.h"
#include "game/menus/lists/ShopScreen.h"
#include "game/menus/lists/WindowOpener.h"
#include "game/menus/workshop/MenuScreen.h"
#include "game/story/StorySeam.h"
#include "graphics/Sprite.h"
#include "tests/support/game/ListsFixture.h"
#include "ui-library/events/EventDispatch.h"
#include "zaltro/register.h"

namespace liststest
{
namespace
{
class Shop : public ListsFixture
{
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        Ref<GameObject> page = Make("ShopPage", root);
        shop = page->AddComponent<ShopScreen>();
        shop->set_enabled(false);
        shop->offerTitles = Texts(9, page);
        shop->offerPrices = zaltro::New<List<UIText>>();
        shop->offerButtons = zaltro::New<List<UIButton>>();
        for (int i = 0; i < 9; ++i)
        {
            shop->offerPrices->Add(PricedText("Price", page));
            shop->offerButtons->Add(NewButton("Offer", page));
        }
        shop->columnIcons = Images(4, page);
        shop->scrollbarObject = ScrollbarObject(page);
        ui->shopWindow->SetActive(true);
    }
    std::string Price(int i) { return U((*shop->offerPrices)[i]->GetText()); }
    std::string Title(int i) { return U((*shop->offerTitles)[i]->GetText()); }
    bool OfferOn(int i) { return (*shop->offerButtons)[i]->GetInteractable(); }
    bool PriceOn(int i) { return ParentInteractable((*shop->offerPrices)[i]); }
    std::string Offers()
    {
        std::string s;
        for (int i = 0; i < 9; ++i)
            s += OfferOn(i) ? char('0' + i) : '-';
        return s;
    }
    Ref<ShopScreen> shop;
};

TEST_F(Shop, AWorkSlotCostsOneMoreTimesItsPriceThanTheColumnsItIsOpenIn)
{
    SetFacility(0, {1, 1, 1, 1, 1});
    SetFacility(1, {1, 1, 1, 1, 1});
    shop->Refresh();
    const char* prices[] = {"300", "600", "900", "1,200", "1,500"}; // 3 x 100 x (c + 1)
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(Price(c), prices[c]) << c;
    EXPECT_EQ(Title(0), "Offer0L0\nOfferDesc0L0");
    EXPECT_FLOAT_EQ(ScrollbarValue(shop->scrollbarObject), 1.0f);

    Save()->money = 1000;
    shop->Buy(2); // 3 x 300
    EXPECT_EQ(Save()->money, 100);
    EXPECT_EQ(FacilityCell(2, 2), "1");
    EXPECT_EQ(FacilityCell(2, 0), "0");
    EXPECT_EQ(Price(2), "1,200");
}

// A price box reads its money in groups, with the language's mark, as the
// money box does: three columns open, the fourth costs 4 x 300.
TEST_F(Shop, APriceReadsInGroupsByTheLanguagesMark)
{
    const char* expected[] = {"1,200", "1\u00a0200", "1.200", "1.200"};
    const int32_t kept = GameState::languageIndex;
    for (int k = 0; k < 3; ++k)
        SetFacility(k, {0, 0, 1});
    for (int32_t language = 0; language < 4; ++language)
    {
        GameState::languageIndex = language;
        shop->Refresh();
        EXPECT_EQ(Price(2), expected[language]) << language;
        EXPECT_EQ(Price(0), "100") << language;
    }
    GameState::languageIndex = kept;
}

TEST_F(Shop, AGapInAnEarlierColumnIsFilledAtTheSinglePriceThoughTheDoubleWasShown)
{
    SetFacility(0, {1, 0});
    SetFacility(1, {1, 1});
    shop->Refresh();
    EXPECT_EQ(Price(1), "400");
    Save()->money = 1000;
    shop->Buy(1);
    EXPECT_EQ(Save()->money, 800);
    EXPECT_EQ(FacilityCell(0, 1), "1");
}

TEST_F(Shop, ACategoryInAllFourColumnsIsSoldOut)
{
    for (int k = 0; k < 4; ++k)
        SetFacility(k, {0, 0, 0, 1});
    shop->Refresh();
    EXPECT_EQ(Title(3), "Offer7L0\nOfferDesc7L0");
    EXPECT_EQ(Price(3), "Offer7L0");
    EXPECT_FALSE(OfferOn(3));
    EXPECT_FALSE(PriceOn(3));
    Save()->money = 5000;
    shop->Buy(3);
    EXPECT_EQ(Save()->money, 5000);
}

// Each storehouse offer names its storehouse by the column it stands in
// (offer 6: the second), the level step a raise buys (the lead, text 26's
// part 18, reads "T26L0" here) and what it gives, and shows what the
// purchase takes: the level times the step price.
TEST_F(Shop, TheStorehouseOfferSaysWhichStepItBuysAndShowsWhatItCharges)
{
    struct Case
    {
        int level;
        int sprite;
        const char* title;
        const char* price;
        bool on;
        int charged; // -1: refused
    } cases[] = {
        {0, 1121, "Offer5L0 2\nOfferDesc5L0", "700", true, 700},
        {1, 1122, "Offer5L0 2T26L01 \u2192 2\nOfferDesc6L0", "300", true, 300},
        {3, 1124, "Offer5L0 2T26L03 \u2192 4\nOfferDesc6L0", "900", true, 900},
        {4, 1125, "Offer5L0 2T26L04 \u2192 5\nOfferDesc6L0", "1,200", true, 1200},
        {5, 1125, "Offer7L0\nOfferDesc7L0", "Offer7L0", false, -1},
    };
    for (const Case& c : cases)
    {
        SetFacility(1, {0, 0, 0, 0, 0, c.level});
        Save()->money = 5000;
        Save()->valueC = 20;
        shop->Refresh();
        EXPECT_EQ(KindShown((*shop->columnIcons)[1]), c.sprite) << c.level;
        EXPECT_EQ(Title(6), c.title) << c.level;
        EXPECT_EQ(Price(6), c.price) << c.level;
        EXPECT_EQ(OfferOn(6), c.on) << c.level;
        EXPECT_EQ(PriceOn(6), c.on) << c.level;
        shop->Buy(6);
        if (c.charged < 0)
        {
            EXPECT_EQ(Save()->money, 5000);
            EXPECT_EQ(FacilityCell(1, 5), "5");
            EXPECT_EQ(Save()->valueC, 20);
        }
        else
        {
            EXPECT_EQ(Save()->money, 5000 - c.charged) << c.level;
            EXPECT_EQ(FacilityCell(1, 5), std::to_string(c.level + 1));
            EXPECT_EQ(Save()->valueC, 30);
        }
    }
    // An absent row is built at level 1 and created with thirteen cells.
    (*SaveTables::FacilityRows())[3] = nullptr;
    shop->Buy(8);
    EXPECT_EQ(FacilityCell(3, 5), "1");
    EXPECT_EQ((*SaveTables::FacilityRows())[3]->Count(), 13);
}

TEST_F(Shop, APurchaseWithoutTheMoneyChangesNothing)
{
    Save()->money = 99;
    shop->Buy(0);
    shop->Buy(5);
    EXPECT_EQ(Save()->money, 99);
    EXPECT_EQ((*SaveTables::FacilityRows())[0], nullptr);
    EXPECT_EQ(Save()->storyStep, 50);
}

TEST_F(Shop, TheGuidedStartLetsOnlyItsOfferBePressedAndAdvancesOnThePurchase)
{
    Save()->storyStep = 0;
    shop->Refresh();
    EXPECT_EQ(Offers(), "--2------");
    SetFacility(0, {0, 0, 1});
    shop->Refresh();
    EXPECT_EQ(Offers(), "---------");

    (*SaveTables::FacilityRows())[0] = nullptr;
    Save()->money = 300;
    shop->Buy(2);
    EXPECT_EQ(Save()->money, 0);
    EXPECT_EQ(Save()->storyStep, 1);
    EXPECT_EQ(PagesOpened(), std::vector<int>{2});
    // Guided mode 0 lights menu entry 4 and the first marker.
    EXPECT_TRUE((*ui->menuButtons)[4]->GetComponent<UIButton>()->GetInteractable());
    EXPECT_FALSE((*ui->menuButtons)[2]->GetComponent<UIButton>()->GetInteractable());
    EXPECT_TRUE(ui->guideMarker1->get_activeSelf());
    // Step 1 offers the storehouse of column 0 only.
    EXPECT_EQ(Offers(), "-----5---");

    Save()->money = 700;
    shop->Buy(5);
    EXPECT_EQ(Save()->storyStep, 2);
    EXPECT_EQ(PagesOpened(), (std::vector<int>{2, 3}));
    EXPECT_FALSE(ui->shopWindow->get_activeSelf());
    EXPECT_EQ(FacilityCell(0, 5), "1");
}

// A tap on an offer the guided step leaves unlit says on the guide's band
// that it opens later; the offer the page names, and every offer past the
// guided steps, say nothing.
TEST_F(Shop, ATapOnAnOfferTheGuideLeavesUnlitSaysWhyOnTheBand)
{
    using namespace OrvexEngine::EventSystems;
    Ref<MasterTables::TextList> top = (*GameState::masterData->GetTexts())[26];
    // Parts 0 to 69 empty, then part 70.
    std::string row;
    for (int part = 0; part < 70; ++part)
        row += "|";
    row += "opens later|71";
    top->set_Item(0, System::String::FromUtf8(row));
    Ref<GameObject> band = Make("Guide Window", root);
    Ref<GuidePager> pager = band->AddComponent<GuidePager>();
    pager->set_enabled(false);
    pager->bodyText = Make("Page", band)->AddComponent<UIText>();
    pager->waitsNotice = Make("Guide Waits Notice", band);
    pager->waitsText = Make("Guide Waits Text", pager->waitsNotice)->AddComponent<UIText>();
    GameState::gameSystem->popupWindow = pager;
    const struct
    {
        int step;  // the story's step when the shop opens
        int offer; // the offer tapped
        bool notice;
    } cases[] = {
        {0, 0, true},  // step 0 names the workbench (offer 2)
        {0, 2, false}, // the workbench itself
        {1, 2, true},  // step 1 names the storehouse (offer 5)
        {5, 7, true},  // step 5 names the gate (offer 4)
        {5, 4, false}, // the gate {3, 0, false}, // no guided offer at step 3
    };
    Ref<PointerEventRecord> click = zaltro::New<PointerEventRecord>(nullptr);
    click->pointerButton = PointerButton::Left;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.step) + " " + std::to_string(c.offer));
        Save()->storyStep = c.step;
        pager->waitsNotice->SetActive(false);
        pager->waitsText->SetText(System::String::FromUtf8(""));
        shop->Refresh();
        // A tap: the press, the button's own action where it is lit (a
        // purchase moves the guide on a step, which greys the offer bought),
        // the click.
        const Ref<GameObject> button = (*shop->offerButtons)[c.offer]->get_gameObject();
        EventDispatch::SendToObject<PressListener>(button, click, EventDispatch::pressHandler());
        if ((*shop->offerButtons)[c.offer]->GetInteractable() && c.step < 5)
        {
            Save()->storyStep = c.step + 1;
            shop->Refresh();
        }
        EventDispatch::SendToObject<ClickListener>(button, click, EventDispatch::clickHandler());
        EXPECT_EQ(pager->waitsNotice->get_activeSelf(), c.notice);
        EXPECT_EQ(U(pager->waitsText->GetText()), c.notice ? "opens later" : "");
    }
}

TEST_F(Shop, ClosedInTheMiddleOfTheStorehouseStepItsMarkerPointsAtTheShopButtonAgain)
{
    Ref<WindowOpener> opener = ui->shopWindow->AddComponent<WindowOpener>();
    opener->pages = zaltro::New<List<GameObject>>();
    opener->tabs = zaltro::New<List<UIButton>>();
    Save()->storyStep = 0;
    Save()->money = 300;
    shop->Buy(2);
    ASSERT_EQ(Save()->storyStep, 1);
    // The player leaves the shop before buying the storehouse: the first
    // marker (on the shop's bar button) shows the way back, whether the
    // shop is closed by its button or hidden by the back key.
    opener->Close();
    EXPECT_FALSE(ui->shopWindow->get_activeSelf());
    EXPECT_TRUE(ui->guideMarker1->get_activeSelf());
    EXPECT_FALSE(ui->guideMarker4->get_activeSelf());
    ui->shopWindow->SetActive(true);
    opener->OnHidden();
    EXPECT_TRUE(ui->guideMarker1->get_activeSelf());
    // Past the guide nothing is marked when the shop closes.
    ui->SetGuidedMenuState(8);
    opener->Close();
    EXPECT_FALSE(ui->guideMarker1->get_activeSelf());
}

TEST_F(Shop, TheCategoryFourOfferOfStepFiveEndsTheShopsPartOfTheGuide)
{
    Save()->storyStep = 5;
    SetFacility(0, {0, 0, 1, 0, 0, 1});
    shop->Refresh();
    EXPECT_EQ(Offers(), "----4----");
    Save()->money = 500;
    shop->Buy(4);
    EXPECT_EQ(Save()->storyStep, 6);
    EXPECT_EQ(PagesOpened(), std::vector<int>{13});
    EXPECT_FALSE(ui->shopWindow->get_activeSelf());
    EXPECT_TRUE(ui->guideMarker5->get_activeSelf());
}

// ---- the add-on window

class AddOns : public ListsFixture
{
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        menu = ui->menuWindow->AddComponent<MenuScreen>();
        menu->set_enabled(false);
        ui->menuWindow->SetActive(true);
        view = ui->menuSubWindow->AddComponent<ShopItemView>();
        view->set_enabled(false);
        ui->menuSubWindow->SetActive(true);
        view->optionPanels = zaltro::New<List<GameObject>>();
        view->optionSprites = zaltro::New<List<OrvexEngine::SpriteRenderer>>();
        view->optionButtons = zaltro::New<List<GameObject>>();
        for (int i = 0; i < 3; ++i)
        {
            Ref<GameObject> panel = Make("Option", ui->menuSubWindow);
            view->optionPanels->Add(panel);
            view->optionSprites->Add(Make("Picture", panel)->AddComponent<OrvexEngine::SpriteRenderer>());
            Ref<GameObject> button = NewButton("Choose", panel)->get_gameObject();
            button->AddComponent<ShopItemSelector>()->levelIndex = i + 1;
            view->optionButtons->Add(button);
        }
        view->optionTexts = Texts(18, ui->menuSubWindow);
        view->optionImages = Images(12, ui->menuSubWindow);
    }
    std::string Panels()
    {
        std::string s;
        for (int i = 0; i < 3; ++i)
            s += (*view->optionPanels)[i]->get_activeSelf() ? char('0' + i) : '-';
        return s;
    }
    std::string OptionText(int i) { return U((*view->optionTexts)[i]->GetText()); }
    Ref<MenuScreen> menu;
    Ref<ShopItemView> view;
};

TEST_F(AddOns, ASlotAtLevelOneOffersOneAddOnAtLevelTwoTwoAndOtherwiseNone)
{
    menu->category = 1;
    menu->column = 2;
    for (auto [level, panels] :
         std::vector<std::pair<int, const char*>>{{0, "---"}, {1, "0--"}, {2, "-12"}, {3, "---"}, {4, "---"}})
    {
        SetFacility(2, {0, level});
        view->Refresh();
        EXPECT_EQ(Panels(), panels) << level;
    }
    // At level II the two ends are the slot's own rows of levels III and IV
    // (1100 + 4 x category + level), for the gate (category 4) 1119 and 1120.
    for (int category = 0; category < 5; ++category)
    {
        menu->category = category;
        SetFacility(2, {2, 2, 2, 2, 2});
        view->Refresh();
        EXPECT_EQ((*view->optionButtons)[1]->GetComponent<ShopItemSelector>()->kindId, 1103 + 4 * category);
        EXPECT_EQ((*view->optionButtons)[2]->GetComponent<ShopItemSelector>()->kindId, 1104 + 4 * category);
    }
}

TEST_F(AddOns, AnOptionShowsItsKindMaterialsHeldOfNeededAndThePrice)
{
    menu->category = 1;
    menu->column = 0;
    SetFacility(0, {0, 1});
    (*Save()->counts1002)[40] = 3;
    (*Save()->counts1002)[41] = 4;
    Save()->money = 100;
    view->Refresh();
    // Option 0 of category 1 is kind 1106, priced 206.
    EXPECT_EQ(OptionText(0), "Kind1106L0");
    EXPECT_EQ(OptionText(1), "KindDesc1106L0");
    // The material lines lie on the option's light parchment: the panel's dark
    // ink (0.22, 0.14, 0.08) where the stock holds enough, brick (#943a3c)
    // where it falls short; the price keeps white and grey on its dark box.
    EXPECT_EQ(OptionText(2), "Kind40L0 3/3");
    EXPECT_TRUE(Same((*view->optionTexts)[2]->GetColor(), {0.22f, 0.14f, 0.08f, 1}));
    EXPECT_EQ(OptionText(3), "Kind41L0 4/5");
    EXPECT_TRUE(Same((*view->optionTexts)[3]->GetColor(), {148.f / 255.f, 58.f / 255.f, 60.f / 255.f, 1}));
    EXPECT_EQ(OptionText(5), "206");
    EXPECT_TRUE(Same((*view->optionTexts)[5]->GetColor(), {0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(KindShown((*view->optionImages)[0]), 40);
    EXPECT_EQ(KindShown((*view->optionImages)[1]), 41);
    EXPECT_EQ((*view->optionImages)[3]->GetSprite().get(), assets->moneyIcon.get());
    EXPECT_EQ((*view->optionButtons)[0]->GetComponent<ShopItemSelector>()->kindId, 1106);
}

// An add-on's price box reads as the money box does, in groups of three with
// the language's mark; a price under 1000 as it is.
TEST_F(AddOns, AnOptionsPriceReadsInGroupsByTheLanguagesMark)
{
    menu->category = 1;
    menu->column = 0;
    SetFacility(0, {0, 1});
    const char* expected[] = {"150,000", "150\u00a0000", "150.000", "150.000"};
    const int32_t kept = GameState::languageIndex;
    Ref<MasterTables::TextList> row = GameState::masterData->KindRow(1106);
    (*row)[14] = System::String::FromUtf8("150000");
    for (int32_t language = 0; language < 4; ++language)
    {
        GameState::languageIndex = language;
        view->Refresh();
        EXPECT_EQ(OptionText(5), expected[language]) << language;
    }
    (*row)[14] = System::String::FromUtf8("206");
    GameState::languageIndex = 1;
    view->Refresh();
    EXPECT_EQ(OptionText(5), "206");
    GameState::languageIndex = kept;
}

TEST_F(AddOns, BuyingTakesBothMaterialsAndTheMoneyOrNothingAtAll)
{
    menu->category = 1;
    menu->column = 0;
    SetFacility(0, {0, 2});
    (*Save()->counts1002)[40] = 3;
    (*Save()->counts1002)[41] = 5;
    Save()->money = 206; // kind 1107 costs 207
    view->Refresh();
    (*view->optionButtons)[1]->GetComponent<ShopItemSelector>()->OnPressed();
    EXPECT_EQ(Save()->money, 206);
    EXPECT_EQ((*Save()->counts1002)[40], 3);
    EXPECT_EQ(FacilityCell(0, 1), "2");
    EXPECT_TRUE(ui->menuSubWindow->get_activeSelf());

    Save()->money = 300;
    (*view->optionButtons)[1]->GetComponent<ShopItemSelector>()->OnPressed();
    EXPECT_EQ(Save()->money, 93);
    EXPECT_EQ((*Save()->counts1002)[40], 0);
    EXPECT_EQ((*Save()->counts1002)[41], 0);
    EXPECT_EQ(FacilityCell(0, 1), "3"); // the selector's level index 2, plus one
    EXPECT_FALSE(ui->menuSubWindow->get_activeSelf());
    EXPECT_FALSE(ui->menuWindow->get_activeSelf());
}

TEST_F(AddOns, AnUpgradeThatCannotGoAheadSaysWhyAndAnEmptyWindowClosesWithItsReason)
{
    // Text 26 as the generator writes it: the top-level label, then the
    // three reasons.
    Ref<MasterTables::TextList> text = (*GameState::masterData->GetTexts())[26];
    for (int l = 0; l < 4; ++l)
        text->set_Item(l, System::String::FromUtf8("Top|no offer|short of materials|short of money"));
    struct Case
    {
        const char* what;
        int level, have40, money;
        bool press;          // option 0's button pressed after the window shows
        const char* message; // the message's body, "" for none
        bool windowOpen;     // the add-on window afterwards
        int moneyAfter;
    };
    // Category 1's option 0 at level 1 is kind 1106: 3 of kind 40, 5 of 41, 206 G.
    const Case cases[] = {
        {"a place not built yet", 0, 3, 500, false, "no offer", false, 500},
        {"the top level", 3, 3, 500, false, "no offer", false, 500},
        {"one material short", 1, 2, 500, true, "short of materials", true, 500},
        {"the money short", 1, 3, 205, true, "short of money", true, 205},
        {"everything there", 1, 3, 500, true, "", false, 294},
    };
    menu->category = 1;
    menu->column = 0;
    for (const Case& c : cases)
    {
        system->messageWindow->SetActive(false);
        ui->menuSubWindow->SetActive(true);
        ui->menuWindow->SetActive(true);
        SetFacility(0, {0, c.level});
        (*Save()->counts1002)[40] = c.have40;
        (*Save()->counts1002)[41] = 5;
        Save()->money = c.money;
        view->Refresh();
        if (c.press)
            (*view->optionButtons)[0]->GetComponent<ShopItemSelector>()->OnPressed();
        EXPECT_EQ(MessageShown(), *c.message != 0) << c.what;
        if (*c.message != 0)
        {
            EXPECT_EQ(MessageTitle(), "T19L0") << c.what << ": titled with the button's word, Upgrade";
            EXPECT_EQ(MessageBody(), c.message) << c.what;
        }
        EXPECT_EQ(ui->menuSubWindow->get_activeSelf(), c.windowOpen) << c.what;
        EXPECT_EQ(Save()->money, c.moneyAfter) << c.what;
    }
}
} // namespace
} // namespace liststest
