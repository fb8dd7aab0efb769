// The item list window: the entry picker's modes, cells and cursor, and the
// entry detail panel's texts, sales and supply choices.

#include <functional>

#include "game/story/GuidePager.h"
#include "tests/support/game/MenuFixture.h"

namespace
{
using namespace menutest;

class Picker : public MenuFixture
{
protected:
    void OpenPicker(int mode, int selection = 0)
    {
        ui->itemListWindow->SetActive(true);
        ui->rewardWindow->SetActive(true);
        picker->mode = mode;
        picker->Show(selection);
    }
    Ref<ListRowButton> At(int i) { return (*picker->cells)[i]->GetComponent<ListRowButton>(); }
    bool Open() { return ui->itemListWindow->get_activeSelf() && ui->rewardWindow->get_activeSelf(); }
    // Five owned entries: kinds 140, 700, 141, 960, 142 at prices 10, 20, 30, 40, 50.
    void OwnFive()
    {
        const int kinds[] = {140, 700, 141, 960, 142};
        for (int i = 0; i < 5; ++i)
            Own({kinds[i], 0, 0, 3, 7, 0, 0, 0, 5, 10 * (i + 1)});
        SetMember(5, {1, 1, 1, 1, 1, 1});
    }
};

TEST_F(Picker, TheGridPadsToThePartyLimitWithDisabledEmptyCells)
{
    OwnFive();
    SaveTables::PartyLimit() = 20;
    OpenPicker(1); // kinds 120 to 659: 140, 141 and 142 pass
    ASSERT_TRUE(OrvexEngine::Object::IsAlive(picker->header));
    // The header's component is given the window that made it, and says
    // what the grid holds: its word (text 26's part 19, "T26L0" here) over
    // the five pieces held of the room of twenty.
    Ref<PickerHeader> header = picker->header->GetComponent<PickerHeader>();
    EXPECT_EQ(header->window.get(), picker.get());
    ASSERT_TRUE(OrvexEngine::Object::IsAlive(header->roomText));
    EXPECT_NE(header->roomText.get(), picker->headerPrefab->GetComponent<PickerHeader>()->roomText.get());
    EXPECT_EQ(Txt(header->roomText), "T26L0\n5/20");
    ASSERT_EQ(picker->cells->Count(), 3 + 15);
    const int rows[] = {0, 2, 4};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(At(i)->entryId, rows[i]);
        EXPECT_EQ(At(i)->secondId, i);
        EXPECT_TRUE((*picker->cells)[i]->GetComponent<UIButton>()->GetInteractable());
    }
    for (int i = 3; i < 18; ++i)
    {
        EXPECT_FALSE((*picker->cells)[i]->GetComponent<UIButton>()->GetInteractable()) << i;
        EXPECT_TRUE(At(i)->owner->GetSprite().get() == assets->emptySprite.get());
    }
    EXPECT_FALSE(picker->scrollbarObject->get_activeSelf());
    // The header takes the first place; the first entry sits beside it.
    EXPECT_FLOAT_EQ((*picker->cells)[0]->get_transform()->get_position().x, 38 - 212);
    EXPECT_EQ(picker->selectedIndex, 0);
    EXPECT_EQ(Txt(detail->nameText), U(GameFormula::GetEntryText(
                                         [&]
                                         {
                                             Ref<EntryRecord> e = zaltro::New<EntryRecord>();
                                             UIManager::ReadEntry(0, e);
                                             return e;
                                         }())));
}

TEST_F(Picker, SupplyModeListsStockKindsEightARowAndMarksTheRefillKind)
{
    Ref<SlotGridController> slot = MakeSlot(4, 2, 0, 5, 1);
    OpenMenu(slot);
    for (int k = 950; k <= 966; ++k)
        (*SaveTables::StockCounts())[k] = 1;
    SaveTables::FacilityRow(2)->set_Item(12, S("958"));
    OpenPicker(8);
    ASSERT_EQ(picker->cells->Count(), 17);
    EXPECT_FALSE(OrvexEngine::Object::IsAlive(picker->header));
    for (int i = 0; i < 17; ++i)
    {
        SCOPED_TRACE(i);
        OrvexEngine::Vector3 p = (*picker->cells)[i]->get_transform()->get_position();
        EXPECT_FLOAT_EQ(p.x, 38.0f * float(i % 8) - 212);
        EXPECT_FLOAT_EQ(p.y, i < 8 ? 110 : i < 16 ? 72 : 34);
        EXPECT_EQ(At(i)->entryId, 950 + i);
        EXPECT_EQ(At(i)->repeatMark->get_gameObject()->get_activeSelf(), i == 8);
        EXPECT_FALSE(At(i)->iconObject->get_activeSelf());
    }
    EXPECT_EQ(Txt(detail->titleText), "T40L0");
    EXPECT_EQ(Txt(detail->priceText), "T43L0 1");
}

