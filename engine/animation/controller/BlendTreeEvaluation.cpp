/*
 * Shares a weight of 1 out from the root of a blend tree down to its leaf clips.
 * EvaluateBlendTreeNodes goes through the node array once: an inner node turns parameter values
 * into child weights, multiplies them by its own weight and leaves the products in
 * scratch.nodeWeights, where the children find them later in the same pass. That works only if a
 * parent stands before its children in the array. ComputeNodeChildWeights picks the weight
 * function for the 1D and 2D blend types, while direct nodes read one parameter per child in the
 * walk itself. The childWeights and childInputs arrays are reused from node to node, so their
 * contents count only while one node is handled.
 */
#include "engine/animation/controller/BlendTreeEvaluation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

using anivex::memory::Allocator;

namespace
{
// Null means either a count of 0 or a failed allocation. No constructor runs, so T must be a type
// for which all-zero bytes are a usable value, as for the numbers and vectors requested here.
template <typename T> T* NewZeroed(Allocator& a, uint32_t count)
{
    if (count == 0)
        return nullptr;
    void* p = a.Allocate(sizeof(T) * count, alignof(T) < 4 ? 4 : alignof(T));
    if (p != nullptr)
        std::memset(p, 0, sizeof(T) * count);
    return static_cast<T*>(p);
}

float Length(const Vector2f& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}
} // namespace

BlendTreeArgs* CreateBlendTreeArgs(Allocator& allocator)
{
    void* p = allocator.Allocate(sizeof(BlendTreeArgs), 8);
    return p ? new (p) BlendTreeArgs() : nullptr;
}

void DestroyBlendTreeArgs(BlendTreeArgs* args, Allocator& allocator)
{
    if (args != nullptr)
        allocator.Deallocate(args);
}

// Null only when the record itself can't be allocated. If just the entry array fails, the record
// comes back with capacity 0, and the evaluation then writes no leaves because it checks the
// capacity before each one.
BlendTreeResult* CreateBlendTreeResult(uint32_t capacity, Allocator& allocator)
{
    void* p = allocator.Allocate(sizeof(BlendTreeResult), 8);
    if (p == nullptr)
        return nullptr;
    BlendTreeResult* r = new (p) BlendTreeResult();
    if (capacity != 0)
    {
        void* e = allocator.Allocate(sizeof(BlendTreeLeafWeight) * capacity, 4);
        if (e != nullptr)
        {
            r->entries = static_cast<BlendTreeLeafWeight*>(e);
            for (uint32_t i = 0; i < capacity; ++i)
                new (r->entries + i) BlendTreeLeafWeight();
            r->capacity = capacity;
        }
    }
    return r;
}

// Takes the allocator that created the result, since the entries and the record are two separate
// blocks from it. The entries go first because their pointer is read from the record.
void DestroyBlendTreeResult(BlendTreeResult* result, Allocator& allocator)
{
    if (result == nullptr)
        return;
    allocator.Deallocate(result->entries);
    allocator.Deallocate(result);
}

BlendTreeScratch* CreateBlendTreeScratch(uint32_t nodeCapacity, Allocator& allocator)
{
    void* p = allocator.Allocate(sizeof(BlendTreeScratch), 8);
    if (p == nullptr)
        return nullptr;
    BlendTreeScratch* s = new (p) BlendTreeScratch();
    s->nodeWeights = NewZeroed<float>(allocator, nodeCapacity);
    s->childWeights = NewZeroed<float>(allocator, nodeCapacity);
    s->childMarks = NewZeroed<int32_t>(allocator, nodeCapacity);
    s->childInputs = NewZeroed<Vector2f>(allocator, nodeCapacity);
    s->capacity = nodeCapacity;
    return s;
}

void DestroyBlendTreeScratch(BlendTreeScratch* scratch, Allocator& allocator)
{
    if (scratch == nullptr)
        return;
    allocator.Deallocate(scratch->nodeWeights);
    allocator.Deallocate(scratch->childWeights);
    allocator.Deallocate(scratch->childMarks);
    allocator.Deallocate(scratch->childInputs);
    allocator.Deallocate(scratch);
}

