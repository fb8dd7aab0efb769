// The menu frame: production against dispatch panels, the tabs of the
// unlocked list categories, the add-on row and the worker panel, the guide's
// pop-ups; the entry detail with its materials, the repeat button and the
// material sources; the variant selector.

#include <functional>

#include "tests/support/game/MenuFixture.h"

namespace
{
using namespace menutest;
namespace Rects = OrvexEngine::UI::RectGeometry;

// Adds nothing to MenuFixture; TEST_F takes the suite name from the class. GoogleTest builds a new
// fixture for each test, but the cases looped over inside one test share it, so what one case
// leaves behind meets the next unless the loop sets it again.
class MenuFrame : public MenuFixture
{
};

TEST_F(MenuFrame, ProductionSlotsShowTheQueueAndDispatchSlotsTheSupplyWithTheBonusSizedByTheQuickResultFlag)
{
    struct Case
    {
        int category;
        bool quick;
        bool production;
        // -1 is a filler for the production case, which leaves the loop body before the width is
        // compared. The two dispatch cases differ in the flag alone, so it accounts for 134
        // against 65.
        float bonusWidth;
    } cases[] = {{0, false, true, -1}, {4, false, false, 134}, {4, true, false, 65}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.category * 10 + c.quick);
        system->autoRepeat = c.quick;
        Ref<SlotGridController> slot = MakeSlot(c.category, 1, 0, 5, 2);
        OpenMenu(slot);
        EXPECT_EQ(menu->productionPanel->get_activeSelf(), c.production);
        EXPECT_EQ(menu->queueArea->get_activeSelf(), c.production);
        EXPECT_EQ(menu->supplyArea->get_activeSelf(), !c.production);
        EXPECT_TRUE(ui->menuPartA->get_activeSelf());
        if (c.production)
            continue;
        EXPECT_FLOAT_EQ(Rects::SizeDelta(menu->bonusSizedObject->get_transform()).x, c.bonusWidth);
        EXPECT_FLOAT_EQ(Rects::SizeDelta(menu->bonusSizedObject->get_transform()).y, 30);
        EXPECT_EQ(menu->bonusObject->get_activeSelf(), c.quick);
        EXPECT_EQ(Txt((*menu->dispatchTexts)[0]), "T31L0");
        EXPECT_EQ(Txt((*menu->dispatchTexts)[5]), "T40L0"); // nothing loaded
    }
}

TEST_F(MenuFrame, TabsShowTheUnlockedCategoriesInOrderAndTheFirstIsSelected)
{
    // Unlocked out of order, so that 1, 3, 7 on screen shows the menu ordering the tabs itself
    // instead of keeping the order of the calls.
    for (int r : {7, 1, 3})
        UnlockTab(r, 0);
    UnlockTab(2, 1); // another slot category's tab
    OpenMenu(MakeSlot(0, 0, 0, 5, 1));
    const int shownTabs[] = {1, 3, 7};
    // Walks all nine tab objects, so a spare one left active fails too. Places fill from the front
    // without gaps: tab 7 sits in place 2.
    for (int i = 0; i < 9; ++i)
    {
        SCOPED_TRACE(i);
        Ref<GameObject> tab = (*menu->tabObjects)[i];
        EXPECT_EQ(tab->get_activeSelf(), i < 3);
        if (i < 3)
        {
            EXPECT_EQ(tab->GetComponent<MenuButtonC>()->tab, shownTabs[i]);
            // Tab numbers start at 1 and sprites at 0, so tab 7 wears sprite 6.
            EXPECT_EQ(Shown((*menu->tabIcons)[i], tabs), shownTabs[i] - 1);
        }
        // The selected tab's button is the one switched off; the hidden ones from place 3 on are
        // expected to stay interactable.
        EXPECT_EQ(tab->GetComponent<UIButton>()->GetInteractable(), i != 0);
    }
    EXPECT_EQ(menu->currentTab, 1);
    // A tab press selects its category and greys its own button.
    (*menu->tabObjects)[2]->GetComponent<MenuButtonC>()->OnPressed();
    EXPECT_EQ(menu->currentTab, 7);
    EXPECT_FALSE((*menu->tabObjects)[2]->GetComponent<UIButton>()->GetInteractable());
    EXPECT_TRUE((*menu->tabObjects)[0]->GetComponent<UIButton>()->GetInteractable());
}

