#include "engine/animation/animator/AnimatorFrameUpdate.h"

#include <algorithm>

#include "engine/animation/animator/AnimationPlayableOutput.h"
#include "engine/animation/animator/Animator.h"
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
    float deltaTime;
};

struct Batch
{
    dynamic_array<Entry> entries{kMemTempAlloc};
    // The write-back: entry indices ordered by hierarchy (batch order within
    // one hierarchy), and where each hierarchy's run starts, plus an end mark.
    dynamic_array<int> byOwner = dynamic_array<int>(kMemTempAlloc);
    dynamic_array<int> groupStarts = dynamic_array<int>(kMemTempAlloc);
    JobRange ranges[kMaxJobRanges];
};

// Runs `job` over `itemCount` items in ranges; a single range runs here
// without the job system's hand-out.
void RunInRanges(Batch& batch, ParallelJobFunc job, int itemCount)
{
    const int count = SplitJobRanges(batch.ranges, itemCount, kMinAnimatorsPerJob);
    if (count == 0)
        return;
    if (count == 1)
    {
        job(&batch, 0);
        return;
    }
    JobTicket ticket;
    SubmitParallelJob(ticket, job, &batch, count);
    WaitForJobTicket(ticket);
}

void UpdateRange(void* userData, unsigned index)
{
    Batch& batch = *static_cast<Batch*>(userData);
    const JobRange& r = batch.ranges[index];
    for (int i = r.startIndex; i < r.startIndex + r.count; ++i)
        batch.entries[size_t(i)].animator->RunUpdateJob(batch.entries[size_t(i)].deltaTime);
}

void EvaluateRange(void* userData, unsigned index)
{
    Batch& batch = *static_cast<Batch*>(userData);
    const JobRange& r = batch.ranges[index];
    for (int i = r.startIndex; i < r.startIndex + r.count; ++i)
        batch.entries[size_t(i)].animator->RunEvaluateJob();
}

// A range of hierarchies: each one's animators write in batch order.
void WriteBackRange(void* userData, unsigned index)
{
    Batch& batch = *static_cast<Batch*>(userData);
    const JobRange& r = batch.ranges[index];
    const int first = batch.groupStarts[size_t(r.startIndex)];
    const int end = batch.groupStarts[size_t(r.startIndex + r.count)];
    for (int i = first; i < end; ++i)
        batch.entries[size_t(batch.byOwner[size_t(i)])].animator->WriteBackJob();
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
    {
        ForbidImmediateDestroy forbid;
        for (const Entry& e : batch.entries)
            e.animator->FireEventsAndStateMessages();
    }
    for (const Entry& e : batch.entries)
        e.animator->ApplyRootMotion();
}

void RunEvaluatePass(Batch& batch)
{
    const int n = int(batch.entries.size());
    RunInRanges(batch, &EvaluateRange, n);

    batch.byOwner.resize_uninitialized(size_t(n));
    for (int i = 0; i < n; ++i)
        batch.byOwner[size_t(i)] = i;
    std::stable_sort(batch.byOwner.begin(), batch.byOwner.end(), [&](int a, int b)
                     { return batch.entries[size_t(a)].owner < batch.entries[size_t(b)].owner; });
    batch.groupStarts.clear();
    for (int i = 0; i < n; ++i)
        if (i == 0 || batch.entries[size_t(batch.byOwner[size_t(i)])].owner !=
                          batch.entries[size_t(batch.byOwner[size_t(i - 1)])].owner)
            batch.groupStarts.push_back(i);
    const int groups = int(batch.groupStarts.size());
    batch.groupStarts.push_back(n);
    RunInRanges(batch, &WriteBackRange, groups);

    ForbidImmediateDestroy forbid;
    for (const Entry& e : batch.entries)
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
            const PlayableGraph* graph = outputs[i]->GetGraph();
            batch.entries.push_back(
                Entry{a, updating ? nullptr : a->GetHierarchyOwner(), graph ? float(graph->GetLastDeltaTime()) : 0.0f});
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
        batch.entries.push_back(Entry{&animator, nullptr, deltaTime});
        RunUpdatePass(batch);
    }
    batch.entries.clear();
    if (evaluate && animator.PrepareEvaluatePass())
    {
        batch.entries.push_back(Entry{&animator, animator.GetHierarchyOwner(), deltaTime});
        RunEvaluatePass(batch);
    }
}
