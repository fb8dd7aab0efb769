/*
 * Turns a controller description into linked records carved from the caller's allocator, hashing
 * names into ids on the way. BuildControllerConstant handles parameters, then layers, then state
 * machines; the layer pass must come before the machines because it counts the motion sets that
 * size each state's tree index array. Within Builder, Array sizes an array and Add fills one
 * pointer slot with a new record, and the larger helpers are built on these two. Nothing is freed
 * here, and the description is only read.
 */
#include "engine/animation/controller/ControllerBuilder.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/hash/Crc32.h"

using namespace controllerdesc;
using anivex::memory::Allocator;

// The id depends on the bytes alone, so a parameter and the conditions or blend nodes that use it
// are linked by spelling the name the same way, including case.
uint32_t AnimatorNameID(const std::string& name)
{
    return ComputeCrc32(name.data(), name.size());
}

namespace
{
struct Builder
{
    Allocator& a;
    // May be null; ids are then computed without being recorded.
    std::vector<std::pair<uint32_t, std::string>>* names;

    // Records the pair at each use without looking for an earlier one: a parameter read by two
    // conditions is listed three times, so readers of the list must accept duplicates.
    uint32_t Name(const std::string& s)
    {
        const uint32_t id = AnimatorNameID(s);
        if (names)
            names->push_back({id, s});
        return id;
    }

    template <typename T> T* New()
    {
        // Records get at least 8-byte alignment even if their type asks for less, as
        // MotionNeighborList may. Construction applies the member defaults, which remain in fields
        // the builder does not set, such as m_TagID and m_UserID.
        void* p = a.Allocate(sizeof(T), alignof(T) < 8 ? 8 : alignof(T));
        return new (p) T();
    }

    // Sizes the array and returns its elements for the caller to fill. A count of 0 returns null
    // and leaves the data pointer unset, so the result may be indexed only below the count.
    template <typename T> T* Array(BlobArray<T>& array, size_t count)
    {
        array.count = uint32_t(count);
        if (count == 0)
            return nullptr;
        T* p = static_cast<T*>(a.Allocate(sizeof(T) * count, alignof(T) < 4 ? 4 : alignof(T)));
        for (size_t i = 0; i < count; ++i)
            new (p + i) T();
        // The link is relative to its own address, so the array has to be a member of a record
        // already in its final place.
        array.data.Set(p);
        return p;
    }

    template <typename T> void Fill(BlobArray<T>& array, const std::vector<T>& values)
    {
        T* p = Array(array, values.size());
        for (size_t i = 0; i < values.size(); ++i)
            p[i] = values[i];
    }

    // Array must have sized the pointer array first: this writes slot i and does not grow
    // anything.
    template <typename T> T* Add(BlobPtrArray<T>& array, size_t i)
    {
        T* record = New<T>();
        array[uint32_t(i)].Set(record);
        return record;
    }

    void Conditions(BlobPtrArray<ConditionConstant>& out, const std::vector<Condition>& in)
    {
        Array(out, in.size());
        for (size_t i = 0; i < in.size(); ++i)
        {
            ConditionConstant* c = Add(out, i);
            c->m_ConditionMode = in[i].mode;
            c->m_EventID = Name(in[i].parameter);
            c->m_EventThreshold = in[i].threshold;
        }
    }

    void TransitionRecord(TransitionConstant& t, const Transition& d)
    {
        Conditions(t.m_ConditionConstantArray, d.conditions);
        // Copied as given, so the caller supplies the selector encoding: 30002 leads to selector
        // 2.
        t.m_DestinationState = d.destination;
        // An unnamed transition gets id 0 and adds nothing to the recorded names.
        t.m_FullPathID = d.name.empty() ? 0 : Name(d.name);
        t.m_TransitionDuration = d.duration;
        t.m_TransitionOffset = d.offset;
        t.m_ExitTime = d.exitTime;
        t.m_HasExitTime = d.hasExitTime;
        t.m_HasFixedDuration = d.fixedDuration;
        t.m_InterruptionSource = d.interruptionSource;
        t.m_OrderedInterruption = d.orderedInterruption;
        t.m_CanTransitionToSelf = d.canTransitionToSelf;
    }

    void Transitions(BlobPtrArray<TransitionConstant>& out, const std::vector<Transition>& in)
    {
        Array(out, in.size());
        for (size_t i = 0; i < in.size(); ++i)
            TransitionRecord(*Add(out, i), in[i]);
    }