TEST_F(MenuFrame, NoUnlockedTabStillAsksTheListForTabZero)
{
    // Nothing is unlocked in this test, so there is no first tab to select; the menu falls back to
    // 0 and must still come up, with an empty list.
    OpenMenu(MakeSlot(0, 0, 0, 5, 1));
    for (int i = 0; i < 9; ++i)
        EXPECT_FALSE((*menu->tabObjects)[i]->get_activeSelf());
    EXPECT_EQ(menu->currentTab, 0);
    EXPECT_EQ(menu->inventoryView->cells->Count(), 0);
}

TEST_F(MenuFrame, TheAddOnRowFollowsCategoryAndLevelAndClosesFromLevelThree)
{
    // The row is 1100 + 4 x category + level, with the level taken as it is: 1100 + 16 + 2 = 1118,
    // and category 1 at level 5 gives 1100 + 4 + 5 = 1109. Levels 3 and 5 change the button's
    // label and switch it off.
    struct Case
    {
        int category, level, row;
        const char* label;
        bool open;
    } cases[] = {{4, 2, 1118, "T19L0", true},
                 {0, 0, 1100, "T19L0", true},
                 {0, 3, 1103, "T26L0", false},
                 {1, 5, 1109, "T26L0", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.row);
        OpenMenu(MakeSlot(c.category, 2, c.level, 5, 1));
        EXPECT_EQ(Txt(menu->upgradeNameText), "Kind" + std::to_string(c.row));
        EXPECT_EQ(Kind(menu->upgradeIcon), c.row);
        EXPECT_EQ(Txt(menu->upgradeButtonText), c.label);
        EXPECT_EQ(Interactable(menu->upgradeButtonText), c.open);
    }
}

