// The money of the guided start, read from the generated tables: the guided
// foe drops nothing but money bags, so its first dispatch (the guided
// lineup's six fighting places of its ten, at places 0, 2, 4, 6, 8 and 9,
// three drop rolls each: eighteen bags, paid as eighteen times one draw of
// 10,000 to 99,999) brings at least 180,000 G and at most 1,799,982 G. The
// great task asks for exactly that least, and everything bought after the guided start (the
// gathering bench, forge and refinery, the bigger storehouse, every upgrade
// level, the two single upgrades and a workshop's levels) is priced between one bag's least and
// the dispatch's most, so the bags pay for the guide and purchases still
// weigh against them. The workbench, the storehouse and the gate are
// bought before the bags come and keep prices the first tasks pay for.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/support/BuildTreePath.h"
#include "tools/masterdb/MasterDatabase.h"

namespace
{
constexpr int kMoneyBag = 112;
constexpr int kGuidedFoe = 2;
constexpr int kGuidedFights = 6, kRollsPerWin = 3;
constexpr long kBagLeast = 10000, kBagMost = 99999;
constexpr long kGuidedLeast = 180000; // 6 x 3 x 10,000
constexpr long kGuidedMost = 1799982; // 6 x 3 x 99,999
static_assert(kGuidedLeast == kGuidedFights * kRollsPerWin * kBagLeast &&
              kGuidedMost == kGuidedFights * kRollsPerWin * kBagMost);

struct Tables
{
    std::vector<masterdb::Table> all;
    const masterdb::Table* Find(const std::string& name) const
    {
        for (const masterdb::Table& t : all)
            if (t.name == name)
                return &t;
        return nullptr;
    }
};

Tables Read()
{
    Tables t;
    std::string error;
    EXPECT_TRUE(masterdb::ReadCsvFolder(std::string(ORVEX_SOURCE_DIR) + "/data/master", t.all, error)) << error;
    return t;
}

int Column(const masterdb::Table& t, const std::string& name)
{
    for (size_t i = 0; i < t.columns.size(); ++i)
        if (t.columns[i] == name)
            return int(i);
    ADD_FAILURE() << t.name << " has no column " << name;
    return 0;
}

const std::vector<std::string>* Row(const masterdb::Table& t, int id)
{
    for (const std::vector<std::string>& r : t.rows)
        if (!r.empty() && r[0] == std::to_string(id))
            return &r;
    ADD_FAILURE() << t.name << " has no row " << id;
    return nullptr;
}

TEST(MasterPrices, TheGuidedBagsPayTheGreatTask)
{
    const Tables t = Read();
    const masterdb::Table* units = t.Find("units");
    const masterdb::Table* entries = t.Find("entries");
    ASSERT_NE(units, nullptr);
    ASSERT_NE(entries, nullptr);
    const std::vector<std::string>* foe = Row(*units, kGuidedFoe);
    ASSERT_NE(foe, nullptr);
    // Every drop roll, whatever its tier, is a bag.
    for (const char* cell : {"drop1", "drop2", "drop3"})
        EXPECT_EQ((*foe)[size_t(Column(*units, cell))], std::to_string(kMoneyBag)) << cell;
    const std::vector<std::string>* great = Row(*entries, 2);
    ASSERT_NE(great, nullptr);
    const std::string requirement = (*great)[size_t(Column(*entries, "requirement"))];
    ASSERT_EQ(requirement.substr(0, 1), "C");
    const long price = std::stol(requirement.substr(1));
    // A third of the least the bags bring, whatever the draw: every guided
    // road pays it and keeps the rest.
    EXPECT_EQ(price, kGuidedLeast / 3);
    // Its body names that price as the money box reads it, grouped.
    EXPECT_NE((*great)[size_t(Column(*entries, "description_en"))].find("60,000 G"), std::string::npos);
}

// The guided first dispatch is won every time a member goes armed. Its
// lineup sets the first area's first foe (kind 0, the area's "opponent0")
// at its six fighting places, and that foe never lands a strike: a strike
// hits when a draw from 0 to 1 is at most the base chance times
// (accuracy + fortune / 4) / (half the target's accuracy), so with its
// accuracy and its fortune both 0 the chance is 0 whatever the member's
// stats (a level-1 foe of the first fields has accuracy 5 and fortune 1,
// and lands its strikes). With two hit points one strike of a blade fells it, so its
// three wins, and the eighteen bags the great task is paid from, never fail.
TEST(MasterPrices, TheGuidedFoeHasNoAccuracyAndNoFortuneSoTheGuidedDispatchIsNeverLost)
{
    const Tables t = Read();
    const masterdb::Table* units = t.Find("units");
    const masterdb::Table* areas = t.Find("areas");
    ASSERT_NE(units, nullptr);
    ASSERT_NE(areas, nullptr);
    const std::vector<std::string>* first = Row(*areas, 0);
    ASSERT_NE(first, nullptr);
    const int foe = std::stoi((*first)[size_t(Column(*areas, "opponent0"))]);
    EXPECT_EQ(foe, kGuidedFoe);
    const std::vector<std::string>* row = Row(*units, foe);
    ASSERT_NE(row, nullptr);
    struct Case
    {
        const char* column;
        const char* value;
    } cases[] = {{"accuracy", "0"}, {"luck", "0"}, {"hp", "2"}};
    for (const Case& c : cases)
        EXPECT_EQ((*row)[size_t(Column(*units, c.column))], c.value) << c.column;
}

// The guided dispatch's bags against the great task at the draw's two ends,
// with what is left of them set against the purchases that come right after
// the guide. By hand, 18 bags x one draw:
//   worst: 18 x 10,000 = 180,000; less the great task's 60,000: 120,000,
//          the gathering bench, the forge and the refinery together
//          (30,000 + 40,000 + 50,000) and not a coin more;
//   best:  18 x 99,999 = 1,799,982; less 60,000: 1,739,982, short of the
//          first step of everything sold after the guide (the three
//          workshops 120,000, the bigger storehouse 100,000, the four
//          workshops' level II 4 x 150,000, the five upgrades' first
//          levels 10,000 + 125,000 + 150,000 + 30,000 + 200,000, the name
//          cards 200,000 and the standing orders 1,500,000: 3,035,000).
TEST(MasterPrices, TheGuidedBagsAtTheirWorstAndBestDrawPayTheGreatTaskAndLeaveTheNextPurchasesToBuy)
{
    const Tables t = Read();
    const masterdb::Table* entries = t.Find("entries");
    const masterdb::Table* offers = t.Find("offers");
    const masterdb::Table* upgrades = t.Find("upgrades");
    const masterdb::Table* items = t.Find("items");
    ASSERT_TRUE(entries != nullptr && offers != nullptr && upgrades != nullptr && items != nullptr);
    auto price = [](const masterdb::Table& table, int id)
    {
        const std::vector<std::string>* r = Row(table, id);
        return r == nullptr ? 0L : std::stol((*r)[size_t(Column(table, "price"))]);
    };
    const std::vector<std::string>* great = Row(*entries, 2);
    ASSERT_NE(great, nullptr);
    const long task = std::stol((*great)[size_t(Column(*entries, "requirement"))].substr(1));
    const long workshops = price(*offers, 0) + price(*offers, 1) + price(*offers, 3);
    // The first step of each purchase after the guide: the three workshops,
    // the bigger storehouse, each workshop's level II (rows 1102, 1106,
    // 1110 and 1114, bought at level I), each upgrade's first level and the
    // two single offers.
    long firstSteps = workshops + price(*offers, 6);
    for (int id : {1102, 1106, 1110, 1114})
        firstSteps += price(*items, id);
    for (int id : {0, 4, 8, 12, 16, 20, 21})
        firstSteps += price(*upgrades, id);
    EXPECT_EQ(firstSteps, 3035000);
    struct Case
    {
        const char* draw;
        long bag, paid, left;
    };
    for (const Case& c : {Case{"worst", kBagLeast, 180000, 120000}, Case{"best", kBagMost, 1799982, 1739982}})
    {
        const long paid = kGuidedFights * kRollsPerWin * c.bag;
        EXPECT_EQ(paid, c.paid) << c.draw;
        EXPECT_EQ(paid - task, c.left) << c.draw;
        EXPECT_GE(paid - task, workshops) << c.draw << ": the three workshops are bought at once";
        EXPECT_LT(paid - task, firstSteps) << c.draw << ": the next purchases still wait on later money";
    }
    EXPECT_EQ(kGuidedLeast - task, workshops) << "the worst draw leaves the workshops' price and no more";
}

// Past the guide bags come only from a run that meets the guided foe, which
// a run does not always meet, so what the guided bags leave is the money the
// workshop is first built with: at
// their least (180,000 G) less the great task (60,000 G) they still buy the
// gathering bench, the forge and the refinery (offers 0, 1 and 3), and every
// player can make something in each workshop right after the guide.
TEST(MasterPrices, AtTheirLeastTheGuidedBagsBuyEveryWorkshopAfterTheGreatTask)
{
    const Tables t = Read();
    const masterdb::Table* offers = t.Find("offers");
    ASSERT_NE(offers, nullptr);
    long together = 0;
    for (int id : {0, 1, 3})
    {
        const std::vector<std::string>* r = Row(*offers, id);
        ASSERT_NE(r, nullptr);
        together += std::stol((*r)[size_t(Column(*offers, "price"))]);
    }
    EXPECT_LE(together, kGuidedLeast - 60000);
}

TEST(MasterPrices, PurchasesAfterTheGuidedStartWeighAgainstItsBags)
{
    const Tables t = Read();
    const masterdb::Table* offers = t.Find("offers");
    const masterdb::Table* upgrades = t.Find("upgrades");
    ASSERT_NE(offers, nullptr);
    ASSERT_NE(upgrades, nullptr);
    struct Case
    {
        const masterdb::Table* table;
        int id;
    };
    std::vector<Case> later = {{offers, 0}, {offers, 1}, {offers, 3}, {offers, 6}};
    for (int id = 0; id < 20; ++id)
        later.push_back({upgrades, id});
    later.push_back({upgrades, 20});
    later.push_back({upgrades, 21});
    // A workshop's levels I to IV, bought from its menu: the rows 1100 + 4 x
    // category + level, 1101 to 1120.
    const masterdb::Table* items = t.Find("items");
    ASSERT_NE(items, nullptr);
    for (int id = 1101; id <= 1120; ++id)
        later.push_back({items, id});
    for (const Case& c : later)
    {
        const std::vector<std::string>* r = Row(*c.table, c.id);
        ASSERT_NE(r, nullptr);
        const long price = std::stol((*r)[size_t(Column(*c.table, "price"))]);
        EXPECT_GE(price, kBagLeast) << c.table->name << " " << c.id;
        EXPECT_LE(price, kGuidedMost) << c.table->name << " " << c.id;
    }
    // Bought on the guided road before any bag: within the first tasks' pay.
    struct Early
    {
        int id;
        long price;
    };
    for (const Early& e : {Early{2, 4000}, Early{5, 5000}, Early{4, 9000}})
    {
        const std::vector<std::string>* r = Row(*offers, e.id);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(std::stol((*r)[size_t(Column(*offers, "price"))]), e.price) << e.id;
    }
}

// The ores the great task pays, with the one ore the gathering bench's
// first job brings in (its first piece, Marond Ore, 7), make the first piece
// of each workshop a player builds right after the guide: the forge's
// Renpe Blade (179, taught by the Town fund), the workbench's Riquilsa Blade
// (120) once more and the refinery's first refine (the first gem, 1001),
// over the Riquilsa Blade the guide's last page makes with them. Earlier
// stock is spent by then (the guide's blades use up what the news paid).
TEST(MasterPrices, TheGreatTasksOresMakeTheFirstPieceOfEachWorkshopBoughtAfterIt)
{
    const Tables t = Read();
    const masterdb::Table* items = t.Find("items");
    const masterdb::Table* entries = t.Find("entries");
    ASSERT_NE(items, nullptr);
    ASSERT_NE(entries, nullptr);
    const std::vector<std::string>* great = Row(*entries, 2);
    ASSERT_NE(great, nullptr);
    // What the great task pays, by item: its "G<item>^<count>" rewards.
    std::map<int, int> have;
    std::string reward = (*great)[size_t(Column(*entries, "reward"))];
    for (size_t at = 0; at < reward.size();)
    {
        const size_t end = std::min(reward.find('@', at), reward.size());
        const std::string token = reward.substr(at, end - at);
        if (!token.empty() && token[0] == 'G')
            have[std::stoi(token.substr(1))] += std::stoi(token.substr(token.find('^') + 1));
        at = end + 1;
    }
    have[7] += 1; // the gathering bench's first job
    // The pieces made from them, each by its material columns.
    std::map<int, int> need;
    for (int piece : {120, 179, 120, 1001})
    {
        const std::vector<std::string>* r = Row(*items, piece);
        ASSERT_NE(r, nullptr);
        for (int m = 1; m <= 3; ++m)
            if (const std::string& id = (*r)[size_t(Column(*items, "material" + std::to_string(m)))]; !id.empty())
                need[std::stoi(id)] += std::stoi((*r)[size_t(Column(*items, "count" + std::to_string(m)))]);
    }
    // By hand: 2 + 3 + 2 + 2 Marond Ore and 2 + 1 + 2 + 2 Wyrond Ore.
    EXPECT_EQ(need, (std::map<int, int>{{7, 9}, {15, 7}}));
    for (const auto& [ore, count] : need)
        EXPECT_GE(have[ore], count) << "ore " << ore;
}

// The tasks past the guide ask and pay in the bags' money. A town fund
// (a "C" requirement, every eighth task) takes 10,000 x (1 + i % 20) G, and
// for i a multiple of 8, i % 20 is 0, 8, 16, 4 or 12 in turn: 10,000 to
// 170,000 G. At the worst draw, with nothing left after the three
// workshops, even the least of them waits on a bag; at the best, the funds
// together ask more than the bags leave (1,739,982): tasks 16 to 304 by
// eight (37 of them, 0 and 8 being the guide's) ask 10,000 x (7 x (1 + 9 +
// 17 + 5 + 13) + (1 + 9 + 17 + 5) - 1 - 9) = 10,000 x 337 = 3,370,000 G.
// A task's money is 1,000 to 30,000
// G, one of the cheapest pieces (1,000 G) and more, so about ten tasks, an
// hour's handing in at 15,500 G on the average, pay a workshop's level II
// (150,000 G). The guided road's own tasks (0 to 5, 8, 10, 75, 76) keep
// the small sums its first purchases are priced by. By hand, from the
// tasks' rows (a requirement by i % 8, its money 1,000 x (1 + i % 30), a
// fund 10,000 x (1 + i % 20)):
//   6  the Smithy's mastery, pays 7,000 G and one Eskorn Ore;
//   7  a story goal, pays 8,000 G;
//   16 the Smithy's town fund, 170,000 G, grows its member and pays 17,000 G;
//   24 a town fund of 50,000 G; 40 one of 10,000 G.
TEST(MasterPrices, TheTasksPastTheGuideAskAndPayInTheBagsMoney)
{
    const Tables t = Read();
    const masterdb::Table* entries = t.Find("entries");
    ASSERT_NE(entries, nullptr);
    const int requirement = Column(*entries, "requirement"), reward = Column(*entries, "reward");
    struct Case
    {
        int id;
        const char *requirement, *reward;
    } cases[] = {{6, "S46@N1", "C7000@G19^1"},
                 {7, "Z1", "C8000"},
                 {16, "C170000", "I@C17000"},
                 {24, "C50000", "R372"},
                 {40, "C10000", "A14"}};
    for (const Case& c : cases)
    {
        const std::vector<std::string>* r = Row(*entries, c.id);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ((*r)[size_t(requirement)], c.requirement) << c.id;
        EXPECT_EQ((*r)[size_t(reward)], c.reward) << c.id;
    }
    const std::vector<int> guided = {0, 1, 2, 3, 4, 5, 8, 10, 75, 76};
    long funds = 0;
    int paid = 0;
    for (const std::vector<std::string>& r : entries->rows)
    {
        if (r.empty() || std::find(guided.begin(), guided.end(), std::stoi(r[0])) != guided.end())
            continue;
        const std::string& need = r[size_t(requirement)];
        if (need[0] == 'C')
        {
            const long fund = std::stol(need.substr(1));
            EXPECT_GE(fund, kBagLeast) << "task " << r[0];
            EXPECT_LE(fund, 170000) << "task " << r[0];
            funds += fund;
        }
        // The money of a reward: its "C<amount>" token.
        const std::string& pay = r[size_t(reward)];
        for (size_t at = 0; at < pay.size();)
        {
            const size_t end = std::min(pay.find('@', at), pay.size());
            if (pay[at] == 'C')
            {
                const long money = std::stol(pay.substr(at + 1, end - at - 1));
                EXPECT_GE(money, 1000) << "task " << r[0];
                EXPECT_LE(money, 30000) << "task " << r[0];
                ++paid;
            }
            at = end + 1;
        }
    }
    EXPECT_GT(paid, 0);
    EXPECT_EQ(funds, 3370000);
    EXPECT_GT(funds, kGuidedMost - kGuidedLeast / 3) << "the funds still weigh at the best draw";
}

// Past the guide the guided foe leaves the first field: its morning gives
// the foe's places to its second foe (the battle's rule at story step 99),
// and no other row a new save reaches holds a foe whose every drop is a bag.
// Those rows' foes by their bag cells (common, uncommon, rare): the morning
// (row 0) the guided foe's three; the day, evening and night (rows 1 to 3,
// opened by the tasks after the guide) one rare bag each, their foe 7; the
// late night (row 32, opened by the great task) none. A place of the day
// holds a normal foe at 10/34 and each of its five at 1/5 of that, and a
// run has ten places: 10 x 1/17 meetings, each of three rolls at 9/100 rare,
// 27/170 of a bag a run, 27/170 x 54,999.5 = 8,735.2 G on the average, so
// about twelve runs buy a storehouse level (100,000 G).
TEST(MasterPrices, PastTheGuideTheFirstFieldsRunsPayAboutOneBagInSixRuns)
{
    const Tables t = Read();
    const masterdb::Table* units = t.Find("units");
    const masterdb::Table* areas = t.Find("areas");
    ASSERT_NE(units, nullptr);
    ASSERT_NE(areas, nullptr);
    struct Case
    {
        int row;
        int common, uncommon, rare;
    } cases[] = {{0, 1, 1, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}, {32, 0, 0, 0}};
    for (const Case& c : cases)
    {
        const std::vector<std::string>* area = Row(*areas, c.row);
        ASSERT_NE(area, nullptr);
        int cells[3] = {0, 0, 0};
        for (int k = 0; k < 5; ++k)
        {
            const int foe = std::stoi((*area)[size_t(Column(*areas, "opponent" + std::to_string(k)))]);
            const std::vector<std::string>* r = Row(*units, foe);
            ASSERT_NE(r, nullptr);
            for (int d = 0; d < 3; ++d)
                cells[d] += (*r)[size_t(Column(*units, "drop" + std::to_string(d + 1)))] == std::to_string(kMoneyBag);
        }
        EXPECT_EQ(cells[0], c.common) << "row " << c.row;
        EXPECT_EQ(cells[1], c.uncommon) << "row " << c.row;
        EXPECT_EQ(cells[2], c.rare) << "row " << c.row;
    }
    constexpr double kDayMean = 8735.2; // 27/170 x 54,999.5, by hand above
    const double mean = 10.0 * (10.0 / 34.0) / 5.0 * 3.0 * 0.09 * (kBagLeast + kBagMost) / 2.0;
    EXPECT_NEAR(mean, kDayMean, 0.1);
    const std::vector<std::string>* storehouse = Row(*t.Find("offers"), 6);
    ASSERT_NE(storehouse, nullptr);
    EXPECT_EQ((*storehouse)[size_t(Column(*t.Find("offers"), "price"))], "100000");
}

// A gathering job costs five times its kind's value (the fee of a stock
// kind), so a piece made of gathered ores pays its way when its ores' fees
// stay below its price. At value 1 every ore's job costs 5 G:
//   the workbench's Riquilsa Blade (120): Marond Ore x 2 + Wyrond Ore x 2,
//     4 x 5 = 20 G against 1,000 G (it was 2 x 55 + 2 x 75 = 260 G);
//   the forge's Renpe Blade (179): Marond x 3 + Wyrond x 1, 20 G against 2,700 G;
//   the refinery's Ember Gem (1001): Marond x 2 + Wyrond x 2, 20 G against 104 G.
// A piece asks for at most 4 + 3 = 7 ores (35 G), and the cheapest piece
// sells for 1,000 G, so every piece made of gathered ores pays its ores' fees.
TEST(MasterPrices, APieceMadeOfGatheredOresSellsForMoreThanTheirFees)
{
    const Tables t = Read();
    const masterdb::Table* items = t.Find("items");
    ASSERT_NE(items, nullptr);
    const int base = Column(*items, "base"), price = Column(*items, "price");
    auto fees = [&](const std::vector<std::string>& r)
    {
        int sum = 0;
        for (int m = 1; m <= 3; ++m)
            if (const std::string& id = r[size_t(Column(*items, "material" + std::to_string(m)))];
                !id.empty() && std::stoi(id) < 120)
            {
                const std::vector<std::string>* ore = Row(*items, std::stoi(id));
                if (ore != nullptr)
                    sum += 5 * std::stoi((*ore)[size_t(base)]) *
                           std::stoi(r[size_t(Column(*items, "count" + std::to_string(m)))]);
            }
        return sum;
    };
    struct Case
    {
        int piece;
        int fees, price;
    } cases[] = {{120, 20, 1000}, {179, 20, 2700}, {1001, 20, 104}};
    for (const Case& c : cases)
    {
        const std::vector<std::string>* r = Row(*items, c.piece);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(fees(*r), c.fees) << c.piece;
        EXPECT_EQ(std::stoi((*r)[size_t(price)]), c.price) << c.piece;
    }
    for (const std::vector<std::string>& r : items->rows)
    {
        // The workshops' own level rows (1100 on) are bought, not sold.
        if (!r.empty() && std::stoi(r[0]) < 1100 && !r[size_t(Column(*items, "material1"))].empty())
        {
            EXPECT_LT(fees(r), std::stoi(r[size_t(price)])) << "item " << r[0];
        }
    }
}
} // namespace

