// Native side of the transform calls: positions, rotations and scales in
// world and local space, the parent link, children, conversions and the path
// search below a transform.

#include <cmath>
#include <cstring>

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingExceptions.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/internal-calls/InternalCallRegistrations.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Rectf.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/objects/transform/Transform.h"

namespace
{
// Resolves the managed object to its transform for nearly all calls below. A missing native object
// raises in the lookup and an object of another type raises here, so callers use the reference
// without testing it. That depends on the raise not returning.
Transform& TransformOf(ScriptingObjectPtr self)
{
    auto* transform = dynamic_object_cast<Transform>(GetNativeObjectOrThrow(&self));
    if (transform == nullptr)
        RaiseNullReferenceException("%s", "");
    return *transform;
}

void Transform_INTERNAL_get_position(ScriptingObjectPtr self, Vector3f* out)
{
    *out = TransformOf(self).GetPosition();
}
void Transform_INTERNAL_set_position(ScriptingObjectPtr self, const Vector3f* value)
{
    TransformOf(self).SetPosition(*value);
}
void Transform_INTERNAL_get_localPosition(ScriptingObjectPtr self, Vector3f* out)
{
    *out = TransformOf(self).GetLocalPosition();
}
void Transform_INTERNAL_set_localPosition(ScriptingObjectPtr self, const Vector3f* value)
{
    TransformOf(self).SetLocalPosition(*value);
}

// A rotation too short to normalise stands for no rotation.
Quaternionf NormalizedOrIdentity(const Quaternionf& q)
{
    // This is the squared length; the root is taken only once the value is known to be large
    // enough to divide by.
    const float sq = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Written as a negated "greater than" so that NaN components also end up as the default
    // rotation; "sq <= 1e-30f" would let them through.
    if (!(sq > 1e-30f))
        return Quaternionf();
    // For (0, 0, 0, 2) the squared length is 4 and the factor 0.5, which gives (0, 0, 0, 1).
    const float inv = 1.0f / std::sqrt(sq);
    return Quaternionf(q.x * inv, q.y * inv, q.z * inv, q.w * inv);
}
void Transform_INTERNAL_get_rotation(ScriptingObjectPtr self, Quaternionf* out)
{
    *out = TransformOf(self).GetRotation();
}
void Transform_INTERNAL_set_rotation(ScriptingObjectPtr self, const Quaternionf* value)
{
    // Scripts can pass a quaternion of any length, so it is brought to unit length before the
    // transform sees it. The local rotation setter does the same.
    TransformOf(self).SetRotation(NormalizedOrIdentity(*value));
}
void Transform_INTERNAL_get_localRotation(ScriptingObjectPtr self, Quaternionf* out)
{
    *out = TransformOf(self).GetLocalRotation();
}
void Transform_INTERNAL_set_localRotation(ScriptingObjectPtr self, const Quaternionf* value)
{
    TransformOf(self).SetLocalRotation(NormalizedOrIdentity(*value));
}
void Transform_INTERNAL_get_localScale(ScriptingObjectPtr self, Vector3f* out)
{
    *out = TransformOf(self).GetLocalScale();
}
void Transform_INTERNAL_set_localScale(ScriptingObjectPtr self, const Vector3f* value)
{
    TransformOf(self).SetLocalScale(*value);
}

ScriptingObjectPtr Transform_get_parentInternal(ScriptingObjectPtr self)
{
    return GetOrCreateScriptingWrapper(TransformOf(self).GetParent());
}

// Resolves an optional parent. Unlike TransformOf it accepts null and passes it on as "no parent",
// and it does not raise for a wrapper whose native object is gone.
Transform* ParentArgument(ScriptingObjectPtr parent)
{
    return parent ? dynamic_object_cast<Transform>(static_cast<Object*>(GetCachedPtrFromScriptingWrapper(parent)))
                  : nullptr;
}

void Transform_set_parentInternal(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    // Assigning the parent this way always keeps the world position; SetParent below lets the
    // script choose.
    TransformOf(self).SetParent(ParentArgument(parent), kWorldPositionStays);
}

void Transform_SetParent(ScriptingObjectPtr self, ScriptingObjectPtr parent, bool worldPositionStays)
{
    TransformOf(self).SetParent(ParentArgument(parent), worldPositionStays ? kWorldPositionStays : kLocalPositionStays);
}

void Transform_INTERNAL_get_worldToLocalMatrix(ScriptingObjectPtr self, Matrix4x4f* out)
{
    *out = TransformOf(self).GetWorldToLocalMatrix();
}

// Turns the transform so that its forward axis points at the target, with worldUp as the hint for
// the roll. When no rotation can be built from the two vectors it falls back to the shortest
// description it has, the turn from +Z to the direction.
void Transform_INTERNAL_CALL_LookAt(ScriptingObjectPtr self, const Vector3f* target, const Vector3f* worldUp)
{
    Transform& t = TransformOf(self);
    const Vector3f direction = *target - t.GetPosition();
    Quaternionf rotation;
    // A look rotation needs a direction and an up vector that are not parallel, so looking
    // straight up with worldUp (0, 1, 0) is the typical case for the fallback.
    if (!LookRotationToQuaternion(direction, *worldUp, rotation))
    {
        const float length = Magnitude(direction);
        // A target practically at the transform's own position gives no direction. The rotation is
        // then left as it was, and the division below never sees a length near zero.
        if (!(length > 1e-5f))
            return;
        // The direction is scaled to unit length first: an offset of (0, 5, 0) is passed as (0, 1,
        // 0). No up vector takes part, so the roll is whatever this turn yields.
        rotation = QuaternionFromToRotation(Vector3f(0.0f, 0.0f, 1.0f), direction / length);
    }
    t.SetRotation(rotation);
}

void Transform_INTERNAL_CALL_TransformDirection(ScriptingObjectPtr self, const Vector3f* direction, Vector3f* out)
{
    *out = TransformOf(self).TransformDirection(*direction);
}
void Transform_INTERNAL_CALL_TransformPoint(ScriptingObjectPtr self, const Vector3f* point, Vector3f* out)
{
    *out = TransformOf(self).TransformPoint(*point);
}
void Transform_INTERNAL_CALL_InverseTransformPoint(ScriptingObjectPtr self, const Vector3f* point, Vector3f* out)
{
    *out = TransformOf(self).InverseTransformPoint(*point);
}

int32_t Transform_get_childCount(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(TransformOf(self).GetChildrenCount());
}

void Transform_SetAsFirstSibling(ScriptingObjectPtr self)
{
    TransformOf(self).SetSiblingIndex(0);
}

// Limit on nested FindPath calls. Each path segment adds a stack frame, so a very long path ends
// as "not found" and does not exhaust the stack.
constexpr int kMaxPathDepth = 2000;

// The path search below a transform: "a/b/c" by child names (case-sensitive),
// ".." for the parent, a leading "/" through the scene-wide search.
Transform* FindPath(Transform& from, const char* path, bool activeOnly, int& depth)
{
    // The depth counter is shared by reference across the whole search, which is why each
    // recursive call is bracketed by an increment and a decrement.
    if (depth > kMaxPathDepth)
        return nullptr;
    // An empty remainder means the path is used up, so an empty path finds the starting transform
    // itself and "a/" finds the same child as "a".
    if (*path == 0)
        return &from;
    if (path[0] == '/')
    {
        GameObject* go = FindGameObjectByPath(path);
        return go ? go->GetTransformPtr() : nullptr;
    }
    const char* slash = std::strchr(path, '/');
    // Length of the first segment: for "arm/hand" it is 3, and for the last segment, with no slash
    // left, it is the rest of the string.
    const size_t segment = slash ? static_cast<size_t>(slash - path) : std::strlen(path);
    if (segment == 2 && path[0] == '.' && path[1] == '.')
    {
        Transform* parent = from.GetParent();
        // Either the path ends here and the parent is the answer, or there is no parent to
        // continue from. Going above a root therefore gives null.
        if (slash == nullptr || parent == nullptr)
            return parent;
        ++depth;
        Transform* found = FindPath(*parent, slash + 1, activeOnly, depth);
        --depth;
        return found;
    }
    for (Transform* child : from.GetChildren())
    {
        GameObject* go = child->GetGameObjectPtr();
        if (go == nullptr || (activeOnly && !go->IsActive()))
            continue;
        const char* name = go->GetName();
        // The segment is not zero-terminated inside the path, so lengths are compared first and
        // then the bytes. For "arm/hand" a child called "army" is rejected by its length 4 against
        // 3.
        if (std::strlen(name) != segment || std::memcmp(name, path, segment) != 0)
            continue;
        // On the last segment the first child with a matching name wins, in child order.
        if (slash == nullptr)
            return child;
        ++depth;
        Transform* found = FindPath(*child, slash + 1, false, depth);
        --depth;
        // A failed search below one child does not end the loop. With two children named "arm",
        // where only the second has a "hand", "arm/hand" is still found.
        if (found)
            return found;
    }
    return nullptr;
}

ScriptingObjectPtr Transform_Find(ScriptingObjectPtr self, ScriptingStringPtr path)
{
    Transform& t = TransformOf(self);
    // A null path raises here, after self has been resolved. The converted text has to stay in a
    // local because the search walks pointers into it.
    const CoreString text = ScriptingStringToUTF8(RequireNonNull(path));
    int depth = 0;
    // Passing false makes inactive children count as matches too.
    return GetOrCreateScriptingWrapper(FindPath(t, text.c_str(), false, depth));
}

bool Transform_IsChildOf(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    // Both arguments go through TransformOf, so a null or destroyed parent raises and is not
    // answered with false.
    Transform& t = TransformOf(self);
    Transform& p = TransformOf(parent);
    return t.IsChildOf(p);
}

ScriptingObjectPtr Transform_GetChild(ScriptingObjectPtr self, int32_t index)
{
    Transform& t = TransformOf(self);
    // With three children, 0 to 2 are accepted. The sign is tested before the cast, since a
    // negative index would become a huge unsigned number.
    if (index < 0 || static_cast<size_t>(index) >= t.GetChildrenCount())
        RaiseOrvexException("Transform child out of bounds");
    return GetOrCreateScriptingWrapper(&t.GetChild(static_cast<size_t>(index)));
}
// The counterpart of TransformOf for rect transforms. A plain transform raises as well, since the
// cast asks for the derived type.
UI::RectTransform& RectTransformOf(ScriptingObjectPtr self)
{
    auto* rect = dynamic_object_cast<UI::RectTransform>(GetNativeObjectOrThrow(&self));
    if (rect == nullptr)
        RaiseNullReferenceException("%s", "");
    return *rect;
}

void RectTransform_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* out)
{
    *out = RectTransformOf(self).GetRect();
}

