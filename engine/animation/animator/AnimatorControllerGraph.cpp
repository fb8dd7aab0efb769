// The controller playable's own tree: built with the controller, kept in
// step with its state machines' mixer records after every update, destroyed
// with the controller data.
#include <algorithm>

#include "engine/animation/animator/AnimationClipPlayable.h"
#include "engine/animation/animator/AnimationMixerPlayables.h"
#include "engine/animation/animator/AnimatorControllerPlayable.h"
#include "engine/animation/director/PlayableGraph.h"
#include "engine/core/memory/MemoryManager.h"

namespace
{
// The new playable belongs to the graph but has no connections yet; the caller wires it into the
// tree, through which DestroyGraph later takes it down.
template <class T> T* AddToGraph(PlayableGraph& graph)
{
    T* p = NewWithLabel(T, kMemDirector);
    graph.AddPlayable(p);
    return p;
}

// The animation playable at `port` of `playable`, of type T; null otherwise.
template <class T> T* InputAs(const Playable* playable, int port)
{
    if (playable == nullptr || port < 0 || port >= playable->GetInputCount())
        return nullptr;
    Playable* source = playable->GetInput(port);
    AnimationPlayable* animation = source ? source->AsAnimationPlayable() : nullptr;
    // A cast of null gives null, so an empty port, a source that is no animation playable and one
    // of another type all end here.
    return dynamic_cast<T*>(animation);
}
} // namespace

// Reaches the tree through the handle, not the raw pointer, which may point to a playable that is
// already gone. The pointers and tables are cleared in either case, so this may be called
// repeatedly or with no tree built.
void AnimatorControllerPlayable::DestroyGraph()
{
    // The graph may have destroyed the tree before this playable (a whole
    // graph goes at once): only a live mixer is destroyed here.
    if (Playable* mixer = m_LayerMixerHandle.Resolve())
        if (!mixer->IsDestroyed())
            if (PlayableGraph* graph = mixer->GetGraph())
                graph->DestroySubgraph(m_LayerMixerHandle);
    m_LayerMixer = nullptr;
    m_LayerMixerHandle = PlayableHandle();
    m_StateMachineMixers.clear();
    m_SyncedSides.clear();
}

