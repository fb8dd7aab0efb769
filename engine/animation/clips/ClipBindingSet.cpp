/*
 * Merges the curve bindings of several clips into one list of distinct bindings and gives each
 * clip tables that lead from a slot in that list to the clip's own curve. A first pass collects
 * the bindings in a hash set and marks each as constant or animated. Sorting then fixes the slot
 * numbers, and a second pass looks the same bindings up again to fill the tables. Both passes
 * derive curve indices from a running sum of BindingCurveCount, so they depend on the order of
 * each clip's genericBindings. The results come from the caller's allocator and have to be
 * destroyed with the same one.
 */
#include "engine/animation/clips/ClipBindingSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "Runtime/Nova/NovaScript.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/clips/ClipValueReaders.h"
#include "engine/animation/controller/ConstantIdTable.h"
#include "engine/animation/controller/ValueArrayRecords.h"
#include "engine/objects/ClassIDs.h"

using anivex::memory::Allocator;

namespace
{
// Folds attribute 4 onto 2, so two bindings that differ only in that respect share one entry.
// Comparison, hashing and sorting all have to go through it to agree.
uint32_t Norm(uint32_t attribute)
{
    return attribute == 4 ? 2 : attribute;
}

bool IsTransformBinding(const GenericBinding& b)
{
    return b.typeID == kClassID_Transform;
}

// Two script assets of one class drive the same fields: equal ids, or two
// scripts of the same class (resolved, or by full name and assembly while
// no class is resolved).
bool SameScript(InstanceID a, InstanceID b)
{
    // Two zero IDs also match here, which is how bindings without a script compare equal; the next
    // test then separates a binding with a script from one without.
    if (a == b)
        return true;
    if (a == 0 || b == 0)
        return false;
    const NovaScript* x = dynamic_object_cast<NovaScript>(InstanceIDToObject(a));
    const NovaScript* y = dynamic_object_cast<NovaScript>(InstanceIDToObject(b));
    if (x == nullptr || y == nullptr)
        return false;
    const ScriptingClassPtr cx = x->GetScriptClass(), cy = y->GetScriptClass();
    // As soon as one class is resolved the classes decide, so a resolved and an unresolved script
    // count as different.
    if (cx != nullptr || cy != nullptr)
        return cx == cy;
    return x->GetScriptFullClassName() == y->GetScriptFullClassName() && x->GetAssemblyName() == y->GetAssemblyName();
}

// customType is not compared. The entry keeps the first binding seen, so whatever depends on
// customType per clip must be read from that clip's own binding.
bool SameBinding(const GenericBinding& a, const GenericBinding& b)
{
    return a.path == b.path && Norm(a.attribute) == Norm(b.attribute) && a.typeID == b.typeID &&
           a.isPPtrCurve == b.isPPtrCurve && SameScript(a.scriptInstanceID, b.scriptInstanceID);
}

// One distinct binding while the set is built. The state moves from 0 to 2 or 3 and from 2 to 3,
// but never back from 3; values are meaningful only in state 2. The index counts within the kind
// and stays -1 for a binding without a slot.
struct WorkingEntry
{
    GenericBinding binding;
    int32_t kind = kBindingKindNone;
    int32_t index = -1;
    int32_t state = 0; // 0 not seen constant, 2 constant so far, 3 animated somewhere
    float values[4] = {};
};

// Open addressing by the binding hash, triangular probing, grown at half full.
class WorkingSet
{
public:
    // The reference holds only until the next insertion, which may move the entries.
    WorkingEntry& FindOrInsert(const GenericBinding& b)
    {
        // Growing first keeps at least half the slots empty, so the unbounded probe below must
        // end. With 32 slots the 16th entry still fits (16 * 2 = 32) and the 17th makes the table
        // 64.
        if ((m_Count + 1) * 2 > m_Slots.size())
            Grow();
        const uint32_t mask = uint32_t(m_Slots.size() - 1);
        uint32_t at = Hash(b) & mask;
        for (uint32_t step = 1;; ++step)
        {
            int32_t& slot = m_Slots[at];
            if (slot < 0)
            {
                slot = int32_t(m_Entries.size());
                m_Entries.push_back(WorkingEntry());
                m_Entries.back().binding = b;
                ++m_Count;
                return m_Entries.back();
            }
            if (SameBinding(m_Entries[size_t(slot)].binding, b))
                return m_Entries[size_t(slot)];
            // The steps add up to offsets 1, 3, 6, 10 from the first slot; with a power-of-two
            // size this sequence reaches every slot.
            at = (at + step) & mask;
        }
    }
    // An empty set has no slots, so the loop doesn't run and the result is null. The pointer stays
    // good during the second pass because nothing is inserted then.
    WorkingEntry* Find(const GenericBinding& b)
    {
        const uint32_t mask = uint32_t(m_Slots.size() - 1);
        uint32_t at = Hash(b) & mask;
        for (uint32_t step = 1; step <= m_Slots.size(); ++step)
        {
            const int32_t slot = m_Slots[at];
            if (slot < 0)
                return nullptr;
            if (SameBinding(m_Entries[size_t(slot)].binding, b))
                return &m_Entries[size_t(slot)];
            at = (at + step) & mask;
        }
        return nullptr;
    }
    std::vector<WorkingEntry>& Entries() { return m_Entries; }

private:
    // Type, script and curve flavour are left out, which costs only extra probes since SameBinding
    // decides. The attribute must be normalized, or bindings that compare equal would start at
    // different slots.
    static uint32_t Hash(const GenericBinding& b) { return b.path ^ (Norm(b.attribute) * 0x10001u); }
    // Reseats the entries by index without moving them. They are already distinct, so finding a
    // free slot is enough.
    void Grow()
    {
        const size_t size = m_Slots.empty() ? 32 : m_Slots.size() * 2;
        m_Slots.assign(size, -1);
        const uint32_t mask = uint32_t(size - 1);
        for (size_t i = 0; i < m_Entries.size(); ++i)
        {
            uint32_t at = Hash(m_Entries[i].binding) & mask;
            for (uint32_t step = 1; m_Slots[at] >= 0; ++step)
                at = (at + step) & mask;
            m_Slots[at] = int32_t(i);
        }
    }
    // Indices into m_Entries, negative for a free slot. The size is 32 times a power of two once
    // something is inserted, as the mask requires.
    std::vector<int32_t> m_Slots;
    std::vector<WorkingEntry> m_Entries;
    size_t m_Count = 0;
};

// Puts animated transforms first, then the other bindings, then constant transforms.
// Non-transforms always have state 3, so the constant group holds nothing but transforms, and the
// transform list splits cleanly into animated and constant.
bool Before(const WorkingEntry& x, const WorkingEntry& y)
{
    if (x.state != y.state)
        return x.state == 3;
    const bool tx = IsTransformBinding(x.binding), ty = IsTransformBinding(y.binding);
    if (tx != ty)
        return tx;
    const GenericBinding &a = x.binding, &b = y.binding;
    if (tx)
    {
        if (Norm(a.attribute) == Norm(b.attribute))
            return a.path < b.path;
        return Norm(a.attribute) < Norm(b.attribute);
    }
    if (a.typeID != b.typeID)
        return a.typeID < b.typeID;
    if (a.isPPtrCurve != b.isPPtrCurve)
        return a.isPPtrCurve < b.isPPtrCurve;
    if (a.customType != b.customType)
        return a.customType < b.customType;
    if (a.path != b.path)
        return a.path < b.path;
    if (a.scriptInstanceID != b.scriptInstanceID)
        return a.scriptInstanceID < b.scriptInstanceID;
    return Norm(a.attribute) < Norm(b.attribute);
}

// Copies raw bytes, so T must be trivially copyable. An empty vector gives null without an
// allocation.
template <typename T> T* CopyOut(Allocator& a, const std::vector<T>& v)
{
    if (v.empty())
        return nullptr;
    T* p = static_cast<T*>(a.Allocate(sizeof(T) * v.size(), 4));
    if (p != nullptr)
        std::memcpy(p, v.data(), sizeof(T) * v.size());
    return p;
}

// A kind without slots gets a null map, which is never indexed because no entry has an index of
// that kind.
int16_t* NewMap(Allocator& a, int32_t count, int16_t fill)
{
    if (count <= 0)
        return nullptr;
    int16_t* p = static_cast<int16_t*>(a.Allocate(sizeof(int16_t) * size_t(count), 2));
    if (p != nullptr)
        std::fill_n(p, count, fill);
    return p;
}

// The first constant curve of a clip and its constant values.
uint32_t FirstConstantCurve(const Clip& c)
{
    // Curves are numbered streamed, then dense, then constant: with 5 streamed and 3 dense curves
    // the first constant one is 8.
    return c.m_StreamedClip.curveCount + c.m_DenseClip.m_CurveCount;
}
} // namespace

