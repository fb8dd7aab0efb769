#pragma once
// Light halos: glowing squares around the lights that ask for one, kept in
// one global list in the order they were added. Their lights keep each
// record's transform, colour, size and layer up to date; the render path
// draws every halo the camera sees after its opaque objects, as one
// triangle strip in the graphics settings' halo shader, the colour faded in
// as a halo comes nearer than twice its size and the square culled once its
// centre is nearer than its size.
#include <cstdint>

#include "engine/camera/flares/EffectVertex.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3f.h"

class Camera;
class CameraCullingResults;
class Shader;
class Transform;
struct ShaderPassContext;

struct LightHalo
{
    Transform* transform = nullptr;
    Vector3f worldPosition{0, 0, 0};
    Vector3f viewPosition{0, 0, 0};
    ColorRGBA32 color{0, 0, 0, 255};
    // Half the side of the square, in world units.
    float size = 1.0f;
    int32_t handle = 0;
    uint32_t layerMask = 1;
};

// One vertex of the strip: position, colour, texture coordinate (24 bytes).
using HaloVertex = EffectVertex;

constexpr int kHaloVertexCount = 21;
constexpr int kHalosPerBatch = 64;

// The colour at view depth z: whole from -z = 2 size on, scaled by
// f / 256 nearer, f = floor(255 (-z / size - 1) + 0.5) + 1; in the linear
// colour space red, green and blue then leave sRGB.
ColorRGBA32 FadeHaloColor(ColorRGBA32 color, float viewZ, float size, bool linearColorSpace);
// A halo's 21 strip vertices in view space: the centre (0.333 size towards
// the camera) doubled at both ends, joining halos with degenerate triangles,
// between the eight ring points of the square.
void BuildHaloVertices(const Vector3f& viewPosition, float size, ColorRGBA32 color, HaloVertex out[kHaloVertexCount]);

class LightHaloList
{
public:
    // A new record: the last record's handle + 1, or 1 in an empty list.
    int32_t AddHalo();
    // Unknown handles change nothing.
    void UpdateHalo(int32_t handle, Transform* transform, ColorRGBA32 color, uint32_t layerMask, float size);
    void DeleteHalo(int32_t handle);
    const LightHalo* Find(int32_t handle) const;
    size_t size() const { return m_Halos.size(); }
    void Clear() { m_Halos.clear_dealloc(); }

    // False for an empty list and for a render in a replacement shader.
    bool ShouldRender(const CameraCullingResults* results = nullptr) const;
    // Draws the halos the camera (its culling mask) sees with the given
    // world-to-camera matrix, their strips built by one job per batch of 64
    // straight into one chunk, drawn in one go; the number of halos drawn.
    int32_t Render(ShaderPassContext& passContext, const Matrix4x4f& worldToCamera, uint32_t cullingMask);
    // What the last render built: its batches and vertices.
    int32_t GetLastBatchCount() const { return m_LastBatches; }
    int32_t GetLastVertexCount() const { return m_LastVertices; }

private:
    dynamic_array<LightHalo> m_Halos{kMemDefault};
    int32_t m_LastBatches = 0;
    int32_t m_LastVertices = 0;
};

// The global list's halos for `camera`: nothing for an empty list or a
// render in a replacement shader; in single-pass stereo once per eye with
// that eye's view (the device's active eye that eye alone, put back after),
// else once with the camera's view. The number of halos drawn, over both
// eyes.
int32_t RenderHalosForCamera(const CameraCullingResults* results, const Camera& camera);

// Made with the camera manager, gone with it (null between).
LightHaloList& GetLightHaloList();
LightHaloList* GetLightHaloListPtr();
void CreateLightHaloList();
void DestroyLightHaloList();

// The halo shader: the graphics settings' builtin entry, unless a getter is
// set (tests, tools).
void SetLightHaloShaderGetter(Shader* (*getter)());
void CleanupLightHaloMaterial();
