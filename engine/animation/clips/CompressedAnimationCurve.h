#pragma once
// A rotation curve in compressed form: key times in hundredths of a second,
// key values as 32-bit quaternions, slopes quantised to a few bits.
#include "engine/animation/clips/PackedBitVector.h"
#include "engine/core/curves/AnimationCurve.h"
#include "engine/core/strings/CoreString.h"

struct CompressedAnimationCurve
{
    CoreString m_Path;
    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    PackedFloatVector m_Slopes;
    int32_t m_PreInfinity = kInternalWrapClamp;
    int32_t m_PostInfinity = kInternalWrapClamp;

    void CompressFrom(const AnimationCurveQuat& curve, const CoreString& path);
    // Rebuilds the curve; false (and an empty curve) when the packed lists
    // do not agree with each other.
    bool DecompressTo(AnimationCurveQuat& curve, CoreString& path) const;

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Transfer(m_Times, "m_Times");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Slopes, "m_Slopes");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }
};