// Builds, for each layer, a state machine mixer under the layer mixer, with inputs 0 current, 1
// next and 2 frozen pose. The current and next mixers have one clip per input of the machine's
// output plus a held pose as last input: a capacity of 4 gives clips at 0 to 3 and the pose at 4.
void AnimatorControllerPlayable::BuildGraph()
{
    // Comes before the checks, so a controller that lacks its data ends up with no tree rather
    // than an old one.
    DestroyGraph();
    PlayableGraph* graph = GetGraph();
    if (m_Controller == nullptr || m_Constant == nullptr || m_Memory == nullptr || m_Workspace == nullptr ||
        graph == nullptr)
        return;
    const ControllerConstant& c = *m_Constant;
    m_LayerMixer = AddToGraph<AnimationLayerMixerPlayable>(*graph);
    m_LayerMixerHandle = m_LayerMixer->GetHandle();
    // The mixer has to sit at input 0, where UpdateLayerWeights looks for it; an input that exists
    // already is reused.
    ConnectInternally(m_LayerMixer, this, -1, GetInputCount() != 0 ? 0 : -1);

    // Both tables are indexed by state machine, then motion set. A pair that no layer names keeps
    // a null mixer, which the sync passes over.
    m_StateMachineMixers.assign(c.m_StateMachineArray.count, {});
    m_SyncedSides.assign(c.m_StateMachineArray.count, {});
    for (uint32_t s = 0; s < c.m_StateMachineArray.count; ++s)
    {
        m_StateMachineMixers[s].assign(c.m_StateMachineArray[s]->m_MotionSetCount, nullptr);
        m_SyncedSides[s].assign(c.m_StateMachineArray[s]->m_MotionSetCount, SyncedSides{});
    }

    for (uint32_t i = 0; i < c.m_LayerArray.count; ++i)
    {
        const LayerConstant& layer = *c.m_LayerArray[i];
        const uint32_t s = layer.m_StateMachineIndex;
        const uint32_t m = layer.m_StateMachineMotionSetIndex;
        auto* machineMixer = AddToGraph<AnimationStateMachineMixerPlayable>(*graph);
        ConnectInternally(machineMixer, m_LayerMixer, -1, -1);
        // The base layer has full weight whatever the memory says; the others start from their
        // stored weight until UpdateLayerWeights runs at the end.
        m_LayerMixer->SetInputWeight(int(i), i == 0 ? 1.0f : m_Memory->m_LayerWeights[i]);
        // A mask without entries is passed as null, so it restricts nothing instead of leaving
        // everything out.
        const SkeletonMask* skeletonMask = layer.m_SkeletonMask.Get();
        m_LayerMixer->SetLayerMasks(int(i), layer.m_BodyMask,
                                    skeletonMask != nullptr && skeletonMask->m_Data.count != 0 ? skeletonMask
                                                                                               : nullptr);
        // The fresh tree has its frozen pose at input 2, so an interruption noted for an earlier
        // tree no longer applies.
        if (StateMachineMemory* memory = GetStateMachineMemory(s))
            memory->m_InInterruptedTransition = false;
        auto* current = AddToGraph<AnimationMixerPlayable>(*graph);
        auto* next = AddToGraph<AnimationMixerPlayable>(*graph);
        auto* frozen = AddToGraph<AnimationPosePlayable>(*graph);
        ConnectInternally(current, machineMixer, -1, -1);
        ConnectInternally(next, machineMixer, -1, -1);
        ConnectInternally(frozen, machineMixer, -1, -1);
        // Only the current side shows at first; next and frozen wait at zero weight.
        machineMixer->SetInputWeight(0, 1.0f);
        machineMixer->SetInputWeight(1, 0.0f);
        machineMixer->SetInputWeight(2, 0.0f);
        const StateMachineOutput* output = GetStateMachineOutput(s);
        const uint32_t capacity = output != nullptr ? output->capacity : 0;
        // Clip k goes to both state mixers at port k, matching input k of the record that
        // SyncStateMixer copies from.
        for (uint32_t k = 0; k < capacity; ++k)
            for (AnimationMixerPlayable* stateMixer : {current, next})
            {
                ConnectInternally(AddToGraph<AnimationClipPlayable>(*graph), stateMixer, -1, -1);
                stateMixer->SetInputWeight(int(k), 0.0f);
            }
        // Connected after all the clips, because the other methods take the last input of a state
        // mixer to be the held pose.
        for (AnimationMixerPlayable* stateMixer : {current, next})
        {
            ConnectInternally(AddToGraph<AnimationPosePlayable>(*graph), stateMixer, -1, -1);
            stateMixer->SetInputWeight(int(capacity), 0.0f);
        }
        // Cleared once everything below this mixer is connected, so that building the tree does
        // not pass for a change of connections.
        machineMixer->SetFlag(Playable::kConnectionsChanged, false);
        if (s < m_StateMachineMixers.size() && m < m_StateMachineMixers[s].size())
        {
            m_StateMachineMixers[s][m] = machineMixer;
            // The layer tells the sync whose last result to freeze or hold for this motion set.
            m_SyncedSides[s][m].layer = int32_t(i);
        }
    }
    m_LayerMixer->SetFlag(Playable::kConnectionsChanged, false);
    SetFlag(Playable::kConnectionsChanged, false);
    // These need the finished tree and its tables. The sync fills the clips from the started
    // machines' records, then UpdateLayerWeights adds the motion sets' own weights to the
    // provisional ones set above.
    StartStateMachines();
    SyncGraphToStateMachines();
    UpdateLayerWeights();
}

// The handle must resolve to the very mixer that the raw pointer names. Where the tree may be
// gone, test this before m_LayerMixer is used.
bool AnimatorControllerPlayable::HasLiveGraph() const
{
    Playable* mixer = m_LayerMixerHandle.Resolve();
    return mixer != nullptr && mixer == m_LayerMixer && !mixer->IsDestroyed();
}

namespace
{
void ReleaseBelow(Playable& playable, bool keepPoses)
{
    AnimationPlayable* animation = playable.AsAnimationPlayable();
    // Over the same slots the frozen and held poses go on.
    if (keepPoses && dynamic_cast<AnimationPosePlayable*>(animation) != nullptr)
        return;
    // A playable that is no animation playable has nothing to release itself, but its inputs are
    // still visited.
    if (animation != nullptr)
    {
        if (animation->HasAnimationFlag(AnimationPlayable::kBound))
            animation->ReleaseBindings();
        // Set even on a playable that was not bound, so the whole tree binds again afterwards.
        animation->SetAnimationFlag(AnimationPlayable::kNeedsRebinding, true);
    }
    for (int i = 0; i < playable.GetInputCount(); ++i)
        if (Playable* source = playable.GetInput(i))
            ReleaseBelow(*source, keepPoses);
}
} // namespace

