#include "engine/animation/animator/AnimatorFrameUpdate.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "engine/animation/animator/AnimationPlayableOutput.h"
#include "engine/animation/animator/Animator.h"
#include "engine/animation/director/AffineJobRanges.h"
#include "engine/animation/director/PlayableGraph.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/threads/ChangeEpoch.h"
#include "engine/objects/Object.h"
#include "engine/objects/transform/Transform.h"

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
    // The output of the batch's list that took the animator in.
    int outputIndex;
    // The further outputs of the list that target the animator, at
    // Batch::others[othersFirst, othersFirst + othersCount).
    int othersFirst = 0;
    int othersCount = 0;
};

struct Batch
{
    explicit Batch(MemoryLabel label)
        : entries(label), others(label), otherEntry(label), groupFirst(label), groupLast(label), nextInGroup(label),
          table(label), entryAt(label), ikEntries(label)
    {
    }
    dynamic_array<Entry> entries;
    // The outputs that joined an entry taken in by an earlier output of the
    // list (an animator with several bound outputs has one entry a pass),
    // grouped by entry in list order; otherEntry is the build's scratch.
    dynamic_array<PlayableOutput*> others;
    dynamic_array<int> otherEntry;
    // The write-back groups: each hierarchy's first entry (in batch order of
    // first appearance), and per entry the next entry of its hierarchy (-1
    // at the last), plus the open-addressed table that finds the groups.
    dynamic_array<int> groupFirst;
    dynamic_array<int> groupLast;
    dynamic_array<int> nextInGroup;
    dynamic_array<int> table;
    // Per output of the list (and one past the last), the first entry taken
    // in by that output or a later one: a fused update pass's ranges are
    // ranges of outputs.
    dynamic_array<int> entryAt;
    // The evaluate pass's entries whose avatar is human, in batch order: they
    // take the IK steps between the evaluation and the write-back.
    dynamic_array<int> ikEntries;
    // Whether every animator was taken in by the one output of its own
    // graph: then a job that evaluates an output's graph and updates its
    // animator touches nothing another job's graph evaluation writes.
    bool ownGraphsOnly = true;
    // The groups above are those of `entries` as they stand.
    bool grouped = false;
    // The OR of the entries' mainWork bits, left by the jobs: with none the
    // main-thread steps have nothing to visit. In a line of its own, away
    // from the lists above that every job reads.
    alignas(64) std::atomic<uint32_t> mainWork{0};
    AffineJobRanges ranges;
};

// Runs `job` over `itemCount` items in ranges; a single range runs here
// without the job system's hand-out. The ranges go to the threads that had
// them in the director's graph evaluation and in the other pass, which walk
// the same animators in the same order.
void RunInRanges(Batch& batch, AffineJobRanges::RangeFunc job, int itemCount, AffineJobRanges::DoneFunc done = nullptr)
{
    batch.ranges.Split(itemCount, kMinAnimatorsPerJob);
    batch.ranges.Run(job, &batch, done);
}

// The jobs' work bits: the shared word is only written when it lacks one of
// them, which leaves its line in every cache once the bits are in.
void NoteMainWork(Batch& batch, uint32_t work)
{
    if (work != 0 && (batch.mainWork.load(std::memory_order_relaxed) & work) != work)
        batch.mainWork.fetch_or(work, std::memory_order_relaxed);
}

// Each thread of a fused phase's hand-out tells once how many graphs it
// evaluated.
void NoteFusedGraphs(void*, int count)
{
    GetPlayableGraphRegistry().NoteFusedGraphsEvaluated(count);
}

void UpdateRange(void* userData, const JobRange& r)
{
    Batch& batch = *static_cast<Batch*>(userData);
    uint32_t work = 0;
    for (int i = r.startIndex; i < r.startIndex + r.count; ++i)
    {
        Entry& e = batch.entries[size_t(i)];
        const float deltaTime = e.graph ? float(e.graph->GetLastDeltaTime()) : e.deltaTime;
        e.mainWork = e.animator->RunUpdateJob(deltaTime, batch.others.data() + e.othersFirst, e.othersCount);
        work |= e.mainWork;
    }
    NoteMainWork(batch, work);
}

