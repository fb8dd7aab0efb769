// The GI kit's stored forms: each core written and read back, and damaged
// streams refused with the kit's messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/gikit/GIKitFiles.h"

using namespace Enlighten;

namespace
{
// The reporter is installed as a plain function pointer and so cannot carry state of its own; the
// messages gather in this file-wide string.
std::string s_Errors;
void Collect(const char* message)
{
    s_Errors += message;
    s_Errors += "\n";
}

// Collects the kit's messages for as long as it lives. Only one may be alive at a time: a second
// would clear the shared string on construction and unhook the reporter on destruction, leaving
// the first one deaf.
struct ErrorChannel
{
    ErrorChannel()
    {
        s_Errors.clear();
        Geo::SetErrorReporter(&Collect);
    }
    ~ErrorChannel() { Geo::SetErrorReporter(nullptr); }
    // Exchanging with an empty string hands over the text and resets it, so the next check sees
    // just the messages reported since this call.
    std::string Take() { return std::exchange(s_Errors, std::string()); }
};

InputWorkspace MakeWorkspace()
{
    InputWorkspace w;
    w.guid = GeoGuid{1, 2};
    InputPoint a;
    a.position[0] = 1;
    a.albedoTexel = 3;
    a.outputTexel = 0;
    InputPoint b;
    // The second point's outputTexel is left at its default, which the read-back test expects to
    // return as -1.
    b.normal[2] = -1;
    w.points = {a, b};
    w.bounds = {0, 0, 0, 1, 0, 0};
    w.pointClusters = {7, 8};
    return w;
}

RadSystemCore MakeCore()
{
    RadSystemCore c;
    c.guid = GeoGuid{1, 2};
    c.outputWidth = 2;
    c.outputHeight = 1;
    c.albedoWidth = 4;
    c.albedoHeight = 2;
    // One start per output texel plus a closing one equal to the entry count: texel 0 owns entries
    // 0 up to 1, texel 1 entries 1 up to 3. The weights below are exact binary fractions, so they
    // can be compared for equality.
    c.texelStart = {0, 1, 3};
    c.entries = {{0, 0.5f}, {1, 0.25f}, {0, 0.125f}};
    return c;
}

RadProbeSetCore MakeProbes()
{
    RadProbeSetCore p;
    p.guid = GeoGuid{5, 6};
    p.system = GeoGuid{1, 2};
    p.probeCount = 2;
    // Probe 0 owns the single entry; probe 1 has an empty range (1 to 1), which must be accepted.
    p.probeStart = {0, 1, 1};
    p.entries = {{1, 0.75f}};
    // Six weights for each of the two probes.
    p.environmentWeights.assign(12, 0.0f);
    p.environmentWeights[4] = 0.5f;
    return p;
}

// The Bytes overloads check the write with EXPECT because gtest's ASSERT macros return without a
// value and cannot be used in a function that returns one.
std::vector<uint8_t> Bytes(const InputWorkspace& w)
{
    Geo::GeoMemoryStream s;
    EXPECT_TRUE(WriteInputWorkspace(s, w));
    return s.Bytes();
}
std::vector<uint8_t> Bytes(const RadSystemCore& c)
{
    Geo::GeoMemoryStream s;
    EXPECT_TRUE(WriteRadSystemCore(s, c));
    return s.Bytes();
}
std::vector<uint8_t> Bytes(const RadProbeSetCore& p)
{
    Geo::GeoMemoryStream s;
    EXPECT_TRUE(WriteRadProbeSetCore(s, p));
    return s.Bytes();
}
std::vector<uint8_t> Bytes(const ClusterAlbedoWorkspaceMaterialData& m)
{
    Geo::GeoMemoryStream s;
    EXPECT_TRUE(WriteClusterAlbedoWorkspaceMaterialData(s, m));
    return s.Bytes();
}
std::vector<uint8_t> Bytes(const PrecomputedVisibilityData& v)
{
    Geo::GeoMemoryStream s;
    EXPECT_TRUE(WritePrecomputedVisibilityData(s, v));
    return s.Bytes();
}

// A successful read returns a heap object that the caller must delete. Each form has its own
// scope, and one error channel spans them all, so the last line proves that no reader reported
// anything.
TEST(GIKitFiles, EachCoreReadsBackAsWritten)
{
    ErrorChannel errors;
    {
        Geo::GeoMemoryStream s(Bytes(MakeWorkspace()));
        InputWorkspace* w = ReadInputWorkspace(s);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->guid, (GeoGuid{1, 2}));
        ASSERT_EQ(w->points.size(), 2u);
        EXPECT_EQ(w->points[0].position[0], 1.0f);
        EXPECT_EQ(w->points[0].albedoTexel, 3);
        EXPECT_EQ(w->points[1].normal[2], -1.0f);
        EXPECT_EQ(w->points[1].outputTexel, -1);
        EXPECT_EQ(w->bounds.size(), 6u);
        EXPECT_EQ(w->pointClusters, (std::vector<int32_t>{7, 8}));
        delete w;
    }
    {
        // The two debug blocks around the entries are skipped over.
        const std::vector<uint8_t> debug(40, 0xEE);
        // The filler is nonzero so that a reader taking debug bytes for entries would spoil the
        // values checked below.
        Geo::GeoMemoryStream s;
        ASSERT_TRUE(WriteRadSystemCore(s, MakeCore(), &debug));
        Geo::GeoMemoryStream in(s.Bytes());
        RadSystemCore* c = ReadRadSystemCore(in);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->guid, (GeoGuid{1, 2}));
        EXPECT_EQ(c->outputWidth, 2);
        int32_t w = 0, h = 0;
        // The size reported is the albedo texture's 4 x 2, not the output's 2 x 1.
        GetTextureSize(*c, w, h);
        EXPECT_EQ(w, 4);
        EXPECT_EQ(h, 2);
        EXPECT_EQ(c->texelStart, (std::vector<int32_t>{0, 1, 3}));
        ASSERT_EQ(c->entries.size(), 3u);
        EXPECT_EQ(c->entries[1].point, 1);
        EXPECT_EQ(c->entries[2].weight, 0.125f);
        // Ending exactly at the last byte shows that the debug block after the entries was passed
        // over too; the entry values alone would not reveal a reader that stopped short of it.
        EXPECT_EQ(in.Tell(), s.Bytes().size());
        delete c;
    }
    {
        Geo::GeoMemoryStream s(Bytes(MakeProbes()));
        RadProbeSetCore* p = ReadRadProbeSetCore(s);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->guid, (GeoGuid{5, 6}));
        EXPECT_EQ(p->system, (GeoGuid{1, 2}));
        EXPECT_EQ(p->probeStart, (std::vector<int32_t>{0, 1, 1}));
        EXPECT_EQ(p->environmentWeights[4], 0.5f);
        delete p;
    }
    {
        ClusterAlbedoWorkspaceMaterialData m;
        m.system = GeoGuid{1, 2};
        m.materials = {GeoGuid{9, 9}};
        // -1 is accepted as a point without a material, while an index past the list is refused in
        // the damage test.
        m.pointMaterial = {0, -1};
        Geo::GeoMemoryStream s(Bytes(m));
        ClusterAlbedoWorkspaceMaterialData* back = ReadClusterAlbedoWorkspaceMaterialData(s);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->materials[0], (GeoGuid{9, 9}));
        EXPECT_EQ(back->pointMaterial, (std::vector<int32_t>{0, -1}));
        delete back;
    }
    {
        PrecomputedVisibilityData v;
        v.bytes = {1, 2, 3};
        Geo::GeoMemoryStream s(Bytes(v));
        EXPECT_EQ(s.Bytes().size(), 7u); // int32 length, 3 bytes
        PrecomputedVisibilityData* back = ReadPrecomputedVisibilityData(s);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->bytes, v.bytes);
        delete back;
    }
    {
        Geo::GeoRGBXTexture t;
        t.width = 1;
        t.height = 2;
        t.texels = {1, 2, 3, 4, 5, 6, 7, 8};
        Geo::GeoMemoryStream s;
        ASSERT_TRUE(t.Write(s));
        Geo::GeoMemoryStream in(s.Bytes());
        Geo::GeoRGBXTexture back;
        ASSERT_TRUE(back.Read(in, -1));
        EXPECT_EQ(back.height, 2);
        EXPECT_EQ(back.texels, t.texels);
    }
    EXPECT_EQ(errors.Take(), "");
}

