/*
 * Computes the canvas-space bounds that the batch build compares for overlap, and tears a canvas's
 * element list down once its build has finished.
 */
#include "engine/text-and-canvas/canvas/CanvasElementList.h"

#include <cmath>

#include "engine/core/jobs/JobSystem.h"
#include "engine/meshes/Mesh.h"

namespace UI
{
namespace
{
constexpr float kFlatTolerance = 0.001f;
}

void ComputeRecordCanvasBounds(CanvasElementRecord& record)
{
    MinMaxBounds out;
    const MinMaxBounds& in = record.localBounds;
    // Invalid local bounds leave the result at its default, empty state.
    if (in.IsValid())
        for (int corner = 0; corner < 8; ++corner)
        {
            // Each bit of the corner number picks min or max on one axis: corner 5 takes max x,
            // min y, max z.
            const Vector3f p((corner & 1) ? in.m_Max.x : in.m_Min.x, (corner & 2) ? in.m_Max.y : in.m_Min.y,
                             (corner & 4) ? in.m_Max.z : in.m_Min.z);
            out.Encapsulate(record.elementToCanvas.MultiplyPoint3(p));
        }
    record.canvasBounds = out;
    record.overlapA[0] = out.m_Min.x;
    record.overlapA[1] = out.m_Min.y;
    record.overlapA[2] = -out.m_Max.x;
    record.overlapA[3] = -out.m_Max.y;
    record.overlapB[0] = out.m_Max.x;
    record.overlapB[1] = out.m_Max.y;
    record.overlapB[2] = -out.m_Min.x;
    record.overlapB[3] = -out.m_Min.y;
    record.flat = std::fabs(out.m_Min.z) <= kFlatTolerance && std::fabs(out.m_Max.z) <= kFlatTolerance ? 1 : 0;
}

void ReleaseCanvasElementList(CanvasSourceData& source, JobTicket& ticket)
{
    // Workers may still be reading the records, so nothing is touched before this.
    WaitForJobTicket(ticket);
    for (CanvasLinkSlot* link : source.links)
        if (link)
            *link = CanvasLinkSlot();
    for (CanvasElementRecord& record : source.records)
        if (record.meshData && !record.nestedCanvas)
            SharedMeshData::Release(record.meshData);
    source.records.clear();
    source.links.clear();
    source.totalVertices = 0;
    source.totalIndices = 0;
}
} // namespace UI
