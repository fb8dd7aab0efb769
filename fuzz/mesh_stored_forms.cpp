// Reads arbitrary bytes as a stored mesh, plain or compressed (the
// compression byte of the data chooses), then walks what it loaded: indices
// of every sub-mesh, positions, colours, bounds, and a second write and read.
// fuzz-libs: meshes
// fuzz-sources: tools/datagen/MeshShapes.cpp
// fuzz-seeds
// fuzz-covers: engine/meshes/*.cpp engine/transfer engine/objects/persistence
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/meshes/Mesh.h"
#include "fuzz/SeedCorpus.h"
#include "tests/support/SerializeTestUtil.h"
#include "tools/datagen/MeshShapes.h"

namespace
{
void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    int n = 0;
    for (const char* kind : {"quad", "cube", "disc", "grid"})
        for (int level = 0; level <= 3; ++level)
        {
            MeshShapeDesc desc;
            desc.kind = kind;
            desc.segments = 5;
            desc.compression = level;
            desc.color[1] = uint8_t(60 * level);
            std::vector<uint8_t> bytes = MeshShapeBytes(desc);
            WriteSeed(dir, n++, std::string(bytes.begin(), bytes.end()));
        }
    std::exit(0);
}

struct SeedWriter
{
    SeedWriter() { WriteSeedsIfAsked(); }
} s_SeedWriter;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto mesh = MakeObject<Mesh>();
    ReadObject(*mesh, std::vector<uint8_t>(data, data + size));
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    for (uint32_t s = 0; s < mesh->GetSubMeshCount(); ++s)
    {
        mesh->GetIndices(s, indices);
        mesh->GetSubMeshDrawRange(s, true);
    }
    std::vector<Vector3f> positions(mesh->GetVertexCount());
    mesh->GetVertices(positions.data());
    std::vector<ColorRGBA32> colors(mesh->GetVertexCount());
    mesh->GetColors32(colors.data());
    mesh->RecalculateBounds();
    std::vector<uint8_t> again = WriteObject(*mesh);
    auto copy = MakeObject<Mesh>();
    ReadObject(*copy, again);
    return 0;
}
