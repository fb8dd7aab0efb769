#pragma once
// Routes every block of the 2D solver through the engine's memory manager
// under the label "Physics2D".
void InstallPhysics2DSolverAllocator();
// Puts the solver back on the process heap (used when the module shuts down).
void RemovePhysics2DSolverAllocator();