TEST_F(Picker, EmptyResultsCloseTheWindowWithTheirMessage)
{
    struct Case
    {
        int mode;
        bool status;
        const char* body;
    } cases[] = {{10, false, "T288L0"}, {8, false, "T41L0"}, {2, true, "T64L0"}, {2, false, "T115L0"}};
    Own({140, 0, 0, 3, 7, 0, 0, 0, 5, 10});
    OpenMenu(MakeSlot(4, 0, 0, 5, 1));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        ui->statusWindow->SetActive(c.status);
        OpenPicker(c.mode);
        // Both windows close: a grid left open with nothing in it has no
        // cell and no button that would close it.
        EXPECT_FALSE(ui->itemListWindow->get_activeSelf());
        EXPECT_FALSE(ui->rewardWindow->get_activeSelf());
        EXPECT_EQ(Message(), std::string("T47L0|") + c.body + "|T18L0");
    }
}

TEST_F(Picker, TheGuidesEquipStepAsksForAChoiceOnlyWhenABladeIsOwned)
{
    // Kind 140 is a blade (mode 1 lists it), 700 a guard (it does not).
    struct Case
    {
        int kind;
        std::vector<int> pages;
        bool open;
    } cases[] = {{140, {19, 18}, true}, {700, {22}, false}};
    SaveTables::StoryProgress() = 7;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        SaveTables::EntryRows()->Clear();
        Own({c.kind, 0, 0, 3, 7, 0, 0, 0, 5, 10});
        const size_t before = PagesOpened().size();
        ui->statusWindow->SetActive(true);
        OpenPicker(1);
        const std::vector<int> all = PagesOpened();
        EXPECT_EQ(std::vector<int>(all.begin() + long(before), all.end()), c.pages);
        EXPECT_EQ(Open(), c.open);
    }
}

TEST_F(Picker, ARefreshThatLeavesNothingClosesBothWindows)
{
    Own({140, 0, 0, 3, 7, 0, 0, 0, 5, 10});
    OpenPicker(1);
    ASSERT_TRUE(Open());
    SaveTables::EntryRows()->Clear();
    picker->Refresh(-1);
    EXPECT_FALSE(ui->itemListWindow->get_activeSelf());
    EXPECT_FALSE(ui->rewardWindow->get_activeSelf());
}

// The picker over a member's status, past the guided start, left by each
// way a player leaves it: its Close (on the detail panel), Escape and the
// right button. The grid (window 0 of the back order) and its detail
// (window 2) are one picker: each way closes both at once, and the layer's
// shade that dimmed the yard goes clear, so nothing of it stays over the
// yard; the status under it (window 3) stays for the next press, and Escape
// opens no pause menu while a window was open.
TEST_F(Picker, OverAStatusItsCloseEscapeAndTheRightButtonEachCloseBothWindowsAndTheShade)
{
    // The scene's layout: the grid, the detail and the shade side by side
    // on the item list's layer; the back order as the scene lists it.
    Ref<GameObject> layer = Rect("Item List Layer");
    ui->rewardWindow->get_transform()->SetParent(layer->get_transform(), false);
    ui->itemListWindow->get_transform()->SetParent(layer->get_transform(), false);
    Ref<UIImage> shade = Rect("Shade", layer)->AddComponent<UIImage>();
    Ref<GameObject> roster = Rect("Roster Window");
    roster->SetActive(false);
    ui->windows = zaltro::New<UIManager::Objects>();
    for (const Ref<GameObject>& w : {ui->rewardWindow, roster, ui->itemListWindow, ui->statusWindow})
        ui->windows->Add(w);
    ui->pauseMenu = Rect("Pause Menu");
    ui->pauseMenu->SetActive(false);
    SaveTables::StoryProgress() = 50;
    Own({140, 0, 0, 3, 7, 0, 0, 0, 5, 10}); // a blade: mode 1 lists it
    // The Close button calls the detail's Close; Escape and the right
    // button reach the window stack's escape and back.
    const char* ways[] = {"Close", "Escape", "right button"};
    for (int way = 0; way < 3; ++way)
    {
        SCOPED_TRACE(ways[way]);
        ui->statusWindow->SetActive(true);
        OpenPicker(1);
        ASSERT_TRUE(Open());
        shade->SetColor(OrvexEngine::Color{1, 1, 1, 0.5f});
        if (way == 0)
            detail->Close();
        else if (way == 1)
            ui->HandleEscape();
        else
            ui->CloseTopWindow();
        EXPECT_FALSE(ui->rewardWindow->get_activeSelf()) << "the grid stays";
        EXPECT_FALSE(ui->itemListWindow->get_activeSelf()) << "the detail stays";
        EXPECT_EQ(shade->GetColor().a, 0.0f) << "the shade stays over the yard";
        EXPECT_TRUE(ui->statusWindow->get_activeSelf());
        EXPECT_FALSE(ui->pauseMenu->get_activeSelf());
    }
}

