#pragma once
// Geometry drawn straight on the device, below the render loops: a mesh's
// sub-mesh from its buffers, a mesh under a temporary world matrix, a mesh's
// CPU copy through the dynamic vertex buffer, the draw and cleanup callbacks
// of mesh render nodes, and the buffer-less procedural draws.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/meshes/MeshBuffers.h"

class GfxBuffer;
class Mesh;
struct Matrix4x4f;
class ShaderPropertySheet;
struct MeshVertexStreams;
struct RenderNodeQueue;
struct StaticVertexFormat;

// Fills the mesh's buffers for the channels (uploading changed geometry
// first) and draws the sub-mesh when there is an index buffer.
void DrawMeshRaw(uint32_t channelMask, Mesh& mesh, int32_t subMesh, Mesh* secondMesh = nullptr);
// The sub-mesh index is clamped to the last sub-mesh as an unsigned value,
// so a negative index draws the last one.
void DrawMeshBuffersRaw(const MeshVertexStreams& buffers, const Mesh& mesh, uint32_t channelMask, int32_t subMesh);
// Draws every sub-mesh (index -1) or one under the matrix; the device's world
// matrix is restored afterwards.
void DrawMeshWithTransform(uint32_t channelMask, Mesh& mesh, int32_t subMesh, const Matrix4x4f& matrix,
                           uint32_t transformType);
void DrawMeshWithMatrix(uint32_t channelMask, Mesh& mesh, const Matrix4x4f& matrix, int32_t subMesh);
// Off Metal the same as DrawMeshRaw(channelMask, mesh, 0); on Metal the CPU
// copy goes through the device's dynamic vertex buffer in the given format.
void DrawMeshWithDynamicVBO(uint32_t channelMask, Mesh& mesh, const StaticVertexFormat& format);

// What a mesh render node keeps in its custom data: counted references on
// the mesh's geometry and buffers, and optional per-node properties.
struct MeshRenderNodeData
{
    MeshBuffers buffers;
    ShaderPropertySheet* customProperties = nullptr;
};
void MeshRenderNodeDraw(const RenderNodeQueue& nodes, int32_t index, uint32_t channelMask, uint32_t subMesh);
void MeshRenderNodeCleanup(RenderNodeQueue& nodes, int32_t index);

void DrawProcedural(int32_t topology, uint32_t vertexCount, uint32_t instanceCount);
void DrawProceduralIndirect(int32_t topology, GfxBuffer* argsBuffer, uint32_t argsOffset);
