#pragma once
// How the player settings hand their default cursor to the screen side: the
// screen side installs its routine once a graphics device exists; until then
// (and in a player without a cursor) a default cursor is simply not shown.
#include "engine/core/math/Vector2f.h"

class Object;

typedef void (*DefaultCursorInstaller)(Object* texture, const Vector2f& hotspot);
// Null removes the routine.
void SetDefaultCursorInstaller(DefaultCursorInstaller installer);
bool HasDefaultCursorInstaller();
// Hands the texture and hot spot to the installed routine, if any.
void InstallCursor(Object* texture, const Vector2f& hotspot);
