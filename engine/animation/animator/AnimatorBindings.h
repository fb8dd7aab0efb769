#pragma once
// What an animator keeps of its controller's curves once they are matched
// against its hierarchy: the transforms below its root with their path
// hashes, the bound transforms, script fields and integer properties, the
// default values captured from the scene, and the watches that make a binding
// inert when its object is destroyed. Matching runs once when the animator
// binds; evaluation then only indexes these arrays.
#include <cstdint>

#include "engine/animation/AnimationBindingCache.h"
#include "engine/animation/animator/AnimatorPose.h"
#include "engine/animation/clips/ClipBindingSet.h"
#include "engine/animation/memory/AnivexAllocator.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3f.h"

class Object;
class Transform;

// How bindings find their transforms: through the avatar's skeleton and
// default pose, or through the live transform hierarchy.
enum AnimatorBindingMode : int32_t
{
    kBindThroughAvatar = 0,
    kBindThroughHierarchy = 1,
};

// The running path-hash state of the root (its own hash, the complement, is 0).
constexpr uint32_t kRootPathHashState = 0xFFFFFFFFu;
// A child's state from its parent's: "/" first unless the parent is the root.
uint32_t ContinuePathHashState(uint32_t parentState, const char* name);

struct Skeleton;
// The transform an avatar skeleton's paths start from. Each of `start` and
// its descendants (depth first, parents before children) is scored by how
// many skeleton nodes it matches below it: with `hierarchy`, node by node
// through the children whose paths (relative to the candidate) hash to the
// nodes' ids, from the skeleton's root node down; otherwise the pairs of a
// direct child and a node whose id is the CRC-32 of the child's name. The
// first candidate of the highest score wins; `start` when nothing matches.
Transform& FindAvatarRootTransform(Transform& start, const Skeleton& skeleton, bool hierarchy);

// One transform of the hierarchy below an animator's root, parent first.
struct HierarchyBinding
{
    uint32_t pathHash = 0;
    Transform* transform = nullptr;
    int32_t skeletonIndex = -1;
};

// A transform of an avatar's default pose.
struct AvatarPoseEntry
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
};

// The parts of an avatar the binding helpers read: the skeleton's node path
// hashes (null: no skeleton), its default pose (one entry per node, or null)
// and the avatar's transform path ids.
struct AvatarBindingData
{
    const uint32_t* skeletonNodeIDs = nullptr;
    uint32_t skeletonNodeCount = 0;
    const AvatarPoseEntry* defaultPose = nullptr;
    const uint32_t* pathIDs = nullptr;
    uint32_t pathIDCount = 0;
};

// The skeleton node whose path hash is `hash`, or -1.
int32_t FindSkeletonNode(const AvatarBindingData* avatar, uint32_t hash);

// Per skeleton node, the ordinals of the transform bindings that animate its
// position, rotation and scale (-1: not animated).
struct SkeletonNodeBindings
{
    int32_t position = -1;
    int32_t rotation = -1;
    int32_t scale = -1;
};

// The values an animator's evaluation writes into, sized for the bindings
// kept after the constant trim; `values` holds the defaults.
struct EvaluationValues
{
    AnimatorPose values;
    SkeletonNodeBindings* skeleton = nullptr;
    uint32_t skeletonCount = 0;
    const ClipBindingMaps* maps = nullptr;
};

// A bound transform property: its attribute (1 position, 2 rotation, 3 scale,
// 4 Euler rotation) and the transform, null when none matched or it is gone.
struct BoundTransform
{
    int32_t attribute = 0;
    Transform* transform = nullptr;
};

// A bound float or integer property: kind 0 = not bound, 1 = a field of a
// script behaviour at `offset` in its managed instance.
enum BoundPropertyKind : int32_t
{
    kBoundPropertyNone = 0,
    kBoundPropertyScriptField = 1,
};
struct BoundProperty
{
    int32_t kind = kBoundPropertyNone;
    int32_t offset = -1;
    Object* object = nullptr;
};

struct ControllerBindings
{
    dynamic_array<BoundTransform> transforms{kMemAnimation};
    // Float and bool curves, resolved through the binding cache.
    dynamic_array<BoundValue> floats{kMemAnimation};
    // Object-reference curves, one per object-reference slot of the set.
    dynamic_array<BoundValue> objects{kMemAnimation};
    dynamic_array<BoundProperty> ints{kMemAnimation};
    EvaluationValues* values = nullptr;
};

// The transforms of an avatar's skeleton as bound to the scene.
struct HierarchyTable
{
    dynamic_array<Transform*> nodes{kMemAnimation};
    dynamic_array<Transform*> entries{kMemAnimation};
    dynamic_array<AvatarPoseEntry> pose{kMemAnimation};
};

// Appends the transform and, depth-first in child order, everything below it.
void CollectHierarchyBindings(Transform& transform, uint32_t hashState, dynamic_array<HierarchyBinding>& out,
                              const AvatarBindingData* avatar, int32_t mode);

EvaluationValues* CreateEvaluationValues(const ClipBindingSet& set, int64_t keptTransformBindings,
                                         const AvatarBindingData* avatar, anivex::memory::Allocator& allocator);
void DestroyEvaluationValues(EvaluationValues* values, anivex::memory::Allocator& allocator);

void AssignSkeletonBindingIndices(const ClipBindingSet& set, const AvatarBindingData* avatar, int64_t count,
                                  const int32_t* hierarchyIndex, const dynamic_array<HierarchyBinding>& hierarchy,
                                  int32_t mode, SkeletonNodeBindings* triples);

// The value a bound property holds now (0 when it is not bound or gone).
float GetBoundFloatValue(const BoundProperty& property);
int32_t GetBoundIntValue(const BoundProperty& property);
void SetBoundFloatValue(const BoundProperty& property, float value);
void SetBoundIntValue(const BoundProperty& property, int32_t value);

void CaptureDefaultValues(ControllerBindings& bindings, const AvatarBindingData* avatar, int32_t mode);
void CaptureDefaultPose(HierarchyTable& table, AvatarPoseEntry* pose);

// The number of transform bindings to keep: the constant ones from the result
// on hold what the scene (or the default pose) holds already, within 1e-05.
int64_t CountChangingConstantBindings(const ClipBindingSet& set, const dynamic_array<HierarchyBinding>& hierarchy,
                                      const int32_t* hierarchyIndex, const AvatarBindingData* avatar, int32_t mode);

void WatchHierarchyTransforms(HierarchyTable& table);
void UnwatchHierarchyTransforms(HierarchyTable& table);
void OnHierarchyTransformDestroyed(void* table, Object* object, int32_t code);
void WatchBoundObjects(ControllerBindings& bindings);
void UnwatchBoundObjects(ControllerBindings& bindings);
void OnBoundObjectDestroyed(void* bindings, Object* object, int32_t code);
