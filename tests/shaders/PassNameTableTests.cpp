// A pass's name table: written variants refer to their parameter, buffer and
// keyword names by index into one table per pass, and read variants get the
// names back from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/shaders/SerializedShader.h"
#include "tests/shaders/ShaderTestSupport.h"

namespace
{
CoreString Name(const char* s)
{
    return CoreString(s, kMemShader);
}

// The table's index for a name, or -1 when it holds no such name.
int32_t IndexOf(const ShaderNameTable& table, const char* name)
{
    for (const ShaderNameIndexPair& p : table)
        if (std::string(p.first.c_str()) == name)
            return p.second;
    return -1;
}

template <typename P> P& Add(dynamic_array<P>& list, const char* name)
{
    P& p = list.emplace_back();
    p.m_Name = Name(name);
    return p;
}

class PassNameTableTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureShaderRegistries(); }
};

// Stage 0's variant names every kind of record once, stage 1's shares two of
// them, stage 2 is not in the program mask. Indices follow first use in the
// visiting order: vectors, matrices, textures, random-write parameters, the
// constant buffers' names, each buffer's vectors then matrices, the buffer
// bindings, the buffer parameters, then the keywords in ascending keyword
// index; then the next variant.
TEST_F(PassNameTableTest, SharedNamesAreStoredOnceInTheOrderOfFirstUse)
{
    // Registered in this order, so the first has the lower keyword index.
    const int32_t late = GetOrCreateShaderKeyword("PNT_NAMED_LATE_BUT_REGISTERED_FIRST");
    const int32_t early = GetOrCreateShaderKeyword("PNT_ANOTHER_KEYWORD");
    ASSERT_LT(late, early);

    SerializedPass pass;
    pass.m_ProgramMask = 0x3;
    pass.m_NameIndices.push_back(ShaderNameIndexPair{Name("PNT_Stale"), 0});

    SerializedSubProgram& a = pass.programs[0].m_SubPrograms.emplace_back();
    Add(a.m_VectorParams, "_Color");
    Add(a.m_MatrixParams, "_World");
    Add(a.m_TextureParams, "_MainTex");
    Add(a.m_UAVParams, "_Output");
    ConstantBuffer& cb = Add(a.m_ConstantBuffers, "PerDraw");
    Add(cb.m_VectorParams, "_Color");
    Add(cb.m_MatrixParams, "_Bones");
    Add(a.m_ConstantBufferBindings, "PerDraw");
    Add(a.m_BufferParams, "_Lights");
    a.m_KeywordSet.Enable(early);
    a.m_KeywordSet.Enable(late);
    a.m_KeywordIndices.push_back(99);

    SerializedSubProgram& b = pass.programs[1].m_SubPrograms.emplace_back();
    Add(b.m_TextureParams, "_MainTex");
    Add(b.m_VectorParams, "_Tint");
    Add(b.m_MatrixParams, "_World");

    SerializedSubProgram& unseen = pass.programs[2].m_SubPrograms.emplace_back();
    Add(unseen.m_VectorParams, "_OutsideTheMask");

    pass.RebuildNameIndices();

    const std::vector<std::pair<const char*, int32_t>> expected = {
        {"_Color", 0},
        {"_World", 1},
        {"_MainTex", 2},
        {"_Output", 3},
        {"PerDraw", 4},
        {"_Bones", 5},
        {"_Lights", 6},
        {"PNT_NAMED_LATE_BUT_REGISTERED_FIRST", 7},
        {"PNT_ANOTHER_KEYWORD", 8},
        {"_Tint", 9},
    };
    EXPECT_EQ(pass.m_NameIndices.size(), expected.size());
    for (const auto& [name, index] : expected)
        EXPECT_EQ(IndexOf(pass.m_NameIndices, name), index) << name;
    EXPECT_EQ(IndexOf(pass.m_NameIndices, "PNT_Stale"), -1);
    EXPECT_EQ(IndexOf(pass.m_NameIndices, "_OutsideTheMask"), -1);

    EXPECT_EQ(a.m_VectorParams[0].m_NameIndex, 0);
    EXPECT_EQ(a.m_MatrixParams[0].m_NameIndex, 1);
    EXPECT_EQ(a.m_TextureParams[0].m_NameIndex, 2);
    EXPECT_EQ(a.m_UAVParams[0].m_NameIndex, 3);
    EXPECT_EQ(a.m_ConstantBuffers[0].m_NameIndex, 4);
    EXPECT_EQ(a.m_ConstantBuffers[0].m_VectorParams[0].m_NameIndex, 0);
    EXPECT_EQ(a.m_ConstantBuffers[0].m_MatrixParams[0].m_NameIndex, 5);
    EXPECT_EQ(a.m_ConstantBufferBindings[0].m_NameIndex, 4);
    EXPECT_EQ(a.m_BufferParams[0].m_NameIndex, 6);
    EXPECT_EQ(std::vector<uint16_t>(a.m_KeywordIndices.begin(), a.m_KeywordIndices.end()),
              (std::vector<uint16_t>{7, 8}));
    EXPECT_EQ(b.m_VectorParams[0].m_NameIndex, 9);
    EXPECT_EQ(b.m_MatrixParams[0].m_NameIndex, 1);
    EXPECT_EQ(b.m_TextureParams[0].m_NameIndex, 2);
    EXPECT_TRUE(b.m_KeywordIndices.empty());
    EXPECT_EQ(unseen.m_VectorParams[0].m_NameIndex, -1);
}

