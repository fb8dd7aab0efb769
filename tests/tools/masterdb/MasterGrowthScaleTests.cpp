// Entry 11 of an item row, read from the generated tables. A dispatch run
// grows a worn piece's boosted stat by run points x b x b, b being that
// entry, and the refinery's variant of a piece is gem 995 + 6 x b + v; so a
// worn piece (ids 120-999) carries b from 1 to 3, rising over its group's
// rows. A stock kind (ids 1-119) keeps its entry as the ore it may yield
// besides.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "tests/support/BuildTreePath.h"
#include "tools/masterdb/MasterDatabase.h"

namespace
{
const masterdb::Table* Items(const std::vector<masterdb::Table>& all)
{
    for (const masterdb::Table& t : all)
        if (t.name == "items")
            return &t;
    return nullptr;
}

int Column(const masterdb::Table& t, const std::string& name)
{
    for (size_t i = 0; i < t.columns.size(); ++i)
        if (t.columns[i] == name)
            return int(i);
    ADD_FAILURE() << t.name << " has no column " << name;
    return 0;
}

struct Read
{
    std::vector<masterdb::Table> all;
    const masterdb::Table* items = nullptr;
    int byproduct = 0;
    Read()
    {
        std::string error;
        EXPECT_TRUE(masterdb::ReadCsvFolder(std::string(ORVEX_SOURCE_DIR) + "/data/master", all, error)) << error;
        items = Items(all);
        if (items != nullptr)
            byproduct = Column(*items, "byproduct");
    }
    int At(int id) const
    {
        for (const std::vector<std::string>& r : items->rows)
            if (!r.empty() && r[0] == std::to_string(id))
                return std::stoi(r[size_t(byproduct)]);
        ADD_FAILURE() << "no item row " << id;
        return -1;
    }
    std::string Cell(int id, const std::string& column) const
    {
        const int c = Column(*items, column);
        for (const std::vector<std::string>& row : items->rows)
            if (!row.empty() && row[0] == std::to_string(id))
                return row[size_t(c)];
        ADD_FAILURE() << "no item row " << id;
        return "";
    }
};
} // namespace

TEST(MasterGrowth, WornPiecesCarryAGrowthBonusFromOneToThreeRisingOverTheirGroup)
{
    const Read r;
    ASSERT_NE(r.items, nullptr);
    // The worn groups' first rows (the id bounds of blades, axes, spears,
    // staves, guards, charms, rings, tools and gems) and the row after the last.
    const int bounds[] = {120, 300, 420, 540, 660, 800, 850, 900, 950, 1000};
    for (size_t g = 0; g + 1 < std::size(bounds); ++g)
    {
        int previous = 1;
        bool seen[4] = {false, false, false, false};
        for (int id = bounds[g]; id < bounds[g + 1]; ++id)
        {
            const int b = r.At(id);
            ASSERT_GE(b, 1) << id;
            ASSERT_LE(b, 3) << id;
            EXPECT_GE(b, previous) << id << ": a later row of the group trains no slower";
            previous = b;
            seen[b] = true;
        }
        EXPECT_TRUE(seen[1] && seen[2] && seen[3]) << "group from " << bounds[g] << " spans 1 to 3";
    }
}

TEST(MasterGrowth, TheGuidedBladeGrowsItsStatByItsRunPointsAndStockKindsKeepTheirOres)
{
    const Read r;
    ASSERT_NE(r.items, nullptr);
    // id: the guided blade (120), the forge's first blade (179), the first
    // axe (300), a blade and a gem at the end of their groups; 1 + 3 x (id -
    // first) / rows of the group.
    struct Case
    {
        int id, b;
    };
    for (const Case& c : {Case{120, 1}, Case{179, 1}, Case{180, 2}, Case{239, 2}, Case{240, 3}, Case{299, 3},
                          Case{300, 1}, Case{999, 3}})
        EXPECT_EQ(r.At(c.id), c.b) << c.id;
    // Stock kinds keep their byproduct: 1 + id mod 59, an ore (1..59).
    for (const Case& c : {Case{1, 2}, Case{7, 8}, Case{15, 16}, Case{58, 59}, Case{59, 1}, Case{112, 54}, Case{119, 2}})
        EXPECT_EQ(r.At(c.id), c.b) << c.id;
}

