/*
 * Turns a set of clip bindings into arrays indexed by slot, and moves values between those arrays,
 * the scene's transforms and script fields. Paths are compared as CRC-32 hashes extended while the
 * hierarchy is walked down, so no path string is built. Slots are counted per kind (position,
 * rotation, scale) in binding order, and creating the values, assigning skeleton indices and
 * capturing defaults must count alike. For an avatar, the indices have to be assigned before the
 * defaults are captured. Destroy events clear the entries of a dying object in place, which keeps
 * slot numbers valid.
 */
#include "engine/animation/animator/AnimatorBindings.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Nova/NovaBehaviour.h"
#include "engine/animation/clips/GenericBinding.h"
#include "engine/animation/skeleton/Skeleton.h"
#include "engine/core/hash/Crc32.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"

namespace
{
constexpr float kRadiansToDegrees = 57.2957764f;
// Absolute and per component: 1.000005 against 1 counts as equal, 1.0001 as changed. Euler angles
// are compared in degrees with the same figure.
constexpr float kConstantTolerance = 1e-05f;

// How many consecutive constant values a binding of this attribute takes up. Position, rotation,
// position is 3 + 4 + 3, so the third binding starts at value 7. An attribute outside the
// transform kinds counts as one value.
int32_t FloatsOfAttribute(int32_t attribute)
{
    switch (attribute)
    {
    case kBindTransformPosition:
    case kBindTransformScale:
    case kBindTransformEuler:
        return 3;
    case kBindTransformRotation:
        return 4;
    default:
        return 1;
    }
}

// Reads the c floats of a transform value for the attribute; false for an
// attribute that names no transform value.
bool TransformValue(int32_t attribute, const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale,
                    float out[4])
{
    switch (attribute)
    {
    case kBindTransformPosition:
        out[0] = position.x, out[1] = position.y, out[2] = position.z;
        return true;
    case kBindTransformRotation:
        out[0] = rotation.x, out[1] = rotation.y, out[2] = rotation.z, out[3] = rotation.w;
        return true;
    case kBindTransformScale:
        out[0] = scale.x, out[1] = scale.y, out[2] = scale.z;
        return true;
    case kBindTransformEuler:
    {
        // Scaled from radians to degrees before it is compared with a clip's constants; the
        // rotation order is fixed to ZXY.
        const Vector3f e = QuaternionToEuler(rotation, kOrderZXY) * kRadiansToDegrees;
        out[0] = e.x, out[1] = e.y, out[2] = e.z;
        return true;
    }
    default:
        return false;
    }
}

// Resolves the field through the behaviour's present managed instance on every call, so no address
// is kept between accesses. Null stands for every way of not being bound: another kind, no object,
// a negative offset, an object that is no behaviour, or a behaviour without an instance.
uint8_t* ScriptFieldAddress(const BoundProperty& property)
{
    if (property.kind != kBoundPropertyScriptField || property.object == nullptr || property.offset < 0)
        return nullptr;
    NovaBehaviour* behaviour = dynamic_object_cast<NovaBehaviour>(property.object);
    ScriptingObjectPtr instance = behaviour ? behaviour->GetInstance() : nullptr;
    return instance ? reinterpret_cast<uint8_t*>(instance) + property.offset : nullptr;
}
} // namespace

// The state is the CRC before its final complement, so it can be carried on from a parent to each
// child. "Hips" below the root hashes just "Hips"; "Spine" below that adds "/Spine", and the
// complement of the result is the CRC-32 of "Hips/Spine".
uint32_t ContinuePathHashState(uint32_t parentState, const char* name)
{
    uint32_t state = parentState;
    if (state != kRootPathHashState)
        state = Crc32Update(state, "/", 1);
    return Crc32Update(state, name, std::strlen(name));
}

