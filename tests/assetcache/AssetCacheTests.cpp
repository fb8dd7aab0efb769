// The cache index over folders made here: the index and info files, expiry
// while the index is read, trimming oldest first, locks, the temporary
// folder, and damaged or half-written info files.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "engine/core/memory/MemoryManager.h"
#include "engine/files/LocalFileSystem.h"
#include "engine/files/VirtualFileSystem.h"
#include "engine/player/cache/CachingManager.h"
#include "tests/support/TempDir.h"

namespace
{
// The shell hooks take bare function pointers that carry no object, so the fixture shares its
// folder and the recorded paths with them through these statics. SetUp resets both before each
// test.
std::string s_Library;
std::vector<std::string> s_ExcludedFromBackup;

CoreString LibraryHook()
{
    return CoreString(s_Library.c_str());
}
// Records exclusions and ignores calls that lift one, so a non-empty list means some path was
// marked to stay out of backups.
bool ExcludeHook(const char* path, bool exclude)
{
    if (exclude)
        s_ExcludedFromBackup.push_back(path);
    return true;
}

// Passes the length explicitly, so text with a zero byte inside is compared whole instead of
// ending at that byte.
std::string Str(const CoreString& s)
{
    return std::string(s.c_str(), s.size());
}

// Gives each test its own temporary directory, which the file system layer sees as the app's
// Library folder. Tests lay files out by hand under it and compare what the cache code leaves on
// disk.
class AssetCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the hooks are installed and the file system is created, because LibraryHook
        // answers with whatever this string holds at the moment of the call.
        s_Library = dir.path + "/Library";
        s_ExcludedFromBackup.clear();
        LocalFileSystemShellHooks hooks;
        hooks.libraryPath = &LibraryHook;
        hooks.setExcludeFromBackup = &ExcludeHook;
        SetLocalFileSystemShellHooks(hooks);
        CreateVirtualFileSystem();
        root = s_Library + "/OrvexCache";
        MakeDir(root + "/Shared");
    }
    // Default hooks go back in, so tests outside this fixture no longer get paths from its
    // statics.
    void TearDown() override { SetLocalFileSystemShellHooks(LocalFileSystemShellHooks()); }

    static void MakeDir(const std::string& path)
    {
        // Creates each parent in turn: "/a/b" gives "/a" at i = 2 and "/a/b" at i = 4. Starting at
        // 1 skips the empty prefix before the leading slash. Results of mkdir are ignored, so
        // folders that already exist do no harm.
        for (size_t i = 1; i <= path.size(); ++i)
            if (i == path.size() || path[i] == '/')
                mkdir(path.substr(0, i).c_str(), 0755);
    }
    // Takes a path relative to the temporary directory, hence the "Library/OrvexCache/..."
    // arguments, while MakeDir and Exists take absolute paths.
    void Write(const std::string& rel, const std::string& text) { dir.write(rel, text); }
    static bool Exists(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }
    // An item folder with a payload of `bytes` bytes and, when `info` is not
    // empty, that text as its "__info".
    void MakeItem(const std::string& rel, size_t bytes, const std::string& info)
    {
        // The "__info" text counts towards an item's size as well as the payload, so size checks
        // have to add its length.
        MakeDir(dir.path + "/" + rel);
        if (bytes > 0)
            Write(rel + "/data", std::string(bytes, 'x'));
        if (!info.empty())
            Write(rel + "/__info", info);
    }
    // A negative first line, the time of last use, then a count of 0 names. Such text is valid
    // when read without names, but refused when names are asked for, as the "-1\n123\n0\n" rows
    // below show.
    static std::string ItemInfo(long long time) { return "-1\n" + std::to_string(time) + "\n0\n"; }

    TempDir dir;
    std::string root;
};

// The time is expected for refused texts too: the parser stores it before it reaches the count, so
// "-1\n9\n" fails and still yields 9. A bad first line leaves the time at 0.
struct FolderInfoCase
{
    const char* text;
    bool withNames;
    bool valid;
    uint64_t time;
    std::vector<std::string> names;
};

