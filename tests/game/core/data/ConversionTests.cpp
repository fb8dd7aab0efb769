// The older per-slot SQLite save: its layout, the one-time conversion, a
// failed conversion and the SQL-level operations.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/core/data/SaveSlot.h"
#include "tests/support/game/FakeEngine.h"
#include "zaltro/exception.h"

using gametest::FakeEngine;
using System::String;
namespace fs = std::filesystem;

namespace
{
// Builds an older-format SQLite database for slot 0, then constructs a SaveSlot over the same
// folder and checks what its constructor makes of it. The tests fill the database through
// MakeOlder, which hands them the slot's own SQL methods; a later zaltro::New<SaveSlot>(0) runs
// the conversion. The outcome shows in the record, in the mark kept in FakeEngine::prefs, in the
// save0 file and in the bytes of save0.db. The short helpers turn plain C++ strings and table
// numbers into managed strings and back.
Ref<String> S(const std::string& s)
{
    return String::FromUtf8(s);
}
std::string U(const Ref<String>& s)
{
    return zaltro::ToUtf8(s);
}
Ref<SaveSlot::Texts> Texts(const std::vector<std::string>& items)
{
    auto out = SaveSlot::Texts::New(int64_t(items.size()));
    for (size_t i = 0; i < items.size(); ++i)
        out->Data()[i] = S(items[i]);
    return out;
}
std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
Ref<String> T(int table)
{
    return S(SaveSlot::kOlderTables[table]);
}

class Conversion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FakeEngine::Reset();
        FakeEngine::containerPath = dir_.Path();
    }
    // A fresh older database of slot 0 made through the slot's own writer,
    // then filled by `fill`; no slot file is left behind.
    template <class F> void MakeOlder(F fill)
    {
        // This construction must happen while save0.db is absent: with an older database in place
        // and no mark in the prefs, the constructor would already convert it.
        auto maker = zaltro::New<SaveSlot>(0);
        maker->OpenOlderDatabase();
        fill(maker.get());
        maker->CloseOlderDatabase();
        fs::remove(dir_ / "save0");
    }
    gametest::TempDir dir_;
};

TEST_F(Conversion, AFreshOlderDatabaseHasItsLayout)
{
    MakeOlder(
        [](SaveSlot* s)
        {
            EXPECT_EQ(s->GetTableNames()->Count(), 16);
            EXPECT_EQ(s->QueryTable(T(3))->get_Rows()->Count(), 11);
            auto status = s->GetRowById(T(15), 0, 31);
            ASSERT_EQ(status->Count(), 31);
            EXPECT_EQ(U((*status)[1]), "");
            // A fresh status row is not all zeros: this cell starts at -1, so a reader must not
            // take 0 as the default of every number.
            EXPECT_EQ(U((*status)[17]), "-1");
            EXPECT_EQ(U((*status)[23]), "0");
            EXPECT_EQ(s->QueryTable(T(0))->get_Columns()->Count(), 23);
            EXPECT_EQ(s->QueryTable(T(13))->get_Columns()->Count(), 59);
        });
}

