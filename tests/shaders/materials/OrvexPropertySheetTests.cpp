/*
 * Tests the saved property store of materials: filling it from shader defaults, laying it over a
 * sheet, merging, storing, and remapping texture references. The binary tests compare against
 * bytes assembled by hand, so they pin the layout itself and not merely that writing and reading
 * agree. Older layouts are imitated by small structs written through the same transfer code and
 * read back by the converting read. A fake resolver turns texture ids into device ids for the
 * whole fixture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/shaders/materials/OrvexPropertySheet.h"
#include "engine/shaders/materials/TextureBinding.h"
#include "tests/shaders/ShaderTestSupport.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
// Little-endian bytes as the binary transfers lay them out, built by hand.
struct Bytes
{
    std::vector<uint8_t> b;
    // The writers return the object so that calls can be chained in the order of the layout. They
    // copy host bytes, which gives the little-endian form on a little-endian machine.
    Bytes& I32(int32_t v)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        b.insert(b.end(), p, p + 4);
        return *this;
    }
    Bytes& I64(int64_t v)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        b.insert(b.end(), p, p + 8);
        return *this;
    }
    Bytes& F(float v)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        b.insert(b.end(), p, p + 4);
        return *this;
    }
    // Length, characters without a terminator, then zeros up to a multiple of 4. "_Tint" would
    // take 4 + 5 + 3 = 12 bytes, "_Col" 4 + 4 = 8. Padding is measured on the whole buffer, which
    // works because the other pieces are 4 or 8 bytes long.
    Bytes& Str(const char* s)
    {
        const size_t n = std::strlen(s);
        I32(int32_t(n));
        b.insert(b.end(), s, s + n);
        while (b.size() % 4)
            b.push_back(0);
        return *this;
    }
};

std::vector<uint8_t> WriteSheet(OrvexPropertySheet& sheet)
{
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    BinaryWriteTransfer write(0);
    write.GetWriter().InitWrite(writer);
    write.Transfer(sheet, "m_SavedProperties");
    // Writing has to be completed before the bytes are collected from the cache.
    write.GetWriter().CompleteWriting();
    return WriterBytes(writer);
}

// Reads in place into the given sheet, so a test can see what happens to entries that were there
// before. The number of bytes consumed is not checked here.
void ReadSheet(OrvexPropertySheet& sheet, const std::vector<uint8_t>& bytes)
{
    FlatCacher cacher(bytes);
    BinaryReadTransfer read(0, kMemTempAlloc);
    read.GetReader().InitRead(cacher.Get(), 0, bytes.size());
    read.Transfer(sheet, "m_SavedProperties");
    read.GetReader().EndRead();
}

// A fake texture module: instance ids 500.. answer as 2D textures of 64 x 32.
bool FakeResolve(InstanceID id, TextureBindingInfo* info)
{
    if (id < 500 || id > 599)
        return false;
    // The device id differs from the instance id, 512 becoming 112 for example, so a test notices
    // if one is used for the other.
    info->textureID.m_ID = id - 400;
    info->dimension = 2;
    info->width = 64.0f;
    info->height = 32.0f;
    info->texelWidth = 1.0f / 64.0f;
    info->texelHeight = 1.0f / 32.0f;
    return true;
}

class OrvexPropertySheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureShaderRegistries();
        SetTextureBindingResolver(&FakeResolve);
    }
    // The resolver is not tied to the fixture object, so it is taken out again for the tests that
    // follow.
    void TearDown() override { SetTextureBindingResolver(nullptr); }
};

// Covers each kind of default. Floats, vectors and textures gain a saved entry unless the name
// already has one; a matrix has no saved counterpart, and a texture's companion vectors are left
// out because scale and offset are saved with the texture.
TEST_F(OrvexPropertySheetTest, ShaderDefaultsAreAddedOnceWithoutCompanionsOrMatrices)
{
    ShaderPropertySheet defaults;
    defaults.SetFloat(PropertyName("_Glossiness"), 0.5f);
    const float tint[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    defaults.SetVector(PropertyName("_Tint"), tint);
    ShaderTexturePropertyName mainTex(PropertyName("_MainTex"));
    defaults.AddTextureProperty(mainTex);
    const float scale[2] = {2.0f, 3.0f}, offset[2] = {0.5f, 0.25f};
    defaults.SetTextureScaleOffset(mainTex, scale, offset);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    defaults.SetMatrix(PropertyName("_Warp"), identity);

    OrvexPropertySheet saved;
    saved.GetFloats()[PropertyName("_Glossiness").index] = 0.75f; // kept: already saved
    EXPECT_TRUE(saved.AddShaderDefaults(defaults));

    ASSERT_EQ(saved.GetFloats().size(), 1u);
    EXPECT_EQ(saved.GetFloats().at(PropertyName("_Glossiness").index), 0.75f);
    // "_MainTex_ST", "_MainTex_TexelSize" and "_MainTex_HDR" are not saved.
    ASSERT_EQ(saved.GetColors().size(), 1u);
    const ColorRGBAf& c = saved.GetColors().at(PropertyName("_Tint").index);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 0.5f);
    EXPECT_EQ(c.b, 0.25f);
    EXPECT_EQ(c.a, 1.0f);
    ASSERT_EQ(saved.GetTexEnvs().size(), 1u);
    const OrvexTexEnv& env = saved.GetTexEnvs().at(PropertyName("_MainTex").index);
    // Scale and offset come from the default's companion vector, split into the two members of the
    // texture entry.
    EXPECT_EQ(env.m_Scale.x, 2.0f);
    EXPECT_EQ(env.m_Scale.y, 3.0f);
    EXPECT_EQ(env.m_Offset.x, 0.5f);
    EXPECT_EQ(env.m_Offset.y, 0.25f);
    // A default carries no reference to a texture object, so the new entry starts with 0.
    EXPECT_EQ(env.m_Texture.instanceID, 0);

    // Nothing left to add the second time.
    EXPECT_FALSE(saved.AddShaderDefaults(defaults));
    // One float, one colour and one texture; the matrix has left no trace.
    EXPECT_EQ(saved.GetFloats().size() + saved.GetColors().size() + saved.GetTexEnvs().size(), 3u);
}

// Laying saved values over a sheet changes what the sheet already declares and adds nothing. A
// name must match in kind as well, since a colour written over a float would need four values
// where there is room for one.
TEST_F(OrvexPropertySheetTest, AssignWritesOnlyPropertiesOfTheSameKind)
{
    ShaderPropertySheet target;
    target.SetFloat(PropertyName("_Cutoff"), 0.1f);
    target.SetFloat(PropertyName("_Shine"), 0.2f); // declared a float, saved as a colour below
    ShaderTexturePropertyName mainTex(PropertyName("_MainTex"));
    target.AddTextureProperty(mainTex);

    OrvexPropertySheet saved;
    saved.GetFloats()[PropertyName("_Cutoff").index] = 0.6f;
    saved.GetFloats()[PropertyName("_Unknown").index] = 9.0f;
    saved.GetColors()[PropertyName("_Shine").index] = ColorRGBAf(1, 1, 1, 1);
    OrvexTexEnv env;
    env.m_Texture.instanceID = 512;
    // Floats just above 1 are about 1.19e-7 apart, so 1.0f + 1e-7f rounds to the next float and
    // not to 1. The exact comparison further down would therefore reveal a snap.
    env.m_Scale = Vector2f(4.0f, 1.0f + 1e-7f); // not both near 1: kept as given
    env.m_Offset = Vector2f(1e-7f, -1e-7f);     // both within rounding of 0: snapped to 0
    saved.GetTexEnvs()[PropertyName("_MainTex").index] = env;
    saved.AssignToSheet(target);

    int32_t count = 0;
    EXPECT_EQ(target.GetValues(PropertyName("_Cutoff"), ShaderPropertySheet::kFloat, &count)[0], 0.6f);
    EXPECT_EQ(target.GetValues(PropertyName("_Shine"), ShaderPropertySheet::kFloat, &count)[0], 0.2f);
    EXPECT_FALSE(target.HasProperty(PropertyName("_Unknown")));
    // A negative index means not found: the saved colour must not have created a vector beside the
    // float.
    EXPECT_LT(target.FindPropertyIndex(PropertyName("_Shine"), ShaderPropertySheet::kVector), 0);

    TextureID bound;
    int32_t dimension = 0;
    ASSERT_TRUE(target.GetTexture(PropertyName("_MainTex"), &bound, &dimension));
    // The saved id 512 went through FakeResolve: 512 - 400 = 112.
    EXPECT_EQ(bound.m_ID, 112);
    EXPECT_EQ(dimension, 2);
    const float* st = target.GetValues(PropertyName("_MainTex_ST"), ShaderPropertySheet::kVector, &count);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st[0], 4.0f);
    EXPECT_EQ(st[1], 1.0f + 1e-7f);
    EXPECT_EQ(st[2], 0.0f);
    EXPECT_EQ(st[3], 0.0f);
    const float* texel = target.GetValues(PropertyName("_MainTex_TexelSize"), ShaderPropertySheet::kVector, &count);
    ASSERT_NE(texel, nullptr);
    // The order is 1/width, 1/height, width, height, filled from the resolver's answer for a 64 x
    // 32 texture.
    EXPECT_EQ(texel[0], 1.0f / 64.0f);
    EXPECT_EQ(texel[1], 1.0f / 32.0f);
    EXPECT_EQ(texel[2], 64.0f);
    EXPECT_EQ(texel[3], 32.0f);

    // A reference that resolves to nothing binds as no texture.
    saved.GetTexEnvs()[PropertyName("_MainTex").index].m_Texture.instanceID = 42;
    // The id 42 lies outside 500 to 599, so the resolver refuses it. The texture from the first
    // assignment must not stay bound.
    saved.AssignToSheet(target);
    // The property itself remains, so the lookup still succeeds and reports id 0 and dimension 0.
    ASSERT_TRUE(target.GetTexture(PropertyName("_MainTex"), &bound, &dimension));
    EXPECT_EQ(bound.m_ID, 0);
    EXPECT_EQ(dimension, 0);
}

TEST_F(OrvexPropertySheetTest, AddMissingKeepsExistingValues)
{
    OrvexPropertySheet a, b;
    a.GetFloats()[PropertyName("_X").index] = 1.0f;
    b.GetFloats()[PropertyName("_X").index] = 2.0f;
    b.GetFloats()[PropertyName("_Y").index] = 3.0f;
    b.GetColors()[PropertyName("_C").index] = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    b.GetTexEnvs()[PropertyName("_T").index] = OrvexTexEnv();
    a.AddMissingFrom(b);
    // "_X" exists on both sides and keeps its own 1, not the 2 from the other sheet; "_Y" is taken
    // over.
    EXPECT_EQ(a.GetFloats().at(PropertyName("_X").index), 1.0f);
    EXPECT_EQ(a.GetFloats().at(PropertyName("_Y").index), 3.0f);
    EXPECT_EQ(a.GetColors().size(), 1u);
    EXPECT_EQ(a.GetTexEnvs().size(), 1u);
}

// In memory the entries are keyed by name index, which depends on the order of registration. The
// stored form is sorted by the names' text instead, so it does not vary with that order.
TEST_F(OrvexPropertySheetTest, BinaryFormIsSortedByNameAndReadsBack)
{
    OrvexPropertySheet sheet;
    // Ids handed out in the opposite order of the names.
    sheet.GetFloats()[PropertyName("_WriteOrderZ").index] = 1.0f;
    sheet.GetFloats()[PropertyName("_WriteOrderA").index] = 2.0f;
    sheet.GetColors()[PropertyName("_Col").index] = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    OrvexTexEnv env;
    env.m_Texture.instanceID = 7;
    env.m_Scale = Vector2f(2.0f, 3.0f);
    env.m_Offset = Vector2f(0.5f, 0.25f);
    sheet.GetTexEnvs()[PropertyName("_MainTex").index] = env;

    Bytes expected;
    // Three maps follow one another, textures, floats, colours, each led by its count. The
    // reference takes 12 bytes, here the id 7 and a 64-bit 0. The sections come to 44, 44 and 28
    // bytes, 116 in total.
    expected.I32(1).Str("_MainTex").I32(7).I64(0).F(2.0f).F(3.0f).F(0.5f).F(0.25f);
    expected.I32(2).Str("_WriteOrderA").F(2.0f).Str("_WriteOrderZ").F(1.0f);
    expected.I32(1).Str("_Col").F(0.25f).F(0.5f).F(0.75f).F(1.0f);
    const std::vector<uint8_t> bytes = WriteSheet(sheet);
    EXPECT_EQ(bytes, expected.b);

    OrvexPropertySheet back;
    back.GetFloats()[PropertyName("_Stale").index] = 5.0f; // emptied by the read
    ReadSheet(back, bytes);
    EXPECT_EQ(back.GetFloats(), sheet.GetFloats());
    EXPECT_EQ(back.GetTexEnvs(), sheet.GetTexEnvs());
    ASSERT_EQ(back.GetColors().size(), 1u);
    EXPECT_EQ(back.GetColors().begin()->second.b, 0.75f);
}

TEST_F(OrvexPropertySheetTest, ReadingKeepsTheFirstOfTwoEqualNamesAndRegistersNewNames)
{
    Bytes stored;
    // An empty texture map comes first, then two floats under one name, then an empty colour map.
    stored.I32(0);
    stored.I32(2).Str("_NeverSeenBefore").F(1.0f).Str("_NeverSeenBefore").F(2.0f);
    stored.I32(0);
    OrvexPropertySheet sheet;
    ReadSheet(sheet, stored.b);
    ASSERT_EQ(sheet.GetFloats().size(), 1u);
    // The second value, 2, is dropped. The name enters the registry through the read, so looking
    // it up here yields the index the read stored.
    EXPECT_EQ(sheet.GetFloats().at(PropertyName("_NeverSeenBefore").index), 1.0f);

    // A count larger than the data is refused, not allocated.
    Bytes hostile;
    // Announces over two thousand million entries with no bytes behind the count. The reader has
    // to compare the count with the data left before it reserves memory.
    hostile.I32(0x7FFFFFF0);
    OrvexPropertySheet empty;
    ReadSheet(empty, hostile.b);
    EXPECT_TRUE(empty.GetTexEnvs().empty());
}

// The tree describes the layout to converting reads, so node names, types and nesting are part of
// the stored format. The nodes are flattened to lines of depth, name and type and compared as
// text.
TEST_F(OrvexPropertySheetTest, TypeTreeNamesEveryNode)
{
    TypeTree tree(kMemTypeTree);
    OrvexPropertySheet sheet;
    TypeTreeBuildTransfer build(tree, 0);
    build.Transfer(sheet, "m_SavedProperties");
    std::string names;
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        names += std::to_string(it.GetNode().depth) + " " + it.Name() + " " + it.Type() + "\n";
    }
    const char* expectedStart = "0 m_SavedProperties OrvexPropertySheet\n"
                                "1 m_TexEnvs map\n"
                                "2 Array Array\n"
                                "3 size int\n"
                                "3 data pair\n"
                                "4 first string\n"
                                "5 Array Array\n"
                                "6 size int\n"
                                "6 data char\n"
                                "4 second OrvexTexEnv\n"
                                "5 m_Texture PPtr<Texture>\n"
                                "6 m_FileID int\n"
                                "6 m_PathID SInt64\n"
                                "5 m_Scale Vector2f\n"
                                "6 x float\n"
                                "6 y float\n"
                                "5 m_Offset Vector2f\n"
                                "6 x float\n"
                                "6 y float\n"
                                "1 m_Floats map\n";
    // Compares the start alone, up to the head of the float map. The colour value is looked for
    // separately below, as its position further down is not pinned.
    EXPECT_EQ(names.substr(0, std::strlen(expectedStart)), expectedStart);
    EXPECT_NE(names.find("4 second ColorRGBA\n5 r float\n5 g float\n5 b float\n5 a float\n"), std::string::npos);
    // One above the version that OldSheet below writes, which lets a reader tell the two layouts
    // apart.
    EXPECT_EQ(tree.GetNode(0).version, 3);
}

// The layout of version 2: the key is a record holding the name.
struct OldName
{
    CoreString name;
    static const char* GetTypeString() { return "FastPropertyName"; }
    template <class T> void Transfer(T& t) { t.Transfer(name, "name"); }
};
// A vector of pairs is stored like a map, a count followed by its pairs, but may hold the same key
// twice, which a map in memory could not.
struct OldFloatPair
{
    OldName first;
    float second = 0;
    static const char* GetTypeString() { return "pair"; }
    template <class T> void Transfer(T& t)
    {
        t.Transfer(first, "first");
        t.Transfer(second, "second");
    }
};
struct OldSheet
{
    std::vector<OldFloatPair> floats;
    // The type name is the current one, so the converting read treats the data as an older version
    // of the same type.
    static const char* GetTypeString() { return "OrvexPropertySheet"; }
    template <class T> void Transfer(T& t)
    {
        // Recorded in the tree as the version of the stored data; the key record belongs to this
        // version.
        t.SetVersion(2);
        t.Transfer(floats, "m_Floats");
    }
};

// Fields are matched by name, so a map missing from the stored data leaves the sheet's own entries
// in place. The plain binary read differs: it knows no names and empties the sheet first.
TEST_F(OrvexPropertySheetTest, ConvertingReadTakesTheOldKeyRecordAndLeavesAbsentMapsAlone)
{
    for (bool bigEndian : {false, true})
    {
        OldSheet old;
        old.floats.resize(2);
        old.floats[0].first.name = "_OldGloss";
        old.floats[0].second = 0.25f;
        // The same name twice: the first value, 0.25, has to win here as it does in the plain
        // read.
        old.floats[1].first.name = "_OldGloss";
        old.floats[1].second = 0.5f;

        OrvexPropertySheet sheet;
        // Present before the read and absent from the stored data, so it must survive.
        sheet.GetColors()[PropertyName("_Kept").index] = ColorRGBAf(1, 2, 3, 4);
        ConvertValueThroughTree(old, sheet, bigEndian);
        ASSERT_EQ(sheet.GetFloats().size(), 1u) << bigEndian;
        EXPECT_EQ(sheet.GetFloats().at(PropertyName("_OldGloss").index), 0.25f);
        // "m_Colors" and "m_TexEnvs" are not in the stored data.
        EXPECT_EQ(sheet.GetColors().size(), 1u);
    }

    // The current layout through the converting read, byte-swapped too.
    OrvexPropertySheet current;
    current.GetColors()[PropertyName("_Col").index] = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    OrvexTexEnv env;
    env.m_Scale = Vector2f(2.0f, 3.0f);
    current.GetTexEnvs()[PropertyName("_MainTex").index] = env;
    for (bool bigEndian : {false, true})
    {
        OrvexPropertySheet back;
        ConvertValueThroughTree(current, back, bigEndian);
        EXPECT_EQ(back.GetTexEnvs(), current.GetTexEnvs());
        ASSERT_EQ(back.GetColors().size(), 1u);
        EXPECT_EQ(back.GetColors().begin()->second.g, 0.5f);
    }
}

// Adds a fixed 1000, so a reference that was skipped, or mapped twice, is visible in the result.
struct Renumber : GenerateIDFunctor
{
    InstanceID MapInstanceID(InstanceID old, TransferMetaFlags) override { return old + 1000; }
};

// Two textures are used, so that a walk stopping after the first would fail. The new ids are
// written back into the sheet in place: 5 becomes 1005 and 6 becomes 1006.
TEST_F(OrvexPropertySheetTest, RemapVisitsEveryTexture)
{
    OrvexPropertySheet sheet;
    OrvexTexEnv a, b;
    a.m_Texture.instanceID = 5;
    b.m_Texture.instanceID = 6;
    sheet.GetTexEnvs()[PropertyName("_A").index] = a;
    sheet.GetTexEnvs()[PropertyName("_B").index] = b;
    Renumber functor;
    ReferenceRemapTransfer remap(0, functor, true);
    remap.Transfer(sheet, "m_SavedProperties");
    EXPECT_EQ(sheet.GetTexEnvs().at(PropertyName("_A").index).m_Texture.instanceID, 1005);
    EXPECT_EQ(sheet.GetTexEnvs().at(PropertyName("_B").index).m_Texture.instanceID, 1006);
}
} // namespace
