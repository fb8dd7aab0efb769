#pragma once
// Starts the 2D physics module inside the player: its classes, its start-up
// and shut-down, its script calls, and the clocks its fixed step and its
// interpolation read of the player's time manager.
void RegisterPhysics2DModuleWithPlayer();