// Goes from the id to a position in the parameter list, then through that entry's m_Index to the
// slot in the float array. On failure value is left as it was, so a caller can preset a default.
bool FindFloatParameter(const BlendTreeArgs& args, uint32_t id, float& value)
{
    const int32_t i = FindValueIndexByID(args.parameters, id);
    if (i < 0 || args.values == nullptr)
        return false;
    const uint32_t slot = args.parameters->m_ValueArray[uint32_t(i)].m_Index;
    if (slot >= args.values->m_FloatValues.count)
        return false;
    value = args.values->m_FloatValues[slot];
    return true;
}

// Linear blend between the two thresholds around x; the thresholds must be in ascending order.
// With thresholds 0, 1, 3 and x = 1.5 the weights are 0, (1.5 - 3) / (1 - 3) = 0.75 and (1.5 - 1)
// / (3 - 1) = 0.25.
void ThresholdWeights(const float* t, uint32_t n, float x, float* w)
{
    if (n == 0)
        return;
    // Clamping gives an input outside the range the full weight of the first or last child instead
    // of extrapolating.
    x = std::max(x, t[0]);
    x = std::min(x, t[n - 1]);
    for (uint32_t i = 0; i < n; ++i)
    {
        if (t[i] <= x)
        {
            if (i == n - 1)
                w[i] = 1;
            else
            {
                const float u = t[i + 1];
                // A next threshold still below x means that x lies in a later interval, so this
                // child gets 0. The equality test avoids a division by zero when two neighbours
                // share a threshold.
                w[i] = u < x ? 0 : (t[i] == u ? 1 : (x - u) / (t[i] - u));
            }
        }
        else
        {
            if (i == 0)
                w[i] = 1;
            else
            {
                const float u = t[i - 1];
                w[i] = u > x ? 0 : (t[i] == u ? 1 : (x - u) / (t[i] - u));
            }
        }
    }
}

// Blends the two children whose directions enclose the input, and gives the remainder to a child
// at the origin or, without one, to all children alike.
void DirectionalPairWeights(const Vector2f* p, uint32_t n, float x, float y, float* w)
{
    for (uint32_t i = 0; i < n; ++i)
        w[i] = 0;
    if (n == 0)
        return;
    if (n == 1)
    {
        w[0] = 1;
        return;
    }
    // A zero input has no direction to compare, so it is settled here: a child at the origin takes
    // everything, otherwise the children share equally.
    if (x == 0 && y == 0)
    {
        for (uint32_t i = 0; i < n; ++i)
            if (p[i].x == 0 && p[i].y == 0)
            {
                w[i] = 1;
                return;
            }
        for (uint32_t i = 0; i < n; ++i)
            w[i] = 1.0f / float(n);
        return;
    }
    int32_t centre = -1, left = -1, right = -1;
    float bestLeft = -100000.0f, bestRight = -100000.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        if (p[i].x == 0 && p[i].y == 0)
        {
            // A second child at the origin ends the call with all weights still 0.
            if (centre >= 0)
                return;
            centre = int32_t(i);
            continue;
        }
        const float len = Length(p[i]);
        const float dx = p[i].x / len, dy = p[i].y / len;
        const float dot = dx * x + dy * y;
        // The sign of the cross product tells on which side of the child's direction the input
        // lies. The child directions have unit length, so the largest dot product on each side
        // marks the child nearest in angle.
        const float side = dx * y - dy * x;
        if (side > 0)
        {
            if (dot > bestLeft)
            {
                bestLeft = dot;
                left = int32_t(i);
            }
        }
        else if (dot > bestRight)
        {
            bestRight = dot;
            right = int32_t(i);
        }
    }
    // The share left over by the pair. It stays 1 when all directions fall on one side of the
    // input, as no pair encloses it then.
    float h = 1;
    if (left >= 0 && right >= 0)
    {
        const Vector2f a = p[left], b = p[right];
        const float det = a.x * b.y - a.y * b.x;
        // Solves wa * a + wb * b = (x, y). For a = (1, 0), b = (0, 1) and input (0.25, 0.5) this
        // gives wa = 0.25, wb = 0.5 and a remainder h of 0.25.
        float wa = (b.y * x - b.x * y) / det;
        float wb = (a.x * y - a.y * x) / det;
        h = 1 - wa - wb;
        // The input lies beyond the line between the two children: the pair is scaled to a sum of
        // 1 and nothing remains. Input (1, 1) in the example above gives 1 and 1, scaled to 0.5
        // each.
        if (h < 0)
        {
            h = 0;
            const float sum = wa + wb;
            wa /= sum;
            wb /= sum;
        }
        else if (h > 1)
        {
            h = 1;
            wa = wb = 0;
        }
        w[left] = wa;
        w[right] = wb;
    }
    // Without a centre child the remainder is added to all n children, the pair included. With
    // just the two children of the example, 0.25 and 0.5 become 0.375 and 0.625.
    if (centre >= 0)
        w[centre] = h;
    else
        for (uint32_t i = 0; i < n; ++i)
            w[i] += h / float(n);
}

