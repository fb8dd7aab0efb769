#pragma once
#include <cstdint>
// The phone screen as the shell reports it: the system size and interface
// orientation of the engine view, the size scripts request, and the size the
// engine uses (the requested one when set, else the system one).

int GetScreenGlueWidth();
int GetScreenGlueHeight();
// Current interface orientation after correction to the shape (0 = not known).
int GetScreenGlueOrientation();
// Scripts' resolution request; 0 or less clears it.
void SetScreenGlueRequestedSize(int width, int height);
// Forgets every reported and requested value (between tests).
void ResetScreenGlue();

// The orientations the screen may turn to on its own: bit n-1 for orientation n.
void SetScreenGlueAutorotationMask(uint32_t mask);
uint32_t GetScreenGlueAutorotationMask();
// A script's (or the settings') orientation request: 1..4, or 5 for
// auto-rotation. Pending until the shell applies it.
void QueueScreenGlueOrientationChange(int orientation);
bool HasScreenGlueOrientationRequest();
int GetScreenGlueRequestedOrientation();

// Build-settings graphics-API codes (8, 11, 16) to the shell's rendering-API
// codes (2, 3, 4) in order, taking at most `capacity` entries of the list;
// unknown codes still use up an entry. Nothing mapped gives the single code 2.
int ListAllowedRenderingApis(const int32_t* graphicsApis, int graphicsApiCount, int capacity, int* outCodes);

// Orientation corrected to the shape of (width, height): a wide screen
// cannot be portrait, a tall one cannot be landscape.
int CorrectOrientationToShape(int width, int height, int orientation);
