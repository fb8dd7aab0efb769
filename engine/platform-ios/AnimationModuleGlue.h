#pragma once
// Starts the animation module inside the player: its classes, its start-up
// and shut-down, and the services its director reads of the player (the time
// manager's clocks, the play-mode and rendering conditions, the device state).
void RegisterAnimationModuleWithPlayer();