// Overwrites four bytes in place without growing the vector, so at + 4 must not exceed its size.
void PutInt(std::vector<uint8_t>& b, size_t at, int32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

// The system core's layout: magic and version (8), the header (48), then
// the texel starts' block: id and alignment (4), length (4), 3 x 4 bytes.
TEST(GIKitFiles, DamagedStreamsAreRefused)
{
    const std::vector<uint8_t> core = Bytes(MakeCore());
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    // Works on a fresh copy of the intact core, so every edited case carries a single fault.
    auto edit = [&](size_t at, int32_t v)
    {
        std::vector<uint8_t> b = core;
        PutInt(b, at, v);
        return b;
    };
    // The first block starts at 8 + 48 = 56, which puts its length at 60 and its first value at
    // 64. A stream too short for the magic counts as a wrong format, while one cut at 30 bytes, 22
    // into the header, counts as corrupt. Another version is refused without a message.
    const Case cases[] = {
        {"wrong magic", edit(0, 0x12345678), "ReadRadSystemCore failed : invalid data format\n"},
        {"other version", edit(4, 36), ""},
        {"empty stream", {}, "ReadRadSystemCore failed : invalid data format\n"},
        {"truncated header", std::vector<uint8_t>(core.begin(), core.begin() + 30),
         "ReadRadSystemCore failed : corrupt data\n"},
        {"truncated block", std::vector<uint8_t>(core.begin(), core.end() - 3),
         "ReadRadSystemCore failed : corrupt data\n"},
        {"negative block length", edit(60, -4), "ReadRadSystemCore failed : corrupt data\n"},
        {"length beyond the file", edit(60, 0x7FFFFFF0), "ReadRadSystemCore failed : corrupt data\n"},
        {"negative output width", edit(8 + 20, -1), "ReadRadSystemCore failed : corrupt data\n"},
        {"entry count beyond the entries", edit(8 + 36, 4), "ReadRadSystemCore failed : corrupt data\n"},
        // Texel starts 0, 1, 3 become 0, 5, 3: they run backwards.
        {"texel starts out of order", edit(64 + 4, 5), "ReadRadSystemCore failed : corrupt data\n"},
    };
    for (const Case& c : cases)
    {
        // A new channel per case keeps one case's message out of the next; the exact comparison
        // also catches a message reported twice.
        ErrorChannel errors;
        Geo::GeoMemoryStream s(c.bytes);
        EXPECT_EQ(ReadRadSystemCore(s), nullptr) << c.what;
        EXPECT_EQ(errors.Take(), c.message) << c.what;
    }

    // The other readers, on their own forms.
    ErrorChannel errors;
    std::vector<uint8_t> workspace = Bytes(MakeWorkspace());
    PutInt(workspace, 12, 3); // three points stated, two stored
    Geo::GeoMemoryStream w(workspace);
    EXPECT_EQ(ReadInputWorkspace(w), nullptr);
    EXPECT_EQ(errors.Take(), "ReadInputWorkspace failed : corrupt data\n");

    std::vector<uint8_t> probes = Bytes(MakeProbes());
    PutInt(probes, 0, 0);
    Geo::GeoMemoryStream p(probes);
    EXPECT_EQ(ReadRadProbeSetCore(p), nullptr);
    EXPECT_EQ(errors.Take(), "ReadRadProbeSetCore failed : invalid data format\n");
    // Rebuilt from scratch because the copy above has lost its magic; this one is intact but for
    // its missing last byte.
    probes = Bytes(MakeProbes());
    probes.resize(probes.size() - 1);
    Geo::GeoMemoryStream p2(probes);
    EXPECT_EQ(ReadRadProbeSetCore(p2), nullptr);
    EXPECT_EQ(errors.Take(), "ReadRadProbeSetCore failed : corrupt data\n");

    ClusterAlbedoWorkspaceMaterialData m;
    m.materials = {GeoGuid{9, 9}};
    m.pointMaterial = {1}; // only material 0 exists
    // The writer accepts the bad index, as Bytes expects success, so the range check rests with
    // the reader.
    Geo::GeoMemoryStream mat(Bytes(m));
    EXPECT_EQ(ReadClusterAlbedoWorkspaceMaterialData(mat), nullptr);

    // The visibility reader fails quietly.
    std::vector<uint8_t> vis = {5, 0, 0, 0, 1, 2};
    // The length states 5 bytes and two follow. Messages were last taken before the material read,
    // so the empty check below demands silence from that reader as well.
    Geo::GeoMemoryStream v(vis);
    EXPECT_EQ(ReadPrecomputedVisibilityData(v), nullptr);
    EXPECT_EQ(errors.Take(), "");

    // Negative or oversized RGBX sizes read nothing.
    for (int32_t size : {-1, kMaxStoredSide + 1})
    {
        // Just the two sizes, width 1 and then the height under test, with no texels behind them.
        std::vector<uint8_t> rgb(8, 0);
        PutInt(rgb, 0, 1);
        PutInt(rgb, 4, size);
        Geo::GeoMemoryStream t(rgb);
        Geo::GeoRGBXTexture texture;
        EXPECT_FALSE(texture.Read(t, -1)) << size;
        // A refused read must leave the texture without texels, not with a buffer sized from the
        // bad height.
        EXPECT_TRUE(texture.texels.empty());
    }
}
} // namespace