namespace
{
const char* TransformName(const Transform& t)
{
    return t.GetGameObjectPtr() ? t.GetGameObject().GetName() : "";
}

// Nodes below `node` matched through the children of `candidate`, whose
// path state is `state`; the i-th match is looked for from child i on.
int32_t CountHierarchicalMatches(const Skeleton& skeleton, int32_t node, Transform& candidate, uint32_t state)
{
    int32_t count = 0;
    int32_t matched = 0;
    const size_t children = candidate.GetChildrenCount();
    // The test for zero children also keeps the modulo below from dividing by zero.
    for (uint32_t j = 0; j < skeleton.m_Count && children != 0; ++j)
    {
        if (skeleton.m_Node[j].m_ParentId != node)
            continue;
        for (size_t k = 0; k < children; ++k)
        {
            // Starts at the number of matches so far, which hits at the first try when children
            // and skeleton nodes come in the same order. With 4 children and 2 matches the order
            // tried is 2, 3, 0, 1, so children in another order are still found.
            Transform& child = candidate.GetChild((size_t(matched) + k) % children);
            const uint32_t childState = ContinuePathHashState(state, TransformName(child));
            // The skeleton stores finished hashes, so the state is complemented for the comparison
            // alone; the recursion needs it as it is.
            if (~childState == skeleton.m_ID[j])
            {
                ++matched;
                // Recursion follows matched nodes only: when a node finds no child, nothing below
                // that node is counted, even if names further down would fit.
                count += 1 + CountHierarchicalMatches(skeleton, int32_t(j), child, childState);
                break;
            }
        }
    }
    return count;
}

// Scores pairs of a direct child and a node, not distinct children: two children of the same name
// and one node with that hash give 2. Deeper descendants are not looked at.
int32_t CountFlatMatches(const Skeleton& skeleton, Transform& candidate)
{
    int32_t count = 0;
    for (size_t c = 0; c < candidate.GetChildrenCount(); ++c)
    {
        const char* name = TransformName(candidate.GetChild(c));
        const uint32_t id = ComputeCrc32(name, std::strlen(name));
        for (uint32_t j = 0; j < skeleton.m_Count; ++j)
            if (skeleton.m_ID[j] == id)
                ++count;
    }
    return count;
}

// Parents come before their children, which FindAvatarRootTransform relies on: on equal scores the
// earlier transform wins, and whatever lies below a candidate sits behind it in the list.
void CollectDepthFirst(Transform& t, std::vector<Transform*>& out)
{
    out.push_back(&t);
    for (size_t i = 0; i < t.GetChildrenCount(); ++i)
        CollectDepthFirst(t.GetChild(i), out);
}
} // namespace

Transform& FindAvatarRootTransform(Transform& start, const Skeleton& skeleton, bool hierarchy)
{
    if (skeleton.m_Count == 0)
        return start;
    std::vector<Transform*> candidates;
    CollectDepthFirst(start, candidates);
    Transform* best = nullptr;
    int32_t bestCount = 0;
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        // Node 0 stands for the candidate itself and is not compared. Matching starts with its
        // children, from a fresh root state, so paths are relative to the candidate.
        const int32_t count = hierarchy ? CountHierarchicalMatches(skeleton, 0, *candidates[i], kRootPathHashState)
                                        : CountFlatMatches(skeleton, *candidates[i]);
        if (count > bestCount)
        {
            best = candidates[i];
            bestCount = count;
        }
        // A later candidate has fewer transforms below it than there are candidates left. With 10
        // candidates and i = 3, a best score of 6 ends the search, as candidate 4 has at most 5
        // transforms below it.
        if (size_t(bestCount) >= candidates.size() - i - 1)
            break;
    }
    return best != nullptr ? *best : start;
}

// Scans linearly and returns the lowest index if a hash is repeated. The same index selects the
// node's entry in the default pose and in the per-node binding ordinals.
int32_t FindSkeletonNode(const AvatarBindingData* avatar, uint32_t hash)
{
    if (avatar == nullptr || avatar->skeletonNodeIDs == nullptr)
        return -1;
    for (uint32_t i = 0; i < avatar->skeletonNodeCount; ++i)
        if (avatar->skeletonNodeIDs[i] == hash)
            return int32_t(i);
    return -1;
}

