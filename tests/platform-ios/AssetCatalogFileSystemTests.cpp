// "res:" paths read the asset catalog's data assets through the virtual file
// system: read-only, positions and seeks bounded by the asset's length, and
// every changing operation refused with error code 15.
#include "engine/core/log/Console.h"
#include "engine/files/FileSystemHandler.h"
#include "engine/files/VirtualFileSystem.h"
#include "engine/platform-ios/AssetCatalogFileSystemHandler.h"
#include "platform/core/HostConfig.h"
#include "platform/foundation/Bundle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Shared by the whole process and appended to by the hook, so a test has to clear it before it
// compares the text.
std::string s_Console;
void CaptureConsole(void*, const char* text, size_t length)
{
    s_Console.append(text, length);
}

// Gives each test a temporary bundle folder with a small asset catalog, mounted under "res:". The
// files and the host configuration come before the mount, and the tear-down unmounts before it
// deletes the folder.
class AssetCatalogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One folder per process: the tests run side by side.
        bundle = ::testing::TempDir() + "asset-catalog-bundle-" + std::to_string(getpid());
        ASSERT_EQ(std::system(("rm -rf '" + bundle + "' && mkdir -p '" + bundle + "/AssetCatalog/icons'").c_str()), 0);
        // Each byte equals its own offset, so a read from a wrong position shows up in the
        // content.
        for (int i = 0; i < 120; ++i)
            data.push_back(char(i));
        Write(bundle + "/AssetCatalog/data120", data);
        Write(bundle + "/AssetCatalog/icons/a", "icon");
        // This file really exists beside the catalog, so a path that climbs out with ".." must be
        // refused for its form and not because nothing is there.
        Write(bundle + "/outside", "not an asset");
        UseSystemVersion("10.3.3");
        CreateVirtualFileSystem();
        MountAssetCatalogFileSystem();
    }
    void TearDown() override
    {
        UnmountAssetCatalogFileSystem();
        // Done after each test, so a hook set by one of them does not keep collecting output from
        // the next.
        SetConsolePrintHook(nullptr, nullptr);
        // With an error code, remove_all reports most failures through it instead of throwing out
        // of the tear-down.
        std::error_code ignored;
        std::filesystem::remove_all(bundle, ignored);
    }
    // Starts from a fresh configuration each time, so the bundle path has to be set again along
    // with the version. A test may call it after SetUp to change the version under a mounted
    // catalog.
    void UseSystemVersion(const char* version)
    {
        plat::HostConfig config = plat::HostConfig::Headless();
        config.bundle = bundle;
        config.device.systemVersion = version;
        plat::HostConfig::SetCurrent(config);
        plat::ns::Bundle::ResetMain();
    }
    // Returns nothing because ASSERT_NE needs a void function. A failure leaves only this helper,
    // and the caller carries on.
    static void Write(const std::string& path, const std::string& bytes)
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::string bundle;
    std::string data;
};