void AnimatorControllerPlayable::ReleaseGraphBindings()
{
    if (HasLiveGraph())
        ReleaseBelow(*m_LayerMixer, m_KeepTreePoses);
    // The wish to keep poses counts for one release and is dropped even if there was no tree.
    m_KeepTreePoses = false;
}

void AnimatorControllerPlayable::Cleanup()
{
    // The tree, this playback's behaviours and the records go: the playable
    // is no longer valid.
    DestroyGraph();
    // Follows the tree's destruction because the clips were given pointers into the state
    // machines' memory by SyncStateMixer.
    Release();
    AnimationPlayable::Cleanup();
}

void AnimatorControllerPlayable::UpdateLayerWeights()
{
    if (m_Constant == nullptr || m_Memory == nullptr || !HasLiveGraph() || GetInputCount() == 0 ||
        GetInput(0) != m_LayerMixer)
        return;
    const ControllerConstant& c = *m_Constant;
    for (uint32_t i = 0; i < c.m_LayerArray.count && int(i) < m_LayerMixer->GetInputCount(); ++i)
    {
        const LayerConstant& layer = *c.m_LayerArray[i];
        const float w = m_Memory->m_LayerWeights[i];
        float port = 1.0f;
        if (i != 0)
        {
            // Stays zero if the layer's state machine has no memory or the motion set is out of
            // range, which silences the layer's input.
            port = 0.0f;
            if (const StateMachineMemory* machine = GetStateMachineMemory(layer.m_StateMachineIndex))
            {
                const StateMachineMemory& memory = *machine;
                if (layer.m_StateMachineMotionSetIndex < memory.m_MotionSetCount)
                    port = w * memory.m_MotionSetAutoWeightArray[layer.m_StateMachineMotionSetIndex];
            }
        }
        m_LayerMixer->SetInputWeight(int(i), port);
        m_LayerMixer->SetLayerWeight(int(i), i == 0 ? 1.0f : w);
        m_LayerMixer->SetLayerAdditive(int(i), layer.m_LayerBlendingMode == 1);
    }
}