// Generates the getter and setter of one Vector2f property. The first argument becomes part of
// both function names, so it must match the names listed in RegisterTransformInternalCalls.
#define ORVEX_RECT_VALUE(name, Getter, Setter)                                                                         \
    void RectTransform_INTERNAL_get_##name(ScriptingObjectPtr self, Vector2f* out)                                     \
    {                                                                                                                  \
        *out = RectTransformOf(self).Getter();                                                                         \
    }                                                                                                                  \
    void RectTransform_INTERNAL_set_##name(ScriptingObjectPtr self, const Vector2f* value)                             \
    {                                                                                                                  \
        RectTransformOf(self).Setter(*value);                                                                          \
    }
ORVEX_RECT_VALUE(anchorMin, GetAnchorMin, SetAnchorMin)
ORVEX_RECT_VALUE(anchorMax, GetAnchorMax, SetAnchorMax)
ORVEX_RECT_VALUE(anchoredPosition, GetAnchoredPosition, SetAnchoredPosition)
ORVEX_RECT_VALUE(sizeDelta, GetSizeDelta, SetSizeDelta)
ORVEX_RECT_VALUE(pivot, GetPivot, SetPivot)
#undef ORVEX_RECT_VALUE
} // namespace

void RegisterTransformInternalCalls()
{
// One argument yields both the managed name and the native function: INTERNAL_get_rect registers
// "OrvexEngine.RectTransform::INTERNAL_get_rect" with RectTransform_INTERNAL_get_rect, so the two
// cannot drift apart.
#define ORVEX_RECT_CALL(name)                                                                                          \
    RegisterInternalCall("OrvexEngine.RectTransform::" #name, reinterpret_cast<const void*>(&RectTransform_##name))
    ORVEX_RECT_CALL(INTERNAL_get_rect);
    ORVEX_RECT_CALL(INTERNAL_get_anchorMin);
    ORVEX_RECT_CALL(INTERNAL_set_anchorMin);
    ORVEX_RECT_CALL(INTERNAL_get_anchorMax);
    ORVEX_RECT_CALL(INTERNAL_set_anchorMax);
    ORVEX_RECT_CALL(INTERNAL_get_anchoredPosition);
    ORVEX_RECT_CALL(INTERNAL_set_anchoredPosition);
    ORVEX_RECT_CALL(INTERNAL_get_sizeDelta);
    ORVEX_RECT_CALL(INTERNAL_set_sizeDelta);
    ORVEX_RECT_CALL(INTERNAL_get_pivot);
    ORVEX_RECT_CALL(INTERNAL_set_pivot);
#undef ORVEX_RECT_CALL
// Same scheme for the transform calls. A new Transform_ function stays unreachable for scripts
// until it has a line in this list.
#define ORVEX_TRANSFORM_CALL(name)                                                                                     \
    RegisterInternalCall("OrvexEngine.Transform::" #name, reinterpret_cast<const void*>(&Transform_##name))
    ORVEX_TRANSFORM_CALL(INTERNAL_get_position);
    ORVEX_TRANSFORM_CALL(INTERNAL_set_position);
    ORVEX_TRANSFORM_CALL(INTERNAL_get_localPosition);
    ORVEX_TRANSFORM_CALL(INTERNAL_set_localPosition);
    ORVEX_TRANSFORM_CALL(INTERNAL_get_rotation);
    ORVEX_TRANSFORM_CALL(INTERNAL_set_rotation);
    ORVEX_TRANSFORM_CALL(INTERNAL_get_localRotation);
    ORVEX_TRANSFORM_CALL(INTERNAL_set_localRotation);
    ORVEX_TRANSFORM_CALL(INTERNAL_get_localScale);
    ORVEX_TRANSFORM_CALL(INTERNAL_set_localScale);
    ORVEX_TRANSFORM_CALL(get_parentInternal);
    ORVEX_TRANSFORM_CALL(set_parentInternal);
    ORVEX_TRANSFORM_CALL(SetParent);
    ORVEX_TRANSFORM_CALL(INTERNAL_get_worldToLocalMatrix);
    ORVEX_TRANSFORM_CALL(INTERNAL_CALL_LookAt);
    ORVEX_TRANSFORM_CALL(INTERNAL_CALL_TransformDirection);
    ORVEX_TRANSFORM_CALL(INTERNAL_CALL_TransformPoint);
    ORVEX_TRANSFORM_CALL(INTERNAL_CALL_InverseTransformPoint);
    ORVEX_TRANSFORM_CALL(get_childCount);
    ORVEX_TRANSFORM_CALL(SetAsFirstSibling);
    ORVEX_TRANSFORM_CALL(Find);
    ORVEX_TRANSFORM_CALL(IsChildOf);
    ORVEX_TRANSFORM_CALL(GetChild);
#undef ORVEX_TRANSFORM_CALL
}
