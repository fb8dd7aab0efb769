// Bit packing and the compressed mesh.
//
//   1. bit streams
//   2. float and integer packed vectors
//   3. compression
//   4. decompression
#include "engine/meshes/CompressedMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log/LogReport.h"
#include "engine/meshes/Mesh.h"

// ---- 1. bit streams

namespace
{
// Sets bits with OR and leaves zero bits alone, so the destination must be zeroed before the first
// write; both packers size their arrays with zeros for this. bitPos moves past the item, which
// lets a caller write items back to back. Value 5 in 3 bits at position 6 sets bit 6 of byte 0 and
// bit 0 of byte 1.
void WriteBits(uint8_t* data, uint64_t& bitPos, uint32_t value, int bits)
{
    for (int b = 0; b < bits; ++b, ++bitPos)
        if (value & (1u << b))
            data[bitPos >> 3] |= static_cast<uint8_t>(1u << (bitPos & 7));
}

// Mirror of WriteBits that moves bitPos on by the same amount. It does not look at the array's
// end, so the stored bytes must have passed IsConsistent before items are read.
uint32_t ReadBits(const uint8_t* data, uint64_t& bitPos, int bits)
{
    uint32_t value = 0;
    for (int b = 0; b < bits; ++b, ++bitPos)
        if (data[bitPos >> 3] & (1u << (bitPos & 7)))
            value |= 1u << b;
    return value;
}

// Rounds up to whole bytes: 10 items of 3 bits are 30 bits and take 4 bytes. The product is formed
// in 64 bits because a 32-bit item count times the width can exceed 32 bits.
uint64_t BytesFor(uint64_t items, int bits)
{
    return (items * uint64_t(bits) + 7) / 8;
}

// Counts the bits up to the highest one set: 0 gives 0, 5 gives 3 and 256 gives 9.
int BitLength(uint32_t v)
{
    int n = 0;
    while (v)
    {
        ++n;
        v >>= 1;
    }
    return n;
}
} // namespace

// ---- 2. float and integer packed vectors

void PackedBitVectorFloat::PackFloats(const float* data, int itemsPerChunk, int chunkStride, int chunkCount,
                                      int bitSize, bool adjustBitSize)
{
    float mn = INFINITY, mx = -INFINITY;
    // Chunks lie chunkStride bytes apart, so the address is computed in bytes and read with
    // memcpy. This lets the packer take x and y out of xyz triples without a copy.
    auto at = [&](int chunk, int item)
    {
        float v;
        memcpy(&v, reinterpret_cast<const uint8_t*>(data) + size_t(chunk) * chunkStride + size_t(item) * 4, 4);
        return v;
    };
    // Values that are not numbers take no part in the range and pack as its start.
    for (int c = 0; c < chunkCount; ++c)
        for (int i = 0; i < itemsPerChunk; ++i)
            if (float v = at(c, i); !std::isnan(v))
            {
                mn = std::min(mn, v);
                mx = std::max(mx, v);
            }
    // The limits are still inverted when the input held no number at all; a zero range then takes
    // their place.
    if (mn > mx)
        mn = mx = 0;
    m_NumItems = static_cast<uint32_t>(itemsPerChunk * chunkCount);
    if (m_NumItems == 0)
        mn = mx = 0;
    m_Range = mx - mn;
    m_Start = mn;
    // Widens the items with the range so that the step stays about the same size: a bitSize of 10
    // becomes 12 for a range of 4 and 8 for a range of 0.25.
    if (adjustBitSize && m_Range > 0 && std::isfinite(m_Range))
        bitSize += static_cast<int>(std::ceil(std::log2(m_Range)));
    // A constant channel needs no bits, since m_Start alone gives the value back. 24 is also the
    // largest width that IsConsistent accepts.
    m_BitSize = static_cast<uint8_t>(mn == mx ? 0 : std::clamp(bitSize, 0, 24));
    m_Data.clear();
    m_Data.resize_initialized(BytesFor(m_NumItems, m_BitSize), 0);
    if (m_BitSize == 0)
        return;
    // Codes run from 0 at m_Start to maxQ at m_Start + m_Range. With 8 bits and values from 0 to
    // 1, 0.5 becomes floor(127.5 + 0.5) = 128 and unpacks as 128 / 255, about 0.502.
    double maxQ = double((1u << m_BitSize) - 1);
    double scale = m_Range > 0 ? 1.0 / m_Range : 0.0;
    uint64_t pos = 0;
    for (int c = 0; c < chunkCount; ++c)
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            double t = (double(at(c, i)) - m_Start) * scale;
            // A NaN is neither finite nor above 0 and so becomes code 0; converting it to an
            // integer would be undefined.
            t = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : (t > 0 ? 1.0 : 0.0);
            uint32_t q = static_cast<uint32_t>(std::min(std::floor(maxQ * t + 0.5), maxQ));
            WriteBits(m_Data.data(), pos, q, m_BitSize);
        }
}

