/*
 * Fills a new constant's index table with -1, the mark of an unset entry, then tells from that
 * table and the clip's three counts what a constant holds.
 */
#include "engine/animation/clips/ClipMuscleConstant.h"

ClipMuscleConstant::ClipMuscleConstant()
{
    for (int32_t& i : m_IndexArray)
        i = -1;
}

int32_t GetClipCurveCount(const Clip& clip)
{
    return int32_t(clip.m_StreamedClip.curveCount + clip.m_DenseClip.m_CurveCount + clip.m_ConstantClip.data.count);
}

int32_t GetClipCurveCount(const ClipMuscleConstant& constant)
{
    const Clip* clip = constant.m_Clip.Get();
    return clip ? GetClipCurveCount(*clip) : 0;
}

namespace
{
// Both ends are included, so 0 to 6 looks at seven entries and 160 is the table's last.
bool AnySet(const ClipMuscleConstant& c, int first, int last)
{
    for (int i = first; i <= last; ++i)
        if (c.m_IndexArray[i] != -1)
            return true;
    return false;
}
} // namespace

bool HasMotionCurves(const ClipMuscleConstant& constant)
{
    return AnySet(constant, 0, 6);
}
bool HasRootCurves(const ClipMuscleConstant& constant)
{
    return AnySet(constant, 7, 13);
}
bool HasHumanCurves(const ClipMuscleConstant& constant)
{
    return AnySet(constant, 14, 160);
}
