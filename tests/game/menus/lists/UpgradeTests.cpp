// The upgrade page (five levelled upgrades and two one-time offers, locked
// through the guided start) and the shop window's page switcher. Upgrade row
// r costs 1000 + 10r in the fixture.

#include <gtest/gtest.h>

#include <array>

#include "core/objects/Transform.h"
#include "game/core/GameState.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/SaveTables.h"
#include "game/menus/lists/ScrollListPanel.h"
#include "game/menus/lists/WindowOpener.h"
#include "tests/support/LogCapture.h"
#include "tests/support/game/ListsFixture.h"

namespace liststest
{
namespace
{
class Upgrades : public ListsFixture
{
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        Ref<GameObject> page = Make("UpgradePage", root);
        panel = page->AddComponent<ScrollListPanel>();
        panel->set_enabled(false);
        panel->entryTitles = Texts(7, page);
        panel->entryDescriptions = Texts(7, page);
        panel->entryPrices = zaltro::New<List<UIText>>();
        for (int i = 0; i < 7; ++i)
            panel->entryPrices->Add(PricedText("Price", page));
        panel->scrollbarObject = ScrollbarObject(page);
        for (int k = 0; k < 6; ++k)
            (*Save()->intsB)[k] = -1;
    }
    // The display position of upgrade k.
    static int PositionOf(int k)
    {
        for (int i = 0; i < 5; ++i)
            if (ScrollListPanel::kUpgradeOrder[i] == k)
                return i;
        return -1;
    }
    // A purchase: the press that asks, then the one that buys.
    void Press(int k)
    {
        panel->Buy(k);
        panel->Buy(k);
    }
    std::string Title(int i) { return U((*panel->entryTitles)[i]->GetText()); }
    std::string Price(int i) { return U((*panel->entryPrices)[i]->GetText()); }
    bool On(int i) { return ParentInteractable((*panel->entryPrices)[i]); }
    Ref<ScrollListPanel> panel;
};

TEST_F(Upgrades, EachUpgradeOffersItsNextLevelUntilTheThird)
{
    // Below the money achievements' first threshold, which the fixture's
    // game system does not take.
    Save()->money = 9000;
    const int p = PositionOf(2);
    panel->Refresh();
    EXPECT_EQ(Title(p), "Up8L0"); // row 4 x 2 + 0
    EXPECT_EQ(U((*panel->entryDescriptions)[p]->GetText()), "UpDesc8L0");
    EXPECT_EQ(Price(p), "1,080");
    EXPECT_TRUE(On(p));
    EXPECT_FLOAT_EQ(ScrollbarValue(panel->scrollbarObject), 1.0f);
    struct Step
    {
        int level;
        const char* title;
        int money;
    } steps[] = {{0, "Up9L0", 7920}, {1, "Up10L0", 6830}, {2, "Up11L0", 5730}, {3, "Up11L0", 4620}};
    for (const Step& s : steps)
    {
        Press(2);
        EXPECT_EQ((*Save()->intsB)[2], s.level);
        EXPECT_EQ(Title(p), s.title) << s.level;
        EXPECT_EQ(Save()->money, s.money) << s.level;
    }
    EXPECT_EQ(Price(p), "Offer7L0");
    EXPECT_FALSE(On(p));
    panel->Buy(2);
    EXPECT_EQ((*Save()->intsB)[2], 3);
    EXPECT_EQ(Save()->money, steps[3].money);
}

TEST_F(Upgrades, TheQueueUpgradeSetsTheQueueCapacity)
{
    Save()->money = 5000;
    (*Save()->intsB)[4] = 1;
    Save()->valueA = 4;
    Press(4); // row 18
    EXPECT_EQ((*Save()->intsB)[4], 2);
    EXPECT_EQ(Save()->valueA, 6);
    EXPECT_EQ(Save()->money, 5000 - 1180);
}

TEST_F(Upgrades, TheTwoOffersAreBoughtOnce)
{
    Save()->money = 5000;
    panel->Refresh();
    EXPECT_EQ(Title(5), "Up20L0");
    EXPECT_EQ(Price(5), "1,200");
    EXPECT_EQ(Price(6), "1,210");
    Press(5);
    Press(6);
    EXPECT_EQ((*Save()->intsB)[5], 0);
    EXPECT_EQ(U((*SaveTables::QueueRow(10))[12]), "1");
    EXPECT_EQ(Save()->money, 5000 - 1200 - 1210);
    EXPECT_EQ(Price(5), "Offer7L0");
    EXPECT_EQ(Price(6), "Offer7L0");
    EXPECT_FALSE(On(5));
    EXPECT_FALSE(On(6));
    panel->Buy(5);
    panel->Buy(6);
    EXPECT_EQ(Save()->money, 5000 - 1200 - 1210);
}

TEST_F(Upgrades, NothingCanBeBoughtThroughStepFortyNine)
{
    Save()->money = 100000;
    for (auto [step, on] : std::vector<std::pair<int, bool>>{{49, false}, {50, true}})
    {
        Save()->storyStep = step;
        panel->Refresh();
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(On(i), on) << step << " " << i;
    }
}

TEST_F(Upgrades, APurchaseAsksForASecondPressAndThenSaysWhatWasBought)
{
    Save()->money = 5000;
    panel->Refresh();
    const int p0 = PositionOf(0), p1 = PositionOf(1);
    // The first press asks in the price box (text 212) and buys nothing.
    panel->Buy(0);
    EXPECT_EQ(Price(p0), "T212L0");
    EXPECT_EQ((*Save()->intsB)[0], -1);
    EXPECT_EQ(Save()->money, 5000);
    EXPECT_FALSE(MessageShown());
    // A press on another entry moves the question there.
    panel->Buy(1);
    EXPECT_EQ(Price(p0), "1,000"); // row 0
    EXPECT_EQ(Price(p1), "T212L0");
    EXPECT_EQ((*Save()->intsB)[1], -1);
    EXPECT_EQ(Save()->money, 5000);
    // Its second press buys row 4 and names what was bought.
    panel->Buy(1);
    EXPECT_EQ((*Save()->intsB)[1], 0);
    EXPECT_EQ(Save()->money, 5000 - 1040);
    EXPECT_TRUE(MessageShown());
    EXPECT_EQ(MessageTitle(), "Up4L0");
    EXPECT_EQ(MessageBody(), "UpDesc4L0");
    EXPECT_EQ(Price(p1), "1,050"); // the next level, row 5
    // Short of money: the message says so, the box does not ask. Text 26
    // as the generator writes it: the top-level label, then three reasons.
    Ref<MasterTables::TextList> reasons = (*GameState::masterData->GetTexts())[26];
    for (int l = 0; l < 4; ++l)
        reasons->set_Item(l, System::String::FromUtf8("Top|no offer|short of materials|short of money"));
    system->messageWindow->SetActive(false);
    Save()->money = 999;
    panel->Buy(5);
    EXPECT_TRUE(MessageShown());
    EXPECT_EQ(MessageTitle(), "T19L0");
    EXPECT_EQ(MessageBody(), "short of money");
    EXPECT_EQ(Price(5), "1,200");
    EXPECT_EQ((*Save()->intsB)[5], -1);
    EXPECT_EQ(Save()->money, 999);
}

TEST_F(Upgrades, APurchaseWithoutTheMoneyChangesNothing)
{
    Save()->money = 999;
    panel->Buy(0);
    panel->Buy(5);
    panel->Buy(6);
    EXPECT_EQ((*Save()->intsB)[0], -1);
    EXPECT_EQ((*Save()->intsB)[5], -1);
    EXPECT_EQ(U((*SaveTables::QueueRow(10))[12]), "0");
    EXPECT_EQ(Save()->money, 999);
}

// ---- the shop window's pages

class ShopWindow : public ListsFixture
{
protected:
    void SetUp() override
    {
        ListsFixture::SetUp();
        opener = ui->shopWindow->AddComponent<WindowOpener>();
        opener->set_enabled(false);
        opener->pages = zaltro::New<List<GameObject>>();
        opener->tabs = zaltro::New<List<UIButton>>();
        for (int i = 0; i < 3; ++i)
        {
            opener->pages->Add(Make("Page", ui->shopWindow));
            opener->tabs->Add(NewButton("Tab", ui->shopWindow));
        }
    }
    std::string State()
    {
        std::string s;
        for (int i = 0; i < 3; ++i)
            s += (*opener->pages)[i]->get_activeSelf() ? 'P' : '.';
        s += ' ';
        for (int i = 0; i < 3; ++i)
            s += (*opener->tabs)[i]->GetInteractable() ? char('0' + i) : '-';
        return s;
    }
    Ref<WindowOpener> opener;
};

TEST_F(ShopWindow, OpeningAtTheFirstStepShowsTwoGuidePagesAndLocksTheUpgradeTab)
{
    Save()->storyStep = 0;
    ui->OpenShop();
    EXPECT_TRUE(ui->shopWindow->get_activeSelf());
    EXPECT_EQ(PagesOpened(), (std::vector<int>{2, 1}));
    EXPECT_EQ(State(), "P.. --2");
}

TEST_F(ShopWindow, TabOneIsLockedAtStepsZeroTwoAndThreeOnly)
{
    struct Case
    {
        int step, page;
        const char* state;
    } cases[] = {{1, 0, "P.. -12"}, {2, 2, "..P 0--"}, {3, 0, "P.. --2"}, {50, 1, ".P. 0-2"}, {50, 2, "..P 01-"}};
    for (const Case& c : cases)
    {
        Save()->storyStep = c.step;
        opener->ShowPage(c.page);
        EXPECT_EQ(State(), c.state) << c.step << " " << c.page;
    }
    EXPECT_TRUE(PagesOpened().empty());
}

// The open tab and a locked tab are both out of reach, and they are drawn
// apart: the open tab lit and whole, a locked one dimmed and half see-through
// (the buttons' own disabled look: 200/255 grey at 128/255 alpha, times 1). The
// open tab's disabled tint is white at full alpha, times 1.6, so it shows its
// tab colour brightened by 1.6 (0.55, 0.4, 0.24 -> 0.88, 0.64, 0.384).
TEST_F(ShopWindow, TheOpenTabIsDrawnLitAndALockedTabDimmed)
{
    auto drawn = [&](int tab)
    {
        const OrvexEngine::UI::SelectableColors c = (*opener->tabs)[tab]->GetColors();
        const float m = c.tintMultiplier;
        return std::array<float, 4>{c.disabledTint.r * m, c.disabledTint.g * m, c.disabledTint.b * m,
                                    c.disabledTint.a * m};
    };
    const std::array<float, 4> lit{1.6f, 1.6f, 1.6f, 1.6f};
    const float grey = 200.0f / 255.0f, half = 128.0f / 255.0f;
    const std::array<float, 4> dimmed{grey, grey, grey, half};
    struct Case
    {
        int step, page;
        const char* state;
        int open, locked;
    } cases[] = {{0, 0, "P.. --2", 0, 1}, {3, 2, "..P 0--", 2, 1}, {50, 0, "P.. -12", 0, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.step) + " " + std::to_string(c.page));
        Save()->storyStep = c.step;
        opener->ShowPage(c.page);
        EXPECT_EQ(State(), c.state);
        EXPECT_EQ(drawn(c.open), lit);
        if (c.locked >= 0)
        {
            EXPECT_EQ(drawn(c.locked), dimmed);
        }
        // A tab once open goes back to the plain look when another opens.
        for (int t = 0; t < 3; ++t)
        {
            if (t != c.open)
            {
                EXPECT_EQ(drawn(t), dimmed) << "tab " << t;
            }
        }
    }
}