TEST_F(MenuFrame, WithoutAWorkerThePanelSaysSoAndItsActionIsOff)
{
    // The stat markers as a worked slot's menu left them: none stays by an
    // empty stat line.
    for (int i = 0; i < menu->statMarkers->Count(); ++i)
        (*menu->statMarkers)[i]->SetActive(true);
    OpenMenu(MakeSlot(1, 0, 0, 0));
    for (int i = 0; i < menu->statMarkers->Count(); ++i)
        EXPECT_FALSE((*menu->statMarkers)[i]->get_activeSelf()) << i;
    EXPECT_EQ(Txt(menu->workerNameText), "T65L0");
    for (int h = 0; h < 5; ++h)
        EXPECT_FALSE((*menu->workerStatTexts)[h]->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(menu->workerHintIcon->get_enabled());
    // The cost line is blanked with a single space, which the exact comparison has to match.
    EXPECT_EQ(Txt(menu->workerCostText), " ");
    EXPECT_EQ(Txt(menu->workerHintText), "T66L0");
    EXPECT_EQ(Txt(menu->workerActionText), "T22L0");
    EXPECT_FALSE(Interactable(menu->workerActionText));
}

// The worker panel's Status opens the member window only for a worker who
// stands in the slot: a worker carried off leaves his index behind, an empty
// slot has none, and an index without its member row is a damaged save.
TEST_F(MenuFrame, StatusOpensNothingForASlotWithoutItsWorker)
{
    struct Case
    {
        const char* name;
        std::function<void(const Ref<SlotGridController>&)> damage;
    } cases[] = {
        {"the worker carried off", [](const Ref<SlotGridController>& s) { s->workerObject = nullptr; }},
        {"an empty slot",
         [](const Ref<SlotGridController>& s)
         {
             s->workerObject = nullptr;
             s->workerIndex = -1;
         }},
        {"no member row", [](const Ref<SlotGridController>& s) { s->workerIndex = 40; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<SlotGridController> slot = MakeSlot(0, 1, 1, 5, 1);
        OpenMenu(slot);
        // The menu has already opened with worker 5 in place, so OpenWorkerStatus has to look at
        // the slot again when pressed and cannot rely on what was found at opening.
        c.damage(slot);
        menu->OpenWorkerStatus();
        EXPECT_FALSE(ui->statusWindow->get_activeSelf());
    }
}

TEST_F(MenuFrame, TheWorkerPanelHighlightsTheStatOfTheCategoryAndItsMarkers)
{
    // Stats 1..5 at levels 2..6: member values 3, 5, 7, 9 and 11; the job
    // cost is their sum over five, (2 + 3 + 4 + 5 + 6) / 5 = 4.
    struct Case
    {
        // The place of the highlighted stat line, 0 to 4, or -1 for none. Line h is named by text
        // 315 + h, so green 3 goes with text 318 in the hint and green 0 with text 315.
        int category, green;
        std::vector<int> markers;
        const char* hint;
    } cases[] = {{0, 3, {3, 5}, "T318L0T24L0\nT25L0T318L0."},
                 {1, 0, {0, 5}, "T315L0T24L0\nT25L0T315L0."},
                 {4, -1, {0, 1, 2, 3, 4, 5}, " "}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.category);
        Ref<SlotGridController> slot = MakeSlot(c.category, 3, 0, 5, 1);
        SetMember(5, {1, 2, 3, 4, 5, 6});
        OpenMenu(slot);
        EXPECT_EQ(Txt(menu->workerNameText), "Member5");
        EXPECT_EQ(Shown(menu->workerIcon, members), 5);
        for (int h = 0; h < 5; ++h)
        {
            Ref<UIText> line = (*menu->workerStatTexts)[h];
            EXPECT_EQ(Txt(line), "T" + std::to_string(315 + h) + "L0 " + std::to_string(h + 2));
            EXPECT_TRUE(
                Same(line->GetColor(), h == c.green ? OrvexEngine::Color{0, 1, 0, 1} : OrvexEngine::Color{1, 1, 1, 1}))
                << h;
        }
        EXPECT_EQ(Txt(menu->workerHintText), c.hint);
        EXPECT_EQ(menu->workerHintIcon->get_enabled(), c.green >= 0);
        if (c.green >= 0)
        {
            EXPECT_EQ(Sprite(menu->workerHintIcon, stats), c.green);
        }
        EXPECT_EQ(Txt(menu->workerCostText), "T21L0 4");
        EXPECT_TRUE(Same(menu->workerCostText->GetColor(), {1, 0.92156863f, 0.015686275f, 1}));
        EXPECT_TRUE(Interactable(menu->workerActionText));
        // Checks the markers that must be off as well. The slots are opened in turn on the same
        // menu, so category 1 has to turn off marker 3, which category 0 turned on.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ((*menu->statMarkers)[i]->get_activeSelf(),
                      std::find(c.markers.begin(), c.markers.end(), i) != c.markers.end())
                << i;
    }
}

TEST_F(MenuFrame, GuideStepsThreeAndNineOpenTheirPopUps)
{
    struct Case
    {
        int step;
        std::vector<int> pages;
    } cases[] = {{3, {7, 6}}, {9, {24}}, {4, {}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.step);
        // Empties the record of the case before; otherwise the pages of step 3 could be counted
        // with step 9's 24.
        switches->pages->Clear();
        SaveTables::StoryProgress() = c.step;
        OpenMenu(MakeSlot(0, 0, 0, 5, 1));
        EXPECT_EQ(PagesOpened(), c.pages);
    }
}

// ---- the entry detail

TEST_F(MenuFrame, MaterialLinesShowOwnedOfNeededInBrickWhenShortAndInkWhenNot)
{
    // Kind 20 takes 5 of kind 30 and 1 of kind 31. The stock changes after the menu has opened, so
    // the counts must be read when the detail is shown.
    OpenMenu(MakeSlot(0, 0, 0, 5, 1));
    (*SaveTables::StockCounts())[30] = 3;
    (*SaveTables::StockCounts())[31] = 1;
    menu->ShowEntryDetail(20);
    EXPECT_TRUE(ui->menuPartB->get_activeSelf());
    EXPECT_EQ(Txt((*menu->materialNameTexts)[0]), "Kind30");
    EXPECT_EQ(Txt((*menu->materialCountTexts)[0]), "3 / 5");
    // 3 of 5 is short and turns both the count and the name brick; 1 of 1 is exactly enough and
    // stays ink, so a line is short only while owned is below needed.
    EXPECT_TRUE(Same((*menu->materialCountTexts)[0]->GetColor(), {0.5804f, 0.2275f, 0.2353f, 1}));
    EXPECT_TRUE(Same((*menu->materialNameTexts)[0]->GetColor(), {0.5804f, 0.2275f, 0.2353f, 1}));
    EXPECT_EQ(Txt((*menu->materialCountTexts)[1]), "1 / 1");
    EXPECT_TRUE(Same((*menu->materialCountTexts)[1]->GetColor(), {0.22f, 0.14f, 0.08f, 1}));
    EXPECT_EQ(Kind((*menu->materialIcons)[1]), 31);
    EXPECT_FALSE((*menu->materialIcons)[2]->get_transform()->get_parent()->get_gameObject()->get_activeSelf());
    EXPECT_EQ((*menu->materialKinds)[0], 30);
    EXPECT_EQ((*menu->materialKinds)[1], 31);
    // A plain kind's lines: name, description, fee 5 × 8, the owned count
    // after its word (text 43, "In stock").
    EXPECT_EQ(Line(0), "Kind20");
    EXPECT_EQ(Line(1), "Desc20");
    EXPECT_EQ(Line(4), "T21L0 40");
    EXPECT_EQ(Line(6), "T43L0 0");
    EXPECT_FALSE(menu->variantSelectorObject->get_activeSelf());

    // Values 17 and 19 empty, 21 set: one line, whose amount is value 18.
    (*SaveTables::StockCounts())[32] = 7;
    menu->ShowEntryDetail(21);
    EXPECT_EQ(Txt((*menu->materialNameTexts)[0]), "Kind32");
    EXPECT_EQ(Txt((*menu->materialCountTexts)[0]), "7 / 4");
    EXPECT_EQ(Txt((*menu->materialNameTexts)[1]), "");
    EXPECT_FALSE((*menu->materialIcons)[1]->get_transform()->get_parent()->get_gameObject()->get_activeSelf());
}

TEST_F(MenuFrame, TheRepeatButtonNarrowsTheMakeButtonAndNamesTheRepeatKind)
{
    struct Case
    {
        bool owned;
        int category, entry;
        const char* label; // "" = hidden
        float makeWidth;
    } cases[] = {{true, 0, 20, "T310L0", 70}, {true, 0, 21, "T309L0", 70}, {false, 0, 20, "", 140}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.entry * 10 + c.owned);
        // Cell 12 says whether repeat is owned, cell 0 which kind repeats. Cell 0 is 20 in every
        // case: entry 20 matches it and reads text 310, entry 21 does not and reads text 309.
        SaveTables::QueueRow(10)->set_Item(12, S(c.owned ? "1" : "0"));
        SaveTables::QueueRow(10)->set_Item(0, S("20"));
        OpenMenu(MakeSlot(c.category, 0, 0, 5, 1));
        menu->ShowEntryDetail(c.entry);
        EXPECT_EQ(menu->repeatButton->get_activeSelf(), *c.label != 0);
        if (*c.label)
        {
            EXPECT_EQ(Txt(menu->repeatButton->GetComponentInChildren<UIText>(true)), c.label);
        }
        EXPECT_FLOAT_EQ(Rects::SizeDelta(menu->makeButton->get_transform()).x, c.makeWidth);
        // The gathering bench's button gathers (text 26's part 45, here the
        // fixture's whole row).
        EXPECT_EQ(Txt(menu->makeButton->GetComponentInChildren<UIText>(true)), "T26L0");
    }
}