TEST_F(Picker, RefreshKeepsTheCursorOrMovesItAndEmptiesTrailingCells)
{
    OwnFive();
    OpenPicker(0, 2);
    EXPECT_EQ(picker->selectedIndex, 2);
    Ref<EntryRecord> added = zaltro::New<EntryRecord>();
    added->kindId = 130;
    added->producer = 5;
    added->price = 60;
    UIManager::AddEntry(added); // joins the list: the open picker follows
    EXPECT_EQ(picker->selectedIndex, 2);
    EXPECT_EQ(At(5)->entryId, 5);
    EXPECT_FALSE(At(5)->selectionMark->get_gameObject()->get_activeSelf());
    picker->mode = 1;
    picker->Refresh(-1);
    EXPECT_EQ(At(2)->entryId, 4);
    EXPECT_EQ(At(3)->entryId, 5); // kind 130 passes mode 1 too
    EXPECT_FALSE(At(4)->iconObject->get_activeSelf());
    EXPECT_FALSE((*picker->cells)[4]->GetComponent<UIButton>()->GetInteractable());
    picker->Refresh(1);
    EXPECT_EQ(picker->selectedIndex, 1);
}

TEST_F(Picker, ColourNumberZeroDisablesTheSetterAndSixUsesTheSixthColour)
{
    Own({140, 0, 0, 3, 7, 0, 0, 0, 5, 10});
    Own({141, 0, 0, 3, 7, 6, 0, 0, 5, 10});
    OpenPicker(0);
    Ref<MaterialColorSetter> plain = At(0)->iconObject->GetComponent<MaterialColorSetter>();
    Ref<MaterialColorSetter> coloured = At(1)->iconObject->GetComponent<MaterialColorSetter>();
    EXPECT_FALSE(plain->get_enabled());
    EXPECT_TRUE(coloured->get_enabled());
    EXPECT_TRUE(Same(coloured->color, OrvexEngine::Color::Divide((*GameState::KindColours())[5], 255.0f)));
}

// Before step 11 (the guided start) neither sale button sells; each says so
// on the guide's band: its notice shows text 26's part 60 and the page's
// text steps aside. From step 11 they sell and the band is left alone.
TEST_F(Picker, BeforeStepElevenTheSaleButtonsDoNothingAndSayWhyOnTheBand)
{
    OwnFive();
    Ref<MasterTables::TextList> top = (*GameState::masterData->GetTexts())[26];
    std::string row; // parts 0 to 59 empty, then part 60
    for (int part = 0; part < 60; ++part)
        row += "|";
    row += "selling waits|61";
    top->set_Item(0, System::String::FromUtf8(row));
    Ref<GameObject> band = Make("Guide Window");
    Ref<GuidePager> pager = band->AddComponent<GuidePager>();
    pager->set_enabled(false);
    pager->bodyText = Make("Page", band)->AddComponent<OrvexEngine::UI::UIText>();
    pager->waitsNotice = Make("Guide Waits Notice", band);
    pager->waitsText = Make("Guide Waits Text", pager->waitsNotice)->AddComponent<OrvexEngine::UI::UIText>();
    GameState::gameSystem->popupWindow = pager;
    for (int step : {10, 11})
        for (bool toggle : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "step " << step << (toggle ? ", Sell all" : ", Sell"));
            SaveTables::StoryProgress() = step;
            OpenPicker(0);
            pager->waitsNotice->SetActive(false);
            pager->bodyText->get_gameObject()->SetActive(true);
            pager->waitsText->SetText(System::String::FromUtf8(""));
            const int before = SaveTables::EntryRows()->Count();
            if (toggle)
                detail->ToggleView();
            else
                detail->HandleEvent();
            const bool waits = step == 10;
            if (waits)
            {
                EXPECT_EQ(SaveTables::EntryRows()->Count(), before);
            }
            else
            {
                EXPECT_LT(SaveTables::EntryRows()->Count(), before);
            }
            EXPECT_EQ(pager->waitsNotice->get_activeSelf(), waits);
            EXPECT_EQ(pager->bodyText->get_gameObject()->get_activeSelf(), !waits);
            EXPECT_EQ(U(pager->waitsText->GetText()), waits ? "selling waits" : "");
        }
}

