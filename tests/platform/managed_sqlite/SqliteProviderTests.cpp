// The SQLite provider on a temporary database.

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "System/Convert.h"
#include "Zaltro/Data/Sqlite.h"
#include "tests/support/ScannedFixture.h"
#include "zaltro/box.h"
#include "zaltro/exception.h"
#include "zaltro/gc.h"
#include "zaltro/metadata.h"

using namespace Zaltro::Data::Sqlite;
using System::String;

namespace
{
// Managed string from a UTF-8 literal. U is the way back, so that expectations can be written as
// plain C++ strings.
Ref<String> S(const char* s)
{
    return String::FromUtf8(s);
}
std::string U(const Ref<String>& s)
{
    return zaltro::ToUtf8(s);
}
// Runs f and gives the full class name of the managed exception it raises. The name is the exact
// run-time class, so a type derived from the expected one would not match. Other C++ exceptions
// are not caught here and reach gtest.
template <class F> std::string Raised(F f)
{
    try
    {
        f();
    }
    catch (const zaltro::ManagedException& e)
    {
        return reinterpret_cast<System::Object*>(e.Object())->klass->FullName();
    }
    return "";
}

// Gives each test its own directory and database file, with the connection already open. Tests
// therefore share no tables and may create the same names again.
class SqliteDb : public ::testing::Test, public testsupport::ScannedFixture
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/zaltro-sql-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // The directory is new and empty, so the file does not exist yet and Open has to create
        // it.
        conn_ = zaltro::New<SqliteConnection>(S(("Data Source=" + dir_ + "/master.db;Version=3").c_str()));
        conn_->Open();
    }
    void TearDown() override
    {
        // Close comes before the directory is removed, so the file does not vanish under an open
        // connection.
        conn_->Close();
        std::filesystem::remove_all(dir_);
    }
    // Makes a fresh command on the fixture's connection. Nothing runs until one of the Execute
    // methods is called on it.
    Ref<SqliteCommand> Cmd(const char* sql)
    {
        auto cmd = conn_->CreateCommand();
        cmd->set_CommandText(S(sql));
        return cmd;
    }
    std::string dir_;
    Ref<SqliteConnection> conn_;
};
} // namespace

TEST_F(SqliteDb, TheFixturesConnectionOutlivesACollection)
{
    // Between commands only the fixture names the connection: a collection
    // then must leave it open and answering.
    const uint64_t weak = zaltro::GCHandleNewWeak(conn_.get());
    zaltro::Collect();
    // A weak handle does not keep its target alive, so a null target here means the collection
    // took the connection.
    const bool kept = zaltro::GCHandleTarget(weak) != nullptr;
    // Freed before the assertion, because a failing ASSERT leaves the test at once and would leak
    // the handle.
    zaltro::GCHandleFree(weak);
    ASSERT_TRUE(kept) << "the fixture's connection was collected";
    EXPECT_EQ(conn_->get_State(), ConnectionState::Open);
    EXPECT_EQ(zaltro::Unbox<int64_t>(Cmd("SELECT 6 * 7")->ExecuteScalar()), 42);
}

TEST_F(SqliteDb, BatchReaderTypesAndParameters)
{
    EXPECT_EQ(conn_->get_State(), ConnectionState::Open);
    // The count covers the whole batch: the two INSERTs add one row each, while BEGIN, CREATE
    // TABLE and COMMIT add none.
    EXPECT_EQ(Cmd("BEGIN; CREATE TABLE item(id INTEGER, name TEXT, price REAL, icon BLOB);"
                  "INSERT INTO item VALUES (1, 'Potion', 2.5, x'0102');"
                  "INSERT INTO item VALUES (-1, NULL, NULL, NULL); COMMIT;")
                  ->ExecuteNonQuery(),
              2);
    EXPECT_EQ(Cmd("SELECT 1")->get_CommandTimeout(), 30);

    // Hostile text goes in as a bound value and stays text.
    auto insert = Cmd("INSERT INTO item(id, name) VALUES (@id, @name)");
    insert->get_Parameters()->AddWithValue(S("@id"), zaltro::Box<int64_t>(7));
    // This name has no "@" and still has to bind to @name, while the one above is given with it.
    insert->get_Parameters()->AddWithValue(S("name"), Ref<System::Object>(S("x'); DROP TABLE item; --")));
    EXPECT_EQ(insert->ExecuteNonQuery(), 1);

    // Ordered by id, the rows come as -1, 1, 7. The first statement has a single column, so a
    // field count of 4 shows that the reader moved past it.
    auto reader = Cmd("SELECT 0; SELECT id, name, price, icon FROM item ORDER BY id")->ExecuteReader();
    ASSERT_EQ(reader->get_FieldCount(), 4); // rows of the last statement that yields rows
    EXPECT_EQ(U(reader->GetName(1)), "name");
    EXPECT_EQ(Raised([&] { reader->GetValue(0); }), "System.InvalidOperationException"); // before the first Read
    ASSERT_TRUE(reader->Read());
    EXPECT_EQ(reader->GetInt32(0), -1);
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(reader->IsDBNull(i)) << i;
    ASSERT_TRUE(reader->Read());
    EXPECT_EQ(zaltro::Unbox<int64_t>(reader->GetValue(0)), 1);
    EXPECT_EQ(U(reader->GetString(1)), "Potion");
    EXPECT_EQ(zaltro::Unbox<double>(reader->GetValue(2)), 2.5);
    auto icon = zaltro::Cast<zaltro::Array<uint8_t>>(reader->GetValue(3));
    ASSERT_EQ(icon->get_Length(), 2);
    EXPECT_EQ(icon->Data()[1], 2);
    ASSERT_TRUE(reader->Read());
    EXPECT_EQ(U(zaltro::Cast<String>(reader->get_Item(S("name")))), "x'); DROP TABLE item; --");
    EXPECT_FALSE(reader->Read());
    // Three rows left also proves that the DROP TABLE inside the bound text never ran.
    EXPECT_EQ(zaltro::Unbox<int64_t>(Cmd("SELECT COUNT(*) FROM item")->ExecuteScalar()), 3);
    // A query without rows gives a null reference, not a boxed value.
    EXPECT_EQ(Cmd("SELECT id FROM item WHERE id > 100")->ExecuteScalar().get(), nullptr);
}

