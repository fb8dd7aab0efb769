#pragma once
// Which transforms changed, per registered system.
//
// A system registers with a mask of interest kinds and gets the lowest free id
// of 64. Each node records which systems are interested in it; a change of a
// given kind sets, on the node (and for pose changes on its descendants), the
// bits of the interested systems registered for that kind. Systems collect
// their changed transforms, which clears their bits.
//
// Interest kinds:
//   1 position, 2 rotation, 4 scale (of the node or an ancestor),
//   8 parent changed, 16 marked by hand, 32 sibling order or children changed,
//   64 physics (only through explicit marking with this interest).
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/objects/transform/TransformHierarchy.h"

enum TransformInterest : uint32_t
{
    kInterestPosition = 1,
    kInterestRotation = 2,
    kInterestScale = 4,
    kInterestParent = 8,
    kInterestMarkedByHand = 16,
    kInterestHierarchyOrder = 32,
    kInterestPhysics = 64,
    kInterestAllPose = 7,
};
constexpr int kTransformInterestKinds = 7;
constexpr int kMaxTransformChangeSystems = 64;

// Change bits of Transform::QueueChanges.
enum TransformChangeBits : uint32_t
{
    kChangedPosition = 1,
    kChangedRotation = 2,
    kChangedScale = 8,
};

typedef int32_t TransformChangeSystemID;

class TransformChangeDispatch
{
public:
    // -1 with "Only up to %d systems are supported in TransformChangeDispatch" when all 64 are taken.
    TransformChangeSystemID RegisterSystem(uint32_t interestMask);
    void UnregisterSystem(TransformChangeSystemID system);
    uint64_t GetSystemMaskForInterests(uint32_t interestMask) const;

    void SetSystemInterested(TransformAccess access, TransformChangeSystemID system, bool interested);
    bool IsSystemInterested(TransformAccess access, TransformChangeSystemID system) const;

    // Sets, on the node, the bits of its interested systems registered for the interests.
    void MarkNode(TransformHierarchy& h, int32_t index, uint32_t interests);
    // Queues a hierarchy whose changed bits were set directly.
    void QueueHierarchy(TransformHierarchy& h);
    void ForgetHierarchy(TransformHierarchy& h);

    // The transforms changed for the system since its last call; consumes them.
    void GetChangedTransforms(TransformChangeSystemID system, dynamic_array<TransformAccess>& out);
    // Changed transforms of all systems of the mask with each one's changed
    // system bits; clears them. Returns the count.
    size_t GetChangedTransformsForSystems(uint64_t systemMask, dynamic_array<TransformAccess>& out,
                                          dynamic_array<uint64_t>& outMasks);
    // Clears the systems' bits; tells whether any was set.
    void GetAndClearChangedFlag(uint64_t systemMask, bool* anyChanged);
    // Runs the handler over the changed transforms of the systems in at most
    // 16 parallel parts (part index 0-15 picks the caller's result list), waits,
    // then clears their bits.
    typedef void (*JobHandler)(const TransformAccess* transforms, size_t count, int partIndex, void* userData);
    void DispatchChangesAsJobs(uint64_t systemMask, JobHandler handler, void* userData);

    static constexpr int kMaxDispatchParts = 16;

private:
    uint64_t m_UsedSystems = 0;
    uint64_t m_SystemsByInterest[kTransformInterestKinds] = {};
    std::vector<TransformHierarchy*> m_Queued;
};

TransformChangeDispatch& GetTransformChangeDispatch();

// Hierarchy (parent/children) changes, for at most 31 systems, each with one
// interest kind and a callback that receives the changed transforms.
enum TransformHierarchyInterest : uint32_t
{
    kHierarchyChildrenChanged = 1, // a child was added, removed or reordered
    kHierarchyParentChanged = 2,   // the node or an ancestor got another parent
    kHierarchyAnyChange = 4,       // either of the above
};
constexpr int kMaxTransformHierarchySystems = 31;

class TransformHierarchyChangeDispatch
{
public:
    typedef void (*Callback)(const TransformAccess* transforms, size_t count);
    // -1 with "TransformHierarchyChangeDispatch only supports up to 31 systems" when full.
    int32_t RegisterSystem(uint32_t interest, Callback callback);
    void UnregisterSystem(int32_t system);
    void SetSystemInterested(TransformAccess access, int32_t system, bool interested);
    // Marks the node for the interested systems registered for the kinds.
    void MarkNode(TransformHierarchy& h, int32_t index, uint32_t kinds);
    // Queues a hierarchy that received nodes with pending changes.
    void QueueHierarchy(TransformHierarchy& h);
    void ForgetHierarchy(TransformHierarchy& h);
    // Calls every system with its changed transforms and clears them.
    void DispatchSystems();
    // The same for the systems of the mask (bit per system id) alone; the
    // others keep their changes for a later dispatch.
    void DispatchSystems(uint32_t systemMask);

private:
    struct System
    {
        uint32_t interest = 0;
        Callback callback = nullptr;
    };
    System m_Systems[kMaxTransformHierarchySystems];
    uint32_t m_Used = 0;
    std::vector<TransformHierarchy*> m_Queued;
};

TransformHierarchyChangeDispatch& GetTransformHierarchyChangeDispatch();
