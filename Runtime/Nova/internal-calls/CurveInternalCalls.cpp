// Native side of the curve and gradient blocks that their managed objects
// own, and of the required-component table.

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingExceptions.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/internal-calls/InternalCallRegistrations.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/core/curves/AnimationCurve.h"
#include "engine/core/curves/Gradient.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/TypeRegistry.h"

namespace
{
using Curve = AnimationCurveTpl<float>;

// Gives managed curve and gradient objects a native block each, and separately records which
// components need which others. Init allocates and constructs the block and stores its address in
// the managed object, Evaluate reads it back, and Cleanup takes the address out, destroys the
// block and frees it. Init therefore comes before Evaluate, and the memory label used to allocate
// must be the one used to free. ApplyRequiredComponentTable is independent of those blocks and
// works on the type registry.
void AnimationCurve_Init(ScriptingObjectPtr self, ScriptingArrayPtr keys)
{
    if (self == nullptr)
        RaiseNullReferenceException("%s", "");
    // Raw memory from the labelled allocator, with the object constructed in place on the next
    // line. Plain delete would not match this, so AnimationCurve_Cleanup runs the destructor by
    // hand and frees under the same label.
    void* memory = AllocateWithLabel(sizeof(Curve), alignof(Curve), kMemAnimation, 0, __FILE__, __LINE__);
    Curve* curve = new (memory) Curve(kMemAnimation);
    const int64_t count = ScriptingArrayGetLength(keys);
    // With no keys the curve stays as its constructor left it, and it is still stored, so the
    // object counts as initialised.
    if (count > 0)
    {
        // The managed elements are read directly as native Keyframe values, so both sides must
        // agree on the struct's size and field layout.
        const auto* first = static_cast<const Keyframe*>(ScriptingArrayElementAddress(keys, 0, sizeof(Keyframe)));
        // Sorting works on a copy, which leaves the caller's managed array in the order it was
        // passed.
        std::vector<Keyframe> sorted(first, first + count);
        // A stable sort keeps keys with equal times in their given order. Times 2, 0, 2 become 0,
        // 2, 2, with the first of the two keys at time 2 still ahead of the other.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
        curve->Assign(sorted.data(), sorted.data() + sorted.size());
        // Follows the assignment, so nothing cached before the new keys went in is used by a later
        // Evaluate.
        curve->InvalidateCaches();
    }
    SetHandleNativePtr(self, curve);
}

float AnimationCurve_Evaluate(ScriptingObjectPtr self, float time)
{
    Curve* curve = GetHandleNativePtr<Curve>(self);
    // Null means the object was never initialised or has already been cleaned up.
    if (curve == nullptr)
        RaiseNullReferenceException("GetRef");
    return curve->Evaluate(time);
}

// The field goes back to 0, so a second clean-up or a later call finds no
// block instead of a freed one.
void AnimationCurve_Cleanup(ScriptingObjectPtr self)
{
    if (Curve* curve = TakeHandleNativePtr<Curve>(self))
    {
        // Undoes Init in reverse: the curve releases what it holds while its memory is still
        // valid, then the block itself is returned.
        curve->~Curve();
        FreeWithLabel(curve, kMemAnimation);
    }
}

void Gradient_Init(ScriptingObjectPtr self)
{
    // Tested before allocating, because a block made for a null object would have nowhere to be
    // stored and could not be freed.
    if (self == nullptr)
        RaiseNullReferenceException("%s", "");
    // The gradient uses a different label from the curve, and Gradient_Cleanup has to name this
    // same one.
    void* memory = AllocateWithLabel(sizeof(Gradient), alignof(Gradient), kMemScriptManager, 0, __FILE__, __LINE__);
    SetHandleNativePtr(self, new (memory) Gradient());
}

void Gradient_Cleanup(ScriptingObjectPtr self)
{
    if (Gradient* gradient = TakeHandleNativePtr<Gradient>(self))
    {
        gradient->~Gradient();
        FreeWithLabel(gradient, kMemScriptManager);
    }
}

// Component class, then the class it needs beside it. Rows whose classes are
// not both in this program are skipped.
const char* const kRequiredComponents[][2] = {
    {"Camera", "Transform"},
    {"FlareLayer", "Camera"},
    {"GUILayer", "Camera"},
    {"MeshFilter", "Transform"},
    {"Renderer", "Transform"},
    {"MeshRenderer", "Transform"},
    {"Light", "Transform"},
    {"SpriteRenderer", "Transform"},
    {"SpriteRenderer", "Transform"},
    {"ParticleSystem", "Transform"},
    {"ParticleSystemRenderer", "Transform"},
    {"ParticleSystemRenderer", "Transform"},
    {"Rigidbody", "Transform"},
    {"TextMesh", "Transform"},
    {"TextMesh", "MeshRenderer"},
    {"AudioListener", "Transform"},
    {"AudioSource", "Transform"},
    {"Rigidbody2D", "Transform"},
    {"Collider2D", "Transform"},
    {"BoxCollider2D", "Transform"},
    {"Canvas", "RectTransform"},
};
} // namespace

// Resolves both names of a row in the type registry and records the pair. The result counts rows,
// not distinct pairs: the table has 21 rows, two of them repeats, so a program with all the
// classes gets 21 for 19 different pairs.
int ApplyRequiredComponentTable()
{
    int applied = 0;
    for (const auto& row : kRequiredComponents)
    {
        const TypeRecord* component = TypeRegistry::FindByName(row[0], false);
        const TypeRecord* required = TypeRegistry::FindByName(row[1], false);
        // One missing side drops the row. If FlareLayer alone were absent, its row would be passed
        // over and the result would be 20.
        if (component == nullptr || required == nullptr)
            continue;
        RegisterRequiredComponent(component, required);
        ++applied;
    }
    return applied;
}

// Makes the functions above callable from managed code. Their signatures are lost in the cast, so
// a changed parameter, such as Evaluate's float time, needs the same change in the managed
// declaration.
void RegisterCurveInternalCalls()
{
    RegisterInternalCall("OrvexEngine.AnimationCurve::Init", reinterpret_cast<const void*>(&AnimationCurve_Init));
    RegisterInternalCall("OrvexEngine.AnimationCurve::Evaluate",
                         reinterpret_cast<const void*>(&AnimationCurve_Evaluate));
    RegisterInternalCall("OrvexEngine.AnimationCurve::Cleanup", reinterpret_cast<const void*>(&AnimationCurve_Cleanup));
    RegisterInternalCall("OrvexEngine.Gradient::Init", reinterpret_cast<const void*>(&Gradient_Init));
    RegisterInternalCall("OrvexEngine.Gradient::Cleanup", reinterpret_cast<const void*>(&Gradient_Cleanup));
}
