#pragma once
// What the kit's sources share: the Bullet conversions, the concrete objects
// and the allocation helpers. Nothing outside platform/physkit includes this.
#include <atomic>
#include <cstdarg>
#include <mutex>
#include <new>
#include <vector>

#pragma GCC system_header
#include <BulletCollision/CollisionShapes/btConvexPointCloudShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <LinearMath/btGeometryUtil.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "platform/physkit/PhysKit.h"

namespace physkit
{
namespace detail
{
inline btVector3 ToBt(const Vec3& v)
{
    return btVector3(v.x, v.y, v.z);
}
inline Vec3 FromBt(const btVector3& v)
{
    return Vec3(v.x(), v.y(), v.z());
}
inline btQuaternion ToBt(const Quat& q)
{
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Quat FromBt(const btQuaternion& q)
{
    return Quat(q.x(), q.y(), q.z(), q.w());
}
inline btTransform ToBt(const Pose& p)
{
    return btTransform(ToBt(p.q), ToBt(p.p));
}
inline Pose FromBt(const btTransform& t)
{
    return Pose(FromBt(t.getRotation()), FromBt(t.getOrigin()));
}

// Reports through the foundation's error callback when there is one.
void ReportError(int32_t code, const char* file, int line, const char* format, ...);

// Kit objects are allocated through the foundation's allocator.
void* KitAllocate(size_t size, const char* typeName);
void KitFree(void* pointer);

template <class T, class... Args> T* New(Args&&... args)
{
    void* memory = KitAllocate(sizeof(T), "physkit");
    return new (memory) T(static_cast<Args&&>(args)...);
}

template <class T> void Delete(T* object)
{
    if (!object)
        return;
    object->~T();
    KitFree(object);
}

class KitConvexMesh final : public ConvexMesh
{
public:
    void release() override;
    uint32_t getNbVertices() const override { return static_cast<uint32_t>(m_Vertices.size()); }
    const Vec3* getVertices() const override { return m_Vertices.data(); }
    Bounds getLocalBounds() const override;

    std::vector<Vec3> m_Vertices;
    btAlignedObjectArray<btVector3> m_Points; // the same vertices for Bullet
    btAlignedObjectArray<btVector3> m_Planes; // outward normal (xyz) and -offset (w)
    void BuildDerived();
};

class KitTriangleMesh final : public TriangleMesh
{
public:
    KitTriangleMesh() = default;
    ~KitTriangleMesh();
    void release() override;
    uint32_t getNbVertices() const override { return static_cast<uint32_t>(m_Vertices.size()); }
    uint32_t getNbTriangles() const override { return static_cast<uint32_t>(m_Triangles.size() / 3); }
    const Vec3* getVertices() const override { return m_Vertices.data(); }
    const uint32_t* getTriangles() const override { return m_Triangles.data(); }
    const uint32_t* getTrianglesRemap() const override { return m_Remap.data(); }

    std::vector<Vec3> m_Vertices;
    std::vector<uint32_t> m_Triangles;
    std::vector<uint32_t> m_Remap;
    // Bullet's view of the same arrays, made once the arrays are final.
    btTriangleIndexVertexArray* m_Interface = nullptr;
    btBvhTriangleMeshShape* m_Shape = nullptr;
    void BuildDerived();
};

class KitHeightField final : public HeightField
{
public:
    void release() override;
    uint32_t getNbRows() const override { return m_Rows; }
    uint32_t getNbColumns() const override { return m_Columns; }
    float getHeight(uint32_t row, uint32_t column) const override;

    uint32_t m_Rows = 0, m_Columns = 0;
    std::vector<int16_t> m_Samples;
};

// The Bullet shape that stands for one geometry (owned by the holder).
struct BtGeometry
{
    btCollisionShape* shape = nullptr;
    // Meshes keep a scaled wrapper over the mesh's shared shape.
    KitTriangleMesh* heightMesh = nullptr;
    void Build(const Geometry& geometry);
    void Release();
};

class KitActor;
class KitScene;

class KitShape final : public Shape
{
public:
    void release() override;
    GeometryType getGeometryType() const override { return m_Geometry.type; }
    Geometry getGeometry() const override { return m_Geometry; }
    bool setGeometry(const Geometry& geometry) override;
    void setLocalPose(const Pose& pose) override;
    Pose getLocalPose() const override { return m_LocalPose; }
    void setSimulationFilterData(const FilterData& data) override;
    FilterData getSimulationFilterData() const override { return m_SimFilter; }
    void setQueryFilterData(const FilterData& data) override { m_QueryFilter = data; }
    FilterData getQueryFilterData() const override { return m_QueryFilter; }
    void setFlags(uint32_t flags) override;
    uint32_t getFlags() const override { return m_Flags; }
    void setMaterial(Material* material) override;
    Material* getMaterial() const override { return m_Material; }
    Actor* getActor() const override;
    void setContactOffset(float value) override { m_ContactOffset = value; }
    float getContactOffset() const override { return m_ContactOffset; }

    Pose WorldPose() const;

    Geometry m_Geometry;
    BtGeometry m_Bt;
    Pose m_LocalPose;
    FilterData m_SimFilter;
    FilterData m_QueryFilter;
    uint32_t m_Flags = kSimulationShape | kSceneQueryShape;
    Material* m_Material = nullptr;
    KitActor* m_Actor = nullptr;
    float m_ContactOffset = 0.02f;
    uint32_t m_FilterStamp = 1;
    // Creation order: the pair table is keyed by it, so reports come in the same order on every run.
    uint64_t m_Id = 0;
};

} // namespace detail
} // namespace physkit
