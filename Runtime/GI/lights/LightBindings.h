#pragma once
// The native side of the scripts' light calls: the colour, read and written.
void RegisterLightInternalCalls();
