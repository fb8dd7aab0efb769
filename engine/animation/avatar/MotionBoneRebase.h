#pragma once
// A generic avatar with a motion bone takes its root motion from that bone:
// before the motion is extracted, the bone's values are moved so that the
// bone keeps its world place while the root of the motion chain stands at
// the motion transform. Used where a clip's values are corrected for root
// motion.
#include "engine/animation/avatar/AvatarRecords.h"
#include "engine/animation/clips/ClipValueReaders.h"
#include "engine/animation/skeleton/MotionRecord.h"

namespace anivex::memory
{
class Allocator;
}

// Re-bases `values` on the motion record's motionX and, with `loopBlend`,
// `start` on motionStartX and `stop` on motionStopX. `slots` (`slotCount` of
// them) are the avatar bones' value slots, indexed like the avatar skeleton.
// Does nothing without a motion skeleton or its index map.
void RebaseMotionBoneValues(const AvatarConstant& avatar, const BoneValueSlots* slots, uint32_t slotCount,
                            const MotionRecord& motion, ValueArray& values, ValueArray& start, ValueArray& stop,
                            bool loopBlend, anivex::memory::Allocator& allocator);
