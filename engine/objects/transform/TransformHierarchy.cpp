/*
 * Manages the node slots of a transform tree and classifies its scales. The per-node arrays run in
 * parallel, so one index addresses the same node in all of them, and they must grow together.
 * Freed slots go on a list and are reused before the arrays grow, which keeps the indices of live
 * nodes stable.
 */
#include "engine/objects/transform/TransformHierarchy.h"

#include <cmath>

TransformHierarchy::TransformHierarchy()
    : localPositions(kMemTransform), localRotations(kMemTransform), localScales(kMemTransform),
      parentIndices(kMemTransform), transforms(kMemTransform), localScaleFlags(kMemTransform),
      interestedSystems(kMemTransform), changedSystems(kMemTransform), hierarchyInterested(kMemTransform),
      hierarchyChanged(kMemTransform), freeNodes(kMemTransform)
{
}

int32_t TransformHierarchy::AllocateNode(Transform* owner)
{
    int32_t i;
    if (!freeNodes.empty())
    {
        i = freeNodes.back();
        freeNodes.pop_back();
    }
    else
    {
        i = static_cast<int32_t>(parentIndices.size());
        localPositions.emplace_back();
        localRotations.emplace_back();
        localScales.emplace_back();
        parentIndices.push_back(-1);
        transforms.push_back(nullptr);
        localScaleFlags.push_back(0);
        interestedSystems.push_back(0);
        changedSystems.push_back(0);
        hierarchyInterested.push_back(0);
        hierarchyChanged.push_back(0);
    }
    // Runs for new and reused slots alike, because a freed slot still holds its old pose.
    localPositions[i] = {0, 0, 0, 0};
    localRotations[i] = Quaternionf::Identity();
    localScales[i] = {1, 1, 1, 0};
    parentIndices[i] = -1;
    transforms[i] = owner;
    localScaleFlags[i] = 0;
    interestedSystems[i] = changedSystems[i] = 0;
    hierarchyInterested[i] = hierarchyChanged[i] = 0;
    ++liveNodes;
    return i;
}

void TransformHierarchy::FreeNode(int32_t index)
{
    // Clearing the bits matters because change collection scans every slot, freed ones included.
    // Children's parent indices are left as they are.
    transforms[index] = nullptr;
    parentIndices[index] = -1;
    interestedSystems[index] = changedSystems[index] = 0;
    hierarchyInterested[index] = hierarchyChanged[index] = 0;
    freeNodes.push_back(index);
    --liveNodes;
}

uint8_t ClassifyLocalScale(const Vector3f& s)
{
    constexpr float kEpsilon = 1e-5f;
    float ax = std::fabs(s.x), ay = std::fabs(s.y), az = std::fabs(s.z);
    uint8_t flags = 0;
    // Sizes are compared without sign: (-2, -2, 2) is uniform with an even number of negatives,
    // while (-1, 1, 1) gets only the odd-negative flag.
    if (std::fabs(ax - ay) > kEpsilon || std::fabs(ay - az) > kEpsilon)
        flags |= kNonUniformScale;
    else if (std::fabs(ax - 1.0f) > kEpsilon)
        flags |= kUniformScale;
    int negatives = (s.x < 0) + (s.y < 0) + (s.z < 0);
    if (negatives & 1)
        flags |= kOddNegativeScale;
    return flags;
}

uint8_t GetCombinedScaleFlags(const TransformHierarchy& h, int32_t index)
{
    uint8_t kinds = 0, negative = 0;
    for (int32_t i = index; i >= 0; i = h.parentIndices[i])
    {
        kinds |= h.localScaleFlags[i] & (kUniformScale | kNonUniformScale);
        // Exclusive or, so a mirrored node below a mirrored parent cancels out.
        negative ^= h.localScaleFlags[i] & kOddNegativeScale;
    }
    // One non-uniform scale anywhere up the chain outranks uniform ones.
    if (kinds & kNonUniformScale)
        kinds &= ~kUniformScale;
    return kinds | negative;
}
