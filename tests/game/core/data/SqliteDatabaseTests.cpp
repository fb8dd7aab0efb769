// SqliteDatabase: opening failures, statement builders, bound values.

#include <gtest/gtest.h>

#include "game/core/data/SqliteDatabase.h"
#include "tests/support/game/FakeEngine.h"
#include "zaltro/exception.h"
#include "zaltro/gc.h"

using gametest::FakeEngine;
using System::String;

namespace
{
// The database calls take managed strings, so each literal in these tests passes through here;
// non-ASCII text has to be UTF-8.
Ref<String> S(const char* s)
{
    return String::FromUtf8(s);
}
Ref<zaltro::Array<Ref<String>>> Texts(std::initializer_list<const char*> items)
{
    // The array gets its full length before the loop fills it by index, so the list's size is also
    // the bound for i; an empty list gives an array of length 0.
    auto out = zaltro::Array<Ref<String>>::New(int64_t(items.size()));
    int i = 0;
    for (const char* s : items)
        out->Data()[i++] = S(s);
    return out;
}

class Database : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reset comes before the database opens, because opening can write log lines and those
        // belong to the new test's log.
        FakeEngine::Reset();
        db_ = zaltro::New<SqliteDatabase>(S(("Data Source=" + (dir_ / "t.db")).c_str()));
        // The fixture lives in memory the collector does not scan.
        root_ = zaltro::GCHandle(db_.get());
    }
    // Runs after each test, also one that has closed the database itself, so Close has to accept a
    // repeated call.
    void TearDown() override { db_->Close(); }
    // Reads a whole table back as text, in the order the query returns its rows, so that one
    // comparison covers row count, order and cells. A number compares as its digits: 10 in an
    // INTEGER column is expected as "10".
    std::vector<std::vector<std::string>> Rows(const char* table)
    {
        auto t = db_->Query(S(table));
        std::vector<std::vector<std::string>> out;
        for (int32_t r = 0; r < t->get_Rows()->Count(); ++r)
        {
            std::vector<std::string> row;
            // The column count comes from each row's own cell array, so the helper works for a
            // table of any width.
            auto items = (*t->get_Rows())[r]->_items;
            for (int32_t c = 0; c < items->get_Length(); ++c)
                row.push_back(zaltro::ToUtf8(Zaltro::Data::Sqlite::CellText(items->Data()[c])));
            out.push_back(row);
        }
        return out;
    }

    // Members are destroyed in reverse order, so the folder, declared first, outlives the handle
    // and the reference to the database whose file it holds.
    gametest::TempDir dir_;
    Ref<SqliteDatabase> db_;
    zaltro::GCHandle root_;
};

TEST_F(Database, UnopenableDatabaseLogsTwoLinesAndQueryFails)
{
    // Drops what SetUp's own database may have logged, so that the count below belongs to the
    // second one alone.
    FakeEngine::log.clear();
    // SQLite can create a missing file but not a missing folder, so this path cannot be opened.
    // The constructor still returns an object; the failure reaches the caller only at the query.
    auto bad = zaltro::New<SqliteDatabase>(S("Data Source=/nonexistent-folder/x/y.db"));
    // An assertion rather than an expectation, because the next line indexes the log.
    ASSERT_EQ(FakeEngine::log.size(), 2u);
    EXPECT_EQ(FakeEngine::log[0].text, "Data Source=/nonexistent-folder/x/y.db");
    EXPECT_THROW(bad->Query(S("anything")), zaltro::ManagedException);
    bad->Close();

    // A string the provider refuses outright leaves no connection at all.
    FakeEngine::log.clear();
    auto refused = zaltro::New<SqliteDatabase>(S("no data source here"));
    EXPECT_EQ(FakeEngine::log.size(), 2u);
    EXPECT_EQ(refused->connection.get(), nullptr);
    refused->Close();
}

TEST_F(Database, CreateInsertUpdateAndSelect)
{
    // Names and types pair up by index: id INTEGER, name TEXT, n INTEGER.
    db_->CreateTable(S("t"), Texts({"id", "name", "n"}), Texts({"INTEGER", "TEXT", "INTEGER"}));
    db_->InsertInto(S("t"), Texts({"1", "one", "10"}));
    db_->InsertInto(S("t"), Texts({"2", "two", "20"}));
    // The arguments are the columns to set, their new values, then the key column and its value:
    // the row with id 2 gets the name "deux".
    db_->UpdateWhere(S("t"), Texts({"name"}), Texts({"deux"}), S("id"), S("2"));
    // Takes no values: the named column of the row with id 1 becomes the empty text that the next
    // line expects.
    db_->UpdateFixedWhere(S("t"), Texts({"name"}), S("id"), S("1"));
    EXPECT_EQ(Rows("t"), (std::vector<std::vector<std::string>>{{"1", "", "10"}, {"2", "deux", "20"}}));
    // Column, operator and value lists are read in parallel, here as n > 15. Of 10 and 20 only the
    // second passes, so the reader holds the single id 2.
    auto reader = db_->SelectWhere(S("t"), Texts({"id"}), Texts({"n"}), Texts({">"}), Texts({"15"}));
    ASSERT_TRUE(reader->Read());
    EXPECT_EQ(reader->GetInt32(0), 2);
    EXPECT_FALSE(reader->Read());
    auto max = db_->SelectAggregate(S("t"), S("n"));
    ASSERT_TRUE(max->Read());
    EXPECT_EQ(max->GetInt32(0), 20);
}