// Weights children by angle and distance from the origin. The first loop must finish for all
// children before the second starts, because a child at the origin reads its neighbour's angle
// from in. That array needs room for n elements.
void PolarBandWeights(const Blend2dDataConstant& d, uint32_t n, float x, float y, Vector2f* in, float* w)
{
    const Vector2f v(x, y);
    const float len = Length(v);
    const bool zeroInput = x == 0 && y == 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        const Vector2f& p = d.m_ChildPositionArray[i];
        float angle = 0;
        if (!zeroInput && !(p.x == 0 && p.y == 0))
        {
            // Rounding can push the cosine slightly past 1 or -1, where acos would return NaN,
            // hence the clamp.
            const float c = std::clamp((p.x * x + p.y * y) / (len * Length(p)), -1.0f, 1.0f);
            angle = std::acos(c);
            if (p.x * y - p.y * x < 0)
                angle = -angle;
        }
        in[i] = Vector2f(angle, len - d.m_ChildMagnitudeArray[i]);
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        // Starting weight from the angle alone: 1 when the input points at the child, about 0.5 at
        // a quarter turn and about 0 when it points the opposite way. Neighbours can only lower
        // it.
        float weight = 1.0f + std::fabs(in[i].x) * -0.31830987f;
        const MotionNeighborList* neighbours = d.m_ChildNeighborListArray[i].Get();
        const uint32_t count = neighbours ? neighbours->m_NeighborArray.count : 0;
        for (uint32_t k = 0; k < count; ++k)
        {
            const uint32_t j = neighbours->m_NeighborArray[k];
            // The pair tables hold n entries per neighbour j, indexed within that by child i: with
            // n = 4, child 1 and neighbour 2 use entry 9.
            const uint32_t pair = n * j + i;
            float c = d.m_ChildPairVectorArray[pair].x;
            const float dd = d.m_ChildPairVectorArray[pair].y;
            const float f = d.m_ChildPairAvgMagInvArray[pair];
            float a = in[i].x;
            const Vector2f& pi = d.m_ChildPositionArray[i];
            const Vector2f& pj = d.m_ChildPositionArray[j];
            // The stored angle between two children means nothing when one of them is at the
            // origin, so the input's angle to the other child replaces it. For a zero input the
            // child's own angle is meaningless, and the stored pair angle is used in its place.
            if (pi.x == 0 && pi.y == 0)
                c = in[j].x;
            else if (pj.x == 0 && pj.y == 0)
                c = a;
            else if (c == 0 || zeroInput)
                a = c;
            // Projects the input's offset from child i onto the pair vector: 1 with no offset, 0
            // once the offset reaches the full vector. The smallest value over the neighbours
            // decides, so the first one at or below 0 ends the search.
            const float value = 1.0f - (dd * (in[i].y * f) + c * a) / (dd * dd + c * c);
            if (value <= 0)
            {
                weight = 0;
                break;
            }
            weight = std::min(weight, value);
        }
        w[i] = weight;
    }
    float sum = 0;
    for (uint32_t i = 0; i < n; ++i)
        sum += w[i];
    // Scales the weights to a sum of 1; if no child got any weight, all share equally.
    for (uint32_t i = 0; i < n; ++i)
        w[i] = sum > 0 ? w[i] * (1.0f / sum) : 1.0f / float(n);
}

