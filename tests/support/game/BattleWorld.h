#pragma once
// The battle view for the run tests: the game scene of the game test
// environment plus the battle panel's four lanes (stage root, pop-up parent,
// message line, status label and outlined graphic, two gauges, loot and
// background anchors, banners), four battle work slots each with a figure,
// a SlotGridController and a BattleController, and the asset lists a run
// spawns from (tagged enemy and point prefabs, tiles, horizons, markers).
// Master rows: areas 0, 29, 31, 32, 35 and 39, enemies 7, 10, 74, 107,
// named statuses, hazards, traits and loot items.

#include <string>
#include <vector>

#include "game/battle/BattleController.h"
#include "game/battle/view/BattleSlotPanel.h"
#include "game/yard/SlotGridController.h"
#include "tests/support/game/GameWorld.h"

class ItemGetEffect;

namespace battleworld
{
using gameworld::S;
using gameworld::U;

struct Lane
{
    Ref<OrvexEngine::GameObject> slotObject, figure, stage, popupParent, lootAnchor, backgroundAnchor;
    Ref<OrvexEngine::GameObject> playerBar, enemyBar, cleared, defeat, idleWord;
    Ref<SlotGridController> grid;
    Ref<BattleController> controller;
};

class BattleWorld : public gameworld::GameWorld
{
protected:
    void SetUp() override;
    void TearDown() override;
    void AddMasterRows(std::vector<masterdb::Table>& tables) override;

    // An area row: enemies 5-9, items 10-23, special ids and chances, point prefabs.
    static std::vector<std::string> AreaRow(int id, std::vector<int> enemies, int idA, int idB, int chanceA,
                                            int chanceB);
    // Member m on lane i in area a: the slot's worker and the controller's area.
    void PlaceMember(int lane, int member, int area);
    // A member whose stats and learned ids are given (hp = stat 0).
    void Member(int member, std::vector<int> stats, std::vector<int> learned = {});
    // Runs the lane's set-up as the slot's start sequence does.
    void StartRun(int lane);
    // The lane's dispatch work animation as the scene has it: the figure
    // walks off and its companion goes back when the slot's work stops.
    Ref<ItemGetEffect> AddWorkAnimation(int lane);

    std::string Message(int lane);
    // Game objects alive now (destroyed ones are gone after a frame).
    static int LiveObjects();
    static void Tag(const Ref<OrvexEngine::GameObject>& go, const char* tag);

    Ref<BattleSlotPanel> panel;
    Lane lanes[4];
    std::vector<int> objectsBefore_;
};
} // namespace battleworld
