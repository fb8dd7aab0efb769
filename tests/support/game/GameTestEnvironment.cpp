// The game's start-up, game system, achievement and facade behaviours run
// here as the player runs them after start-up: the managed runtime with the
// engine's classes, the sprite, canvas, text, audio and animation modules and
// the game's assembly. The clock is the suite's own (GameWorld drives it
// frame by frame); the stand-ins of GameWorld answer the engine services.

#include <gtest/gtest.h>

#include "tests/support/game/GameEngineSetup.h"
#include "tests/support/game/GameWorld.h"

namespace
{
class GameTestEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(gametest::StartGameEngine({"GameTests.dll"}));
        // The data layer's fake registers its calls once; the world's own
        // answers replace those of the same names before any is resolved.
        gametest::FakeEngine::Reset();
        gameworld::RegisterStandIns();
    }
    void TearDown() override { gametest::StopGameEngine(); }
};
[[maybe_unused]] testing::Environment* const s_Env = testing::AddGlobalTestEnvironment(new GameTestEnvironment);
} // namespace