// Evaluates the graphs of a fused phase's outputs [first, end), telling the
// phase once if one left its output changed.
void EvaluateFusedGraphs(int first, int end)
{
    PlayableGraphRegistry& registry = GetPlayableGraphRegistry();
    const PlayableGraphRegistry::FusedRange graphs = registry.GetFusedRange();
    bool changed = false;
    for (int i = first; i < end; ++i)
    {
        double graphDelta;
        changed = graphs.Evaluate(i, graphDelta) || changed;
    }
    if (changed)
        registry.NoteFusedOutputChanged();
}

// A range of the outputs of a fused phase: each output's graph is evaluated,
// then the animator it took in, if any, is updated (see
// AnimatorFrameUpdateFused). An output takes in one animator at most, its
// target, and each was taken in by the one output of its own graph (the batch
// has its own graphs only), the graph just evaluated: the delta its update
// reads from that graph is the one the graph was evaluated with.
void FusedUpdateRange(void* userData, const JobRange& r)
{
    Batch& batch = *static_cast<Batch*>(userData);
    PlayableGraphRegistry& registry = GetPlayableGraphRegistry();
    const PlayableGraphRegistry::FusedRange graphs = registry.GetFusedRange();
    Entry* e = batch.entries.data() + batch.entryAt[size_t(r.startIndex)];
    Entry* const entriesEnd = batch.entries.data() + batch.entries.size();
    const int end = r.startIndex + r.count;
    uint32_t work = 0;
    bool changed = false;
    for (int i = r.startIndex; i < end; ++i)
    {
        double graphDelta;
        changed = graphs.Evaluate(i, graphDelta) || changed;
        if (e != entriesEnd && e->outputIndex == i)
        {
            e->mainWork = e->animator->RunUpdateJob(float(graphDelta));
            work |= e->mainWork;
            ++e;
        }
    }
    // Told once for the range: the phase then tells the changed outputs.
    if (changed)
        registry.NoteFusedOutputChanged();
    NoteMainWork(batch, work);
}

// A range of the outputs of a fused phase whose graphs are all evaluated
// before any animator is updated (see RunUpdatePass).
void FusedGraphsRange(void* userData, const JobRange& r)
{
    EvaluateFusedGraphs(r.startIndex, r.startIndex + r.count);
}

void RunEvaluateJob(Batch& batch, const Entry& e)
{
    e.animator->RunEvaluateJob(batch.others.data() + e.othersFirst, e.othersCount);
}

// A range of hierarchies: each one's animators evaluate, then write in batch
// order. The evaluation reads no transform, and a hierarchy is written only by
// its own group, so one job per range does both steps without a second
// hand-out: no group writes what another group's evaluation reads.
void EvaluateAndWriteBackRange(void* userData, const JobRange& r)
{
    Batch& batch = *static_cast<Batch*>(userData);
    uint32_t work = 0;
    for (int g = r.startIndex; g < r.startIndex + r.count; ++g)
    {
        const int first = batch.groupFirst[size_t(g)];
        for (int i = first; i >= 0; i = batch.nextInGroup[size_t(i)])
            RunEvaluateJob(batch, batch.entries[size_t(i)]);
        for (int i = first; i >= 0; i = batch.nextInGroup[size_t(i)])
        {
            Entry& e = batch.entries[size_t(i)];
            e.mainWork = e.animator->WriteBackJob();
            work |= e.mainWork;
        }
    }
    NoteMainWork(batch, work);
}

// The same two steps apart, for a batch with IK steps between them.
void EvaluateRange(void* userData, const JobRange& r)
{
    Batch& batch = *static_cast<Batch*>(userData);
    for (int g = r.startIndex; g < r.startIndex + r.count; ++g)
        for (int i = batch.groupFirst[size_t(g)]; i >= 0; i = batch.nextInGroup[size_t(i)])
            RunEvaluateJob(batch, batch.entries[size_t(i)]);
}

