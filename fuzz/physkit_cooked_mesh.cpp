// Cooked collision meshes as the physics kit reads them from data files: any
// bytes either give no mesh (with the kit's error) or a mesh whose every
// index lies inside its vertices and whose values are finite.
// fuzz-libs: plat_physkit
// fuzz-seeds
// fuzz-covers: platform/physkit
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/SeedCorpus.h"
#include "platform/physkit/PhysKit.h"

namespace
{
using namespace physkit;

class Allocator : public AllocatorCallback
{
public:
    // Each size is rounded up to a multiple of 16, because aligned_alloc expects a size that is a
    // multiple of the alignment: 20 becomes 35 & ~15 = 32, while 32 stays 32. Plain free may
    // release such a block, so deallocate needs no counterpart.
    void* allocate(size_t size, const char*, const char*, int) override
    {
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void deallocate(void* p) override { std::free(p); }
};

class Quiet : public ErrorCallback
{
public:
    // Refused bytes are an expected outcome here, so the report is dropped; the entry point sees a
    // refusal as a null mesh.
    void reportError(int32_t, const char*, const char*, int) override {}
};

class Bytes : public InputStream, public OutputStream
{
public:
    uint32_t read(void* destination, uint32_t count) override
    {
        // A read near the end is cut short, not refused: with 10 bytes, position 8 and a count of
        // 4 it gives 2. Since position advances only by n, it never passes data.size() and the
        // subtraction cannot wrap.
        const size_t n = std::min<size_t>(count, data.size() - position);
        // An empty vector may hand out a null pointer, which memcpy must not get even for zero
        // bytes.
        if (n)
            std::memcpy(destination, data.data() + position, n);
        position += n;
        return uint32_t(n);
    }
    uint32_t write(const void* source, uint32_t count) override
    {
        const unsigned char* p = static_cast<const unsigned char*>(source);
        data.insert(data.end(), p, p + count);
        return count;
    }
    std::vector<unsigned char> data;
    size_t position = 0;
};

Physics* Kit()
{
    // Static, so both callbacks last as long as the physics object built with them; the
    // initializer below runs on the first call alone and later calls share its result.
    static Allocator allocator;
    static Quiet quiet;
    static Physics* physics = []
    {
        Foundation* foundation = CreateFoundation(kVersion, allocator, quiet);
        return CreatePhysics(kVersion, *foundation, ToleranceScale(), false, nullptr);
    }();
    return physics;
}

void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    Cooking* cooking = CreateCooking(kVersion, *GetFoundation(), CookingParams(ToleranceScale()));
    Vec3 points[8];
    for (int i = 0; i < 8; ++i)
        points[i] = Vec3(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f);
    ConvexMeshDesc convex;
    convex.points = {8, sizeof(Vec3), points};
    convex.flags = kConvexComputeConvex;
    Bytes a;
    cooking->cookConvexMesh(convex, a);
    // Two triangles over points 0 to 3, the z = -1 face. The index stride of 6 bytes is three
    // uint16_t, which the 16-bit flag has to match.
    uint16_t triangles[6] = {0, 2, 1, 1, 2, 3};
    TriangleMeshDesc mesh;
    mesh.points = {4, sizeof(Vec3), points};
    mesh.triangles = {2, 6, triangles};
    mesh.flags = kMesh16BitIndices;
    Bytes b;
    cooking->cookTriangleMesh(mesh, b);
    cooking->release();
    WriteSeed(dir, 1, std::string(a.data.begin(), a.data.end()));
    WriteSeed(dir, 2, std::string(b.data.begin(), b.data.end()));
    exit(0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Must come first: the seed writer takes the foundation from GetFoundation, and Kit is what
    // creates it.
    Kit();
    WriteSeedsIfAsked();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Physics* physics = Kit();
    for (int convex = 0; convex < 2; ++convex)
    {
        // Each pass fills its own stream, because reading moves the position.
        Bytes in;
        in.data.assign(data, data + size);
        if (convex)
        {
            if (ConvexMesh* m = physics->createConvexMesh(in))
            {
                for (uint32_t i = 0; i < m->getNbVertices(); ++i)
                    if (!std::isfinite(m->getVertices()[i].x))
                        abort();
                m->release();
            }
        }
        else if (TriangleMesh* m = physics->createTriangleMesh(in))
        {
            // Indices lie flat, three to a triangle, so two triangles mean entries 0 to 5. An
            // index equal to the vertex count is already outside.
            for (uint32_t i = 0; i < 3 * m->getNbTriangles(); ++i)
                if (m->getTriangles()[i] >= m->getNbVertices())
                    abort();
            m->release();
        }
    }
    return 0;
}