TEST_F(AssetCatalogTest, PathsNameAssetsUnderThePrefixOnly)
{
    struct Case
    {
        const char* path;
        bool exists;
        uint64_t size;
    };
    // Up to two slashes may follow the colon. A folder is not an asset, and ".." is refused even
    // where the path would lead back to an existing one, as in the last row.
    const Case cases[] = {
        {"res:data120", true, 120},         {"res:/data120", true, 120},
        {"res://icons/a", true, 4},         {"res:icons", false, 0},
        {"res:missing", false, 0},          {"res:../outside", false, 0},
        {"res:icons/../data120", false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        FileEntry entry(c.path);
        ASSERT_EQ(entry.m_Handler, GetAssetCatalogFileSystemHandler());
        EXPECT_EQ(entry.Exists(), c.exists);
        EXPECT_EQ(entry.Size(), c.size);
    }
    FileEntry local("/tmp/x");
    EXPECT_NE(local.m_Handler, GetAssetCatalogFileSystemHandler());
}

TEST_F(AssetCatalogTest, ReadsAndSeeksStayInsideTheAsset)
{
    FileAccessor file;
    ASSERT_TRUE(file.Open("res:data120", kFileRead));
    EXPECT_EQ(file.Size(), 120u);
    char buffer[100];
    uint64_t read = 0;
    // Only 120 - 90 = 30 bytes are left, so a short read still succeeds. The position moves to the
    // end of what was read.
    ASSERT_TRUE(file.ReadAt(90, 100, buffer, &read));
    EXPECT_EQ(read, 30u);
    EXPECT_EQ(std::string(buffer, 30), data.substr(90));
    EXPECT_EQ(file.Position(), 120u);
    // Starting beyond the end is not an error either; it yields zero bytes.
    ASSERT_TRUE(file.ReadAt(200, 10, buffer, &read));
    EXPECT_EQ(read, 0u);

    struct SeekCase
    {
        int64_t offset;
        SeekOrigin origin;
        bool ok;
        uint64_t position;
    };
    // The rows share one open file, so each starts where the one before left it and their order
    // matters. Offsets from the end count backwards: 20 gives 120 - 20 = 100, while 130 would give
    // -10 and is refused. A refused seek leaves the position at 100, and exactly 120 is allowed.
    // An unknown origin succeeds and goes to 0.
    const SeekCase seeks[] = {
        {10, kSeekBegin, true, 10},  {5, kSeekCurrent, true, 15},   {20, kSeekEnd, true, 100},
        {130, kSeekEnd, false, 100}, {121, kSeekBegin, false, 100}, {-200, kSeekCurrent, false, 100},
        {0, kSeekEnd, true, 120},    {7, SeekOrigin(9), true, 0},
    };
    for (const SeekCase& s : seeks)
    {
        SCOPED_TRACE(s.offset);
        EXPECT_EQ(file.Seek(s.offset, s.origin), s.ok);
        EXPECT_EQ(file.Position(), s.position);
    }
    ASSERT_TRUE(file.Seek(110, kSeekBegin));
    ASSERT_TRUE(file.Read(100, buffer, &read));
    EXPECT_EQ(read, 10u);
    EXPECT_TRUE(file.Close());
}

TEST_F(AssetCatalogTest, NothingUnderThePrefixCanBeChanged)
{
    FileAccessor writer;
    EXPECT_FALSE(writer.Open("res:data120", kFileWrite));
    EXPECT_FALSE(writer.Open("res:data120", kFileAppend));
    EXPECT_FALSE(writer.Open("res:new", kFileReadWrite));

    FileEntry entry("res:data120");
    EXPECT_FALSE(entry.Delete(false));
    EXPECT_EQ(entry.m_Error, uint32_t(kFileErrorNotSupported));
    entry.m_Error = 0;
    // A separate entry carries its own error field, so the code seen here cannot be left over from
    // the refused delete.
    FileEntry created("res:created");
    EXPECT_FALSE(created.CreateFile());
    EXPECT_EQ(created.m_Error, uint32_t(kFileErrorNotSupported));
    EXPECT_FALSE(created.CreateDirectory());
    EXPECT_FALSE(entry.SetAttributes(1, 1)) << "no file flags to set";
    EXPECT_TRUE(entry.Exists()) << "the asset is still there";
}

TEST_F(AssetCatalogTest, BeforeSystemVersion9ThereIsNoCatalog)
{
    // The catalog was already mounted under a newer version, so this shows that the version is
    // consulted when a path is used.
    UseSystemVersion("8.4");
    SetConsolePrintHook(&CaptureConsole, nullptr);
    s_Console.clear();
    FileEntry entry("res:data120");
    EXPECT_FALSE(entry.Exists());
    // The hook appends, so an exact match also proves that the message was printed once and
    // nothing else was.
    EXPECT_EQ(s_Console, "Asset catalog file system is since iOS9 (path: \"res:data120\")");
}
} // namespace
