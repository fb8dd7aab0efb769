#pragma once
// Starts the immediate-mode GUI module with the player: it reads the
// player's GUI event queue, input manager and screen manager through its
// host services.
void RegisterIMGUIModuleWithPlayer();
