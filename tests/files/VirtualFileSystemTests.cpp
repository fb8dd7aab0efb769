/*
 * Checks the file layer against real files in a temporary folder: entries, mounted handlers, local
 * files, queued and immediate reads, mapped views and data folders. LoadingTest creates the global
 * virtual file system and the folder before each test and removes both afterwards; tests that need
 * the async read manager create and destroy it inside that span. A FileEntry gets its handler when
 * it is built from a path, from the mounted handler that claims the path or else the default one.
 * MapHandler plays such a second handler. The test of ReadWriteLock uses threads alone and touches
 * no files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/text/PathText.h"
#include "engine/files/AsyncReadManager.h"
#include "engine/files/DataFolders.h"
#include "engine/files/FileHelpers.h"
#include "engine/files/HandlerChain.h"
#include "engine/files/LocalFileSystem.h"
#include "engine/files/ReadWriteLock.h"
#include "engine/files/VirtualFileSystem.h"
#include "tests/support/LogCapture.h"

namespace
{
// A read-only handler that serves files from a map and claims paths by prefix
// (it plays a mounted catalogue or the data archive).
class MapHandler : public FileSystemHandler
{
public:
    explicit MapHandler(std::string prefix) : m_Prefix(std::move(prefix)) {}
    // Keys are compared with the entry's path as it stands, so they must be spelled in full,
    // prefix included, as in "cat:/a".
    std::map<std::string, std::string> files;

    // Refuses all but plain reading. In the chain test this refusal is what sends a write on to
    // the device.
    bool Open(FileEntry& entry, FilePermission permission, uint32_t) override
    {
        auto it = files.find(entry.m_Path);
        if (permission != kFileRead || it == files.end())
            return false;
        // The handle points at the string inside the map. A std::map does not move its elements
        // when others are added, but erasing this one while the entry is open would leave the
        // handle dangling.
        entry.m_Handle = &it->second;
        entry.m_Handler = this;
        entry.m_AccessorHandler = this;
        return true;
    }
    bool ReadAt(FileEntry& e, uint64_t pos, uint64_t size, void* buffer, uint64_t* read) override
    {
        auto* s = static_cast<std::string*>(e.m_Handle);
        // The comparison has to come before the subtraction, which would wrap round for a position
        // past the end, as both values are unsigned. Asking 16 bytes of "archive" at 0 gives 7;
        // asking at 7 gives 0, which still counts as success.
        uint64_t n = pos < s->size() ? std::min<uint64_t>(size, s->size() - pos) : 0;
        memcpy(buffer, s->data() + pos, n);
        *read = n;
        return true;
    }
    bool Read(FileEntry& e, uint64_t size, void* buffer, uint64_t* read) override
    {
        // No position is kept, in line with Seek refusing and Position answering 0, so a repeated
        // Read starts at the first byte again.
        return ReadAt(e, 0, size, buffer, read);
    }
    bool WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    // Drops the pointer and frees nothing: the string belongs to the map.
    bool Close(FileEntry& e) override
    {
        e.m_Handle = nullptr;
        return true;
    }
    bool Seek(FileEntry&, int64_t, SeekOrigin) override { return false; }
    uint64_t Position(FileEntry&) override { return 0; }
    bool SetLength(FileEntry&, uint64_t) override { return false; }
    // Looks the path up instead of using the handle, so it also works on an entry that is not
    // open. A missing file gives 0, just as an empty one does.
    uint64_t Size(FileEntry& e) override
    {
        auto it = files.find(e.m_Path);
        return it == files.end() ? 0 : it->second.size();
    }
    // Without the check an empty prefix would match each path, since strncmp over 0 characters
    // finds no difference. A handler with an empty prefix claims nothing and is reached just by
    // those who hold it directly.
    bool HandlesPath(const char* path) override
    {
        return !m_Prefix.empty() && strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
    }
    CoreString ToLocalPath(const char* path) override { return CoreString(path); }
    bool IsAbsolutePath(const char*) override { return false; }
    const char* GetName() const override { return "Map"; }
    bool GetParentDirectory(const char*, CoreString&) override { return false; }
    const char* GetFileName(const char*) override { return nullptr; }
    bool IsDirectory(FileEntry&) override { return false; }
    bool CreateFile(FileEntry&) override { return false; }
    bool CreateDirectory(FileEntry&) override { return false; }
    bool Delete(FileEntry&, bool) override { return false; }
    bool Exists(FileEntry& e) override { return files.count(e.m_Path) != 0; }

private:
    std::string m_Prefix;
};

class LoadingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateVirtualFileSystem();
        // mkdtemp replaces the X characters in place, so the pattern must be a writable array and
        // not a string literal.
        char pattern[] = "/tmp/orvex-vfs-XXXXXX";
        m_Dir = mkdtemp(pattern);
    }
    // Undoes SetUp in reverse, so the folder is deleted while the virtual file system still
    // exists.
    void TearDown() override
    {
        DeletePathRecursive(m_Dir.c_str());
        DestroyVirtualFileSystem();
    }
    std::string Path(const char* name) const { return m_Dir + "/" + name; }
    // Goes through the C library and not through the classes under test, so the prepared files do
    // not depend on the code being checked. Mode "wb" empties a file that exists.
    void WriteFile(const char* name, const std::string& content) const
    {
        FILE* f = fopen(Path(name).c_str(), "wb");
        fwrite(content.data(), 1, content.size(), f);
        fclose(f);
    }
    std::string m_Dir;
};

TEST_F(LoadingTest, EntryPathIsCutAndSlashesAreTurned)
{
    // Of 2000 characters 1039 are kept, which with the terminator makes 1040 bytes.
    std::string longPath(2000, 'a');
    FileEntry entry(longPath.c_str());
    EXPECT_EQ(strlen(entry.GetPath()), 1039u);
    FileEntry slashes("a\\b\\c.txt");
    EXPECT_STREQ(slashes.GetPath(), "a/b/c.txt");
    FileEntry& alias = slashes;
    slashes = alias; // assigning to itself changes nothing
    EXPECT_STREQ(slashes.GetPath(), "a/b/c.txt");
    EXPECT_STREQ(slashes.m_Handler->GetName(), "Local");
}

TEST_F(LoadingTest, MountedHandlersClaimTheirPrefixAndMountOnlyOnce)
{
    VirtualFileSystem& vfs = GetVirtualFileSystem();
    // The handler lives on this test's stack while the file system keeps its address, so it has to
    // be unmounted before the test returns; TearDown would come too late.
    MapHandler catalog("res:");
    EXPECT_TRUE(vfs.Mount(&catalog));
    EXPECT_FALSE(vfs.Mount(&catalog));
    EXPECT_FALSE(vfs.Mount(nullptr));
    EXPECT_EQ(FileEntry("res:icon").m_Handler, &catalog);
    EXPECT_EQ(FileEntry("/usr/lib").m_Handler, vfs.GetDefaultHandler());
    EXPECT_TRUE(vfs.Unmount(&catalog));
    EXPECT_FALSE(vfs.Unmount(&catalog));
    // An entry keeps the handler it was built with, so a new one is needed to see the effect of
    // unmounting.
    EXPECT_EQ(FileEntry("res:icon").m_Handler, vfs.GetDefaultHandler());
}

TEST_F(LoadingTest, ChainReadsFromTheArchiveFirstAndWritesToTheDevice)
{
    WriteFile("both.txt", "device");
    // Static, because a lambda without captures can reach it: the factory stores the handler here
    // and the test fills it afterwards.
    static MapHandler* s_Archive = nullptr;
    SetPlayerDataArchiveFactory(
        [](const char*, const char*, bool* mounted) -> FileSystemHandler*
        {
            s_Archive = new (ORVEX_MALLOC(kMemFile, sizeof(MapHandler))) MapHandler("");
            *mounted = true;
            return s_Archive;
        });
    // The file has to exist for the mount to succeed, as the next test shows by leaving it out.
    // Its content plays no part, since the factory ignores its arguments.
    WriteFile("data.orvexhub", "archive file");
    EXPECT_TRUE(GetVirtualFileSystem().MountPlayerDataArchive(m_Dir.c_str(), Path("data.orvexhub").c_str()));
    // Can be filled only now, because the handler is made during the mount. The key is the full
    // device path, the same text the chain is asked for.
    s_Archive->files[Path("both.txt")] = "archive";

    File reader;
    ASSERT_TRUE(reader.Open(Path("both.txt").c_str(), kFileRead));
    char buffer[16] = {};
    // The length tells the sources apart as well: "archive" has 7 characters, "device" has 6.
    EXPECT_EQ(reader.Read(0, buffer, 16), 7u);
    EXPECT_STREQ(buffer, "archive");
    reader.Close();

    File writer;
    ASSERT_TRUE(writer.Open(Path("both.txt").c_str(), kFileWrite));
    EXPECT_TRUE(writer.Write("new", 3));
    writer.Close();
    FILE* f = fopen(Path("both.txt").c_str(), "rb");
    char device[8] = {};
    fread(device, 1, 7, f);
    fclose(f);
    // An exact "new" also shows that opening for writing emptied the file; overwriting in place
    // would have left "newice".
    EXPECT_STREQ(device, "new");
    // The factory is global and would otherwise still be in force for the tests that follow.
    SetPlayerDataArchiveFactory(nullptr);
}

TEST_F(LoadingTest, MissingDataArchiveKeepsTheLocalHandler)
{
    VirtualFileSystem& vfs = GetVirtualFileSystem();
    EXPECT_FALSE(vfs.MountPlayerDataArchive(m_Dir.c_str(), Path("data.orvexhub").c_str()));
    EXPECT_EQ(vfs.GetDefaultHandler(), static_cast<FileSystemHandler*>(vfs.GetLocalHandler()));
}

TEST_F(LoadingTest, LocalFileReadsAndWritesAtTheEdges)
{
    FileAccessor never;
    // Closing an accessor that was not opened counts as success.
    EXPECT_TRUE(never.Close());

    FileAccessor rw;
    ASSERT_TRUE(rw.Open(Path("created").c_str(), kFileReadWrite)); // created when missing
    uint64_t n = 0;
    EXPECT_TRUE(rw.Write(4, "abcd", &n));
    EXPECT_TRUE(rw.Seek(0, kSeekEnd));
    EXPECT_FALSE(rw.Read(4, nullptr, &n)); // at the end: false with no error
    // The error code is what tells the end of the file from a read that went wrong, as Read
    // answers false to both.
    EXPECT_EQ(rw.GetEntry().m_Error, 0u);
    char buffer[4];
    EXPECT_TRUE(rw.ReadAt(4, 4, buffer, &n)); // at the end: true with 0 bytes
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(rw.Close());

    FileAccessor missing;
    EXPECT_FALSE(missing.Open(Path("absent").c_str(), kFileRead));
    EXPECT_EQ(missing.GetEntry().m_Error, static_cast<uint32_t>(kFileErrorNotFound));
}

TEST_F(LoadingTest, PathQueriesOfTheLocalHandler)
{
    LocalFileSystemPosix& local = *GetVirtualFileSystem().GetLocalHandler();
    // A trailing slash does not count as a level, so the parent of /a/b/ is /a. The result and the
    // text must be read together: /a has a parent whose text is empty, while / and a bare name
    // have none and answer false.
    struct Case
    {
        const char* path;
        bool ok;
        const char* parent;
    } cases[] = {{"/", false, ""}, {"/a/b/", true, "/a"}, {"/a", true, ""}, {"name", false, ""}};
    for (const Case& c : cases)
    {
        CoreString parent;
        EXPECT_EQ(local.GetParentDirectory(c.path, parent), c.ok) << c.path;
        if (c.ok)
        {
            EXPECT_EQ(parent, c.parent) << c.path;
        }
    }
    EXPECT_STREQ(local.GetFileName("/x/y.txt"), "y.txt");
    EXPECT_STREQ(local.GetFileName("plain"), "plain");
}

TEST_F(LoadingTest, DeleteCopyAndEnumerate)
{
    ASSERT_TRUE(CreateDirectoryAt(Path("target").c_str()));
    WriteFile("target/keep.txt", "k");
    ASSERT_EQ(symlink(Path("target").c_str(), Path("link").c_str()), 0);
    // The path is a link to a folder. Just the link may go: following it would delete keep.txt,
    // which the check below looks for.
    EXPECT_TRUE(DeletePathRecursive(Path("link").c_str()));
    EXPECT_FALSE(FileEntry(Path("link").c_str()).Exists());
    EXPECT_TRUE(FileExists(Path("target/keep.txt").c_str()));

    WriteFile("empty", "");
    FileEntry from(Path("empty").c_str());
    FileEntry to(Path("copy").c_str());
    // A file of 0 bytes gives the copy nothing to transfer, but the target still has to be
    // created.
    EXPECT_TRUE(from.m_Handler->Copy(from, to));
    EXPECT_TRUE(FileExists(Path("copy").c_str()));
    EXPECT_EQ(GetFileLength(Path("copy").c_str()), 0u);

    WriteFile("junk.TMP", "x");
    ASSERT_TRUE(CreateDirectoryAt(Path("dir.tmp").c_str()));
    dynamic_array<DirectoryEntry> items(kMemTempAlloc);
    // The filter ignores case, so junk.TMP is dropped, and it applies to files alone, so the
    // folder dir.tmp stays. The link is absent because it was deleted above.
    ASSERT_TRUE(GetVirtualFileSystem().Enumerate(m_Dir.c_str(), items, false, kEnumDropTmpFiles));
    std::vector<std::string> names;
    for (const DirectoryEntry& e : items)
        names.push_back(LastPathComponent(CoreString(e.path)).c_str());
    // The order in which a file system lists a folder is not fixed, so the names are sorted before
    // the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"copy", "dir.tmp", "empty", "target"}));
}

TEST(ReadWriteLockTest, ReadersQueuedBehindAWriterRunBeforeTheNextWriter)
{
    ReadWriteLock lock;
    std::mutex orderMutex;
    std::string order;
    auto record = [&](char c)
    {
        // Several readers can hold the lock under test at the same moment, so appending to the
        // string needs a mutex of its own.
        std::lock_guard<std::mutex> g(orderMutex);
        order += c;
    };
    // Held by the main thread from here on, so that the readers and then the second writer must
    // queue in a known order.
    lock.WriteLock();
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back(
            [&]
            {
                lock.ReadLock();
                record('R');
                lock.ReadUnlock();
            });
    // Waits until the lock's own state counts three waiting readers. Starting the writer earlier
    // could let it queue ahead of one of them and make the order depend on chance.
    while (((lock.GetState() >> ReadWriteLock::kWaitingShift) & ReadWriteLock::kFieldMask) != 3)
        std::this_thread::yield();
    std::thread writer(
        [&]
        {
            lock.WriteLock();
            record('W');
            lock.WriteUnlock();
        });
    // 2 counts the writer that holds the lock and the one queued behind it.
    while (((lock.GetState() >> ReadWriteLock::kWriterShift) & ReadWriteLock::kFieldMask) != 2)
        std::this_thread::yield();
    lock.WriteUnlock();
    for (auto& t : readers)
        t.join();
    writer.join();
    // The readers may run in any order among themselves, which does not show because they all
    // record the same letter. What counts is that W comes last.
    EXPECT_EQ(order, "RRRW");
    EXPECT_EQ(lock.GetState(), 0u);
}

TEST_F(LoadingTest, AsyncReadsReportMissingFilesAndShortReads)
{
    CreateAsyncReadManager();
    WriteFile("data.bin", "0123456789");
    char buffer[16] = {};
    struct Case
    {
        std::string path;
        uint64_t offset, size;
        // Chooses the route: handed to the manager and waited for, or read on this thread. Both
        // have to report their result through the same status field.
        bool queued;
        uint32_t status;
    } cases[] = {
        {Path("data.bin"), 2, 4, true, kAsyncReadDone},
        {Path("absent.bin"), 0, 4, true, kAsyncReadFailed},
        {Path("data.bin"), 8, 4, false, kAsyncReadFailed}, // asks past the end
        {Path("data.bin"), 0, 10, false, kAsyncReadDone},
    };
    for (const Case& c : cases)
    {
        AsyncReadRequest request;
        // A request that was not submitted must not block, or the test would hang here.
        AsyncReadManagerWait(&request); // idle: returns at once
        // The request holds a plain pointer into the row's string, which outlives it.
        request.path = c.path.c_str();
        request.buffer = buffer;
        request.offset = c.offset;
        request.size = c.size;
        // Made anew for each row, so the messages checked below come from this read alone.
        LogCapture log;
        if (c.queued)
        {
            AsyncReadManagerSubmit(&request);
            AsyncReadManagerWait(&request);
        }
        else
            AsyncReadManagerReadNow(&request);
        EXPECT_EQ(request.status, c.status) << c.path;
        if (c.path.find("absent") != std::string::npos)
        {
            EXPECT_EQ(log.messages, (std::vector<std::string>{"Could not open file " + c.path + " for read"}));
        }
    }
    // The last row read the whole file into the start of the buffer. The row before asked for 8 +
    // 4 = 12 of 10 bytes and failed.
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    AsyncReadManagerCloseFile("/not/cached"); // ignored
    DestroyAsyncReadManager();
}

// A read at once on the caller's thread happens only when it cannot wait:
// the bytes of a file just written are in memory and come back at once; a
// range past the end leaves the request untouched for the ordinary read; a
// missing file finishes the request as failed, reported once.
TEST_F(LoadingTest, ReadsAtOnceOnlyWhatIsInMemory)
{
    CreateAsyncReadManager();
    WriteFile("data.bin", "0123456789");
    // Whether this kernel and file system answer a non-waiting read at all,
    // asked directly: where they cannot, nothing is read at once.
    bool supported = false;
    {
        FILE* f = fopen(Path("data.bin").c_str(), "rb");
        char probe[1];
        iovec part{probe, 1};
        // RWF_NOWAIT makes the kernel give up instead of waiting for the disk, so a result of 1
        // means that the byte came from memory.
        supported = preadv2(fileno(f), &part, 1, 0, RWF_NOWAIT) == 1;
        fclose(f);
    }
    struct Case
    {
        std::string path;
        uint64_t offset, size;
        // True means that the request is finished, not that it succeeded: the missing file gives
        // true with a failed status. False leaves the status idle, and the ordinary read can still
        // take the request.
        bool atOnce;
        uint32_t status;
        const char* bytes;
    } cases[] = {
        {Path("data.bin"), 2, 4, supported, supported ? kAsyncReadDone : kAsyncReadIdle, supported ? "2345" : "...."},
        {Path("data.bin"), 8, 4, false, kAsyncReadIdle, nullptr}, // past the end
        {Path("absent.bin"), 0, 4, true, kAsyncReadFailed, "...."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path + " at " + std::to_string(c.offset));
        // The dots make an untouched buffer recognizable. Where bytes were read at once, "2345"
        // replaces them; a row with a null text leaves the buffer unchecked.
        char buffer[4] = {'.', '.', '.', '.'};
        AsyncReadRequest request;
        request.path = c.path.c_str();
        request.buffer = buffer;
        request.offset = c.offset;
        request.size = c.size;
        LogCapture log;
        EXPECT_EQ(AsyncReadManagerReadNowIfResident(&request), c.atOnce);
        EXPECT_EQ(request.status, c.status);
        if (c.bytes)
        {
            EXPECT_EQ(std::string(buffer, 4), c.bytes);
        }
        size_t expectedLogs = c.path.find("absent") != std::string::npos ? 1 : 0;
        EXPECT_EQ(log.messages.size(), expectedLogs);
    }
    AsyncReadManagerCloseFile(Path("data.bin").c_str());
    DestroyAsyncReadManager();
}

// A file just written is in memory: mapped, its view shows the bytes asked
// for. A range past the end, a stream opened for writing only and a handler
// that cannot map give no view.
TEST_F(LoadingTest, MapsOnlyWhatTheFileHoldsOfAReadableResidentFile)
{
    std::string content(3 * 4096 + 5, 'x');
    // 7 and 26 share no factor, so the letters repeat after 26 bytes. 4096 is not a multiple of
    // 26, so a view that starts 4096 bytes off would show other letters.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>('a' + (i * 7) % 26);
    WriteFile("mapped.bin", content);
    // Mapping works in whole pages, while the sizes here end inside one. With pages of 4096 bytes,
    // the byte after the last, 3 * 4096 + 6, still lies in the file's final page, so the refusal
    // has to come from the file's length and not from the page count.
    struct Case
    {
        const char* name;
        FilePermission permission;
        uint64_t size;
        bool maps;
    } cases[] = {
        {"mapped.bin", kFileRead, 3 * 4096 + 5, true},
        {"mapped.bin", kFileRead, 4096 + 1, true},
        {"mapped.bin", kFileRead, 3 * 4096 + 6, false}, // one byte past the end
        {"mapped.bin", kFileAppend, 10, false},         // not readable
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " size " + std::to_string(c.size));
        File file;
        ASSERT_TRUE(file.Open(Path(c.name).c_str(), c.permission));
        FileView view;
        EXPECT_EQ(file.MapIfResident(c.size, view), c.maps);
        file.Close();
        if (c.maps)
        {
            // The view outlives the closed file.
            ASSERT_NE(view.data, nullptr);
            EXPECT_EQ(view.size, c.size);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.data), c.size), content.substr(0, c.size));
        }
        else
            EXPECT_EQ(view.data, nullptr);
        // Called on empty views too, and leaves the pointer null in both cases.
        ReleaseFileView(view);
        EXPECT_EQ(view.data, nullptr);
    }

    MapHandler handler("cat:");
    handler.files["cat:/a"] = "abcd";
    ASSERT_TRUE(GetVirtualFileSystem().Mount(&handler));
    File file;
    ASSERT_TRUE(file.Open("cat:/a", kFileRead));
    FileView view;
    // The 4 bytes asked for are all there, so the size is not what prevents the view.
    EXPECT_FALSE(file.MapIfResident(4, view));
    EXPECT_EQ(view.data, nullptr);
    file.Close();
    // The handler is a local variable and must be unmounted before it goes out of scope.
    GetVirtualFileSystem().Unmount(&handler);
}

TEST_F(LoadingTest, DataFoldersFollowTheBundleAndCreateUserFolders)
{
    // Sets a path shared by the whole process, so the test puts back an empty one at its end, as
    // it does with the shell hooks.
    LocalFileSystemPosix::SetApplicationPath(m_Dir.c_str());
    EXPECT_EQ(GetDataFolderPath(), (m_Dir + "/Data").c_str());
    EXPECT_EQ(GetStreamingAssetsFolderPath(), (m_Dir + "/Data/Raw").c_str());
    static std::string s_Docs;
    // The string is static so that the hook can use it without a capture. It is assigned apart
    // from its declaration because a static is initialized once, while the temporary folder
    // differs from run to run of the test.
    s_Docs = Path("user/Documents");
    DataFolderShellHooks hooks;
    hooks.documentsPath = [] { return CoreString(s_Docs.c_str()); };
    SetDataFolderShellHooks(hooks);
    // Neither user nor Documents exists yet, so asking for the path has to create both levels.
    EXPECT_EQ(GetDocumentsFolderPath(), s_Docs.c_str());
    EXPECT_TRUE(DirectoryExists(s_Docs.c_str()));
    EXPECT_TRUE(GetCachesFolderPath().empty()); // the shell names no caches folder
    SetDataFolderShellHooks(DataFolderShellHooks());
    LocalFileSystemPosix::SetApplicationPath("");
}
} // namespace

// Making sure of a folder or a file: an existing one answers true, a missing
// one is made where it can be (a folder's parents only when asked), and a
// file never stands in for a folder or the other way round.
TEST_F(LoadingTest, EnsuringFoldersAndFilesMakesOnlyWhatCanBeMade)
{
    WriteFile("file", "x");
    ASSERT_TRUE(CreateDirectoryAt(Path("dir").c_str()));
    // The rows share one folder and their order matters: a/b/c must first fail without its
    // parents, before the next row makes them. The row file/sub fails even with parents allowed,
    // because a file stands where a folder would be needed.
    const struct
    {
        std::string path;
        bool withParents;
        bool folder;
    } folders[] = {
        {Path("dir"), false, true},   {Path("new"), false, true},  {Path("a/b/c"), false, false},
        {Path("a/b/c"), true, true},  {Path("file"), true, false}, {Path("file/sub"), true, false},
        {std::string(), true, false},
    };
    for (const auto& c : folders)
    {
        EXPECT_EQ(EnsureDirectoryExists(c.path.c_str(), c.withParents), c.folder) << c.path << " " << c.withParents;
        EXPECT_EQ(PathIsDirectory(c.path.c_str()), c.folder) << c.path;
    }
    // Unlike the folder helper, this one has no option to make parents, so missing/x is refused.
    const struct
    {
        std::string path;
        bool file;
    } files[] = {
        {Path("file"), true}, {Path("empty"), true}, {Path("dir"), false}, {Path("missing/x"), false}, {"", false},
    };
    for (const auto& c : files)
        EXPECT_EQ(EnsureFileExists(c.path.c_str()), c.file) << c.path;
    EXPECT_EQ(GetFileLength(Path("empty").c_str()), 0u) << "made empty";
    EXPECT_EQ(GetFileLength(Path("file").c_str()), 1u) << "kept as it was";
}
