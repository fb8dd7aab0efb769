#pragma once
// The transform data of particle renderers: the renderer update manager's job
// for them, and the local box that a system's world box makes in its
// transform's space.
#include <cstddef>

#include "engine/core/math/AABB.h"
#include "engine/core/math/Matrix3x3.h"

class Transform;
struct RendererUpdateJobData;
struct TransformAccess;

// The pseudo-inverse of m by a singular value decomposition (five Jacobi
// sweeps); singular values below 1e-6 count as zero.
Matrix3x3f PseudoInverse3x3(const Matrix3x3f& m);

// The inverse of the rotation and scale part of a world matrix, taken on
// columns scaled to unit mean length: zero for a matrix that scales to
// nothing, the pseudo-inverse for one that flattens space.
Matrix3x3f InverseRotationAndScale(const Matrix3x3f& m);

// The world rotation of the transform composed from the local rotations, each
// parent's negative scale folded in as a flip of its axes.
Matrix3x3f WorldRotationWithScaleSigns(const Transform& t);

// A world box carried into a frame: centre' = A (centre - origin),
// extents' = |A| extents.
AABB CarryBoundsInto(const AABB& world, const Vector3f& origin, const Matrix3x3f& toLocal);

// Renderer type of particle renderers: world matrix, the system's world box,
// its local box in the transform's space (by the system's scaling mode), and
// the hierarchy's combined scale flags.
void UpdateParticleRendererTransforms(RendererUpdateJobData* data, const TransformAccess* transforms, size_t count);
