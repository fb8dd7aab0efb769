#pragma once
// The GI kit's stored forms: the streams it reads and writes through, and
// the readers and writers of its precomputed data.
//
// Framing (all integers little-endian). "vis" is an int32 length and that
// many bytes. The other cores begin with the magic 0xAD105174 and a format
// version, then a fixed header, then data blocks. A block is a uint16 id
// (the optional block's bit, 0 for a required block), a uint16 alignment
// (16), an int32 length and that many bytes. An optional block is present
// when its bit is set in the header's flags word, in the order listed.
//
// | core | version | header | blocks |
// |---|---|---|---|
// | input workspace | 17 | 16: flags, point count, 8 zero | points; bits 2 (bounds), 8 (point clusters), 16 (extra) |
// | material data | 12 | 16: zero, material count, point count, zero | materials; per-point material |
// | system core | 37 | 48: GUID, flags, output w, h, albedo w, h, entry count, 8 zero | texel starts; bits 8 (skipped),
// 4 (entries), 1 (skipped) | | probe-set core | 40 | 192: GUID, system GUID, flags, probe count, entry count, zero |
// bits 1 (probe starts), 8 (entries), 2 (environment weights), 4 (radii), 16 (extra) |
//
// An RGBX texture is an int32 width, an int32 height and width x height
// texels of 4 bytes.
//
// Readers return null on a wrong magic (with a message through the kit's
// error channel), on another version (silently), and when the stream failed
// or the content does not hold together ("corrupt data"). Lengths are checked
// before anything is kept, and memory grows only as bytes arrive, so a length
// beyond the stream costs no more than the stream holds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gikit/GIKit.h"

namespace Geo
{
class IGeoInputStream
{
public:
    virtual ~IGeoInputStream() = default;
    // Items read (all or 0 when the stream fails).
    virtual size_t Read(void* buffer, size_t itemSize, size_t itemCount) = 0;
    // Moves the position by `offset` bytes from where it stands.
    virtual bool SeekRelative(int64_t offset) { return Seek(Tell() + uint64_t(offset)); }
    virtual uint64_t Tell() = 0;
    virtual bool Seek(uint64_t position) = 0;
    // Whether a read went past the stream's own buffering.
    virtual bool BypassedCache() = 0;
    // False once any transfer failed.
    virtual bool IsOk() = 0;
};

class IGeoStream : public IGeoInputStream
{
public:
    virtual size_t Write(const void* buffer, size_t itemSize, size_t itemCount) = 0;
};

// A stream over bytes in memory; writes grow it.
class GeoMemoryStream : public IGeoStream
{
public:
    GeoMemoryStream() = default;
    explicit GeoMemoryStream(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {}
    size_t Read(void* buffer, size_t itemSize, size_t itemCount) override;
    uint64_t Tell() override { return m_Position; }
    bool Seek(uint64_t position) override
    {
        m_Position = position;
        return true;
    }
    bool BypassedCache() override { return false; }
    bool IsOk() override { return m_Ok; }
    size_t Write(const void* buffer, size_t itemSize, size_t itemCount) override;
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
    uint64_t m_Position = 0;
    bool m_Ok = true;
};

// Where the kit's readers report; null (the default) keeps them quiet.
typedef void (*ErrorReporter)(const char* message);
void SetErrorReporter(ErrorReporter reporter);
void ReportError(const char* message);

// An RGBX texture of the kit (4 bytes a texel).
class GeoRGBXTexture : public IGeoReleasable
{
public:
    GeoRGBXTexture() = default;
    ~GeoRGBXTexture() override = default;
    void Release() override { delete this; }
    // Reads itself; false (and empty) on a negative or oversized size or a
    // short stream. The flags are reserved (callers pass -1).
    bool Read(IGeoInputStream& stream, int32_t flags);
    bool Write(IGeoStream& stream) const;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> texels;
};
} // namespace Geo

namespace Enlighten
{
constexpr uint32_t kGeoMagic = 0xAD105174u;
constexpr int32_t kInputWorkspaceVersion = 17;
constexpr int32_t kMaterialDataVersion = 12;
constexpr int32_t kRadSystemCoreVersion = 37;
constexpr int32_t kRadProbeSetCoreVersion = 40;
// Largest output, albedo or RGBX side the readers take.
constexpr int32_t kMaxStoredSide = 16384;

// A system's visibility: kept as the bytes it was stored as (visibility is
// folded into the output weights).
struct PrecomputedVisibilityData
{
    std::vector<uint8_t> bytes;
};

// Which material each input point takes its albedo and emission from.
struct ClusterAlbedoWorkspaceMaterialData
{
    GeoGuid system;
    std::vector<GeoGuid> materials;     // material instance hashes
    std::vector<int32_t> pointMaterial; // per input point: index into materials, or -1
};

InputWorkspace* ReadInputWorkspace(Geo::IGeoInputStream& stream);
PrecomputedVisibilityData* ReadPrecomputedVisibilityData(Geo::IGeoInputStream& stream);
ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoInputStream& stream);
RadSystemCore* ReadRadSystemCore(Geo::IGeoInputStream& stream);
RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoInputStream& stream);

// Writers, as the precompute stores its results. The system core's two
// skipped blocks carry `debug` when it is given.
bool WriteInputWorkspace(Geo::IGeoStream& stream, const InputWorkspace& workspace);
bool WritePrecomputedVisibilityData(Geo::IGeoStream& stream, const PrecomputedVisibilityData& data);
bool WriteClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream, const ClusterAlbedoWorkspaceMaterialData& data);
bool WriteRadSystemCore(Geo::IGeoStream& stream, const RadSystemCore& core,
                        const std::vector<uint8_t>* debug = nullptr);
bool WriteRadProbeSetCore(Geo::IGeoStream& stream, const RadProbeSetCore& core);

// The size of a system's albedo and emission textures.
inline void GetTextureSize(const RadSystemCore& core, int32_t& width, int32_t& height)
{
    width = core.albedoWidth;
    height = core.albedoHeight;
}
} // namespace Enlighten
