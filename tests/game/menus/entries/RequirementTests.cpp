// Whether an entry's requirement is met, with the amounts the player has
// and needs, over the current record.

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/game/EntriesWorld.h"
#include "zaltro/exception.h"

namespace
{
using gameworld::S;
using gameworld::U;

// The using declarations make these members public because the setup lambdas reach them through a
// Requirements&, which code in a TEST_F body could not do with protected members.
class Requirements : public entriestest::EntriesWorld
{
public:
    using EntriesWorld::AddUnit;
    using GameplayFixture::Save;
};

// One row of the table: setup fills a fresh record, then the entry is evaluated and its two flags
// and two texts are compared.
struct Case
{
    const char* name;
    int entry;
    std::function<void(Requirements&)> setup;
    bool available;
    // Separate from available: the unknown-letter row is available yet not counted, and leaves
    // both texts unset.
    bool counted;
    const char* have; // "<null>" when not set
    const char* need;
};

TEST_F(Requirements, EachKindReadsItsAmountsFromTheRecord)
{
    // Takes literals so that the table stays short; the setups capture it by reference, so it has
    // to outlive the loop that runs them.
    auto rows = [](std::initializer_list<const char*> cells)
    {
        std::vector<std::string> v(cells.begin(), cells.end());
        return entriestest::EntriesWorld::Row(v);
    };
    // Cells that must not be read hold letters: K150 x30 x99 sums from element 1 on (10 + 20 + 5 =
    // 35), K150 x30 x2 takes element 2 alone (7 + 25 = 32). Without its state300a row, counter 150
    // gives 0 even though 40 is stored.
    const Case cases[] = {
        {"C500 with 499", 20, [](Requirements& t) { t.Save()->money = 499; }, false, true, "499", "500"},
        {"C500 with 500", 20, [](Requirements& t) { t.Save()->money = 500; }, true, true, "500", "500"},
        {"G5 x3 with 2", 21, [](Requirements& t) { (*t.Save()->counts1002)[5] = 2; }, false, true, "2", "3"},
        {"G5 x3 with 3", 21, [](Requirements& t) { (*t.Save()->counts1002)[5] = 3; }, true, true, "3", "3"},
        // Units of id 10 with element 5 = 1 and element 4 >= 10: the first
        // and the last of five.
        {"W10 x2 M1 A10", 23,
         [](Requirements& t)
         {
             // Sits exactly on the A10 bound, so it counts. Each of the next three units breaks a
             // single condition: 9 is under the bound, 2 is the wrong mode, 11 is the wrong id.
             t.AddUnit(10, 10, 1, 0);
             t.AddUnit(10, 9, 1, 0);
             t.AddUnit(10, 12, 2, 0);
             t.AddUnit(11, 10, 1, 0);
             t.AddUnit(10, 15, 1, 0);
         },
         true, true, "2", "2"},
        {"W10 x2 with one match", 23, [](Requirements& t) { t.AddUnit(10, 10, 1, 0); }, false, true, "1", "2"},
        // 10 + 20 from counter 150, 5 from its pair 50.
        {"K150 x30 x99", 24,
         [&](Requirements& t)
         {
             (*t.Save()->state300a)[150] = rows({"1"});
             (*t.Save()->state300b)[150] = rows({"x", "10", "20"});
             (*t.Save()->state300b)[50] = rows({"x", "5"});
         },
         true, true, "35", "30"},
        {"K150 x99 unseen", 24,
         [&](Requirements& t) {
             (*t.Save()->state300b)[150] = rows({"x", "40"});
         },
         false, true, "0", "30"},
        // Counter 78 alone: its pair 178 is not added.
        {"K78 x30 x99", 25,
         [&](Requirements& t)
         {
             (*t.Save()->state300a)[78] = rows({"1"});
             (*t.Save()->state300b)[78] = rows({"x", "12"});
             (*t.Save()->state300b)[178] = rows({"x", "100"});
         },
         false, true, "12", "30"},
        // Element 2 of counters 150 and 50; the seen list is not consulted.
        {"K150 x30 x2", 66,
         [&](Requirements& t)
         {
             (*t.Save()->state300b)[150] = rows({"a", "b", "7"});
             (*t.Save()->state300b)[50] = rows({"a", "b", "25"});
         },
         true, true, "32", "30"},
        {"S40 x2 at 999", 26,
         [&](Requirements& t) {
             (*t.Save()->state600)[40] = rows({"0", "0", "999"});
         },
         true, true, "5", "5"},
        {"S40 x2 at 3", 26,
         [&](Requirements& t) {
             (*t.Save()->state600)[40] = rows({"0", "0", "3"});
         },
         false, true, "3", "5"},
        {"S40 missing", 26, [](Requirements&) {}, false, true, "0", "5"},
        {"no requirement text", 42, [](Requirements&) {}, false, false, "<null>", "none"},
        {"unknown letter", 46, [](Requirements&) {}, true, false, "<null>", "<null>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case needs its own record, or amounts from the previous one would leak in. gtest
        // also calls SetUp before the body and TearDown after it, so both must bear being run
        // twice in a row.
        SetUp();
        c.setup(*this);
        Ref<ListEntry> entry = zaltro::New<ListEntry>(c.entry);
        // A throw ends the whole test here, skipping the remaining cases, since the checks below
        // would read a half-filled entry.
        ASSERT_NO_THROW(EntryListView::Evaluate(entry)) << c.name;
        EXPECT_EQ(entry->available, c.available) << c.name;
        EXPECT_EQ(entry->counted, c.counted) << c.name;
        // The amount shown is not always the stored one: 999 for S40 reads as 5 of 5, while 35 of
        // 30 for K150 is not cut down.
        EXPECT_EQ(U(entry->haveText), c.have) << c.name;
        EXPECT_EQ(U(entry->needText), c.need) << c.name;
        TearDown();
    }
}

// Entries 60 to 65 stand for Z0 to Z5. Apart from Z0, which holds on an untouched record, each
// condition is tried on both sides.
TEST_F(Requirements, SpecialConditionsZeroToFive)
{
    auto row = [](std::vector<std::string> cells) { return entriestest::EntriesWorld::Row(cells); };
    struct Z
    {
        int entry;
        std::function<void(Requirements&)> setup;
        bool available;
    };
    // Seventeen cells, indices 0 to 16; the two Z4 rows differ only at index 12, so that cell
    // alone decides the result.
    const std::vector<std::string> zeros(17, "0");
    std::vector<std::string> twelve = zeros;
    twelve[12] = "1";
    const Z cases[] = {
        {60, [](Requirements&) {}, true},
        {61, [](Requirements&) {}, false},
        {61, [](Requirements& t) { (*t.Save()->counts350)[205] = 2; }, true},
        {62,
         [&](Requirements& t) {
             (*t.Save()->state4)[0] = row({"1", "0", "1"});
         },
         false},
        {62,
         [&](Requirements& t) {
             (*t.Save()->state4)[0] = row({"1", "2", "1"});
         },
         true},
        {63, [](Requirements& t) { (*t.Save()->intsB)[4] = -1; }, false},
        {63, [](Requirements& t) { (*t.Save()->intsB)[4] = 0; }, true},
        {64, [&](Requirements& t) { (*t.Save()->state11)[10] = row(zeros); }, false},
        {64, [&](Requirements& t) { (*t.Save()->state11)[10] = row(twelve); }, true},
        {65,
         [&](Requirements& t)
         {
             // With all four rows at 1 in element 1, Z5 still fails; in the next case a single 3
             // in row 2 is enough, although row 0 stays at 1.
             for (int k = 0; k < 4; ++k)
                 (*t.Save()->state4)[k] = row({"1", "1", "0"});
         },
         false},
        {65,
         [&](Requirements& t)
         {
             (*t.Save()->state4)[0] = row({"1", "1", "0"});
             (*t.Save()->state4)[2] = row({"1", "3", "0"});
         },
         true},
    };
    for (const Z& c : cases)
    {
        SetUp();
        c.setup(*this);
        Ref<ListEntry> entry = zaltro::New<ListEntry>(c.entry);
        // Set beforehand so that the check for false below proves Evaluate clears the flag, not
        // merely that it started out clear.
        entry->counted = true;
        EntryListView::Evaluate(entry);
        // The subtraction binds tighter than the stream operator, so entry 63 is reported as Z3.
        EXPECT_EQ(entry->available, c.available) << "Z" << c.entry - 60;
        EXPECT_FALSE(entry->counted);
        TearDown();
    }
}

TEST_F(Requirements, AMissingTokenOrANonNumberRaisesTheRuntimesError)
{
    // "G5" has no count token; "C1x" is no number.
    for (int id : {50, 49})
    {
        Ref<ListEntry> entry = zaltro::New<ListEntry>(id);
        // Only the runtime's own exception type passes; another type, or no throw, fails. EXPECT
        // lets the second id run even if the first fails, and the printed id tells them apart.
        EXPECT_THROW(EntryListView::Evaluate(entry), zaltro::ManagedException) << id;
    }
}
} // namespace