namespace
{
// The money a player meets past the guide, in one scale with the tasks
// (1,000 to 30,000 G) and the bags (10,000 to 99,999 G each). By hand, from
// the items' rule (value 5 + 4 x tier + 2 x group, price 3 x value + 5 x
// tier, twenty times that for a worn piece or a tool):
//   a sale: a piece made at its kind's value sells for its price, so the
//     first blade (120: tier 1, blade group 3, value 15, 50 x 20) brings
//     1,000 G, a task's least pay; the forge's Renpe Blade (179: tier 6,
//     value 35, 135 x 20) 2,700 G; the first axe (300: value 17, 56 x 20)
//     1,120 G; the charm the great task teaches (810: tier 2, charm group
//     8, value 29, 97 x 20) 1,940 G; the first tool (900: value 29, 92 x
//     20) 1,840 G. A battle item (the Hutho Lure, 701) and the refinery's
//     gem (1001) are not sold and keep 120 G and 104 G.
//   a building: the later columns ask (opened + 1) x the first price, so
//     the workbench's 4,000 G makes the second 8,000 G and the fourth
//     16,000 G, a task's money beside the workshops' 30,000 to 50,000 G;
//     the gate's 9,000 G makes a second dispatch lane 18,000 G and the
//     fourth 36,000 G; a storehouse in a new column 5,000 G, five sales of
//     the first blade.
//   an upgrade: Haggling I 10,000 G (a tenth off the fees), Fair prices I
//     30,000 G (a tenth on the sales), each level twice the one before.
struct PriceCase
{
    const char* table;
    int id;
    long price;
};
} // namespace