// Copies one side of a motion set's record into the clips of its state mixer; side 0 is the
// current state, side 1 the next. It changes no connections, so a cut-in or a finished transition
// must have been rewired before.
void AnimatorControllerPlayable::SyncStateMixer(const StateMixer& record, Playable* stateMixer,
                                                const StateMachineMemory& memory,
                                                const StateMachineWorkspace& workspace, uint32_t side, int32_t layer)
{
    if (stateMixer == nullptr)
        return;
    // The last input is the held pose and no clip. The lower bound covers a mixer without inputs.
    const int clipInputs = std::max(stateMixer->GetInputCount() - 1, 0);
    const uint32_t stateIndex = side == 0 ? memory.m_CurrentStateIndex : memory.m_NextStateIndex;
    const StateMachineConstant* machine = nullptr;
    // The memory does not say which machine it belongs to, so the machine is found by comparing
    // addresses. If none fits or the state index is out of range, the state stays null and its
    // speed is reported as 0.
    for (uint32_t s = 0; s < GetStateMachineCount() && machine == nullptr; ++s)
        if (GetStateMachineMemory(s) == &memory)
            machine = &*m_Constant->m_StateMachineArray[s];
    const StateConstant* state = machine != nullptr && stateIndex < machine->m_StateConstantArray.count
                                     ? &*machine->m_StateConstantArray[stateIndex]
                                     : nullptr;
    for (int k = 0; k < clipInputs; ++k)
    {
        auto* clip = InputAs<AnimationClipPlayable>(stateMixer, k);
        const StateClipInput* input = uint32_t(k) < record.capacity ? &record.inputs[k] : nullptr;
        // Inputs beyond the record's capacity get zero weight, so a clip from an earlier state
        // stops contributing.
        const float weight = input != nullptr ? input->weight : 0.0f;
        stateMixer->SetInputWeight(k, weight);
        if (clip == nullptr)
            continue;
        // An input of no weight keeps the clip it has unless its state's
        // entry or exit is due there (its events then still count).
        const bool told = input != nullptr && input->messages != kStateMessageNone &&
                          (input->messages & (kStateMessageEnter | kStateMessageExit)) != 0;
        // The weight has been set by now, so skipping here leaves just the clip and its times as
        // they were. A clip at zero weight whose state is entered or left in this update is still
        // filled in.
        if (input == nullptr || input->clipIndex >= m_ClipCount || (weight == 0 && !told))
            continue;
        clip->SetClip(m_Clips[input->clipIndex]);
        // The span the clip's time covers in this update: set as its
        // previous and present times, which the graph's own advance of the
        // playable's clock then leaves.
        clip->SetTime(input->previousLocalTime);
        clip->SetTime(input->localTime);
        clip->SetTimeScale(input->timeScale);
        clip->SetMirror(input->mirror);
        clip->SetCycleOffset(input->cycleOffset);
        clip->SetWriteDefaults(input->writeDefaults);
        clip->SetLoop(input->loop);
        clip->SetIKOnFeet(workspace.ikOnFeet);
        clip->SetPendingMessages(input->messages);
        clip->SetFirstEvaluationMarker(GetFirstEvaluationMarker());
        // A state that no time parameter drives leaves none on its clips.
        const bool timeDriven = input->previousTimeParameter >= 0;
        // Set twice like the time, previous value first. A negative previous value marks the state
        // as not driven and clears both.
        clip->SetTimeParameter(timeDriven ? input->previousTimeParameter : -1.0f);
        clip->SetTimeParameter(timeDriven ? input->timeParameter : -1.0f);
        AnimationClipPlayable::StateInfo info;
        // Points to the live memory instead of a copy, so it is valid only as long as that memory.
        info.memory = const_cast<StateMachineMemory*>(&memory);
        info.nameId = int32_t(input->nameID);
        info.pathId = int32_t(input->pathID);
        info.fullPathId = int32_t(input->fullPathID);
        info.tagId = int32_t(input->tagID);
        info.normalizedTime = input->normalizedTime;
        info.duration = input->duration;
        // The state's own speed is a constant; the modifier is the memory's value for the side
        // being synced.
        info.speed = state != nullptr ? state->m_Speed : 0.0f;
        info.speedModifier = side == 0 ? memory.m_CurrentStateSpeedModifier : memory.m_NextStateSpeedModifier;
        clip->SetStateInfo(info);
    }
    if (stateMixer->GetInputCount() > 0)
    {
        const int hold = stateMixer->GetInputCount() - 1;
        // Written on every sync, so a held pose fades or vanishes with the record and needs no
        // reset elsewhere.
        stateMixer->SetInputWeight(hold, record.holdPoseWeight);
        // A side that holds its pose shows what the layer showed in the
        // last evaluation.
        if (record.holdPoseWeight > 0 || record.capturePose)
            KeepLastLayerResult(stateMixer, hold, layer);
    }
}

// Puts the layer's result from the last evaluation into the pose at this port. It works because
// the sync runs before the next evaluation overwrites the layer outputs. Before the first pass, or
// for a pair no layer has claimed (layer below 0), the pose is left alone.
void AnimatorControllerPlayable::KeepLastLayerResult(Playable* mixer, int port, int32_t layer)
{
    auto* pose = InputAs<AnimationPosePlayable>(mixer, port);
    if (pose == nullptr || !m_HasLastPass || layer < 0)
        return;
    const std::vector<AnimatorPassOutput>& results = m_LayerMixer->GetLayerOutputs();
    if (size_t(layer) >= results.size())
        return;
    // The capture is requested right before it is made, so the pose takes this result whatever it
    // held before.
    pose->RequestCapture();
    pose->CapturePoses(m_LastPassFlags, results[size_t(layer)]);
}

// Notes the records' sides without touching the mixers. The next sync then compares against these
// and does not rewire for changes made up to now.
void AnimatorControllerPlayable::NoteSyncedSides()
{
    for (uint32_t s = 0; s < GetStateMachineCount() && s < m_SyncedSides.size(); ++s)
    {
        const StateMachineWorkspace& ws = *GetStateMachineWorkspace(s);
        for (uint32_t m = 0; m < ws.mixerCount && m < m_SyncedSides[s].size(); ++m)
        {
            SyncedSides& last = m_SyncedSides[s][m];
            for (int i = 0; i < 3; ++i)
                last.sides[i] = ws.mixers[m].sides[i];
            last.frozenAtCurrent = ws.mixers[m].frozenAtCurrent;
        }
    }
}

