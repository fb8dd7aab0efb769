/*
 * Answers questions about pixel formats from one constant table and converts between graphics
 * formats and asset texture formats. A format number is its row index, so flag tests, component
 * counts and sizes are read through GetGraphicsFormatDesc, which publishes the table on first use
 * and does no range check. Size calculation takes a row's block shape and picks one of three
 * formulas by format kind. A second table maps texture formats to graphics formats, and the
 * reverse lookup combines both tables by testing that a row's texture format leads back to the
 * same row.
 */
#include "Runtime/GfxDevice/GraphicsFormat.h"

#include <algorithm>
#include <mutex>

namespace
{
// One row per format, in number order. Rows 1-52 are the thirteen families of
// R, RG, RGB and RGBA of one component kind.
constexpr GraphicsFormatDesc kFormatRows[kGraphicsFormatCount] = {
    {0, 0, 0, 0, {4, 4, 4, 5}, 0, 0, 0, 28, 0, 0, "None", 0x0},                   // 0
    {1, 1, 1, 1, {0, 4, 4, 5}, 4, 4, 0, 28, 1, 0, "", 0x1c},                      // 1
    {2, 1, 1, 1, {0, 1, 4, 5}, 4, 4, 0, 28, 2, 0, "", 0x1c},                      // 2
    {3, 1, 1, 1, {0, 1, 2, 5}, 4, 4, 3, 28, 3, 0, "", 0x1c},                      // 3
    {4, 1, 1, 1, {0, 1, 2, 3}, 0, 4, 4, 0, 3, 1, "", 0x1c},                       // 4
    {1, 1, 1, 1, {0, 4, 4, 5}, 8, 8, 63, 16, 1, 0, "", 0x18},                     // 5
    {2, 1, 1, 1, {0, 1, 4, 5}, 8, 8, 62, 25, 2, 0, "", 0x18},                     // 6
    {3, 1, 1, 1, {0, 1, 2, 5}, 8, 8, 3, 28, 3, 0, "", 0x18},                      // 7
    {4, 1, 1, 1, {0, 1, 2, 3}, 0, 8, 4, 0, 3, 1, "", 0x18},                       // 8
    {1, 1, 1, 1, {0, 4, 4, 5}, 12, 12, 0, 28, 1, 0, "", 0x28},                    // 9
    {2, 1, 1, 1, {0, 1, 4, 5}, 12, 12, 0, 28, 2, 0, "", 0x28},                    // 10
    {3, 1, 1, 1, {0, 1, 2, 5}, 12, 12, 0, 28, 3, 0, "", 0x28},                    // 11
    {4, 1, 1, 1, {0, 1, 2, 3}, 0, 12, 0, 28, 3, 1, "", 0x28},                     // 12
    {1, 1, 1, 1, {0, 4, 4, 5}, 16, 16, 0, 28, 1, 0, "", 0x50},                    // 13
    {2, 1, 1, 1, {0, 1, 4, 5}, 16, 16, 0, 28, 2, 0, "", 0x50},                    // 14
    {3, 1, 1, 1, {0, 1, 2, 5}, 16, 16, 0, 28, 3, 0, "", 0x50},                    // 15
    {4, 1, 1, 1, {0, 1, 2, 3}, 0, 16, 0, 28, 3, 1, "", 0x50},                     // 16
    {1, 1, 1, 1, {0, 4, 4, 5}, 20, 20, 0, 28, 1, 0, "", 0x60},                    // 17
    {2, 1, 1, 1, {0, 1, 4, 5}, 20, 20, 0, 28, 2, 0, "", 0x60},                    // 18
    {3, 1, 1, 1, {0, 1, 2, 5}, 20, 20, 0, 28, 3, 0, "", 0x60},                    // 19
    {4, 1, 1, 1, {0, 1, 2, 3}, 0, 20, 0, 28, 3, 1, "", 0x60},                     // 20
    {2, 1, 1, 1, {0, 4, 4, 5}, 24, 24, 0, 28, 1, 0, "", 0x18},                    // 21
    {4, 1, 1, 1, {0, 1, 4, 5}, 24, 24, 0, 23, 2, 0, "", 0x18},                    // 22
    {6, 1, 1, 1, {0, 1, 2, 5}, 24, 24, 0, 28, 3, 0, "", 0x18},                    // 23
    {8, 1, 1, 1, {0, 1, 2, 3}, 0, 24, 0, 10, 3, 1, "", 0x18},                     // 24
    {2, 1, 1, 1, {0, 4, 4, 5}, 28, 28, 0, 28, 1, 0, "", 0x28},                    // 25
    {4, 1, 1, 1, {0, 1, 4, 5}, 28, 28, 0, 28, 2, 0, "", 0x28},                    // 26
    {6, 1, 1, 1, {0, 1, 2, 5}, 28, 28, 0, 28, 3, 0, "", 0x28},                    // 27
    {8, 1, 1, 1, {0, 1, 2, 3}, 0, 28, 0, 28, 3, 1, "", 0x28},                     // 28
    {2, 1, 1, 1, {0, 4, 4, 5}, 32, 32, 0, 28, 1, 0, "", 0x50},                    // 29
    {4, 1, 1, 1, {0, 1, 4, 5}, 32, 32, 0, 28, 2, 0, "", 0x50},                    // 30
    {6, 1, 1, 1, {0, 1, 2, 5}, 32, 32, 0, 28, 3, 0, "", 0x50},                    // 31
    {8, 1, 1, 1, {0, 1, 2, 3}, 0, 32, 0, 24, 3, 1, "", 0x50},                     // 32
    {2, 1, 1, 1, {0, 4, 4, 5}, 36, 36, 0, 28, 1, 0, "", 0x60},                    // 33
    {4, 1, 1, 1, {0, 1, 4, 5}, 36, 36, 0, 28, 2, 0, "", 0x60},                    // 34
    {6, 1, 1, 1, {0, 1, 2, 5}, 36, 36, 0, 28, 3, 0, "", 0x60},                    // 35
    {8, 1, 1, 1, {0, 1, 2, 3}, 0, 36, 0, 28, 3, 1, "", 0x60},                     // 36
    {4, 1, 1, 1, {0, 4, 4, 5}, 0, 40, 0, 28, 1, 0, "", 0x50},                     // 37
    {8, 1, 1, 1, {0, 1, 4, 5}, 0, 40, 0, 28, 2, 0, "", 0x50},                     // 38
    {12, 1, 1, 1, {0, 1, 2, 5}, 0, 40, 0, 28, 3, 0, "", 0x50},                    // 39
    {16, 1, 1, 1, {0, 1, 2, 3}, 0, 40, 0, 28, 3, 1, "", 0x50},                    // 40
    {4, 1, 1, 1, {0, 4, 4, 5}, 0, 44, 0, 19, 1, 0, "", 0x60},                     // 41
    {8, 1, 1, 1, {0, 1, 4, 5}, 0, 44, 0, 18, 2, 0, "", 0x60},                     // 42
    {12, 1, 1, 1, {0, 1, 2, 5}, 0, 44, 0, 28, 3, 0, "", 0x60},                    // 43
    {16, 1, 1, 1, {0, 1, 2, 3}, 0, 44, 0, 17, 3, 1, "", 0x60},                    // 44
    {2, 1, 1, 1, {0, 4, 4, 5}, 48, 48, 15, 15, 1, 0, "", 0xa0},                   // 45
    {4, 1, 1, 1, {0, 1, 4, 5}, 48, 48, 16, 13, 2, 0, "", 0xa0},                   // 46
    {6, 1, 1, 1, {0, 1, 2, 5}, 48, 48, 0, 28, 3, 0, "", 0xa0},                    // 47
    {8, 1, 1, 1, {0, 1, 2, 3}, 52, 48, 17, 2, 3, 1, "", 0xa0},                    // 48
    {4, 1, 1, 1, {0, 4, 4, 5}, 52, 52, 18, 14, 1, 0, "", 0xa0},                   // 49
    {8, 1, 1, 1, {0, 1, 4, 5}, 52, 52, 19, 12, 2, 0, "", 0xa0},                   // 50
    {12, 1, 1, 1, {0, 1, 2, 5}, 52, 52, 23, 28, 3, 0, "", 0xa0},                  // 51
    {16, 1, 1, 1, {0, 1, 2, 3}, 0, 52, 20, 11, 3, 1, "", 0xa0},                   // 52
    {2, 1, 1, 1, {0, 1, 2, 5}, 8, 55, 7, 4, 3, 0, "R5G6B5", 0x1a},                // 53
    {2, 1, 1, 1, {0, 1, 2, 3}, 8, 55, 0, 6, 3, 1, "RGB5A1", 0x1a},                // 54
    {2, 1, 1, 1, {0, 1, 2, 3}, 8, 55, 13, 5, 3, 1, "RGBA4", 0x1a},                // 55
    {4, 1, 1, 1, {0, 1, 2, 3}, 0, 56, 0, 8, 3, 1, "RGB10A2", 0x1a},               // 56
    {4, 1, 1, 1, {0, 1, 2, 3}, 0, 57, 0, 28, 3, 1, "RGB10A2", 0x52},              // 57
    {4, 1, 1, 1, {0, 1, 2, 3}, 0, 58, 0, 28, 3, 1, "RGB10A2", 0x62},              // 58
    {4, 1, 1, 1, {0, 1, 2, 5}, 47, 48, 22, 28, 3, 0, "RGB9E5", 0x92},             // 59
    {4, 1, 1, 1, {0, 1, 2, 5}, 47, 48, 0, 22, 3, 0, "RG11B10", 0x92},             // 60
    {1, 1, 1, 1, {4, 4, 4, 0}, 8, 61, 1, 28, 0, 1, "", 0x18},                     // 61
    {2, 1, 1, 1, {4, 4, 4, 0}, 61, 62, 9, 28, 0, 1, "", 0x18},                    // 62
    {3, 1, 1, 1, {2, 1, 0, 5}, 3, 64, 8, 28, 3, 0, "", 0x1c},                     // 63
    {4, 1, 1, 1, {2, 1, 0, 3}, 4, 64, 14, 20, 3, 1, "", 0x1c},                    // 64
    {3, 1, 1, 1, {2, 1, 0, 5}, 7, 66, 8, 28, 3, 0, "", 0x18},                     // 65
    {4, 1, 1, 1, {2, 1, 0, 3}, 8, 66, 14, 20, 3, 1, "", 0x18},                    // 66
    {3, 1, 1, 1, {2, 1, 0, 5}, 11, 68, 0, 28, 3, 0, "", 0x28},                    // 67
    {4, 1, 1, 1, {2, 1, 0, 3}, 12, 68, 0, 28, 3, 1, "", 0x28},                    // 68
    {3, 1, 1, 1, {2, 1, 0, 5}, 15, 70, 0, 28, 3, 0, "", 0x50},                    // 69
    {4, 1, 1, 1, {2, 1, 0, 3}, 16, 70, 0, 28, 3, 1, "", 0x50},                    // 70
    {3, 1, 1, 1, {2, 1, 0, 5}, 19, 72, 0, 28, 3, 0, "", 0x60},                    // 71
    {4, 1, 1, 1, {2, 1, 0, 3}, 20, 72, 0, 28, 3, 1, "", 0x60},                    // 72
    {2, 1, 1, 1, {2, 1, 0, 5}, 53, 75, 0, 28, 3, 0, "B5G6B5", 0x1a},              // 73
    {2, 1, 1, 1, {2, 1, 0, 3}, 54, 75, 0, 28, 3, 1, "BGR5A1", 0x1a},              // 74
    {2, 1, 1, 1, {2, 1, 0, 3}, 55, 75, 2, 28, 3, 1, "BGRA4", 0x1a},               // 75
    {4, 1, 1, 1, {2, 1, 0, 3}, 56, 76, 0, 28, 3, 1, "BGR10A2", 0x1a},             // 76
    {4, 1, 1, 1, {2, 1, 0, 3}, 57, 77, 0, 28, 3, 1, "BGR10A2", 0x52},             // 77
    {4, 1, 1, 1, {2, 1, 0, 3}, 0, 78, 0, 28, 3, 1, "BGR10A2XR", 0x1e},            // 78
    {4, 1, 1, 1, {2, 1, 0, 3}, 0, 79, 0, 28, 3, 1, "BGR10A2XR", 0x1a},            // 79
    {4, 1, 1, 1, {2, 1, 0, 5}, 0, 82, 0, 28, 3, 0, "BGR10XR", 0x1e},              // 80
    {4, 1, 1, 1, {2, 1, 0, 5}, 0, 83, 0, 27, 3, 0, "BGR10XR", 0x1a},              // 81
    {8, 1, 1, 1, {2, 1, 0, 3}, 0, 82, 0, 28, 3, 1, "BGRA10XR", 0x1e},             // 82
    {8, 1, 1, 1, {2, 1, 0, 3}, 0, 83, 0, 26, 3, 1, "BGRA10XR", 0x1a},             // 83
    {4, 1, 1, 1, {3, 0, 1, 2}, 4, 84, 5, 28, 3, 1, "", 0x1c},                     // 84
    {4, 1, 1, 1, {3, 0, 1, 2}, 8, 85, 5, 28, 3, 1, "", 0x18},                     // 85
    {16, 1, 1, 1, {3, 0, 1, 2}, 52, 86, 6, 28, 3, 1, "", 0xa0},                   // 86
    {2, 1, 1, 1, {0, 1, 2, 3}, 0, 0, 0, 28, 1, 0, "D16 UInt", 0x142},             // 87
    {3, 1, 1, 1, {0, 1, 2, 3}, 0, 0, 0, 28, 1, 0, "D24 UInt", 0x142},             // 88
    {4, 1, 1, 1, {0, 1, 2, 3}, 0, 0, 0, 28, 2, 0, "D24 UInt S8 UInt", 0x342},     // 89
    {4, 1, 1, 1, {0, 1, 2, 3}, 0, 0, 0, 28, 1, 0, "D32 SFloat", 0x182},           // 90
    {8, 1, 1, 1, {0, 1, 2, 3}, 0, 0, 0, 28, 2, 0, "D32 SFloat S8 UInt", 0x382},   // 91
    {1, 1, 1, 1, {0, 1, 2, 3}, 0, 0, 0, 28, 1, 0, "S8 UInt", 0x242},              // 92
    {8, 4, 4, 1, {0, 1, 2, 5}, 4, 97, 10, 28, 3, 0, "DXT1", 0x1d},                // 93
    {8, 4, 4, 1, {0, 1, 2, 5}, 8, 98, 10, 28, 3, 0, "DXT1", 0x19},                // 94
    {16, 4, 4, 1, {0, 1, 2, 3}, 4, 95, 11, 28, 3, 1, "DXT3", 0x1d},               // 95
    {16, 4, 4, 1, {0, 1, 2, 3}, 8, 96, 11, 28, 3, 1, "DXT3", 0x19},               // 96
    {16, 4, 4, 1, {0, 1, 2, 3}, 4, 97, 12, 28, 3, 1, "DXT5", 0x1d},               // 97
    {16, 4, 4, 1, {0, 1, 2, 3}, 8, 98, 12, 28, 3, 1, "DXT5", 0x19},               // 98
    {8, 4, 4, 1, {0, 4, 4, 5}, 5, 0, 26, 28, 1, 0, "BC4", 0x19},                  // 99
    {8, 4, 4, 1, {0, 4, 4, 5}, 10, 0, 0, 28, 1, 0, "BC4", 0x29},                  // 100
    {16, 4, 4, 1, {0, 1, 4, 5}, 6, 0, 27, 28, 2, 0, "BC5", 0x19},                 // 101
    {16, 4, 4, 1, {0, 1, 4, 5}, 10, 0, 0, 28, 2, 0, "BC5", 0x29},                 // 102
    {16, 4, 4, 1, {0, 1, 2, 5}, 48, 0, 24, 28, 3, 0, "BC6H", 0x91},               // 103
    {16, 4, 4, 1, {0, 1, 2, 5}, 48, 0, 0, 28, 3, 0, "BC6H", 0xa1},                // 104
    {16, 4, 4, 1, {0, 1, 2, 3}, 4, 105, 25, 28, 3, 1, "BC7", 0x1d},               // 105
    {16, 4, 4, 1, {0, 1, 2, 3}, 8, 106, 25, 28, 3, 1, "BC7", 0x19},               // 106
    {32, 16, 8, 1, {0, 1, 2, 5}, 4, 111, 30, 28, 3, 0, "PVRTC 2BPP", 0x41d},      // 107
    {32, 16, 8, 1, {0, 1, 2, 5}, 8, 112, 30, 28, 3, 0, "PVRTC 2BPP", 0x419},      // 108
    {32, 8, 8, 1, {0, 1, 2, 5}, 4, 113, 32, 28, 3, 0, "PVRTC 4BPP", 0x41d},       // 109
    {32, 8, 8, 1, {0, 1, 2, 5}, 8, 114, 32, 28, 3, 0, "PVRTC 4BPP", 0x419},       // 110
    {32, 16, 8, 1, {0, 1, 2, 3}, 4, 111, 31, 28, 3, 1, "PVRTC 2BPP", 0x41d},      // 111
    {32, 16, 8, 1, {0, 1, 2, 3}, 8, 112, 31, 28, 3, 1, "PVRTC 2BPP", 0x419},      // 112
    {32, 8, 8, 1, {0, 1, 2, 3}, 4, 113, 33, 28, 3, 1, "PVRTC 4BPP", 0x41d},       // 113
    {32, 8, 8, 1, {0, 1, 2, 3}, 8, 114, 33, 28, 3, 1, "PVRTC 4BPP", 0x419},       // 114
    {8, 4, 4, 1, {0, 1, 2, 5}, 8, 116, 35, 28, 3, 0, "ATC", 0x19},                // 115
    {16, 4, 4, 1, {0, 1, 2, 3}, 8, 116, 36, 28, 3, 1, "ATC", 0x19},               // 116
    {8, 4, 4, 1, {0, 1, 2, 5}, 8, 123, 34, 28, 3, 0, "ETC", 0x419},               // 117
    {8, 4, 4, 1, {0, 1, 2, 5}, 4, 122, 45, 28, 3, 0, "ETC2", 0x41d},              // 118
    {8, 4, 4, 1, {0, 1, 2, 5}, 8, 123, 45, 28, 3, 0, "ETC2", 0x419},              // 119
    {8, 4, 4, 1, {0, 1, 2, 3}, 4, 122, 46, 28, 3, 1, "ETC2 punchthrough", 0x41d}, // 120
    {8, 4, 4, 1, {0, 1, 2, 3}, 8, 123, 46, 28, 3, 1, "ETC2 punchthrough", 0x419}, // 121
    {16, 4, 4, 1, {0, 1, 2, 3}, 4, 122, 47, 28, 3, 1, "ETC2", 0x41d},             // 122
    {16, 4, 4, 1, {0, 1, 2, 3}, 8, 123, 47, 28, 3, 1, "ETC2", 0x419},             // 123
    {8, 4, 4, 1, {0, 4, 4, 5}, 5, 0, 41, 28, 1, 0, "EAC", 0x419},                 // 124
    {8, 4, 4, 1, {0, 4, 4, 5}, 10, 0, 42, 28, 1, 0, "EAC", 0x429},                // 125
    {16, 4, 4, 1, {0, 1, 4, 5}, 6, 0, 43, 28, 2, 0, "EAC", 0x419},                // 126
    {16, 4, 4, 1, {0, 1, 4, 5}, 10, 0, 44, 28, 2, 0, "EAC", 0x429},               // 127
    {16, 4, 4, 1, {0, 1, 2, 3}, 4, 128, 48, 28, 3, 1, "ASTC4X4", 0x1d},           // 128
    {16, 4, 4, 1, {0, 1, 2, 3}, 8, 129, 48, 28, 3, 1, "ASTC4X4", 0x19},           // 129
    {16, 5, 5, 1, {0, 1, 2, 3}, 4, 130, 49, 28, 3, 1, "ASTC5X5", 0x1d},           // 130
    {16, 5, 5, 1, {0, 1, 2, 3}, 8, 131, 49, 28, 3, 1, "ASTC5X5", 0x19},           // 131
    {16, 6, 6, 1, {0, 1, 2, 3}, 4, 132, 50, 28, 3, 1, "ASTC6X6", 0x1d},           // 132
    {16, 6, 6, 1, {0, 1, 2, 3}, 8, 133, 50, 28, 3, 1, "ASTC6X6", 0x19},           // 133
    {16, 8, 8, 1, {0, 1, 2, 3}, 4, 134, 51, 28, 3, 1, "ASTC8X8", 0x1d},           // 134
    {16, 8, 8, 1, {0, 1, 2, 3}, 8, 135, 51, 28, 3, 1, "ASTC8X8", 0x19},           // 135
    {16, 10, 10, 1, {0, 1, 2, 3}, 4, 136, 52, 28, 3, 1, "ASTC10X10", 0x1d},       // 136
    {16, 10, 10, 1, {0, 1, 2, 3}, 8, 137, 52, 28, 3, 1, "ASTC10X10", 0x19},       // 137
    {16, 12, 12, 1, {0, 1, 2, 3}, 4, 138, 53, 28, 3, 1, "ASTC12X12", 0x1d},       // 138
    {16, 12, 12, 1, {0, 1, 2, 3}, 8, 139, 53, 28, 3, 1, "ASTC12X12", 0x19},       // 139
    {2, 2, 2, 2, {4, 4, 4, 5}, 0, 0, 21, 28, 3, 0, "YUV", 0x0},                   // 140
    {2, 1, 1, 1, {0, 1, 2, 3}, 55, 141, 13, 7, 3, 1, "RGBA4", 0x1a},              // 141
    {2, 1, 1, 1, {0, 1, 2, 3}, 55, 142, 13, 9, 3, 1, "RGBA4", 0x1a},              // 142
    {2, 1, 1, 1, {0, 1, 2, 3}, 55, 0, 13, 1, 3, 1, "RGBA4", 0x11a},               // 143
    {2, 1, 1, 1, {0, 1, 2, 3}, 55, 0, 13, 3, 3, 1, "RGBA4", 0x11a},               // 144
    {2, 2, 2, 2, {4, 4, 4, 5}, 0, 0, 0, 21, 3, 0, "Video", 0x0},                  // 145
};
static_assert(sizeof(kFormatRows) / sizeof(kFormatRows[0]) == kGraphicsFormatCount);

// Null until the first GetGraphicsFormatDesc call has run its once-guard. Read the table through
// that function, not through this pointer, or a lookup made early enough dereferences null.
const GraphicsFormatDesc* gFormatTable = nullptr;
std::once_flag gFormatTableOnce;

// True when at least one bit of `flag` is set in the row, so a mask of several bits would ask for
// any of them, not for all.
bool HasFlag(GraphicsFormat format, uint32_t flag)
{
    return (GetGraphicsFormatDesc(format).flags & flag) != 0;
}

// Average bytes per component, rounded down. It is the real component width only where all
// components are equally wide: row 48 gives 8 / (3 + 1) = 2, but RGB9E5 (59) gives 4 / 3 = 1 and
// BC6H (103) gives 16 / 3 = 5. The float width tests below rely on such rows landing on neither 2
// nor 4.
uint32_t ComponentBytes(const GraphicsFormatDesc& d)
{
    const uint32_t components = uint32_t(d.colorComponents) + d.alphaComponents;
    // Row 0 has no components at all, so the test keeps kFormatNone from dividing by zero.
    return components ? d.blockSize / components : 0;
}
} // namespace

