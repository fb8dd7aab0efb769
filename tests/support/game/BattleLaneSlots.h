#pragma once
// The savegen slots the battle lanes' runs through the player start on.
// BattleLaneSlots (the battle run test, the battle save run and the battle
// benchmark): members 1 (strong, two weapons), 2 (weak), 3 (one weapon) and
// 4 on the battle lanes 0 to 3 (their work slots' level 1), areas 0, 1, 4,
// 29 and 32 to 39 open, the bestiary and the per-member counters empty, 5000
// money, past the guided start. BattleFinishSlots (below): members made for
// lanes that finish: one cleared, two defeated, one in a long fight.
#include <sstream>
#include <string>

namespace gametest
{
inline std::string BattleLaneMember(const std::string& name, int hp, int stat)
{
    std::string row = "[\"" + name + "\"";
    for (int k = 0; k < 6; ++k)
        row += ", \"" + std::to_string(k == 0 ? hp : stat) + "\", \"0\"";
    return row + ", \"999\", \"999\", \"999\", \"999\", \"999\", \"2\"]";
}

inline std::string BattleLaneZeros(int count)
{
    std::string row = "[";
    for (int i = 0; i < count; ++i)
        row += std::string(i ? ", " : "") + "\"0\"";
    return row + "]";
}

inline std::string BattleLaneSlots()
{
    std::ostringstream s;
    s << "{\"slots\": [{\"slot\": 0, \"slotLabel\": \"Lanes\", \"money\": 5000, \"storyStep\": 50, \"rows\": {";
    s << "\"state60\": {\"1\": " << BattleLaneMember("Ada", 300, 60) << ", \"2\": " << BattleLaneMember("Bo", 6, 1)
      << ", \"3\": " << BattleLaneMember("Cy", 120, 20) << ", \"4\": " << BattleLaneMember("Di", 150, 30) << "}, ";
    s << "\"state290\": {\"5\": [\"140\", \"1\", \"0\", \"12\", \"18\", \"1\", \"3\", \"5\"], "
         "\"6\": [\"305\", \"1\", \"0\", \"8\", \"10\", \"0\", \"0\", \"0\"], "
         "\"15\": [\"150\", \"1\", \"0\", \"6\", \"9\", \"0\", \"0\", \"0\"]}, ";
    s << "\"state4\": {";
    for (int i = 0; i < 4; ++i)
        s << (i ? ", " : "") << "\"" << i
          << "\": [\"1\", \"0\", \"0\", \"0\", \"1\", \"0\", \"0\", \"0\", \"0\", \"0\", \"" << i + 1
          << "\", \"0\", \"0\"]";
    s << "}, \"state40\": {";
    bool first = true;
    for (int a : {0, 1, 4, 29, 32, 33, 34, 35, 36, 37, 38, 39})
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
    s << "}}}]}";
    return s.str();
}

// A member row: name, then level and experience of the six stats, the five
// learned ids and the row's last cell.
inline std::string BattleMemberRow(const std::string& name, const int (&levels)[6], const int (&experience)[6],
                                   const int (&learned)[5])
{
    std::string row = "[\"" + name + "\"";
    for (int k = 0; k < 6; ++k)
        row += ", \"" + std::to_string(levels[k]) + "\", \"" + std::to_string(experience[k]) + "\"";
    for (int id : learned)
        row += ", \"" + std::to_string(id) + "\"";
    return row + ", \"2\"]";
}

// The savegen slot the finishing lanes' run starts on (the driver's key "j":
// lanes 0 to 3 run areas 0, 1, 32 and 4 with members 1, 4, 3 and 2):
//   member 1 "Ada", HP level 300, stats 60, a blade and an axe in her hands,
//     learned 351 (stat 1 is held), experience 9, 0, 9, 0, 12 and 3 in her
//     stats 0 and 2 to 5; her lane (0) has the consumable 738 loaded and
//     745 chosen, with two 745 in stock;
//   members 4 "Di" (HP 100, stats 30), 3 "Cy" (HP 200, stats 40) and 2 "Bo"
//     (HP 60, stats 10), no weapons, stat 2 at level 100, learned 266 (a
//     defeat teaches 10 points) and an axe (381, a late one of its group) in
//     their first guard place, which gives stat 2 its bonus 3 squared per
//     point;
// all work slots at level 1, areas 0, 1, 4, 29 and 32 to 39 open, 5000
// money, past the guided start.
inline std::string BattleFinishSlots()
{
    const std::string axe = "[\"381\", \"1\", \"0\", \"0\", \"0\", \"0\", \"0\", \"0\"]";
    std::ostringstream s;
    s << "{\"slots\": [{\"slot\": 0, \"slotLabel\": \"Lanes\", \"money\": 5000, \"storyStep\": 50, \"rows\": {";
    s << "\"state60\": {\"1\": "
      << BattleMemberRow("Ada", {300, 60, 60, 60, 60, 60}, {9, 0, 9, 0, 12, 3}, {351, 999, 999, 999, 999})
      << ", \"4\": " << BattleMemberRow("Di", {100, 30, 100, 30, 30, 30}, {0, 0, 0, 0, 0, 0}, {266, 999, 999, 999, 999})
      << ", \"3\": " << BattleMemberRow("Cy", {200, 40, 100, 40, 40, 40}, {0, 0, 0, 0, 0, 0}, {266, 999, 999, 999, 999})
      << ", \"2\": " << BattleMemberRow("Bo", {60, 10, 100, 10, 10, 10}, {0, 0, 0, 0, 0, 0}, {266, 999, 999, 999, 999})
      << "}, ";
    s << "\"state290\": {\"5\": [\"140\", \"1\", \"0\", \"12\", \"18\", \"1\", \"3\", \"5\"], "
         "\"6\": [\"305\", \"1\", \"0\", \"8\", \"10\", \"0\", \"0\", \"0\"], \"22\": "
      << axe << ", \"17\": " << axe << ", \"12\": " << axe << "}, ";
    s << "\"state4\": {";
    const int members[4] = {1, 4, 3, 2};
    for (int i = 0; i < 4; ++i)
        s << (i ? ", " : "") << "\"" << i
          << "\": [\"1\", \"0\", \"0\", \"0\", \"1\", \"0\", \"0\", \"0\", \"0\", \"0\", \"" << members[i] << "\", \""
          << (i == 0 ? "738" : "0") << "\", \"" << (i == 0 ? "745" : "0") << "\"]";
    s << "}, \"state40\": {";
    bool first = true;
    for (int a : {0, 1, 4, 29, 32, 33, 34, 35, 36, 37, 38, 39})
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
