// The lists, the shop and the member screens run here over the same engine
// modules and stand-ins as the field's behaviours.

#include <gtest/gtest.h>

#include "tests/support/game/FieldFixture.h"
#include "tests/support/game/GameEngineSetup.h"

namespace
{
class ListsTestEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(gametest::StartGameEngine({"GameFieldTests.dll", "GameListsTests.dll"}));
        fieldtest::RegisterStandIns();
    }
    void TearDown() override { gametest::StopGameEngine(); }
};
[[maybe_unused]] testing::Environment* const s_Env = testing::AddGlobalTestEnvironment(new ListsTestEnvironment);
} // namespace
