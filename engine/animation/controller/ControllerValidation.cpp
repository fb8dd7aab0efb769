// Stored controller data comes from files: before anything walks it, every
// index it holds must address an element of its own arrays, and the selector
// nodes of nested state machines must not lead round in a loop.
#include <algorithm>
#include <vector>

#include "engine/animation/controller/ControllerConstant.h"

namespace
{
// Returns false so that a check can report and leave in one statement. Only the pointer is stored,
// so the text must outlive the call, as the string literals passed here do. Callers that want no
// reason pass null.
bool Fail(const char** problem, const char* text)
{
    if (problem)
        *problem = text;
    return false;
}

// Splits the number by range. With 4 states and 2 selectors, 3 passes and 4 fails, while
// kSelectorStateEncoding + 1 passes and kSelectorStateEncoding + 2 fails.
bool ValidDestination(uint32_t destination, const StateMachineConstant& sm)
{
    if (destination == kNoDestination)
        return true;
    if (destination < kSelectorStateEncoding)
        return destination < sm.m_StateConstantArray.count;
    // Cannot wrap below zero, because smaller numbers were answered by the branch above.
    return destination - kSelectorStateEncoding < sm.m_SelectorStateConstantArray.count;
}

// Checks that each entry is present; an empty list passes.
bool ValidConditions(const BlobPtrArray<ConditionConstant>& conditions)
{
    for (uint32_t i = 0; i < conditions.count; ++i)
        if (conditions[i].IsNull())
            return false;
    return true;
}

bool ValidBlendTree(const BlendTreeConstant& tree, uint32_t clipCount)
{
    const uint32_t nodes = tree.m_NodeArray.count;
    for (uint32_t n = 0; n < nodes; ++n)
    {
        const BlendTreeNodeConstant* node = tree.m_NodeArray[n].Get();
        if (node == nullptr)
            return false;
        // 0xFFFFFFFF stands for no clip. Any other id must be below clipCount, and its node must
        // be a leaf: with 5 clips, id 4 on a childless node passes, while id 5, or id 4 on a node
        // with children, fails.
        if (node->m_ClipID != 0xFFFFFFFFu && (node->m_ClipID >= clipCount || node->m_ChildIndices.count != 0))
            return false;
        const uint32_t children = node->m_ChildIndices.count;
        for (uint32_t c = 0; c < children; ++c)
            // Children come after their parent, so a tree can never hold itself.
            if (node->m_ChildIndices[c] >= nodes || node->m_ChildIndices[c] <= n)
                return false;
        // A childless node has nothing to blend, so neither its type nor its blend data is looked
        // at.
        if (children == 0)
            continue;
        switch (node->m_BlendType)
        {
        case kBlendTree1D:
            if (!node->m_Blend1dData.Get() || node->m_Blend1dData->m_ChildThresholdArray.count != children)
                return false;
            break;
        case kBlendTreeSimpleDirectional2D:
        case kBlendTreeFreeformDirectional2D:
        case kBlendTreeFreeformCartesian2D:
        {
            const Blend2dDataConstant* d = node->m_Blend2dData.Get();
            if (!d || d->m_ChildPositionArray.count != children)
                return false;
            // The freeform types also need the tables precomputed per child and per pair of
            // children: 3 children take 3 magnitudes, 9 pair vectors, 9 inverse averages and 3
            // neighbor lists.
            if (node->m_BlendType != kBlendTreeSimpleDirectional2D &&
                (d->m_ChildMagnitudeArray.count != children || d->m_ChildPairVectorArray.count != children * children ||
                 d->m_ChildPairAvgMagInvArray.count != children * children ||
                 d->m_ChildNeighborListArray.count != children))
                return false;
            // Has to finish before the next loop, which dereferences every list.
            if (node->m_BlendType != kBlendTreeSimpleDirectional2D)
                for (uint32_t c = 0; c < children; ++c)
                    if (d->m_ChildNeighborListArray[c].IsNull())
                        return false;
            if (node->m_BlendType != kBlendTreeSimpleDirectional2D)
                for (uint32_t c = 0; c < children; ++c)
                    for (uint32_t k = 0; k < d->m_ChildNeighborListArray[c]->m_NeighborArray.count; ++k)
                        if (d->m_ChildNeighborListArray[c]->m_NeighborArray[k] >= children)
                            return false;
            break;
        }
        case kBlendTreeDirect:
            if (!node->m_BlendDirectData.Get() || node->m_BlendDirectData->m_ChildBlendEventIDArray.count != children)
                return false;
            break;
        default:
            return false;
        }
    }
    return true;
}

// Selector-to-selector steps must end: a walk that meets a selector twice loops.
bool SelectorsAcyclic(const StateMachineConstant& sm)
{
    // A depth-first walk with a stack of its own, so a long chain of selectors does not deepen the
    // call stack. It follows pointers and indexes by destination without testing them, so every
    // selector and its transitions must have been checked before.
    const uint32_t n = sm.m_SelectorStateConstantArray.count;
    std::vector<uint8_t> state(n, 0); // 0 unseen, 1 on the path, 2 done
    // Each entry is a selector and the number of its next transition to follow, so the walk
    // resumes there once the selectors below are done.
    std::vector<std::pair<uint32_t, uint32_t>> stack;
    // Starts from every selector still unseen, because a loop need not be reachable from the first
    // one.
    for (uint32_t start = 0; start < n; ++start)
    {
        if (state[start] != 0)
            continue;
        stack.push_back({start, 0});
        state[start] = 1;
        while (!stack.empty())
        {
            // References into the top entry. The push_back below may move the stack's storage, so
            // next is advanced before it and neither name is used after it.
            auto& [s, next] = stack.back();
            const SelectorStateConstant& sel = *sm.m_SelectorStateConstantArray[s];
            if (next >= sel.m_TransitionConstantArray.count)
            {
                state[s] = 2;
                stack.pop_back();
                continue;
            }
            const uint32_t dest = sel.m_TransitionConstantArray[next++]->m_Destination;
            // A step to a plain state, or to nowhere, leaves the selectors and cannot be part of a
            // loop.
            if (dest == kNoDestination || dest < kSelectorStateEncoding)
                continue;
            const uint32_t target = dest - kSelectorStateEncoding;
            // Only a selector still on the current path closes a loop: 0 to 1 to 2 and back to 0
            // fails. With 0 leading to 1 and 2, and 1 to 2, selector 2 is already done when 0
            // reaches it again, which is allowed.
            if (state[target] == 1)
                return false;
            if (state[target] == 0)
            {
                state[target] = 1;
                stack.push_back({target, 0});
            }
        }
    }
    return true;
}
} // namespace