// Surplus bytes are accepted, missing ones are not. A bit size of 0 needs no bytes, whatever the
// item count.
bool PackedBitVectorFloat::IsConsistent() const
{
    return m_BitSize <= 24 && m_Data.size() >= BytesFor(m_NumItems, m_BitSize);
}

void PackedBitVectorFloat::UnpackFloats(float* out, int itemsPerChunk, int chunkStride, int startItem,
                                        int chunkCount) const
{
    // An itemsPerChunk of 0 would divide by zero when the chunk count is derived below.
    if (itemsPerChunk <= 0 || startItem < 0)
        return;
    if (chunkCount < 0)
        chunkCount = static_cast<int>(m_NumItems / static_cast<uint32_t>(itemsPerChunk));
    // Formed in 64 bits so that large arguments cannot wrap round and pass the comparison with
    // m_NumItems. A request that reaches past the stored items writes nothing, not even its valid
    // part.
    uint64_t last = uint64_t(startItem) + uint64_t(chunkCount) * uint64_t(itemsPerChunk);
    if (!IsConsistent() || last > m_NumItems)
        return;
    double maxQ = m_BitSize ? double((1u << m_BitSize) - 1) : 1.0;
    double step = m_BitSize ? double(m_Range) / maxQ : double(m_Range);
    // Items share one width, so a start can be reached directly: item 10 at 12 bits begins at bit
    // 120. DecompressMesh uses this to read one texture-coordinate set out of the joint array.
    uint64_t pos = uint64_t(startItem) * m_BitSize;
    uint8_t* base = reinterpret_cast<uint8_t*>(out);
    for (int c = 0; c < chunkCount; ++c)
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            uint32_t q = m_BitSize ? ReadBits(m_Data.data(), pos, m_BitSize) : 0;
            float v = static_cast<float>(double(m_Start) + q * step);
            // Bytes between the chunks are left untouched, so a channel can be unpacked straight
            // into interleaved vertex data.
            memcpy(base + size_t(c) * chunkStride + size_t(i) * 4, &v, 4);
        }
}

// The largest value sets the width for all items: a maximum of 1000 gives 10 bits each. If every
// value is 0 the width is 0 and only the count is stored.
template <typename T> void PackedBitVectorInt::PackInts(const T* data, uint32_t count)
{
    uint32_t mx = 0;
    for (uint32_t i = 0; i < count; ++i)
        mx = std::max<uint32_t>(mx, static_cast<uint32_t>(data[i]));
    m_NumItems = count;
    m_BitSize = static_cast<uint8_t>(BitLength(mx));
    m_Data.clear();
    m_Data.resize_initialized(BytesFor(count, m_BitSize), 0);
    uint64_t pos = 0;
    for (uint32_t i = 0; i < count && m_BitSize; ++i)
        WriteBits(m_Data.data(), pos, static_cast<uint32_t>(data[i]), m_BitSize);
}

// Makes no consistency check of its own; DecompressMesh calls CompressedMesh::IsConsistent before
// it gets here. An item wider than T keeps only its low bits.
template <typename T> void PackedBitVectorInt::UnpackInts(T* out) const
{
    uint64_t pos = 0;
    for (uint32_t i = 0; i < m_NumItems; ++i)
        out[i] = static_cast<T>(m_BitSize ? ReadBits(m_Data.data(), pos, m_BitSize) : 0);
}

