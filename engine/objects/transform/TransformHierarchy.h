#pragma once
// The block that holds the local pose of every transform of one root's tree.
// Each node keeps local position, rotation and scale (four floats each) and
// its parent's index (-1 at the root), plus the change-dispatch bits. Freed
// nodes are reused; node order is not depth-first.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"

#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3f.h"

class Transform;

struct alignas(16) TransformFloat4
{
    float x, y, z, w;
    Vector3f xyz() const { return {x, y, z}; }
    void Set(const Vector3f& v)
    {
        x = v.x;
        y = v.y;
        z = v.z;
        w = 0.0f;
    }
};

struct TransformHierarchy
{
    TransformHierarchy();

    dynamic_array<TransformFloat4> localPositions;
    dynamic_array<Quaternionf> localRotations;
    dynamic_array<TransformFloat4> localScales;
    dynamic_array<int32_t> parentIndices;
    dynamic_array<Transform*> transforms;
    dynamic_array<uint8_t> localScaleFlags;
    // Change dispatch: per node the systems interested in it and the systems
    // for which it changed; hierarchy dispatch likewise (31 systems).
    dynamic_array<uint64_t> interestedSystems;
    dynamic_array<uint64_t> changedSystems;
    dynamic_array<uint32_t> hierarchyInterested;
    dynamic_array<uint32_t> hierarchyChanged;
    dynamic_array<int32_t> freeNodes;
    uint32_t liveNodes = 0;
    bool queuedForChangeDispatch = false;
    bool queuedForHierarchyDispatch = false;

    int32_t AllocateNode(Transform* owner);
    void FreeNode(int32_t index);
    size_t NodeCapacity() const { return parentIndices.size(); }
};

struct TransformAccess
{
    TransformHierarchy* hierarchy;
    int32_t index;
};

// Scale classification of one node's local scale, and combined up the chain.
enum TransformScaleFlags : uint8_t
{
    kUniformScale = 1,
    kNonUniformScale = 2,
    kOddNegativeScale = 4,
};
uint8_t ClassifyLocalScale(const Vector3f& scale);
uint8_t GetCombinedScaleFlags(const TransformHierarchy& hierarchy, int32_t index);