// The reference points into constant static data, so callers may keep it for as long as the
// program runs. Concurrent first callers wait inside call_once until the pointer is stored.
const GraphicsFormatDesc& GetGraphicsFormatDesc(GraphicsFormat format)
{
    // The rows are constant data; the guard only publishes the table once,
    // whichever thread (main or device worker) asks first.
    std::call_once(gFormatTableOnce, [] { gFormatTable = kFormatRows; });
    // Unchecked index: a number of 146 or more reads past the table. The pointer can't be null
    // here because call_once has returned.
    return gFormatTable[format];
}

// Depth and stencil parts count as colour components in the table: D16 (87) answers 1 and D24 UInt
// S8 UInt (89) answers 2.
uint8_t GetColorComponentCount(GraphicsFormat format)
{
    return GetGraphicsFormatDesc(format).colorComponents;
}
uint8_t GetAlphaComponentCount(GraphicsFormat format)
{
    return GetGraphicsFormatDesc(format).alphaComponents;
}
bool IsCompressedFormat(GraphicsFormat format)
{
    return HasFlag(format, kFormatFlagCompressed);
}
// Decided by the component counts, as no flag bit marks these rows. 61 and 62 are the two that
// match; depth and stencil rows fail because they have at least one colour component.
bool IsAlphaOnlyFormat(GraphicsFormat format)
{
    const GraphicsFormatDesc& d = GetGraphicsFormatDesc(format);
    return d.alphaComponents == 1 && d.colorComponents == 0;
}
// True for rows 87 to 91 and also for 143 and 144, which have an RGBA4 layout but carry the depth
// bit. The stencil-only row 92 answers false.
bool IsDepthFormat(GraphicsFormat format)
{
    return HasFlag(format, kFormatFlagDepth);
}
// Rows 89, 91 and 92 match, so a combined depth-stencil format answers true both here and in
// IsDepthFormat.
bool IsStencilFormat(GraphicsFormat format)
{
    return HasFlag(format, kFormatFlagStencil);
}
// Covers more than plain 16 and 32 bit floats: the shared-exponent and small-float packed rows 59
// and 60, the BC6H rows 103 and 104 and the D32 rows 90 and 91 have the bit too. Use the two width
// tests below to tell them apart.
bool IsIEEE754Format(GraphicsFormat format)
{
    return HasFlag(format, kFormatFlagIEEE754);
}
bool IsFloat32Format(GraphicsFormat format)
{
    // Needs the float bit as well as the width, since 32 bit integer rows also have 4 bytes per
    // component. Rows 49 to 52 and 86 pass, as do both D32 rows: 90 has 4 / 1 and 91 has 8 / 2.
    return IsIEEE754Format(format) && ComponentBytes(GetGraphicsFormatDesc(format)) == 4;
}
bool IsHalfFormat(GraphicsFormat format)
{
    // Rows 45 to 48 pass, for example 46 with 4 / 2 = 2. The 16 bit integer and normalized rows
    // have the same width but lack the float bit.
    return IsIEEE754Format(format) && ComponentBytes(GetGraphicsFormatDesc(format)) == 2;
}
// Float formats answer true here as well as integer ones, because neither has the normalized bit:
// 0xa0 and 0x50 both pass, while 0x18 and 0x28 fail. A caller that wants integers alone has to
// rule out IsIEEE754Format too.
bool IsNonNormalizedFormat(GraphicsFormat format)
{
    const uint32_t f = GetGraphicsFormatDesc(format).flags;
    return (f & kFormatFlagNormalized) == 0 || (f & kFormatFlagInteger) != 0;
}
// Every row with this bit also has the normalized and unsigned bits (0x1c is 0x4 + 0x8 + 0x10), so
// a format can be sRGB and normalized at once.
bool IsSRGBFormat(GraphicsFormat format)
{
    return HasFlag(format, kFormatFlagSRGB);
}
// For a compressed row this covers a whole block, not a pixel: DXT1 (94) answers 8 for its 4x4
// pixels, while RGBA8 (8) answers 4 for one pixel.
uint32_t GetFormatBlockSize(GraphicsFormat format)
{
    return GetGraphicsFormatDesc(format).blockSize;
}

