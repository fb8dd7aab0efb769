// The stored bytes of single shader records: a sub-program's lists and
// padding, and a render-state value without a property name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/shaders/SerializedShader.h"
#include "tests/shaders/ShaderTestSupport.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
template <typename T> std::vector<uint8_t> Write(T& record)
{
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    BinaryWriteTransfer write(0);
    write.GetWriter().InitWrite(writer);
    write.Transfer(record, "value");
    write.GetWriter().CompleteWriting();
    return WriterBytes(writer);
}

template <typename T> void Read(T& record, const std::vector<uint8_t>& bytes)
{
    FlatCacher cacher(bytes);
    BinaryReadTransfer read(0, kMemTempAlloc);
    read.GetReader().InitRead(cacher.Get(), 0, bytes.size());
    read.Transfer(record, "value");
    read.GetReader().EndRead();
}

class StoredShaderRecordTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureShaderTestRuntime(); }
};

// An empty sub-program: blob index 4, channels (count 4, source map 4),
// keyword indices count 4, tier and type one byte each then 2 of padding,
// eight empty lists of 4 each, requirements 4: 56 bytes. Three channel
// bindings add 3 x 2 bytes and 2 of padding; five keyword indices add
// 5 x 2 bytes and 2 of padding.
TEST_F(StoredShaderRecordTest, SubProgramListsArePaddedToFourBytes)
{
    struct Case
    {
        const char* what;
        int channels;
        int keywords;
        size_t bytes;
    } cases[] = {
        {"all lists empty", 0, 0, 56},
        {"three channel bindings", 3, 0, 56 + 6 + 2},
        {"five keyword indices", 0, 5, 56 + 10 + 2},
        {"both", 3, 5, 56 + 8 + 12},
    };
    for (const Case& c : cases)
    {
        SerializedSubProgram sp;
        for (int i = 0; i < c.channels; ++i)
            sp.m_Channels.m_Channels.push_back(ShaderBindChannel{i, i + 1});
        for (int i = 0; i < c.keywords; ++i)
            sp.m_KeywordIndices.push_back(uint16_t(i));
        const std::vector<uint8_t> bytes = Write(sp);
        EXPECT_EQ(bytes.size(), c.bytes) << c.what;

        SerializedSubProgram back;
        Read(back, bytes);
        ASSERT_EQ(back.m_Channels.m_Channels.size(), size_t(c.channels)) << c.what;
        for (int i = 0; i < c.channels; ++i)
        {
            EXPECT_EQ(back.m_Channels.m_Channels[size_t(i)].source, i) << c.what;
            EXPECT_EQ(back.m_Channels.m_Channels[size_t(i)].target, i + 1) << c.what;
        }
        EXPECT_EQ(back.m_KeywordIndices.size(), size_t(c.keywords)) << c.what;
        EXPECT_EQ(back.m_BlobIndex, 0xFFFFFFFFu) << c.what;
        EXPECT_EQ(back.m_ShaderHardwareTier, 3) << c.what;
        EXPECT_EQ(back.m_GpuProgramType, 0) << c.what;
    }
}

// A value without a property name is stored with the name "<noninit>":
// the float, the count 9, the nine bytes and 3 of padding. Read back, the
// name is unset again.
TEST_F(StoredShaderRecordTest, AValueWithoutANameIsStoredAsNoninit)
{
    SerializedShaderFloatValue value(2.5f);
    const std::vector<uint8_t> bytes = Write(value);
    ASSERT_EQ(bytes.size(), 4u + 4u + 9u + 3u);
    float stored = 0;
    std::memcpy(&stored, bytes.data(), 4);
    EXPECT_EQ(stored, 2.5f);
    EXPECT_EQ(bytes[4], 9);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 8), 9), "<noninit>");

    SerializedShaderFloatValue back;
    back.name = FastPropertyName("_SomeName");
    Read(back, bytes);
    EXPECT_EQ(back.val, 2.5f);
    EXPECT_EQ(back.name.index, -1);
}

// A fresh state writes all channels on every target and has neither a fog
// mode nor a program id.
TEST_F(StoredShaderRecordTest, AFreshStateHasItsDefaults)
{
    SerializedShaderState state;
    for (const SerializedShaderRTBlendState& rt : state.rtBlend)
        EXPECT_EQ(rt.colMask.val, 15.0f);
    EXPECT_EQ(state.fogMode, -1);
    EXPECT_EQ(state.gpuProgramID, -1);
}
} // namespace
