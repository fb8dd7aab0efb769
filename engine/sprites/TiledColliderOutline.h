#pragma once
// The outline of a 2D box collider that follows a sliced or tiled sprite: the
// box was laid out against the sprite at its own size, so when the renderer
// stretches or repeats the sprite the box is stretched or repeated the same
// way. The result is one four-point path per box: one box for a sliced
// sprite or a box covering the sprite up to its borders, else one per tile,
// inset in each tile as the collider is inset in the sprite. Runs as one job
// on the caller's ticket; the caller waits on it before reading the output.
#include <cstdint>

#include "engine/core/geometry/Polygon2D.h"
#include "engine/core/jobs/JobTypes.h"
#include "engine/sprites/NineSlice.h"
#include "engine/sprites/SpriteTilingProperty.h"

struct TiledColliderJobData
{
    NineSliceCell cells[9];
    int32_t cellCount = 0;
    Polygon2D* source[9] = {};
    SpriteTilingProperty property;
    Polygon2D* output = nullptr;
    float tolerance = 0.0025f;
    int32_t minimumPoints = 1;
    Polygon2D* mapped[9] = {};
    bool clampToPartialTiles = true;
};

// corners: the box's bottom-left and top-right in the collider's space. The
// output must stay alive and untouched until the ticket has been waited on.
void ScheduleTiledColliderOutline(JobTicket& fence, const SpriteTilingProperty& property, const Vector2f corners[2],
                                  Polygon2D& output, float tolerance);
void TiledColliderOutlineJob(void* data);
void GenerateTiledColliderOutline(TiledColliderJobData& data);
void MapPointsToTiles(TiledColliderJobData& data, int32_t cellIndex);
// Grid index 0..8 (column + 3 * row) of a point against the sprite's inner (border) and outer rectangles.
int32_t ClassifyNineSliceRegion(const Vector2f& point, const Vector2f& innerMin, const Vector2f& innerMax,
                                const Vector2f& outerMin, const Vector2f& outerMax);
void SortPointsByDistance(dynamic_array<Vector2f>& points, const Vector2f& reference);
