/*
 * Builds the mesh of a sliced or tiled sprite by cutting its rectangle into at most nine cells and
 * covering them with stretched or repeated quads. ScheduleNineSliceGeneration does the sizing on
 * the calling thread, then passes a data block to NineSliceGenerationJob, which writes vertices
 * and indices. Buffers are sized from CountNineSliceGeometry and filled by FillNineSliceGeometry,
 * so the two must agree on how many quads a cell takes. When the counts fall outside the limits, a
 * single quad is written at once and no job runs.
 */
#include "engine/sprites/NineSlice.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/jobs/JobSystem.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/text/FormatString.h"
#include "engine/sprites/Sprite.h"

namespace
{
// Goes through trunc: 2.5 gives 3, 2.0 stays 2, and -2.5 gives -2.
float RoundUp(float r)
{
    float t = std::trunc(r);
    return r > t ? t + 1 : t;
}
float RoundDown(float r)
{
    float t = std::trunc(r);
    return t > r ? t - 1 : t;
}
// Whole number of tiles for a ratio r, never below one. With threshold 0.5 and source length 1, r
// = 2.6 gives 3, 2.4 gives 2 and 0.3 gives 1.
float AdaptiveCount(float r, float threshold, float sourceLength)
{
    float f = RoundDown(r);
    float n = f + ((r - f) > threshold * sourceLength ? 1.0f : 0.0f);
    return n < 1 ? 1 : n;
}

struct Segment
{
    int index;
    float sourceOffset, sourceLength, targetOffset, targetLength;
};

// Splits one axis into low border, middle and high border. Borders 1 and 1, sprite length 3 and
// target 4 give target lengths 1, 2, 1 at offsets 0, 1, 3. With target 1 the factor is 0.5: both
// borders shrink to 0.5, the middle becomes negative and is dropped, and two segments come back.
int CutAxis(float low, float high, float target, float spriteLength, Segment out[3])
{
    const float s = low + high;
    const float length = std::fabs(target);
    const float factor = s > length ? length / s : 1.0f;
    const float pairs[3][2] = {{low, low * factor}, {spriteLength - s, length - s}, {high, high * factor}};
    float sourceAt = 0, targetAt = 0;
    int count = 0;
    for (int i = 0; i < 3; ++i)
    {
        const float src = pairs[i][0], dst = pairs[i][1];
        // Only segments with positive lengths on both sides pass, so later divisions by a cell's
        // source size never meet zero. The index keeps the original place when a neighbour is
        // dropped.
        if (src > 0 && dst > 0)
            out[count++] = Segment{i, sourceAt, src, targetAt, dst};
        // The offsets advance even for a dropped segment: a border squeezed out of the target
        // still occupies its part of the source.
        sourceAt += src > 0 ? src : 0;
        targetAt += dst > 0 ? dst : 0;
    }
    return count;
}

void SetOneSubMesh(SharedMeshData& mesh, uint32_t indexCount, uint32_t vertexCount)
{
    mesh.subMeshes.clear();
    SubMesh sub;
    sub.indexCount = indexCount;
    sub.vertexCount = vertexCount;
    mesh.subMeshes.push_back(sub);
}

// Position and texture coordinate have separate strides, so the channels may be interleaved or
// apart. z is always 0.
void WriteVertex(uint8_t* pos, uint8_t* uv, uint32_t posStride, uint32_t uvStride, uint32_t i, float x, float y,
                 float u, float v)
{
    const float p[3] = {x, y, 0}, t[2] = {u, v};
    memcpy(pos + size_t(i) * posStride, p, sizeof(p));
    memcpy(uv + size_t(i) * uvStride, t, sizeof(t));
}
} // namespace

// Crosses the column segments with the row segments, row by row. For size.x = -4 and pivot 0.5 the
// origin is 2; adding the negative size starts the cells at -2, and they end at 2.
void ComputeNineSliceCells(const float border[4], const Vector2f& origin, const Vector2f& size,
                           const Vector2f& spriteSize, NineSliceCell cells[9], int32_t& count)
{
    Segment xs[3], ys[3];
    const int nx = CutAxis(border[0], border[2], size.x, spriteSize.x, xs);
    const int ny = CutAxis(border[1], border[3], size.y, spriteSize.y, ys);
    count = 0;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
        {
            NineSliceCell& c = cells[count++];
            // 0 is the cell at the low end of both axes, 4 the centre and 8 the high end of both,
            // also when cells between them are missing.
            c.gridIndex = xs[i].index + 3 * ys[j].index;
            c.sourceOffset = Vector2f(xs[i].sourceOffset, ys[j].sourceOffset);
            c.sourceSize = Vector2f(xs[i].sourceLength, ys[j].sourceLength);
            c.targetSize = Vector2f(xs[i].targetLength, ys[j].targetLength);
            // A negative size puts the same, unmirrored layout on the other side of the pivot.
            c.targetPosition = Vector2f(origin.x + xs[i].targetOffset + (size.x < 0 ? size.x : 0),
                                        origin.y + ys[j].targetOffset + (size.y < 0 ? size.y : 0));
        }
}

