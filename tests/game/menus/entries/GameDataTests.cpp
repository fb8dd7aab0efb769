// The game's own entry table (data/master/entries.csv as the master-data
// builder writes it): every entry evaluates and completes without a refusal
// on a record that holds enough of everything and has every member.

#include <gtest/gtest.h>

#include "System/Number.h"
#include "tests/support/BuildTreePath.h"
#include "tests/support/game/EntriesWorld.h"

namespace
{
using gametest::FakeEngine;

class GameEntries : public entriestest::EntriesWorld
{
protected:
    void AddMasterRows(std::vector<masterdb::Table>& tables) override
    {
        std::string error;
        tables.clear();
        ASSERT_TRUE(masterdb::ReadCsvFolder(std::string(ORVEX_SOURCE_DIR) + "/data/master", tables, error)) << error;
    }
};

TEST_F(GameEntries, EveryEntryEvaluatesAndCompletes)
{
    Save()->money = 1000000;
    for (int i = 0; i < Save()->counts1002->get_Length(); ++i)
        (*Save()->counts1002)[i] = 1000;
    for (int m = 0; m < 60; ++m)
        SetMember(m, {1, 1, 1, 1, 1, 1});
    int stories = 0;
    for (int id = 0; id < 309; ++id)
    {
        Ref<ListEntry> entry = zaltro::New<ListEntry>(id);
        EXPECT_NO_THROW(EntryListView::Evaluate(entry)) << id;
        Ref<SaveTableRecord::TextList> row = MasterDataManager::GetRowWithId(id, GameState::masterData->GetRows309());
        int tab = -1;
        EXPECT_TRUE(System::Int32::TryParse((*row)[15], tab) && tab >= 0 && tab < 5) << id;
        stories += System::String::IsNullOrEmpty((*row)[11]) ? 0 : 1;
        FakeEngine::log.clear();
        system->CompleteEntry(id);
        EXPECT_FALSE(FakeEngine::Logged("was not completed"))
            << id << ": " << (FakeEngine::log.empty() ? "" : FakeEngine::log.back().text);
        EXPECT_EQ((*Save()->counts350)[id], id == 0 ? (*Save()->counts350)[0] : 2) << id;
    }
    EXPECT_GT(stories, 3);
}
} // namespace