// The make button and the make messages' title say what the workshop's jobs
// do: the gathering bench (category 0) gathers, text 26's part 45; the forge
// and the workbench (1, 2) make, text 45.
TEST_F(MenuFrame, TheGatheringBenchsButtonGathersWhereTheOthersMake)
{
    // Builds p0|p1 and so on up to p45, parts named by their index, so the word on screen tells
    // which part was read.
    std::string parts;
    for (int i = 0; i <= 45; ++i)
        parts += (i ? "|p" : "p") + std::to_string(i);
    (*(*GameState::masterData->GetTexts())[26])[0] = S(parts.c_str());
    const struct
    {
        int category;
        const char* word;
    } cases[] = {{0, "p45"}, {1, "T45L0"}, {2, "T45L0"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.category);
        OpenMenu(MakeSlot(c.category, 0, 0, 5, 1));
        menu->ShowEntryDetail(20);
        EXPECT_EQ(Txt(menu->makeButton->GetComponentInChildren<UIText>(true)), c.word);
        menu->SayMaterialsShort();
        EXPECT_EQ(Message(), std::string(c.word) + "|p5|T18L0");
    }
}

TEST_F(MenuFrame, MaterialSourcesListAreasUpToRowThirtyOneAndOpponentsByTheirRange)
{
    OpenMenu(MakeSlot(0, 0, 0, 5, 1));
    // The argument of ShowMaterialSources is a line of the detail on show, so an entry has to be
    // shown first.
    menu->ShowEntryDetail(20);
    menu->ShowMaterialSources(1); // kind 31
    // Areas 0, 8, 9, 10, 11 hold it (34 and 39 too, but they are final
    // stages); opponents 40 and 140 leave it; its value 0 is 2: the add-on
    // row 1101 + 8, not known yet.
    EXPECT_EQ(Message(), "T354L0|Area0 T35L0\nArea8 T35L0\nArea9 T36L0\nArea10 T37L0\nArea11 T38L0\n"
                         "Mon40 T35L0 / T36L0\nMon140 T37L0 / T38L0\nKind1109 (T356L0)|T18L0");
    // Learning kind 31 itself, not row 1109, changes the word in brackets from text 356 to 355.
    // The row is the first level of category 2: 1100 + 4 x 2 + 1.
    Know({31});
    menu->ShowMaterialSources(1);
    EXPECT_NE(Txt(message->bodyText).find("Kind1109 (T355L0)"), std::string::npos);
}