void CountNineSliceGeometry(float threshold, int32_t drawMode, bool adaptive, const NineSliceCell* cells, int32_t count,
                            int32_t& indexCount, int32_t& vertexCount)
{
    // Summed as floats because a tiny source tile in a huge target could overflow an int long
    // before the limits are checked.
    float vertices = 0, indices = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const NineSliceCell& c = cells[i];
        if (drawMode != kSpriteDrawModeTiled)
        {
            vertices += 4;
            indices += 6;
            continue;
        }
        const float rx = c.targetSize.x / c.sourceSize.x, ry = c.targetSize.y / c.sourceSize.y;
        float nx, ny;
        if (adaptive)
        {
            nx = AdaptiveCount(rx, threshold, c.sourceSize.x);
            ny = AdaptiveCount(ry, threshold, c.sourceSize.y);
        }
        else
        {
            // A partial tile still costs a whole quad: target 5 over source 2 is 2.5, so three.
            nx = RoundUp(rx);
            ny = RoundUp(ry);
        }
        const float tiles = nx * ny;
        vertices = vertices + tiles * 4;
        indices = indices + tiles * 6;
    }
    // Sizes past what an int holds saturate; the limits refuse them anyway.
    vertexCount = vertices < 2147483520.0f ? int32_t(vertices) : INT32_MAX;
    // 2147483520 is the largest float below 2 to the power 31, so the cast stays in range. A NaN
    // fails the comparison and ends up at INT32_MAX too.
    indexCount = indices < 2147483520.0f ? int32_t(indices) : INT32_MAX;
}