// For each motion set, first rewires its mixer as the record's sides moved, then copies clips and
// weights, then freezes a pose if asked. This order matters: the port numbers used for copying are
// right only after the rewiring.
void AnimatorControllerPlayable::SyncGraphToStateMachines()
{
    if (m_Workspace == nullptr || m_Constant == nullptr || !HasLiveGraph())
        return;
    for (uint32_t s = 0; s < GetStateMachineCount() && s < m_StateMachineMixers.size(); ++s)
    {
        StateMachineWorkspace& ws = *GetStateMachineWorkspace(s);
        for (uint32_t m = 0; m < ws.mixerCount && m < m_StateMachineMixers[s].size(); ++m)
        {
            AnimationStateMachineMixerPlayable* mixer = m_StateMachineMixers[s][m];
            if (mixer == nullptr)
                continue;
            const MotionSetMixer& record = ws.mixers[m];
            SyncedSides& last = m_SyncedSides[s][m];
            // Follow the record's rewiring, so that each state mixer keeps
            // the clips it plays: a finished transition makes the next side
            // current, a cut-in puts the frozen pose in front.
            if (last.sides[0] != nullptr)
            {
                // If the last sides were A and B and the record now has B and C, the transition to
                // B has ended: B's mixer moves to input 0 and keeps its clips. The second test
                // covers an interrupted transition that ends, where the frozen pose leaves the
                // front.
                if (!record.frozenAtCurrent && record.sides[0] == last.sides[1] && record.sides[0] != last.sides[0])
                    mixer->EndTransitionRewiring();
                else if (!record.frozenAtCurrent && last.frozenAtCurrent)
                    mixer->EndTransitionRewiring();
                // The pose index is 0 once the cut-in has been wired, so a lasting interruption is
                // rewired a single time.
                if (record.frozenAtCurrent && mixer->GetPoseInputIndex() != 0)
                    mixer->BeginInterruptionRewiring(ws.ikOnFeet);
            }
            // Remembered after the comparison above, for the next sync. Doing it earlier would
            // hide each change.
            for (int i = 0; i < 3; ++i)
                last.sides[i] = record.sides[i];
            last.frozenAtCurrent = record.frozenAtCurrent;

            // Read after the rewiring: 2 when the pose waits behind the sides, 0 while it replaces
            // the current one.
            const int poseIndex = mixer->GetPoseInputIndex();
            for (uint32_t side = 0; side < 3; ++side)
            {
                if (int(side) == poseIndex)
                    continue;
                // While the frozen pose is in front, input 2 holds the state
                // mixer the cut-in left: it plays nothing.
                if (side == 2)
                {
                    if (Playable* left = mixer->GetInput(2))
                        for (int k = 0; k < left->GetInputCount(); ++k)
                            left->SetInputWeight(k, 0.0f);
                    continue;
                }
                // The record is dereferenced without a check, so its sides 0 and 1 must be set by
                // the time the graph is synced.
                SyncStateMixer(*record.sides[side], mixer->GetInput(int(side)), *GetStateMachineMemory(s), ws, side,
                               last.layer);
            }
            mixer->SetInputWeight(0, record.weights[0]);
            mixer->SetInputWeight(1, record.weights[1]);
            // Behind the sides the pose contributes nothing, whatever weight the record holds for
            // it.
            mixer->SetInputWeight(2, poseIndex == 2 ? 0.0f : record.weights[2]);
            // A cut-in freezes what the layer showed in the last evaluation,
            // once per cut-in.
            if (record.captureFrozenPose)
            {
                KeepLastLayerResult(mixer, poseIndex, last.layer);
                // Cleared in the workspace itself, so the next sync does not freeze the pose again
                // over what has played since.
                ws.mixers[m].captureFrozenPose = false;
            }
        }
    }
}

