#pragma once
// The phone screen as the shell reports it: the system size and interface
// orientation of the engine view, the size and orientation scripts request,
// the size the engine uses (the requested one when set, else the system
// one), and the engine's table of connected displays.
#include <cstdint>

namespace plat::ui
{
class Screen;
}

int GetScreenGlueWidth();
int GetScreenGlueHeight();
// Current interface orientation after correction to the shape (0 = not known).
int GetScreenGlueOrientation();
// Scripts' resolution request, normalised to the pending (else current)
// orientation; 0 or less in either value means none.
void SetScreenGlueRequestedSize(int width, int height);
// Forgets every reported and requested value and the display table (between tests).
void ResetScreenGlue();

// A script's (or the settings') orientation request: 1..4, or 5 for
// auto-rotation. Pending until the shell applies it.
void QueueScreenGlueOrientationChange(int orientation);

// Build-settings graphics-API codes (8, 11, 16) to the shell's rendering-API
// codes (2, 3, 4) in order, taking at most `capacity` entries of the list;
// unknown codes still use up an entry. Nothing mapped gives the single code 2.
int ListAllowedRenderingApis(const int32_t* graphicsApis, int graphicsApiCount, int capacity, int* outCodes);

// Orientation corrected to the shape of (width, height): a wide screen
// cannot be portrait, a tall one cannot be landscape.
int CorrectOrientationToShape(int width, int height, int orientation);

// ---- display table
constexpr int kMaxDisplayRecords = 8;
// How many records are in use (free slots among them included).
int GetDisplayRecordCount();
// The display handles of the used records as the last display list left them
// (null for a free slot); what the managed display list is rebuilt from.
int GetDisplayHandles(plat::ui::Screen** out, int capacity);

// Installs the screen manager's hooks into the shell (auto-rotation
// permission changes, other displays' sizes).
void InstallScreenGlueHooks();
