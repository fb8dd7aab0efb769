#pragma once
// Meshes made from numbers alone, for the sample bundle, the tests and the
// fuzz seeds: a quad, a cube, a disc, a grid, a sphere of rings, the
// twenty-sided solid and a sphere made from it, and a square pyramid, each
// with positions,
// normals, one texture-coordinate set and a colour, at a chosen size and
// stored at a chosen compression level.
#include <cstdint>
#include <string>
#include <vector>

class Mesh;

struct MeshShapeDesc
{
    // "quad", "cube", "disc", "grid", "sphere", "icosahedron", "icosphere", "pyramid"
    std::string kind = "quad";
    // Edge length (quad, cube, grid), diameter (disc, sphere, icosahedron,
    // icosphere), or depth of the pyramid (apex at the origin, base at
    // z = size with its corners at +-size).
    float size = 1.0f;
    int segments = 16;   // disc rim vertices, grid cells along each side, or sphere slices
    int compression = 0; // 0 plain, 1 to 3 compressed
    uint8_t color[4] = {255, 255, 255, 255};
    // The texture coordinates again as the baked and real-time lightmap
    // coordinates (sets 1 and 2).
    bool lightmapUVs = false;
};

// Fills the mesh; false with a reason for an unknown kind or out-of-range numbers.
bool BuildMeshShape(Mesh& mesh, const MeshShapeDesc& desc, std::string& error);
// The stored bytes of a shape's mesh (the binary form of the object).
std::vector<uint8_t> MeshShapeBytes(const MeshShapeDesc& desc);
