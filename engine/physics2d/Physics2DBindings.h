#pragma once
// Registers the "OrvexEngine.Physics2D" internal calls (also done at start-up
// by the module's registrar when the module is linked whole).
void RegisterPhysics2DInternalCalls();