TEST_F(Picker, SellingPaysTheVisitorsPriceAndRefreshesOrClosesTheWindow)
{
    SaveTables::StoryProgress() = 20;
    OwnFive();
    SaveTables::Money() = 0;
    OpenPicker(0, 0);
    Draw({100});
    detail->HandleEvent(); // sells row 0 at 10
    EXPECT_EQ(SaveTables::Money(), 10);
    EXPECT_EQ(SaveTables::EntryRows()->Count(), 4);
    EXPECT_EQ(picker->selectedIndex, 0);
    EXPECT_EQ(detail->shownIndex, 0);
    EXPECT_EQ(detail->kindId, 700);
    EXPECT_TRUE(Open());
    // Selling every one of a kind pays the sum.
    Own({700, 0, 0, 3, 7, 0, 0, 0, 5, 5});
    Draw({100});
    detail->ToggleView();
    EXPECT_EQ(SaveTables::Money(), 35);
    EXPECT_EQ(SaveTables::EntryRows()->Count(), 3);
    // The last entry's sale closes the window.
    while (SaveTables::EntryRows()->Count() > 1)
        UIManager::RemoveEntry(0);
    picker->Refresh(0);
    Draw({100});
    detail->HandleEvent();
    EXPECT_EQ(SaveTables::EntryRows()->Count(), 0);
    EXPECT_FALSE(Open());
}

TEST_F(Picker, TheStorehousesPieceCountFollowsTheListWhileTheWindowIsOpen)
{
    SaveTables::StoryProgress() = 20;
    OwnFive(); // kinds 140, 700, 141, 960, 142
    Own({700, 0, 0, 3, 7, 0, 0, 0, 5, 5});
    SaveTables::PartyLimit() = 20;
    OpenPicker(0, 0);
    ASSERT_TRUE(OrvexEngine::Object::IsAlive(picker->header));
    Ref<UIText> room = picker->header->GetComponent<PickerHeader>()->roomText;
    EXPECT_EQ(Txt(room), "T26L0\n6/20");
    Ref<EntryRecord> made = zaltro::New<EntryRecord>();
    made->kindId = 143;
    // Each step and the count it leaves, counted by hand from six pieces.
    struct Step
    {
        const char* what;
        std::function<void()> act;
        const char* shows;
    };
    const Step steps[] = {
        {"a sale of the first piece (140)", [&] { detail->HandleEvent(); }, "T26L0\n5/20"},
        {"a sell-all of the shown kind (700, two of them)", [&] { detail->ToggleView(); }, "T26L0\n3/20"},
        {"a piece made", [&] { UIManager::AddEntry(made); }, "T26L0\n4/20"},
        {"a piece equipped by member 5", [&] { ui->Equip(5, 0, 2); }, "T26L0\n3/20"},
        {"the same piece taken off again", [&] { ui->Unequip(5, 2); }, "T26L0\n4/20"},
    };
    for (const Step& step : steps)
    {
        Draw({100});
        step.act();
        ASSERT_TRUE(Open()) << step.what;
        EXPECT_EQ(Txt(room), step.shows) << step.what;
    }
}