ClipBindingSet* CreateClipBindingSet(AnimationClip* const* clips, uint32_t clipCount, Allocator& a)
{
    ClipBindingMaps* maps = CreateClipSet(clipCount, a);
    maps->objectReferenceStride = 4;
    WorkingSet set;
    // Marks the clips with usable muscle data. The others keep an entry, so maps[i] still belongs
    // to clips[i], but their slot maps stay null; the second pass relies on this flag before it
    // dereferences a clip.
    std::vector<bool> takesPart(clipCount, false);
    for (uint32_t i = 0; i < clipCount; ++i)
    {
        AnimationClip* clip = clips[i];
        maps->maps[i].clip = clip;
        const ClipMuscleConstant* muscle = clip ? clip->GetMuscleClip() : nullptr;
        if (muscle == nullptr || muscle->m_Clip.Get() == nullptr)
            continue;
        takesPart[i] = true;
        // The flag gathers over all clips. Slots 7 to 13 are those that ClipCompiler.cpp fills
        // from the root transform's position and rotation.
        for (int k = 0; k <= 13; ++k)
            maps->hasRootOrMotionCurves |= muscle->m_IndexArray[k] != -1;
        if (!clip->m_ClipBindingConstant.pptrCurveMapping.empty())
            maps->maps[i].pptrCurveMapping = clip->m_ClipBindingConstant.pptrCurveMapping.data();
        const Clip& c = *muscle->m_Clip;
        const uint32_t firstConstant = FirstConstantCurve(c);
        uint32_t cursor = 0;
        for (const GenericBinding& b : clip->m_ClipBindingConstant.genericBindings)
        {
            WorkingEntry& e = set.FindOrInsert(b);
            const int n = BindingCurveCount(b);
            // The binding's first curve decides for the whole binding, which works because the
            // clip compiler never splits a group between streamed and constant curves.
            if (cursor < firstConstant || !IsTransformBinding(b))
                e.state = 3;
            else if (e.state != 3)
            {
                float v[4] = {};
                for (int j = 0; j < n; ++j)
                {
                    // Turns a clip-wide curve number into a position among the constants: with
                    // firstConstant 8, cursor 10 and j 1 it is 3. A position past the end reads as
                    // 0.
                    const uint32_t at = cursor + uint32_t(j) - firstConstant;
                    v[j] = at < c.m_ConstantClip.data.count ? c.m_ConstantClip.data[at] : 0.0f;
                }
                // The first clip that has the binding supplies the reference values and later ones
                // are compared with it: 1.0 against 1.0005 differs by more than 1e-6 and makes the
                // binding animated. Clips that lack the binding don't affect it.
                if (e.state == 0)
                {
                    e.state = 2;
                    std::memcpy(e.values, v, sizeof(v));
                }
                else
                    for (int j = 0; j < n; ++j)
                        if (std::fabs(v[j] - e.values[j]) > 1e-6f)
                            e.state = 3;
            }
            cursor += uint32_t(n);
        }
    }

    std::vector<WorkingEntry>& entries = set.Entries();
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorts indices instead of entries, because the hash slots refer to entry positions and
    // set.Find is needed again below.
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return Before(entries[x], entries[y]); });

    ClipBindingSet* result = new (a.Allocate(sizeof(ClipBindingSet), 8)) ClipBindingSet();
    // Indexed directly by BindingKind, whose largest value is 10.
    int32_t counts[11] = {};
    std::vector<GenericBinding> floats, pptrs;
    std::vector<TransformBindingEntry> transforms;
    std::vector<float> constants;
    int64_t animatedTransforms = 0;
    for (size_t i : order)
    {
        WorkingEntry& e = entries[i];
        const GenericBinding& b = e.binding;
        if (IsTransformBinding(b))
        {
            switch (b.attribute)
            {
            case kBindTransformPosition:
                e.kind = kBindingKindPosition;
                break;
            case kBindTransformRotation:
            case kBindTransformEuler:
                e.kind = kBindingKindRotation;
                break;
            case kBindTransformScale:
                e.kind = kBindingKindScale;
                break;
            default:
                e.kind = kBindingKindNone;
                break;
            }
            // Transforms without a slot are listed too. The constants are packed without an index
            // of their own, so a reader starts at animatedTransformCount and takes
            // BindingCurveCount values per entry.
            transforms.push_back({b.path, int32_t(b.attribute)});
            if (e.state != 3)
                for (int j = 0; j < BindingCurveCount(b); ++j)
                    constants.push_back(e.values[j]);
            else
                animatedTransforms = int64_t(transforms.size());
        }
        else if (b.isPPtrCurve)
        {
            e.kind = kBindingKindPPtr;
            pptrs.push_back(b);
        }
        else if (b.typeID == kClassID_Animator && b.customType == 8)
            e.kind = kBindingKindNone;
        else
        {
            e.kind = kBindingKindFloat;
            floats.push_back(b);
        }
        // Floats and object references are pushed in the same step that advances their counter, so
        // the index is also the position in floatBindings or pptrBindings.
        e.index = e.kind == kBindingKindNone ? -1 : counts[e.kind]++;
    }

    // Per-clip maps.
    for (uint32_t i = 0; i < clipCount; ++i)
    {
        if (!takesPart[i])
            continue;
        ClipBindingMap& map = maps->maps[i];
        // The maps are sized by the slots of the whole set, not by the clip; -1 marks a slot the
        // clip has no curve for.
        map.positionMap = NewMap(a, counts[kBindingKindPosition], -1);
        map.quaternionMap = NewMap(a, counts[kBindingKindRotation], -1);
        map.eulerMap = NewMap(a, counts[kBindingKindRotation], -1);
        map.rotationOrderMap = NewMap(a, counts[kBindingKindRotation], 0);
        map.scaleMap = NewMap(a, counts[kBindingKindScale], -1);
        map.floatMap = NewMap(a, counts[kBindingKindFloat], -1);
        map.pptrMap = NewMap(a, counts[kBindingKindPPtr], -1);
        AnimationClip* clip = clips[i];
        const ClipMuscleConstant* muscle = clip->GetMuscleClip();
        int32_t cursor = 0, coverage = 0;
        for (const GenericBinding& b : clip->m_ClipBindingConstant.genericBindings)
        {
            const WorkingEntry* e = set.Find(b);
            const int n = BindingCurveCount(b);
            if (e != nullptr && e->index >= 0)
            {
                switch (e->kind)
                {
                case kBindingKindPosition:
                    map.positionMap[e->index] = int16_t(cursor);
                    break;
                case kBindingKindScale:
                    map.scaleMap[e->index] = int16_t(cursor);
                    break;
                case kBindingKindFloat:
                    map.floatMap[e->index] = int16_t(cursor);
                    break;
                case kBindingKindPPtr:
                    map.pptrMap[e->index] = int16_t(cursor);
                    break;
                case kBindingKindRotation:
                    // Both rotation forms share one slot number but have separate maps, so the one
                    // that isn't -1 tells which form the clip supplies. The order comes from the
                    // clip's own binding: customType 14 gives 4.
                    if (b.attribute == kBindTransformEuler)
                    {
                        map.eulerMap[e->index] = int16_t(cursor);
                        map.rotationOrderMap[e->index] = int16_t(b.customType - 10);
                    }
                    else
                        map.quaternionMap[e->index] = int16_t(cursor);
                    break;
                default:
                    break;
                }
            }
            cursor += n;
            // Coverage ends after the last animated binding. An animated position, a float and
            // then a constant scale move the cursor to 3, 4 and 7 and leave coverage at 4, so the
            // scale curves need no evaluation.
            if (e != nullptr && e->state == 3)
                coverage = cursor;
        }
        int32_t largestIndex = -1;
        for (int32_t v : muscle->m_IndexArray)
            largestIndex = std::max(largestIndex, v);
        // Curves named by the index array must be covered even when constant: if its largest entry
        // is 6, a coverage of 4 is raised to 7.
        map.curveCount = std::max(coverage, largestIndex + 1);
    }

    // Value layout: floats, object references, transforms.
    std::vector<ValueConstant> layout;
    for (size_t i = 0; i < floats.size(); ++i)
        layout.push_back({floats[i].attribute, 1, uint32_t(i)});
    for (size_t i = 0; i < pptrs.size(); ++i)
        layout.push_back({pptrs[i].attribute, 3, uint32_t(i)});
    for (size_t i : order)
    {
        const WorkingEntry& e = entries[i];
        if (!IsTransformBinding(e.binding))
            continue;
        ValueConstant v;
        v.m_ID = e.binding.path;
        if (e.kind == kBindingKindNone)
        {
            v.m_Type = 1;
            v.m_Index = uint32_t(layout.size());
        }
        else
        {
            v.m_Type = uint32_t(e.kind);
            v.m_Index = uint32_t(e.index);
        }
        layout.push_back(v);
    }
    ValueArrayConstant* valueLayout = new (a.Allocate(sizeof(ValueArrayConstant), 8)) ValueArrayConstant();
    if (!layout.empty())
    {
        ValueConstant* p = static_cast<ValueConstant*>(a.Allocate(sizeof(ValueConstant) * layout.size(), 4));
        std::memcpy(p, layout.data(), sizeof(ValueConstant) * layout.size());
        valueLayout->m_ValueArray.data.Set(p);
        valueLayout->m_ValueArray.count = uint32_t(layout.size());
    }
    maps->valueLayout = valueLayout;
    // The first layout entry with this ID wins; without one the index keeps its default of -1.
    const uint32_t gravity = GetConstantId(kConstantIdGravityWeight);
    for (const ValueConstant& v : layout)
        if (v.m_ID == gravity)
        {
            maps->gravityWeightIndex = int32_t(v.m_Index);
            break;
        }

    result->floatBindingCount = int64_t(floats.size());
    result->floatBindings = CopyOut(a, floats);
    result->pptrBindingCount = int64_t(pptrs.size());
    result->pptrBindings = CopyOut(a, pptrs);
    result->animatedTransformCount = animatedTransforms;
    result->transformBindingCount = int64_t(transforms.size());
    result->transformBindings = CopyOut(a, transforms);
    result->constantValueCount = int64_t(constants.size());
    result->constantValues = CopyOut(a, constants);
    result->maps = maps;
    result->positionCount = counts[kBindingKindPosition];
    result->rotationCount = counts[kBindingKindRotation];
    result->scaleCount = counts[kBindingKindScale];
    return result;
}

