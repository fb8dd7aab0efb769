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
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(MasterDatabaseBuilder, ParsesQuotedFields)
{
    masterdb::Table t;
    std::string error;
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
    char pattern[] = "/tmp/orvex-masterdb-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    std::string dir = pattern;
    std::vector<masterdb::Table> tables;
    std::string error;
    ASSERT_TRUE(masterdb::ReadCsvFolder(std::string(ORVEX_SOURCE_DIR) + "/data/master", tables, error)) << error;
    ASSERT_TRUE(masterdb::WriteDatabase(dir + "/a.db", tables, error)) << error;
    std::reverse(tables.begin(), tables.end());
    ASSERT_TRUE(masterdb::WriteDatabase(dir + "/b.db", tables, error)) << error;
    EXPECT_EQ(ReadAll(dir + "/a.db"), ReadAll(dir + "/b.db"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/a.db.tmp"));
    std::filesystem::remove_all(dir);
}
} // namespace
