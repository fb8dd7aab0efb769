#pragma once
// The internal calls whose native side reads the player's managers: time,
// the application's paths and play state, the screen, the frame's input and
// the Resources folder. Registered before the managed runtime starts.

void RegisterPlayerScriptBindings();