// A reference that resolves to null still takes its place in the list, so map positions follow the
// reference order.
ClipBindingSet* CreateClipBindingSetFromReferences(const dynamic_array<PPtr<AnimationClip>>& clips, Allocator& a)
{
    std::vector<AnimationClip*> resolved;
    for (const PPtr<AnimationClip>& ref : clips)
        resolved.push_back(ref);
    return CreateClipBindingSet(resolved.data(), uint32_t(resolved.size()), a);
}

// The clips and the object tables that the maps point to are borrowed and remain untouched.
void DestroyClipBindingSet(ClipBindingSet* set, Allocator& a)
{
    if (set == nullptr)
        return;
    a.Deallocate(set->floatBindings);
    a.Deallocate(set->pptrBindings);
    a.Deallocate(set->transformBindings);
    a.Deallocate(set->constantValues);
    DestroyClipSet(set->maps, a);
    a.Deallocate(set);
}

ClipSet* CreateClipSet(uint32_t clipCount, Allocator& a)
{
    ClipSet* set = new (a.Allocate(sizeof(ClipSet), 8)) ClipSet();
    set->clipCount = clipCount;
    if (clipCount != 0)
    {
        set->maps = static_cast<ClipBindingMap*>(a.Allocate(sizeof(ClipBindingMap) * clipCount, 8));
        // Construction sets the map pointers to null, which DestroyClipSet needs for entries that
        // were never filled.
        for (uint32_t i = 0; i < clipCount; ++i)
            new (set->maps + i) ClipBindingMap();
    }
    return set;
}