// Stops at the first problem found and leaves *problem untouched on success. The order matters:
// each pointer is tested before it is followed and each index before it is used, so later checks
// build on earlier ones.
bool ValidateControllerConstant(const ControllerConstant& c, uint32_t clipCount, const char** problem)
{
    const ValueArrayConstant* values = c.m_Values.Get();
    const ValueArray* defaults = c.m_DefaultValues.Get();
    if (values == nullptr || defaults == nullptr)
        return Fail(problem, "missing parameter table");
    for (uint32_t i = 0; i < values->m_ValueArray.count; ++i)
    {
        const ValueConstant& v = values->m_ValueArray[i];
        uint32_t size = 0;
        // Picks the default array that this type's index counts in; triggers share the one of the
        // bools.
        switch (v.m_Type)
        {
        case kValueFloat:
            size = defaults->m_FloatValues.count;
            break;
        case kValueInt:
            size = defaults->m_IntValues.count;
            break;
        case kValueBool:
        case kValueTrigger:
            size = defaults->m_BoolValues.count;
            break;
        case kValuePosition:
            size = defaults->m_PositionValues.count;
            break;
        case kValueQuaternion:
            size = defaults->m_QuaternionValues.count;
            break;
        case kValueScale:
            size = defaults->m_ScaleValues.count;
            break;
        default:
            return Fail(problem, "parameter of unknown type");
        }
        // With 2 defaults of the type, index 1 passes and 2 fails. An empty array admits no
        // parameter of its type.
        if (v.m_Index >= size)
            return Fail(problem, "parameter index out of range");
    }
    for (uint32_t l = 0; l < c.m_LayerArray.count; ++l)
    {
        const LayerConstant* layer = c.m_LayerArray[l].Get();
        if (layer == nullptr || layer->m_StateMachineIndex >= c.m_StateMachineArray.count)
            return Fail(problem, "layer names a missing state machine");
        const StateMachineConstant* sm = c.m_StateMachineArray[layer->m_StateMachineIndex].Get();
        // Follows the machine pointer only now that its index is known to be in range. A machine
        // without motion sets cannot be used by a layer.
        if (sm == nullptr || layer->m_StateMachineMotionSetIndex >= sm->m_MotionSetCount)
            return Fail(problem, "layer names a missing motion set");
        // 0 overrides the layers below, 1 adds to them.
        if (layer->m_LayerBlendingMode != 0 && layer->m_LayerBlendingMode != 1)
            return Fail(problem, "layer blending mode out of range");
        const SkeletonMask* mask = layer->m_SkeletonMask.Get();
        // A layer may have no mask, or an empty one; only a count without data behind it is
        // refused.
        if (mask != nullptr && mask->m_Data.count != 0 && mask->m_Data.data.Get() == nullptr)
            return Fail(problem, "skeleton mask holds fewer elements than its count");
    }
    for (uint32_t m = 0; m < c.m_StateMachineArray.count; ++m)
    {
        const StateMachineConstant* sm = c.m_StateMachineArray[m].Get();
        if (sm == nullptr)
            return Fail(problem, "missing state machine");
        // Every motion set is played by a layer.
        if (sm->m_MotionSetCount > std::max<uint32_t>(c.m_LayerArray.count, 1))
            return Fail(problem, "more motion sets than layers");
        // A machine without states has no default to check, so its m_DefaultState may hold
        // anything.
        if (sm->m_StateConstantArray.count != 0 && sm->m_DefaultState >= sm->m_StateConstantArray.count)
            return Fail(problem, "default state out of range");
        for (uint32_t t = 0; t < sm->m_AnyStateTransitionConstantArray.count; ++t)
        {
            const TransitionConstant* tr = sm->m_AnyStateTransitionConstantArray[t].Get();
            if (tr == nullptr || !ValidDestination(tr->m_DestinationState, *sm) ||
                !ValidConditions(tr->m_ConditionConstantArray))
                return Fail(problem, "transition destination out of range");
        }
        for (uint32_t s = 0; s < sm->m_SelectorStateConstantArray.count; ++s)
        {
            const SelectorStateConstant* sel = sm->m_SelectorStateConstantArray[s].Get();
            if (sel == nullptr)
                return Fail(problem, "missing selector state");
            for (uint32_t t = 0; t < sel->m_TransitionConstantArray.count; ++t)
            {
                const SelectorTransitionConstant* tr = sel->m_TransitionConstantArray[t].Get();
                if (tr == nullptr || !ValidDestination(tr->m_Destination, *sm) ||
                    !ValidConditions(tr->m_ConditionConstantArray))
                    return Fail(problem, "selector destination out of range");
            }
        }
        // Must follow the loop above, which proves that the selectors and their transitions exist
        // and that the destinations are in range.
        if (!SelectorsAcyclic(*sm))
            return Fail(problem, "nested state machines lead round in a loop");
        for (uint32_t s = 0; s < sm->m_StateConstantArray.count; ++s)
        {
            const StateConstant* state = sm->m_StateConstantArray[s].Get();
            // An exact match, so that any motion set number of the machine can index the array
            // directly.
            if (state == nullptr || state->m_BlendTreeConstantIndexArray.count != sm->m_MotionSetCount)
                return Fail(problem, "state motion sets do not match");
            for (uint32_t k = 0; k < state->m_BlendTreeConstantIndexArray.count; ++k)
            {
                const int32_t index = state->m_BlendTreeConstantIndexArray[k];
                // -1 is accepted as no tree for this set. With 2 trees, -1, 0 and 1 pass, while -2
                // and 2 fail.
                if (index != -1 && (index < 0 || uint32_t(index) >= state->m_BlendTreeConstantArray.count))
                    return Fail(problem, "blend tree index out of range");
            }
            // Goes through the trees themselves and not the indices, so a tree that no motion set
            // names is checked too.
            for (uint32_t b = 0; b < state->m_BlendTreeConstantArray.count; ++b)
                if (!state->m_BlendTreeConstantArray[b].Get() ||
                    !ValidBlendTree(*state->m_BlendTreeConstantArray[b], clipCount))
                    return Fail(problem, "blend tree out of range");
            for (uint32_t t = 0; t < state->m_TransitionConstantArray.count; ++t)
            {
                const TransitionConstant* tr = state->m_TransitionConstantArray[t].Get();
                if (tr == nullptr || !ValidDestination(tr->m_DestinationState, *sm) ||
                    !ValidConditions(tr->m_ConditionConstantArray))
                    return Fail(problem, "transition destination out of range");
            }
        }
    }
    return true;
}
