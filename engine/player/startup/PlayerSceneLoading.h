#pragma once
// How the player core plugs into scene loading: the build settings' scene
// list answers the scene manager's lookups, the preload queue integrates
// finished loads in its frame step, and a finished single or first-scene load
// runs the player's after-load routine and restarts the level time.
//
// Installed by engine start-up once the default frame steps are in; removed
// again at engine shut-down.
void InstallPlayerSceneLoading();
void RemovePlayerSceneLoading();

// Quit: the preload thread stops after its queue and the scenes that were
// still loading are let go. Shut-down then destroys the queue.
void StopPlayerSceneLoading();
