// The master-database builder: CSV parsing, line-numbered errors, and the
// same bytes from the same tables.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <algorithm>

#include "tests/support/BuildTreePath.h"
#include "tools/masterdb/MasterDatabase.h"

namespace
{
// Two tests feed literal strings to the CSV parser; the other two load the real tables from the
// source tree, one writing them out twice to compare files, the other checking their contents. The
// tests share no state, so they can run in any order. Within a test, setup steps use ASSERT so
// that a failure stops it before later steps use unfilled tables. The helper here reads in binary
// mode so the comparison sees the exact bytes.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(MasterDatabaseBuilder, ParsesQuotedFields)
{
    masterdb::Table t;
    std::string error;
    // Inside quotes a doubled quote becomes one and a newline stays in the field. Rows may end in
    // CRLF or LF, and the final newline adds no third row.
    ASSERT_TRUE(masterdb::ParseCsv("id,text,n\n1,\"a, \"\"quoted\"\"\nline\",5\r\n2,,\n", t, error)) << error;
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0][1], "a, \"quoted\"\nline");
    EXPECT_EQ(t.rows[1], (std::vector<std::string>{"2", "", ""}));
}

TEST(MasterDatabaseBuilder, MalformedCsvNamesTheLine)
{
    const std::pair<const char*, const char*> cases[] = {
        {"id,a\n1,x\n2,y,z\n", "line 3: 3 fields where the header has 2"},
        {"id,a\n1,\"open\n", "line 2: unterminated quote"},
        {"", "line 1: no header"},
    };
    for (auto [text, message] : cases)
    {
        masterdb::Table t;
        std::string error;
        EXPECT_FALSE(masterdb::ParseCsv(text, t, error));
        EXPECT_EQ(error, message);
    }
}

TEST(MasterDatabaseBuilder, SameTablesSameBytes)
{
    // mkdtemp overwrites the X's in place, so this must be a writable array, copied only after the
    // call.
    char pattern[] = "/tmp/orvex-masterdb-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    std::string dir = pattern;
    std::vector<masterdb::Table> tables;
    std::string error;
    ASSERT_TRUE(masterdb::ReadCsvFolder(std::string(ORVEX_SOURCE_DIR) + "/data/master", tables, error)) << error;
    ASSERT_TRUE(masterdb::WriteDatabase(dir + "/a.db", tables, error)) << error;
    // Reversing the tables shows that the output does not depend on the order they are passed in.
    std::reverse(tables.begin(), tables.end());
    ASSERT_TRUE(masterdb::WriteDatabase(dir + "/b.db", tables, error)) << error;
    EXPECT_EQ(ReadAll(dir + "/a.db"), ReadAll(dir + "/b.db"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/a.db.tmp"));
    std::filesystem::remove_all(dir);
}
// The shipped tables (kept equal to the generator's output by its own
// check): the battle consumables are field-plot kinds, and the weapon
// techniques carry names of their own rather than a numbered word.
TEST(MasterDatabaseBuilder, ConsumablesAreFieldKindsAndTechniquesHaveNames)
{
    std::vector<masterdb::Table> tables;
    std::string error;
    ASSERT_TRUE(masterdb::ReadCsvFolder(std::string(ORVEX_SOURCE_DIR) + "/data/master", tables, error)) << error;
    // The result points into tables, so that vector must not change while it is in use; an absent
    // name gives null.
    auto find = [&](const std::string& name) -> const masterdb::Table*
    {
        for (const masterdb::Table& t : tables)
            if (t.name == name)
                return &t;
        return nullptr;
    };
    const masterdb::Table* items = find("items");
    const masterdb::Table* traits = find("traits");
    ASSERT_NE(items, nullptr);
    ASSERT_NE(traits, nullptr);
    int consumables = 0;
    for (const auto& row : items->rows)
    {
        const int id = std::stoi(row.at(0));
        if (id < 701 || id > 748)
            continue;
        ++consumables;
        EXPECT_EQ(row.at(1), "0") << "item " << id;
    }
    // Ids 701 to 748 inclusive make 48; without this count, missing rows would pass unnoticed.
    EXPECT_EQ(consumables, 48);
    int techniques = 0;
    for (const auto& row : traits->rows)
    {
        const int id = std::stoi(row.at(0));
        if (id > 36)
            continue;
        ++techniques;
        const std::string& number = row.at(0);
        for (int k = 1; k <= 4; ++k)
        {
            const std::string& name = row.at(size_t(k));
            EXPECT_FALSE(name.empty()) << "technique " << id;
            // Rejects a name ending in its own id: for id 12, "Slash 12" fails. The size test
            // comes first so the unsigned subtraction cannot wrap on a shorter name.
            EXPECT_FALSE(name.size() >= number.size() &&
                         name.compare(name.size() - number.size(), number.size(), number) == 0)
                << "technique " << id << ": " << name;
        }
    }
    EXPECT_EQ(techniques, 37);
}
} // namespace