// 32 is the limit because ReadBits assembles an item in a 32-bit value.
bool PackedBitVectorInt::IsConsistent() const
{
    return m_BitSize <= 32 && m_Data.size() >= BytesFor(m_NumItems, m_BitSize);
}

// The template bodies live in this source file, so an element type used elsewhere needs its own
// instantiation here.
template void PackedBitVectorInt::PackInts<uint16_t>(const uint16_t*, uint32_t);
template void PackedBitVectorInt::PackInts<uint32_t>(const uint32_t*, uint32_t);
template void PackedBitVectorInt::UnpackInts<uint16_t>(uint16_t*) const;
template void PackedBitVectorInt::UnpackInts<uint32_t>(uint32_t*) const;

namespace
{
// A vector of bit size 0 stores no bytes whatever its count: counts past this
// (an index buffer of 128 MB) are taken as corrupt rather than allocated.
constexpr uint32_t kMaxPackedItems = 1u << 26;
} // namespace

// Checks each array by itself first and then the counts against the vertex count. With 100
// vertices there are 300 position items, and normals, if present, need 200 items and 100 signs,
// tangents 200 items and 200 signs, colours 400 items. Texture coordinates and weights are matched
// later, in DecompressMesh.
bool CompressedMesh::IsConsistent() const
{
    for (uint32_t items : {m_Vertices.m_NumItems, m_UV.m_NumItems, m_Normals.m_NumItems, m_Tangents.m_NumItems,
                           m_Weights.m_NumItems, m_NormalSigns.m_NumItems, m_TangentSigns.m_NumItems,
                           m_FloatColors.m_NumItems, m_BoneIndices.m_NumItems, m_Triangles.m_NumItems})
        if (items > kMaxPackedItems)
            return false;
    for (const PackedBitVectorFloat* f : {&m_Vertices, &m_UV, &m_Normals, &m_Tangents, &m_FloatColors})
        if (!f->IsConsistent())
            return false;
    for (const PackedBitVectorInt* v : {&m_Weights, &m_NormalSigns, &m_TangentSigns, &m_BoneIndices, &m_Triangles})
        if (!v->IsConsistent())
            return false;
    if (m_Vertices.m_NumItems % 3 != 0)
        return false;
    uint64_t n = m_Vertices.m_NumItems / 3;
    if (n > Mesh::kMaxVertices)
        return false;
    if (m_Normals.m_NumItems && (m_Normals.m_NumItems != 2 * n || m_NormalSigns.m_NumItems != n))
        return false;
    if (m_Tangents.m_NumItems && (m_Tangents.m_NumItems != 2 * n || m_TangentSigns.m_NumItems != 2 * n))
        return false;
    if (m_FloatColors.m_NumItems != 4 * n && m_FloatColors.m_NumItems != 0)
        return false;
    return true;
}

// Leaves out as it was when the level is not 1 to 3.
bool GetMeshCompressionWidths(int level, MeshCompressionWidths& out)
{
    // Fields are vertex, normal, uv, color. Over a position range of 100 units, level 1 gives
    // steps of 100 / 1048575, about 0.0001, and level 3 steps of 100 / 1023, about 0.1.
    static const MeshCompressionWidths kLevels[3] = {{20, 10, 16, 8}, {16, 8, 10, 6}, {10, 6, 8, 4}};
    if (level < 1 || level > 3)
        return false;
    out = kLevels[level - 1];
    return true;
}

// ---- 3. compression

namespace
{
// All values of a channel as floats, `dimension` per vertex.
dynamic_array<float> ChannelAsFloats(const Mesh& mesh, int channel, uint32_t dimension)
{
    uint32_t n = mesh.GetVertexCount();
    dynamic_array<float> values(kMemTempAlloc);
    // The array gets its final size before the view is made, because the view writes through the
    // pointer taken from it.
    values.resize_initialized(size_t(n) * dimension, 0.0f);
    VertexData view;
    view.InitExternalChannel(values.data(), n, channel, MakeFormatDimension(kVertexFormatFloat, dimension));
    VertexData::CopyChannels(n, 1u << channel, mesh.GetVertexData(), view);
    return values;
}
} // namespace