void FillNineSliceGeometry(NineSliceJobData& data)
{
    SharedMeshData& mesh = *data.meshData;
    uint32_t posStride = 0, uvStride = 0;
    uint8_t* pos = mesh.vertexData.GetChannelPointer(kShaderChannelVertex, 0, &posStride);
    uint8_t* uv = mesh.vertexData.GetChannelPointer(kShaderChannelTexCoord0, 0, &uvStride);
    uint16_t* indices = reinterpret_cast<uint16_t*>(mesh.indexBuffer.data());
    const float vertexCapacity = float(mesh.vertexData.GetVertexCount());
    // The index buffer is sized in bytes and an index takes two.
    const float indexCapacity = float(mesh.indexBuffer.size() / 2);
    uint32_t vertexAt = 0, indexAt = 0;
    const float uMin = data.uvRect[0], vMin = data.uvRect[1];
    const float uExtent = data.uvRect[2] - uMin, vExtent = data.uvRect[3] - vMin;

    for (int32_t ci = 0; ci < data.cellCount; ++ci)
    {
        const NineSliceCell& c = data.cells[ci];
        // These starting values are the sliced case: one quad stretched over the whole cell.
        float cx = 1, cy = 1, tw = c.targetSize.x, th = c.targetSize.y;
        if (data.drawMode != kSpriteDrawModeSliced)
        {
            const float rx = c.targetSize.x / c.sourceSize.x, ry = c.targetSize.y / c.sourceSize.y;
            if (data.adaptive)
            {
                cx = AdaptiveCount(rx, data.adaptiveThreshold, c.sourceSize.x);
                cy = AdaptiveCount(ry, data.adaptiveThreshold, c.sourceSize.y);
                // Adaptive tiles are resized so that a whole number fits: target 5 with three
                // tiles makes each 5/3 wide.
                tw = c.targetSize.x / cx;
                th = c.targetSize.y / cy;
            }
            else
            {
                // The real count is kept and tiles stay at source size; its fraction later crops
                // the last column or row.
                cx = rx;
                cy = ry;
                tw = c.sourceSize.x;
                th = c.sourceSize.y;
            }
        }
        // Whole quads per partial row or column: a real count of 2.5 gives three.
        const float quads = RoundUp(cx) * RoundUp(cy);
        // Tested per cell before its first write, so a cell is written completely or not at all.
        if (float(vertexAt) + quads * 4 > vertexCapacity || float(indexAt) + quads * 6 > indexCapacity)
        {
            ErrorString(FormatString("Only allocated %d,%d but needs %d, %d for Sprite tiling generation",
                                     int32_t(vertexCapacity), int32_t(indexCapacity), int32_t(vertexAt + quads * 4),
                                     int32_t(indexAt + quads * 6))
                            .c_str());
            return;
        }
        // The cell's source span as a fraction of the sprite, mapped into the sprite's rectangle.
        // With sprite width 4, u from 0.5 to 1 and a left border of 1, the first cell runs from
        // 0.5 to 0.625.
        const float cuMin = uMin + uExtent * c.sourceOffset.x / data.spriteSize.x;
        const float cvMin = vMin + vExtent * c.sourceOffset.y / data.spriteSize.y;
        const float cuMax = uMin + uExtent * (c.sourceOffset.x + c.sourceSize.x) / data.spriteSize.x;
        const float cvMax = vMin + vExtent * (c.sourceOffset.y + c.sourceSize.y) / data.spriteSize.y;
        const float px = c.targetPosition.x, py = c.targetPosition.y;
        // Comparing with the real count makes 2.5 run for k = 0, 1, 2, the same three rows RoundUp
        // counted.
        for (int k = 0; float(k) < cy; ++k)
        {
            // The part of the tile that is shown: at a count of 2.5, row 2 gets 0.5. Adaptive
            // tiles are always whole.
            const float fy = cy - k > 1 ? 1 : (data.adaptive ? 1 : cy - k);
            for (int j = 0; float(j) < cx; ++j)
            {
                const float fx = cx - j > 1 ? 1 : (data.adaptive ? 1 : cx - j);
                // The texture is cropped in step with the quad, so a half tile ends at the
                // midpoint of the cell's range and is not squeezed.
                const float u1 = cuMax * fx + cuMin * (1 - fx), v1 = cvMax * fy + cvMin * (1 - fy);
                const float x0 = px + j * tw, x1 = px + (j + fx) * tw;
                const float y0 = py + k * th, y1 = py + (k + fy) * th;
                const uint32_t v = vertexAt;
                WriteVertex(pos, uv, posStride, uvStride, v + 0, x0, y0, cuMin, cvMin);
                WriteVertex(pos, uv, posStride, uvStride, v + 1, x1, y0, u1, cvMin);
                WriteVertex(pos, uv, posStride, uvStride, v + 2, x1, y1, u1, v1);
                WriteVertex(pos, uv, posStride, uvStride, v + 3, x0, y1, cuMin, v1);
                // Both triangles wind clockwise with y up, as in the single-quad fallback. The
                // 16-bit casts rely on the vertex limit checked before scheduling.
                const uint16_t quad[6] = {uint16_t(v), uint16_t(v + 2), uint16_t(v + 1),
                                          uint16_t(v), uint16_t(v + 3), uint16_t(v + 2)};
                memcpy(indices + indexAt, quad, sizeof(quad));
                vertexAt += 4;
                indexAt += 6;
            }
        }
    }
}

void NineSliceGenerationJob(void* jobData)
{
    NineSliceJobData* data = static_cast<NineSliceJobData*>(jobData);
    FillNineSliceGeometry(*data);
    // The job owns one mesh reference and its data block. The mesh goes first because its pointer
    // lives in the block, and the explicit destructor call matches the placement new.
    SharedMeshData::Release(data->meshData);
    data->~NineSliceJobData();
    ORVEX_FREE(kMemTempJobAlloc, data);
}

