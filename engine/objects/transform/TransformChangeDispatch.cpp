/*
 * Collects transform changes as bit masks, one bit per registered system, and hands them out later
 * in batches. Marking a node keeps only the systems that are both registered for the kind of
 * change and interested in that node, stores their bits in the hierarchy block and queues the
 * block once. Collecting walks the queue, copies out the matching nodes, clears their bits and
 * drops blocks with none left. In one dispatcher systems pull their results, in the other they are
 * called back. Both queues hold plain pointers, so a queued block must be forgotten before it is
 * freed.
 */
#include "engine/objects/transform/TransformChangeDispatch.h"

#include <algorithm>
#include <bit>
#include <cstdio>

#include "engine/core/jobs/JobSystem.h"
#include "engine/core/log/LogReport.h"
#include "engine/objects/transform/Transform.h"

TransformChangeSystemID TransformChangeDispatch::RegisterSystem(uint32_t interestMask)
{
    // With all 64 bits set, the id below would come out as 64, and shifting a 64-bit value that
    // far is undefined.
    if (m_UsedSystems == ~uint64_t(0))
    {
        char text[128];
        std::snprintf(text, sizeof(text), "Only up to %d systems are supported in TransformChangeDispatch",
                      kMaxTransformChangeSystems);
        ErrorString(text);
        return -1;
    }
    // Counts the set bits from the bottom up to the first gap: with ids 0, 1 and 3 taken (binary
    // 1011) the result is 2.
    int id = std::countr_one(m_UsedSystems); // lowest free id
    uint64_t bit = uint64_t(1) << id;
    m_UsedSystems |= bit;
    for (int k = 0; k < kTransformInterestKinds; ++k)
        if (interestMask & (1u << k))
            m_SystemsByInterest[k] |= bit;
    return id;
}

void TransformChangeDispatch::UnregisterSystem(TransformChangeSystemID system)
{
    if (system < 0 || system >= kMaxTransformChangeSystems)
        return;
    uint64_t bit = uint64_t(1) << system;
    m_UsedSystems &= ~bit;
    // The id leaves every kind's mask, so later marks can no longer select it.
    for (uint64_t& m : m_SystemsByInterest)
        m &= ~bit;
    // Pending changes of the old system must not reach a later system with the same id.
    for (TransformHierarchy* h : m_Queued)
        for (uint64_t& c : h->changedSystems)
            c &= ~bit;
}

uint64_t TransformChangeDispatch::GetSystemMaskForInterests(uint32_t interestMask) const
{
    uint64_t mask = 0;
    for (int k = 0; k < kTransformInterestKinds; ++k)
        if (interestMask & (1u << k))
            mask |= m_SystemsByInterest[k];
    return mask;
}

void TransformChangeDispatch::SetSystemInterested(TransformAccess a, TransformChangeSystemID system, bool interested)
{
    if (system < 0 || system >= kMaxTransformChangeSystems || a.hierarchy == nullptr)
        return;
    uint64_t bit = uint64_t(1) << system;
    uint64_t& m = a.hierarchy->interestedSystems[a.index];
    m = interested ? (m | bit) : (m & ~bit);
    // Withdrawing interest also drops a change not yet collected. The block may stay queued with
    // no bits set; the next collection that walks it removes it.
    if (!interested)
        a.hierarchy->changedSystems[a.index] &= ~bit;
}

bool TransformChangeDispatch::IsSystemInterested(TransformAccess a, TransformChangeSystemID system) const
{
    if (system < 0 || system >= kMaxTransformChangeSystems || a.hierarchy == nullptr)
        return false;
    return (a.hierarchy->interestedSystems[a.index] >> system) & 1;
}

void TransformChangeDispatch::MarkNode(TransformHierarchy& h, int32_t index, uint32_t interests)
{
    // Both conditions must hold: the node lists the system, and the system registered for at least
    // one of the given kinds. A node nobody watches therefore never puts its block on the queue.
    uint64_t systems = h.interestedSystems[index] & GetSystemMaskForInterests(interests);
    if (systems == 0)
        return;
    h.changedSystems[index] |= systems;
    QueueHierarchy(h);
}

void TransformChangeDispatch::QueueHierarchy(TransformHierarchy& h)
{
    // The flag is true exactly while the block is in m_Queued. It keeps the list free of
    // duplicates without a search, and ForgetHierarchy relies on it.
    if (h.queuedForChangeDispatch)
        return;
    h.queuedForChangeDispatch = true;
    m_Queued.push_back(&h);
}

void TransformChangeDispatch::ForgetHierarchy(TransformHierarchy& h)
{
    if (!h.queuedForChangeDispatch)
        return;
    // The flag guarantees that the search succeeds; erasing the end iterator would be undefined.
    m_Queued.erase(std::find(m_Queued.begin(), m_Queued.end(), &h));
    h.queuedForChangeDispatch = false;
}

