#pragma once
// Lossy stored form of a mesh's geometry: bit-packed arrays of quantised
// positions, texture coordinates, normals, tangents, colours and skin, and the
// index buffer at the bit width of its largest index.
//
// Items are written one after another, each with a fixed bit width, least
// significant bit first; an item may straddle bytes.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/transfer/SerializeTraits.h"
#include "engine/transfer/TransferFlags.h"

class Mesh;

struct PackedBitVectorFloat
{
    uint32_t m_NumItems = 0;
    float m_Range = 0;
    float m_Start = 0;
    dynamic_array<uint8_t> m_Data = dynamic_array<uint8_t>(kMemVertexData);
    uint8_t m_BitSize = 0;

    // chunkCount chunks of itemsPerChunk consecutive floats, chunkStride bytes apart.
    void PackFloats(const float* data, int itemsPerChunk, int chunkStride, int chunkCount, int bitSize,
                    bool adjustBitSize);
    // Into strided chunks from item startItem; chunkCount -1 means every
    // whole chunk. Items the stored bits do not hold are not written.
    void UnpackFloats(float* out, int itemsPerChunk, int chunkStride, int startItem, int chunkCount) const;
    // Whether the stored bytes hold m_NumItems items of m_BitSize bits.
    bool IsConsistent() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Data, "m_Data", kAlignAfter);
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize", kAlignAfter);
        transfer.Align();
    }
};

struct PackedBitVectorInt
{
    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data = dynamic_array<uint8_t>(kMemVertexData);
    uint8_t m_BitSize = 0;

    template <typename T> void PackInts(const T* data, uint32_t count);
    // Reads every item (masked to the bit size); `out` must hold m_NumItems values.
    template <typename T> void UnpackInts(T* out) const;
    bool IsConsistent() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data", kAlignAfter);
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize", kAlignAfter);
        transfer.Align();
    }
};

struct CompressedMesh
{
    PackedBitVectorFloat m_Vertices;
    PackedBitVectorFloat m_UV;
    PackedBitVectorFloat m_Normals;
    PackedBitVectorFloat m_Tangents;
    PackedBitVectorInt m_Weights;
    PackedBitVectorInt m_NormalSigns;
    PackedBitVectorInt m_TangentSigns;
    PackedBitVectorFloat m_FloatColors;
    PackedBitVectorInt m_BoneIndices;
    PackedBitVectorInt m_Triangles;
    uint32_t m_UVInfo = 0;

    // Item counts that agree with each other and with the stored bytes.
    bool IsConsistent() const;

    static const char* GetTypeString() { return "CompressedMesh"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_NormalSigns, "m_NormalSigns");
        transfer.Transfer(m_TangentSigns, "m_TangentSigns");
        transfer.Transfer(m_FloatColors, "m_FloatColors");
        transfer.Transfer(m_BoneIndices, "m_BoneIndices");
        transfer.Transfer(m_Triangles, "m_Triangles");
        transfer.Transfer(m_UVInfo, "m_UVInfo");
    }
};

// Bit widths of one compression level: positions, normals and tangents,
// texture coordinates, colours.
struct MeshCompressionWidths
{
    int vertex, normal, uv, color;
};
// Levels 1 to 3; false for 0 (not compressed) and unknown levels.
bool GetMeshCompressionWidths(int level, MeshCompressionWidths& out);

void CompressMesh(CompressedMesh& compressed, const Mesh& mesh, const MeshCompressionWidths& widths);
// False (with "Corrupt compressed mesh" logged, the mesh unchanged) for inconsistent data.
bool DecompressMesh(const CompressedMesh& compressed, Mesh& mesh);