// The smallest side an image of this format is padded to. Compressed rows without the padding bit,
// such as DXT and ASTC, answer 1 like uncompressed ones, as their sizes are rounded up by whole
// blocks instead.
uint32_t GetFormatMinimumDimension(GraphicsFormat format)
{
    const GraphicsFormatDesc& d = GetGraphicsFormatDesc(format);
    if ((d.flags & kFormatFlagBlockPadded) == 0)
        return 1;
    // One number serves both sides, so a block that isn't square gives its longer side: 16 for
    // PVRTC 2BPP with its 16x8 blocks, 8 for PVRTC 4BPP and 4 for ETC.
    return std::max({d.blockWidth, d.blockHeight, d.blockDepth});
}

// Bytes of one mip level of one slice. The sides are padded first, then one of three formulas
// applies: bits per pixel, whole blocks, or bytes per pixel.
int64_t ComputeGraphicsFormatImageSize(int32_t width, int32_t height, GraphicsFormat format)
{
    // Empty or negative sizes end here, before padding could raise them to a full block and give
    // them a cost.
    if (width < 1 || height < 1)
        return 0;
    const GraphicsFormatDesc& d = GetGraphicsFormatDesc(format);
    // Signed on purpose of the comparison below: std::max needs both arguments to have the same
    // type as `width` and `height`.
    const int32_t m = int32_t(GetFormatMinimumDimension(format));
    const int32_t w = std::max(width, m);
    const int32_t h = std::max(height, m);
    // PVRTC, ETC, ETC2 and EAC are sized by bits per pixel over the padded
    // image; ATC keeps the plain block count.
    const bool bitsPerPixelSized = (format >= 107 && format <= 114) || (format >= 117 && format <= 127);
    // The two number ranges above are exactly the rows that carry kFormatFlagBlockPadded. The link
    // is by number, so a change to that flag or to the numbering has to be carried over to the
    // ranges.
    if (bitsPerPixelSized)
    {
        if (d.blockWidth == 0 || d.blockHeight == 0)
            return 0;
        // The divisions leave no remainder for these rows: PVRTC 2BPP gives 32 * 8 / 16 / 8 = 2,
        // PVRTC 4BPP and ETC give 4, and the 16 byte ETC2 and EAC rows give 8.
        const int64_t bpp = int64_t(d.blockSize) * 8 / d.blockWidth / d.blockHeight;
        // Adding 7 rounds the bits up to whole bytes. A 2x2 ETC image (117) is padded to 4x4,
        // which makes 4 * 4 * 4 = 64 bits and 8 bytes, one full block. The small end of a mip
        // chain therefore never costs less than a block.
        return (bpp * std::max<int64_t>(w, d.blockWidth) * std::max<int64_t>(h, d.blockHeight) + 7) / 8;
    }
    if (d.flags & kFormatFlagCompressed)
    {
        // Guards the two divisions that follow. Row 0 also has zero block sides, but without the
        // compressed bit it doesn't get here.
        if (d.blockWidth == 0 || d.blockHeight == 0)
            return 0;
        // Both sides round up to whole blocks, so a partly covered block is paid in full. A 7x7
        // image in ASTC5X5 (131) has (7 + 4) / 5 = 2 blocks each way, which makes 4 blocks of 16
        // bytes, 64 in all.
        return int64_t(uint32_t((h + d.blockHeight - 1) / d.blockHeight) *
                       uint32_t((w + d.blockWidth - 1) / d.blockWidth) * d.blockSize);
    }
    // blockSize is bytes per pixel here: 10x10 in RGBA8 (8) takes 400. Rows 140 and 145 list 2x2
    // blocks but have no compressed bit, so they too are counted per pixel, at 2 bytes each.
    // kFormatNone has a block size of 0 and gives 0.
    return int64_t(uint32_t(w) * uint32_t(h) * d.blockSize);
}

