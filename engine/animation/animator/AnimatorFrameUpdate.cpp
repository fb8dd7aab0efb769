#include "engine/animation/animator/AnimatorFrameUpdate.h"

#include <algorithm>
#include <cstdint>

#include "engine/animation/animator/AnimationPlayableOutput.h"
#include "engine/animation/animator/Animator.h"
#include "engine/animation/director/AffineJobRanges.h"
#include "engine/animation/director/PlayableGraph.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/objects/Object.h"

namespace
{
struct Entry
{
    Animator* animator;
    // The transform hierarchy the animator writes (evaluate pass only).
    const void* owner;
    // The frame delta is the graph's (read by the job, so that the main
    // thread does not visit every graph), or the given one without a graph.
    const PlayableGraph* graph;
    float deltaTime;
    // Animator::MainThreadWork bits the jobs left for the main-thread steps.
    uint32_t mainWork;
};

struct Batch
{
    dynamic_array<Entry> entries{kMemTempAlloc};
    // The write-back groups: each hierarchy's first entry (in batch order of
    // first appearance), and per entry the next entry of its hierarchy (-1
    // at the last), plus the open-addressed table that finds the groups.
    dynamic_array<int> groupFirst = dynamic_array<int>(kMemTempAlloc);
    dynamic_array<int> groupLast = dynamic_array<int>(kMemTempAlloc);
    dynamic_array<int> nextInGroup = dynamic_array<int>(kMemTempAlloc);
    dynamic_array<int> table = dynamic_array<int>(kMemTempAlloc);
    AffineJobRanges ranges;
};

// Runs `job` over `itemCount` items in ranges; a single range runs here
// without the job system's hand-out. The ranges go to the threads that had
// them in the director's graph evaluation and in the other pass, which walk
// the same animators in the same order.
void RunInRanges(Batch& batch, AffineJobRanges::RangeFunc job, int itemCount)
{
    batch.ranges.Split(itemCount, kMinAnimatorsPerJob);
    batch.ranges.Run(job, &batch);
}

void UpdateRange(void* userData, const JobRange& r)
{
    Batch& batch = *static_cast<Batch*>(userData);
    for (int i = r.startIndex; i < r.startIndex + r.count; ++i)
    {
        Entry& e = batch.entries[size_t(i)];
        const float deltaTime = e.graph ? float(e.graph->GetLastDeltaTime()) : e.deltaTime;
        e.mainWork = e.animator->RunUpdateJob(deltaTime);
    }
}

// A range of hierarchies: each one's animators evaluate, then write in batch
// order. The evaluation reads no transform, and a hierarchy is written only by
// its own group, so one job per range does both steps without a second
// hand-out: no group writes what another group's evaluation reads.
void EvaluateAndWriteBackRange(void* userData, const JobRange& r)
{
    Batch& batch = *static_cast<Batch*>(userData);
    for (int g = r.startIndex; g < r.startIndex + r.count; ++g)
    {
        const int first = batch.groupFirst[size_t(g)];
        for (int i = first; i >= 0; i = batch.nextInGroup[size_t(i)])
            batch.entries[size_t(i)].animator->RunEvaluateJob();
        for (int i = first; i >= 0; i = batch.nextInGroup[size_t(i)])
            batch.entries[size_t(i)].mainWork = batch.entries[size_t(i)].animator->WriteBackJob();
    }
}

// Groups the entries by hierarchy in one pass: nearly every animator has a
// hierarchy of its own, and a sort would cost more than the grouping.
void GroupByHierarchy(Batch& batch)
{
    const size_t n = batch.entries.size();
    size_t size = 16;
    while (size < 2 * n)
        size *= 2;
    batch.table.resize_uninitialized(size);
    std::fill(batch.table.begin(), batch.table.end(), -1);
    batch.nextInGroup.resize_uninitialized(n);
    batch.groupFirst.clear();
    batch.groupLast.clear();
    for (size_t i = 0; i < n; ++i)
    {
        batch.nextInGroup[i] = -1;
        const void* owner = batch.entries[i].owner;
        size_t slot = (reinterpret_cast<uintptr_t>(owner) >> 4) * 0x9E3779B97F4A7C15ull >> 7;
        for (;; ++slot)
        {
            int& group = batch.table[slot & (size - 1)];
            if (group < 0)
            {
                group = int(batch.groupFirst.size());
                batch.groupFirst.push_back(int(i));
                batch.groupLast.push_back(int(i));
                break;
            }
            if (batch.entries[size_t(batch.groupFirst[size_t(group)])].owner == owner)
            {
                batch.nextInGroup[size_t(batch.groupLast[size_t(group)])] = int(i);
                batch.groupLast[size_t(group)] = int(i);
                break;
            }
        }
    }
}

// Script code runs in the main-thread steps: objects it destroys go at the
// end of the frame, never under the batch's feet.
class ForbidImmediateDestroy
{
public:
    ForbidImmediateDestroy()
        : m_Saved(SetImmediateDestroyForbidden(IsImmediateDestroyForbidden() | kImmediateDestroyForbiddenInCallback))
    {
    }
    ~ForbidImmediateDestroy() { RestoreImmediateDestroyForbidden(m_Saved); }
    ForbidImmediateDestroy(const ForbidImmediateDestroy&) = delete;
    ForbidImmediateDestroy& operator=(const ForbidImmediateDestroy&) = delete;

private:
    uint32_t m_Saved;
};

void RunUpdatePass(Batch& batch)
{
    const int n = int(batch.entries.size());
    RunInRanges(batch, &UpdateRange, n);
    // Only the animators the jobs flagged have anything to do here, until a
    // script may have run: an event handler or a behaviour may touch any
    // animator, so from the first one on every later animator is visited.
    bool scriptsMayHaveRun = false;
    {
        ForbidImmediateDestroy forbid;
        for (const Entry& e : batch.entries)
        {
            if (!scriptsMayHaveRun && !(e.mainWork & Animator::kMainThreadEventsAndMessages))
                continue;
            scriptsMayHaveRun = true;
            e.animator->FireEventsAndStateMessages();
        }
    }
    for (const Entry& e : batch.entries)
        if (scriptsMayHaveRun || (e.mainWork & Animator::kMainThreadRootMotion))
            e.animator->ApplyRootMotion();
}

void RunEvaluatePass(Batch& batch)
{
    GroupByHierarchy(batch);
    const int groups = int(batch.groupFirst.size());
    RunInRanges(batch, &EvaluateAndWriteBackRange, groups);

    // Nothing runs scripts between the jobs and here, so the flags stand.
    ForbidImmediateDestroy forbid;
    for (const Entry& e : batch.entries)
        if (e.mainWork & Animator::kMainThreadFinish)
            e.animator->FinishFrame();
}
} // namespace

