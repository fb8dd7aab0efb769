#pragma once
// Where every new particle starts and which way it first moves: on or inside
// a sphere, hemisphere, cone, box, circle, donut or edge. The module adds a
// start offset to each new particle's position and replaces its velocity by
// a start direction; the driver then multiplies by the start speed. Mesh
// shapes start particles on a mesh, a mesh renderer's mesh or a skinned mesh
// renderer's mesh in its current pose.
#include <cstdint>

#include "engine/core/math/AABB.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3f.h"
#include "engine/particles/MinMaxValues.h"
#include "engine/particles/ParticleRandom.h"
#include "engine/particles/modules/ParticleSystemModule.h"
#include "engine/particles/modules/ShapeMesh.h"

class ParticleStorage;
struct ParticleSystemSettings;
struct ParticleSystemState;
struct EmissionState;

enum ShapeType : int32_t
{
    kShapeSphere = 0,
    kShapeSphereShell = 1,
    kShapeHemisphere = 2,
    kShapeHemisphereShell = 3,
    kShapeCone = 4,
    kShapeBox = 5,
    kShapeMesh = 6,
    kShapeConeShell = 7,
    kShapeConeVolume = 8,
    kShapeConeVolumeShell = 9,
    kShapeCircle = 10,
    kShapeCircleEdge = 11,
    kShapeSingleSidedEdge = 12,
    kShapeMeshRenderer = 13,
    kShapeSkinnedMeshRenderer = 14,
    kShapeBoxShell = 15,
    kShapeBoxEdge = 16,
    kShapeDonut = 17,
};

enum ShapePlacementMode : int32_t
{
    kShapePlacementVertex = 0,
    kShapePlacementEdge = 1,
    kShapePlacementTriangle = 2,
};

enum MultiModeParameterMode : int32_t
{
    kMultiModeRandom = 0,
    kMultiModeLoop = 1,
    kMultiModePingPong = 2,
    kMultiModeBurstSpread = 3,
};

// A value with the way a particle's place along it is chosen.
struct MultiModeParameter
{
    float value = 1.0f;
    int32_t mode = kMultiModeRandom;
    float spread = 0.0f;
    MinMaxCurve speed{kMinMaxCurveConstant, 1.0f};

    // Four places in [0, range] (or on multiples of step, which the caller
    // keeps to at most 2^24 steps of the range), one draw per lane.
    static void SampleRandom(XorShiftRandom4& random, float range, float step, float out[4]);
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// Four-lane forms of the shape arithmetic.
namespace shape_math
{
void SinCos(float angle, float& s, float& c);
float Sqrt(float x);
float InvSqrt(float x);
float Cbrt(float v);
float Atan2(float y, float x);
float Reciprocal(float x);
float Floor(float y);
} // namespace shape_math

class ShapeModule : public ParticleSystemModule
{
public:
    ShapeModule() { Reset(); }
    void Reset();
    void CheckConsistency();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void ResetRandom(uint32_t seed)
    {
        shapeRandom.Seed(seed);
        for (float& p : loopPositions)
            p = 0.0f;
    }
    // Advances the Loop and PingPong positions by one simulation step.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, float dt);
    // Places rows [first, count): adds the shape offset, sets the start direction.
    void Emit(const ParticleSystemState& state, ParticleStorage& particles, const EmissionState& emission,
              const Matrix4x4f& emitter, size_t first, bool setAxis, uint64_t n);
    // Main thread, before an update: resolves the mesh of a mesh shape
    // (the mesh, or the one a mesh renderer or skinned mesh renderer draws)
    // and rebuilds the triangle table when the mesh or its data changed; a
    // mesh that cannot be sampled leaves the table empty. Clamps the material
    // index to the sub-meshes. A skinned renderer's pose of this update is
    // taken into the system's frame, which `worldToSystem` takes world space into.
    void PrepareMesh(const Matrix4x4f& worldToSystem = Matrix4x4f::identity);
    bool HasMeshTable() const { return !mesh.table.Empty(); }
    // The box of start positions grown by the travel distances lo..hi (in/out).
    void CalculateBounds(float box[6], const Vector3f& scale, float& lo, float& hi) const;

    int32_t type = kShapeCone;
    float angle = 25.0f;
    float length = 5.0f;
    Vector3f boxThickness{0, 0, 0};
    float radiusThickness = 1.0f;
    float donutRadius = 0.2f;
    Vector3f m_Position{0, 0, 0};
    Vector3f m_Rotation{0, 0, 0};
    Vector3f m_Scale{1, 1, 1};
    int32_t placementMode = kShapePlacementVertex;
    int32_t m_Mesh = 0;
    int32_t m_MeshRenderer = 0;
    int32_t m_SkinnedMeshRenderer = 0;
    int32_t m_MeshMaterialIndex = 0;
    float m_MeshNormalOffset = 0.0f;
    bool m_UseMeshMaterialIndex = false;
    bool m_UseMeshColors = true;
    bool alignToDirection = false;
    float randomDirectionAmount = 0.0f;
    float sphericalDirectionAmount = 0.0f;
    float randomPositionAmount = 0.0f;
    MultiModeParameter radius;
    MultiModeParameter arc;

    XorShiftRandom4 shapeRandom;
    // Radius position, its value a step before, arc position (turns), its value a step before.
    float loopPositions[4] = {0, 0, 0, 0};
    ShapeMeshCache mesh;
    // The local box of the sampled mesh (a renderer's local box for the
    // renderer shapes, the first sub-mesh's for a mesh); zero without one.
    AABB meshBounds{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};

private:
    struct Group;
    struct ArcPlacement;
    void Finalize(Group& g, float randomDirection);
    // The shapes placed along an arc or the edge, each in the four variants
    // of the placing mode (`Mode`: kMultiModeRandom, Loop, PingPong or
    // BurstSpread), over rows [first, count) in groups of four.
    template <int32_t Mode> void EmitCone(Group& g, const ArcPlacement& a, size_t first, size_t count);
    template <int32_t Mode> void EmitConeVolume(Group& g, const ArcPlacement& a, size_t first, size_t count);
    template <int32_t Mode> void EmitCircle(Group& g, const ArcPlacement& a, size_t first, size_t count);
    template <int32_t Mode> void EmitSingleSidedEdge(Group& g, const ArcPlacement& a, size_t first, size_t count);
    template <int32_t Mode> void EmitDonut(Group& g, const ArcPlacement& a, size_t first, size_t count);
    // The place along the arc (an angle) or the edge (a distance) of the
    // group at `row`, by the mode.
    template <int32_t Mode> void ArcTheta(const ArcPlacement& a, size_t row, float out[4]);
    template <int32_t Mode> void EmitAlongArc(Group& g, const ArcPlacement& a, size_t first, size_t count);
};