    // Precomputes n by n tables for the ordered pairs of children, with entry n * j + i holding
    // the pair from child i to child j. For children at (0, 0) and (3, 4), i = 0 and j = 1 give
    // entry 2, with the offset (3, 4) and the factor 1 / 25 = 0.04.
    void Blend2d(Blend2dDataConstant& d, const std::vector<Vector2f>& p)
    {
        const size_t n = p.size();
        Fill(d.m_ChildPositionArray, p);
        float* mags = Array(d.m_ChildMagnitudeArray, n);
        for (size_t i = 0; i < n; ++i)
            mags[i] = std::sqrt(p[i].x * p[i].x + p[i].y * p[i].y);
        Vector2f* pairs = Array(d.m_ChildPairVectorArray, n * n);
        float* factors = Array(d.m_ChildPairAvgMagInvArray, n * n);
        Array(d.m_ChildNeighborListArray, n);
        for (size_t i = 0; i < n; ++i)
        {
            MotionNeighborList* list = Add(d.m_ChildNeighborListArray, i);
            std::vector<uint32_t> neighbours;
            for (size_t j = 0; j < n; ++j)
            {
                // A child is not its own neighbour, and the diagonal table entries keep the values
                // Array constructed.
                if (j == i)
                    continue;
                // The list takes all the other children in ascending order: of three children,
                // child 1 gets 0 and 2.
                neighbours.push_back(uint32_t(j));
                const size_t k = n * j + i;
                // The pair's offset and the inverse of its squared length; the
                // directional kind overwrites both with its own pair data.
                pairs[k] = Vector2f(p[j].x - p[i].x, p[j].y - p[i].y);
                const float len2 = pairs[k].x * pairs[k].x + pairs[k].y * pairs[k].y;
                // Two children at the same position have a squared length of 0, and the factor 0
                // avoids dividing by it.
                factors[k] = len2 > 0 ? 1.0f / len2 : 0.0f;
            }
            Fill(list->m_NeighborArray, neighbours);
        }
    }

    // Replaces the pair data with the signed angle from child i to child j and their magnitude
    // difference divided by their mean magnitude. For (1, 0) and (0, 2) the angle is about 1.571,
    // the factor 2 / 3 and the second component (2 - 1) * 2 / 3, about 0.667. Blend2d must run
    // first on the same record, since it sizes the tables and fills in the magnitudes read here.
    void PolarPairs(Blend2dDataConstant& d, const std::vector<Vector2f>& p)
    {
        const size_t n = p.size();
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j)
            {
                if (i == j)
                    continue;
                const size_t k = n * j + i;
                const float mi = d.m_ChildMagnitudeArray[uint32_t(i)], mj = d.m_ChildMagnitudeArray[uint32_t(j)];
                float angle = 0;
                // A child at the origin has no direction, so the angle stays 0 and the division by
                // mi * mj is skipped.
                if (mi > 0 && mj > 0)
                {
                    // Rounding can push the quotient slightly past 1 or -1, where acos would
                    // return NaN.
                    const float c = std::fmax(-1.0f, std::fmin(1.0f, (p[i].x * p[j].x + p[i].y * p[j].y) / (mi * mj)));
                    angle = std::acos(c);
                    // acos gives only 0 to pi, so the sign of the cross product supplies the side:
                    // from (0, 2) to (1, 0) it is -2, and the angle becomes about -1.571.
                    if (p[i].x * p[j].y - p[i].y * p[j].x < 0)
                        angle = -angle;
                }
                // With both children at the origin there is no mean to divide by; the factor 1
                // leaves a magnitude difference of 0.
                const float f = mi + mj > 0 ? 2.0f / (mi + mj) : 1.0f;
                d.m_ChildPairAvgMagInvArray[uint32_t(k)] = f;
                d.m_ChildPairVectorArray[uint32_t(k)] = Vector2f(angle, (mj - mi) * f);
            }
    }