void CollectHierarchyBindings(Transform& transform, uint32_t hashState, dynamic_array<HierarchyBinding>& out,
                              const AvatarBindingData* avatar, int32_t mode)
{
    HierarchyBinding binding;
    binding.pathHash = ~hashState;
    binding.transform = &transform;
    // What skeletonIndex means depends on the mode: an index into the skeleton's nodes when
    // binding through the hierarchy, otherwise an index into the avatar's path ids. The two must
    // not be mixed; AssignSkeletonBindingIndices reads it in hierarchy mode only.
    if (mode == kBindThroughHierarchy)
        binding.skeletonIndex = FindSkeletonNode(avatar, binding.pathHash);
    else if (avatar != nullptr)
        for (uint32_t i = 0; i < avatar->pathIDCount && avatar->pathIDs; ++i)
            if (avatar->pathIDs[i] == binding.pathHash)
            {
                binding.skeletonIndex = int32_t(i);
                break;
            }
    out.push_back(binding);
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform& child = transform.GetChild(i);
        const char* name = child.GetGameObjectPtr() ? child.GetGameObject().GetName() : "";
        CollectHierarchyBindings(child, ContinuePathHashState(hashState, name), out, avatar, mode);
    }
}

// Makes one block of value slots for the first `kept` transform bindings. Position, rotation,
// position, scale with kept = 3 gives 2 positions, 1 rotation and no scale. The result has to go
// back through DestroyEvaluationValues with the same allocator.
EvaluationValues* CreateEvaluationValues(const ClipBindingSet& set, int64_t kept, const AvatarBindingData* avatar,
                                         anivex::memory::Allocator& allocator)
{
    // Slots of each transform kind are handed out in binding order, so the
    // bindings left out (the constant tail) are the last slots of their kinds.
    int32_t positions = 0, rotations = 0, scales = 0;
    for (int64_t i = 0; i < kept && i < set.transformBindingCount; ++i)
        switch (set.transformBindings[i].attribute)
        {
        case kBindTransformPosition:
            ++positions;
            break;
        case kBindTransformRotation:
        case kBindTransformEuler:
            ++rotations;
            break;
        case kBindTransformScale:
            ++scales;
            break;
        default:
            break;
        }
    EvaluationValues* v =
        new (allocator.Allocate(sizeof(EvaluationValues), alignof(EvaluationValues))) EvaluationValues();
    // Neutral values that stand until CaptureDefaultValues replaces them; a slot without a
    // transform or pose entry keeps them. The set marks start at 1, as a default counts as a
    // value.
    v->values.positions.assign(size_t(positions), Vector3f(0, 0, 0));
    v->values.rotations.assign(size_t(rotations), Quaternionf(0, 0, 0, 1));
    v->values.scales.assign(size_t(scales), Vector3f(1, 1, 1));
    // The trim concerns transform bindings only, so every float binding gets a slot.
    v->values.floats.assign(size_t(set.floatBindingCount), 0.0f);
    v->values.positionSet.assign(size_t(positions), 1);
    v->values.rotationSet.assign(size_t(rotations), 1);
    v->values.scaleSet.assign(size_t(scales), 1);
    v->values.floatSet.assign(size_t(set.floatBindingCount), 1);
    // Borrowed from the set and not freed with the values, so the set's maps must outlive them.
    v->maps = set.maps;
    if (avatar != nullptr && avatar->skeletonNodeIDs != nullptr && avatar->skeletonNodeCount > 0)
    {
        v->skeletonCount = avatar->skeletonNodeCount;
        v->skeleton = static_cast<SkeletonNodeBindings*>(
            allocator.Allocate(sizeof(SkeletonNodeBindings) * v->skeletonCount, alignof(SkeletonNodeBindings)));
        for (uint32_t i = 0; i < v->skeletonCount; ++i)
            new (&v->skeleton[i]) SkeletonNodeBindings();
    }
    return v;
}

void DestroyEvaluationValues(EvaluationValues* values, anivex::memory::Allocator& allocator)
{
    if (values == nullptr)
        return;
    // The array pointer lives inside the object, so it is freed before the destructor runs. The
    // entries are plain integers and need no destructor calls.
    if (values->skeleton != nullptr)
        allocator.Deallocate(values->skeleton);
    values->~EvaluationValues();
    allocator.Deallocate(values);
}

