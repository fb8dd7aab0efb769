#pragma once
// The player's side of the application life cycle that the platform glue
// drives: pause state, focus, low memory and the shut-down of the engine.
//
// Pause state: 0 running, 2 paused by the application (1 is a further state
// nobody requests).

void SetPlayerPauseState(int newState, bool notify);
int GetPlayerPauseState();

// "OnApplicationFocus" to every active game object once the build settings
// are loaded.
void SendApplicationFocus(bool focused);

// The engine-event list lowMemory (scripts hear it once the scripting bridge
// is in).
void HandleLowMemory();

// Shuts the engine down in the reverse order of start-up. True when it did.
bool ShutdownPlayerEngine(bool force);
void ShutdownEngine();

// Last call of the process's player life: clears the early-initialised flag.
void PlayerFinalCleanup();