// Each slice is sized as an image of its own and multiplied by `depth` as given; the row's
// blockDepth plays no part. An image size of 0 makes the volume 0 as well.
int64_t ComputeGraphicsFormatVolumeSize(int32_t width, int32_t height, int32_t depth, GraphicsFormat format)
{
    return ComputeGraphicsFormatImageSize(width, height, format) * depth;
}

// Reads the row's column as it stands, with 0 for none. The linear and sRGB rows of one layout
// share a value (4 and 8 both answer 4), and rows 141 to 144 answer 13 although 13 uploads as 55.
// For a result that converts back, use GetTextureFormatOfUpload.
int32_t GraphicsFormatToTextureFormat(GraphicsFormat format)
{
    return GetGraphicsFormatDesc(format).textureFormat;
}

// Builds a display name from a prefix (channel letters or the packed name), a middle part (bits
// per component or the compression name) and a number type. Row 66 becomes "BGRA8 UNorm", 61
// "Alpha8 UNorm", 53 "R5G6B5 UNorm" and 93 "RGB Compressed DXT1 sRGB".
CoreString GetFormatName(GraphicsFormat format)
{
    if (format == kFormatNone)
        return CoreString("None", kMemGfxDevice);
    // Both rows answer the same text, so the name column of 145, "Video", isn't what callers see.
    if (format == 140 || format == 145)
        return CoreString("YUV", kMemGfxDevice);
    const GraphicsFormatDesc& d = GetGraphicsFormatDesc(format);
    CoreString name(kMemGfxDevice);
    if (d.flags & kFormatFlagPacked)
        name += d.name;
    else if (IsAlphaOnlyFormat(format))
        name += "Alpha";
    else
    {
        // Indexed by swizzle entry, so the letters follow the row's order: {2, 1, 0, 5} spells
        // "BGR". Entries 4 and 5 are constants, not stored channels, and are left out, which is
        // how a single-channel row becomes just "R".
        static const char* const kLetters[4] = {"R", "G", "B", "A"};
        for (int32_t s : d.swizzle)
            if (s >= 0 && s < 4)
                name += kLetters[s];
    }
    if (d.flags & kFormatFlagCompressed)
    {
        // No row is both packed and compressed, so the name column is appended once at most: above
        // for packed rows, here for compressed ones.
        name += " Compressed ";
        name += d.name;
    }
    else if ((d.flags & kFormatFlagPacked) == 0)
    {
        // Bits of one component: row 48 has 8 * 8 / 4 = 16. Packed rows skip this because their
        // names already hold the widths.
        const uint32_t components = uint32_t(d.colorComponents) + d.alphaComponents;
        char bits[16];
        std::snprintf(bits, sizeof bits, "%u", components ? uint32_t(d.blockSize) * 8 / components : 0u);
        name += bits;
    }
    // Depth and stencil rows have their number types in the name column ("D32 SFloat S8 UInt"), so
    // a suffix would repeat them. Rows 143 and 144 have the depth bit and stay plain "RGBA4".
    if ((d.flags & (kFormatFlagDepth | kFormatFlagStencil)) == 0)
    {
        const uint32_t f = d.flags;
        // The order of the tests below matters. sRGB rows also have the normalized and unsigned
        // bits and would read "UNorm" if tested later; float rows count as non-normalized and
        // would read "SInt" or "UInt" if the integer tests came before them.
        const bool nonNormalized = IsNonNormalizedFormat(format);
        if (f & kFormatFlagSRGB)
            name += " sRGB";
        else if ((f & kFormatFlagIEEE754) && (f & kFormatFlagUnsigned))
            name += " UFloat";
        else if ((f & kFormatFlagIEEE754) && (f & kFormatFlagSigned))
            name += " SFloat";
        else if ((f & kFormatFlagNormalized) && (f & kFormatFlagUnsigned))
            name += " UNorm";
        else if ((f & kFormatFlagNormalized) && (f & kFormatFlagSigned))
            name += " SNorm";
        else if (nonNormalized && (f & kFormatFlagUnsigned))
            name += " UInt";
        else if (nonNormalized && (f & kFormatFlagSigned))
            name += " SInt";
    }
    return name;
}