TEST(MasterPrices, PastTheGuideASaleABuildingAndAnUpgradeAskAndPayInTheTasksMoney)
{
    const Tables t = Read();
    const PriceCase cases[] = {{"items", 120, 1000},   {"items", 179, 2700},    {"items", 300, 1120},
                               {"items", 810, 1940},   {"items", 900, 1840},    {"items", 701, 120},
                               {"items", 1001, 104},   {"offers", 2, 4000},     {"offers", 4, 9000},
                               {"offers", 5, 5000},    {"upgrades", 0, 10000},  {"upgrades", 1, 20000},
                               {"upgrades", 3, 80000}, {"upgrades", 12, 30000}, {"upgrades", 15, 240000}};
    for (const PriceCase& c : cases)
    {
        const masterdb::Table* table = t.Find(c.table);
        ASSERT_NE(table, nullptr) << c.table;
        const std::vector<std::string>* r = Row(*table, c.id);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(std::stol((*r)[size_t(Column(*table, "price"))]), c.price) << c.table << " " << c.id;
    }
    // Every piece a workshop makes for sale (the worn pieces and tools,
    // 120 to 949, less the battle items 701 to 748) sells for at least a
    // task's least pay.
    const masterdb::Table* items = t.Find("items");
    ASSERT_NE(items, nullptr);
    for (const std::vector<std::string>& r : items->rows)
    {
        const int id = std::stoi(r[0]);
        if (id >= 120 && id < 950 && (id < 701 || id > 748))
        {
            EXPECT_GE(std::stol(r[size_t(Column(*items, "price"))]), 1000) << "item " << id;
        }
    }
}