TEST(FolderInfoText, ReadsAsTheLinesSay)
{
    const FolderInfoCase cases[] = {
        {"-1\n1700000000\n2\nalpha\nbeta\ngamma\n", true, true, 1700000000, {"alpha", "beta"}},
        {"-1\n1700000000\n2\nalpha\nbeta\ngamma\n", false, true, 1700000000, {}},
        // Written for an empty list: nothing after the count.
        {"-1\n123\n0\n", true, false, 123, {}},
        {"-1\n123\n0\n", false, true, 123, {}},
        {"-1\n123\n0\nleftover\n", true, true, 123, {}},
        {"-1\n123\n3\na\nb\n", true, false, 123, {}},
        // A count no file could hold is refused without sizing anything by it.
        {"-1\n5\n2147483647\nx\n", true, false, 5, {}},
        // Empty lines are dropped and the last line needs no "\n".
        {"\n-1\n\n77\n\n1\n\nname", true, true, 77, {"name"}},
        // Numbers are 32-bit: 4294967297 wraps to 1, -5 widens to 2^64 - 5.
        {"-1\n4294967297\n1\na\n", true, true, 1, {"a"}},
        {"-3junk\n-5\n1\nq\n", true, true, 18446744073709551611ull, {"q"}},
        {"1\n123\n0\nx\n", true, false, 0, {}},
        {"0\n123\n0\nx\n", true, false, 0, {}},
        {"garbage", true, false, 0, {}},
        {"-1\n", true, false, 0, {}},
        {"-1\n9\n", false, false, 9, {}},
        {"", false, false, 0, {}},
    };
    for (const FolderInfoCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        uint64_t time = 0;
        dynamic_array<CoreString> names;
        CoreString error;
        // A null name list asks for the time alone. The same text can then pass where it fails
        // with a list, so the flag is part of each case.
        bool valid = ParseFolderInfoText(CoreString(c.text), &time, c.withNames ? &names : nullptr, &error);
        EXPECT_EQ(valid, c.valid);
        EXPECT_EQ(time, c.time);
        if (!valid)
        {
            EXPECT_FALSE(error.empty());
        }
        // Names are compared for accepted texts alone; what a refused text leaves in the list is
        // not pinned down.
        if (c.withNames && valid)
        {
            ASSERT_EQ(names.size(), c.names.size());
            for (size_t i = 0; i < names.size(); ++i)
                EXPECT_EQ(Str(names[i]), c.names[i]);
        }
    }
}

TEST(FolderInfoText, NumbersAndVersions)
{
    // Parsing skips leading blanks, accepts a sign and stops at the first non-digit; no digits
    // give 0. Values wrap at 32 bits: 2^32 becomes 0, 2^31 becomes INT32_MIN, and -(2^31 + 1)
    // becomes INT32_MAX.
    const std::pair<const char*, int32_t> numbers[] = {
        {"12", 12},
        {"-1", -1},
        {"  +7x", 7},
        {"abc", 0},
        {"", 0},
        {"4294967296", 0},
        {"2147483648", INT32_MIN},
        {"-2147483649", INT32_MAX},
    };
    for (const auto& n : numbers)
        EXPECT_EQ(ParseCacheNumber(n.first, strlen(n.first)), n.second) << n.first;

    // The version is the number after the last '@' of the last path component. "a@b@3" gives 3,
    // while "/c/v@7/item" gives 0 because its '@' belongs to a parent folder.
    const std::pair<const char*, int32_t> versions[] = {
        {"/c/Shared/item@12", 12}, {"/c/Shared/item", 0}, {"/c/Shared/a@b@3", 3},
        {"/c/Shared/x@", 0},       {"/c/v@7/item", 0},    {"/c/Shared/x@-4", -4},
    };
    for (const auto& v : versions)
        EXPECT_EQ(CachedFolderVersion(CoreString(v.first)), v.second) << v.first;

    uint64_t expiration = 0;
    EXPECT_TRUE(ParseCacheInfoText(CoreString("1500000000\n0\n"), &expiration));
    EXPECT_EQ(expiration, 1500000000u);
    // Blank lines are dropped, so this text has no first line to take an expiration from.
    EXPECT_FALSE(ParseCacheInfoText(CoreString("\n\n"), &expiration));
}