TEST_F(ShopWindow, ClosingHidesThePagesTheMarkerAndTheWindow)
{
    ui->OpenShop();
    ui->guideMarker1->SetActive(true);
    opener->Close();
    EXPECT_EQ(State().substr(0, 3), "...");
    EXPECT_FALSE(ui->guideMarker1->get_activeSelf());
    EXPECT_FALSE(ui->shopWindow->get_activeSelf());
}

// Hidden from outside (a guided purchase hides the window itself), the
// opener's pages go with it: its hiding message runs while the window is being
// deactivated, so it must leave the pages below it alone, and the engine
// reports nothing. The marker and a page kept outside the window are hidden.
TEST_F(ShopWindow, HiddenByAnotherScreenItHidesTheMarkerAndReportsNothing)
{
    Save()->storyStep = 1;
    Ref<GameObject> outside = Make("LoosePage", root);
    opener->pages->Add(outside);
    opener->set_enabled(true);
    ui->OpenShop();
    outside->SetActive(true);
    ui->guideMarker1->SetActive(true);
    LogCapture log;
    ui->shopWindow->SetActive(false);
    EXPECT_TRUE(log.messages.empty()) << log.Take();
    EXPECT_FALSE(ui->guideMarker1->get_activeSelf());
    EXPECT_FALSE(outside->get_activeSelf());
    EXPECT_FALSE((*opener->pages)[0]->get_activeInHierarchy());
    // Shown again, it opens on its first page as ever.
    ui->OpenShop();
    EXPECT_EQ(State(), "P.. -12");
    // Sent while the window stands, the message hides every page.
    opener->OnHidden();
    EXPECT_EQ(State().substr(0, 3), "...");
    EXPECT_TRUE(log.messages.empty()) << log.Take();
}
} // namespace
} // namespace liststest