TEST_F(MenuFrame, HelpAndTechniqueMessages)
{
    OpenMenu(MakeSlot(0, 0, 0, 5, 1));
    menu->ShowHelp(3);
    EXPECT_EQ(Message(), "T225L0|T222L0|T74L0");
    // ShowTechniqueInfo takes no argument and works from the entry on show, so kind 140 must come
    // first.
    menu->ShowEntryDetail(140);
    menu->ShowTechniqueInfo();
    EXPECT_EQ(Message(), "Tech101|Tech101Desc|T18L0");
    // An equipment kind's technique line: the technique class, then its name.
    EXPECT_EQ(Line(3), "T13L0\nTech101");
    EXPECT_EQ(Line(1), "T324L0 12");
    EXPECT_EQ(Line(6), "T16L0Tag140");
}

// ---- the variant selector

TEST_F(MenuFrame, VariantsWrapAtBothEndsAndFillTheMaterialLines)
{
    OpenMenu(MakeSlot(0, 0, 0, 5, 1));
    selector->kind = 150; // variant group 1: kinds 1001 + v
    (*SaveTables::StockCounts())[30] = 3;
    (*SaveTables::StockCounts())[31] = 2;
    struct Case
    {
        int start;
        bool step;
        int value, expected;
    } cases[] = {{0, true, -1, 5}, {5, true, 1, 0}, {0, false, 7, 0}, {0, false, -7, 5}, {2, true, 1, 3}};
    // A target outside 0 to 5 goes to the opposite end, not to the remainder: 7 gives 0, where 7
    // mod 6 would be 1, and -7 gives 5. A step past an end wraps likewise, 5 + 1 to 0 and 0 - 1 to
    // 5.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.start * 100 + c.value);
        selector->SetVariant(c.start);
        if (c.step)
            selector->Step(c.value);
        else
            selector->SetVariant(c.value);
        EXPECT_EQ(selector->variant, c.expected);
        // 6 + 995 is 1001, the first kind of the group: variant 5 is kind 1006.
        EXPECT_EQ(selector->variantKind, c.expected + 6 + 995);
        EXPECT_EQ(Txt(selector->nameLabel), "Kind" + std::to_string(1001 + c.expected));
        // The table's channels run to 255 and the label's to 1, hence the division. The variant is
        // itself the index: variant 5 takes colour 5.
        OrvexEngine::Color colour = (*GameState::KindColours())[c.expected];
        EXPECT_TRUE(Same(selector->nameLabel->GetColor(), OrvexEngine::Color::Divide(colour, 255.0f)));
    }
    EXPECT_FALSE((*menu->materialIcons)[0]->get_transform()->get_parent()->get_gameObject()->get_activeSelf());
    EXPECT_EQ(Txt((*menu->materialNameTexts)[0]), "");
    EXPECT_EQ((*menu->materialKinds)[0], 0);
    EXPECT_EQ(Txt((*menu->materialCountTexts)[1]), "3 / 5");
    EXPECT_TRUE(Same((*menu->materialCountTexts)[1]->GetColor(), {0.5804f, 0.2275f, 0.2353f, 1}));
    EXPECT_EQ(Txt((*menu->materialCountTexts)[2]), "2 / 1");
    EXPECT_TRUE(Same((*menu->materialCountTexts)[2]->GetColor(), {0.22f, 0.14f, 0.08f, 1}));
    EXPECT_EQ((*menu->materialKinds)[2], 31);
}
} // namespace