    void Tree(BlendTreeConstant& tree, const std::vector<BlendNode>& nodes)
    {
        Array(tree.m_NodeArray, nodes.size());
        for (size_t n = 0; n < nodes.size(); ++n)
        {
            const BlendNode& d = nodes[n];
            BlendTreeNodeConstant* node = Add(tree.m_NodeArray, n);
            node->m_BlendType = d.type;
            // Blend nodes mark an unset parameter with kNoParameter, unlike the speed and time
            // parameters of a state, which use 0.
            node->m_BlendEventID = d.parameterX.empty() ? kNoParameter : Name(d.parameterX);
            node->m_BlendEventYID = d.parameterY.empty() ? kNoParameter : Name(d.parameterY);
            Fill(node->m_ChildIndices, d.children);
            // A node gets all three data records whatever its type, so these pointers are set even
            // where the arrays behind them stay empty.
            node->m_Blend1dData.Set(New<Blend1dDataConstant>());
            node->m_Blend2dData.Set(New<Blend2dDataConstant>());
            node->m_BlendDirectData.Set(New<BlendDirectDataConstant>());
            if (d.type == kBlendTree1D)
                Fill(node->m_Blend1dData->m_ChildThresholdArray, d.thresholds);
            else if (d.type == kBlendTreeDirect)
            {
                std::vector<uint32_t> ids;
                // An empty name still takes an entry, so the ids after it keep their positions.
                for (const std::string& s : d.directParameters)
                    ids.push_back(s.empty() ? kNoParameter : Name(s));
                Fill(node->m_BlendDirectData->m_ChildBlendEventIDArray, ids);
                node->m_BlendDirectData->m_NormalizedBlendValues = d.normalize;
            }
            else if (!d.positions.empty())
            {
                Blend2d(*node->m_Blend2dData, d.positions);
                // Only this kind needs angles; the other 2D kinds keep the plain offsets and
                // inverse squared lengths.
                if (d.type == kBlendTreeFreeformDirectional2D)
                    PolarPairs(*node->m_Blend2dData, d.positions);
            }
            // A negative clip index means the node has no clip and is stored as 0xFFFFFFFF.
            node->m_ClipID = d.clip < 0 ? 0xFFFFFFFFu : uint32_t(d.clip);
            node->m_Duration = d.duration;
            node->m_CycleOffset = d.cycleOffset;
            node->m_Mirror = d.mirror;
        }
    }
};
} // namespace