TEST_F(AssetCacheTest, ItemInfoFileWrittenWholeAndReadBack)
{
    std::string folder = root + "/Shared/item";
    MakeDir(folder);
    dynamic_array<CoreString> names;
    names.push_back(CoreString("0.cache"));
    names.push_back(CoreString("17.cache"));
    ASSERT_TRUE(WriteFolderInfoFile(CoreString(folder.c_str()), names, 1000));
    EXPECT_EQ(dir.read("Library/OrvexCache/Shared/item/__info"), "-1\n1000\n2\n0.cache\n17.cache\n");
    // The text goes to this scratch name first; after a successful write nothing of it may remain
    // beside the real file.
    EXPECT_FALSE(Exists(folder + "/__info.new"));
    ASSERT_FALSE(s_ExcludedFromBackup.empty());

    uint64_t time = 0;
    dynamic_array<CoreString> back;
    ASSERT_TRUE(ReadFolderInfoFile(CoreString(folder.c_str()), &time, &back));
    EXPECT_EQ(time, 1000u);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(Str(back[1]), "17.cache");

    // An empty list writes the count 0 and nothing more.
    ASSERT_TRUE(WriteFolderInfoFile(CoreString(folder.c_str()), dynamic_array<CoreString>(), 5));
    EXPECT_EQ(dir.read("Library/OrvexCache/Shared/item/__info"), "-1\n5\n0\n");
}

TEST_F(AssetCacheTest, DamagedOrMissingInfoFileRefusedWithItsMessage)
{
    std::string folder = root + "/Shared/broken";
    MakeDir(folder);
    CoreString error;
    // The time and the names may both be null when the caller wants just the verdict and the
    // message.
    EXPECT_FALSE(ReadFolderInfoFile(CoreString(folder.c_str()), nullptr, nullptr, &error));
    EXPECT_EQ(Str(error), "'" + folder + "/__info' cannot be read");

    // The length of 6 is spelled out because the text starts with a zero byte; built from the
    // literal alone, the string would be empty.
    Write("Library/OrvexCache/Shared/broken/__info", std::string("\x00\xff\x7f-\n\n", 6));
    EXPECT_FALSE(ReadFolderInfoFile(CoreString(folder.c_str()), nullptr, nullptr, &error));
    EXPECT_EQ(Str(error), "'" + folder + "/__info' is damaged: the first line is not a negative number");

    Write("Library/OrvexCache/Shared/broken/__info", "-1\n10\n4\nonly\n");
    dynamic_array<CoreString> names;
    EXPECT_FALSE(ReadFolderInfoFile(CoreString(folder.c_str()), nullptr, &names, &error));
    EXPECT_EQ(Str(error), "'" + folder + "/__info' is damaged: 4 file names announced, 1 listed");
}

TEST_F(AssetCacheTest, FailedWriteKeepsThePreviousFile)
{
    std::string folder = root + "/Shared/item";
    MakeDir(folder);
    Write("Library/OrvexCache/Shared/item/__info", "-1\n1\n0\n");
    // The scratch name taken by a folder: the new text cannot be written.
    MakeDir(folder + "/__info.new");
    // The attempted text carries time 2, so finding time 1 below proves that the old file was not
    // touched.
    EXPECT_FALSE(WriteFolderInfoFile(CoreString(folder.c_str()), dynamic_array<CoreString>(), 2));
    EXPECT_EQ(dir.read("Library/OrvexCache/Shared/item/__info"), "-1\n1\n0\n");
}

TEST_F(AssetCacheTest, KilledWriterLeavesTheOldFileOrTheNew)
{
    std::string folder = root + "/Shared/item";
    MakeDir(folder);
    // Long lists, so that a kill is likely to land inside a write.
    dynamic_array<CoreString> small, large;
    for (int i = 0; i < 3; ++i)
        small.push_back(CoreString("s.cache"));
    // 20000 names of 36 characters plus a line end make about 740 KB, against three short lines
    // for the small list. The two counts also tell afterwards which write was the last to finish.
    for (int i = 0; i < 20000; ++i)
        large.push_back(CoreString("a-rather-long-cached-file-name.cache"));
    // Puts a complete file in place first, so that even a kill before the child's first finished
    // write leaves something readable.
    ASSERT_TRUE(WriteFolderInfoFile(CoreString(folder.c_str()), small, 1));
    for (int round = 0; round < 4; ++round)
    {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // The child never leaves this loop, so it cannot run the fixture's teardown and remove
            // the directory the parent is still using.
            for (int i = 0;; ++i)
                WriteFolderInfoFile(CoreString(folder.c_str()), (i & 1) ? small : large, 2);
        }
        // The delay grows from 20 to 41 ms over the four rounds, so the kills land at different
        // points of the writing.
        usleep(20000 + round * 7000);
        kill(child, SIGKILL);
        int status = 0;
        // Waits for the child to be gone before reading, so no writer is active during the check
        // and no zombie is left.
        waitpid(child, &status, 0);
        dynamic_array<CoreString> names;
        uint64_t time = 0;
        ASSERT_TRUE(ReadFolderInfoFile(CoreString(folder.c_str()), &time, &names));
        // A cut list would already fail the read above, having fewer names than its count
        // announces; this also rules out any other complete list.
        EXPECT_TRUE(names.size() == 3 || names.size() == 20000) << names.size();
    }
}

