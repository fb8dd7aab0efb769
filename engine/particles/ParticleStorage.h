#pragma once
// The live particles of one system as a structure of arrays: one float row
// per component, so the simulation and the geometry work on four particles
// at a time. Every present row is allocated to the count rounded up to 4 and
// appends start at a multiple of 4; rows past the count are padding that
// four-wide loops may read and write. Optional rows are switched on only
// when a module or the renderer needs them.
//
// The storage is shared by its system and the geometry jobs that draw it,
// through an atomic reference count; whoever drops it to 0 destroys it.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Vector3f.h"

enum ParticleFloatStream : int
{
    kParticlePositionX,
    kParticlePositionY,
    kParticlePositionZ,
    kParticleVelocityX,
    kParticleVelocityY,
    kParticleVelocityZ,
    kParticleAnimatedVelocityX,
    kParticleAnimatedVelocityY,
    kParticleAnimatedVelocityZ,
    kParticleRotationZ,
    kParticleSizeX,
    kParticleAgePercent,
    kParticleInvStartLifetime,
    kParticleMandatoryFloatStreams,
    // Optional rows, by group.
    kParticleRotationX = kParticleMandatoryFloatStreams, // rotation3D
    kParticleRotationY,
    kParticleSizeY, // size3D
    kParticleSizeZ,
    kParticleAngularVelocityX, // angular velocity (x, y only with rotation3D)
    kParticleAngularVelocityY,
    kParticleAngularVelocityZ,
    kParticleCurrentSizeX, // currentSize (y, z only with size3D)
    kParticleCurrentSizeY,
    kParticleCurrentSizeZ,
    kParticleAxisOfRotationX, // axisOfRotation
    kParticleAxisOfRotationY,
    kParticleAxisOfRotationZ,
    kParticleInheritedVelocityX, // inheritedVelocity
    kParticleInheritedVelocityY,
    kParticleInheritedVelocityZ,
    kParticleCustomData0X, // customData0: four components
    kParticleCustomData0Y,
    kParticleCustomData0Z,
    kParticleCustomData0W,
    kParticleCustomData1X, // customData1
    kParticleCustomData1Y,
    kParticleCustomData1Z,
    kParticleCustomData1W,
    kParticleNoiseSumX, // noiseSum: the noise field integrated over the particle's life
    kParticleNoiseSumY,
    kParticleNoiseSumZ,
    kParticleNoiseSampleX, // noiseSample: the last step's noise vector
    kParticleNoiseSampleY,
    kParticleNoiseSampleZ,
    kParticleSubEmitterAccumulator0, // subEmitterAccumulator: the birth sub-emitters' carried fractions
    kParticleSubEmitterAccumulator1,
    kParticleTriggerInside, // triggerInside: 1 when the last trigger test found the particle inside
    kParticleFloatStreamCount
};

enum ParticleStreamGroup : uint32_t
{
    kParticleGroupRotation3D = 1u << 0,
    kParticleGroupSize3D = 1u << 1,
    kParticleGroupAngularVelocity = 1u << 2,
    kParticleGroupCurrentSize = 1u << 3,
    kParticleGroupAxisOfRotation = 1u << 4,
    kParticleGroupInheritedVelocity = 1u << 5,
    kParticleGroupCustomData0 = 1u << 6,
    kParticleGroupCustomData1 = 1u << 7,
    kParticleGroupNoiseSum = 1u << 8,
    kParticleGroupNoiseSample = 1u << 9,
    kParticleGroupSubEmitterAccumulator = 1u << 20,
    kParticleGroupTriggerInside = 1u << 21,
};

// One particle's values gathered for code that works on a single particle.
struct ParticleRecord
{
    Vector3f position;
    Vector3f velocity;
    Vector3f animatedVelocity;
    uint32_t color = 0xFFFFFFFFu;
    uint32_t randomSeed = 0;
    float remainingLifetime = 0.0f; // (1 - age percent / 100) / invStartLifetime
    float startLifetime = 0.0f;     // 1 / invStartLifetime
};

class ParticleStorage
{
public:
    ParticleStorage();

    // The record of particle i (below the count).
    ParticleRecord ReadParticle(size_t i) const;

    size_t Count() const { return m_Count; }
    bool Empty() const { return m_Count == 0; }
    // Rows allocated in every present stream: the count rounded up to 4.
    size_t Rows() const { return m_Rows; }

