#pragma once
// Sliced and tiled sprite geometry: the sprite is cut by its border into up to
// nine cells; corners keep their size, edges and centre are stretched
// (sliced) or filled with copies of the source cell (tiled). Planning and
// buffer sizing run on the main thread, the filling in one job on the
// caller's ticket; every reader of the mesh waits on that ticket first.
#include <cstdint>

#include "engine/core/jobs/JobTypes.h"
#include "engine/core/math/Vector2f.h"
#include "engine/meshes/Mesh.h"

class Sprite;

enum SpriteDrawMode : int32_t
{
    kSpriteDrawModeSimple = 0,
    kSpriteDrawModeSliced = 1,
    kSpriteDrawModeTiled = 2,
};

struct NineSliceCell
{
    int32_t gridIndex = 0; // column + 3 * row, 0 bottom-left .. 8 top-right
    Vector2f sourceOffset;
    Vector2f sourceSize;
    Vector2f targetPosition;
    Vector2f targetSize;
};

struct NineSliceJobData
{
    float uvRect[4] = {0, 0, 0, 0}; // uMin, vMin, uMax, vMax
    float adaptiveThreshold = 0;
    Vector2f spriteSize;
    SharedMeshData* meshData = nullptr; // owned by the job
    int32_t drawMode = kSpriteDrawModeSliced;
    int32_t cellCount = 0;
    bool adaptive = false;
    NineSliceCell cells[9];
};

constexpr uint32_t kNineSliceMaxVertices = 65534;
constexpr uint32_t kNineSliceMaxIndices = 196604;

// Takes over the caller's reference on `meshData` (writable, one reference
// raised for this call). True when the job was scheduled on `fence`; false
// when the fallback rectangle was written at once.
bool ScheduleNineSliceGeneration(JobTicket& fence, SharedMeshData* meshData, const Vector2f& size, int32_t drawMode,
                                 bool adaptive, const Sprite& sprite, float threshold);

// border: left, bottom, right, top in units.
void ComputeNineSliceCells(const float border[4], const Vector2f& origin, const Vector2f& size,
                           const Vector2f& spriteSize, NineSliceCell cells[9], int32_t& count);
void CountNineSliceGeometry(float threshold, int32_t drawMode, bool adaptive, const NineSliceCell* cells, int32_t count,
                            int32_t& indexCount, int32_t& vertexCount);
void NineSliceGenerationJob(void* jobData);
void FillNineSliceGeometry(NineSliceJobData& data);
