// The menu's inventory over the game's own kind table (data/master/items.csv
// as the generator writes it): a kind shows under the tab of its id range in
// the menu of the work-slot category its row names, and in no other; the
// menu's add-on line names the work slot itself.

#include "tools/masterdb/MasterDatabase.h"

#include "tests/support/BuildTreePath.h"
#include "tests/support/game/MenuFixture.h"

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
        ASSERT_TRUE(masterdb::ReadCsvFolder(std::string(ORVEX_SOURCE_DIR) + "/data/master", tables, error)) << error;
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

TEST_F(GameKinds, TheAddOnLineNamesTheWorkSlotAtItsLevel)
{
    // The slot's own row (1100 + 4 x category + level) carries the name the
    // shop sells it under, with the level's numeral past the first level.
    struct Case
    {
        int category, level;
        const char* name;
    } cases[] = {
        {0, 1, "Gathering bench"}, {1, 2, "Forge II"},          {2, 1, "Workbench"},
        {3, 3, "Refinery III"},    {4, 1, "Gate to the areas"}, {4, 2, "Gate to the areas II"},
    };
    int column = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OpenMenu(MakeSlot(c.category, column++ % 4, c.level, 5, 1));
        EXPECT_EQ(Txt(menu->upgradeNameText), c.name);
    }
}
// The stat a worn piece trains (column 12: 0 HP, 1 Strength .. 5 Fortune)
// and the workshop that makes it (column 0): weapons train the stat
// id % 5 + 1; guards, charms and rings train HP
// where that would be Strength, so the workbench can make a piece that
// raises HP.
TEST_F(GameKinds, WornPiecesTrainEveryStatAndTheWorkbenchMakesOneThatTrainsHP)
{
    struct Case
    {
        int kind;
        const char* maker;
        const char* stat;
    } cases[] = {
        {120, "2", "1"}, // the guided blade, made at the workbench: Strength
        {121, "1", "2"}, // a blade from the forge: Skill
        {124, "1", "5"}, // Fortune
        {700, "2", "0"}, // a guard from the workbench: HP
        {754, "2", "5"}, // Fortune
        {755, "2", "0"}, // HP
        {803, "2", "4"}, // a charm from the workbench: Guard
        {850, "1", "0"}, // a ring from the forge: HP
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        Ref<MasterTables::TextList> row = GameState::masterData->KindRow(c.kind);
        ASSERT_TRUE(row.get());
        EXPECT_EQ(U((*row)[0]), c.maker);
        EXPECT_EQ(U((*row)[12]), c.stat);
    }
}
// The workshop's worker hint ends in a stat's name (text 25, then one of
// texts 314 to 319): in French the line reads as French does, with no "de"
// left unelided before a vowel ("plus de Adresse"), and short enough for the
// hint's two lines ("Travaux meilleurs avec plus de points en Adresse." ran
// onto a third, cut off).
TEST_F(GameKinds, TheWorkerHintReadsInFrenchBeforeEveryStatName)
{
    Ref<MasterTables::Table> texts = GameState::masterData->GetTexts();
    const std::string hint = U((*(*texts)[25])[1]);
    const std::string expected[6] = {
        "Le travail profite des points en PV",      "Le travail profite des points en Force",
        "Le travail profite des points en Adresse", "Le travail profite des points en Esprit",
        "Le travail profite des points en Garde",   "Le travail profite des points en Fortune"};
    for (int stat = 0; stat < 6; ++stat)
        EXPECT_EQ(hint + U((*(*texts)[314 + stat])[1]), expected[stat]);
}
} // namespace