// Appends to both output arrays in step, so outMasks[i] belongs to out[i] when both start out
// equally long. It does not clear them first. Bits of systems outside the mask stay pending, and
// their block stays queued.
size_t TransformChangeDispatch::GetChangedTransformsForSystems(uint64_t systemMask, dynamic_array<TransformAccess>& out,
                                                               dynamic_array<uint64_t>& outMasks)
{
    size_t count = 0;
    for (size_t q = 0; q < m_Queued.size();)
    {
        TransformHierarchy& h = *m_Queued[q];
        bool anyLeft = false;
        for (size_t i = 0; i < h.changedSystems.size(); ++i)
        {
            uint64_t changed = h.changedSystems[i];
            if (changed & systemMask)
            {
                out.push_back({&h, static_cast<int32_t>(i)});
                outMasks.push_back(changed & systemMask);
                // With changed bits 0110 and a system mask of 0011, the caller is given 0010 and
                // 0100 remains for the other system.
                h.changedSystems[i] = changed & ~systemMask;
                ++count;
            }
            anyLeft |= h.changedSystems[i] != 0;
        }
        if (!anyLeft)
        {
            h.queuedForChangeDispatch = false;
            // The last entry fills the gap, and q stays put so that the moved block is examined
            // next. Queue order is not kept.
            m_Queued[q] = m_Queued.back();
            m_Queued.pop_back();
        }
        else
            ++q;
    }
    return count;
}

void TransformChangeDispatch::GetChangedTransforms(TransformChangeSystemID system, dynamic_array<TransformAccess>& out)
{
    if (system < 0 || system >= kMaxTransformChangeSystems)
        return;
    // With a single system each reported mask could only be that system's bit, so the masks are
    // thrown away.
    dynamic_array<uint64_t> masks(kMemTransform);
    GetChangedTransformsForSystems(uint64_t(1) << system, out, masks);
}

// Runs a full collection and discards the list, so the changes are consumed even when anyChanged
// is null.
void TransformChangeDispatch::GetAndClearChangedFlag(uint64_t systemMask, bool* anyChanged)
{
    dynamic_array<TransformAccess> changed(kMemTransform);
    dynamic_array<uint64_t> masks(kMemTransform);
    size_t n = GetChangedTransformsForSystems(systemMask, changed, masks);
    if (anyChanged)
        *anyChanged = n != 0;
}

namespace
{
struct DispatchJobData
{
    const TransformAccess* transforms;
    size_t count;
    size_t perPart;
    TransformChangeDispatch::JobHandler handler;
    void* userData;
};

void RunDispatchPart(void* userData, unsigned part)
{
    auto* d = static_cast<DispatchJobData*>(userData);
    // Parts are equal slices of perPart entries, except that rounding up leaves the last one
    // shorter: 1025 transforms in two parts give 513 and 512.
    size_t begin = part * d->perPart;
    if (begin >= d->count)
        return;
    size_t count = std::min(d->perPart, d->count - begin);
    d->handler(d->transforms + begin, count, static_cast<int>(part), d->userData);
}
} // namespace

void TransformChangeDispatch::DispatchChangesAsJobs(uint64_t systemMask, JobHandler handler, void* userData)
{
    dynamic_array<TransformAccess> changed(kMemTransform);
    dynamic_array<uint64_t> masks(kMemTransform);
    // The bits are cleared here, before the handler sees the transforms, and the handler works on
    // the local copy of the list.
    size_t n = GetChangedTransformsForSystems(systemMask, changed, masks);
    if (n == 0)
        return;
    // Small batches are not worth a job; large ones are split into at most 16
    // parts, so a caller can keep one result list per part index without locks.
    constexpr size_t kMinPerPart = 1024;
    // Rounds up to one part per 1024 transforms, then caps: 1024 stay on the calling thread as
    // part 0, 1025 make two parts, and 20000 would make 20 but are held to 16 parts of 1250.
    size_t parts = std::min<size_t>(kMaxDispatchParts, (n + kMinPerPart - 1) / kMinPerPart);
    if (parts <= 1)
    {
        handler(changed.data(), n, 0, userData);
        return;
    }
    DispatchJobData data{changed.data(), n, (n + parts - 1) / parts, handler, userData};
    JobTicket ticket;
    SubmitParallelJob(ticket, &RunDispatchPart, &data, static_cast<int>(parts));
    // The jobs read data and the changed array from this stack frame, so the function must not
    // return before all parts are done.
    WaitForJobTicket(ticket);
}

TransformChangeDispatch& GetTransformChangeDispatch()
{
    // Built on the first call, so code that registers during static initialisation still finds a
    // constructed dispatcher.
    static TransformChangeDispatch s;
    return s;
}

// --- hierarchy changes --------------------------------------------------------

