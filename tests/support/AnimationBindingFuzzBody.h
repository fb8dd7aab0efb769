#pragma once
// What the binding fuzz target does with one input, shared with the unit
// test that feeds it generated records: each 12-byte record is a generic
// binding (a path of a fixed hierarchy or any hash, a class from a list or
// any id, an attribute from a list of real names or any hash, any custom
// type, a float or object-reference curve) resolved through the binding
// cache and then written and read. A bound value must land inside the
// component (or game object) it names; anything else is nothing bound.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/animation/AnimationBindingCache.h"
#include "engine/core/hash/Crc32.h"
#include "engine/meshes/renderers/MeshRenderer.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/objects/transform/Transform.h"

struct BindingFuzzScene
{
    // Root, Root/Panel (a rect transform), Root/Panel/Badge (a renderer).
    GameObject* objects[3] = {};
    uint32_t paths[3] = {};
    BindingFuzzScene()
    {
        objects[0] = CreateGameObject("Root", "Transform", nullptr);
        objects[1] = CreateGameObject("Panel", "RectTransform", nullptr);
        objects[2] = CreateGameObject("Badge", "Transform", "MeshRenderer", nullptr);
        objects[1]->QueryComponent<Transform>()->SetParent(objects[0]->QueryComponent<Transform>());
        objects[2]->QueryComponent<Transform>()->SetParent(objects[1]->QueryComponent<Transform>());
        paths[0] = 0;
        paths[1] = ComputeCrc32("Panel", 5);
        paths[2] = ComputeCrc32("Panel/Badge", 11);
    }
};

// Whether `address` (`bytes` long) lies inside the bound target.
inline bool InsideTarget(const BoundValue& v, size_t bytes)
{
    if (v.target == nullptr)
        return false;
    const TypeRecord* record = v.target->GetTypeRecord();
    const uint8_t* start = reinterpret_cast<const uint8_t*>(v.target);
    const uint8_t* at = static_cast<const uint8_t*>(v.address);
    return record != nullptr && record->size > 0 && at >= start && at + bytes <= start + record->size;
}

// Returns the number of bindings that bound; aborts on a value outside its target.
inline int FuzzGenericBindingBytes(BindingFuzzScene& scene, const uint8_t* data, size_t size)
{
    static const int32_t kClasses[] = {kClassID_GameObject, kClassID_Transform,     kClassID_RectTransform,
                                       kClassID_Animator,   kClassID_NovaBehaviour, MeshRenderer::s_TypeRecord.classID,
                                       kClassID_CanvasGroup};
    static const char* const kNames[] = {"m_IsActive",
                                         "m_AnchoredPosition.x",
                                         "m_AnchoredPosition.y",
                                         "m_Pivot.x",
                                         "m_LocalPosition.x",
                                         "m_ReceiveShadows",
                                         "material._Color.a",
                                         "m_Materials.Array.data[0]",
                                         "m_Enabled",
                                         "m_Layer",
                                         "m_SizeDelta.y",
                                         "m_Name"};
    AnimationBindingCache& cache = GetAnimationBindingCache();
    int bound = 0;
    for (size_t at = 0; at + 12 <= size; at += 12)
    {
        const uint8_t* r = data + at;
        uint32_t raw;
        std::memcpy(&raw, r + 4, 4);
        float value;
        std::memcpy(&value, r + 8, 4);
        GenericBinding b;
        const int pathPick = r[0] % 5;
        b.path = pathPick < 3 ? scene.paths[pathPick] : (pathPick == 3 ? raw : 0xDEADBEEFu);
        const int classPick = r[1] % 8;
        b.typeID = classPick < 7 ? kClasses[classPick] : int32_t(raw % 1024);
        b.isPPtrCurve = r[3] & 1;
        const int namePick = r[2] % 13;
        if (namePick < 12)
        {
            b.attribute = ComputeCrc32(kNames[namePick], std::strlen(kNames[namePick]));
            // Custom paths as the clip builder gives them.
            cache.GenerateCustomBinding(b.typeID, kNames[namePick], b.isPPtrCurve != 0, b);
        }
        else
            b.attribute = raw;
        if (r[3] & 2)
            b.customType = uint8_t(r[3] >> 2); // any custom type, 0 to 63
        Transform* target = nullptr;
        for (int i = 0; i < 3; ++i)
            if (scene.paths[i] == b.path)
                target = scene.objects[i]->QueryComponent<Transform>();
        if (target == nullptr)
            continue;
        BoundValue v;
        const bool ok = b.isPPtrCurve ? cache.BindObjectReferenceValue(b, *target, v) != nullptr
                                      : cache.BindFloatValue(b, *target, v);
        if (!ok)
            continue;
        ++bound;
        if ((v.type == kBoundValueFloat || v.type == kBoundValueBool) &&
            !InsideTarget(v, v.type == kBoundValueFloat ? 4 : 1))
            std::abort();
        if (b.isPPtrCurve)
        {
            SetBoundObject(v, InstanceID(raw & 0xFFFF));
            (void)GetBoundObject(v);
        }
        else
        {
            SetBoundFloat(v, value);
            (void)GetBoundFloat(v);
        }
    }
    // The hierarchy goes back to how it was for the next input.
    for (GameObject* go : scene.objects)
        if (!go->IsSelfActive())
            go->SetActive(true);
    return bound;
}