// The guided road's money, step by step, in the order the guide leads
// (news, workbench, storehouse, the second news, the blade order, the gate,
// the town fund beside the road), by hand: 9,500 - 4,000 - 5,000 = 500;
// + 500 = 1,000; + 8,500 = 9,500; - 9,000 = 500; - 500 + 750 = 750. Each
// purchase is paid when the guide names it. The most the road ever holds
// is 9,500 + 250 = 9,750 G (the fund handed in before the gate), below the
// 10,000 G that unlock the first award for money held, whose pop-up would
// cover the guide's page. What is left before the bags (750 G at most)
// buys neither the second workbench (8,000 G) nor the cheapest workshop
// (30,000 G), and the bags at their least (180,000 G) less the great task
// (60,000 G), with the least the road leaves (500 G), buy the three
// workshops (120,000 G) with 500 G to spare.
TEST(MasterPrices, TheGuidedRoadPaysEachOfItsPurchasesWhenTheGuideNamesIt)
{
    const Tables t = Read();
    const masterdb::Table* entries = t.Find("entries");
    const masterdb::Table* offers = t.Find("offers");
    ASSERT_TRUE(entries != nullptr && offers != nullptr);
    auto money = [&](const std::string& tokens)
    {
        long sum = 0;
        for (size_t at = 0; at < tokens.size();)
        {
            const size_t end = std::min(tokens.find('@', at), tokens.size());
            if (tokens[at] == 'C')
                sum += std::stol(tokens.substr(at + 1, end - at - 1));
            at = end + 1;
        }
        return sum;
    };
    auto paid = [&](int entry)
    {
        const std::vector<std::string>* r = Row(*entries, entry);
        return r == nullptr ? 0L
                            : money((*r)[size_t(Column(*entries, "reward"))]) -
                                  money((*r)[size_t(Column(*entries, "requirement"))]);
    };
    auto price = [&](int offer)
    {
        const std::vector<std::string>* r = Row(*offers, offer);
        return r == nullptr ? 0L : std::stol((*r)[size_t(Column(*offers, "price"))]);
    };
    struct Step
    {
        const char* what;
        long change, after;
    };
    const Step road[] = {{"news", paid(0), 9500},        {"workbench", -price(2), 5500}, {"storehouse", -price(5), 500},
                         {"second news", paid(5), 1000}, {"blade order", paid(1), 9500}, {"gate", -price(4), 500},
                         {"town fund", paid(3), 750}};
    long held = 0;
    for (const Step& s : road)
    {
        EXPECT_GE(held + s.change, 0) << s.what;
        held += s.change;
        EXPECT_EQ(held, s.after) << s.what;
    }
    EXPECT_LT(held, 2 * price(2)) << "the second workbench waits on the bags";
    EXPECT_LT(held, price(0)) << "the cheapest workshop waits on the bags";
    EXPECT_EQ(kGuidedLeast - kGuidedLeast / 3 + 500 - (price(0) + price(1) + price(3)), 500);
    const long most = 9500 + paid(3);
    EXPECT_EQ(most, 9750);
    const masterdb::Table* awards = t.Find("achievements");
    ASSERT_NE(awards, nullptr);
    const std::vector<std::string>* coffers = Row(*awards, 0);
    ASSERT_NE(coffers, nullptr);
    EXPECT_EQ((*coffers)[size_t(Column(*awards, "threshold"))], "10000");
    EXPECT_LT(most, std::stol((*coffers)[size_t(Column(*awards, "threshold"))]));
}

