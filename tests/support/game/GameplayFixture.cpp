/*
 * Gives each test a fresh fake engine, a small master database on disk and an empty save, and
 * offers short ways to fill that save and to script random draws. SetUp builds the tables in
 * memory, lets a derived fixture change them through AddMasterRows, writes them to master.db and
 * only then makes the game's data objects. TearDown drops those objects and collects. SetMember
 * and SetEquipment write into the current save, so they are for use after SetUp.
 */
#include "tests/support/game/GameplayFixture.h"

#include "System/Number.h"
#include "zaltro/gc.h"

namespace gametest
{
namespace
{
// Item rows: entry 0 the driving stat, 1-4 names, 5-8 descriptions, 9 and 10
// the base values, 14 the base price, 16 the hold class.
std::vector<std::string> ItemRow(int id, int base9, int kind)
{
    std::string name = "Item" + std::to_string(id);
    // The id comes first, so entry k is cell k + 1. A row has 24 cells, as many as the columns
    // SetUp names; base9 lands in entry 9 and kind in entry 16.
    return {std::to_string(id),
            "1",
            name,
            name + "_fr",
            name + "_de",
            name + "_es",
            "d",
            "d",
            "d",
            "d",
            std::to_string(base9),
            "20",
            "0",
            "0",
            "0",
            "50",
            "30",
            std::to_string(kind),
            "",
            "",
            "",
            "",
            "",
            ""};
}
// Unit rows as the factory reads them: entry k of the row with its id is column k.
std::vector<std::string> UnitRow(int id, const std::vector<std::string>& traits)
{
    std::string name = "Mon" + std::to_string(id);
    std::vector<std::string> row = {std::to_string(id),
                                    name,
                                    name,
                                    name,
                                    name,
                                    "",
                                    "",
                                    "",
                                    "",
                                    "1",
                                    "2",
                                    "3",
                                    "9",
                                    "11",
                                    "4",
                                    "2",
                                    "7",
                                    "9",
                                    "60",
                                    "12",
                                    "8",
                                    "6",
                                    "5",
                                    "3"};
    // The traits take columns 24 to 28 and the closing "1.5" column 29, so exactly five have to be
    // passed, blanks included. Unit 250's "226" is thus in column 28.
    for (const std::string& t : traits)
        row.push_back(t);
    row.push_back("1.5");
    return row;
}
} // namespace

void GameplayFixture::SetUp()
{
    // The reset comes before the paths, which would otherwise be lost with the rest of the fake
    // engine's state.
    FakeEngine::Reset();
    FakeEngine::dataPath = dir_.Path();
    FakeEngine::streamingAssetsPath = dir_.Path();
    FakeEngine::containerPath = dir_.Path();
    std::vector<masterdb::Table> tables = SmallMasterTables();

    masterdb::Table* items = FindTable(tables, "items");
    items->columns = {"id"};
    for (int c = 0; c < 23; ++c)
        items->columns.push_back("c" + std::to_string(c));
    items->rows.clear();
    for (int id : {5, 130, 700, 820, 900, 910, 1129})
        items->rows.push_back(ItemRow(id, 10, 1));
    items->rows.push_back(ItemRow(131, 10, 2));
    items->rows.push_back(ItemRow(960, 12, 1));

    masterdb::Table* units = FindTable(tables, "units");
    units->columns = {"id"};
    for (int c = 0; c < 29; ++c)
        units->columns.push_back("c" + std::to_string(c));
    units->rows = {UnitRow(10, {"", "", "", "", ""}), UnitRow(178, {"301", "", "", "", ""}),
                   UnitRow(250, {"", "", "", "", "226"}), UnitRow(277, {"", "", "", "", ""})};

    masterdb::Table* words = FindTable(tables, "prefixes");
    words->columns = {"id", "w0", "w1", "w2", "w3", "r0", "r1", "r2", "r3"};
    words->rows.clear();
    for (int id = 0; id < 54; ++id)
    {
        // Word 12 in language 2 reads "G12L2" in the w columns and "R12L2" in the r columns, so a
        // text shows which form was used.
        std::vector<std::string> row = {std::to_string(id)};
        for (int k = 0; k < 4; ++k)
            row.push_back("G" + std::to_string(id) + "L" + std::to_string(k));
        for (int k = 0; k < 4; ++k)
            row.push_back("R" + std::to_string(id) + "L" + std::to_string(k));
        words->rows.push_back(row);
    }
    // The last chance to change the tables, as the next step writes them to disk.
    AddMasterRows(tables);
    std::string error;
    // A failed write ends SetUp here, before masterData and saveSlot are made.
    ASSERT_TRUE(masterdb::WriteDatabase(dir_ / "master.db", tables, error)) << error;
    // Comes before the assignments below, so that they stand on top of its starting values.
    GameState::InitStatics();
    GameState::languageIndex = 0;
    GameState::masterData = zaltro::New<MasterDataManager>();
    GameState::saveSlot = zaltro::New<SaveSlot>(0);
}

void GameplayFixture::TearDown()
{
    // Both are dropped before the collection, which could not free them while GameState still
    // points at them.
    GameState::masterData = nullptr;
    GameState::saveSlot = nullptr;
    // Finalisers run only when asked for (the player asks at its collections),
    // and until then the collector keeps what each finalisable object reaches:
    // the test's scene stays behind and every later collection marks it again.
    // A collection a test, with its finalisers run, leaves the next test only
    // what is still reachable.
    zaltro::Collect();
    zaltro::RunPendingFinalizers();
}

// Builds a row of 19 entries: the name, six levels each followed by "0", five techniques and a
// last "0". Fewer than six levels make at() throw. Missing techniques become 999 and those past
// the fifth are ignored: {4, 9} gives 4, 9, 999, 999, 999 in entries 13 to 17.
void GameplayFixture::SetMember(int member, const std::vector<int>& levels, const std::vector<int>& techniques)
{
    auto row = zaltro::New<SaveTableRecord::TextList>();
    row->Add(System::String::FromUtf8("Member" + std::to_string(member)));
    for (int k = 0; k < 6; ++k)
    {
        row->Add(System::Int32::ToString(levels.at(size_t(k))));
        row->Add(System::String::FromUtf8("0"));
    }
    for (int k = 0; k < 5; ++k)
        row->Add(System::Int32::ToString(k < int(techniques.size()) ? techniques[size_t(k)] : 999));
    row->Add(System::String::FromUtf8("0"));
    (*Save()->state60)[member] = row;
}

// Short rows are filled up with "0" to ten entries. Each member has five places in a row, so
// member 2, place 3 is 13; a place outside 0 to 4 would hit another member's.
void GameplayFixture::SetEquipment(int member, int place, const std::vector<int>& values)
{
    auto row = zaltro::New<SaveTableRecord::TextList>();
    for (int v : values)
        row->Add(System::Int32::ToString(v));
    while (row->Count() < 10)
        row->Add(System::String::FromUtf8("0"));
    (*Save()->state290)[member * 5 + place] = row;
}

// Replaces both lists, so draws left over from an earlier call are gone.
void GameplayFixture::Draw(std::initializer_list<int> ints, std::initializer_list<float> floats)
{
    FakeEngine::ints.assign(ints.begin(), ints.end());
    FakeEngine::floats.assign(floats.begin(), floats.end());
}
} // namespace gametest
