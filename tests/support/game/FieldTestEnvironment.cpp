// The field's behaviours run here as the player runs them after start-up:
// the managed runtime with the engine's classes, the sprite, canvas, text and
// audio modules and the game's assembly. The engine clock is the suite's own
// (FieldFixture drives it frame by frame), and the fake of the game's engine
// services answers the data folders, preferences and the random generator.

#include <gtest/gtest.h>

#include "tests/support/game/FieldFixture.h"
#include "tests/support/game/GameEngineSetup.h"

namespace
{
class FieldTestEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(gametest::StartGameEngine({"GameFieldTests.dll"}));
        fieldtest::RegisterStandIns();
    }
    void TearDown() override { gametest::StopGameEngine(); }
};
[[maybe_unused]] testing::Environment* const s_Env = testing::AddGlobalTestEnvironment(new FieldTestEnvironment);
} // namespace
