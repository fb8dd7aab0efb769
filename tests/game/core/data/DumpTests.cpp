// The game-data dumper prints a save slot and the master-data cache by field name.

#include <gtest/gtest.h>

#include "game/core/data/MasterDataManager.h"
#include "game/core/data/SaveSlot.h"
#include "tests/support/game/FakeEngine.h"
#include "tests/support/game/MasterFixture.h"
#include "tools/gamedatadump/GameDataDump.h"

using gametest::FakeEngine;

// Writes a real save0 and a real master.cache into one temporary folder, then dumps each file to
// text and searches it for known fields and values.
TEST(GameDataDump, SaveAndCache)
{
    FakeEngine::Reset();
    gametest::TempDir dir;
    FakeEngine::containerPath = FakeEngine::dataPath = FakeEngine::streamingAssetsPath = dir.Path();
    auto slot = zaltro::New<SaveSlot>(0);
    slot->record->money = 4321;
    slot->record->slotLabel = System::String::FromUtf8("Quill \"Q\"");
    // The changes to the record reach save0 only through this call, and the dumper reads the file.
    slot->Save();
    std::string out;
    ASSERT_TRUE(gamedatadump::DumpFile(dir / "save0", out));
    EXPECT_NE(out.find("SaveTableRecord {"), std::string::npos) << out.substr(0, 400);
    EXPECT_NE(out.find("  money = 4321\n"), std::string::npos);
    // Equal neighbours are folded into one value with a repeat count, here eight zeros.
    EXPECT_NE(out.find("intsA = System.Int32[8] [0 (x8)]"), std::string::npos);
    EXPECT_NE(out.find("slotLabel = \"Quill \\\"Q\\\"\""), std::string::npos);
    EXPECT_NE(out.find("intsB = System.Int32[6] [-1 (x6)]"), std::string::npos);

    std::string error;
    ASSERT_TRUE(masterdb::WriteDatabase(dir / "master.db", gametest::SmallMasterTables(), error)) << error;
    // Constructed only for its side effect: it builds the tables from master.db and writes
    // master.cache.
    zaltro::New<MasterDataManager>();
    out.clear();
    ASSERT_TRUE(gamedatadump::DumpFile(dir / "master.cache", out));
    EXPECT_NE(out.find("\"texts-369-b\""), std::string::npos);
    // Unfilled rows are counted, not listed: 1130 slots less 3 filled rows leave 1127.
    EXPECT_NE(out.find("(1127 empty)"), std::string::npos);

    out.clear();
    EXPECT_FALSE(gamedatadump::DumpFile(dir / "missing", out));
}