TEST_F(Conversion, ConvertsOnceIntoTheRecord)
{
    MakeOlder(
        [](SaveSlot* s)
        {
            // The first text of an inserted row is its id. The negative count for id 5 is
            // deliberate: it must arrive in the record as 0, while id 7 keeps its 2.
            s->InsertRow(T(9), Texts({"5", "-3"}));
            s->InsertRow(T(9), Texts({"7", "2"}));
            s->InsertRow(T(10), Texts({"1001", "4"}));
            // The fresh table has 11 rows, so this leaves only ids 0 and 1. Below, those two give
            // lists of 16 entries and the deleted ones lists of 17.
            for (int id = 2; id <= 10; ++id)
                s->DeleteById(T(3), id);
            s->InsertRow(T(1), Texts({"12", "1"}));
            // Names and values pair up by position, and the final 0 is the row id. The apostrophe
            // in the label checks that a quote survives both the update and the conversion.
            s->SetColumnsById(T(15), Texts({"label", "money", "step", "valueD", "valueE", "intsB0", "intsC7"}),
                              Texts({"Ann's", "900", "4", "2", "1", "3", "8"}), 0);
            s->InsertRow(T(7), Texts({"99", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
            s->InsertRow(T(12), Texts({"3", "Bo", "1", "0", "2",   "0",   "3",   "0",   "4",   "0",
                                       "5", "0",  "6", "0", "999", "999", "999", "999", "999", "1"}));
        });
    // Read after MakeOlder has closed the database and before the slot is constructed, so the
    // comparison at the end covers exactly the conversion.
    std::string olderBytes = Bytes(dir_ / "save0.db");

    auto slot = zaltro::New<SaveSlot>(0);
    SaveTableRecord* r = slot->record.get();
    EXPECT_EQ((*r->counts1002)[5], 0);
    EXPECT_EQ((*r->counts1002)[7], 2);
    // The array has 1002 entries despite its name, so id 1001 lands in the last one.
    EXPECT_EQ(r->counts350->get_Length(), 1002);
    EXPECT_EQ((*r->counts350)[1001], 4);
    EXPECT_EQ((*r->state11)[0]->Count(), 16);
    EXPECT_EQ((*r->state11)[1]->Count(), 16);
    for (int i = 2; i <= 10; ++i)
        EXPECT_EQ((*r->state11)[i]->Count(), 17);
    EXPECT_TRUE((*r->flags1001)[12]);
    EXPECT_EQ(U(r->slotLabel), "Ann's");
    EXPECT_EQ(r->money, 900);
    EXPECT_EQ(r->storyStep, 4);
    EXPECT_EQ(r->valueD, 2);
    EXPECT_EQ(r->valueE, 1);
    EXPECT_EQ((*r->intsB)[0], 3);
    EXPECT_EQ((*r->intsB)[1], -1);
    EXPECT_EQ((*r->intsC)[7], 8);
    // This list is packed, not indexed by id: the row with id 99 becomes element 0, and its own
    // element 0 is the text after the id. state60 drops the id too but keeps the row at index 3,
    // its id.
    ASSERT_EQ(r->stateList->Count(), 1);
    EXPECT_EQ(U((*(*r->stateList)[0])[0]), "1");
    EXPECT_EQ(U((*(*r->state60)[3])[0]), "Bo");
    EXPECT_EQ(r->achievementFlags->get_Length(), 131);
    EXPECT_TRUE(FakeEngine::prefs.count(std::string(SaveSlot::kConversionPrefix) + "0"));
    EXPECT_TRUE(fs::exists(dir_ / "save0"));
    EXPECT_EQ(Bytes(dir_ / "save0.db"), olderBytes);

    // Once converted, a slot without its file starts a new game.
    fs::remove(dir_ / "save0");
    // save0.db still holds 900, so reading 0 here proves that the mark in the prefs prevents a
    // second conversion.
    EXPECT_EQ(zaltro::New<SaveSlot>(0)->record->money, 0);
}

TEST_F(Conversion, AFailedConversionLeavesTheOlderDatabaseUntouched)
{
    MakeOlder(
        [](SaveSlot* s)
        {
            auto names = zaltro::New<SaveSlot::TextList>();
            names->Add(T(15));
            s->olderDatabase->DropTables(names);
        });
    std::string before = Bytes(dir_ / "save0.db");
    EXPECT_THROW(zaltro::New<SaveSlot>(0), zaltro::ManagedException);
    EXPECT_EQ(Bytes(dir_ / "save0.db"), before);
    EXPECT_FALSE(FakeEngine::prefs.count(std::string(SaveSlot::kConversionPrefix) + "0"));
    EXPECT_FALSE(fs::exists(dir_ / "save0"));

    // A value that is not a number fails the same way.
    fs::remove(dir_ / "save0.db");
    // The damaged database had to be deleted first, since MakeOlder constructs slot 0 itself and
    // would throw on it.
    MakeOlder([](SaveSlot* s) { s->SetValueById(T(15), S("money"), 0, S("lots")); });
    EXPECT_THROW(zaltro::New<SaveSlot>(0), zaltro::ManagedException);
    EXPECT_FALSE(FakeEngine::prefs.count(std::string(SaveSlot::kConversionPrefix) + "0"));
}

// A conversion whose save fails keeps the record in memory but leaves the
// slot unconverted, so the older save is converted again at the next start.
TEST_F(Conversion, AFailedSaveLeavesTheSlotUnconverted)
{
    MakeOlder([](SaveSlot* s) { s->SetValueById(T(15), S("money"), 0, S("321")); });
    // The temporary file cannot be written where a folder stands.
    fs::create_directories(dir_ / "save0.tmp/x");
    EXPECT_THROW(zaltro::New<SaveSlot>(0), zaltro::ManagedException);
    EXPECT_FALSE(FakeEngine::prefs.count(std::string(SaveSlot::kConversionPrefix) + "0"));
    fs::remove_all(dir_ / "save0.tmp");
    // With the folder gone the save can succeed. The 321 can only come from the older database,
    // because the failed attempt left no mark.
    EXPECT_EQ(zaltro::New<SaveSlot>(0)->record->money, 321);
    EXPECT_TRUE(FakeEngine::prefs.count(std::string(SaveSlot::kConversionPrefix) + "0"));
}

TEST_F(Conversion, SqlLevelOperations)
{
    MakeOlder(
        [](SaveSlot* s)
        {
            Ref<String> stock = T(9);
            for (auto [id, v] : {std::pair{0, 3}, {4, 8}, {6, 1}, {9, 5}})
                s->InsertRow(stock, Texts({std::to_string(id), std::to_string(v)}));
            EXPECT_EQ(s->GetValueById(stock, S("count"), 4), 8);
            // A missing id reads as 0, the same as a stored 0, so the value alone cannot tell them
            // apart.
            EXPECT_EQ(s->GetValueById(stock, S("count"), 5), 0);
            // Row 0 exists, as GetFirstId confirms below, yet HasId answers false for id 0.
            EXPECT_FALSE(s->HasId(stock, 0));
            EXPECT_TRUE(s->HasId(stock, 6));
            EXPECT_TRUE(s->IsSetById(stock, S("count"), 9));
            EXPECT_EQ(s->GetFirstId(stock), 0);
            // The aggregate is the maximum: of 3, 8, 1 and 5 it gives 8, where a sum would give
            // 17.
            EXPECT_EQ(s->GetAggregate(stock, S("count")), 8);
            // Both bounds are inclusive: 3 (id 0) and 5 (id 9) match, 8 and 1 do not.
            auto between = s->GetIdsBetween(stock, S("count"), S("3"), S("5"));
            EXPECT_EQ(std::vector<int>(between->Data(), between->Data() + between->Count()), (std::vector<int>{0, 9}));
            auto where = s->GetIdsWhere(stock, S("count"), S("1"));
            EXPECT_EQ(std::vector<int>(where->Data(), where->Data() + where->Count()), (std::vector<int>{6}));
            s->SetNumberById(stock, S("count"), 6, 12);
            EXPECT_EQ(s->GetValueById(stock, S("count"), 6), 12);
            s->DeleteById(stock, 6);
            EXPECT_FALSE(s->HasId(stock, 6));
            auto ids = zaltro::New<SaveSlot::IntList>();
            ids->Add(4);
            ids->Add(9);
            auto texts = s->GetTextsForIds(stock, S("count"), ids);
            ASSERT_EQ(texts->Count(), 2);
            EXPECT_EQ(U((*texts)[0]), "8");

            // Whole tables replaced from arrays; a quote in a value is data.
            auto rows = zaltro::Array<Ref<SaveSlot::TextList>>::New(4);
            auto row = zaltro::New<SaveSlot::TextList>();
            row->Add(S("it's"));
            rows->Data()[2] = row;
            // Only element 2 of the four is set; the null elements write no rows, hence the count
            // of 1.
            s->WriteArrayTable(T(1), rows);
            auto seen = s->QueryTable(T(1))->get_Rows();
            ASSERT_EQ(seen->Count(), 1);
            s->ClearTable(stock);
            EXPECT_EQ(s->QueryTable(stock)->get_Rows()->Count(), 0);
            s->ResetDatabase();
            EXPECT_EQ(s->GetTableNames()->Count(), 16);
        });
}
} // namespace
