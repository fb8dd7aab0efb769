#pragma once
// The lighting module's start: registers the Light and RenderSettings
// classes (whose class set-up creates the global light list), lighting's
// culling step of the cameras, and the scripts' light calls.
void RegisterGIModule();
