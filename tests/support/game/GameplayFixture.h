#pragma once
// The game state the rules read: a small master database (items, units and
// name words written for the tests) and a new-game save slot whose rows the
// tests fill.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/GameState.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/SaveSlot.h"
#include "tests/support/ScannedFixture.h"
#include "tests/support/game/FakeEngine.h"
#include "tests/support/game/MasterFixture.h"

namespace gametest
{
// Its storage is scanned by the collector, so the managed references that
// suites keep in their fixtures hold their objects.
class GameplayFixture : public ::testing::Test, public testsupport::ScannedFixture
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Called with the master tables before they are written, for rows a suite adds.
    virtual void AddMasterRows(std::vector<masterdb::Table>&) {}

    SaveTableRecord* Save() { return GameState::saveSlot->record.get(); }
    // A member row: name, then (level, growth) for stats 0 to 5, five technique ids, open places.
    void SetMember(int member, const std::vector<int>& levels, const std::vector<int>& techniques = {});
    void SetEquipment(int member, int place, const std::vector<int>& values);
    // Draws the fake generator will answer, in order.
    void Draw(std::initializer_list<int> ints, std::initializer_list<float> floats = {});

    TempDir dir_;
};
} // namespace gametest
