// Program blob entries built byte by byte here and read by the engine: where
// each field goes, and that a cut or misplaced entry gives nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/shaders/SerializedShader.h"
#include "engine/shaders/ShaderProgramBlob.h"
#include "tests/shaders/ShaderTestSupport.h"

namespace
{
struct Bytes
{
    std::vector<uint8_t> b;
    Bytes& W(uint32_t w)
    {
        const size_t at = b.size();
        b.resize(at + 4);
        std::memcpy(&b[at], &w, 4);
        return *this;
    }
    Bytes& S(const std::string& s)
    {
        W(uint32_t(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        while (b.size() % 4)
            b.push_back(0);
        return *this;
    }
};

// Header words up to and including the code; `code` is 3 bytes + 1 pad.
Bytes EntryHead(uint32_t type, std::initializer_list<const char*> keywords)
{
    Bytes e;
    e.W(0xc044f32).W(type).W(0).W(0).W(0).W(0).W(uint32_t(keywords.size()));
    for (const char* k : keywords)
        e.S(k);
    e.W(3);
    e.b.insert(e.b.end(), {'a', 'b', 'c', 0});
    return e;
}

SerializedSubProgram* Parse(const std::vector<uint8_t>& e)
{
    return ParseShaderProgramBlobEntry(e.data(), e.data() + e.size());
}

class ShaderProgramBlobTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureShaderTestRuntime(); }
    void TearDown() override
    {
        for (SerializedSubProgram* sp : m_Made)
            DeleteWithLabel(sp, kMemShader);
    }
    SerializedSubProgram* Keep(SerializedSubProgram* sp)
    {
        if (sp)
            m_Made.push_back(sp);
        return sp;
    }
    std::vector<SerializedSubProgram*> m_Made;
};

TEST_F(ShaderProgramBlobTest, EntryFieldsLandInTheRecord)
{
    Bytes e = EntryHead(4, {"KW_ONE", "KW_TWO"});
    // Source bits 0x10; channels (1, 13), (2, 13) again for target 13, (5, 0xFFFFFFFF).
    e.W(0x10).W(3).W(1).W(13).W(2).W(13).W(5).W(0xFFFFFFFF);
    // Buffer 0 (loose parameters): one vector; buffer 1 "CB" of 64 bytes: one matrix.
    e.W(2);
    e.S("ignored").W(99).W(1).S("_Tint").W(0).W(1).W(4).W(0).W(1).W(7);
    e.S("CB").W(64).W(1).S("_M").W(0).W(4).W(4).W(1).W(2).W(16);
    // Bindings: texture (sampler 3, dim 5), texture (no sampler, dim 2), cbuffer, buffer, random write, sampler,
    // unknown.
    e.W(7);
    e.S("_A").W(0).W(1).W(0x305);
    e.S("_B").W(0).W(2).W(0xFFFFFF02);
    e.S("CB").W(1).W(3).W(0);
    e.S("_Buf").W(2).W(4).W(0);
    e.S("_Rw").W(3).W(5).W(6);
    e.S("").W(4).W(7).W(0x1234);
    e.S("_X").W(9).W(0).W(0);
    SerializedSubProgram* sp = Keep(Parse(e.b));
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(sp->m_GpuProgramType, 4);
    EXPECT_TRUE(sp->m_KeywordSet.IsEnabled(GetOrCreateShaderKeyword("KW_ONE")));
    EXPECT_TRUE(sp->m_KeywordSet.IsEnabled(GetOrCreateShaderKeyword("KW_TWO")));
    EXPECT_EQ(sp->m_KeywordSet.Count(), 2);
    EXPECT_EQ(std::string(sp->m_Code.begin(), sp->m_Code.end()), "abc");
    // One binding for target 13 with the later source; bits 1, 2, 5 and 4.
    ASSERT_EQ(sp->m_Channels.m_Channels.size(), 1u);
    EXPECT_EQ(sp->m_Channels.m_Channels[0].source, 2);
    EXPECT_EQ(sp->m_Channels.m_Channels[0].target, 13);
    EXPECT_EQ(sp->m_Channels.m_SourceMap, 0x2 | 0x4 | 0x20 | 0x10);
    ASSERT_EQ(sp->m_VectorParams.size(), 1u);
    EXPECT_EQ(sp->m_VectorParams[0].m_Name, "_Tint");
    EXPECT_EQ(sp->m_VectorParams[0].m_Dim, 4);
    EXPECT_EQ(sp->m_VectorParams[0].m_Index, 7);
    EXPECT_EQ(sp->m_VectorParams[0].m_NameIndex, -1);
    ASSERT_EQ(sp->m_ConstantBuffers.size(), 1u);
    EXPECT_EQ(sp->m_ConstantBuffers[0].m_Name, "CB");
    EXPECT_EQ(sp->m_ConstantBuffers[0].m_Size, 64);
    ASSERT_EQ(sp->m_ConstantBuffers[0].m_MatrixParams.size(), 1u);
    EXPECT_EQ(sp->m_ConstantBuffers[0].m_MatrixParams[0].m_RowCount, 4);
    EXPECT_EQ(sp->m_ConstantBuffers[0].m_MatrixParams[0].m_ArraySize, 2);
    EXPECT_TRUE(sp->m_MatrixParams.empty());
    ASSERT_EQ(sp->m_TextureParams.size(), 2u);
    EXPECT_EQ(sp->m_TextureParams[0].m_SamplerIndex, 3);
    EXPECT_EQ(sp->m_TextureParams[0].m_Dim, 5);
    EXPECT_EQ(sp->m_TextureParams[1].m_SamplerIndex, -1);
    EXPECT_EQ(sp->m_TextureParams[1].m_Dim, 2);
    ASSERT_EQ(sp->m_ConstantBufferBindings.size(), 1u);
    EXPECT_EQ(sp->m_ConstantBufferBindings[0].m_Index, 3);
    ASSERT_EQ(sp->m_BufferParams.size(), 1u);
    ASSERT_EQ(sp->m_UAVParams.size(), 1u);
    EXPECT_EQ(sp->m_UAVParams[0].m_OriginalIndex, 6);
    ASSERT_EQ(sp->m_Samplers.size(), 1u);
    EXPECT_EQ(sp->m_Samplers[0].sampler, 0x1234u);
    EXPECT_EQ(sp->m_Samplers[0].bindPoint, 7);
}

TEST_F(ShaderProgramBlobTest, EveryCutEntryAndAWrongMagicGiveNothing)
{
    Bytes e = EntryHead(5, {"K"});
    // No source bits; channel (0, 12); one empty loose-parameter buffer; one texture binding.
    e.W(0).W(1).W(0).W(12).W(1).S("").W(0).W(0).W(1).S("_T").W(0).W(0).W(2);
    ASSERT_NE(Keep(Parse(e.b)), nullptr);
    for (size_t length = 0; length < e.b.size(); ++length)
    {
        std::vector<uint8_t> cut(e.b.begin(), e.b.begin() + long(length));
        EXPECT_EQ(Keep(ParseShaderProgramBlobEntry(cut.data(), cut.data() + cut.size())), nullptr) << length;
    }
    std::vector<uint8_t> wrong = e.b;
    wrong[0] ^= 1;
    EXPECT_EQ(Keep(Parse(wrong)), nullptr);
    EXPECT_EQ(ReadShaderProgramBlobEntryType(wrong.data(), wrong.data() + wrong.size()), 0);
    EXPECT_EQ(ReadShaderProgramBlobEntryType(e.b.data(), e.b.data() + 7), 0);
    EXPECT_EQ(ReadShaderProgramBlobEntryType(e.b.data(), e.b.data() + 8), 5);
}

TEST_F(ShaderProgramBlobTest, EntryTableIsConfinedToTheBlob)
{
    // N = 2 with two empty ranges at the blob's end: both exist and parse to nothing.
    Bytes empty;
    empty.W(2).W(20).W(0).W(20).W(0);
    dynamic_array<uint8_t> blob(kMemShader);
    blob.assign(empty.b.begin(), empty.b.end());
    EXPECT_EQ(GetShaderProgramBlobEntryCount(blob), 2u);
    for (uint32_t i = 0; i < 2; ++i)
    {
        const uint8_t *start, *end;
        ASSERT_TRUE(GetShaderProgramBlobEntry(blob, i, &start, &end));
        EXPECT_EQ(Keep(ParseShaderProgramBlobEntry(start, end)), nullptr);
    }
    struct Case
    {
        std::vector<uint32_t> words;
        uint32_t index;
        bool found;
    } cases[] = {
        {{1, 12, 4, 0}, 0, true},             // entry of 4 bytes right after the table
        {{1, 12, 8, 0}, 0, false},            // runs past the end
        {{1, 0xFFFFFFF0, 0x20, 0}, 0, false}, // offset + length wraps in 32 bits
        {{1, 12, 4, 0}, 1, false},            // index N
        {{1, 12, 4, 0}, 0xFFFFFFFF, false},   // no entry
        {{3, 12, 4}, 0, false},               // table longer than the blob
    };
    for (const Case& c : cases)
    {
        Bytes b;
        for (uint32_t w : c.words)
            b.W(w);
        blob.assign(b.b.begin(), b.b.end());
        const uint8_t *start = nullptr, *end = nullptr;
        EXPECT_EQ(GetShaderProgramBlobEntry(blob, c.index, &start, &end), c.found) << c.words[1] << " " << c.index;
    }
}

TEST_F(ShaderProgramBlobTest, RendererPlatformTable)
{
    struct Case
    {
        int32_t renderer;
        uint32_t platform;
    } cases[] = {{0, 20}, {4, 20}, {8, 5}, {11, 9}, {16, 14}, {17, 15}, {18, 4}, {23, 0}, {24, 20}, {-1, 20}};
    for (const Case& c : cases)
        EXPECT_EQ(GetShaderCompilerPlatform(c.renderer), c.platform) << c.renderer;
}
} // namespace