// Runs one pass through the layer mixer and then applies the curves that drive parameters. The
// mixer is used unchecked, so the tree must be live. Root motion comes first when both passes run,
// and then it alone sets the driven parameters.
void AnimatorControllerPlayable::EvaluateGraphPass(EvaluationPassKind kind, const AnimatorEvaluationBlock& given,
                                                   const EvaluationPassContext& givenContext,
                                                   AnimatorPassOutput& output)
{
    // The tree evaluates over the curve values while curves drive
    // parameters.
    AnimatorEvaluationBlock scratch;
    // The returned reference may be to the scratch object, which therefore has to live until the
    // pass is over; the same goes for the context below.
    const AnimatorEvaluationBlock& state = InputState(given, scratch);
    EvaluationPassContext contextScratch;
    const EvaluationPassContext& context = DrivenPassContext(kind, givenContext, contextScratch);
    // A transition that finished in this update ends target matching: this
    // frame's motion still reports the target, the animator drops it after.
    if (kind == kRootMotionPass && DropsTargetAfterTransition())
        output.targetDropped = true;
    if (kind == kRootMotionPass)
    {
        m_LayerMixer->EvaluateRootMotion(state, context, output);
        // Without an animation pass the layers' last results are their
        // motions.
        if (!m_HasLastPass)
        {
            m_LastPassFlags = AnimatorEvaluationBlock();
            m_LastPassFlags.genericRootMotion = state.genericRootMotion;
            m_LastPassFlags.human = state.human;
            m_LastPassFlags.singleHumanPose = state.singleHumanPose;
            m_HasLastPass = true;
        }
    }
    else
    {
        // The layers share this output, so the flag's earlier value is kept to be put back when no
        // human pose came out.
        const bool ikBefore = output.ikOnFeet;
        m_LayerMixer->EvaluateAnimation(state, context, output);
        // A request for IK on the feet goes with a human pose: layers that
        // made none (clips without muscle curves) pass it on to nothing.
        if (!output.hasHumanPose)
            output.ikOnFeet = ikBefore;
        // Only the flags: the pointers belong to the animator's bindings.
        m_LastPassFlags = AnimatorEvaluationBlock();
        m_LastPassFlags.genericRootMotion = state.genericRootMotion;
        m_LastPassFlags.human = state.human;
        m_LastPassFlags.singleHumanPose = state.singleHumanPose;
        m_HasLastPass = true;
    }
    // The animation pass after a root-motion pass left the driven floats
    // out: the parameters keep the values the root-motion pass gave.
    const bool drivenHere = kind == kRootMotionPass || !m_DrivenByRootPass;
    if (kind == kRootMotionPass && !m_ParameterCurveSlots.empty())
        m_DrivenByRootPass = true;
    if (drivenHere && !m_DrivenParameters.empty() && !output.pose.floats.empty())
        ApplyParameterCurves(output.pose);
}

// Selects or leaves out the floats that drive parameters. Returns the given context if nothing has
// to change, otherwise `scratch`, whose mask points to a member that the next call overwrites.
const EvaluationPassContext& AnimatorControllerPlayable::DrivenPassContext(EvaluationPassKind kind,
                                                                           const EvaluationPassContext& context,
                                                                           EvaluationPassContext& scratch)
{
    if (m_ParameterCurveSlots.empty() || m_BindingSet == nullptr)
        return context;
    const bool root = kind == kRootMotionPass;
    // Without a root-motion pass since the update the animation pass gives
    // the driven values itself.
    if (!root && !m_DrivenByRootPass)
        return context;
    scratch = context;
    // A root-motion pass must produce curve values as well, or there would be nothing to drive the
    // parameters with.
    scratch.values = true;
    if (context.mask == nullptr && root)
        return scratch; // every value is selected already
    const ClipBindingSet& set = *m_BindingSet;
    if (context.mask != nullptr)
        m_DrivenPassMask = *context.mask;
    else
    {
        // No mask means that everything is selected, so an equivalent mask of ones is made from
        // which the driven floats can be taken out.
        m_DrivenPassMask.positions.assign(size_t(set.positionCount), 1);
        m_DrivenPassMask.rotations.assign(size_t(set.rotationCount), 1);
        m_DrivenPassMask.scales.assign(size_t(set.scaleCount), 1);
        m_DrivenPassMask.floats.assign(size_t(set.floatBindingCount), 1);
    }
    std::vector<uint8_t>& floats = m_DrivenPassMask.floats;
    // A mask shorter than the float bindings selects nothing beyond its end, hence the zeros.
    if (floats.size() < size_t(set.floatBindingCount))
        floats.resize(size_t(set.floatBindingCount), 0);
    // With three floats and slot 1 driven, a mask of 1, 0, 0 becomes 1, 1, 0 for root motion, and
    // a full one becomes 1, 0, 1 for the animation pass after it. Negative slots are passed over.
    for (const int32_t b : m_ParameterCurveSlots)
        if (b >= 0 && size_t(b) < floats.size())
            floats[size_t(b)] = root ? 1 : 0;
    scratch.mask = &m_DrivenPassMask;
    return scratch;
}

