#pragma once
// The mesh module's start-up: the Mesh class joins the object system, and
// the statically registered vertex formats are made once graphics start.
void RegisterMeshesModule();
