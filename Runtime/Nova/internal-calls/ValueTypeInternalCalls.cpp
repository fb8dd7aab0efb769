// Native side of the value-type helpers: quaternion conversions, the
// rectangle offset's native block, and sorting-layer values.

#include <cmath>
#include <cstring>

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingExceptions.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/classes/ScriptingTypes.h"
#include "Runtime/Nova/internal-calls/InternalCallRegistrations.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/strings/PropertyNameTable.h"
#include "engine/core/text/HtmlColor.h"
#include "engine/objects/TagManager.h"

namespace
{
// Builds a rotation from an angle in degrees and an axis of any length. For 90 degrees about (0,
// 2, 0) the half angle is about 0.785, s is 0.7071 / 2, and the result is about (0, 0.7071, 0,
// 0.7071).
void Quaternion_INTERNAL_CALL_AngleAxis(float angle, const Vector3f* axis, Quaternionf* out)
{
    const float length = std::sqrt(axis->x * axis->x + axis->y * axis->y + axis->z * axis->z);
    // An axis without a usable length, NaN included, gives the default quaternion and avoids the
    // division below.
    if (!(length > 1e-6f))
    {
        *out = Quaternionf();
        return;
    }
    // Degrees become radians, and the last factor halves them, because a quaternion holds the sine
    // and cosine of half the angle.
    const float half = angle / 360.0f * 2.0f * 3.1415927f * 0.5f;
    // Dividing by the length here normalises the axis as part of the same factor.
    const float s = std::sin(half) / length;
    *out = Quaternionf(axis->x * s, axis->y * s, axis->z * s, std::cos(half));
}

// Negates the vector part only. That conjugate equals the inverse for a unit quaternion, so the
// input is expected to be normalised; no division by the length takes place.
void Quaternion_INTERNAL_CALL_Inverse(const Quaternionf* q, Quaternionf* out)
{
    *out = Quaternionf(-q->x, -q->y, -q->z, q->w);
}

void Quaternion_INTERNAL_CALL_Internal_ToEulerRad(const Quaternionf* q, Vector3f* out)
{
    const float length = std::sqrt(q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w);
    // Stays at its default value when the input is too short to normalise, so the conversion still
    // receives a usable quaternion.
    Quaternionf unit;
    if (length >= 1e-5f)
        unit = Quaternionf(q->x / length, q->y / length, q->z / length, q->w / length);
    *out = QuaternionToEuler(unit, kOrderZXY);
}

// Uses the same axis order as the conversion to Euler angles above. The two have to agree, or
// angles taken from a rotation would not rebuild it.
void Quaternion_INTERNAL_CALL_Internal_FromEulerRad(const Vector3f* angles, Quaternionf* out)
{
    *out = EulerToQuaternion(*angles, kOrderZXY);
}

// The colour is written whether or not the text parsed.
bool ColorUtility_DoTryParseHtmlColor(ScriptingStringPtr text, ColorRGBA32* out)
{
    // The local owns the characters that the parser reads through the pointer.
    const CoreString utf8 = ScriptingStringToCoreString(&text);
    return ParseHtmlColorText(utf8.c_str(), *out);
}

// The id of a property name, written out and returned.
int32_t PropertyNameUtils_PropertyNameFromString_Injected(ScriptingStringPtr text, int32_t* out)
{
    const int32_t id = GetPropertyNameId(ScriptingStringToCoreString(&text).c_str());
    *out = id;
    return id;
}

// The four insets, in this order.
struct RectOffsetBlock
{
    int32_t left, right, top, bottom;
};

// Finds the native block behind a managed offset for the field accessors and the sums. It raises
// for a null object and also for one whose block is not set, as after Cleanup, so callers can use
// the pointer directly.
RectOffsetBlock* BlockOf(ScriptingObjectPtr self)
{
    if (self == nullptr)
        RaiseNullReferenceException("%s", "");
    RectOffsetBlock* block = GetHandleNativePtr<RectOffsetBlock>(self);
    if (block == nullptr)
        RaiseNullReferenceException("GetRef");
    return block;
}

// Gives the managed object its native block, which it holds until RectOffset_Cleanup takes it
// back. It has to run before any field is read or written, since BlockOf raises without a block.
void RectOffset_Init(ScriptingObjectPtr self)
{
    if (self == nullptr)
        RaiseNullReferenceException("%s", "");
    void* block =
        AllocateWithLabel(sizeof(RectOffsetBlock), alignof(RectOffsetBlock), kMemScriptManager, 0, __FILE__, __LINE__);
    // Fresh memory has no defined content; clearing it makes all four insets start at 0.
    std::memset(block, 0, sizeof(RectOffsetBlock));
    SetHandleNativePtr(self, block);
}

// The field goes back to 0, so a second clean-up or a later call finds no
// block instead of a freed one.
void RectOffset_Cleanup(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return;
    // The pointer is taken out of the object before the memory goes. The label has to be the one
    // used for the allocation in RectOffset_Init.
    if (void* block = TakeHandleNativePtr(self))
        FreeWithLabel(block, kMemScriptManager);
}

// Generates the getter and setter of one inset. The argument is both the member of RectOffsetBlock
// and the end of the function names, so a renamed member also changes the names to register.
#define ORVEX_OFFSET_FIELD(name)                                                                                       \
    int32_t RectOffset_get_##name(ScriptingObjectPtr self)                                                             \
    {                                                                                                                  \
        return BlockOf(self)->name;                                                                                    \
    }                                                                                                                  \
    void RectOffset_set_##name(ScriptingObjectPtr self, int32_t v)                                                     \
    {                                                                                                                  \
        BlockOf(self)->name = v;                                                                                       \
    }
ORVEX_OFFSET_FIELD(left)
ORVEX_OFFSET_FIELD(right)
ORVEX_OFFSET_FIELD(top)
ORVEX_OFFSET_FIELD(bottom)
#undef ORVEX_OFFSET_FIELD

int32_t RectOffset_get_horizontal(ScriptingObjectPtr self)
{
    const RectOffsetBlock* b = BlockOf(self);
    // Computed on each call from the current insets: left 3 and right 5 give 8. Nothing is stored,
    // so the setters have no total to update.
    return b->left + b->right;
}
int32_t RectOffset_get_vertical(ScriptingObjectPtr self)
{
    const RectOffsetBlock* b = BlockOf(self);
    return b->top + b->bottom;
}
// The order value of a sorting layer id (0 for the default layer and for
// unknown ids), which is what hits and renderers are ordered by.
int32_t SortingLayer_GetLayerValueFromID(int32_t id)
{
    return GetTagManager().GetSortingLayerValueFromID(id);
}
} // namespace

