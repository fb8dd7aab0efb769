#pragma once
// The three scenes measured against the peer solver. Both sides build them
// from these numbers, so that the same bodies, shapes, time step and iteration
// counts meet in each.

namespace bench2d
{

constexpr float kTimeStep = 1.0f / 60.0f;
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
constexpr int kStepsPerRun = 300;

// Pyramid: rows of unit boxes on a wide static ground.
constexpr int kPyramidRows = 20;
// Falling pile: bodies of three kinds dropped into an open container.
constexpr int kPileBodies = 1000;
// Ray casts: a grid of static shapes and rays across it, nearest hit each.
constexpr int kRayShapes = 1000;
constexpr int kRays = 1000;

// Deterministic position of pile body i (row-major above the container).
inline void PileStart(int i, float* x, float* y)
{
    *x = -19.0f + static_cast<float>(i % 40) * 0.95f + 0.05f * static_cast<float>(i % 3);
    *y = 2.0f + static_cast<float>(i / 40) * 1.1f;
}

// Static shape j of the ray scene: a 40 x 25 grid, boxes and circles alternating.
inline void RayShape(int j, float* x, float* y, bool* circle)
{
    *x = -40.0f + static_cast<float>(j % 40) * 2.0f;
    *y = -25.0f + static_cast<float>(j / 40) * 2.0f;
    *circle = (j % 2) == 1;
}

// Ray k: from a point on the left edge to one on the right edge.
inline void Ray(int k, float* x1, float* y1, float* x2, float* y2)
{
    *x1 = -45.0f;
    *y1 = -26.0f + 0.05f * static_cast<float>(k);
    *x2 = 45.0f;
    *y2 = 26.0f - 0.047f * static_cast<float>(k);
}

} // namespace bench2d
