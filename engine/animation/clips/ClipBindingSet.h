#pragma once
// The union of the curve bindings of a list of clips: every distinct binding
// gets a slot of its kind (float, object reference, position, rotation,
// scale) and every clip maps those slots to its own curve indices. Transform
// bindings whose curves are constant, with the same values, in every clip that
// has them come after the animated ones with their values, so they can be
// applied once instead of evaluated.
#include <cstdint>

#include "engine/animation/clips/ClipMuscleConstant.h"
#include "engine/animation/clips/GenericBinding.h"
#include "engine/animation/memory/AnivexAllocator.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/objects/persistence/PPtr.h"

class AnimationClip;

enum BindingKind : int32_t
{
    kBindingKindFloat = 1,
    kBindingKindPPtr = 3,
    kBindingKindPosition = 6,
    kBindingKindRotation = 7,
    kBindingKindScale = 8,
    kBindingKindNone = 10,
};

struct TransformBindingEntry
{
    uint32_t path;
    int32_t attribute;
};

struct ClipBindingMap
{
    AnimationClip* clip = nullptr;
    int32_t curveCount = 0;
    int16_t* positionMap = nullptr;
    int16_t* quaternionMap = nullptr;
    int16_t* eulerMap = nullptr;
    int16_t* rotationOrderMap = nullptr;
    int16_t* scaleMap = nullptr;
    int16_t* floatMap = nullptr;
    int16_t* pptrMap = nullptr;
    const PPtr<Object>* pptrCurveMapping = nullptr;
};

// A controller's clips with their value slot maps (its clip set): the
// layout of every value some clip binds (owned), the slot of the
// "GravityWeight" float (-1 none), the byte stride of a clip's
// object-reference table, and whether some clip has motion or root curves.
struct ClipBindingMaps
{
    uint32_t clipCount = 0;
    ClipBindingMap* maps = nullptr;
    ValueArrayConstant* valueLayout = nullptr;
    int32_t gravityWeightIndex = -1;
    int32_t objectReferenceStride = 0;
    bool hasRootOrMotionCurves = false;
};
using ClipSet = ClipBindingMaps;

// A set of `clipCount` zeroed entries, no layout, no gravity weight slot.
ClipSet* CreateClipSet(uint32_t clipCount, anivex::memory::Allocator& allocator);
// Each entry's seven maps, the entries, the layout and the set; null does
// nothing.
void DestroyClipSet(ClipSet* set, anivex::memory::Allocator& allocator);

struct ClipBindingSet
{
    int64_t floatBindingCount = 0;
    GenericBinding* floatBindings = nullptr;
    int64_t pptrBindingCount = 0;
    GenericBinding* pptrBindings = nullptr;
    int64_t animatedTransformCount = 0;
    int64_t transformBindingCount = 0;
    TransformBindingEntry* transformBindings = nullptr;
    int64_t constantValueCount = 0;
    float* constantValues = nullptr;
    ClipBindingMaps* maps = nullptr;
    // Slot counts of the kinds that the maps index.
    int32_t positionCount = 0, rotationCount = 0, scaleCount = 0;
};

ClipBindingSet* CreateClipBindingSet(AnimationClip* const* clips, uint32_t clipCount,
                                     anivex::memory::Allocator& allocator);
ClipBindingSet* CreateClipBindingSetFromReferences(const dynamic_array<PPtr<AnimationClip>>& clips,
                                                   anivex::memory::Allocator& allocator);
void DestroyClipBindingSet(ClipBindingSet* set, anivex::memory::Allocator& allocator);

// The value slots a clip's map gives the clip value readers, with the
// clip's object table as it stands (the map's copy of the table pointer
// would not follow a table the clip has grown since).
struct ClipValueSlots;
ClipValueSlots ClipValueSlotsOf(const ClipBindingMap& map);
