/*
 * Ties two older stored field names to the current ones. The guard checks the first pair only, so
 * both belong together.
 */
#include "engine/animation/avatar/AvatarConstantRenames.h"

#include "engine/transfer/ConvertingReadTransfer.h"

void RegisterAvatarConstantRenames()
{
    // Once, however often the module starts.
    if (IsRenamedField("AvatarConstant", "m_AvatarSkeleton", "m_Skeleton"))
        return;
    RegisterFieldRename("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterFieldRename("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
}
