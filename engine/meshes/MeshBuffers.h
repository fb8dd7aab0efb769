#pragma once
// What a render node of a mesh carries to its draw: references on the mesh's
// shared geometry and GPU buffers (and on those of an optional mesh that only
// adds vertex streams), so that the draw reads the version the node was made
// with even when the mesh changes meanwhile.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/meshes/MeshVertexFormat.h"

class Mesh;
struct SharedMeshData;

struct MeshBuffers
{
    SharedMeshData* sharedMeshData = nullptr;
    SharedMeshData* additionalSharedMeshData = nullptr;
    MeshGPUBuffers* gpuBuffers = nullptr;
    MeshGPUBuffers* additionalGpuBuffers = nullptr;
    int32_t rendererInstanceID = 0;

    // Takes one reference on each record.
    static void Init(MeshBuffers& record, Mesh& mesh, Mesh* additional, int32_t rendererInstanceID);
    // Gives every reference back (records freed with their last one).
    static void Release(MeshBuffers& record);
    // Bindings for the requested channels; false when there is nothing to draw.
    static bool GetVertexStreams(const MeshBuffers& record, uint32_t requestedChannels, MeshVertexStreams& out);
    // The bindings and the draw range of one sub-mesh (clamped to the last);
    // quads draw through their triangle-list copy.
    static bool GetSubMeshDrawRange(const MeshBuffers& record, uint32_t requestedChannels, uint32_t subMesh,
                                    MeshVertexStreams& out, DrawBuffersRange& range);
};
