#pragma once
// The battle runs' test driver, for the game bundle's end-to-end runs only:
// at the press of its key (so a test knows the tick) it opens the battle view and, for
// every lane given an area, stores the lane's member on its work slot and
// the area on its battle controller and calls the controller's set-up, as
// the slot's start sequence would. Every frame after that it prints each
// lane's message line and position when they change, and the run's ending
// flags, as one trace line ("battle trace ..."), which two runs print alike:
// the driver seeds the scripts' random numbers again when it starts. It reaches the game's behaviours by their names
// (the game's assembly is not linked into the test scripts).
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
    int32_t frame;
    Ref<zaltro::Array<Ref<System::String>>> lastLines;

    void Start();
    void Update();

private:
    void StartRuns();
    void TraceLanes();
};
} // namespace SampleScripts
