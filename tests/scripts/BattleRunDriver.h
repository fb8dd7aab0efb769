#pragma once
// The battle runs' test driver, for the game bundle's end-to-end runs only:
// at the press of its key (so a test knows the tick) it opens the battle view and, for
// every lane given an area, stores the lane's member on its work slot and
// the area on its battle controller, places the lane's figure on the slot
// for that member, and calls the controller's set-up, as the slot's start
// sequence would. Every frame after that it prints, when
// they change:
//   "battle trace ..."  each lane's message line and position and the run's
//                       ending flags (two runs print them alike: the driver
//                       seeds the scripts' random numbers again when it starts);
//   "battle view ..."   each lane's two HP gauges (shown or not, colour band,
//                       length), its banner, result label and status line;
//   "battle result ..." the result panel: open or closed, its member, level
//                       texts and colours, level-up labels and marks, loot
//                       heading, loot icons (item id and place) with the stock
//                       of each icon's item, and, once the gauges have come to
//                       rest, their fills;
//   "battle money ..."  the money, each lane's consumable cells and the stock
//                       of the item its second cell names.
// It also posts to the input script's board (platform/core/ScriptBoard.h):
// "battle driver" = "ready" once the game scene is up, "lane N" = running,
// cleared, defeated or returned, "gauge N" = lane N's player gauge as the
// view line gives it, and "result" = closed, open or rest, so the scripts
// tap when the state they need is there.
//
// Its key "u" unlocks one achievement, so a screen run takes the pop-up
// over the screen it opens on (the result panel).
//
// Its key "o" steps through a check of the lanes' loot rows by pictures:
// the first press stops the game's clock, the second hides every lane's
// loot icons, the third shows them again, the fourth starts the clock.
// Pictures taken between the presses show the icons where the ones taken
// while they were hidden agree with each other and differ from the ones
// before and after, which agree too (the few effects that move without
// the clock change between one of these pairs).
#include "System/Collections/Generic/List.h"
#include "core/objects/Component.h"
#include "zaltro/array.h"
#include "zaltro/string.h"

namespace SampleScripts
{
class BattleRunDriver : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(BattleRunDriver)
public:
    // Per lane: the area, -1 for none, and the member the save places there.
    Ref<zaltro::Array<int32_t>> areas;
    Ref<zaltro::Array<int32_t>> members;
    int32_t startKey; // the key code that starts the runs
    int32_t seed;     // the scripts' random numbers start again from it then
    bool started;
    bool ready;
    int32_t frame;
    // The last printed line of each kind: the lanes' traces (0 to 3), their
    // views (4 to 7), the result panel (8) and the money (9).
    Ref<zaltro::Array<Ref<System::String>>> lastLines;
    int32_t lootStep;    // the presses of the loot check's key so far, 0 to 3
    float heldTimeScale; // the clock's speed before the check stopped it

    void Start();
    void Update();

private:
    void StartRuns();
    void StepLootCheck();
    void TraceLanes();
    void TraceViews();
    void TraceResult();
    void TraceMoney();
    // Prints `line` under `kind` when it differs from the last one of slot `index`.
    void Print(int32_t index, const char* kind, const std::string& line);
};
} // namespace SampleScripts
