// The generated-texture cache's folder names and files: the header and the
// LZ4 block read back as written, and damaged files are refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/files/VirtualFileSystem.h"
#include "engine/textures/procedural/GeneratedTextureCache.h"
#include "tests/support/TempDir.h"

namespace
{
// Files go through the virtual file system's local handler.
class GeneratedTextureCache : public ::testing::Test
{
protected:
    void SetUp() override { CreateVirtualFileSystem(); }
    void TearDown() override { DestroyVirtualFileSystem(); }
};

void* Allocate(size_t size, size_t)
{
    return std::malloc(size);
}
void Release(void* p)
{
    std::free(p);
}

std::vector<uint8_t> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
void Put(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Bytes 01 0A FF 00 then twelve 7s: "1", "10", "255", "0", then "7" twelve times.
TEST_F(GeneratedTextureCache, FolderAndFileNamesFollowTheHashAndTheUid)
{
    uint8_t hash[16] = {0x01, 0x0A, 0xFF, 0x00};
    for (int i = 4; i < 16; ++i)
        hash[i] = 7;
    EXPECT_EQ(std::string(GetGeneratedTextureCacheFolderName(hash).c_str()), "1102550777777777777");
    EXPECT_EQ(std::string(GetGeneratedTextureCacheFilePath("/c/1102", 4000000000u).c_str()),
              "/c/1102/4000000000.cache");
}

// An 8 x 4 image with two mip levels (8 x 4 and 4 x 2 texels of 4 bytes: 160
// bytes) of a repeating pattern, written and read back: the header holds
// 01 0D 00 F0, 8, 4, the format and descriptor bytes, 2 mips, 0, the block's
// size and 160; the length is that size + 20; the pixels come back.
TEST_F(GeneratedTextureCache, FilesHoldTheHeaderAndOneLz4Block)
{
    TempDir dir;
    const std::string path = dir.path + "/17.cache";
    std::vector<uint8_t> pixels(160);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i % 7);
    GeneratedImage image;
    image.width = 8;
    image.height = 4;
    image.format = 3;
    image.descriptor = 0x5A;
    image.mipCount = 2;
    image.pixels = pixels.data();
    image.size = 160;
    ASSERT_TRUE(WriteGeneratedTextureCacheFile(path.c_str(), image));
    const std::vector<uint8_t> bytes = Bytes(path);
    ASSERT_GE(bytes.size(), 20u);
    const uint8_t head[12] = {0x01, 0x0D, 0x00, 0xF0, 8, 0, 4, 0, 3, 0x5A, 2, 0};
    EXPECT_EQ(std::memcmp(bytes.data(), head, 12), 0);
    const uint32_t compressed =
        uint32_t(bytes[12]) | uint32_t(bytes[13]) << 8 | uint32_t(bytes[14]) << 16 | uint32_t(bytes[15]) << 24;
    EXPECT_EQ(bytes[16], 160);
    EXPECT_EQ(bytes.size(), compressed + 20u);
    EXPECT_LT(compressed, 160u) << "a repeating pattern compresses";
    EXPECT_TRUE(IsGeneratedTextureCacheFileValid(path.c_str()));

    GeneratedImage back;
    ASSERT_TRUE(ReadGeneratedTextureCacheFile(path.c_str(), back, &Allocate, &Release));
    EXPECT_EQ(back.width, 8);
    EXPECT_EQ(back.height, 4);
    EXPECT_EQ(back.format, 3);
    EXPECT_EQ(back.descriptor, 0x5A);
    EXPECT_EQ(back.mipCount, 2);
    ASSERT_EQ(back.size, 160u);
    EXPECT_EQ(std::memcmp(back.pixels, pixels.data(), 160), 0);
    std::free(back.pixels);
}

// One byte too many, a wrong magic, a truncated block, a block that does not
// give the promised size, a zero size, a missing file: all refused.
TEST_F(GeneratedTextureCache, DamagedFilesAreRefused)
{
    TempDir dir;
    const std::string path = dir.path + "/1.cache";
    std::vector<uint8_t> pixels(64, 9);
    GeneratedImage image;
    image.width = image.height = 4;
    image.pixels = pixels.data();
    image.size = 64;
    ASSERT_TRUE(WriteGeneratedTextureCacheFile(path.c_str(), image));
    const std::vector<uint8_t> good = Bytes(path);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    cases.push_back({"one byte more", longer});
    std::vector<uint8_t> magic = good;
    magic[3] = 0xF1;
    cases.push_back({"wrong magic", magic});
    cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1)});
    std::vector<uint8_t> promise = good;
    promise[16] = 65; // 65 bytes promised, 64 in the block
    cases.push_back({"another uncompressed size", promise});
    std::vector<uint8_t> zero = good;
    zero[16] = 0;
    cases.push_back({"zero size", zero});
    std::vector<uint8_t> huge = good;
    huge[19] = 0x7F; // far more than the block can expand to
    cases.push_back({"an impossible size", huge});
    cases.push_back({"only the header's first bytes", std::vector<uint8_t>(good.begin(), good.begin() + 10)});
    for (const Case& c : cases)
    {
        Put(path, c.bytes);
        GeneratedImage back;
        EXPECT_FALSE(ReadGeneratedTextureCacheFile(path.c_str(), back, &Allocate, &Release)) << c.what;
        EXPECT_EQ(back.pixels, nullptr) << c.what;
    }
    EXPECT_FALSE(IsGeneratedTextureCacheFileValid(path.c_str()));
    GeneratedImage back;
    EXPECT_FALSE(ReadGeneratedTextureCacheFile((dir.path + "/missing.cache").c_str(), back, &Allocate, &Release));
    // A write that cannot be made leaves no file.
    GeneratedImage empty;
    EXPECT_FALSE(WriteGeneratedTextureCacheFile((dir.path + "/2.cache").c_str(), empty));
    EXPECT_TRUE(Bytes(dir.path + "/2.cache").empty());
}
} // namespace