// Records for each skeleton node which slot of each kind animates it. `count` should be the kept
// count given to CreateEvaluationValues; a larger one yields ordinals past the value arrays. The
// triples array must hold skeletonNodeCount entries.
void AssignSkeletonBindingIndices(const ClipBindingSet& set, const AvatarBindingData* avatar, int64_t count,
                                  const int32_t* hierarchyIndex, const dynamic_array<HierarchyBinding>& hierarchy,
                                  int32_t mode, SkeletonNodeBindings* triples)
{
    if (triples == nullptr)
        return;
    int32_t position = -1, rotation = -1, scale = -1;
    for (int64_t i = 0; i < count && i < set.transformBindingCount; ++i)
    {
        const TransformBindingEntry& b = set.transformBindings[i];
        int32_t* ordinal = nullptr;
        switch (b.attribute)
        {
        case kBindTransformPosition:
            ordinal = &position;
            break;
        case kBindTransformRotation:
        case kBindTransformEuler:
            ordinal = &rotation;
            break;
        case kBindTransformScale:
            ordinal = &scale;
            break;
        default:
            break;
        }
        if (ordinal == nullptr)
            continue;
        // Counted before the node is looked up: a binding that matches no node still owns its
        // slot. If the first of two position bindings has no node, the second must still get
        // ordinal 1.
        ++*ordinal;
        int32_t node = -1;
        if (mode == kBindThroughHierarchy)
        {
            const int32_t h = hierarchyIndex ? hierarchyIndex[i] : -1;
            if (h < 0 || size_t(h) >= hierarchy.size())
                continue;
            node = hierarchy[size_t(h)].skeletonIndex;
        }
        else
            node = FindSkeletonNode(avatar, b.path);
        if (node < 0 || avatar == nullptr || uint32_t(node) >= avatar->skeletonNodeCount)
            continue;
        // If two bindings of one kind reach the same node, the later ordinal replaces the earlier
        // one.
        SkeletonNodeBindings& t = triples[node];
        if (b.attribute == kBindTransformPosition)
            t.position = *ordinal;
        else if (b.attribute == kBindTransformScale)
            t.scale = *ordinal;
        else
            t.rotation = *ordinal;
    }
}

float GetBoundFloatValue(const BoundProperty& property)
{
    float v = 0;
    // Copied as bytes, so the field's address is never read through a float pointer and needs no
    // particular alignment.
    if (uint8_t* at = ScriptFieldAddress(property))
        std::memcpy(&v, at, sizeof v);
    return v;
}

int32_t GetBoundIntValue(const BoundProperty& property)
{
    int32_t v = 0;
    if (uint8_t* at = ScriptFieldAddress(property))
        std::memcpy(&v, at, sizeof v);
    return v;
}

// Writes nothing when the property is not bound or its instance is gone, so callers need no check
// of their own.
void SetBoundFloatValue(const BoundProperty& property, float value)
{
    if (uint8_t* at = ScriptFieldAddress(property))
        std::memcpy(at, &value, sizeof value);
}

void SetBoundIntValue(const BoundProperty& property, int32_t value)
{
    if (uint8_t* at = ScriptFieldAddress(property))
        std::memcpy(at, &value, sizeof value);
}

