#pragma once
// Starts the particle module inside the player: its classes and the clocks
// its update reads of the player's time manager.
void RegisterParticlesModuleWithPlayer();
