#pragma once
// The engine as the game's behaviours meet it after the player's start-up,
// for the game's in-process suites: the engine's classes, the texture, audio,
// animation, camera, material, canvas and text modules with their internal
// calls, and the managed runtime with the engine's assemblies, the game's
// and the suite's own. Each suite then registers the stand-ins of the
// services it scripts.

#include <initializer_list>

namespace gametest
{
// False when the managed runtime does not start.
bool StartGameEngine(std::initializer_list<const char*> suiteAssemblies);
// Destroys what the tests left, then stops the runtime and the modules.
void StopGameEngine();
} // namespace gametest
