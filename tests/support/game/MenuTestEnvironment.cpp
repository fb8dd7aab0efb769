// The menus run here as in the field's test world: the managed runtime with
// the engine's classes, the sprite, canvas, text and audio modules and the
// game's assembly, on the suite's own clock.

#include <gtest/gtest.h>

#include "tests/support/game/FieldFixture.h"
#include "tests/support/game/GameEngineSetup.h"

namespace
{
class MenuTestEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(gametest::StartGameEngine({"GameTests.dll", "GameFieldTests.dll"}));
        fieldtest::RegisterStandIns();
    }
    void TearDown() override { gametest::StopGameEngine(); }
};
[[maybe_unused]] testing::Environment* const s_Env = testing::AddGlobalTestEnvironment(new MenuTestEnvironment);
} // namespace
