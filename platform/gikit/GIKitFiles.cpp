// The kit's stored forms: framing, blocks, and each core's reader and writer.
//
// Sections: 1. streams and the error channel; 2. framing helpers;
// 3. readers; 4. writers.
#include "platform/gikit/GIKitFiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace Geo
{
// ---------------------------------------------------------------------------
// 1. Streams and the error channel
size_t GeoMemoryStream::Read(void* buffer, size_t itemSize, size_t itemCount)
{
    // An empty request returns 0 and leaves m_Ok as it is, so a zero result alone does not mean
    // the stream failed.
    if (itemSize == 0 || itemCount == 0)
        return 0;
    // Dividing first keeps the product below from wrapping; a wrapped, small total would pass the
    // bounds test while the caller was told that itemCount items had arrived.
    if (itemCount > std::numeric_limits<size_t>::max() / itemSize)
    {
        m_Ok = false;
        return 0;
    }
    const size_t total = itemSize * itemCount;
    // The request is held against the bytes left rather than added to the position, so no sum can
    // overflow, and the first test keeps the subtraction from going below zero. Reads are all or
    // nothing: with 10 bytes stored and the position at 8, a request for 4 copies nothing and does
    // not move.
    if (m_Position > m_Bytes.size() || total > m_Bytes.size() - size_t(m_Position))
    {
        m_Ok = false;
        return 0;
    }
    std::memcpy(buffer, m_Bytes.data() + m_Position, total);
    m_Position += total;
    return itemCount;
}

size_t GeoMemoryStream::Write(const void* buffer, size_t itemSize, size_t itemCount)
{
    const size_t total = itemSize * itemCount;
    if (total == 0)
        return 0;
    // Only the part past the end grows the storage; a write that starts inside the existing bytes
    // overwrites them.
    if (m_Bytes.size() < m_Position + total)
        m_Bytes.resize(size_t(m_Position) + total);
    std::memcpy(m_Bytes.data() + m_Position, buffer, total);
    m_Position += total;
    return itemCount;
}

namespace
{
// Null until SetErrorReporter is called; ReportError drops its messages while it is null.
ErrorReporter s_Reporter = nullptr;
}

void SetErrorReporter(ErrorReporter reporter)
{
    s_Reporter = reporter;
}

void ReportError(const char* message)
{
    if (s_Reporter)
        s_Reporter(message);
}
} // namespace Geo

namespace Enlighten
{
namespace
{
// ---------------------------------------------------------------------------
// 2. Framing helpers
constexpr uint16_t kBlockAlignment = 16;
// Bytes read per step while a block's storage grows.
constexpr size_t kReadStep = 1u << 16;

// Reads a reader's state; `failed` sticks once anything went wrong.
struct Reader
{
    Geo::IGeoInputStream& s;
    bool failed = false;

