#pragma once
// The seam of the battle (dispatch lanes, runs and results): the one header of this room that the
// other rooms and the game scene include. It names what the room offers them;
// every other file of the room is its own.
//   BattleController: the run of one dispatch lane.
//   BattleSlotPanel: the battle view's four lanes.
//   BattleResultPanel: the panel that closes a lane's run.

#include "game/battle/BattleController.h"
#include "game/battle/view/BattleResultPanel.h"
#include "game/battle/view/BattleSlotPanel.h"
