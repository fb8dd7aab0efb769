#pragma once
// Collision: particles bounce off up to six planes given by transforms, or off
// the colliders of the 2D or 3D physics world, lose speed and lifetime when
// they hit, die when they hit too slowly or too fast, start collision
// sub-emitters and record collision events for "OnParticleCollision".
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/math/Vector3f.h"
#include "engine/core/random/XorShiftRandom.h"
#include "engine/core/registration/IParticlePhysics2D.h"
#include "engine/objects/InstanceIDMap.h"
#include "engine/particles/MinMaxValues.h"
#include "engine/particles/ParticlePropertyBindings.h"
#include "engine/particles/ParticleUpdateContext.h"
#include "engine/particles/modules/ParticleSystemModule.h"

class ParticleStorage;
struct ParticleSystemSettings;
struct ParticleSystemState;
struct Matrix4x4f;

// The cached answers of the world queries at qualities 1 and 2, keyed by the
// cell of a path's start and its dominant direction.
struct ParticleCollisionCacheEntry
{
    Vector3f normal;
    Vector3f point;
    int32_t colliderInstanceID = 0;
    int32_t bodyInstanceID = 0;
};
class ParticleCollisionCache
{
public:
    static uint64_t Key(const Vector3f& start, const Vector3f& direction, float voxelSize);
    void Insert(uint64_t key, const ParticleCollisionCacheEntry& e) { m_Entries[key] = e; }
    const ParticleCollisionCacheEntry* Find(uint64_t key) const
    {
        auto it = m_Entries.find(key);
        return it == m_Entries.end() ? nullptr : &it->second;
    }
    size_t Size() const { return m_Entries.size(); }
    void Clear() { m_Entries.clear(); }

private:
    std::unordered_map<uint64_t, ParticleCollisionCacheEntry> m_Entries;
};

class CollisionModule : public ParticleSystemModule
{
public:
    static constexpr int kPlaneCount = 6;
    enum Type : int32_t
    {
        kPlanes = 0,
        kWorld = 1
    };
    enum Mode : int32_t
    {
        kMode3D = 0,
        kMode2D = 1
    };

    CollisionModule();
    ~CollisionModule() override;
    CollisionModule(const CollisionModule& o);
    CollisionModule& operator=(const CollisionModule& o);
    // The defaults; the planes and the cache are kept.
    void Reset();
    void CheckConsistency();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void ResetRandom(uint32_t seed) { XorShiftRandom::SeedFourLanes(m_Random, seed); }

    // Main thread, before the update job: the cache when needed and the planes
    // of the resolving references, in reference order.
    void PreparePlanes(std::vector<ParticleCollisionPlane>& planes);
    // Start of the job, for a local simulation: the planes into its space.
    void TransformPlanesToLocal(std::vector<ParticleCollisionPlane>& planes, const Matrix4x4f& worldToLocal) const;
    // One hit for every particle of [first, count) that touches a plane, the first in list order.
    void FindPlaneCollisions(std::vector<ParticleCollisionHit>& hits, const std::vector<ParticleCollisionPlane>& planes,
                             const ParticleStorage& particles, size_t first) const;
    // The per-step collision pass over [first, count), after the particles moved.
    void Update(ParticleSystem& system, size_t first, const float dt[4]);
    void FindWorldCollisions(ParticleSystem& system, size_t first, float dt, std::vector<ParticleCollisionHit>& hits);
    void LookupCachedCollisions(const ParticleSystem& system, size_t from, size_t to, float dt,
                                std::vector<ParticleCollisionHit>& hits) const;
    void ApplyCollisions(ParticleSystem& system, const std::vector<ParticleCollisionHit>& hits, float dt, bool cached);
    const ParticleCollisionCache* GetCache() const { return m_Cache; }

    int32_t type = kPlanes;
    int32_t collisionMode = kMode3D;
    float colliderForce = 0.0f;
    bool multiplyColliderForceByParticleSize = false;
    bool multiplyColliderForceByParticleSpeed = false;
    bool multiplyColliderForceByCollisionAngle = true;
    InstanceID planes[kPlaneCount] = {0, 0, 0, 0, 0, 0};
    MinMaxCurve m_Dampen{kMinMaxCurveConstant, 0.0f};
    MinMaxCurve m_Bounce{kMinMaxCurveConstant, 1.0f};
    MinMaxCurve m_EnergyLossOnCollision{kMinMaxCurveConstant, 0.0f};
    float minKillSpeed = 0.0f;
    float maxKillSpeed = 10000.0f;
    float radiusScale = 1.0f;
    uint32_t collidesWith = 0xFFFFFFFFu;
    int32_t maxCollisionShapes = 256;
    int32_t quality = 0;
    float voxelSize = 0.5f;
    bool collisionMessages = false;
    bool collidesWithDynamic = true;
    bool interiorCollisions = false;

private:
    ParticleCollisionCache* m_Cache = nullptr;
    XorShiftRandom4 m_Random;
};

class CollisionModulePropertyBindings final : public IParticleSystemModulePropertyBindings
{
public:
    void RegisterProperties(PropertyBindingTable& table) override;
    float GetPropertyValue(ParticleSystem& system, int32_t index) override;
    void SetPropertyValue(ParticleSystem& system, int32_t index, float value) override;
};

// A particle's collision and trigger radius before the module's scale: the x
// size, or the largest of the three with 3D sizes; current sizes when the size
// pass keeps them, else start sizes.
float ParticleCollisionSize(const ParticleStorage& particles, size_t i);