// Packs each channel the mesh has as its own array, always going through floats. Unit vectors lose
// their z, which is rebuilt from the length, and skin weights are stored with a varying number of
// items per vertex. DecompressMesh must mirror each of these layouts.
void CompressMesh(CompressedMesh& cm, const Mesh& mesh, const MeshCompressionWidths& widths)
{
    // Absent channels must end with an item count of 0, which is how DecompressMesh recognises
    // them.
    cm = CompressedMesh();
    const VertexData& vd = mesh.GetVertexData();
    uint32_t n = mesh.GetVertexCount();
    if (vd.HasChannel(kShaderChannelVertex))
    {
        dynamic_array<float> p = ChannelAsFloats(mesh, kShaderChannelVertex, 3);
        cm.m_Vertices.PackFloats(p.data(), 3, 12, static_cast<int>(n), widths.vertex, false);
    }
    const SharedMeshData& shared = mesh.GetSharedData();
    cm.m_Triangles.PackInts(shared.GetIndices(), shared.GetIndexCount());

    // The sets are joined one after another, not interleaved per vertex, and so share one range,
    // start and bit size.
    dynamic_array<float> uv(kMemTempAlloc);
    for (int set = 0; set < 4; ++set)
    {
        int channel = kShaderChannelTexCoord0 + set;
        if (!vd.HasChannel(channel))
            continue;
        uint32_t dim = vd.GetChannel(channel).dimension;
        // Each set has four bits: bit 2 says it is present and the low two hold its dimension
        // minus one. A two-component set 1 adds (1 | 4) << 4 = 0x50.
        cm.m_UVInfo |= ((dim - 1) | 4u) << (4 * set);
        dynamic_array<float> values = ChannelAsFloats(mesh, channel, dim);
        uv.insert(uv.end(), values.begin(), values.end());
    }
    if (!uv.empty())
        cm.m_UV.PackFloats(uv.data(), 1, 4, static_cast<int>(uv.size()), widths.uv, true);

    if (vd.HasChannel(kShaderChannelNormal))
    {
        dynamic_array<float> normals = ChannelAsFloats(mesh, kShaderChannelNormal, 3);
        // Two items per chunk with a stride of 12 bytes skip z; only its sign is kept, in the
        // array below.
        cm.m_Normals.PackFloats(normals.data(), 2, 12, static_cast<int>(n), widths.normal, false);
        dynamic_array<uint32_t> signs(kMemTempAlloc);
        for (uint32_t v = 0; v < n; ++v)
            signs.push_back(normals[v * 3 + 2] > 0 ? 1u : 0u);
        cm.m_NormalSigns.PackInts(signs.data(), n);
    }
    if (vd.HasChannel(kShaderChannelTangent))
    {
        dynamic_array<float> tangents = ChannelAsFloats(mesh, kShaderChannelTangent, 4);
        cm.m_Tangents.PackFloats(tangents.data(), 2, 16, static_cast<int>(n), widths.normal, false);
        dynamic_array<uint32_t> signs(kMemTempAlloc);
        for (uint32_t v = 0; v < n; ++v)
        {
            // Two signs per vertex, z first and then w. The size of w is not stored, so it comes
            // back as 1 or -1.
            signs.push_back(tangents[v * 4 + 2] > 0 ? 1u : 0u);
            signs.push_back(tangents[v * 4 + 3] > 0 ? 1u : 0u);
        }
        cm.m_TangentSigns.PackInts(signs.data(), 2 * n);
    }
    if (vd.HasChannel(kShaderChannelColor))
    {
        dynamic_array<float> colors = ChannelAsFloats(mesh, kShaderChannelColor, 4);
        cm.m_FloatColors.PackFloats(colors.data(), 4, 16, static_cast<int>(n), widths.color, false);
    }
    // A vertex stores up to three weights in units of 1/31 and ends as soon as they add up to 31;
    // there is no separate count. If three weights stay below 31, a fourth influence follows as a
    // bone index alone, its weight being the remainder.
    const dynamic_array<BoneWeights4>& skin = mesh.GetBoneWeights();
    if (!skin.empty())
    {
        dynamic_array<uint32_t> weights(kMemTempAlloc), bones(kMemTempAlloc);
        for (const BoneWeights4& bw : skin)
        {
            int last = 0;
            for (int k = 0; k < 4; ++k)
                if (bw.weight[k] != 0)
                    last = k;
            uint32_t sum = 0;
            size_t lastWritten = weights.size();
            bool wroteAny = false;
            for (int k = 0; k <= std::min(last, 2) && sum <= 30; ++k)
            {
                // Rounding down keeps weights that add up to 1 from passing 31 together.
                uint32_t w = static_cast<uint32_t>(std::floor(std::clamp(bw.weight[k], 0.0f, 1.0f) * 31.0f));
                lastWritten = weights.size();
                weights.push_back(w);
                bones.push_back(static_cast<uint32_t>(bw.boneIndex[k]));
                sum += w;
                wroteAny = true;
            }
            // Weights 0.4, 0.3, 0.2, 0.1 are stored as 12, 9, 6 with four bone indices, leaving
            // 4/31 for the last.
            if (last == 3 && sum <= 30)
                bones.push_back(static_cast<uint32_t>(bw.boneIndex[3]));
            else if (last <= 2 && sum <= 30 && wroteAny)
                weights[lastWritten] += 31 - sum;
        }
        cm.m_Weights.PackInts(weights.data(), static_cast<uint32_t>(weights.size()));
        cm.m_BoneIndices.PackInts(bones.data(), static_cast<uint32_t>(bones.size()));
    }
}

