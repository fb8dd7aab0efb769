#pragma once
// The seam of the yard (the field, its workshops, workers and visitors): the one header of this room that the
// other rooms and the game scene include. It names what the room offers them;
// every other file of the room is its own.
//   SlotGridController: the work slots and their job queues.
//   FieldObjectSpawner: what stands on the field, rebuilt from the save tables.
//   FieldDragController: the carried worker.
//   Customers: the visitors a sale sends.
//   CharacterSpriteAnimator: the buildings' characters.

#include "game/yard/CharacterSpriteAnimator.h"
#include "game/yard/Customers.h"
#include "game/yard/FieldDragController.h"
#include "game/yard/FieldObjectSpawner.h"
#include "game/yard/SlotGridController.h"
