#pragma once
// The slot (0 to 160) of an avatar curve by the CRC-32 of its name: root
// motion 0-6, root 7-13, goals 14-41, body muscles 42-96, fingers 97-136 and
// translation degrees of freedom 137-160; -1 for any other name.
#include <cstdint>

int FindMuscleCurveIndex(uint32_t hash);
