#pragma once
// The savegen slot the battle lanes' runs through the player start on (the
// battle run test and the battle benchmark): members 1 (strong, two
// weapons), 2 (weak), 3 (one weapon) and 4 on the battle lanes 0 to 3 (their
// work slots' level 1), areas 0, 1, 4, 29 and 32 to 39 open, the bestiary and
// the per-member counters empty, 5000 money, past the guided start.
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
} // namespace gametest