    float* Get(ParticleFloatStream s) { return m_Float[s].data(); }
    const float* Get(ParticleFloatStream s) const { return m_Float[s].data(); }
    uint32_t* Colors() { return m_Color.data(); }
    const uint32_t* Colors() const { return m_Color.data(); }
    uint32_t* Seeds() { return m_Seed.data(); }
    const uint32_t* Seeds() const { return m_Seed.data(); }

    // The groups allocated, and those the current update uses.
    bool Has(uint32_t group) const { return (m_Present & group) != 0; }
    bool Uses(uint32_t group) const { return (m_InUse & group) != 0; }
    // Allocates a group (filled as its first use wants) and marks it in use.
    void Enable(uint32_t group);
    // Marks a group unused; its rows stay allocated and keep following the count.
    void SetUnused(uint32_t group) { m_InUse &= ~group; }

    void Reserve(size_t capacity);
    void Resize(size_t count);
    void Clear() { Resize(0); }

    // Appending n rows within maxParticles: returns the first new row (the
    // multiple of 4 at or above the count) and writes how many fit.
    size_t BeginAppend(size_t requested, size_t maxParticles, size_t& added);
    // Closes the gap between the old count and the first new row.
    void EndAppend(size_t firstNewRow, size_t oldCount, size_t added);
    void CopyRow(size_t from, size_t to);
    // Swap removal: the last row moves into the killed one.
    void Kill(size_t row);
    // Rows count .. (count rounded up to 4) - 1 of the moving streams copy the last particle.
    void PadToMultipleOf4();

    // Trails: one ring of recent points per particle, all rings of one
    // capacity; a point is x, y, z and the trail time it was recorded at.
    // The rings follow their particles through appends, copies and kills.
    bool HasTrails() const { return m_TrailCapacity != 0; }
    uint32_t TrailCapacity() const { return m_TrailCapacity; }
    // Sizes the rings (capacity 4) when there are none yet.
    void EnableTrails();
    // Every ring empty: head at capacity - 1, tail and count 0.
    void ClearTrails();
    // Copies each ring, oldest first, to the start of a ring of the new capacity.
    void ResizeTrails(uint32_t capacity);
    uint32_t TrailCount(size_t i) const { return m_TrailCapacity ? m_TrailCount[i] : 0; }
    // Point k of particle i counted from its oldest, and its newest.
    const float* TrailPoint(size_t i, uint32_t k) const
    {
        return &m_TrailPoints[(i * m_TrailCapacity + (m_TrailTail[i] + k) % m_TrailCapacity) * 4];
    }
    const float* TrailNewest(size_t i) const { return &m_TrailPoints[(i * m_TrailCapacity + m_TrailHead[i]) * 4]; }
    // Appends a point, doubling every ring first when this one is full.
    void PushTrailPoint(size_t i, float x, float y, float z, float time);
    void DropOldestTrailPoint(size_t i);
    // The ribbon vertices of all rings: 2n + 4 for a ring of n >= 1 points.
    size_t TrailVertexCount() const;

    // One flag byte per particle while lights are assigned: set when the
    // particle carries a light.
    bool HasLightBits() const { return m_HasLightBits; }
    void EnableLightBits();
    uint8_t* LightBits() { return m_LightBits.data(); }
    const uint8_t* LightBits() const { return m_LightBits.data(); }

    // The reference count shared with geometry jobs; 1 after construction.
    void Retain() { m_References.fetch_add(1, std::memory_order_acq_rel); }
    // True when this release dropped the count to 0.
    bool Release() { return m_References.fetch_sub(1, std::memory_order_acq_rel) == 1; }
    int References() const { return m_References.load(std::memory_order_acquire); }

private:
    bool StreamPresent(int s) const;
    void ResizeRows(size_t rows);
    void ClearTrailRows(size_t from, size_t to);

    dynamic_array<float, 16> m_Float[kParticleFloatStreamCount];
    dynamic_array<uint32_t, 16> m_Color;
    dynamic_array<uint32_t, 16> m_Seed;
    size_t m_Count = 0;
    size_t m_Rows = 0;
    size_t m_Capacity = 0;
    uint32_t m_Present = 0;
    uint32_t m_InUse = 0;
    uint32_t m_TrailCapacity = 0;
    dynamic_array<float, 16> m_TrailPoints;
    dynamic_array<uint32_t> m_TrailHead;
    dynamic_array<uint32_t> m_TrailTail;
    dynamic_array<uint32_t> m_TrailCount;
    bool m_HasLightBits = false;
    dynamic_array<uint8_t> m_LightBits;
    std::atomic<int> m_References{1};
};

inline size_t RoundUpTo4(size_t n)
{
    return (n + 3) & ~size_t(3);
}