    // After a failure this returns a zeroed T and no longer touches the stream, so a reader can
    // fetch a run of fields and test `failed` once, before it uses any of them.
    template <class T> T Get()
    {
        T v{};
        if (!failed && s.Read(&v, sizeof(T), 1) != 1)
            failed = true;
        return v;
    }
    void Skip(size_t n)
    {
        if (!failed && n && !s.SeekRelative(int64_t(n)))
            failed = true;
    }
    // The bytes of a block of that id; false leaves the reader failed.
    bool Block(uint16_t id, std::vector<uint8_t>& out)
    {
        out.clear();
        // A block is framed as a 16-bit id, a 16-bit alignment, a 32-bit byte length and then the
        // bytes. The alignment is read past without a check, and no padding follows from it.
        const uint16_t storedId = Get<uint16_t>();
        Get<uint16_t>();
        const int32_t length = Get<int32_t>();
        if (failed || storedId != id || length < 0)
            return failed = true, false;
        // Storage grows only as bytes really arrive, so a corrupt length cannot force one huge
        // allocation up front. A length of 150000 is read in steps of 65536, 65536 and 18928; a
        // stream that ends early fails at the step it cannot fill.
        for (size_t done = 0; done < size_t(length);)
        {
            const size_t step = std::min(kReadStep, size_t(length) - done);
            out.resize(done + step);
            if (s.Read(out.data() + done, 1, step) != step)
                return failed = true, false;
            done += step;
        }
        return true;
    }
    // Skips over a block of that id by its length.
    void SkipBlock(uint16_t id)
    {
        // The header is checked just as in Block, so a block out of order fails here too instead
        // of being passed over.
        const uint16_t storedId = Get<uint16_t>();
        Get<uint16_t>();
        const int32_t length = Get<int32_t>();
        if (failed || storedId != id || length < 0)
        {
            failed = true;
            return;
        }
        Skip(size_t(length));
    }
    // A block of whole elements of T.
    template <class T> bool Array(uint16_t id, std::vector<T>& out)
    {
        // The bytes are copied raw into the elements, so T must be trivially copyable and its
        // memory layout is the stored layout. For the 8-byte PointWeight, 24 bytes give three
        // entries and 20 bytes fail; a block of length 0 succeeds with an empty vector.
        std::vector<uint8_t> bytes;
        if (!Block(id, bytes) || bytes.size() % sizeof(T) != 0)
            return failed = true, false;
        out.resize(bytes.size() / sizeof(T));
        if (!bytes.empty())
            std::memcpy(out.data(), bytes.data(), bytes.size());
        return true;
    }
};

// Whether the stream starts with the magic and the version; a wrong magic
// is reported, another version is not.
bool ReadPreamble(Reader& r, int32_t version, const char* name)
{
    // A stream too short to hold the magic gives the same report as a wrong one.
    const uint32_t magic = r.Get<uint32_t>();
    if (r.failed || magic != kGeoMagic)
    {
        Geo::ReportError((std::string(name) + " failed : invalid data format").c_str());
        return false;
    }
    return r.Get<int32_t>() == version && !r.failed;
}

bool Finite(const float* v, size_t n)
{
    // False for a NaN or an infinity. With n = 0 nothing is read and the answer is true, so an
    // empty array passes.
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

struct Writer
{
    Geo::IGeoStream& s;
    // Cleared by a failed write and never set again. Later puts still go ahead, so the writers
    // test it once at the end, and a false result can leave a partly written stream behind.
    bool ok = true;
    void Put(const void* data, size_t n)
    {
        if (n && s.Write(data, 1, n) != n)
            ok = false;
    }
    // Writes T's raw bytes, so the argument's type decides the stored field width. That is why
    // callers cast sizes to int32_t before putting them.
    template <class T> void Put(const T& v) { Put(&v, sizeof(T)); }
    void Zeros(size_t n)
    {
        const uint8_t zero[64] = {};
        // Taking the smaller of n and 64 makes the unsigned count end at exactly 0: 148 bytes go
        // out as 64, 64 and 20.
        for (; n > 0; n -= std::min(n, sizeof(zero)))
            Put(zero, std::min(n, sizeof(zero)));
    }
    void Preamble(int32_t version)
    {
        Put(kGeoMagic);
        Put(version);
    }
    void Block(uint16_t id, const void* data, size_t n)
    {
        // This order and these widths must match what Reader::Block and Reader::SkipBlock take
        // apart.
        Put(id);
        Put(kBlockAlignment);
        Put(int32_t(n));
        Put(data, n);
    }
    template <class T> void Array(uint16_t id, const std::vector<T>& v) { Block(id, v.data(), v.size() * sizeof(T)); }
};

// The stored form of an InputPoint: six floats and two 32-bit texel indices, 32 bytes in all.
// Reader and writer both step through block 0 by that size, and the copy field by field keeps the
// stored layout apart from the in-memory one.
struct StoredPoint
{
    float position[3];
    float normal[3];
    int32_t albedoTexel;
    int32_t outputTexel;
};
static_assert(sizeof(StoredPoint) == 32);
// PointWeight and GeoGuid go to and from the stream as raw memory, so a change to either one's
// size would change the stored form.
static_assert(sizeof(PointWeight) == 8);
static_assert(sizeof(GeoGuid) == 16);

// Whether starts[] runs from 0 upwards to `entries`.
bool StartsHold(const std::vector<int32_t>& starts, size_t expected, size_t entries)
{
    // `expected` is one more than the number of ranges. For 3 ranges over 5 entries, {0, 2, 2, 5}
    // holds, its middle range being empty, while {0, 3, 2, 5} fails because it steps back. A first
    // offset of 0, a last one equal to the entry count and no descent together keep every range
    // inside the entries.
    if (starts.size() != expected || starts.empty() || starts[0] != 0 || size_t(starts.back()) != entries)
        return false;
    for (size_t i = 1; i < starts.size(); ++i)
        if (starts[i] < starts[i - 1])
            return false;
    return true;
}

bool EntriesHold(const std::vector<PointWeight>& entries)
{
    // Only the lower limit of the point index is tested, because the number of points is stored
    // with the input workspace and is not known to the core readers.
    for (const PointWeight& e : entries)
        if (e.point < 0 || !std::isfinite(e.weight))
            return false;
    return true;
}
} // namespace

// ---------------------------------------------------------------------------
// 3. Readers
InputWorkspace* ReadInputWorkspace(Geo::IGeoInputStream& stream)
{
    Reader r{stream};
    if (!ReadPreamble(r, kInputWorkspaceVersion, "ReadInputWorkspace"))
        return nullptr;
    const uint32_t flags = r.Get<uint32_t>();
    const int32_t pointCount = r.Get<int32_t>();
    // These are the 8 bytes WriteInputWorkspace fills with zeros.
    r.Skip(8);
    auto* w = new InputWorkspace;
    std::vector<uint8_t> bytes;
    // Block 0 holds the 16-byte GUID and then 32 bytes per point, so 3 points need exactly 112
    // bytes. The sign of the count is tested before it is cast to size_t.
    bool holds = r.Block(0, bytes) && pointCount >= 0 && bytes.size() == 16 + size_t(pointCount) * 32;
    if (holds)
    {
        std::memcpy(&w->guid, bytes.data(), 16);
        w->points.resize(size_t(pointCount));
        for (int32_t i = 0; i < pointCount; ++i)
        {
            StoredPoint p;
            std::memcpy(&p, bytes.data() + 16 + size_t(i) * 32, 32);
            InputPoint& q = w->points[size_t(i)];
            std::copy(p.position, p.position + 3, q.position);
            std::copy(p.normal, p.normal + 3, q.normal);
            q.albedoTexel = p.albedoTexel;
            q.outputTexel = p.outputTexel;
            // An output texel of -1 is valid and means the point lies in none. An albedo texel has
            // no such value and must be 0 or more.
            holds = holds && Finite(p.position, 3) && Finite(p.normal, 3) && p.albedoTexel >= 0 && p.outputTexel >= -1;
        }
    }
    // Each flag bit has the same value as the id of the block it announces, and the blocks come in
    // the order 2, 8, 16. `holds` stands last in these conditions so that the block is still
    // consumed after an earlier failure, and so that a good block cannot hide that failure.
    if (flags & 2)
        holds = r.Array(2, w->bounds) && (w->bounds.empty() || w->bounds.size() == 6) && holds;
    if (flags & 8)
        holds = r.Array(8, w->pointClusters) && (w->pointClusters.size() == w->points.size()) && holds;
    if (flags & 16)
        holds = r.Block(16, w->extra) && holds;
    // The single exit for corrupt data: the half-filled workspace is deleted here, and on success
    // ownership passes to the caller.
    if (!holds || r.failed || !stream.IsOk())
    {
        Geo::ReportError("ReadInputWorkspace failed : corrupt data");
        delete w;
        return nullptr;
    }
    return w;
}

PrecomputedVisibilityData* ReadPrecomputedVisibilityData(Geo::IGeoInputStream& stream)
{
    Reader r{stream};
    // This form has no magic or version, just a 32-bit length and the bytes, and its failures are
    // returned as null without a report. A length of 0 gives an empty object, not null.
    const int32_t length = r.Get<int32_t>();
    if (r.failed || length < 0)
        return nullptr;
    auto* v = new PrecomputedVisibilityData;
    for (size_t done = 0; done < size_t(length) && !r.failed;)
    {
        const size_t step = std::min(kReadStep, size_t(length) - done);
        v->bytes.resize(done + step);
        if (stream.Read(v->bytes.data() + done, 1, step) != step)
            r.failed = true;
        done += step;
    }
    if (r.failed || !stream.IsOk())
    {
        delete v;
        return nullptr;
    }
    return v;
}

ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoInputStream& stream)
{
    Reader r{stream};
    if (!ReadPreamble(r, kMaterialDataVersion, "ReadClusterAlbedoWorkspaceMaterialData"))
        return nullptr;
    // This field and the one after the two counts are read only to move past them; the writer
    // stores zeros there.
    r.Get<uint32_t>();
    const int32_t materialCount = r.Get<int32_t>();
    const int32_t pointCount = r.Get<int32_t>();
    r.Get<uint32_t>();
    auto* m = new ClusterAlbedoWorkspaceMaterialData;
    std::vector<uint8_t> bytes;
    bool holds = r.Block(0, bytes) && materialCount >= 0 && bytes.size() == 16 + size_t(materialCount) * 16;
    if (holds)
    {
        std::memcpy(&m->system, bytes.data(), 16);
        m->materials.resize(size_t(materialCount));
        if (materialCount)
            std::memcpy(m->materials.data(), bytes.data() + 16, size_t(materialCount) * 16);
    }
    // Both blocks of this form carry id 0, so only their order tells the material table from the
    // per-point indices. Array is called first so that the second block is read whatever became of
    // the first.
    holds = r.Array(0, m->pointMaterial) && holds && pointCount >= 0 && m->pointMaterial.size() == size_t(pointCount);
    // With 4 materials, indices -1 to 3 pass.
    for (int32_t index : m->pointMaterial)
        holds = holds && index >= -1 && index < materialCount;
    // A short stream shows as blocks that do not hold together.
    if (!holds || r.failed)
    {
        delete m;
        return nullptr;
    }
    return m;
}

RadSystemCore* ReadRadSystemCore(Geo::IGeoInputStream& stream)
{
    Reader r{stream};
    if (!ReadPreamble(r, kRadSystemCoreVersion, "ReadRadSystemCore"))
        return nullptr;
    auto* c = new RadSystemCore;
    c->guid = r.Get<GeoGuid>();
    const uint32_t flags = r.Get<uint32_t>();
    c->outputWidth = r.Get<int32_t>();
    c->outputHeight = r.Get<int32_t>();
    c->albedoWidth = r.Get<int32_t>();
    c->albedoHeight = r.Get<int32_t>();
    const int32_t entryCount = r.Get<int32_t>();
    r.Skip(8);
    // Zero is an allowed side. An output of 0 x 0 then needs a single offset, 0, and no entries.
    auto side = [](int32_t v) { return v >= 0 && v <= kMaxStoredSide; };
    bool holds = !r.failed && side(c->outputWidth) && side(c->outputHeight) && side(c->albedoWidth) &&
                 side(c->albedoHeight) && entryCount >= 0;
    if (holds)
    {
        // The results of these calls can be dropped because `failed` sticks and is tested below.
        // The order 0, 8, 4, 1 must match WriteRadSystemCore; blocks 8 and 1 are stepped over and
        // their contents are not kept.
        r.Array(0, c->texelStart);
        if (flags & 8)
            r.SkipBlock(8);
        if (flags & 4)
            r.Array(4, c->entries);
        if (flags & 1)
            r.SkipBlock(1);
        // Without flag 4 the entries stay empty, so the core is accepted only if its header also
        // counts 0 entries.
        holds = !r.failed && c->entries.size() == size_t(entryCount) &&
                StartsHold(c->texelStart, size_t(c->outputWidth) * size_t(c->outputHeight) + 1, c->entries.size()) &&
                EntriesHold(c->entries);
    }
    if (!holds || r.failed || !stream.IsOk())
    {
        Geo::ReportError("ReadRadSystemCore failed : corrupt data");
        delete c;
        return nullptr;
    }
    return c;
}

RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoInputStream& stream)
{
    Reader r{stream};
    if (!ReadPreamble(r, kRadProbeSetCoreVersion, "ReadRadProbeSetCore"))
        return nullptr;
    auto* c = new RadProbeSetCore;
    c->guid = r.Get<GeoGuid>();
    c->system = r.Get<GeoGuid>();
    const uint32_t flags = r.Get<uint32_t>();
    c->probeCount = r.Get<int32_t>();
    const int32_t entryCount = r.Get<int32_t>();
    // After the preamble the header takes 192 bytes, of which two GUIDs and three 32-bit fields
    // use 16 + 16 + 4 + 4 + 4 = 44. The other 148 are skipped.
    r.Skip(192 - 44);
    bool holds = !r.failed && c->probeCount >= 0 && entryCount >= 0;
    if (holds)
    {
        // The block order is 1, 8, 2, 4, 16. The offsets and environment weights have flags too,
        // but leaving the offsets out always fails the checks below; only the radii and the extra
        // bytes are truly optional.
        if (flags & 1)
            r.Array(1, c->probeStart);
        if (flags & 8)
            r.Array(8, c->entries);
        if (flags & 2)
            r.Array(2, c->environmentWeights);
        if (flags & 4)
            r.Array(4, c->radii);
        if (flags & 16)
            r.Block(16, c->extra);
        // Widened before 1 is added, so the largest 32-bit probe count does not overflow. For 2
        // probes the checks ask for 3 offsets, 12 environment weights and either no radii or 2.
        const size_t probes = size_t(c->probeCount);
        holds = !r.failed && c->entries.size() == size_t(entryCount) &&
                StartsHold(c->probeStart, probes + 1, c->entries.size()) && EntriesHold(c->entries) &&
                c->environmentWeights.size() == probes * 6 &&
                Finite(c->environmentWeights.data(), c->environmentWeights.size()) &&
                (c->radii.empty() || c->radii.size() == probes);
    }
    if (!holds || r.failed || !stream.IsOk())
    {
        Geo::ReportError("ReadRadProbeSetCore failed : corrupt data");
        delete c;
        return nullptr;
    }
    return c;
}