// Replaces the neutral start values with those of the scene, or of the avatar's default pose.
// Through the hierarchy the slots are found by counting entries of each kind; through the avatar
// they come from the ordinals that AssignSkeletonBindingIndices stored.
void CaptureDefaultValues(ControllerBindings& bindings, const AvatarBindingData* avatar, int32_t mode)
{
    EvaluationValues* ev = bindings.values;
    if (ev == nullptr)
        return;
    AnimatorPose& v = ev->values;
    if (mode == kBindThroughHierarchy)
    {
        size_t p = 0, r = 0, s = 0;
        for (const BoundTransform& b : bindings.transforms)
        {
            Transform* t = b.transform;
            switch (b.attribute)
            {
            case kBindTransformPosition:
                if (t && p < v.positions.size())
                    v.positions[p] = t->GetLocalPosition();
                // Advances even without a transform, since the slot exists all the same; otherwise
                // a missing transform would shift the later positions by one. Rotations and scales
                // follow the same rule.
                ++p;
                break;
            case kBindTransformRotation:
            case kBindTransformEuler:
                if (t && r < v.rotations.size())
                    v.rotations[r] = t->GetLocalRotation();
                ++r;
                break;
            case kBindTransformScale:
                if (t && s < v.scales.size())
                    v.scales[s] = t->GetLocalScale();
                ++s;
                break;
            default:
                break;
            }
        }
    }
    else if (avatar != nullptr && avatar->skeletonNodeIDs != nullptr && avatar->defaultPose != nullptr &&
             ev->skeleton != nullptr)
    {
        for (uint32_t n = 0; n < ev->skeletonCount && n < avatar->skeletonNodeCount; ++n)
        {
            const SkeletonNodeBindings& t = ev->skeleton[n];
            const AvatarPoseEntry& pose = avatar->defaultPose[n];
            // An ordinal of -1 means that nothing animates this part of the node, so there is no
            // slot to fill.
            if (t.position >= 0 && size_t(t.position) < v.positions.size())
                v.positions[size_t(t.position)] = pose.position;
            if (t.rotation >= 0 && size_t(t.rotation) < v.rotations.size())
                v.rotations[size_t(t.rotation)] = pose.rotation;
            if (t.scale >= 0 && size_t(t.scale) < v.scales.size())
                v.scales[size_t(t.scale)] = pose.scale;
        }
    }
    for (size_t i = 0; i < bindings.floats.size() && i < v.floats.size(); ++i)
        if (bindings.floats[i].type != kBoundValueNone)
            v.floats[i] = GetBoundFloat(bindings.floats[i]);
    // Integer values have no slots of their own in the pose yet: they are read
    // so that a future slot gets the scene's value, and kept nowhere else.
}

// The pose array must have room for as many entries as the table has nodes. Scale is left as it
// was, and so is the whole entry of a node whose transform is null.
void CaptureDefaultPose(HierarchyTable& table, AvatarPoseEntry* pose)
{
    if (pose == nullptr)
        return;
    for (size_t i = 0; i < table.nodes.size(); ++i)
        if (Transform* t = table.nodes[i])
        {
            pose[i].position = t->GetLocalPosition();
            pose[i].rotation = t->GetLocalRotation();
        }
}

// Walks the constant bindings behind the animated ones and returns one past the last that differs
// from the scene. With 4 animated bindings out of 7 and a difference at index 5 alone, the result
// is 6: binding 4 stays although it is equal, because only a tail can be cut off.
int64_t CountChangingConstantBindings(const ClipBindingSet& set, const dynamic_array<HierarchyBinding>& hierarchy,
                                      const int32_t* hierarchyIndex, const AvatarBindingData* avatar, int32_t mode)
{
    const int64_t s = set.animatedTransformCount;
    const int64_t m = set.transformBindingCount;
    int64_t result = s;
    int64_t cursor = 0;
    for (int64_t i = s; i < m; ++i)
    {
        const int32_t attribute = set.transformBindings[i].attribute;
        const int32_t c = FloatsOfAttribute(attribute);
        const int64_t at = cursor;
        // Moved on before any binding is skipped, so the constants read for the next binding stay
        // its own.
        cursor += c;
        float scene[4] = {};
        bool have = false;
        if (mode == kBindThroughHierarchy)
        {
            const int32_t h = hierarchyIndex ? hierarchyIndex[i] : -1;
            if (h >= 0 && size_t(h) < hierarchy.size() && hierarchy[size_t(h)].transform != nullptr)
            {
                const Transform& t = *hierarchy[size_t(h)].transform;
                have = TransformValue(attribute, t.GetLocalPosition(), t.GetLocalRotation(), t.GetLocalScale(), scene);
            }
        }
        else if (avatar != nullptr && avatar->defaultPose != nullptr)
        {
            const int32_t node = FindSkeletonNode(avatar, set.transformBindings[i].path);
            if (node >= 0)
            {
                const AvatarPoseEntry& p = avatar->defaultPose[node];
                have = TransformValue(attribute, p.position, p.rotation, p.scale, scene);
            }
        }
        // With no scene value to compare, the binding by itself gives no reason to lengthen the
        // kept range.
        if (!have)
            continue;
        if (at + c > set.constantValueCount)
        {
            // The stored tail is shorter than its bindings: keep everything
            // rather than compare against values that are not there.
            result = i + 1;
            continue;
        }
        // Written as a negated "within tolerance" so that a NaN on either side counts as a
        // difference and keeps the binding.
        for (int32_t k = 0; k < c; ++k)
            if (!(std::fabs(scene[k] - set.constantValues[at + k]) <= kConstantTolerance))
            {
                result = i + 1;
                break;
            }
    }
    return result;
}

