/*
 * Hashes a fixed list of names into ids once and serves them by position. The first call of
 * GetConstantIdTable constructs the static table, which stores the CRC-32 of each name beside the
 * name. GetConstantId goes through that same call, so it needs no setup and may itself trigger the
 * build.
 */
#include "engine/animation/controller/ConstantIdTable.h"

#include <cstring>

#include "engine/core/hash/Crc32.h"

namespace
{
// The position in this list is the index callers use, so inserting or reordering names changes the
// ids they get; "GravityWeight" has to stay at 43 to match kConstantIdGravityWeight. A list
// shorter than kConstantIdCount would leave null pointers, which strlen cannot take.
const char* const kNames[kConstantIdCount] = {
    "T",
    "Q",
    "S",
    "A",
    "B",
    "C",
    "D",
    "E",
    "X",
    "Y",
    "Z",
    "W",
    "Result",
    "Min",
    "Max",
    "Value",
    "MinMin",
    "MinMax",
    "MaxMin",
    "MaxMax",
    "In",
    "Out",
    "RangeA",
    "RangeB",
    "RangeC",
    "RangeD",
    "RangeE",
    "WeightA",
    "WeightB",
    "WeightC",
    "WeightD",
    "WeightE",
    "OutA",
    "OutB",
    "OutC",
    "OutD",
    "OutE",
    "Num",
    "Den",
    "Rem",
    "DampTime",
    "DeltaTime",
    "PreviousValue",
    "GravityWeight",
    "SrcRefX",
    "DstRefX",
    "SrcPivotX",
    "DstPivotX",
    "RefWeight",
    "PivotWeight",
    "XI",
    "XO",
    "Condition",
    "StateTime",
    "StateSpeed",
    "StateExitTime",
    "DoTransition",
    "NextStateStartTime",
    "TransitionDuration",
    "TransitionOffset",
    "TransitionStartTime",
    "StateMachineWeight",
    "TransitionTime",
    "BlendWeight",
    "StateWeight",
    "StabilizeFeet",
    "RootX",
    "LeftFoot.WeightT",
    "LeftFoot.WeightR",
    "RightFoot.WeightT",
    "RightFoot.WeightR",
    "ComputeSource",
    "LookAt",
    "LeftFootX",
    "RightFootX",
    "LeftFootSpeedT",
    "LeftFootSpeedQ",
    "RightFootSpeedT",
    "RightFootSpeedQ",
    "LeftFootStableT",
    "LeftFootStableQ",
    "RightFootStableT",
    "RightFootStableQ",
    "RootSpeedT",
    "RootSpeedQ",
    "RootStableT",
    "RootStableQ",
    "LeftFootProjX",
    "RightFootProjX",
    "PlantFeet",
    "LeftFootSafeX",
    "RightFootSafeX",
    "PositionX",
    "PositionY",
    "PositionZ",
    "QuaternionX",
    "QuaternionY",
    "QuaternionZ",
    "QuaternionW",
    "ScaleX",
    "ScaleY",
    "ScaleZ",
    "DynamicCurve",
};

struct Table
{
    ConstantIdEntry entries[kConstantIdCount];
    Table()
    {
        // strlen leaves out the terminating zero, which keeps the id equal to what AnimatorNameID
        // gives for the same text.
        for (int i = 0; i < kConstantIdCount; ++i)
            entries[i] = ConstantIdEntry{ComputeCrc32(kNames[i], std::strlen(kNames[i])), kNames[i]};
    }
};
} // namespace

const ConstantIdEntry* GetConstantIdTable()
{
    // Built once, on the first call, from any thread (a function static).
    static const Table s_Table;
    return s_Table.entries;
}

uint32_t GetConstantId(int index)
{
    return GetConstantIdTable()[index].id;
}
