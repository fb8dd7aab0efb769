#pragma once
// The mesh module's start-up: the statically registered vertex formats are
// made once graphics start; calling it also links the mesh classes, which
// then join the object system.
void RegisterMeshesModule();