// ---------------------------------------------------------------------------
// 4. Writers
bool WriteInputWorkspace(Geo::IGeoStream& stream, const InputWorkspace& w)
{
    Writer o{stream};
    o.Preamble(kInputWorkspaceVersion);
    // An empty optional array gets neither a flag nor a block, and the reader then leaves its
    // vector empty.
    const uint32_t flags =
        (w.bounds.empty() ? 0u : 2u) | (w.pointClusters.empty() ? 0u : 8u) | (w.extra.empty() ? 0u : 16u);
    o.Put(flags);
    o.Put(int32_t(w.points.size()));
    o.Zeros(8);
    std::vector<uint8_t> bytes(16 + w.points.size() * 32);
    std::memcpy(bytes.data(), &w.guid, 16);
    for (size_t i = 0; i < w.points.size(); ++i)
    {
        const InputPoint& q = w.points[i];
        StoredPoint p;
        std::copy(q.position, q.position + 3, p.position);
        std::copy(q.normal, q.normal + 3, p.normal);
        p.albedoTexel = q.albedoTexel;
        p.outputTexel = q.outputTexel;
        std::memcpy(bytes.data() + 16 + i * 32, &p, 32);
    }
    o.Array(0, bytes);
    if (flags & 2)
        o.Array(2, w.bounds);
    if (flags & 8)
        o.Array(8, w.pointClusters);
    if (flags & 16)
        o.Array(16, w.extra);
    return o.ok;
}