TEST_F(Picker, ACellWhoseEntryWasSoldMeanwhileShowsAndSellsNothing)
{
    SaveTables::StoryProgress() = 20;
    OwnFive();
    OpenPicker(0, 4);
    gametest::FakeEngine::log.clear();
    UIManager::RemoveEntry(4);
    UIManager::RemoveEntry(3);
    const int money = SaveTables::Money();
    detail->SellEntry(4);
    EXPECT_EQ(SaveTables::EntryRows()->Count(), 3);
    EXPECT_EQ(SaveTables::Money(), money);
    detail->Show(4, 4);
    int errors = 0;
    for (const auto& l : gametest::FakeEngine::log)
        errors += l.type == 0;
    EXPECT_EQ(errors, 2);
}

TEST_F(Picker, SupplyModeLoadsAKindAndChoosesTheRefillKind)
{
    SaveTables::StoryProgress() = 20;
    OpenMenu(MakeSlot(4, 2, 0, 5, 1));
    Ref<SaveTables::TextList> facility = SaveTables::FacilityRow(2);
    (*SaveTables::StockCounts())[950] = 2;
    facility->set_Item(11, S("950"));
    OpenPicker(8);
    detail->HandleEvent(); // the loaded unit goes back, one of the same is taken
    EXPECT_EQ((*SaveTables::StockCounts())[950], 2);
    EXPECT_EQ(U((*facility)[11]), "950");
    EXPECT_FALSE(Open());

    // With the refill feature the toggle records the refill kind, even without stock.
    SaveTables::QueueRow(10)->set_Item(12, S("1"));
    (*SaveTables::StockCounts())[951] = 1;
    OpenPicker(8, 1);
    EXPECT_EQ(detail->shownIndex, 951);
    EXPECT_EQ(Txt(detail->actionText), "T60L0");
    EXPECT_EQ(Txt(detail->toggleText), "T309L0");
    detail->ToggleView();
    EXPECT_EQ(U((*facility)[12]), "951");
    EXPECT_EQ(U((*facility)[11]), "951");
    EXPECT_EQ((*SaveTables::StockCounts())[950], 3);
    EXPECT_EQ((*SaveTables::StockCounts())[951], 0);
    (*SaveTables::StockCounts())[951] = 1;
    OpenPicker(8, 1);
    EXPECT_EQ(Txt(detail->toggleText), "T310L0");
    detail->ToggleView(); // the refill kind again: cleared, marks hidden
    EXPECT_EQ(U((*facility)[12]), "0");
    for (int i = 0; i < picker->cells->Count(); ++i)
        EXPECT_FALSE(At(i)->repeatMark->get_gameObject()->get_activeSelf());
}

// The detail panel's price and stock count read as the money box does: in
// groups of three with the language's mark (a no-break space in French).
TEST_F(Picker, ThePriceAndTheStockCountReadInGroupsByTheLanguagesMark)
{
    struct Case
    {
        int language;
        const char *price, *count;
    };
    const Case cases[] = {
        {0, "T16L012,500", "T43L0 1,042"},
        {1, "T16L112\u00a0500", "T43L1 1\u00a0042"},
        {3, "T16L312.500", "T43L3 1.042"},
    };
    Own({140, 0, 0, 3, 7, 0, 0, 0, 5, 12500});
    SetMember(5, {1, 1, 1, 1, 1, 1});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.language);
        GameState::languageIndex = c.language;
        OpenPicker(1);
        EXPECT_EQ(Txt(detail->priceText), c.price);
    }
    Ref<SlotGridController> slot = MakeSlot(4, 2, 0, 5, 1);
    OpenMenu(slot);
    (*SaveTables::StockCounts())[950] = 1042;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.language);
        GameState::languageIndex = c.language;
        OpenPicker(8);
        EXPECT_EQ(Txt(detail->priceText), c.count);
    }
    GameState::languageIndex = 0;
}

