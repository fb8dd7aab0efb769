#pragma once
// The list of what a canvas draws: one record per canvas renderer below it
// (two for a renderer with a pop instruction) and one marker record per
// directly nested canvas, in depth-first hierarchy order. Renderers write
// their changes into their records on the main thread; the batch build reads
// the list on worker threads, so every edit waits for the canvas's build.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/jobs/JobTypes.h"
#include "engine/core/math/AABB.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Rectf.h"
#include "engine/core/math/Vector4f.h"
#include "engine/meshes/SubMesh.h"

struct SharedMeshData;

namespace UI
{
constexpr int kCanvasRecordSlots = 8;

inline Matrix4x4f CanvasIdentityMatrix()
{
    Matrix4x4f m;
    m.MakeIdentity();
    return m;
}

struct CanvasElementRecord
{
    int32_t materials[kCanvasRecordSlots] = {};
    SubMesh subMeshes[kCanvasRecordSlots] = {};
    int32_t materialCount = 0;
    TextureID mainTexture{};
    TextureID alphaTexture{};
    Vector4f texelSize{};
    SharedMeshData* meshData = nullptr; // one counted reference
    int32_t elementIndex = 0;
    Matrix4x4f elementToCanvas = CanvasIdentityMatrix();
    MinMaxBounds localBounds;
    MinMaxBounds canvasBounds;
    // (minX, minY, -maxX, -maxY) and (maxX, maxY, -minX, -minY): two records
    // overlap when every lane of B of one is greater than that lane of A of
    // the other, so touching edges do not overlap.
    float overlapA[4] = {};
    float overlapB[4] = {};
    ColorRGBA color{1, 1, 1, 1};
    float inheritedAlpha = 1.0f;
    Rectf clipRect{0, 0, 0, 0};
    uint8_t alphaOnlyTexture = 0;
    uint8_t rectClipping = 0;
    uint8_t nestedCanvas = 0;
    uint8_t flat = 1;
    uint8_t culled = 0;
};

// True when every lane of `b` exceeds the same lane of `a`.
inline bool CanvasOverlaps(const float a[4], const float b[4])
{
    return b[0] > a[0] && b[1] > a[1] && b[2] > a[2] && b[3] > a[3];
}

// Canvas bounds from the local bounds and the matrix (all eight corners), the
// overlap vectors and the flat flag.
void ComputeRecordCanvasBounds(CanvasElementRecord& record);

class Canvas;

// Where a renderer's record lives.
struct CanvasLinkSlot
{
    struct CanvasSourceData* source = nullptr;
    int32_t recordIndex = -1;
    int32_t linkIndex = -1;
    int32_t absoluteDepth = -1;
};

struct CanvasSourceData
{
    Canvas* owner = nullptr;
    Matrix4x4f rootWorldToLocal = CanvasIdentityMatrix();
    dynamic_array<CanvasLinkSlot*> links{kMemCanvas};
    dynamic_array<CanvasElementRecord> records{kMemCanvas};
    int32_t totalVertices = 0;
    int32_t totalIndices = 0;
};

// Waits for the ticket, unlinks every listed renderer, drops every record's
// mesh reference and empties the list, the links and both totals.
void ReleaseCanvasElementList(CanvasSourceData& source, JobTicket& ticket);
} // namespace UI