// ---- 4. decompression

namespace
{
// Rebuilds z from x and y on the assumption that the vector has length 1. Quantisation can push x
// and y beyond that: 0.8 and 0.7 leave 1 - 0.64 - 0.49 = -0.13, so they are scaled back to about
// 0.753 and 0.659 and z becomes 0.
void UnpackUnitVector(float x, float y, bool positive, float out[3])
{
    float zz = 1.0f - x * x - y * y;
    float z;
    if (zz >= 0)
        z = std::sqrt(zz);
    else
    {
        float len = std::sqrt(x * x + y * y);
        if (len > 0)
        {
            x /= len;
            y /= len;
        }
        z = 0;
    }
    out[0] = x;
    out[1] = y;
    out[2] = positive ? z : -z;
}
} // namespace

bool DecompressMesh(const CompressedMesh& cm, Mesh& mesh)
{
    // All checks come before the first change to the mesh, so a failure leaves it as it was.
    if (!cm.IsConsistent())
    {
        ErrorString("Corrupt compressed mesh");
        return false;
    }
    uint32_t n = cm.m_Vertices.m_NumItems / 3;
    // The texture-coordinate sets and the skin must fit the packed items they are read from.
    uint32_t uvSets[4] = {};
    uint64_t uvItems = 0;
    if (cm.m_UVInfo != 0)
    {
        for (int set = 0; set < 4; ++set)
        {
            uint32_t nibble = (cm.m_UVInfo >> (4 * set)) & 0xF;
            if (nibble & 4)
                uvSets[set] = (nibble & 3) + 1;
            uvItems += uint64_t(uvSets[set]) * n;
        }
    }
    else if (cm.m_UV.m_NumItems)
    {
        // Without m_UVInfo the sets are taken to have two components: one set, or two when there
        // are four items per vertex.
        uvSets[0] = 2;
        if (cm.m_UV.m_NumItems == 4 * n)
            uvSets[1] = 2;
        uvItems = uint64_t(uvSets[0] + uvSets[1]) * n;
    }
    // Each stored weight uses one bone index, and a vertex with four influences uses one more, so
    // there can be no fewer indices than weights.
    if (uvItems > cm.m_UV.m_NumItems ||
        (cm.m_Weights.m_NumItems && cm.m_BoneIndices.m_NumItems < cm.m_Weights.m_NumItems))
    {
        ErrorString("Corrupt compressed mesh");
        return false;
    }

    mesh.UnshareMeshData();
    dynamic_array<uint8_t>& indexBytes = mesh.GetWritableIndexBuffer();
    indexBytes.resize_initialized(size_t(cm.m_Triangles.m_NumItems) * 2, 0);
    cm.m_Triangles.UnpackInts(reinterpret_cast<uint16_t*>(indexBytes.data()));

    VertexFormatDimension formats[kShaderChannelCount];
    std::copy(kDefaultChannelFormats, kDefaultChannelFormats + kShaderChannelCount, formats);
    uint32_t channels = 0;
    if (cm.m_Vertices.m_NumItems)
        channels |= 1u << kShaderChannelVertex;
    if (cm.m_Normals.m_NumItems)
        channels |= 1u << kShaderChannelNormal;
    for (int set = 0; set < 4; ++set)
        if (uvSets[set])
        {
            channels |= 1u << (kShaderChannelTexCoord0 + set);
            formats[kShaderChannelTexCoord0 + set] = MakeFormatDimension(kVertexFormatFloat, uvSets[set]);
        }
    if (cm.m_Tangents.m_NumItems)
        channels |= 1u << kShaderChannelTangent;
    bool floatColors = false;
    if (cm.m_FloatColors.m_NumItems)
    {
        channels |= 1u << kShaderChannelColor;
        // Colours that stay within 0 to 1 go into the byte format. A start of 0 with a range of 2
        // reaches 2, so those stay floats.
        floatColors = cm.m_FloatColors.m_Start < 0 || cm.m_FloatColors.m_Start + cm.m_FloatColors.m_Range > 1;
        if (floatColors)
            formats[kShaderChannelColor] = MakeFormatDimension(kVertexFormatFloat, 4);
    }
    uint32_t streams[kMaxVertexStreams];
    mesh.GetStreamSplit(streams);
    // Passing the channels as forced too rebuilds them in these formats even when the count and
    // channel set already match. Channels not in the mask are removed.
    mesh.ResizeVerticesWithFormats(n, channels, channels, formats, streams);
    mesh.ClearStateBits(Mesh::kColorsInDeviceOrder);
    VertexData& vd = mesh.GetWritableVertexData();

    uint32_t stride = 0;
    if (uint8_t* p = vd.GetChannelPointer(kShaderChannelVertex, 0, &stride))
        cm.m_Vertices.UnpackFloats(reinterpret_cast<float*>(p), 3, static_cast<int>(stride), 0, static_cast<int>(n));

    int uvOffset = 0;
    for (int set = 0; set < 4; ++set)
    {
        if (!uvSets[set])
            continue;
        if (uint8_t* p = vd.GetChannelPointer(kShaderChannelTexCoord0 + set, 0, &stride))
            cm.m_UV.UnpackFloats(reinterpret_cast<float*>(p), static_cast<int>(uvSets[set]), static_cast<int>(stride),
                                 uvOffset, static_cast<int>(n));
        // Counted in items, not bytes: with 100 vertices and a two-component first set, the next
        // set starts at item 200.
        uvOffset += static_cast<int>(uvSets[set] * n);
    }

    if (cm.m_Normals.m_NumItems)
    {
        dynamic_array<float> xy(size_t(n) * 2, kMemTempAlloc);
        // UnpackInts writes all stored items, so this size relies on IsConsistent having matched
        // the sign count with the vertex count.
        dynamic_array<uint32_t> signs(size_t(n), kMemTempAlloc);
        cm.m_Normals.UnpackFloats(xy.data(), 2, 8, 0, static_cast<int>(n));
        cm.m_NormalSigns.UnpackInts(signs.data());
        uint8_t* p = vd.GetChannelPointer(kShaderChannelNormal, 0, &stride);
        for (uint32_t v = 0; p && v < n; ++v, p += stride)
        {
            float normal[3];
            UnpackUnitVector(xy[v * 2], xy[v * 2 + 1], signs[v] != 0, normal);
            memcpy(p, normal, sizeof(normal));
        }
    }
    if (cm.m_Tangents.m_NumItems)
    {
        dynamic_array<float> xy(size_t(n) * 2, kMemTempAlloc);
        dynamic_array<uint32_t> signs(size_t(n) * 2, kMemTempAlloc);
        cm.m_Tangents.UnpackFloats(xy.data(), 2, 8, 0, static_cast<int>(n));
        cm.m_TangentSigns.UnpackInts(signs.data());
        uint8_t* p = vd.GetChannelPointer(kShaderChannelTangent, 0, &stride);
        for (uint32_t v = 0; p && v < n; ++v, p += stride)
        {
            float tangent[4];
            UnpackUnitVector(xy[v * 2], xy[v * 2 + 1], signs[v * 2] != 0, tangent);
            tangent[3] = signs[v * 2 + 1] ? 1.0f : -1.0f;
            memcpy(p, tangent, sizeof(tangent));
        }
    }
    if (cm.m_FloatColors.m_NumItems)
    {
        dynamic_array<float> colors(size_t(n) * 4, kMemTempAlloc);
        cm.m_FloatColors.UnpackFloats(colors.data(), 4, 16, 0, static_cast<int>(n));
        uint8_t* p = vd.GetChannelPointer(kShaderChannelColor, 0, &stride);
        for (uint32_t v = 0; p && v < n; ++v, p += stride)
        {
            ColorRGBAf c(colors[v * 4], colors[v * 4 + 1], colors[v * 4 + 2], colors[v * 4 + 3]);
            if (floatColors)
                memcpy(p, &c, sizeof(c));
            else
            {
                ColorRGBA32 bytes = c.ToBytes();
                memcpy(p, &bytes, sizeof(bytes));
            }
        }
        if (!floatColors)
            mesh.ApplyDeviceColorByteOrder(true);
    }
    if (cm.m_Weights.m_NumItems)
    {
        dynamic_array<uint32_t> weights(cm.m_Weights.m_NumItems, kMemTempAlloc);
        dynamic_array<uint32_t> bones(cm.m_BoneIndices.m_NumItems, kMemTempAlloc);
        cm.m_Weights.UnpackInts(weights.data());
        cm.m_BoneIndices.UnpackInts(bones.data());
        dynamic_array<BoneWeights4>& skin = mesh.GetWritableSkin();
        skin.clear();
        skin.resize_initialized(n, BoneWeights4());
        // The three variables follow the variable-length layout: slot is the influence being
        // filled and sum tells when the vertex is complete.
        uint32_t vertex = 0, slot = 0, sum = 0;
        size_t boneAt = 0;
        for (size_t w = 0; w < weights.size() && vertex < n; ++w)
        {
            BoneWeights4& bw = skin[vertex];
            bw.weight[slot] = weights[w] / 31.0f;
            bw.boneIndex[slot] = boneAt < bones.size() ? static_cast<int32_t>(bones[boneAt++]) : 0;
            sum += weights[w];
            if (sum < 31)
            {
                if (slot == 2)
                {
                    // Three weights below 31 mean an implied fourth. 12, 9 and 6 add up to 27, so
                    // it gets 4/31 and the next bone index.
                    bw.weight[3] = (31 - static_cast<int>(sum)) / 31.0f;
                    bw.boneIndex[3] = boneAt < bones.size() ? static_cast<int32_t>(bones[boneAt++]) : 0;
                    ++vertex;
                    slot = 0;
                    sum = 0;
                }
                else
                    ++slot;
            }
            else
            {
                // The sum has reached 31, so no more influences are stored for this vertex: 15 and
                // 16 end at slot 1, and slots 2 and 3 are zeroed.
                for (uint32_t k = slot + 1; k < 4; ++k)
                {
                    bw.weight[k] = 0;
                    bw.boneIndex[k] = 0;
                }
                ++vertex;
                slot = 0;
                sum = 0;
            }
        }
    }
    return true;
}