int32_t TransformHierarchyChangeDispatch::RegisterSystem(uint32_t interest, Callback callback)
{
    // Takes the lowest free id, so an id given back by UnregisterSystem is handed out again.
    for (int i = 0; i < kMaxTransformHierarchySystems; ++i)
        if (!(m_Used & (1u << i)))
        {
            m_Used |= 1u << i;
            m_Systems[i] = {interest, callback};
            return i;
        }
    ErrorString("TransformHierarchyChangeDispatch only supports up to 31 systems");
    return -1;
}

void TransformHierarchyChangeDispatch::UnregisterSystem(int32_t system)
{
    if (system < 0 || system >= kMaxTransformHierarchySystems)
        return;
    m_Used &= ~(1u << system);
    m_Systems[system] = {};
    // Pending bits of this id are wiped from the queued blocks, otherwise a later system given the
    // same id would be called for changes it never asked about.
    for (TransformHierarchy* h : m_Queued)
        for (uint32_t& c : h->hierarchyChanged)
            c &= ~(1u << system);
}

void TransformHierarchyChangeDispatch::SetSystemInterested(TransformAccess a, int32_t system, bool interested)
{
    if (system < 0 || system >= kMaxTransformHierarchySystems || a.hierarchy == nullptr)
        return;
    uint32_t& m = a.hierarchy->hierarchyInterested[a.index];
    m = interested ? (m | (1u << system)) : (m & ~(1u << system));
}

void TransformHierarchyChangeDispatch::MarkNode(TransformHierarchy& h, int32_t index, uint32_t kinds)
{
    uint32_t systems = 0;
    // Matching is by shared bits, so kinds of 5 reach systems registered with 1 or 4 but not with
    // 2. A system registered for kHierarchyAnyChange is reached only when the caller includes that
    // bit in kinds.
    for (int i = 0; i < kMaxTransformHierarchySystems; ++i)
        if ((m_Used & (1u << i)) && (m_Systems[i].interest & kinds))
            systems |= 1u << i;
    systems &= h.hierarchyInterested[index];
    if (!systems)
        return;
    h.hierarchyChanged[index] |= systems;
    QueueHierarchy(h);
}

void TransformHierarchyChangeDispatch::QueueHierarchy(TransformHierarchy& h)
{
    if (h.queuedForHierarchyDispatch)
        return;
    h.queuedForHierarchyDispatch = true;
    m_Queued.push_back(&h);
}

void TransformHierarchyChangeDispatch::ForgetHierarchy(TransformHierarchy& h)
{
    if (!h.queuedForHierarchyDispatch)
        return;
    m_Queued.erase(std::find(m_Queued.begin(), m_Queued.end(), &h));
    h.queuedForHierarchyDispatch = false;
}

void TransformHierarchyChangeDispatch::DispatchSystems()
{
    DispatchSystems(~0u);
}

// Works in two passes: first all pending bits of the mask are sorted into one list per system and
// cleared, then the callbacks run. No callback is called while the queue or the bits are being
// walked.
void TransformHierarchyChangeDispatch::DispatchSystems(uint32_t systemMask)
{
    dynamic_array<TransformAccess> perSystem[kMaxTransformHierarchySystems];
    std::vector<TransformHierarchy*> stillQueued;
    for (TransformHierarchy* h : m_Queued)
    {
        bool left = false;
        for (size_t i = 0; i < h->hierarchyChanged.size(); ++i)
        {
            uint32_t changed = h->hierarchyChanged[i] & systemMask;
            h->hierarchyChanged[i] &= ~systemMask;
            left = left || h->hierarchyChanged[i] != 0;
            while (changed)
            {
                int s = std::countr_zero(changed);
                // Clears the lowest set bit, so a value of 0101 yields system 0, then system 2,
                // and ends the loop.
                changed &= changed - 1;
                perSystem[s].push_back({h, static_cast<int32_t>(i)});
            }
        }
        // Must be reset before the callbacks run: a block marked again by a callback would
        // otherwise look queued and be left off the list.
        h->queuedForHierarchyDispatch = left;
        if (left)
            stillQueued.push_back(h);
    }
    // Swapped in before the callbacks, so blocks they queue are added to the new list and wait for
    // the next dispatch. Swapping afterwards would lose them.
    m_Queued.swap(stillQueued);
    // Systems are called in ascending id order. The callback is tested at call time because an
    // earlier callback may have unregistered a later system.
    for (int s = 0; s < kMaxTransformHierarchySystems; ++s)
        if (!perSystem[s].empty() && m_Systems[s].callback)
            m_Systems[s].callback(perSystem[s].data(), perSystem[s].size());
}

TransformHierarchyChangeDispatch& GetTransformHierarchyChangeDispatch()
{
    static TransformHierarchyChangeDispatch s;
    return s;
}
