/*
 * Groups freshly created objects into ordered buckets by class and calls AwakeAfterLoad on them
 * bucket by bucket. Add chooses the bucket and records the instance id; the awakening passes
 * resolve each object again from that id, so objects not yet in the id map need RegisterObjects
 * first. The scripting side takes part through one set of hooks shared by every queue.
 */
#include "engine/serialize/AwakeAfterLoadQueue.h"

#include <algorithm>

#include "engine/objects/InstanceIDMap.h"

namespace
{
// Each hook may be null: without them the class rules alone choose the bucket, every execution
// order counts as 0 and the thread context is left alone.
AwakeQueueScriptHooks s_Hooks;

// False for a null type or an unregistered class id, so such a rule is passed over.
bool Is(const TypeRecord* type, int32_t classID, bool orDerived)
{
    const TypeRecord* base = TypeRegistry::FindByClassID(classID);
    if (base == nullptr || type == nullptr)
        return false;
    return orDerived ? type->IsDerivedFrom(base) : type == base;
}
} // namespace

void SetAwakeQueueScriptHooks(const AwakeQueueScriptHooks& hooks)
{
    s_Hooks = hooks;
}

// The first match wins, so the narrower tests must stay above the Component test, which would
// otherwise claim every class derived from it and return 14.
int AwakeAfterLoadQueue::DetermineBucket(const TypeRecord* type)
{
    if (s_Hooks.explicitBucket)
    {
        int b = s_Hooks.explicitBucket(type);
        // An answer outside 0..17, such as kNoExplicitBucket (18), falls through to the class
        // rules.
        if (b >= 0 && b < kBucketCount)
            return b;
    }
    if (Is(type, kClassID_Transform, true))
        return 2;
    if (Is(type, kClassID_NovaBehaviour, false))
        return 17;
    if (Is(type, kClassID_GameObject, false))
        return 1;
    if (Is(type, kClassID_Animator, false))
        return 15;
    if (Is(type, kClassID_Rigidbody, false) || Is(type, kClassID_Rigidbody2D, false))
        return 11;
    if (Is(type, kClassID_Collider2D, true))
        return 13;
    if (Is(type, kClassID_Canvas, false))
        return 8;
    if (Is(type, kClassID_Component, true))
        return 14;
    if (Is(type, kClassID_GameManager, true))
        return 0;
    if (Is(type, kClassID_Material, false))
        return 5;
    if (Is(type, kClassID_Shader, false))
        return 4;
    if (Is(type, kClassID_Texture, true))
        return 3;
    // A null type also ends here, since every test above fails for it.
    return 7;
}

AwakeAfterLoadQueue::AwakeAfterLoadQueue(MemoryLabel label)
{
    for (auto& bucket : m_Buckets)
        bucket.set_memory_label(label);
}

void AwakeAfterLoadQueue::Reserve(size_t count)
{
    // The split over classes is not known yet, so each bucket gets room for the full count; bucket
    // 0 is left to grow as needed.
    for (int i = 1; i < kBucketCount; ++i)
        m_Buckets[i].reserve(count);
}

void AwakeAfterLoadQueue::Add(Object& object)
{
    const TypeRecord* type = TypeRegistry::FindByRuntimeTypeIndex(object.GetRuntimeTypeIndex());
    if (type == nullptr)
        type = object.GetTypeRecord();
    m_Buckets[DetermineBucket(type)].push_back({&object, object.GetInstanceID(), type});
}

void AwakeAfterLoadQueue::RegisterObjects()
{
    ObjectCreationLock lock;
    for (auto& bucket : m_Buckets)
        for (Item& item : bucket)
        {
            // The type index is set before the object enters the map, so whoever finds it there
            // finds the index in place.
            if (item.type)
                item.object->SetRuntimeTypeIndex(item.type->runtimeTypeIndex);
            GetInstanceIDMap().Insert(item.instanceID, item.object);
        }
}

void AwakeAfterLoadQueue::AwakeBucket(int bucket, AwakeFromLoadMode mode)
{
    dynamic_array<Item>& items = m_Buckets[bucket];
    // Makes the order independent of the Add calls: ids 30, 10, 20 awaken as 10, 20, 30.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.instanceID < b.instanceID; });
    uint32_t saved = 0;
    if (bucket == 1)
        saved = SetImmediateDestroyForbidden(kImmediateDestroyForbiddenInAwake);
    for (const Item& item : items)
    {
        // An object destroyed by an earlier awakening of this batch is skipped.
        Object* object = PPtrToObject(item.instanceID);
        if (object)
            AwakeObject(*object, mode);
    }
    if (bucket == 1)
        RestoreImmediateDestroyForbidden(saved);
}

void AwakeAfterLoadQueue::AwakeAll(AwakeFromLoadMode mode)
{
    for (int i = 0; i < kBucketCount; ++i)
        AwakeBucket(i, mode);
}

void AwakeAfterLoadQueue::AwakeInstantiated(AwakeFromLoadMode mode)
{
    dynamic_array<Item>& behaviours = m_Buckets[17];
    std::stable_sort(behaviours.begin(), behaviours.end(),
                     [](const Item& a, const Item& b)
                     {
                         int oa = s_Hooks.executionOrder ? s_Hooks.executionOrder(a.object) : 0;
                         int ob = s_Hooks.executionOrder ? s_Hooks.executionOrder(b.object) : 0;
                         if (oa != ob)
                             return oa < ob;
                         // Applies to equal orders only: (order 0, id 10), (order 0, id 12),
                         // (order -5, id 3) awaken as 3, 12, 10.
                         return a.instanceID > b.instanceID;
                     });
    // The other buckets keep the order of their Add calls, unlike in AwakeBucket, which sorts by
    // id.
    for (int i = 0; i < kBucketCount; ++i)
        for (const Item& item : m_Buckets[i])
            if (Object* object = PPtrToObject(item.instanceID))
                AwakeObject(*object, mode);
}

void AwakeObject(Object& object, AwakeFromLoadMode mode)
{
    struct ContextGuard
    {
        // Kept per call, so an awakening nested in another one puts back the value it found.
        void* saved = nullptr;
        ContextGuard()
        {
            if (s_Hooks.exchangeThreadContext)
                saved = s_Hooks.exchangeThreadContext(nullptr);
        }
        ~ContextGuard()
        {
            if (s_Hooks.exchangeThreadContext)
                s_Hooks.exchangeThreadContext(saved);
        }
    } guard;
    object.AwakeAfterLoad(mode);
}