// Text from a save or a table is data, never part of a statement.
TEST_F(Database, QuotesAndStatementTextInValuesAndNamesStayData)
{
    db_->CreateTable(S("odd \"name\""), Texts({"id", "it's"}), Texts({"INTEGER", "TEXT"}));
    // Spliced into a statement, the apostrophe and parenthesis would end the insert, and the drop
    // after them names this very table with its quotes doubled, so the table would be gone at the
    // next read.
    const char* hostile = "x'); DROP TABLE \"odd \"\"name\"\"\"; --";
    db_->InsertInto(S("odd \"name\""), Texts({"1", hostile}));
    EXPECT_EQ(Rows("odd \"name\""), (std::vector<std::vector<std::string>>{{"1", hostile}}));
    EXPECT_THROW(db_->Query(S("odd \"name\"; DROP TABLE x")), zaltro::ManagedException);
    EXPECT_EQ(Rows("odd \"name\"").size(), 1u);
    // Operators come from a fixed set, types from plain words.
    EXPECT_THROW(db_->SelectWhere(S("t"), Texts({"id"}), Texts({"id"}), Texts({"= 1 OR 1 ="}), Texts({"1"})),
                 zaltro::ManagedException);
    EXPECT_THROW(db_->CreateTable(S("u"), Texts({"id"}), Texts({"INTEGER); DROP TABLE t; --"})),
                 zaltro::ManagedException);
}

TEST_F(Database, LengthMismatchesRaiseBeforeAnyStatement)
{
    // The third column has no type to go with it.
    EXPECT_THROW(db_->CreateTable(S("t"), Texts({"a", "b", "c"}), Texts({"INTEGER", "TEXT"})),
                 zaltro::ManagedException);
    // No table is created in this test, so this stays null only as long as no call has got as far
    // as a command.
    EXPECT_EQ(db_->lastCommand.get(), nullptr);
    EXPECT_THROW(db_->InsertIntoColumns(S("t"), Texts({"a"}), Texts({"1", "2"})), zaltro::ManagedException);
    EXPECT_THROW(db_->SelectWhere(S("t"), Texts({"a"}), Texts({"a", "b"}), Texts({"="}), Texts({"1"})),
                 zaltro::ManagedException);
    EXPECT_EQ(db_->lastCommand.get(), nullptr);
}

TEST_F(Database, ExecuteQuerySwallowsErrorsAndCloseIsSafe)
{
    // Unlike Query, this call keeps the failure from its caller.
    EXPECT_NO_THROW(db_->ExecuteQuery(S("THIS IS NOT SQL")));
    db_->Close();
    db_->Close();
    EXPECT_EQ(db_->connection.get(), nullptr);
}

TEST_F(Database, BatchesReplaceAndDropInOneTransaction)
{
    db_->CreateTable(S("t"), Texts({"id", "v"}), Texts({"INTEGER", "TEXT"}));
    // A row that is in neither batch: its absence after ReplaceRows shows that the old contents go
    // before the new rows come in.
    db_->InsertInto(S("t"), Texts({"9", "old"}));
    using TextList = SqliteDatabase::TextList;
    auto rows = zaltro::New<System::Collections::Generic::List<Ref<TextList>>>();
    // Both rows get the id "1", which the table accepts because its id column is declared without
    // a key.
    for (const char* v : {"a", "b'c"})
    {
        auto row = zaltro::New<TextList>();
        row->Add(S("1"));
        row->Add(S(v));
        rows->Add(row);
    }
    db_->ReplaceRows(S("t"), rows);
    EXPECT_EQ(Rows("t"), (std::vector<std::vector<std::string>>{{"1", "a"}, {"1", "b'c"}}));
    // A failing row rolls the whole batch back.
    auto bad = zaltro::New<TextList>();
    // Three cells for a table of two columns, placed after two rows that do fit, so the failure
    // comes late in the batch.
    bad->Add(S("1"));
    bad->Add(S("2"));
    bad->Add(S("too many"));
    rows->Add(bad);
    db_->ReplaceRows(S("t"), rows);
    EXPECT_TRUE(FakeEngine::Logged("Could not replace the rows of table t", 0));
    EXPECT_EQ(Rows("t").size(), 2u);
    auto names = zaltro::New<TextList>();
    names->Add(S("t"));
    db_->DropTables(names);
    EXPECT_THROW(db_->Query(S("t")), zaltro::ManagedException);
}
} // namespace