void WriteBackRange(void* userData, const JobRange& r)
{
    Batch& batch = *static_cast<Batch*>(userData);
    uint32_t work = 0;
    for (int g = r.startIndex; g < r.startIndex + r.count; ++g)
        for (int i = batch.groupFirst[size_t(g)]; i >= 0; i = batch.nextInGroup[size_t(i)])
        {
            Entry& e = batch.entries[size_t(i)];
            e.mainWork = e.animator->WriteBackJob();
            work |= e.mainWork;
        }
    NoteMainWork(batch, work);
}

// The IK entries' own records only: the avatar steps up to the human
// skeleton's pose with the first IK apply, or an IK pass's apply.
void PrepareIKRange(void* userData, const JobRange& r)
{
    Batch& batch = *static_cast<Batch*>(userData);
    for (int k = r.startIndex; k < r.startIndex + r.count; ++k)
    {
        Animator* a = batch.entries[size_t(batch.ikEntries[size_t(k)])].animator;
        a->PrepareAvatarIK();
        a->ApplyAvatarIK();
    }
}

void ApplyIKRange(void* userData, const JobRange& r)
{
    Batch& batch = *static_cast<Batch*>(userData);
    for (int k = r.startIndex; k < r.startIndex + r.count; ++k)
        batch.entries[size_t(batch.ikEntries[size_t(k)])].animator->ApplyAvatarIK();
}

// The IK entries' skeletons into their transforms, in batch order, so that
// animators of one hierarchy write it one after the other.
void WriteIKGroups(Batch& batch)
{
    for (int k : batch.ikEntries)
        batch.entries[size_t(k)].animator->WriteAvatarSkeleton();
}