void DestroyClipSet(ClipSet* set, Allocator& a)
{
    if (set == nullptr)
        return;
    for (uint32_t i = 0; i < set->clipCount; ++i)
    {
        ClipBindingMap& m = set->maps[i];
        for (int16_t* p :
             {m.positionMap, m.quaternionMap, m.eulerMap, m.rotationOrderMap, m.scaleMap, m.floatMap, m.pptrMap})
            if (p != nullptr)
                a.Deallocate(p);
    }
    if (set->maps != nullptr)
        a.Deallocate(set->maps);
    DestroyValueArrayConstant(set->valueLayout, a);
    a.Deallocate(set);
}

ClipValueSlots ClipValueSlotsOf(const ClipBindingMap& map)
{
    ClipValueSlots slots;
    slots.positions = map.positionMap;
    slots.quaternions = map.quaternionMap;
    slots.eulers = map.eulerMap;
    slots.rotationOrders = map.rotationOrderMap;
    slots.scales = map.scaleMap;
    slots.floats = map.floatMap;
    slots.ints = map.pptrMap;
    if (map.clip != nullptr)
    {
        const dynamic_array<PPtr<Object>>& objects = map.clip->m_ClipBindingConstant.pptrCurveMapping;
        // An empty table leaves the object fields of the slots at their defaults.
        if (!objects.empty())
        {
            slots.objectReferences = objects.data();
            slots.objectReferenceCount = uint32_t(objects.size());
            slots.objectReferenceStride = sizeof(PPtr<Object>);
        }
    }
    return slots;
}