TEST_F(AssetCacheTest, IndexReadExpiresCountsAndOrders)
{
    const long long now = static_cast<long long>(GetCacheTimeNow());
    const std::string shared = root + "/Shared";
    Write("Library/OrvexCache/Shared/__info", "1500000000\n0\n");
    Write("Library/OrvexCache/Shared/stray", std::string(1000, 's')); // top-level files are not items
    // Last used 60 seconds longer ago than the 12960000 seconds an unused item is allowed, so
    // reading the index must delete it.
    MakeItem("Library/OrvexCache/Shared/expired", 100, ItemInfo(now - 12960000 - 60));
    const std::string freshInfo = ItemInfo(now - 100);
    MakeItem("Library/OrvexCache/Shared/fresh@12", 50, freshInfo);
    MakeItem("Library/OrvexCache/Shared/noinfo", 30, "");
    // An unreadable info file does not cost the item its place: it stays indexed with time 0, like
    // an item that has none.
    MakeItem("Library/OrvexCache/Shared/damaged", 20, "not an info file\n");
    MakeItem("Library/OrvexCache/Shared/nest/inner", 10, ""); // "nest" itself holds no bytes
    MakeDir(shared + "/empty");

    CachingManager manager;
    manager.Initialize();
    AssetCache* cache = manager.GetDefaultCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(Str(cache->GetName()), "Shared");
    EXPECT_EQ(Str(cache->GetPath()), shared);
    EXPECT_EQ(cache->GetMaximumSize(), INT64_MAX);
    EXPECT_EQ(cache->GetExpirationTime(), 1500000000u);
    // The index is read on another thread, so the entries, the byte total and the rewritten info
    // file are checked only after this wait.
    cache->WaitUntilReady();
    ASSERT_TRUE(cache->IsReady());

    EXPECT_FALSE(Exists(shared + "/expired"));
    dynamic_array<CachedFolderEntry> entries = cache->GetEntries();
    // Of everything laid out, "expired" is deleted, "stray" is a plain file, and "nest" and
    // "empty" hold no files of their own, which leaves four.
    ASSERT_EQ(entries.size(), 4u);
    // Time 0 first, in path order among equals; the fresh item last.
    EXPECT_EQ(Str(entries[0].path), shared + "/damaged");
    // 20 bytes of payload plus the 17 bytes of the damaged info text.
    EXPECT_EQ(entries[0].size, 20u + 17u);
    EXPECT_EQ(Str(entries[1].path), shared + "/nest/inner");
    EXPECT_EQ(Str(entries[2].path), shared + "/noinfo");
    EXPECT_EQ(entries[2].lastUsed, 0u);
    EXPECT_EQ(Str(entries[3].path), shared + "/fresh@12");
    EXPECT_EQ(entries[3].version, 12);
    EXPECT_EQ(entries[3].lastUsed, static_cast<uint64_t>(now - 100));
    EXPECT_EQ(entries[3].size, 50u + freshInfo.size());
    // With a ten-digit time the fresh info is 16 bytes, so the sum is 37 + 10 + 30 + 50 + 16 =
    // 143.
    EXPECT_EQ(cache->GetBytesUsed(), static_cast<int64_t>(37 + 10 + 30 + 50 + freshInfo.size()));

    // The index rewrote the cache's info: expiration kept, format 1, oldest 0.
    EXPECT_EQ(dir.read("Library/OrvexCache/Shared/__info"), "1500000000\n1\n0\n");

    // No limit: any ordinary request fits at once and deletes nothing.
    EXPECT_TRUE(cache->FreeSpace(int64_t(1) << 40));
    EXPECT_EQ(cache->GetEntries().size(), 4u);
    manager.ReleaseAll();
    EXPECT_EQ(manager.GetDefaultCache(), nullptr);
}

