#pragma once
// The seam of the title (start-up, title, slots, new game, settings): the one header of this room that the
// other rooms and the game scene include. It names what the room offers them;
// every other file of the room is its own.
//   SettingsManager: the title's menu, whose master data the language labels read on the title.

#include "game/title/SettingsManager.h"