ControllerConstant* BuildControllerConstant(const Controller& desc, Allocator& allocator,
                                            std::vector<std::pair<uint32_t, std::string>>* names)
{
    Builder b{allocator, names};
    ControllerConstant* c = b.New<ControllerConstant>();

    // Parameters and their defaults.
    ValueArrayConstant* values = b.New<ValueArrayConstant>();
    ValueArray* defaults = b.New<ValueArray>();
    c->m_Values.Set(values);
    c->m_DefaultValues.Set(defaults);
    ValueConstant* v = b.Array(values->m_ValueArray, desc.parameters.size());
    std::vector<float> floats;
    std::vector<int32_t> ints;
    std::vector<bool> bools;
    // An index counts within the array of the parameter's own kind, so a float, an int and another
    // float get 0, 0 and 1.
    for (size_t i = 0; i < desc.parameters.size(); ++i)
    {
        const Parameter& p = desc.parameters[i];
        v[i].m_ID = b.Name(p.name);
        v[i].m_Type = p.type;
        if (p.type == kValueFloat)
        {
            v[i].m_Index = uint32_t(floats.size());
            floats.push_back(p.defaultFloat);
        }
        else if (p.type == kValueInt)
        {
            v[i].m_Index = uint32_t(ints.size());
            ints.push_back(p.defaultInt);
        }
        else
        {
            // Triggers share the bool array, and so would a parameter of any type other than float
            // or int.
            v[i].m_Index = uint32_t(bools.size());
            bools.push_back(p.defaultBool);
        }
    }
    b.Fill(defaults->m_FloatValues, floats);
    b.Fill(defaults->m_IntValues, ints);
    bool* bv = b.Array(defaults->m_BoolValues, bools.size());
    for (size_t i = 0; i < bools.size(); ++i)
        bv[i] = bools[i];

    // Motion sets: each layer after the first that plays a machine already
    // played by an earlier layer takes the next set of that machine.
    std::vector<uint32_t> motionSets(desc.stateMachines.size(), 0);
    b.Array(c->m_LayerArray, desc.layers.size());
    for (size_t l = 0; l < desc.layers.size(); ++l)
    {
        LayerConstant* layer = b.Add(c->m_LayerArray, l);
        layer->m_StateMachineIndex = desc.layers[l].stateMachine;
        // Layers playing machines 0, 1 and 0 get sets 0, 0 and 1, leaving counts of 2 and 1 for
        // the machine pass. A machine index out of range is stored unchanged with set 0, and the
        // check keeps it from indexing the counters.
        layer->m_StateMachineMotionSetIndex =
            desc.layers[l].stateMachine < motionSets.size() ? motionSets[desc.layers[l].stateMachine]++ : 0;
        SkeletonMask* mask = b.New<SkeletonMask>();
        layer->m_SkeletonMask.Set(mask);
        static const std::vector<std::pair<std::string, float>> kNone;
        // A layer past the end of the mask list gets a mask record with no elements, not a null
        // mask.
        const auto& elements = l < desc.layerMasks.size() ? desc.layerMasks[l] : kNone;
        SkeletonMaskElement* e = b.Array(mask->m_Data, elements.size());
        for (size_t i = 0; i < elements.size(); ++i)
        {
            // Mask paths are hashed directly and so do not enter the recorded names.
            e[i].m_PathHash = AnimatorNameID(elements[i].first);
            e[i].m_Weight = elements[i].second;
        }
        layer->m_Binding = b.Name(desc.layers[l].name);
        layer->m_LayerBlendingMode = desc.layers[l].blending;
        layer->m_DefaultWeight = desc.layers[l].weight;
        layer->m_IKPass = desc.layers[l].ikPass;
        layer->m_SyncedLayerAffectsTiming = desc.layers[l].syncedAffectsTiming;
        layer->m_BodyMask = desc.layers[l].bodyMask;
    }

    b.Array(c->m_StateMachineArray, desc.stateMachines.size());
    for (size_t m = 0; m < desc.stateMachines.size(); ++m)
    {
        const StateMachine& d = desc.stateMachines[m];
        StateMachineConstant* sm = b.Add(c->m_StateMachineArray, m);
        sm->m_DefaultState = d.defaultState;
        // A machine that no layer plays still gets one set, so its states can be given their own
        // tree.
        sm->m_MotionSetCount = motionSets[m] ? motionSets[m] : 1;
        b.Transitions(sm->m_AnyStateTransitionConstantArray, d.anyState);
        b.Array(sm->m_SelectorStateConstantArray, d.selectors.size());
        for (size_t s = 0; s < d.selectors.size(); ++s)
        {
            SelectorStateConstant* sel = b.Add(sm->m_SelectorStateConstantArray, s);
            sel->m_FullPathID = b.Name(d.selectors[s].name);
            sel->m_IsEntry = d.selectors[s].isEntry;
            b.Array(sel->m_TransitionConstantArray, d.selectors[s].transitions.size());
            for (size_t t = 0; t < d.selectors[s].transitions.size(); ++t)
            {
                SelectorTransitionConstant* st = b.Add(sel->m_TransitionConstantArray, t);
                st->m_Destination = d.selectors[s].transitions[t].destination;
                b.Conditions(st->m_ConditionConstantArray, d.selectors[s].transitions[t].conditions);
            }
        }
        b.Array(sm->m_StateConstantArray, d.states.size());
        for (size_t s = 0; s < d.states.size(); ++s)
        {
            const State& sd = d.states[s];
            StateConstant* state = b.Add(sm->m_StateConstantArray, s);
            b.Transitions(state->m_TransitionConstantArray, sd.transitions);
            // The state's distinct trees: its own, then each synced one.
            std::vector<const std::vector<BlendNode>*> trees;
            // Returns the tree's position in the list, adding it on first sight, or -1 for an
            // empty tree. Trees are matched by address: sets that share one vector share one
            // record, while equal trees in separate vectors are built twice.
            auto treeIndex = [&](const std::vector<BlendNode>& tree)
            {
                if (tree.empty())
                    return -1;
                for (size_t t = 0; t < trees.size(); ++t)
                    if (trees[t] == &tree)
                        return int32_t(t);
                trees.push_back(&tree);
                return int32_t(trees.size() - 1);
            };
            int32_t* sets = b.Array(state->m_BlendTreeConstantIndexArray, sm->m_MotionSetCount);
            // With three sets and one synced tree, both trees non-empty, the entries are 0, 1 and
            // 0: set 2 is past the list's end and falls back to the state's own tree. An empty
            // synced tree inside the list gives -1, not the fallback. The choice passes a
            // reference; a copy would defeat the address match.
            for (uint32_t k = 0; k < sm->m_MotionSetCount; ++k)
                sets[k] = treeIndex(k >= 1 && k - 1 < sd.syncedTrees.size() ? sd.syncedTrees[k - 1] : sd.tree);
            // The number of distinct trees is known only after the index loop, so this array is
            // sized after it.
            b.Array(state->m_BlendTreeConstantArray, trees.size());
            for (size_t t = 0; t < trees.size(); ++t)
                b.Tree(*b.Add(state->m_BlendTreeConstantArray, t), *trees[t]);
            state->m_NameID = b.Name(sd.name);
            // The description carries a single name for a state, so all three ids are the same
            // hash.
            state->m_PathID = state->m_NameID;
            state->m_FullPathID = state->m_NameID;
            state->m_SpeedParamID = sd.speedParameter.empty() ? 0 : b.Name(sd.speedParameter);
            state->m_TimeParamID = sd.timeParameter.empty() ? 0 : b.Name(sd.timeParameter);
            state->m_Speed = sd.speed;
            state->m_CycleOffset = sd.cycleOffset;
            state->m_WriteDefaultValues = sd.writeDefaults;
            state->m_IKOnFeet = sd.ikOnFeet;
            state->m_Loop = sd.loop;
            state->m_Mirror = sd.mirror;
        }
    }
    return c;
}