void RegisterValueTypeInternalCalls()
{
    RegisterInternalCall("OrvexEngine.SortingLayer::GetLayerValueFromID",
                         reinterpret_cast<const void*>(&SortingLayer_GetLayerValueFromID));
    RegisterInternalCall("OrvexEngine.Quaternion::INTERNAL_CALL_AngleAxis",
                         reinterpret_cast<const void*>(&Quaternion_INTERNAL_CALL_AngleAxis));
    RegisterInternalCall("OrvexEngine.Quaternion::INTERNAL_CALL_Inverse",
                         reinterpret_cast<const void*>(&Quaternion_INTERNAL_CALL_Inverse));
    RegisterInternalCall("OrvexEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad",
                         reinterpret_cast<const void*>(&Quaternion_INTERNAL_CALL_Internal_ToEulerRad));
    RegisterInternalCall("OrvexEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad",
                         reinterpret_cast<const void*>(&Quaternion_INTERNAL_CALL_Internal_FromEulerRad));
    RegisterInternalCall("OrvexEngine.PropertyNameUtils::PropertyNameFromString_Injected",
                         reinterpret_cast<const void*>(&PropertyNameUtils_PropertyNameFromString_Injected));
    RegisterInternalCall("OrvexEngine.ColorUtility::DoTryParseHtmlColor",
                         reinterpret_cast<const void*>(&ColorUtility_DoTryParseHtmlColor));
// Builds the managed name and the native function name from one argument. The accessors listed
// below come from ORVEX_OFFSET_FIELD, so a search for their full names finds no written
// definition.
#define ORVEX_OFFSET_CALL(name)                                                                                        \
    RegisterInternalCall("OrvexEngine.RectOffset::" #name, reinterpret_cast<const void*>(&RectOffset_##name))
    ORVEX_OFFSET_CALL(Init);
    ORVEX_OFFSET_CALL(Cleanup);
    ORVEX_OFFSET_CALL(get_left);
    ORVEX_OFFSET_CALL(set_left);
    ORVEX_OFFSET_CALL(get_right);
    ORVEX_OFFSET_CALL(set_right);
    ORVEX_OFFSET_CALL(get_top);
    ORVEX_OFFSET_CALL(set_top);
    ORVEX_OFFSET_CALL(get_bottom);
    ORVEX_OFFSET_CALL(set_bottom);
    ORVEX_OFFSET_CALL(get_horizontal);
    ORVEX_OFFSET_CALL(get_vertical);
#undef ORVEX_OFFSET_CALL
}
