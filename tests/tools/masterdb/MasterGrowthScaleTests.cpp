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
