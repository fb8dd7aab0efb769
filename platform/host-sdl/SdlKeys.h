#pragma once
// SDL's key symbols in the engine's key codes (platform/host/KeyInput.h).
#include <SDL_keycode.h>

namespace plat::host
{
// 0 for keys the engine has no code for.
int KeyCodeForSdl(SDL_Keycode sym);
} // namespace plat::host