// Same neighbour test as PolarBandWeights, but on plain x and y offsets, so it needs no special
// case for the origin.
void CartesianBandWeights(const Blend2dDataConstant& d, uint32_t n, float x, float y, Vector2f* in, float* w)
{
    for (uint32_t i = 0; i < n; ++i)
        in[i] = Vector2f(x - d.m_ChildPositionArray[i].x, y - d.m_ChildPositionArray[i].y);
    for (uint32_t i = 0; i < n; ++i)
    {
        float weight = 1;
        const MotionNeighborList* neighbours = d.m_ChildNeighborListArray[i].Get();
        const uint32_t count = neighbours ? neighbours->m_NeighborArray.count : 0;
        for (uint32_t k = 0; k < count; ++k)
        {
            const uint32_t j = neighbours->m_NeighborArray[k];
            if (j == i)
                continue;
            const uint32_t pair = n * j + i;
            const Vector2f& pv = d.m_ChildPairVectorArray[pair];
            // With pair vector (2, 0) and factor 0.25, an input 0.5 to the right of the child
            // gives 1 - 0.5 * 2 * 0.25 = 0.75.
            const float value = 1.0f - (in[i].x * pv.x + in[i].y * pv.y) * d.m_ChildPairAvgMagInvArray[pair];
            if (value < 0)
            {
                weight = 0;
                break;
            }
            weight = std::min(weight, value);
        }
        w[i] = weight;
    }
    float sum = 0;
    for (uint32_t i = 0; i < n; ++i)
        sum += w[i];
    // A layout whose weights all come out 0 keeps them at 0 rather than dividing by it.
    if (sum > 0)
        for (uint32_t i = 0; i < n; ++i)
            w[i] *= 1.0f / sum;
}

void ComputeNodeChildWeights(const BlendTreeNodeConstant& node, BlendTreeScratch& scratch, float* w, float x, float y)
{
    const uint32_t n = node.m_ChildIndices.count;
    switch (node.m_BlendType)
    {
    case kBlendTree1D:
        if (const Blend1dDataConstant* d = node.m_Blend1dData.Get())
            ThresholdWeights(d->m_ChildThresholdArray.begin(), std::min(n, d->m_ChildThresholdArray.count), x, w);
        break;
    case kBlendTreeSimpleDirectional2D:
        if (const Blend2dDataConstant* d = node.m_Blend2dData.Get())
            DirectionalPairWeights(d->m_ChildPositionArray.begin(), n, x, y, w);
        break;
    case kBlendTreeFreeformDirectional2D:
        if (const Blend2dDataConstant* d = node.m_Blend2dData.Get())
            PolarBandWeights(*d, n, x, y, scratch.childInputs, w);
        break;
    case kBlendTreeFreeformCartesian2D:
        if (const Blend2dDataConstant* d = node.m_Blend2dData.Get())
            CartesianBandWeights(*d, n, x, y, scratch.childInputs, w);
        break;
    // Direct nodes also end up here if passed in, since their weights need the parameter values
    // that only EvaluateBlendTreeNodes has.
    default:
        for (uint32_t i = 0; i < n; ++i)
            w[i] = 0;
        break;
    }
}