// Takes over one reference to meshData on either path. True means a job will fill the mesh and the
// fence must be waited on; false means the mesh is already complete.
bool ScheduleNineSliceGeneration(JobTicket& fence, SharedMeshData* meshData, const Vector2f& size, int32_t drawMode,
                                 bool adaptive, const Sprite& sprite, float threshold)
{
    // A job still filling a mesh on this fence must finish before anything is resized.
    WaitForJobTicket(fence);
    // Converts pixels to units: at 100 pixels per unit a border of 20 becomes 0.2.
    const float k = 1.0f / sprite.GetPixelsToUnits();
    const Rectf& rect = sprite.GetRect();
    const Vector4f& b = sprite.GetBorder();
    const float border[4] = {b.x * k, b.y * k, b.z * k, b.w * k};
    const Vector2f spriteSize(rect.width * k, rect.height * k);
    const Vector2f pivot = sprite.GetPivot();
    // Low corner of the target relative to the pivot: pivot 0.25 and size 4 give -1.
    const Vector2f origin(-(pivot.x * size.x), -(pivot.y * size.y));

    // The block is allocated, not kept on the stack, because the job can still be using it after
    // this function returns.
    void* memory = ORVEX_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(NineSliceJobData), 16);
    NineSliceJobData* data = new (memory) NineSliceJobData();
    ComputeNineSliceCells(border, origin, size, spriteSize, data->cells, data->cellCount);
    int32_t indexCount = 0, vertexCount = 0;
    CountNineSliceGeometry(threshold, drawMode, adaptive, data->cells, data->cellCount, indexCount, vertexCount);

    // The sprite's own rectangle corners through its texture mapping.
    const SpriteRenderData& rd = sprite.GetRenderData();
    // Measured from the sprite's own rectangle and not from size, since texture coordinates belong
    // to the source image however far the target is stretched.
    const float corners[2][3] = {
        {-pivot.x * rect.width * k, -pivot.y * rect.height * k, 0},
        {(rect.width - pivot.x * rect.width) * k, (rect.height - pivot.y * rect.height) * k, 0}};
    // Without a texture the coordinates stay 0.
    float cornerUVs[2][2] = {{0, 0}, {0, 0}};
    if (Texture2D* texture = rd.GetTexture())
        ComputeSpriteUVs(reinterpret_cast<uint8_t*>(&cornerUVs[0][0]), sizeof(cornerUVs[0]), 2,
                         reinterpret_cast<const uint8_t*>(corners), sizeof(corners[0]), *texture, pivot, rect,
                         rd.uvTransform, rd.textureRect, rd.downscaleMultiplier, rd.textureRectOffset,
                         rd.GetPackingRotation());
    data->uvRect[0] = cornerUVs[0][0];
    data->uvRect[1] = cornerUVs[0][1];
    data->uvRect[2] = cornerUVs[1][0];
    data->uvRect[3] = cornerUVs[1][1];

    if (vertexCount < 1 || vertexCount > int32_t(kNineSliceMaxVertices) || indexCount < 1 ||
        indexCount > int32_t(kNineSliceMaxIndices))
    {
        // A size of zero leaves no cells and zero counts; that takes the fallback without an error
        // message.
        if (vertexCount != 0 && indexCount != 0)
            ErrorString(FormatString("Cannot generate 9 slice most likely because the size is too big. Requires %d "
                                     "vertices and %d indices",
                                     vertexCount, indexCount)
                            .c_str());
        SetSpriteVertexCount(*meshData, 4);
        SetSpriteIndexCount(*meshData, 6);
        uint32_t posStride = 0, uvStride = 0;
        uint8_t* pos = meshData->vertexData.GetChannelPointer(kShaderChannelVertex, 0, &posStride);
        uint8_t* uv = meshData->vertexData.GetChannelPointer(kShaderChannelTexCoord0, 0, &uvStride);
        // The fallback stretches the whole sprite over the target and ignores borders and tiling.
        const float ox = origin.x, oy = origin.y, w = size.x, h = size.y;
        const float* r = data->uvRect;
        WriteVertex(pos, uv, posStride, uvStride, 0, ox, oy, r[0], r[1]);
        WriteVertex(pos, uv, posStride, uvStride, 1, ox, oy + h, r[0], r[3]);
        WriteVertex(pos, uv, posStride, uvStride, 2, ox + w, oy + h, r[2], r[3]);
        WriteVertex(pos, uv, posStride, uvStride, 3, ox + w, oy, r[2], r[1]);
        const uint16_t quad[6] = {0, 1, 3, 1, 2, 3};
        memcpy(meshData->indexBuffer.data(), quad, sizeof(quad));
        SetOneSubMesh(*meshData, 6, 4);
        // No job will run, so the reference and the block it would have released are given up
        // here.
        SharedMeshData::Release(meshData);
        data->~NineSliceJobData();
        ORVEX_FREE(kMemTempJobAlloc, data);
        return false;
    }

    data->adaptiveThreshold = threshold;
    data->spriteSize = spriteSize;
    data->meshData = meshData;
    data->drawMode = drawMode;
    data->adaptive = adaptive;
    // Resizing happens before the submit because the job fetches its channel pointers from these
    // buffers and only writes into them.
    SetSpriteVertexCount(*meshData, uint32_t(vertexCount));
    SetSpriteIndexCount(*meshData, uint32_t(indexCount));
    SetOneSubMesh(*meshData, uint32_t(indexCount), uint32_t(vertexCount));
    // From here on data belongs to the job, which may already have freed it, so nothing may read
    // it after this call.
    SubmitJob(fence, &NineSliceGenerationJob, data);
    return true;
}
