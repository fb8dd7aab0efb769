#pragma once
// Port records of playables come from one process-wide pool in five size
// classes, so that creating and destroying playables in a running game does
// not allocate: records are recycled through lock-free stacks (jobs may give
// records back), and the pool tops itself up once per frame on the main thread.
#include <atomic>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"

class Playable;

// A port holds its weight and the connected node; the marker value 2 in place
// of a pointer is an explicit connection to nothing.
struct PlayablePort
{
    float weight;
    Playable* source;
};

inline Playable* PlayablePortMarker()
{
    return reinterpret_cast<Playable*>(uintptr_t(2));
}
inline bool IsPlayablePortNode(const Playable* p)
{
    return p != nullptr && p != PlayablePortMarker();
}

struct PlayablePortRecord
{
    void* link;
    dynamic_array<PlayablePort> inputs;
    dynamic_array<PlayablePort> outputs;
    int32_t sizeClass;
};

class PlayablePortPool
{
public:
    static constexpr int kSizeClassCount = 5;

    void Initialize(float growthFactor);
    // Frees every free record and the stacks (records in use are not tracked).
    void Shutdown();

    PlayablePortRecord* Acquire(int sizeClass);
    void Release(PlayablePortRecord* record);
    // Called before appending a port would fill the arrays; may replace the record.
    PlayablePortRecord* Grow(PlayablePortRecord* record);
    // Once per frame: classes whose free stack ran dry get createdCount x growth new records.
    void Refill();

    int32_t CreatedCount(int sizeClass) const { return m_Created[sizeClass].load(); }
    int32_t InUseCount(int sizeClass) const { return m_InUse[sizeClass].load(); }
    bool NeedsRefill() const { return m_NeedsRefill.load() != 0; }

private:
    PlayablePortRecord* NewRecord(int sizeClass);

    float m_GrowthFactor = 1.0f;
    std::atomic<int32_t> m_NeedsRefill{0};
    std::atomic<int32_t> m_Created[kSizeClassCount] = {};
    std::atomic<int32_t> m_InUse[kSizeClassCount] = {};
    class LockFreeStack* m_Free[kSizeClassCount] = {};
};

PlayablePortPool& GetPlayablePortPool();