// The guide ends with two members (tasks 0 and 1), and each workshop needs
// its own worker: the first task past the guide (4, Holast Ore x 3 from the
// first morning's foes, opened by the first news) brings a third member,
// Fenra (7), and teaches the gathering bench the Hutho Herb (61) that task
// 8 (opened by the blade order) asks ten of; task 8 brings a fourth,
// Gallum (8), and pays 10,000 G. No other task recruits either of them.
TEST(MasterMembers, TheThirdAndFourthMembersJoinWithTheFirstTasksPastTheGuide)
{
    const Tables t = Read();
    const masterdb::Table* entries = t.Find("entries");
    ASSERT_NE(entries, nullptr);
    const int requirement = Column(*entries, "requirement"), reward = Column(*entries, "reward"),
              opens = Column(*entries, "opens");
    struct Case
    {
        int id;
        const char *requirement, *reward, *openedBy;
        int opener;
    } cases[] = {{4, "G5@N3", "A1@R61@S7", "E4", 0}, {8, "G61@N10", "C10000@I@A2@S8", "E8", 1}};
    for (const Case& c : cases)
    {
        const std::vector<std::string>* r = Row(*entries, c.id);
        const std::vector<std::string>* opener = Row(*entries, c.opener);
        ASSERT_TRUE(r != nullptr && opener != nullptr);
        EXPECT_EQ((*r)[size_t(requirement)], c.requirement) << c.id;
        EXPECT_EQ((*r)[size_t(reward)], c.reward) << c.id;
        const std::string& opened = (*opener)[size_t(opens)];
        EXPECT_NE(("@" + opened + "@").find(std::string("@") + c.openedBy + "@"), std::string::npos) << c.id;
    }
    for (const std::vector<std::string>& r : entries->rows)
    {
        const std::string tokens = "@" + r[size_t(reward)] + "@";
        for (const char* member : {"@S7@", "@S8@"})
            if (tokens.find(member) != std::string::npos)
            {
                EXPECT_TRUE(r[0] == "4" || r[0] == "8") << "task " << r[0] << " also recruits " << member;
            }
    }
}
