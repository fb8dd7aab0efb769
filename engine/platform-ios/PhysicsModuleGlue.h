#pragma once
// Registers 3D physics with the player: its classes, its internal calls and
// the clocks its steps read.
void RegisterPhysicsModuleWithPlayer();