// Reading gives each record the table's name for its index; a record with
// index -1 or an index the table lacks keeps its own name, and a keyword
// index the table lacks leaves that keyword off.
TEST_F(PassNameTableTest, ReadVariantsTakeTheirNamesAndKeywordsFromTheTable)
{
    const int32_t known = GetOrCreateShaderKeyword("PNT_READ_KEYWORD");
    const int32_t stale = GetOrCreateShaderKeyword("PNT_STALE_KEYWORD");

    SerializedPass pass;
    pass.m_ProgramMask = 0x2;
    pass.m_NameIndices.push_back(ShaderNameIndexPair{Name("_Albedo"), 0});
    pass.m_NameIndices.push_back(ShaderNameIndexPair{Name("PNT_READ_KEYWORD"), 1});
    pass.m_NameIndices.push_back(ShaderNameIndexPair{Name("Globals"), 2});

    SerializedSubProgram& sp = pass.programs[1].m_SubPrograms.emplace_back();
    VectorParameter& named = Add(sp.m_VectorParams, "");
    named.m_NameIndex = 0;
    VectorParameter& own = Add(sp.m_VectorParams, "_Own");
    own.m_NameIndex = -1;
    TextureParameter& missing = Add(sp.m_TextureParams, "_Kept");
    missing.m_NameIndex = 7;
    ConstantBuffer& cb = Add(sp.m_ConstantBuffers, "");
    cb.m_NameIndex = 2;
    MatrixParameter& inCb = Add(cb.m_MatrixParams, "");
    inCb.m_NameIndex = 0;
    BufferBinding& binding = Add(sp.m_ConstantBufferBindings, "");
    binding.m_NameIndex = 2;
    sp.m_KeywordIndices.push_back(5);
    sp.m_KeywordIndices.push_back(1);
    sp.m_KeywordSet.Enable(stale);

    SerializedSubProgram& outside = pass.programs[0].m_SubPrograms.emplace_back();
    VectorParameter& untouched = Add(outside.m_VectorParams, "_NotRead");
    untouched.m_NameIndex = 0;

    pass.ResolveNameIndices();

    EXPECT_STREQ(sp.m_VectorParams[0].m_Name.c_str(), "_Albedo");
    EXPECT_STREQ(sp.m_VectorParams[1].m_Name.c_str(), "_Own");
    EXPECT_STREQ(sp.m_TextureParams[0].m_Name.c_str(), "_Kept");
    EXPECT_STREQ(sp.m_ConstantBuffers[0].m_Name.c_str(), "Globals");
    EXPECT_STREQ(sp.m_ConstantBuffers[0].m_MatrixParams[0].m_Name.c_str(), "_Albedo");
    EXPECT_STREQ(sp.m_ConstantBufferBindings[0].m_Name.c_str(), "Globals");
    EXPECT_TRUE(sp.m_KeywordSet.IsEnabled(known));
    EXPECT_FALSE(sp.m_KeywordSet.IsEnabled(stale));
    EXPECT_EQ(sp.m_KeywordSet.Count(), 1);
    EXPECT_STREQ(outside.m_VectorParams[0].m_Name.c_str(), "_NotRead");
}

// Written then read, a variant keeps its names and keywords although the
// read form carries only indices into the table.
TEST_F(PassNameTableTest, WritingThenReadingKeepsNamesAndKeywords)
{
    const int32_t k1 = GetOrCreateShaderKeyword("PNT_ROUND_ONE");
    const int32_t k2 = GetOrCreateShaderKeyword("PNT_ROUND_TWO");

    SerializedPass pass;
    pass.m_ProgramMask = 0x1;
    SerializedSubProgram& sp = pass.programs[0].m_SubPrograms.emplace_back();
    Add(sp.m_VectorParams, "_Tint");
    Add(sp.m_TextureParams, "_Ramp");
    sp.m_KeywordSet.Enable(k1);
    sp.m_KeywordSet.Enable(k2);
    pass.RebuildNameIndices();

    sp.m_VectorParams[0].m_Name = Name("");
    sp.m_TextureParams[0].m_Name = Name("");
    sp.m_KeywordSet.Clear();
    pass.ResolveNameIndices();

    EXPECT_STREQ(sp.m_VectorParams[0].m_Name.c_str(), "_Tint");
    EXPECT_STREQ(sp.m_TextureParams[0].m_Name.c_str(), "_Ramp");
    EXPECT_TRUE(sp.m_KeywordSet.IsEnabled(k1));
    EXPECT_TRUE(sp.m_KeywordSet.IsEnabled(k2));
    EXPECT_EQ(sp.m_KeywordSet.Count(), 2);
}
} // namespace