void AnimatorFrameUpdate(PlayableOutput* const* outputs, int count, bool update, bool evaluate, bool force)
{
    Batch batch;
    batch.entries.reserve(size_t(count));
    for (int pass = 0; pass < 2; ++pass)
    {
        const bool updating = pass == 0;
        if (updating ? !update : !evaluate)
            continue;
        batch.entries.clear();
        for (int i = 0; i < count; ++i)
        {
            Animator* a = static_cast<AnimationPlayableOutput*>(outputs[i])->GetTarget();
            if (a == nullptr || (!force && !a->GetEnabled()))
                continue;
            if (updating ? !a->PrepareUpdatePass() : !a->PrepareEvaluatePass())
                continue;
            batch.entries.push_back(
                Entry{a, updating ? nullptr : a->GetHierarchyOwner(), outputs[i]->GetGraph(), 0.0f, 0});
        }
        if (updating)
            RunUpdatePass(batch);
        else
            RunEvaluatePass(batch);
    }
}

void AnimatorFrameUpdateOne(Animator& animator, float deltaTime, bool update, bool evaluate)
{
    Batch batch;
    if (update && animator.PrepareUpdatePass())
    {
        batch.entries.push_back(Entry{&animator, nullptr, nullptr, deltaTime, 0});
        RunUpdatePass(batch);
    }
    batch.entries.clear();
    if (evaluate && animator.PrepareEvaluatePass())
    {
        batch.entries.push_back(Entry{&animator, animator.GetHierarchyOwner(), nullptr, deltaTime, 0});
        RunEvaluatePass(batch);
    }
}
