// Names of the avatar's curve kinds by CRC-32: root motion, root, goals, the
// body muscles (named as the human body model names them), fingers and
// translation degrees of freedom.
#include "engine/animation/clips/MuscleCurveTable.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/skeleton/HumanBody.h"
#include "engine/animation/skeleton/HumanPoseOps.h"
#include "engine/core/hash/Crc32.h"

namespace
{
std::vector<std::pair<uint32_t, int>> BuildTable()
{
    std::vector<std::string> names(161);
    const char* const xyz[] = {".x", ".y", ".z"};
    const char* const xyzw[] = {".x", ".y", ".z", ".w"};
    for (int i = 0; i < 3; ++i)
    {
        names[i] = std::string("MotionT") + xyz[i];
        names[7 + i] = std::string("RootT") + xyz[i];
    }
    for (int i = 0; i < 4; ++i)
    {
        names[3 + i] = std::string("MotionQ") + xyzw[i];
        names[10 + i] = std::string("RootQ") + xyzw[i];
    }
    const char* const goals[] = {"LeftFoot", "RightFoot", "LeftHand", "RightHand"};
    for (int g = 0; g < 4; ++g)
    {
        for (int i = 0; i < 3; ++i)
            names[14 + 7 * g + i] = std::string(goals[g]) + "T" + xyz[i];
        for (int i = 0; i < 4; ++i)
            names[14 + 7 * g + 3 + i] = std::string(goals[g]) + "Q" + xyzw[i];
    }
    for (int m = 0; m < kHumanMuscleCount; ++m)
        names[42 + m] = GetMuscleName(m);
    const char* const fingers[] = {"Thumb", "Index", "Middle", "Ring", "Little"};
    const char* const dofs[] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};
    for (int hand = 0; hand < 2; ++hand)
        for (int f = 0; f < 5; ++f)
            for (int d = 0; d < 4; ++d)
                names[97 + 20 * hand + 4 * f + d] =
                    std::string(hand == 0 ? "LeftHand." : "RightHand.") + fingers[f] + "." + dofs[d];
    const char* const tdof[] = {"Spine",        "Chest",         "UpperChest",   "Neck",
                                "LeftUpperLeg", "RightUpperLeg", "LeftShoulder", "RightShoulder"};
    for (int b = 0; b < 8; ++b)
        for (int i = 0; i < 3; ++i)
            names[137 + 3 * b + i] = std::string(tdof[b]) + "TDOF" + xyz[i];
    std::vector<std::pair<uint32_t, int>> table;
    for (int i = 0; i < 161; ++i)
        table.push_back({ComputeCrc32(names[i].data(), names[i].size()), i});
    std::sort(table.begin(), table.end());
    return table;
}
} // namespace

int FindMuscleCurveIndex(uint32_t hash)
{
    static const std::vector<std::pair<uint32_t, int>> s_Table = BuildTable();
    auto it = std::lower_bound(s_Table.begin(), s_Table.end(), std::make_pair(hash, -1));
    return it != s_Table.end() && it->first == hash ? it->second : -1;
}