// A botched job (its worker factor under 0.2) can make a piece whose strike
// range rounds down to 0 - 0, a crude piece that strikes for nothing: a range
// whose ends meet reads as its one value, "0" (as a refined range 5 - 5 reads
// "5"); a range with two ends keeps both.
TEST_F(Picker, ARangeWhoseEndsMeetReadsAsItsOneValue)
{
    SetMember(5, {1, 1, 1, 1, 1, 1});
    const struct
    {
        std::vector<int> entry;
        const char* value;
        const char* refined;
    } cases[] = {
        {{142, 9, 0, 0, 0, 0, 0, 0, 5, 1}, "T324L0 0", " "},
        {{142, 0, 0, 3, 7, 2, 5, 5, 5, 10}, "T324L0 3 - 7", "T6L0 T324L0 5"},
        {{142, 0, 0, 6, 6, 2, 4, 9, 5, 10}, "T324L0 6", "T6L0 T324L0 4 - 9"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        SaveTables::EntryRows()->Clear();
        Own(c.entry);
        OpenPicker(1);
        EXPECT_EQ(Txt(detail->valueText), c.value);
        EXPECT_EQ(Txt(detail->refineText), c.refined);
    }
}

// A refined piece's line names its element before the value in English and
// German and after it in French and Spanish ("Valeur de frappe (Braise)"),
// where "Braise Valeur de frappe" reads as English set in French words.
TEST_F(Picker, ARefinedLineNamesItsElementInEachLanguagesOrder)
{
    Own({142, 0, 0, 3, 7, 2, 4, 9, 5, 10}); // refined with colour 2 (element text 6), 4 - 9
    SetMember(5, {1, 1, 1, 1, 1, 1});
    const char* lines[] = {"T6L0 T324L0 4 - 9", "T324L1 (T6L1) 4 - 9", "T6L2 T324L2 4 - 9", "T324L3 (T6L3) 4 - 9"};
    for (int language = 0; language < 4; ++language)
    {
        SCOPED_TRACE(language);
        GameState::languageIndex = language;
        OpenPicker(1);
        EXPECT_EQ(Txt(detail->refineText), lines[language]);
    }
    GameState::languageIndex = 0;
}

TEST_F(Picker, TechniqueBandsAndMastery)
{
    const int bands[][2] = {{0, 12}, {100, 12}, {101, 13}, {200, 14}, {401, 15}, {500, 15}, {501, 346}, {528, 346}};
    for (const auto& b : bands)
        EXPECT_EQ(EntryDetailPanel::TechniqueBandText(b[0]), b[1]) << b[0];

    Own({140, 0, 0, 3, 7, 0, 0, 0, 5, 10}); // technique 101
    Own({142, 0, 0, 3, 7, 2, 4, 9, 5, 10}); // technique 50, refined with colour 2
    SetMember(5, {1, 1, 1, 1, 1, 1});
    (*SaveTables::TechniqueRows())[101] = nullptr;
    OpenPicker(1);
    EXPECT_EQ(Txt(detail->techniqueText), "T13L0\nTech101");
    EXPECT_EQ(Sprite(detail->techniqueIcon, techniques), 101);
    // The missing technique row is made, 58 cells of "0", and read as 0.
    ASSERT_NE((*SaveTables::TechniqueRows())[101], nullptr);
    EXPECT_EQ((*SaveTables::TechniqueRows())[101]->Count(), 58);
    EXPECT_EQ(Txt(detail->masteryText), "T359L0 0 / 120");
    EXPECT_TRUE(Same(detail->masteryText->GetColor(), {0.22f, 0.14f, 0.08f, 1}));
    (*(*SaveTables::TechniqueRows())[101])[0] = S("999");
    picker->Select(0);
    EXPECT_EQ(Txt(detail->masteryText), "T28L0");
    EXPECT_TRUE(Same(detail->masteryText->GetColor(), {0.1569f, 0.3608f, 0.2510f, 1}));
    // The detail lines of an entry kind below bound 7.
    EXPECT_EQ(Txt(detail->typeText), "T3L0");
    EXPECT_EQ(Txt(detail->valueText), "T324L0 3 - 7");
    EXPECT_EQ(Txt(detail->refineText), " ");
    EXPECT_EQ(Txt(detail->bonusText), "T11L0 +3") << "the bonus line (a text of one part), then the number";
    EXPECT_EQ(Txt(detail->priceText), "T16L010");
    EXPECT_EQ(Txt(detail->producerText), "T17L0 Member5");
    EXPECT_EQ(Txt(detail->actionText), "T60L0");
    EXPECT_EQ(Txt(detail->toggleText), "T1L0");
    picker->Select(1);
    EXPECT_EQ(Txt(detail->techniqueText), "T12L0\nTech50");
    // A refined piece names the member who refined it with its own word
    // (text 26's refiner part, here the fixture's whole row).
    EXPECT_EQ(Txt(detail->producerText), "T26L0 Member5");
    EXPECT_EQ(Txt(detail->refineText), "T6L0 T324L0 4 - 9");
    EXPECT_TRUE(
        Same(detail->refineText->GetColor(), OrvexEngine::Color::Divide((*GameState::KindColours())[1], 255.0f)));
}
} // namespace
