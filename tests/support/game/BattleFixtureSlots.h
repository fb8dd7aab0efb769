#pragma once
// The savegen slot the battle rules start from when a case needs a saved
// game: slot 0 at the story step given, 5000 money, and
//   member 1 "Ada", HP level 300, stats 60: weapons in both hands, kind 140
//     in hand A (attack 12 to 18, element 1 of power 3 to 5) and kind 141 in
//     hand B (attack 8 to 10, element 2 of power 1 to 2);
//   member 2 "Bo", HP 60, stats 10, no weapons, learned technique 2 and
//     trait 210 (no weight for a normal attack: he always acts by what he
//     learned);
//   member 3 "Cy", HP 120, stats 20, kind 140 in hand A, learned the lures
//     309 and 310 (enemy A's and enemy B's chances at the tenth position
//     rise by 20 each);
//   the four battle lanes' rows (level 1) with members 1, 2, 3 and 1 and the
//     consumables loaded: none on lane 0, 745 on lane 1 (745 chosen too, two
//     in stock), 703 on lane 2, 748 on lane 3;
//   areas 0, 29 and 32 to 39 open (their rows zero), the bestiary empty;
//   achievement flag 29 set, the bonus switch's record on the save's side
//     (the switch itself is the platform's state of that achievement, which
//     the game asks for when it starts).
#include <sstream>
#include <string>

#include "tests/support/game/BattleLaneSlots.h"

namespace gametest
{
inline std::string BattleFixtureSlots(int storyStep)
{
    std::ostringstream s;
    s << "{\"slots\": [{\"slot\": 0, \"slotLabel\": \"Fixtures\", \"money\": 5000, \"storyStep\": " << storyStep
      << ", \"achievementFlags\": [29], \"rows\": {";
    s << "\"state60\": {\"1\": "
      << BattleMemberRow("Ada", {300, 60, 60, 60, 60, 60}, {0, 0, 0, 0, 0, 0}, {999, 999, 999, 999, 999})
      << ", \"2\": " << BattleMemberRow("Bo", {60, 10, 10, 10, 10, 10}, {0, 0, 0, 0, 0, 0}, {2, 210, 999, 999, 999})
      << ", \"3\": " << BattleMemberRow("Cy", {120, 20, 20, 20, 20, 20}, {0, 0, 0, 0, 0, 0}, {309, 310, 999, 999, 999})
      << "}, ";
    // Equipment rows: member m's hand A is row 5 m, hand B 5 m + 1.
    s << "\"state290\": {\"5\": [\"140\", \"1\", \"0\", \"12\", \"18\", \"1\", \"3\", \"5\"], "
         "\"6\": [\"141\", \"1\", \"0\", \"8\", \"10\", \"2\", \"1\", \"2\"], "
         "\"15\": [\"140\", \"1\", \"0\", \"12\", \"18\", \"1\", \"3\", \"5\"]}, ";
    s << "\"state4\": {";
    const int members[4] = {1, 2, 3, 1};
    const char* loaded[4] = {"0", "745", "703", "748"};
    for (int i = 0; i < 4; ++i)
        s << (i ? ", " : "") << "\"" << i
          << "\": [\"1\", \"0\", \"0\", \"0\", \"1\", \"0\", \"0\", \"0\", \"0\", \"0\", \"" << members[i] << "\", \""
          << loaded[i] << "\", \"" << (i == 1 ? "745" : "0") << "\"]";
    s << "}, \"state40\": {";
    bool first = true;
    for (int a : {0, 29, 32, 33, 34, 35, 36, 37, 38, 39})
    {
        s << (first ? "" : ", ") << "\"" << a << "\": " << BattleLaneZeros(22);
        first = false;
    }
    s << "}, \"state300a\": {";
    for (int e = 0; e < 300; ++e)
        s << (e ? ", " : "") << "\"" << e << "\": " << BattleLaneZeros(4);
    s << "}, \"state300b\": {";
    for (int e = 0; e < 300; ++e)
        s << (e ? ", " : "") << "\"" << e << "\": " << BattleLaneZeros(60);
    s << "}}, \"ints\": {\"counts1002\": {\"745\": 2}}}]}";
    return s.str();
}
} // namespace gametest