// Row n pairs usage bit 3 + n with 1 << n samples. capabilityBit is a bit number, not a mask, so
// it has to be shifted before it is tested against a capability word.
SampleCountCapability GetSampleCountCapability(int index)
{
    static constexpr SampleCountCapability kTable[4] = {{3, 1}, {4, 2}, {5, 4}, {6, 8}};
    // The mask keeps the index inside the four rows by wrapping: 4 answers row 0 again, not an
    // error.
    return kTable[index & 3];
}

// Several texture formats can share one graphics format (10 and 28 both give 94 or 93, 48 and 54
// both 129 or 128), so the mapping can't be inverted without choosing one. Entries 0 and 37 to 40
// have no format and answer kFormatNone.
GraphicsFormat GetGraphicsFormat(int32_t textureFormat, bool sRGB)
{
    // Linear and sRGB graphics format per texture format; an sRGB entry of 0
    // means the linear entry serves both.
    static constexpr uint8_t kMap[64][2] = {
        {0, 0},     {61, 0},    {75, 0},    {7, 3},     {8, 4},     {85, 84},   {86, 0},    {53, 0},
        {65, 63},   {62, 0},    {94, 93},   {96, 95},   {98, 97},   {55, 0},    {66, 64},   {45, 0},
        {46, 0},    {48, 0},    {49, 0},    {50, 0},    {52, 0},    {140, 0},   {59, 0},    {51, 0},
        {103, 0},   {106, 105}, {99, 0},    {101, 0},   {94, 93},   {98, 97},   {108, 107}, {112, 111},
        {110, 109}, {114, 113}, {117, 118}, {115, 0},   {116, 0},   {0, 0},     {0, 0},     {0, 0},
        {0, 0},     {124, 0},   {125, 0},   {126, 0},   {127, 0},   {119, 118}, {121, 120}, {123, 122},
        {129, 128}, {131, 130}, {133, 132}, {135, 134}, {137, 136}, {139, 138}, {129, 128}, {131, 130},
        {133, 132}, {135, 134}, {137, 136}, {139, 138}, {117, 0},   {123, 0},   {6, 2},     {5, 1},
    };
    if (textureFormat < 0 || textureFormat >= 64)
        return kFormatNone;
    const uint8_t* entry = kMap[textureFormat];
    // With sRGB asked for, 4 gives 4 and 7 falls back to its linear 53. A caller that must know
    // whether it got sRGB has to test the result with IsSRGBFormat.
    return GraphicsFormat(sRGB && entry[1] ? entry[1] : entry[0]);
}

