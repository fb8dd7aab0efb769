#pragma once
// Player start-up: the engine comes up in the order the platform glue asks for
// it. Every entry point that can fail answers false after printing one console
// line; the glue prints its own fixed message and ends the process.
//
//   PlayerEarlyInitialize         once, before anything else of the engine
//   PlayerInitEngineNoGraphics    when the application has launched
//   PlayerInitEngineGraphics      once the graphics device exists
//   BeginFirstSceneLoad           the first scene of the build ("level0")
#include "engine/core/strings/CoreString.h"

class AsyncOperation;
class Object;

// Records the main thread, creates the scratch allocator, the virtual file
// system with its local handler and runs the registered run-time
// initialisations. Later calls return at once until PlayerFinalCleanup.
void PlayerEarlyInitialize();
bool IsPlayerEarlyInitialized();

// Data path is "<bundle>/Data", application path the bundle. False when
// "globalgamemanagers" is missing, the running scripting runtime refused the
// scripts' metadata file, or the settings managers cannot be loaded.
bool PlayerInitEngineNoGraphics(const core::string& dataPath, const core::string& applicationPath);
bool InitializeEngineNoGraphics();

// False when the remaining global managers cannot be loaded.
bool PlayerInitEngineGraphics();
bool InitializeEngineGraphics();
bool CleanupEngineGraphics();
bool IsEngineGraphicsInitialized();

// Asynchronous: a load operation the caller owns one reference of (null while
// no scene manager can load scenes); synchronous: null once the scene is in.
AsyncOperation* BeginFirstSceneLoad(bool asynchronous);
AsyncOperation* LoadFirstBuildScene(bool asynchronous);

// After every completed single-mode scene load, the first one included.
void PlayerAfterSceneLoaded();

// The run-time initialise-on-load manager (manager-table entry 18) or null.
Object* GetRuntimeInitializeOnLoadManager();

// Whether "ORVEX_GIVE_CHANCE_TO_ATTACH_DEBUGGER" was set at start-up (only
// recorded: nothing waits for a debugger).
bool WasDebuggerAttachRequested();

// Clears the early-initialised and graphics-initialised flags (the final
// clean-up does this, so a later start-up runs again).
void ClearPlayerStartupFlags();