bool WritePrecomputedVisibilityData(Geo::IGeoStream& stream, const PrecomputedVisibilityData& data)
{
    Writer o{stream};
    o.Put(int32_t(data.bytes.size()));
    o.Put(data.bytes.data(), data.bytes.size());
    return o.ok;
}

bool WriteClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream, const ClusterAlbedoWorkspaceMaterialData& m)
{
    Writer o{stream};
    o.Preamble(kMaterialDataVersion);
    o.Put(uint32_t(0));
    o.Put(int32_t(m.materials.size()));
    o.Put(int32_t(m.pointMaterial.size()));
    o.Put(uint32_t(0));
    std::vector<uint8_t> bytes(16 + m.materials.size() * 16);
    std::memcpy(bytes.data(), &m.system, 16);
    if (!m.materials.empty())
        std::memcpy(bytes.data() + 16, m.materials.data(), m.materials.size() * 16);
    o.Array(0, bytes);
    // Must stay after the material table, since both blocks have id 0.
    o.Array(0, m.pointMaterial);
    return o.ok;
}

bool WriteRadSystemCore(Geo::IGeoStream& stream, const RadSystemCore& c, const std::vector<uint8_t>* debug)
{
    Writer o{stream};
    o.Preamble(kRadSystemCoreVersion);
    o.Put(c.guid);
    // The entries block is always announced, even when it is empty. Debug bytes add 9 = 8 + 1, and
    // the same bytes are then written twice, as block 8 before the entries and as block 1 after
    // them. ReadRadSystemCore skips both, so they do not survive a round trip.
    const uint32_t flags = 4u | (debug ? 9u : 0u);
    o.Put(flags);
    o.Put(c.outputWidth);
    o.Put(c.outputHeight);
    o.Put(c.albedoWidth);
    o.Put(c.albedoHeight);
    o.Put(int32_t(c.entries.size()));
    o.Zeros(8);
    o.Array(0, c.texelStart);
    if (debug)
        o.Array(8, *debug);
    o.Array(4, c.entries);
    if (debug)
        o.Array(1, *debug);
    return o.ok;
}

