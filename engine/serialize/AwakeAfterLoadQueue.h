#pragma once
// Objects just created and filled are told so afterwards, class group by
// class group: managers before game objects, game objects before their
// transforms, textures and shaders before materials, script behaviours last.
#include "engine/core/containers/dynamic_array.h"
#include "engine/objects/Object.h"

class AwakeAfterLoadQueue
{
public:
    static constexpr int kBucketCount = 18;
    static constexpr int kNoExplicitBucket = 18;

    struct Item
    {
        Object* object;
        InstanceID instanceID;
        const TypeRecord* type;
    };

    explicit AwakeAfterLoadQueue(MemoryLabel label);
    void Reserve(size_t count);
    void Add(Object& object);
    // Gives every queued object its runtime type index and enters it into the
    // id map (objects loaded without being registered).
    void RegisterObjects();
    void AwakeBucket(int bucket, AwakeFromLoadMode mode);
    void AwakeAll(AwakeFromLoadMode mode);
    // After cloning and activation: only the behaviours are ordered, by their
    // scripts' execution order and then by descending instance id.
    void AwakeInstantiated(AwakeFromLoadMode mode);
    const dynamic_array<Item>& GetBucket(int bucket) const { return m_Buckets[bucket]; }

    static int DetermineBucket(const TypeRecord* type);

private:
    dynamic_array<Item> m_Buckets[kBucketCount];
};

// Calls the object's AwakeAfterLoad with the scripting bridge's per-thread
// context cleared for the length of the call (restored also on an exception).
void AwakeObject(Object& object, AwakeFromLoadMode mode);

// What the scripting bridge answers: a class's explicit bucket (18 = none),
// a behaviour's script execution order, and its per-thread context value.
struct AwakeQueueScriptHooks
{
    int (*explicitBucket)(const TypeRecord* type) = nullptr;
    int (*executionOrder)(Object* behaviour) = nullptr;
    void* (*exchangeThreadContext)(void* value) = nullptr;
};
void SetAwakeQueueScriptHooks(const AwakeQueueScriptHooks& hooks);