// Hands each layer's input that layer's own result instead of the blended output, so a pose frozen
// in one layer takes nothing from the others. The pending flag stays up while there is no tree.
void AnimatorControllerPlayable::CapturePoses(const AnimatorEvaluationBlock& state, const AnimatorPassOutput& output)
{
    if (!HasLiveGraph())
        return;
    (void)output;
    const std::vector<AnimatorPassOutput>& layers = m_LayerMixer->GetLayerOutputs();
    for (int i = 0; i < m_LayerMixer->GetInputCount() && size_t(i) < layers.size(); ++i)
    {
        Playable* source = m_LayerMixer->GetInput(i);
        if (AnimationPlayable* input = source ? source->AsAnimationPlayable() : nullptr)
            input->CapturePoses(state, layers[size_t(i)]);
    }
    SetAnimationFlag(kPoseCapturePending, false);
}

// Collects events from the clips of the current and next sides with the product of all weights
// above them: 0.5 for the layer, 1 given, 0.5 for the side and 0.8 for the clip make 0.2.
void AnimatorControllerPlayable::CollectClipEvents(std::vector<AnimationEventWindow>& windows, float weight)
{
    if (!HasLiveGraph() || m_Constant == nullptr || m_Workspace == nullptr)
        return;
    const ControllerConstant& c = *m_Constant;
    for (uint32_t i = 0; i < c.m_LayerArray.count && int(i) < m_LayerMixer->GetLayerCount(); ++i)
    {
        const LayerConstant& layer = *c.m_LayerArray[i];
        const float layerWeight = m_LayerMixer->GetLayerWeight(int(i));
        if (layerWeight == 0)
            continue;
        AnimationStateMachineMixerPlayable* mixer =
            GetStateMachineMixer(layer.m_StateMachineIndex, layer.m_StateMachineMotionSetIndex);
        if (mixer == nullptr || layer.m_StateMachineIndex >= GetStateMachineCount())
            continue;
        const StateMachineWorkspace& ws = *GetStateMachineWorkspace(layer.m_StateMachineIndex);
        // Input 2 is left out: it is either the frozen pose or the state mixer that a cut-in
        // silenced.
        for (int side = 0; side < 2; ++side)
        {
            // While the frozen pose is in front, the current side is a pose.
            if (side == 0 && mixer->GetPoseInputIndex() == 0)
                continue;
            const float sideWeight = mixer->GetInputWeight(side);
            const uint32_t mask = side == 0 ? ws.currentMessages : ws.nextMessages;
            const bool told = mask != kStateMessageNone && (mask & (kStateMessageEnter | kStateMessageExit)) != 0;
            Playable* stateMixer = mixer->GetInput(side);
            if (stateMixer == nullptr)
                continue;
            // Stops before the last input, the held pose, which has no events.
            for (int k = 0; k + 1 < stateMixer->GetInputCount(); ++k)
            {
                const float inputWeight = stateMixer->GetInputWeight(k);
                if (inputWeight == 0)
                    continue;
                const float w = layerWeight * weight * sideWeight * inputWeight;
                // A state entered or left in this update still reports its events when the side or
                // the given weight is zero. A clip input of zero weight was skipped above in
                // either case.
                if (!told && w == 0)
                    continue;
                if (auto* clip = InputAs<AnimationClipPlayable>(stateMixer, k))
                    clip->CollectClipEvents(windows, w);
            }
        }
    }
}