// A job at a bench of level I grows its worker's trained stat by its kind's
// base job time / 5 in points, and while a stat is below 15 a level costs
// one point (trunc(L x L / 200 + 0.5) is 0 or 1, at least 1). The base time
// is ten seconds on a group's first tier of ten rows and two more a tier,
// so the first pieces a new workshop makes read as small steps. By hand:
//   the workbench's guided blade 120 (tier 1): 10 s, 2 points, Skill 1 -> 3 -> 5
//   the gathering bench's Marond Ore 7 (tier 1): 10 s, 2 points
//   its Wyrond Ore 15 (tier 2): 12 s, 2 points
//   the forge's Renpe Blade 179 (tier 6 of the blades from 120): 20 s, 4 points
//   the first gem 1001 (tier 1 of the gems from 1000): 10 s, 2 points
//   the last blade 299 (tier 18): 44 s, 8 points
TEST(MasterGrowth, AFirstPiecesJobGrowsItsWorkersStatByASmallStep)
{
    const Read r;
    ASSERT_NE(r.items, nullptr);
    struct Case
    {
        int id, seconds, points;
    };
    for (const Case& c :
         {Case{120, 10, 2}, Case{7, 10, 2}, Case{15, 12, 2}, Case{179, 20, 4}, Case{1001, 10, 2}, Case{299, 44, 8}})
    {
        const int seconds = std::stoi(r.Cell(c.id, "job_base"));
        EXPECT_EQ(seconds, c.seconds) << c.id;
        EXPECT_EQ(seconds / 5, c.points) << c.id;
    }
    // Two jobs of the guided blade from Skill 1: levels 1 to 4 cost a point
    // each, so 1 -> 3 -> 5, where a 26-second job read 1 -> 6 -> 11.
    int level = 1;
    for (int job = 0; job < 2; ++job)
        level += std::stoi(r.Cell(120, "job_base")) / 5;
    EXPECT_EQ(level, 5);
}

// The refinery sets gem 995 + 6 x b + v into a piece (b its growth factor, v
// the colour 0-5, the element v + 1): each gem is named by its element and
// its fineness, and made of the two stock kinds the first tasks teach the
// gathering bench (7 and 15), two, three or four of each by b.
TEST(MasterGrowth, EachPiecesRefiningGemIsNamedByItsColourAndMadeOfTheFirstStockKinds)
{
    const Read r;
    ASSERT_NE(r.items, nullptr);
    struct Case
    {
        int piece, variant, gem;
        const char *en, *fr, *de, *es;
        const char* count;
    } cases[] = {
        {120, 0, 1001, "Ember Gem", "Gemme de braise", "Glutjuwel", "Gema de brasa", "2"},
        {300, 2, 1003, "Gale Gem", "Gemme de rafale", "Sturmjuwel", "Gema de ráfaga", "2"},
        {180, 4, 1011, "Fine Dawn Gem", "Gemme d'aube fine", "Feines Morgenjuwel", "Gema de alba fina", "3"},
        {999, 5, 1018, "Pure Dusk Gem", "Gemme de crépuscule pure", "Reines Abendjuwel", "Gema de ocaso pura", "4"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.gem);
        EXPECT_EQ(995 + 6 * r.At(c.piece) + c.variant, c.gem) << c.piece;
        EXPECT_EQ(r.Cell(c.gem, "name_en"), c.en);
        EXPECT_EQ(r.Cell(c.gem, "name_fr"), c.fr);
        EXPECT_EQ(r.Cell(c.gem, "name_de"), c.de);
        EXPECT_EQ(r.Cell(c.gem, "name_es"), c.es);
        EXPECT_EQ(r.Cell(c.gem, "material1"), "7");
        EXPECT_EQ(r.Cell(c.gem, "count1"), c.count);
        EXPECT_EQ(r.Cell(c.gem, "material2"), "15");
        EXPECT_EQ(r.Cell(c.gem, "count2"), c.count);
        EXPECT_EQ(r.Cell(c.gem, "material3"), "");
    }
}