TEST_F(AssetCacheTest, MissingCacheInfoGivesDefaultExpirationAndWritesOne)
{
    // Taken before Initialize, so that the default expiration, counted from a moment in between,
    // must lie between the two bounds below even if the clock ticks over.
    const uint64_t before = GetCacheTimeNow();
    CachingManager manager;
    manager.Initialize();
    AssetCache* cache = manager.GetDefaultCache();
    uint64_t expiration = cache->GetExpirationTime();
    EXPECT_GE(expiration, before + 12960000);
    EXPECT_LE(expiration, GetCacheTimeNow() + 12960000);
    cache->WaitUntilReady();
    EXPECT_EQ(dir.read("Library/OrvexCache/Shared/__info"), std::to_string(expiration) + "\n1\n0\n");
    EXPECT_EQ(cache->GetBytesUsed(), 0);
    manager.ReleaseAll();
}

TEST_F(AssetCacheTest, TempFolderEmptiedExceptLockedItems)
{
    const std::string temp = root + "/Temp";
    MakeItem("Library/OrvexCache/Temp/loose", 5, "");
    Write("Library/OrvexCache/Temp/plain", "x");
    MakeItem("Library/OrvexCache/Temp/held", 5, "");
    Write("Library/OrvexCache/Temp/held/__lock", "");
    MakeItem("Library/OrvexCache/Temp/unheld", 5, "");
    Write("Library/OrvexCache/Temp/unheld/__lock", "");
    // flock belongs to this open descriptor, so a separate open of the same file conflicts with it
    // even inside one process. It lasts until the close below, which must come after the checks.
    int fd = open((temp + "/held/__lock").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);

    CachingManager manager;
    manager.Initialize();
    EXPECT_TRUE(manager.IsReady());
    // Checked without a wait: the temporary folder is emptied inside Initialize. "unheld" goes as
    // well, since a lock file protects its item only while somebody holds the lock.
    EXPECT_FALSE(Exists(temp + "/loose"));
    EXPECT_FALSE(Exists(temp + "/plain"));
    EXPECT_FALSE(Exists(temp + "/unheld"));
    EXPECT_TRUE(Exists(temp + "/held/data"));
    close(fd);
    manager.GetDefaultCache()->WaitUntilReady();
    manager.ReleaseAll();
}

// One request against the same three items. The request is the number of bytes to make room for,
// and fits is the expected answer of FreeSpace.
struct FreeSpaceCase
{
    const char* name;
    bool lockA;
    bool touchA;
    int64_t request;
    bool fits;
    std::vector<std::string> kept; // in index order
    int64_t used;
};

TEST_F(AssetCacheTest, FreeSpaceDeletesLeastRecentlyUsedUnlockedFirst)
{
    // Limit 100; a, b, c of 40 bytes each last used 30, 20 and 10 s ago: 120 used.
    const FreeSpaceCase cases[] = {
        {"fits after two", false, false, 30, true, {"c"}, 40},
        {"over by itself", false, false, 0, true, {"b", "c"}, 80},
        {"locked skipped", true, false, 30, true, {"a"}, 40},
        {"cannot fit", true, false, 100, false, {"a"}, 40},
        {"touched moves last", false, true, 30, true, {"a"}, 40},
    };
    const long long now = static_cast<long long>(GetCacheTimeNow());
    for (const FreeSpaceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = root + "/Limited";
        // Earlier cases leave some items behind, so each one starts from an empty folder.
        std::system(("rm -rf '" + path + "'").c_str());
        const char* names[] = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i)
            MakeItem("Library/OrvexCache/Limited/" + std::string(names[i]), 10, ItemInfo(now - 30 + 10 * i));
        AssetCache* cache = NewWithLabel(AssetCache, kMemDefault, kMemDefault);
        cache->SetPath(CoreString(path.c_str()));
        cache->SetMaximumSize(100);
        cache->StartReadingIndex(false);
        // The index trusts the size it is given: 40 bytes each, although the payload on disk is
        // 10, which makes the 120 used.
        for (int i = 0; i < 3; ++i)
            cache->AddEntry(CoreString((path + "/" + names[i]).c_str()), 40);
        int fd = -1;
        if (c.lockA)
        {
            // The lock is on the payload itself, not on a "__lock" file; a held lock on either
            // keeps an item from deletion.
            fd = open((path + "/a/data").c_str(), O_RDONLY);
            ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
        }
        // Moves a from the oldest place to the newest, so b and c are deleted before it.
        if (c.touchA)
            cache->Touch(CoreString((path + "/a").c_str()), now);
        cache->Touch(CoreString((path + "/unknown").c_str()), now); // ignored
        EXPECT_EQ(cache->FreeSpace(c.request), c.fits);
        EXPECT_EQ(cache->GetBytesUsed(), c.used);
        dynamic_array<CachedFolderEntry> entries = cache->GetEntries();
        ASSERT_EQ(entries.size(), c.kept.size());
        for (size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(Str(entries[i].path), path + "/" + c.kept[i]);
        // The folders on disk must agree with the index: deleted entries are gone and kept ones
        // still there.
        for (const char* name : names)
        {
            bool kept = std::find(c.kept.begin(), c.kept.end(), name) != c.kept.end();
            EXPECT_EQ(Exists(path + "/" + name), kept) << name;
        }
        if (fd >= 0)
            close(fd);
        cache->Release();
    }
}