TEST_F(SqliteDb, AdapterFillWithEdgeRows)
{
    Cmd("CREATE TABLE master(id INTEGER, label TEXT, value REAL);"
        "INSERT INTO master VALUES (-1, 'none', 0), (3, 'a', 1.5), (3, 'dup', NULL), (0, NULL, 2);")
        ->ExecuteNonQuery();
    auto table = zaltro::New<System::Data::DataTable>();
    // Ordering by rowid returns the rows as inserted, which the table of expected cells relies on.
    // Ordering by id would leave the two rows with id 3 in no fixed order.
    auto adapter = zaltro::New<SqliteDataAdapter>(Cmd("SELECT id, label, value FROM master ORDER BY rowid"));
    EXPECT_EQ(adapter->Fill(table), 4);
    ASSERT_EQ(table->get_Columns()->Count(), 3);
    auto rows = table->get_Rows();
    ASSERT_EQ(rows->Count(), 4);
    // REAL values show no needless fraction: 0 reads as "0" and 2 as "2", while 1.5 keeps its
    // digits.
    const char* expected[4][3] = {{"-1", "none", "0"}, {"3", "a", "1.5"}, {"3", "dup", ""}, {"0", "", "2"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(U(CellText((*rows.get())[r]->get_Item(c))), expected[r][c]) << r << "," << c;
    // Column names are matched without regard to case: the query calls it "label".
    EXPECT_EQ(U(CellText((*rows.get())[1]->get_Item(S("LABEL")))), "a");
    EXPECT_EQ(Raised([&] { (*rows.get())[1]->get_Item(S("missing")); }), "System.ArgumentException");
    // A second fill appends rows under the same columns.
    EXPECT_EQ(adapter->Fill(table), 4);
    EXPECT_EQ(table->get_Rows()->Count(), 8);
}

TEST_F(SqliteDb, FailuresRaiseTheProvidersExceptions)
{
    struct Case
    {
        const char* what;
        std::function<void()> f;
        const char* raised;
    };
    auto closed = zaltro::New<SqliteConnection>(S(("Data Source=" + dir_ + "/other.db").c_str()));
    // SQLite creates a missing file but not missing directories, so Open has to fail. Constructing
    // the connection does not touch the path.
    auto unopenable = zaltro::New<SqliteConnection>(S(("Data Source=" + dir_ + "/no/such/dir/x.db").c_str()));
    // The first three cases fail in the constructor: the connection string is checked there,
    // before any Open.
    const Case cases[] = {
        {"no data source", [] { zaltro::New<SqliteConnection>(S("Version=3")); }, "System.ArgumentException"},
        {"not key=value", [] { zaltro::New<SqliteConnection>(S("garbage")); }, "System.ArgumentException"},
        {"null string", [] { zaltro::New<SqliteConnection>(Ref<String>()); }, "System.ArgumentNullException"},
        {"unopenable", [&] { unopenable->Open(); }, "Zaltro.Data.Sqlite.SqliteException"},
        {"query on unopened", [&] { closed->CreateCommand()->ExecuteNonQuery(); }, "System.InvalidOperationException"},
        {"syntax error", [&] { Cmd("SELEC 1")->ExecuteReader(); }, "Zaltro.Data.Sqlite.SqliteException"},
        {"missing table", [&] { Cmd("SELECT * FROM nothing")->ExecuteReader(); }, "Zaltro.Data.Sqlite.SqliteException"},
        {"negative timeout", [&] { Cmd("SELECT 1")->set_CommandTimeout(-1); }, "System.ArgumentException"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Raised(c.f), c.raised) << c.what;
    EXPECT_EQ(unopenable->get_State(), ConnectionState::Closed);

    // A failing statement in a batch stops it: the rows before it stay.
    Cmd("CREATE TABLE t(x INTEGER UNIQUE)")->ExecuteNonQuery();
    // No transaction is open, so the first INSERT is stored on its own. The second breaks the
    // UNIQUE rule and the third is not reached, hence a count of 1 and not 2.
    EXPECT_EQ(
        Raised(
            [&] {
                Cmd("INSERT INTO t VALUES (1); INSERT INTO t VALUES (1); INSERT INTO t VALUES (2)")->ExecuteNonQuery();
            }),
        "Zaltro.Data.Sqlite.SqliteException");
    EXPECT_EQ(zaltro::Unbox<int64_t>(Cmd("SELECT COUNT(*) FROM t")->ExecuteScalar()), 1);
    try
    {
        Cmd("INSERT INTO t VALUES (1)")->ExecuteNonQuery();
        ADD_FAILURE() << "the duplicate was accepted";
    }
    catch (const zaltro::ManagedException& e)
    {
        // SQLite's extended codes keep the primary code in the low byte: a UNIQUE violation is
        // 2067, or 0x813, and 0x13 is 19. The mask accepts either form.
        EXPECT_EQ(e.As<SqliteException>()->get_ErrorCode() & 0xFF, 19); // constraint
    }
}
