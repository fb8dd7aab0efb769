// The menu's inventory over the game's own kind table (data/master/items.csv
// as the generator writes it): a kind shows under the tab of its id range in
// the menu of the work-slot category its row names, and in no other.

#include "tools/masterdb/MasterDatabase.h"

#include "tests/game/menus/MenuFixture.h"

namespace
{
using namespace menutest;

class GameKinds : public MenuFixture
{
protected:
    void AddMasterRows(std::vector<masterdb::Table>& tables) override
    {
        std::string error;
        tables.clear();
        ASSERT_TRUE(masterdb::ReadCsvFolder(ORVEX_SOURCE_DIR "/data/master", tables, error)) << error;
    }
    std::vector<int> Shown()
    {
        std::vector<int> ids;
        for (int i = 0; i < menu->inventoryView->cells->Count(); ++i)
            ids.push_back(Cell(menu->inventoryView, i)->entryId);
        return ids;
    }
};

TEST_F(GameKinds, EachMakingCategoryFindsItsKindsUnderTheirTabs)
{
    // Tabs by id range: 1 = 1..59 (materials), 2 = 60..119 (consumables),
    // 3 = 120..299 (the first weapons), 7 = 660..799 (guards). The field plot
    // (0) grows materials and consumables, the forge (1) makes weapons, the
    // bench (2) guards; one kind of each range is known.
    struct Case
    {
        int category, tab;
        std::vector<int> shown;
    } cases[] = {
        {0, 1, {5}}, {0, 2, {70}}, {0, 3, {}}, {1, 3, {130}}, {1, 1, {}}, {2, 7, {700}}, {2, 3, {}},
    };
    Know({5, 70, 130, 700});
    for (int r : {1, 2, 3, 7})
        for (int c = 0; c < 3; ++c)
            UnlockTab(r, c);
    int column = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.category * 100 + c.tab);
        OpenMenu(MakeSlot(c.category, column++ % 4, 1, 5, 1));
        menu->SelectTab(0, c.tab);
        EXPECT_EQ(Shown(), c.shown);
    }
}
} // namespace