// A transform may stand in both lists, or twice in one; the HasEvent test registers it once per
// table. The table's address is the key of the registration, so the table must not move while it
// is watched.
void WatchHierarchyTransforms(HierarchyTable& table)
{
    for (dynamic_array<Transform*>* list : {&table.nodes, &table.entries})
        for (Transform* t : *list)
            if (t != nullptr && !t->HasEvent(&OnHierarchyTransformDestroyed, &table))
                t->AddEvent(&OnHierarchyTransformDestroyed, &table);
}

// Has to run while the lists still hold the watched transforms and before the table goes, or a
// later destroy event would reach a dead table.
void UnwatchHierarchyTransforms(HierarchyTable& table)
{
    for (dynamic_array<Transform*>* list : {&table.nodes, &table.entries})
        for (Transform* t : *list)
            if (t != nullptr)
                t->RemoveEvent(&OnHierarchyTransformDestroyed, &table);
}

void OnHierarchyTransformDestroyed(void* table, Object* object, int32_t code)
{
    if (code != kObjectWillDestroyEvent)
        return;
    HierarchyTable& self = *static_cast<HierarchyTable*>(table);
    // Goes through both lists to the end, as the transform may appear more than once. Entries are
    // nulled, not removed, because CaptureDefaultPose pairs nodes and poses by index.
    for (dynamic_array<Transform*>* list : {&self.nodes, &self.entries})
        for (Transform*& t : *list)
            if (t == object)
                t = nullptr;
}

namespace
{
// Calls f once per entry, not once per object, so an object bound by several curves is visited
// several times.
template <class F> void ForEachBoundObject(ControllerBindings& bindings, F&& f)
{
    for (const BoundTransform& b : bindings.transforms)
        if (b.transform != nullptr)
            f(static_cast<Object*>(b.transform));
    for (dynamic_array<BoundValue>* list : {&bindings.floats, &bindings.objects})
        for (const BoundValue& v : *list)
            if (v.target != nullptr)
                f(v.target);
    for (const BoundProperty& p : bindings.ints)
        if (p.object != nullptr)
            f(p.object);
}
} // namespace

void WatchBoundObjects(ControllerBindings& bindings)
{
    ForEachBoundObject(bindings,
                       [&](Object* o)
                       {
                           // Keeps an object that several entries share from being registered more
                           // than once for these bindings.
                           if (!o->HasEvent(&OnBoundObjectDestroyed, &bindings))
                               o->AddEvent(&OnBoundObjectDestroyed, &bindings);
                       });
}

void UnwatchBoundObjects(ControllerBindings& bindings)
{
    ForEachBoundObject(bindings, [&](Object* o) { o->RemoveEvent(&OnBoundObjectDestroyed, &bindings); });
}

void OnBoundObjectDestroyed(void* bindings, Object* object, int32_t code)
{
    if (code != kObjectWillDestroyEvent)
        return;
    ControllerBindings& self = *static_cast<ControllerBindings*>(bindings);
    // A transform entry keeps its attribute: the write-back hands out values
    // by counting entries of each attribute, and a cleared attribute would
    // shift every later value of that kind onto the wrong transform.
    for (BoundTransform& b : self.transforms)
        if (b.transform == object)
            b.transform = nullptr;
    // Reset in place, not erased: a float's index here is its slot in the pose, as
    // CaptureDefaultValues uses it.
    for (dynamic_array<BoundValue>* list : {&self.floats, &self.objects})
        for (BoundValue& v : *list)
            if (v.target == object)
                v = BoundValue();
    for (BoundProperty& p : self.ints)
        if (p.object == object)
            p = BoundProperty();
}