// Picks, for each object-reference slot, the clip of greatest weight within a layer; later layers
// overwrite earlier ones. Both outputs are resized and cleared even when nothing can be evaluated,
// so a zero in `written` means that no clip named an object.
void AnimatorControllerPlayable::EvaluateObjectReferences(std::vector<InstanceID>& out, std::vector<uint8_t>& written)
{
    const size_t n = m_BindingSet ? size_t(m_BindingSet->pptrBindingCount) : 0;
    out.assign(n, InstanceID(0));
    written.assign(n, 0);
    if (!IsReady() || n == 0 || !HasLiveGraph())
        return;
    std::vector<float> best(n);
    std::vector<AnimationClipPlayable*> from(n);
    const ControllerConstant& c = *m_Constant;
    for (uint32_t l = 0; l < c.m_LayerArray.count && int(l) < m_LayerMixer->GetInputCount(); ++l)
    {
        // References are never blended: a layer above the base one names
        // its objects only above half its weight.
        const float layerWeight = m_LayerMixer->GetInputWeight(int(l));
        // Exactly half is not enough for an upper layer. The negated comparisons also turn away a
        // NaN weight.
        if (!(layerWeight > 0) || (l > 0 && !(layerWeight > 0.5f)))
            continue;
        const LayerConstant& layer = *c.m_LayerArray[l];
        AnimationStateMachineMixerPlayable* mixer =
            GetStateMachineMixer(layer.m_StateMachineIndex, layer.m_StateMachineMotionSetIndex);
        if (mixer == nullptr)
            continue;
        // Reset for each layer, since clips compete within a layer and not with those below.
        std::fill(best.begin(), best.end(), -1.0f);
        std::fill(from.begin(), from.end(), nullptr);
        for (int side = 0; side < mixer->GetInputCount(); ++side)
        {
            const float sideWeight = mixer->GetInputWeight(side);
            Playable* stateMixer = mixer->GetInput(side);
            if (side == mixer->GetPoseInputIndex() || !(sideWeight > 0) || stateMixer == nullptr)
                continue;
            for (int k = 0; k + 1 < stateMixer->GetInputCount(); ++k)
            {
                const float w = sideWeight * stateMixer->GetInputWeight(k);
                auto* clip = InputAs<AnimationClipPlayable>(stateMixer, k);
                if (!(w > 0) || clip == nullptr)
                    continue;
                int32_t id = 0;
                // Compared slot by slot: at 0.7 against 0.3 the stronger clip wins, but a slot it
                // has no reference for goes to the weaker one. On equal weights the clip found
                // first stays.
                for (size_t s = 0; s < n; ++s)
                    if (w > best[s] && clip->ReadObjectReference(uint32_t(s), id))
                        best[s] = w, from[s] = clip;
            }
        }
        const SkeletonMask* mask = layer.m_SkeletonMask.Get();
        for (size_t s = 0; s < n; ++s)
        {
            if (from[s] == nullptr)
                continue;
            // Never for a transform the layer's skeleton mask leaves out.
            const uint32_t path = m_BindingSet->pptrBindings[s].path;
            // The base layer is not masked, and path 0, the root's own hash, passes too. A path
            // that the mask does not list is left out, so the layer below keeps its say.
            if (l > 0 && mask != nullptr && mask->m_Data.count > 0 && path != 0)
            {
                bool passes = false;
                for (const SkeletonMaskElement& e : mask->m_Data)
                    if (e.m_PathHash == path)
                        passes = e.m_Weight > 0;
                if (!passes)
                    continue;
            }
            int32_t id = 0;
            // Read again from the winner, because the variable used in the search was shared by
            // all slots and clips.
            from[s]->ReadObjectReference(uint32_t(s), id);
            out[s] = InstanceID(id);
            written[s] = 1;
        }
    }
}

// Evaluates a full pose over `base` and tells whether every value was written. The pose and the
// event windows are filled even when the answer is false; only a playable that is not ready or has
// no bindings leaves them untouched.
bool AnimatorControllerPlayable::WholePoseThroughGraph(AnimatorPose& pose, std::vector<AnimationEventWindow>* windows,
                                                       const AnimatorPose* base)
{
    if (!IsReady() || m_BindingSet == nullptr)
        return false;
    // The base is swapped in for this evaluation alone and the former one put back, so later
    // evaluations do not keep the caller's pointer.
    const AnimatorPose* below = m_BaseValues;
    m_BaseValues = base;
    EvaluatePose(pose, windows);
    m_BaseValues = below;
    const ClipBindingSet& set = *m_BindingSet;
    // The number of marks must equal the number of bindings as well; a kind with no bindings and
    // no marks counts as complete.
    auto all = [](const std::vector<uint8_t>& marks, int64_t count) {
        return int64_t(marks.size()) == count &&
               std::all_of(marks.begin(), marks.end(), [](uint8_t m) { return m != 0; });
    };
    return all(pose.floatSet, set.floatBindingCount) && all(pose.positionSet, set.positionCount) &&
           all(pose.rotationSet, set.rotationCount) && all(pose.scaleSet, set.scaleCount);
}
