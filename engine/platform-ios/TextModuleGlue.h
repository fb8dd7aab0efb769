#pragma once
// Starts the text module with the player: fonts stamp glyphs with the player's frame count.
void RegisterTextModuleWithPlayer();
