// The inventory under the menu tabs (cells, more-indicator, tints, repeat
// mark, taps, the icon band) and the collection view of the list window.

#include "game/menus/windows/UIListController.h"
#include "tests/support/game/MenuFixture.h"

namespace
{
using namespace menutest;

class Inventory : public MenuFixture
{
protected:
    // Reads the object's own active flag, so the answer does not depend on whether the windows
    // above it are shown.
    bool More() { return menu->inventoryView->moreIndicator->get_activeSelf(); }
};

TEST_F(Inventory, TheMoreIndicatorCountsFreeEntriesInRefiningAndKindsElsewhere)
{
    struct Case
    {
        int category, count;
        // Each pair straddles a limit: in category 3 the indicator is off at 20 cells and on at
        // 21, in category 0 off at 21 and on at 22.
        bool more;
    } cases[] = {{3, 21, true}, {3, 20, false}, {0, 21, false}, {0, 22, true}};
    for (const Case& c : cases)
    {
        // Category and count are folded into one number for the failure text: {3, 21} traces as
        // 321, {0, 22} as 22.
        SCOPED_TRACE(c.category * 100 + c.count);
        // The four cases share one fixture, so entries and known kinds of the case before are
        // wiped here; left in place they would raise the next cell count.
        SaveTables::EntryRows()->Clear();
        for (int k = 0; k < 200; ++k)
            (*SaveTables::KindKnown())[k] = false;
        UnlockTab(2, 0);
        if (c.category == 3)
        {
            SaveTables::PartyLimit() = 40;
            for (int i = 0; i < c.count; ++i)
                Own({140, 0, 0, 1, 1, 0, 0, 0, 5, 10});
            // Differs from the free entries in its sixth value alone, 2 for 0. If it were listed,
            // the case of 20 would have 21 cells and turn the indicator on.
            Own({140, 0, 0, 1, 1, 2, 0, 0, 5, 10}); // refined: not free
        }
        else
            for (int k = 60; k < 60 + c.count; ++k)
                Know({k});
        // Works the same way for the kinds: taken into category 0 it would make the case of 21
        // read 22 and show the indicator.
        Know({22}); // known, in range of tab 1, another category
        OpenMenu(MakeSlot(c.category, 0, 0, 5, 1));
        // The indicator does not cut the list: with 21 free entries or 22 kinds every one still
        // has its cell.
        EXPECT_EQ(menu->inventoryView->cells->Count(), c.count);
        EXPECT_EQ(More(), c.more);
    }
}

TEST_F(Inventory, ShortKindsAreTintedAndTheRepeatKindMarkedEvenWhenGreyed)
{
    UnlockTab(1, 0);
    Know({20, 21, 22, 30});
    // The queue row holds the repeated kind as text. Kind 20 is named here and also lacks its
    // material, so its cell has to carry the mark and the grey tint together.
    SaveTables::QueueRow(10)->set_Item(0, S("20"));
    (*SaveTables::StockCounts())[32] = 9; // kind 21's material is there
    OpenMenu(MakeSlot(0, 0, 0, 5, 1));
    ASSERT_EQ(menu->inventoryView->cells->Count(), 2); // 22 and 30 are other categories
    Ref<ListRowButton> short20 = Cell(menu->inventoryView, 0), ok21 = Cell(menu->inventoryView, 1);
    EXPECT_EQ(short20->entryId, 20);
    EXPECT_EQ(Sprite(short20->iconObject->GetComponent<UIImage>(), kinds), 20);
    // The tint is read from the image on the cell object itself, not from the icon checked just
    // above.
    EXPECT_TRUE(Same((*menu->inventoryView->cells)[0]->GetComponent<UIImage>()->GetColor(), {0.7f, 0.7f, 0.7f, 1}));
    EXPECT_TRUE(Same((*menu->inventoryView->cells)[1]->GetComponent<UIImage>()->GetColor(), {1, 1, 1, 1}));
    EXPECT_TRUE(short20->repeatMark->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(ok21->repeatMark->get_gameObject()->get_activeSelf());
    // Stock arrives: the tints follow.
    (*SaveTables::StockCounts())[30] = 5;
    (*SaveTables::StockCounts())[31] = 1;
    (*SaveTables::StockCounts())[32] = 0;
    // The menu is not opened again, so RefreshTints alone has to swap the two tints: kind 20 turns
    // white on the stock at 30 and 31, kind 21 turns grey as 32 falls to 0.
    menu->inventoryView->RefreshTints();
    EXPECT_TRUE(Same((*menu->inventoryView->cells)[0]->GetComponent<UIImage>()->GetColor(), {1, 1, 1, 1}));
    EXPECT_TRUE(Same((*menu->inventoryView->cells)[1]->GetComponent<UIImage>()->GetColor(), {0.7f, 0.7f, 0.7f, 1}));
}

// The second tap says where the refining starts (text 26's part 77, under
// the workshop's Make word, text 45); the first says nothing.
TEST_F(Inventory, ASecondTapInRefiningSelectsAgainInsteadOfMaking)
{
    Ref<MasterTables::TextList> top = (*GameState::masterData->GetTexts())[26];
    std::string row;
    for (int part = 0; part < 77; ++part)
        row += "|";
    // After 77 bars this text is part 77, counted from 0. Part 78 follows it, so a reader that is
    // one part off would show an empty text or "78" in the message.
    row += "gem first, then Make|78";
    top->set_Item(0, System::String::FromUtf8(row));
    SaveTables::Money() = 100;
    (*SaveTables::StockCounts())[30] = 5;
    (*SaveTables::StockCounts())[31] = 1;
    Own({150, 0, 0, 4, 5, 0, 0, 0, 5, 30});
    OpenMenu(MakeSlot(3, 1, 0, 5, 1));
    Ref<ListRowButton> cell = Cell(menu->inventoryView, 0);
    // Hidden by hand after the menu is open, so that MessageShown below answers for the taps and
    // not for anything shown earlier.
    system->messageWindow->SetActive(false);
    cell->Choose();
    EXPECT_FALSE(MessageShown()) << "the first tap only chooses";
    cell->Choose();
    ASSERT_TRUE(MessageShown());
    EXPECT_EQ(Message(), "T45L0|gem first, then Make|T18L0");
    EXPECT_EQ(menu->selectedEntry, 0);
    // From here on the checks show that nothing was made: the money is still 100, the entry is
    // still owned and the queue cell still reads "0".
    EXPECT_EQ(SaveTables::Money(), 100);
    EXPECT_EQ(SaveTables::EntryRows()->Count(), 1);
    EXPECT_EQ(Queue(13, 1), "0");
    EXPECT_TRUE(cell->selectionMark->get_gameObject()->get_activeSelf());
    EXPECT_EQ(Line(0), "G0L0Kind150");
}

TEST_F(Inventory, IconsOutsideTheVisibleBandAreTransparent)
{
    Own({140, 0, 0, 1, 1, 0, 0, 0, 5, 10});
    ui->itemListWindow->SetActive(true);
    ui->rewardWindow->SetActive(true);
    // The mode is set before Show, which builds the cells; the one entry owned above supplies the
    // cell that is moved about below.
    picker->mode = 0;
    picker->Show(0);
    Ref<ListRowButton> cell = (*picker->cells)[0]->GetComponent<ListRowButton>();
    // Pairs of height and expected alpha. The band is open at both ends: 119.9 is drawn and 120 is
    // not, -140.9 is drawn and -141 is not. Drawn and undrawn heights alternate, so the icon also
    // has to come back after it was hidden.
    const float cases[][2] = {{119.9f, 1}, {120, 0}, {-140.9f, 1}, {-141, 0}, {0, 1}, {300, 0}};
    for (const auto& c : cases)
    {
        cell->get_transform()->set_position({0, c[0], 90});
        // Called by hand after the move, since no frame is run here.
        cell->UpdateVisibility();
        EXPECT_FLOAT_EQ(cell->iconObject->GetComponent<OrvexEngine::SpriteRenderer>()->get_color().a, c[1]) << c[0];
    }
}

TEST_F(Inventory, CollectionPortraitsFoldOntoTheBaseOpponent)
{
    // The ids fold to their remainder by 100, as 250 to 50 and 200 to 0, and 99 stays as it is.
    // The pair 178 stands apart: it gives 79, where the remainder would be 78.
    const int cases[][2] = {{178, 79}, {250, 50}, {120, 20}, {200, 0}, {99, 99}, {100, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CollectionView::PortraitOf(c[0]), c[1]) << c[0];
}

TEST_F(Inventory, TheCollectionShowsTheTabsTechniquesMasteredFirstThenEquippedAndTheMoreIndicatorPastTwelve)
{
    Ref<GameObject> list = Rect("Collection");
    Ref<CollectionView> view = list->AddComponent<CollectionView>();
    Ref<GameObject> cell = Rect("Collection Cell");
    Ref<RowSelectorButton> b = cell->AddComponent<RowSelectorButton>();
    b->icon = Rect("Icon", cell)->AddComponent<UIImage>();
    b->nameText = TextIn("Name", cell);
    view->cellPrefab = cell;
    view->moreIndicator = Rect("More", list);
    // The list controller in technique mode: the technique list for its member 0.
    SaveTables::PaddedRow(SaveTables::TechniqueRows(), 50, 58)->set_Item(0, S("999"));
    // Technique 12 has 12 points and no mastery, so it must get no cell: the list below holds
    // technique 50 alone.
    SaveTables::PaddedRow(SaveTables::TechniqueRows(), 0, 58)->set_Item(0, S("12"));
    view->Rebuild(0);
    ASSERT_EQ(view->cells->Count(), 1);
    Ref<RowSelectorButton> first = (*view->cells)[0]->GetComponent<RowSelectorButton>();
    EXPECT_EQ(first->entryId, 50);
    EXPECT_EQ(Txt(first->nameText), "★ Tech50");
    EXPECT_EQ(Sprite(first->icon, techniques), 50);
    // Rebuild reaches beyond the view: it chooses its first cell, and the controller on the list
    // window then holds that cell's id.
    EXPECT_EQ(ui->listWindow->GetComponent<UIListController>()->selectedId, 50) << "the first cell is chosen";
    EXPECT_FALSE(view->moreIndicator->get_activeSelf());
    // Mastering 1 to 12 also overwrites the 12 points of technique 12. With technique 50 that
    // makes 13 cells, one past the limit.
    for (int t = 1; t <= 12; ++t)
        SaveTables::PaddedRow(SaveTables::TechniqueRows(), t, 58)->set_Item(0, S("999"));
    view->Rebuild(0);
    EXPECT_EQ(view->cells->Count(), 13);
    EXPECT_TRUE(view->moreIndicator->get_activeSelf());
    (*(*SaveTables::TechniqueRows())[12])[0] = S("3");
    // With technique 12 back at 3 points the list falls to twelve cells, which is the most it
    // holds without the indicator.
    view->Rebuild(0);
    EXPECT_EQ(view->cells->Count(), 12);
    EXPECT_FALSE(view->moreIndicator->get_activeSelf());
}

// The catalogue over area rows whose found entries include the tab's own
// entry (area 10, a row of tab 2, holds entry 100 and opponent 40).
class Catalogue : public Inventory
{
protected:
    // The base version runs first, then the rows are changed in place. Area 10 gets entries 100
    // and 40 in its cells 5 and 6, which the test marks as found through values 15 and 16 of
    // category row 10.
    void AddMasterRows(std::vector<masterdb::Table>& tables) override
    {
        Inventory::AddMasterRows(tables);
        for (auto& row : gametest::FindTable(tables, "areas")->rows)
            if (row[0] == "10")
                row[5] = "100", row[6] = "40";
        // A unit row of 30 cells: the id, four cells of the name, and zeros for the rest, among
        // them the sort key in cell 15.
        std::vector<std::string> unit = {"100"};
        for (int c = 0; c < 29; ++c)
            unit.push_back(c < 4 ? "Mon100" : "0");
        gametest::FindTable(tables, "units")->rows.push_back(unit);
        // Sort keys 0: the names in white, in the order of their ids.
        for (auto& row : gametest::FindTable(tables, "units")->rows)
            if (row[0] == "40")
                row[15] = "0";
    }
};

TEST_F(Catalogue, TheTabsOwnEntryIsListedOnceBesideTheEntriesFound)
{
    Ref<GameObject> list = Rect("Collection");
    Ref<CollectionView> view = list->AddComponent<CollectionView>();
    Ref<GameObject> cell = Rect("Collection Cell");
    Ref<RowSelectorButton> b = cell->AddComponent<RowSelectorButton>();
    b->icon = Rect("Icon", cell)->AddComponent<UIImage>();
    b->nameText = TextIn("Name", cell);
    view->cellPrefab = cell;
    view->moreIndicator = Rect("More", list);
    // The list controller in catalogue mode, with the detail its first cell opens.
    Ref<UIListController> lc = ui->listWindow->GetComponent<UIListController>();
    lc->catalogueMode = true;
    // These lists have to be filled before Rebuild, because choosing the first cell opens the
    // catalogue detail, which writes into them.
    lc->catalogueTexts = zaltro::New<System::Collections::Generic::List<Ref<UIText>>>();
    lc->catalogueImages = zaltro::New<System::Collections::Generic::List<Ref<UIImage>>>();
    for (int i = 0; i < 6; ++i)
        lc->catalogueTexts->Add(TextIn("Catalogue Text", ui->listWindow));
    for (int i = 0; i < 4; ++i)
        lc->catalogueImages->Add(Rect("Catalogue Image", ui->listWindow)->AddComponent<UIImage>());
    // Category row 10 has found its entries 100 (value 15) and 40 (value 16);
    // tab 2 always lists entry 100 as well.
    Ref<SaveTables::TextList> found = SaveTables::PaddedRow(SaveTables::CategoryRows(), 10, 22);
    found->set_Item(15, S("1"));
    found->set_Item(16, S("1"));
    view->Rebuild(2);
    std::vector<int> ids;
    for (int i = 0; i < view->cells->Count(); ++i)
        ids.push_back((*view->cells)[i]->GetComponent<RowSelectorButton>()->entryId);
    // Sorted, so the check does not depend on the order of the cells. Listing entry 100 twice
    // would give {40, 100, 100} and fail.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{40, 100}));
}
} // namespace
