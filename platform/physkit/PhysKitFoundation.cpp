// The foundation (allocator and error routing), the math helpers, the light
// tasks, materials and the physics object's mesh and height-field creation.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/physkit/PhysKitInternal.h"

namespace physkit
{
// Expects a unit quaternion; another length would distort the vector. A quarter turn about z, (0,
// 0, 0.7071, 0.7071), takes (1, 0, 0) to (0, 1, 0): the first cross product is (0, 0.7071, 0), the
// second (-0.5, 0, 0).
Vec3 Rotate(const Quat& q, const Vec3& v)
{
    // v + 2w(u x v) + 2u x (u x v)
    const float ux = q.x, uy = q.y, uz = q.z;
    const float cx = uy * v.z - uz * v.y, cy = uz * v.x - ux * v.z, cz = ux * v.y - uy * v.x;
    const float ccx = uy * cz - uz * cy, ccy = uz * cx - ux * cz, ccz = ux * cy - uy * cx;
    return Vec3(v.x + 2.0f * (q.w * cx + ccx), v.y + 2.0f * (q.w * cy + ccy), v.z + 2.0f * (q.w * cz + ccz));
}

// The order matters: the product turns by b first, then by a.
static Quat QuatMultiply(const Quat& a, const Quat& b)
{
    return Quat(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

// The result applies b, then a. With a as a parent's world pose and b as a pose local to it, this
// gives the child's world pose.
Pose Multiply(const Pose& a, const Pose& b)
{
    Vec3 r = Rotate(a.q, b.p);
    return Pose(QuatMultiply(a.q, b.q), Vec3(a.p.x + r.x, a.p.y + r.y, a.p.z + r.z));
}

// Uses the conjugate as the inverse rotation, which holds for unit quaternions. The position is
// turned back as well as negated, so that Multiply(Inverse(a), a) gives the identity.
Pose Inverse(const Pose& a)
{
    Quat c(-a.q.x, -a.q.y, -a.q.z, a.q.w);
    Vec3 r = Rotate(c, a.p);
    return Pose(c, Vec3(-r.x, -r.y, -r.z));
}

namespace
{
// Lives in memory from the caller's allocator and keeps references to both callbacks, so these
// must outlive it. CreateFoundation() builds it and release() takes it down.
class KitFoundation final : public Foundation
{
public:
    KitFoundation(AllocatorCallback& allocator, ErrorCallback& errors) : m_Allocator(allocator), m_Errors(errors) {}
    void release() override;
    void setErrorLevel(int32_t mask) override { m_ErrorLevel = mask; }
    int32_t getErrorLevel() const override { return m_ErrorLevel; }
    void error(int32_t code, const char* file, int line, const char* format, ...) override
    {
        va_list args;
        va_start(args, format);
        Report(code, file, line, format, args);
        va_end(args);
    }
    AllocatorCallback& getAllocator() override { return m_Allocator; }

    // Shared by error() and ReportError(), which each start and end their own va_list. Codes
    // outside the mask are dropped before any formatting, and text beyond 2047 characters is cut
    // off.
    void Report(int32_t code, const char* file, int line, const char* format, va_list args)
    {
        if ((code & m_ErrorLevel) == 0)
            return;
        char text[2048];
        std::vsnprintf(text, sizeof text, format, args);
        m_Errors.reportError(code, text, file, line);
    }

    AllocatorCallback& m_Allocator;
    ErrorCallback& m_Errors;
    int32_t m_ErrorLevel = kErrorMaskAll;
};

// The single instance, set by CreateFoundation() and cleared by release(). The Bullet hooks, the
// kit's allocation and ReportError() all find the foundation here.
KitFoundation* g_Foundation = nullptr;

// Uses g_Foundation without a check, so it may run only while a foundation exists.
// CreateFoundation() and release() order their steps to keep it so.
void* BulletAlloc(size_t size, int alignment)
{
    // The kit allocator gives 16-byte alignment, which is all Bullet asks for.
    (void)alignment;
    return g_Foundation->getAllocator().allocate(size, "bullet", __FILE__, __LINE__);
}

void BulletFree(void* pointer)
{
    if (pointer)
        g_Foundation->getAllocator().deallocate(pointer);
}

void* BulletAllocUnaligned(size_t size)
{
    return BulletAlloc(size, 16);
}
} // namespace

// Objects allocated through the kit or the Bullet hooks have to be gone before this call, since
// their memory belongs to the allocator that is detached here.
void KitFoundation::release()
{
    // Null puts Bullet's own allocation functions back. This precedes clearing g_Foundation, which
    // the kit's hooks dereference.
    btAlignedAllocSetCustom(nullptr, nullptr);
    btAlignedAllocSetCustomAligned(nullptr, nullptr);
    g_Foundation = nullptr;
    // The reference is taken out first because m_Allocator is a member and may not be read once
    // the destructor has run.
    AllocatorCallback& allocator = m_Allocator;
    this->~KitFoundation();
    allocator.deallocate(this);
}

// Returns null on a wrong version or when a foundation already exists; the existing one is not
// handed out. Both cases go straight to the errors argument, so the caller's own callback hears of
// them.
Foundation* CreateFoundation(uint32_t version, AllocatorCallback& allocator, ErrorCallback& errors)
{
    if (version != kVersion)
    {
        char text[160];
        std::snprintf(text, sizeof text, "Wrong version: the kit is 0x%x, the caller asked for 0x%x.", kVersion,
                      version);
        errors.reportError(kErrorInvalidParameter, text, __FILE__, __LINE__);
        return nullptr;
    }
    if (g_Foundation)
    {
        errors.reportError(kErrorInvalidOperation,
                           "Foundation object exists already. Only one instance per process can be created.", __FILE__,
                           __LINE__);
        return nullptr;
    }
    void* memory = allocator.allocate(sizeof(KitFoundation), "Foundation", __FILE__, __LINE__);
    g_Foundation = new (memory) KitFoundation(allocator, errors);
    // The hooks go in after g_Foundation is set, because Bullet may call them from this point on.
    btAlignedAllocSetCustom(&BulletAllocUnaligned, &BulletFree);
    btAlignedAllocSetCustomAligned(&BulletAlloc, &BulletFree);
    return g_Foundation;
}

Foundation* GetFoundation()
{
    return g_Foundation;
}

namespace detail
{
void ReportError(int32_t code, const char* file, int line, const char* format, ...)
{
    if (!g_Foundation)
        return;
    va_list args;
    va_start(args, format);
    g_Foundation->Report(code, file, line, format, args);
    va_end(args);
}

// Without a foundation, memory comes from operator new with the same 16-byte alignment. KitFree()
// chooses its path by whether a foundation exists at that moment, so a block must be freed in the
// same state in which it was allocated.
void* KitAllocate(size_t size, const char* typeName)
{
    if (g_Foundation)
        return g_Foundation->getAllocator().allocate(size, typeName, __FILE__, __LINE__);
    return ::operator new(size, std::align_val_t(16));
}

void KitFree(void* pointer)
{
    if (!pointer)
        return;
    if (g_Foundation)
        g_Foundation->getAllocator().deallocate(pointer);
    else
        ::operator delete(pointer, std::align_val_t(16));
}
} // namespace detail

// ---------------------------------------------------------------- light tasks

void LightCpuTask::setContinuation(TaskManager& manager, BaseTask* continuation)
{
    m_TaskManager = &manager;
    m_Continuation = continuation;
    __atomic_store_n(&m_RefCount, 1, __ATOMIC_RELEASE);
    if (continuation)
        static_cast<LightCpuTask*>(continuation)->addReference();
}

void LightCpuTask::addReference()
{
    __atomic_add_fetch(&m_RefCount, 1, __ATOMIC_ACQ_REL);
}

// The decrement returns the new value, so just one caller sees zero and starts the task. Example:
// a continuation of two tasks counts 1 + 2 = 3; its creator's removal leaves 2, and the release of
// the second task brings it to 0. Without a manager the task runs here, on the calling thread.
void LightCpuTask::removeReference()
{
    if (__atomic_sub_fetch(&m_RefCount, 1, __ATOMIC_ACQ_REL) == 0)
    {
        if (m_TaskManager)
            m_TaskManager->submit(*this);
        else
        {
            run();
            release();
        }
    }
}

int32_t LightCpuTask::getReference() const
{
    return __atomic_load_n(&m_RefCount, __ATOMIC_ACQUIRE);
}

void LightCpuTask::release()
{
    LightCpuTask* continuation = static_cast<LightCpuTask*>(m_Continuation);
    // Cleared before the reference is dropped, since that call may run the continuation at once. A
    // repeated release() then finds null and does not drop the reference twice.
    m_Continuation = nullptr;
    if (continuation)
        continuation->removeReference();
}

// ---------------------------------------------------------------- geometry constructors

Geometry Geometry::Sphere(float r)
{
    Geometry g;
    g.type = GeometryType::kSphere;
    g.radius = r;
    return g;
}

Geometry Geometry::Capsule(float r, float halfHeight)
{
    Geometry g;
    g.type = GeometryType::kCapsule;
    g.radius = r;
    g.halfHeight = halfHeight;
    return g;
}

Geometry Geometry::Box(const Vec3& halfExtents)
{
    Geometry g;
    g.type = GeometryType::kBox;
    g.halfExtents = halfExtents;
    return g;
}

// Stores the bare mesh pointer and takes no reference, as Triangles() and Heights() do with
// theirs. The factories accept any values; isValid() is what judges them.
Geometry Geometry::Convex(ConvexMesh* mesh, const Vec3& scale)
{
    Geometry g;
    g.type = GeometryType::kConvexMesh;
    g.convexMesh = mesh;
    g.scale = scale;
    return g;
}

Geometry Geometry::Triangles(TriangleMesh* mesh, const Vec3& scale)
{
    Geometry g;
    g.type = GeometryType::kTriangleMesh;
    g.triangleMesh = mesh;
    g.scale = scale;
    return g;
}

Geometry Geometry::Heights(HeightField* field, float heightScale, float rowScale, float columnScale)
{
    Geometry g;
    g.type = GeometryType::kHeightField;
    g.heightField = field;
    g.heightScale = heightScale;
    g.rowScale = rowScale;
    g.columnScale = columnScale;
    return g;
}

// NaN fails both tests; the finite check is there to refuse infinity.
static bool Positive(float v)
{
    return std::isfinite(v) && v > 0.0f;
}

// Looks at the fields the current type uses and ignores the others. A capsule may have a half
// height of 0, which leaves a sphere, and a height scale may be negative but not 0.
bool Geometry::isValid() const
{
    switch (type)
    {
    case GeometryType::kSphere:
        return Positive(radius);
    case GeometryType::kCapsule:
        return Positive(radius) && std::isfinite(halfHeight) && halfHeight >= 0.0f;
    case GeometryType::kBox:
        return Positive(halfExtents.x) && Positive(halfExtents.y) && Positive(halfExtents.z);
    case GeometryType::kConvexMesh:
        return convexMesh && Positive(scale.x) && Positive(scale.y) && Positive(scale.z);
    case GeometryType::kTriangleMesh:
        return triangleMesh && Positive(scale.x) && Positive(scale.y) && Positive(scale.z);
    case GeometryType::kHeightField:
        return heightField && std::isfinite(heightScale) && heightScale != 0.0f && Positive(rowScale) &&
               Positive(columnScale);
    default:
        return false;
    }
}

// Gives each pair the same answer, contact detection with solving, and reads neither the filter
// data nor the attributes.
uint32_t DefaultFilterShader(uint32_t, FilterData, uint32_t attributes1, FilterData, uint16_t& pairFlags, const void*,
                             uint32_t)
{
    pairFlags = kPairSolveContact | kPairDetectDiscreteContact;
    return kFilterDefault;
}

// The defaults follow the world's scale: length 1 gives a contact offset of 0.02, speed 10 a
// bounce threshold of 2.
SceneDesc::SceneDesc(const ToleranceScale& scale) : contactOffset(0.02f * scale.length)
{
    bounceThresholdVelocity = 0.2f * scale.speed;
}

// The area threshold grows with the square of the length. Length 100 gives a skin of 2.5 and an
// area of 600.
CookingParams::CookingParams(const ToleranceScale& s)
    : skinWidth(0.025f * s.length), areaTestEpsilon(0.06f * s.length * s.length), scale(s)
{
}

// Copies at most capacity points and returns the number copied: 5 contacts with room for 3 give 3.
// Without a point array the result is 0, whatever contactCount says.
uint32_t ContactPair::extractContacts(ContactPairPoint* out, uint32_t capacity) const
{
    uint32_t n = contactCount < capacity ? contactCount : capacity;
    if (points && n)
        std::memcpy(out, points, n * sizeof(ContactPairPoint));
    return points ? n : 0;
}

// ---------------------------------------------------------------- meshes

namespace detail
{
Bounds KitConvexMesh::getLocalBounds() const
{
    Bounds b;
    if (m_Vertices.empty())
        return b;
    // Starting at a real vertex keeps the origin out of the box: x values 3 and 5 give 3 to 5, not
    // 0 to 5.
    b.minimum = b.maximum = m_Vertices[0];
    for (const Vec3& v : m_Vertices)
    {
        b.minimum = Vec3(std::fmin(b.minimum.x, v.x), std::fmin(b.minimum.y, v.y), std::fmin(b.minimum.z, v.z));
        b.maximum = Vec3(std::fmax(b.maximum.x, v.x), std::fmax(b.maximum.y, v.y), std::fmax(b.maximum.z, v.z));
    }
    return b;
}

// Rebuilds both Bullet arrays from m_Vertices and clears them first, so it can run again after the
// vertices change.
void KitConvexMesh::BuildDerived()
{
    m_Points.clear();
    for (const Vec3& v : m_Vertices)
        m_Points.push_back(ToBt(v));
    m_Planes.clear();
    btAlignedObjectArray<btVector3> planes;
    btGeometryUtil::getPlaneEquationsFromVertices(m_Points, planes);
    // The routine gives each plane as (n, d) with n.x + d = 0 on the plane.
    for (int i = 0; i < planes.size(); ++i)
        m_Planes.push_back(planes[i]);
}

void KitConvexMesh::release()
{
    Delete(this);
}

KitTriangleMesh::~KitTriangleMesh()
{
    // The shape refers to the interface, so it goes first. Both are null if loading failed before
    // BuildDerived(), which Delete() accepts.
    Delete(m_Shape);
    Delete(m_Interface);
}

// Bullet gets pointers into m_Vertices and m_Triangles, not copies, so neither vector may change
// or move while the shape exists. Call this once per mesh: it allocates a new interface and shape
// each time.
void KitTriangleMesh::BuildDerived()
{
    btIndexedMesh part;
    part.m_numTriangles = static_cast<int>(m_Triangles.size() / 3);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(m_Triangles.data());
    part.m_triangleIndexStride = 3 * sizeof(uint32_t);
    part.m_numVertices = static_cast<int>(m_Vertices.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(m_Vertices.data());
    part.m_vertexStride = sizeof(Vec3);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    m_Interface = New<btTriangleIndexVertexArray>();
    m_Interface->addIndexedMesh(part, PHY_INTEGER);
    // The two flags ask for quantized bounds and for the bounding volume tree to be built right
    // away, which reads the vertices and indices during this call.
    m_Shape = New<btBvhTriangleMeshShape>(m_Interface, true, true);
}

void KitTriangleMesh::release()
{
    Delete(this);
}

// Samples lie row by row: with 4 columns, row 2, column 1 is sample 9. The value is the raw sample
// without the geometry's heightScale. Outside the grid the result is 0, which a real sample may
// hold too.
float KitHeightField::getHeight(uint32_t row, uint32_t column) const
{
    if (row >= m_Rows || column >= m_Columns)
        return 0.0f;
    return static_cast<float>(m_Samples[static_cast<size_t>(row) * m_Columns + column]);
}

void KitHeightField::release()
{
    Delete(this);
}
} // namespace detail

} // namespace physkit
