#pragma once
// The skybox cameras draw around themselves: six textured cube faces for a
// material whose shader has six passes (one per face) and does not ask for
// the sphere (its sub-shader's "SkyboxSphereOnly" tag "true"), else a
// tessellated unit sphere drawn once per pass of type 0, 1 or 4. Passes the
// material switched off draw nothing. Both meshes are generated once and
// kept in static device buffers.
#include <cstdint>
#include <vector>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3f.h"

class Camera;
class Material;

struct SkyboxCubeVertex
{
    float position[3];
    uint32_t color;
    float uv[2];
};
static_assert(sizeof(SkyboxCubeVertex) == 24, "cube vertices are 24 bytes");

struct SkyboxSphereVertex
{
    float position[3];
    uint32_t color;
    float direction[3];
};
static_assert(sizeof(SkyboxSphereVertex) == 28, "sphere vertices are 28 bytes");

// The 36 cube vertices, face f (+Z, -Z, +X, -X, +Y, -Y) at 6f to 6f + 5.
const std::vector<SkyboxCubeVertex>& GetSkyboxCubeVertices();
// The sphere's triangle list: an octahedron subdivided three times, its
// triangles near the horizon split twice more.
const std::vector<SkyboxSphereVertex>& GetSkyboxSphereVertices();

// The projection the sky is drawn with: the camera's (identity for an
// orthographic camera) with the near plane at 0.01 of `nearClip`, made
// infinite with `epsilon`.
Matrix4x4f ComputeSkyboxProjection(const Matrix4x4f& cameraProjection, bool orthographic, float nearClip, float farClip,
                                   float epsilon);

// What one sky draw did: the number of draws and the passes they used.
struct SkyboxDrawStats
{
    int32_t draws = 0;
    int32_t vertices = 0;
    std::vector<int32_t> passes;
};

// Draws `material` around `camera`; nothing without a material. Returns the
// draws it made (for its callers' checks).
SkyboxDrawStats DrawSkybox(Material* material, const Camera& camera);
// One face of an environment capture (faces +X, -X, +Y, -Y, +Z, -Z), under
// the device's matrices and builtin values as they stand: a material of six
// passes draws its pass 2, 3, 4, 5, 0 or 1, the cube face of that pass; any
// other material draws the sphere once per pass.
SkyboxDrawStats DrawSkyboxFace(Material* material, int32_t face);
// The meshes' static device buffers (null until a draw made them); the
// release deletes them while a device exists and forgets them, and runs by
// itself when the device shuts down.
class GfxBuffer;
void GetSkyboxMeshBuffers(GfxBuffer*& cube, GfxBuffer*& sphere);
void ReleaseSkyboxMeshes();
// The camera's clear draws the active scene's skybox through this.
void RegisterSkyboxService();