TEST_F(AssetCacheTest, EqualTimesKeepInsertionOrder)
{
    AssetCache* cache = NewWithLabel(AssetCache, kMemDefault, kMemDefault);
    cache->SetPath(CoreString((root + "/Shared").c_str()));
    cache->StartReadingIndex(false);
    const char* order[] = {"zeta", "alpha", "mid"};
    for (const char* name : order)
        cache->AddEntry(CoreString((root + "/Shared/" + name).c_str()), 1);
    // Touching takes the entry out and puts it back behind its equals, turning zeta, alpha, mid
    // into alpha, mid, zeta. The byte total stays 3.
    cache->Touch(CoreString((root + "/Shared/zeta").c_str()), 0); // same time again: goes after the others
    dynamic_array<CachedFolderEntry> entries = cache->GetEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(Str(entries[0].path), root + "/Shared/alpha");
    EXPECT_EQ(Str(entries[1].path), root + "/Shared/mid");
    EXPECT_EQ(Str(entries[2].path), root + "/Shared/zeta");
    EXPECT_EQ(cache->GetBytesUsed(), 3);
    cache->Release();
}

TEST_F(AssetCacheTest, ReleasedWhileTheIndexIsReadStopsTheThread)
{
    // Forty items give the reading thread work to do, so the release below, made without waiting,
    // is likely to arrive while it runs.
    for (int i = 0; i < 40; ++i)
        MakeItem("Library/OrvexCache/Shared/item" + std::to_string(i), 3, "");
    CachingManager manager;
    manager.Initialize();
    manager.ReleaseAll();
    EXPECT_TRUE(manager.GetCaches().empty());
    // Stopping early must not delete items: this one has no info file and is still whole.
    EXPECT_TRUE(Exists(root + "/Shared/item0/data"));
}

TEST_F(AssetCacheTest, PathsUnderTheLibraryFolder)
{
    EXPECT_EQ(Str(GetCacheRootPath()), root);
    // An empty name stands for the root itself, with no trailing slash added.
    EXPECT_EQ(Str(GetCachePath(CoreString(), false)), root);
    EXPECT_EQ(Str(GetCachePath(CoreString("Made"), true)), root + "/Made");
    EXPECT_TRUE(Exists(root + "/Made"));
    AssetCache cache(kMemDefault);
    cache.SetPath(CoreString((root + "/Made").c_str()));
    // Missing levels are created together, here both "m1" and "sub".
    EXPECT_EQ(Str(cache.GetFolderPath(CoreString("m1/sub"), true)), root + "/Made/m1/sub");
    EXPECT_TRUE(Exists(root + "/Made/m1/sub"));
    // A plain file in the way: creation fails with an empty path.
    Write("Library/OrvexCache/Made/file", "x");
    EXPECT_TRUE(cache.GetFolderPath(CoreString("file/sub"), true).empty());
    // Without a library path the root must come out empty, not as "/OrvexCache" at the top of the
    // file system.
    s_Library.clear();
    EXPECT_TRUE(GetCacheRootPath().empty());
}
} // namespace