void EvaluateBlendTreeNodes(const BlendTreeConstant& tree, const BlendTreeArgs& args, BlendTreeResult& result,
                            BlendTreeScratch& scratch, const BlendTreeClipLengths& clips)
{
    const uint32_t nodes = tree.m_NodeArray.count;
    // The root starts with everything. The others are cleared because the scratch still holds the
    // weights of the previous evaluation.
    scratch.nodeWeights[0] = 1;
    for (uint32_t n = 1; n < nodes; ++n)
        scratch.nodeWeights[n] = 0;
    uint32_t output = 0;
    int32_t leaf = 0;
    float weightSum = 0;
    for (uint32_t n = 0; n < nodes; ++n)
    {
        const BlendTreeNodeConstant& node = *tree.m_NodeArray[n];
        const float nodeWeight = scratch.nodeWeights[n];
        if (node.m_ClipID != 0xFFFFFFFFu)
        {
            // Leaves without weight take no entry, so the entries are packed from the front. The
            // slots behind them keep the clipIndex of 0xFFFFFFFF that EvaluateBlendTree wrote
            // beforehand.
            if (nodeWeight > 0 && output < result.capacity)
            {
                BlendTreeLeafWeight& e = result.entries[output++];
                e.weight = nodeWeight;
                e.clipIndex = node.m_ClipID;
                e.reciprocalDuration = node.m_Duration == 0 ? 1.0f : 1.0f / node.m_Duration;
                e.mirror = node.m_Mirror;
                e.cycleOffset = node.m_CycleOffset;
                e.leafNumber = leaf;
                const float length = node.m_ClipID < clips.count ? clips.lengths[node.m_ClipID] : 0.0f;
                // A negative m_Duration keeps its sign in reciprocalDuration but counts here by
                // its absolute value.
                result.blendedDuration += std::fabs(length * node.m_Duration) * nodeWeight;
                weightSum += nodeWeight;
            }
            // Counted for skipped leaves too, so a leaf keeps its number whatever the current
            // weights are.
            ++leaf;
            continue;
        }
        const uint32_t children = node.m_ChildIndices.count;
        if (children == 0)
            continue;
        float* w = scratch.childWeights;
        if (node.m_BlendType == kBlendTreeDirect)
        {
            const BlendDirectDataConstant* d = node.m_BlendDirectData.Get();
            float total = 0;
            for (uint32_t j = 0; j < children; ++j)
            {
                // Stays 0 when the child has no parameter or the lookup fails, which silences that
                // child.
                float value = 0;
                const uint32_t id =
                    d && j < d->m_ChildBlendEventIDArray.count ? d->m_ChildBlendEventIDArray[j] : kNoParameter;
                if (id != kNoParameter)
                    FindFloatParameter(args, id, value);
                w[j] = std::max(value, 0.0f);
                total += value;
            }
            // Only totals above 1 are scaled down: 1.5 and 0.5 become 0.75 and 0.25, while 0.25
            // and 0.5 stay as they are.
            if (total > 1 && d && d->m_NormalizedBlendValues)
                for (uint32_t j = 0; j < children; ++j)
                    w[j] /= total;
        }
        else
        {
            float x = 0, y = 0;
            const bool twoD = node.m_BlendType != kBlendTree1D;
            // The second parameter is looked up only for 2D types, so a 1D node works without one.
            const bool found = FindFloatParameter(args, node.m_BlendEventID, x) &&
                               (!twoD || FindFloatParameter(args, node.m_BlendEventYID, y));
            // Without its parameters a node gives its children nothing.
            if (found)
                ComputeNodeChildWeights(node, scratch, w, x, y);
            else
                for (uint32_t j = 0; j < children; ++j)
                    w[j] = 0;
        }
        for (uint32_t j = 0; j < children; ++j)
        {
            const uint32_t child = node.m_ChildIndices[j];
            // Assigned, not added: a node listed under two parents would keep only the weight from
            // the later one.
            if (child < scratch.capacity)
                scratch.nodeWeights[child] = w[j] * nodeWeight;
        }
    }
    // Without any weighted leaf the duration falls back to 1. A sum below 1 is divided out, so a
    // single clip of length 2 at weight 0.5 still yields 2; a sum above 1, possible with direct
    // nodes that do not normalize, is left undivided.
    if (weightSum == 0)
        result.blendedDuration = 1;
    else if (weightSum < 1)
        result.blendedDuration /= weightSum;
}
