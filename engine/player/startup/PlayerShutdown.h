#pragma once
// The player's side of the application life cycle that the platform glue
// drives: pause state, focus, low memory, the cancellable quit and the
// shut-down of the engine.
//
// Pause state: 0 running, 2 paused by the application (1 is a further state
// nobody requests).

void SetPlayerPauseState(int newState, bool notify);
int GetPlayerPauseState();

// "OnApplicationFocus" to every active game object once the build settings
// are loaded.
void SendApplicationFocus(bool focused);

// The engine-event list lowMemory, then the scripts' Application.CallLowMemory
// when the scripts are loaded.
void HandleLowMemory();

// Sets both quit flags and sends "OnApplicationQuit"; a script that cancels
// the quit from there clears them. Answers false when the quit was cancelled
// (and force is false); otherwise stops what runs on its own (loading) and
// answers true. Once it answered true, later calls answer true at once
// without a second message (until PlayerFinalCleanup).
bool PlayerRequestQuit(bool force);

// Shuts the engine down: holds the pause state at 2 while the quit is
// decided, back to 0 when it was cancelled (answers false then).
bool ShutdownPlayerEngine(bool force);
void ShutdownEngine();
// Every object goes: scene roots with their hierarchies first, then the rest
// that is not a manager, then the managers from the last table entry down,
// the player settings last.
void DestroyAllObjects();

// Last call of the process's player life: registered clean-ups in reverse
// registration order, the file system, then the early-initialised flag.
void PlayerFinalCleanup();

// What the platform layer adds to the shut-down: its preferences are written
// before the modules go, its touch tracker stops after the engine.
struct PlayerShutdownHooks
{
    void (*syncPreferences)() = nullptr;
    void (*touchTrackerShutdown)() = nullptr;
};
void SetPlayerShutdownHooks(const PlayerShutdownHooks& hooks);