bool WriteRadProbeSetCore(Geo::IGeoStream& stream, const RadProbeSetCore& c)
{
    Writer o{stream};
    o.Preamble(kRadProbeSetCoreVersion);
    o.Put(c.guid);
    o.Put(c.system);
    // The three required blocks give 11; radii raise it to 15, and extra bytes add 16 more.
    const uint32_t flags = 1u | 8u | 2u | (c.radii.empty() ? 0u : 4u) | (c.extra.empty() ? 0u : 16u);
    o.Put(flags);
    o.Put(c.probeCount);
    o.Put(int32_t(c.entries.size()));
    // Pads the header to the length that ReadRadProbeSetCore skips over.
    o.Zeros(192 - 44);
    o.Array(1, c.probeStart);
    o.Array(8, c.entries);
    o.Array(2, c.environmentWeights);
    if (flags & 4)
        o.Array(4, c.radii);
    if (flags & 16)
        o.Array(16, c.extra);
    return o.ok;
}
} // namespace Enlighten

namespace Geo
{
bool GeoRGBXTexture::Read(IGeoInputStream& stream, int32_t)
{
    // The old contents go first, so a read that fails on the sizes or the texels leaves an empty 0
    // x 0 texture.
    texels.clear();
    width = height = 0;
    int32_t size[2];
    if (stream.Read(size, 4, 2) != 2 || size[0] < 0 || size[1] < 0 || size[0] > Enlighten::kMaxStoredSide ||
        size[1] > Enlighten::kMaxStoredSide)
        return false;
    // Four bytes per texel: a 256 x 128 texture takes 131072 bytes, read in two full steps.
    const size_t total = size_t(size[0]) * size_t(size[1]) * 4;
    for (size_t done = 0; done < total;)
    {
        const size_t step = std::min(Enlighten::kReadStep, total - done);
        texels.resize(done + step);
        if (stream.Read(texels.data() + done, 1, step) != step)
        {
            texels.clear();
            return false;
        }
        done += step;
    }
    // The sizes are set only once all texels have arrived, so they do not describe a partly filled
    // buffer.
    width = size[0];
    height = size[1];
    return stream.IsOk();
}

bool GeoRGBXTexture::Write(IGeoStream& stream) const
{
    const int32_t size[2] = {width, height};
    // A texture without texels stores just its two sizes, 8 bytes.
    return stream.Write(size, 4, 2) == 2 &&
           (texels.empty() || stream.Write(texels.data(), 1, texels.size()) == texels.size());
}
} // namespace Geo