// Groups the entries by hierarchy in one pass: nearly every animator has a
// hierarchy of its own, and a sort would cost more than the grouping.
void GroupByHierarchy(Batch& batch)
{
    if (batch.grouped)
        return;
    batch.grouped = true;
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

// The controller playables of other graphs that the batch's further outputs
// hand to animators advance their state machines by their graph's frame
// delta, once a pass each, on the main thread before the animators' jobs
// evaluate them (an animator advances only its own controller playable).
void UpdateOtherControllerPlayables(Batch& batch)
{
    if (batch.others.empty())
        return;
    dynamic_array<AnimatorControllerPlayable*> done(kMemTempAlloc);
    for (PlayableOutput* output : batch.others)
    {
        Animator* a = static_cast<AnimationPlayableOutput*>(output)->GetTarget();
        Playable* p = output->GetSourcePlayableIfAlive();
        const int32_t port = output->GetSourceOutputPort();
        while (p != nullptr && p->GetKind() != kPlayableKindAnimation)
            p = port >= 0 && port < p->GetInputCount() ? p->GetInput(port) : nullptr;
        auto* controller = dynamic_cast<AnimatorControllerPlayable*>(p);
        if (controller == nullptr || a == nullptr || controller == a->GetControllerPlayable() ||
            std::find(done.begin(), done.end(), controller) != done.end())
            continue;
        done.push_back(controller);
        // One whose graph's preparation ran its state machines this frame is
        // not run again.
        const bool prepared = controller->TakePreparedUpdate();
        const PlayableGraph* graph = output->GetGraph();
        const float deltaTime = graph ? float(graph->GetLastDeltaTime()) : 0.0f;
        // State machines that make script calls tell the behaviours of the
        // nested machines they enter and leave, as the animator's own do.
        StateMachineMessageSender sender(*a, *controller);
        if (prepared)
        {
            if (!sender.SendsStateMachineMessages())
                controller->AdvanceFirstEvaluation();
        }
        else if (sender.SendsStateMachineMessages())
        {
            ForbidImmediateDestroy forbid;
            controller->UpdateStateMachines(deltaTime, 1.0f, &sender);
        }
        else
        {
            // No behaviour hears of its states: its first update is over now.
            StateMachineBehaviourPlayer silent(controller);
            controller->UpdateStateMachines(deltaTime, 1.0f, &silent);
            controller->AdvanceFirstEvaluation();
        }
    }
}

// `fusedOutputs`: the count of the fused phase's outputs, whose graphs the
// jobs evaluate first (0: the graphs are evaluated already).
void RunUpdatePass(Batch& batch, int fusedOutputs = 0)
{
    const int n = int(batch.entries.size());
    batch.mainWork.store(0, std::memory_order_relaxed);
    if (fusedOutputs > 0 && batch.ownGraphsOnly)
        RunInRanges(batch, &FusedUpdateRange, fusedOutputs, &NoteFusedGraphs);
    else
    {
        // An animator driven by another graph's output as well would be
        // updated by one job while another evaluates its own graph: every
        // graph first, as the director does without fusing.
        if (fusedOutputs > 0)
            RunInRanges(batch, &FusedGraphsRange, fusedOutputs, &NoteFusedGraphs);
        UpdateOtherControllerPlayables(batch);
        RunInRanges(batch, &UpdateRange, n);
    }
    // The jobs are waited for: their bits are all in.
    if (batch.mainWork.load(std::memory_order_relaxed) & Animator::kMainThreadUpdate)
    {
        // The updates whose state machines tell behaviours as they run, in
        // the batch's order, now that no job runs.
        ForbidImmediateDestroy forbid;
        uint32_t work = 0;
        for (Entry& e : batch.entries)
        {
            if (e.mainWork & Animator::kMainThreadUpdate)
                e.mainWork = e.animator->RunDeferredUpdate();
            work |= e.mainWork;
        }
        batch.mainWork.store(work, std::memory_order_relaxed);
    }
    if (batch.mainWork.load(std::memory_order_relaxed) == 0)
        return;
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

// The evaluation, then the IK steps of the human avatars: the avatar steps
// with a first IK apply, and for each layer index the IK callbacks of the
// animators whose layer has its IK pass, each pass solved and written; then
// every animator's write-back.
void RunEvaluateWithIK(Batch& batch, int groups)
{
    const int ik = int(batch.ikEntries.size());
    RunInRanges(batch, &EvaluateRange, groups);
    RunInRanges(batch, &PrepareIKRange, ik);
    WriteIKGroups(batch);
    int layers = 0;
    for (int k : batch.ikEntries)
        layers = std::max(layers, batch.entries[size_t(k)].animator->GetIKLayerCount());
    for (int layer = 0; layer < layers; ++layer)
    {
        {
            ForbidImmediateDestroy forbid;
            for (int k : batch.ikEntries)
                batch.entries[size_t(k)].animator->RunIKCallbacks(layer);
        }
        RunInRanges(batch, &ApplyIKRange, ik);
        WriteIKGroups(batch);
    }
    RunInRanges(batch, &WriteBackRange, groups);
}

void RunEvaluatePass(Batch& batch)
{
    GroupByHierarchy(batch);
    const int groups = int(batch.groupFirst.size());
    batch.mainWork.store(0, std::memory_order_relaxed);
    if (batch.ikEntries.empty())
        RunInRanges(batch, &EvaluateAndWriteBackRange, groups);
    else
        RunEvaluateWithIK(batch, groups);
    if (batch.mainWork.load(std::memory_order_relaxed) == 0)
        return;

    // Nothing runs scripts between the jobs and here, so the flags stand.
    ForbidImmediateDestroy forbid;
    for (const Entry& e : batch.entries)
        if (e.mainWork & Animator::kMainThreadFinish)
            e.animator->FinishFrame();
}

// Starts at 1, so that a batch marked with 0 never matches.
ChangeEpoch s_AnimatorBatchEpoch;

// Takes the outputs' animators into the pass's batch. Returns whether the
// batch may be kept for the next frames: a taken animator that is still not
// bound would try to bind again next frame, which only a new build does.
bool BuildEntries(Batch& batch, PlayableOutput* const* outputs, int count, bool updating, bool force)
{
    bool keep = true;
    batch.entries.clear();
    batch.ikEntries.clear();
    batch.grouped = false;
    batch.ownGraphsOnly = true;
    batch.others.clear();
    batch.otherEntry.clear();
    for (int i = 0; i < count; ++i)
    {
        Animator* a = static_cast<AnimationPlayableOutput*>(outputs[i])->GetTarget();
        if (a == nullptr)
            continue;
        // An output without a source only sees that its animator is bound
        // (in the update pass, a disabled animator's too), which gives the
        // animator's own output its controller playable again when a new
        // controller took the old one; an output still without a source
        // takes no animator in.
        if (outputs[i]->GetSourcePlayableIfAlive() == nullptr)
        {
            if (updating)
                a->EnsureBoundForPass();
            if (outputs[i]->GetSourcePlayableIfAlive() == nullptr)
                continue;
        }
        if (!force && !a->GetEnabled())
            continue;
        // An animator that several outputs drive is taken in once: the
        // outputs after the first join its entry.
        if (a->GetBoundOutputs().size() >= 2)
        {
            int taken = -1;
            for (size_t k = 0; k < batch.entries.size() && taken < 0; ++k)
                if (batch.entries[k].animator == a)
                    taken = int(k);
            if (taken >= 0)
            {
                batch.others.push_back(outputs[i]);
                batch.otherEntry.push_back(taken);
                // Its job reads another output's graph.
                batch.ownGraphsOnly = false;
                continue;
            }
        }
        if (updating ? !a->PrepareUpdatePass() : !a->PrepareEvaluatePass())
            continue;
        keep = keep && a->IsBound();
        batch.ownGraphsOnly = batch.ownGraphsOnly && a->GetGraphHandle().Resolve() == outputs[i]->GetGraph();
        // The evaluate pass makes the pose to write it: an animator whose
        // bindings found nothing to write has nothing in it (its update job
        // made the pose already, and nothing else reads it).
        if (!updating && !a->HasPoseTargets())
            continue;
        if (!updating && a->IsHumanAvatar())
            batch.ikEntries.push_back(int(batch.entries.size()));
        batch.entries.push_back(
            Entry{a, updating ? nullptr : a->GetHierarchyOwner(), outputs[i]->GetGraph(), 0.0f, 0, i});
        // The output that took such an animator in is one of its entry's
        // outputs as well: the job evaluates the own controller playable
        // first whichever output came first, and leaves it out of the rest.
        if (a->GetBoundOutputs().size() >= 2)
        {
            batch.others.push_back(outputs[i]);
            batch.otherEntry.push_back(int(batch.entries.size()) - 1);
            batch.ownGraphsOnly = false;
        }
    }
    if (!batch.others.empty())
    {
        // Grouped by entry, each entry's in list order.
        dynamic_array<PlayableOutput*> byEntry(kMemTempAlloc);
        byEntry.resize_uninitialized(batch.others.size());
        for (const int k : batch.otherEntry)
            ++batch.entries[size_t(k)].othersCount;
        int at = 0;
        for (Entry& entry : batch.entries)
        {
            entry.othersFirst = at;
            at += entry.othersCount;
            entry.othersCount = 0;
        }
        for (size_t j = 0; j < batch.others.size(); ++j)
        {
            Entry& entry = batch.entries[size_t(batch.otherEntry[j])];
            byEntry[size_t(entry.othersFirst + entry.othersCount++)] = batch.others[j];
        }
        batch.others.swap(byEntry);
    }
    batch.entryAt.resize_uninitialized(size_t(count) + 1);
    int e = int(batch.entries.size());
    for (int i = count; i >= 0; --i)
    {
        while (e > 0 && batch.entries[size_t(e - 1)].outputIndex >= i)
            --e;
        batch.entryAt[size_t(i)] = e;
    }
    return keep;
}

// The batch one pass built for a phase callback's output list. While the
// list, the animators' state the build read (see NoteAnimatorBatchChange)
// and the transforms' structure stay, the build would take the same
// animators with the same hierarchies and have nothing to bind, so the
// main thread does not visit every output and animator again each frame.
struct KeptBatch
{
    Batch batch{kMemAnimation};
    PlayableOutput* const* outputs = nullptr;
    int count = 0;
    uint64_t listEpoch = 0;
    uint64_t animatorEpoch = 0;
    uint64_t structureEpoch = 0;
    uint64_t lastUse = 0;
    bool inUse = false;
};

// Per pass, one slot for each of the two phase pairs that run animators.
struct KeptBatches
{
    KeptBatch slots[2][2];
    uint64_t uses = 0;
};

KeptBatches& GetKeptBatches()
{
    static KeptBatches s_Kept;
    return s_Kept;
}

KeptBatch* FindKeptBatch(int pass, PlayableOutput* const* outputs, int count, uint64_t listEpoch)
{
    KeptBatches& kept = GetKeptBatches();
    KeptBatch* pick = nullptr;
    for (KeptBatch& k : kept.slots[pass])
    {
        if (k.inUse)
            continue;
        if (k.outputs == outputs && k.count == count && k.listEpoch == listEpoch)
        {
            pick = &k;
            break;
        }
        if (pick == nullptr || k.lastUse < pick->lastUse)
            pick = &k;
    }
    if (pick != nullptr)
        pick->lastUse = ++kept.uses;
    return pick;
}

void RunPass(Batch& batch, bool updating, int fusedOutputs = 0)
{
    if (updating)
        RunUpdatePass(batch, fusedOutputs);
    else
        RunEvaluatePass(batch);
}
} // namespace

void NoteAnimatorBatchChange()
{
    s_AnimatorBatchEpoch.Note();
}

namespace
{
// The pass over a phase callback's list with the batch kept for it; false
// when no kept batch is free (a pass running inside another's callback).
bool RunKeptPass(PlayableOutput* const* outputs, int count, uint64_t listEpoch, bool update, int fusedOutputs)
{
    const int pass = update ? 0 : 1;
    if (KeptBatch* k = FindKeptBatch(pass, outputs, count, listEpoch))
    {
        if (k->outputs != outputs || k->count != count || k->listEpoch != listEpoch ||
            k->animatorEpoch != s_AnimatorBatchEpoch.Get() || k->structureEpoch != Transform::GetStructureEpoch())
        {
            const bool keep = BuildEntries(k->batch, outputs, count, update, false);
            k->outputs = outputs;
            k->count = count;
            k->listEpoch = listEpoch;
            // Read after the build: its own binding moves the epoch.
            k->animatorEpoch = keep ? s_AnimatorBatchEpoch.Get() : 0;
            k->structureEpoch = Transform::GetStructureEpoch();
        }
        k->inUse = true;
        RunPass(k->batch, update, fusedOutputs);
        k->inUse = false;
        return true;
    }
    return false;
}
} // namespace

void AnimatorFrameUpdateFused(PlayableOutput* const* outputs, int count)
{
    PlayableGraphRegistry& registry = GetPlayableGraphRegistry();
    const uint64_t listEpoch = registry.PhaseCallbackListEpoch(outputs, count);
    if (listEpoch != 0 && RunKeptPass(outputs, count, listEpoch, true, count))
        return;
    // No kept batch to hand: the graphs first, then the plain pass.
    EvaluateFusedGraphs(0, count);
    registry.NoteFusedGraphsEvaluated(count);
    AnimatorFrameUpdate(outputs, count, true, false, false);
}

void AnimatorFrameUpdate(PlayableOutput* const* outputs, int count, bool update, bool evaluate, bool force)
{
    // A phase callback's list (one pass, not forced) keeps its batch.
    const uint64_t listEpoch =
        (update != evaluate && !force) ? GetPlayableGraphRegistry().PhaseCallbackListEpoch(outputs, count) : 0;
    if (listEpoch != 0 && RunKeptPass(outputs, count, listEpoch, update, 0))
        return;
    Batch batch(kMemTempAlloc);
    batch.entries.reserve(size_t(count));
    for (int pass = 0; pass < 2; ++pass)
    {
        const bool updating = pass == 0;
        if (updating ? !update : !evaluate)
            continue;
        BuildEntries(batch, outputs, count, updating, force);
        RunPass(batch, updating);
    }
}

void AnimatorFrameUpdateOne(Animator& animator, float deltaTime, bool update, bool evaluate)
{
    Batch batch(kMemTempAlloc);
    if (update && animator.PrepareUpdatePass())
    {
        batch.entries.push_back(Entry{&animator, nullptr, nullptr, deltaTime, 0, 0});
        RunUpdatePass(batch);
    }
    batch.entries.clear();
    batch.grouped = false;
    if (evaluate && animator.PrepareEvaluatePass())
    {
        if (animator.IsHumanAvatar())
            batch.ikEntries.push_back(0);
        batch.entries.push_back(Entry{&animator, animator.GetHierarchyOwner(), nullptr, deltaTime, 0, 0});
        RunEvaluatePass(batch);
    }
}