// Tries the row's own texture format first, then searches the whole map. The first step decides
// between duplicates: 129 answers 48 through its row.
int32_t GetTextureFormatOfUpload(GraphicsFormat format)
{
    // Unlike the plain queries, this one accepts numbers outside the table. kFormatNone must stop
    // here too: the search below would match it with the empty entry 37 and report that as a
    // texture format.
    if (format == kFormatNone || format >= kGraphicsFormatCount)
        return 0;
    // The row's own texture format where it uploads as this format (an sRGB
    // row may name the texture format of its layout family instead).
    const int32_t own = GetGraphicsFormatDesc(format).textureFormat;
    // Accepted only if it converts back to the same row. Row 8 names 4, and 4 gives 8 in linear
    // form, so it passes; row 141 names 13, which gives 55, so it goes on to the search and ends
    // at 0.
    if (own != 0 && GetGraphicsFormat(own, IsSRGBFormat(format)) == format)
        return own;
    // Finds formats whose row names no texture format though the map has one: 2 is the sRGB entry
    // of 62 and 1 that of 63. Counting up makes the lowest number win.
    for (int32_t textureFormat = 1; textureFormat < 64; ++textureFormat)
        if (GetGraphicsFormat(textureFormat, false) == format || GetGraphicsFormat(textureFormat, true) == format)
            return textureFormat;
    return 0;
}
