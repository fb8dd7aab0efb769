#pragma once
// The seam of the menus (lists and windows): the one header of this room that the
// other rooms and the game scene include. It names what the room offers them;
// every other file of the room is its own.
//   UIManager: the window layer (GameState::uiManager): its window stack, menu bar and keys.
//   InventoryViews: the inventory and collection grids the workshops fill.
//   MenuScreen: the work slot's menu a tap on a slot opens.
//   EntryPickerWindow: the picker a building's character opens over the owned entries.

#include "game/menus/lists/InventoryViews.h"
#include "game/menus/windows/UIManager.h"
#include "game/menus/workshop/EntryPickerWindow.h"
#include "game/menus/workshop/MenuScreen.h"
