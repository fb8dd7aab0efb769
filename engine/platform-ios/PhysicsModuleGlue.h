#pragma once
// Registers 3D physics with the player: its classes, its internal calls and
// the clocks its steps read.
void RegisterPhysicsModuleWithPlayer();

// The clocks of the physics steps over the time manager and the player loop
// (part of the above; alone for tests).
void InstallPhysicsClocks();
