/*
 * Checks the in-memory file system from path lookup down to the storage of bytes. The fixture
 * binds entries straight to its own handler with AttachEntry, and its helpers wrap the order that
 * other tests spell out by hand: attach, open, transfer, close. Two tests drive the block and
 * single-array data classes directly, with no handler between. The last one creates the global
 * virtual file system, mounts its memory handler and destroys the whole again, so it shares no
 * state with the fixture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/memory/MemoryManager.h"
#include "engine/files/MemoryFile.h"
#include "engine/files/MemoryFileData.h"
#include "engine/files/MemoryFileSystem.h"
#include "engine/files/VirtualFileSystem.h"

namespace
{
// Google Test builds a new fixture object for each TEST_F, so a test starts with an empty handler
// of its own and can reuse names such as d.txt without meeting nodes from another test.
class MemoryFileSystemTest : public ::testing::Test
{
protected:
    MemoryFileSystem fs{"mem:/"};

    // An entry bound to the handler under test (no lookup through the
    // virtual file system, so relative paths reach it too).
    FileEntry At(const char* path)
    {
        FileEntry e;
        // Writing m_Path directly skips what the constructor taking a path does, such as turning
        // backslashes and choosing a handler, so fs sees the text as the test spelled it.
        strncpy(e.m_Path, path, kFileEntryPathSize - 1);
        fs.AttachEntry(e);
        return e;
    }
    // Creates the file or replaces its content, since opening with kFileWrite drops the old bytes.
    // An ASSERT leaves just the function it stands in, which must return void: after a failure
    // here the calling test still runs on.
    void Put(const char* path, const std::string& text)
    {
        FileEntry e = At(path);
        ASSERT_TRUE(fs.Open(e, kFileWrite, 0)) << path;
        uint64_t n = 0;
        ASSERT_TRUE(fs.Write(e, text.size(), text.data(), &n));
        ASSERT_TRUE(fs.Close(e));
    }
    // Returns a marker text when the open is refused, so a comparison in the caller fails with a
    // readable reason instead of looking like an empty file.
    std::string Get(const char* path)
    {
        FileEntry e = At(path);
        if (!fs.Open(e, kFileRead, 0))
            return "<no open>";
        // Reading starts at position 0, so one read of Size bytes takes the whole file. Cutting
        // the text to n below makes a short read show as missing characters rather than as
        // trailing zeros.
        std::string text(fs.Size(e), '\0');
        uint64_t n = 0;
        EXPECT_TRUE(fs.Read(e, text.size(), text.data(), &n));
        fs.Close(e);
        return text.substr(0, n);
    }
    // Keeps the order the handler gives, which the tests compare too. Folders get a trailing
    // slash, and a refused listing adds "<false>", so it differs from a folder that is merely
    // empty.
    std::vector<std::string> List(const char* path, bool recursive, uint32_t filter = 0)
    {
        FileEntry e = At(path);
        dynamic_array<DirectoryEntry> items;
        std::vector<std::string> names;
        if (!fs.Enumerate(e, items, recursive, 0, filter))
            names.push_back("<false>");
        for (const DirectoryEntry& item : items)
            names.push_back(std::string(item.path) + (item.isDirectory ? "/" : ""));
        return names;
    }
    bool Exists(const char* path)
    {
        FileEntry e = At(path);
        return fs.Exists(e);
    }
};

// One node answers to every spelling of its path; the root text itself is
// matched with its exact case.
TEST_F(MemoryFileSystemTest, PathsAreKeyedWithoutRootSlashesOrCase)
{
    Put("mem:/Level/Map.DAT", "map");
    const struct
    {
        const char* path;
        bool exists;
    } cases[] = {
        {"level/map.dat", true},   {"mem:/LEVEL/MAP.DAT", true},  {"level/map.dat/", true},
        {"//Level/Map.DAT", true}, {"MEM:/level/map.dat", false}, {"level/map.da", false},
        {"level", false}, // folders exist only as nodes of their own
    };
    for (const auto& c : cases)
        EXPECT_EQ(Exists(c.path), c.exists) << c.path;
    EXPECT_EQ(Get("LEVEL/map.dat"), "map");

    // The file was stored before its folder had a node. Creating the node afterwards is enough for
    // a listing to find the file beneath it.
    FileEntry folder = At("mem:/Level");
    EXPECT_TRUE(fs.CreateDirectory(folder));
    EXPECT_FALSE(fs.CreateDirectory(folder)) << "a node exists";
    // Listed paths follow the form of the question: asked with mem:/ they carry the root, asked
    // without it they are bare. Both keep the upper and lower case given at creation, though the
    // question is in lower case.
    EXPECT_EQ(List("mem:/level", false), std::vector<std::string>{"mem:/Level/Map.DAT"}) << "creator's spelling";
    EXPECT_EQ(List("level", false), std::vector<std::string>{"Level/Map.DAT"});
    EXPECT_EQ(List("level/map.dat", false), std::vector<std::string>{}) << "a file lists nothing";
    EXPECT_EQ(List("nowhere", false), std::vector<std::string>{"<false>"});

    // HandlesPath accepts the root text in the middle of a path, while IsAbsolutePath does not.
    EXPECT_TRUE(fs.HandlesPath("x/mem:/y"));
    EXPECT_FALSE(fs.IsAbsolutePath("x/mem:/y"));
    EXPECT_STREQ(fs.ToLocalPath("a/b").c_str(), "mem:/a/b");
    EXPECT_STREQ(fs.GetFileName("a\\b"), "b");
    CoreString parent;
    EXPECT_TRUE(fs.GetParentDirectory("mem:/Level/Map.DAT", parent));
    EXPECT_STREQ(parent.c_str(), "mem:/Level");
}

// Block contents: blocks are allocated only where bytes were written, gaps
// read as zeros and reads cross block edges.
TEST(MemoryFileDataTest, BlocksAreAllocatedOnWriteAndGapsReadAsZero)
{
    MultiBlocksMemoryFileData* data = NewWithLabel(MultiBlocksMemoryFileData, kMemFile, kMemFile);
    std::vector<uint8_t> bytes(10000);
    // 7 is odd, so the pattern runs through all 256 byte values before it repeats. Data shifted by
    // anything but a multiple of 256 therefore fails the memcmp.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + 1);
    EXPECT_EQ(data->Write(0, bytes.size(), bytes.data()), bytes.size());
    // Two blocks for 10000 bytes mean that a block holds at least 5000 and fewer than 10000 bytes.
    EXPECT_EQ(data->AllocatedBlockCount(), 2u);
    uint8_t out[100];
    EXPECT_EQ(data->Read(8150, 100, out), 100u);
    EXPECT_EQ(0, memcmp(out, bytes.data() + 8150, 100));
    // 9950 + 100 passes the end at 10000, so 50 bytes come back and the count says so.
    EXPECT_EQ(data->Read(9950, 100, out), 50u) << "cut at the size";

    const uint8_t one = 0xEE;
    // The write leaves a gap from 10000 to 39999. The size becomes 40000 + 1, yet just one block
    // is added, the one that holds the new byte.
    EXPECT_EQ(data->Write(40000, 1, &one), 1u);
    EXPECT_EQ(data->Size(), 40001u);
    EXPECT_EQ(data->AllocatedBlockCount(), 3u);
    EXPECT_EQ(data->Read(16384, 100, out), 100u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 100), std::vector<uint8_t>(100, 0));

    // One contiguous view of all the bytes while locked.
    void* all = nullptr;
    // The bytes sit in separate blocks, so Lock has to offer them as one run, gap included. Unlock
    // takes the same pointer back, and the test does this before it changes the size.
    ASSERT_TRUE(data->Lock(&all));
    EXPECT_EQ(0, memcmp(all, bytes.data(), bytes.size()));
    EXPECT_EQ(static_cast<uint8_t*>(all)[40000], 0xEE);
    data->Unlock(all);

    // The first block outlives the cut to 5 bytes, so its old content could show again after
    // growing to 10. Byte 4 is 4 * 7 + 1 = 29 and stays; byte 5 was 36 and must now read as 0.
    data->SetSize(5);
    EXPECT_EQ(data->AllocatedBlockCount(), 1u);
    data->SetSize(10);
    EXPECT_EQ(data->Read(0, 10, out), 10u);
    EXPECT_EQ(out[4], bytes[4]);
    EXPECT_EQ(out[5], 0) << "bytes cut off do not come back";
    data->Release();

    // An empty write still moves the end; on a single array it changes nothing.
    MultiBlocksMemoryFileData* blocks = NewWithLabel(MultiBlocksMemoryFileData, kMemFile, kMemFile);
    EXPECT_EQ(blocks->Write(100, 0, nullptr), 0u);
    EXPECT_EQ(blocks->Size(), 100u);
    blocks->Release();
    SingleBlockMemoryFileData* single = NewWithLabel(SingleBlockMemoryFileData, kMemFile, kMemFile, nullptr, 0, false);
    EXPECT_EQ(single->Write(100, 0, nullptr), 0u);
    EXPECT_EQ(single->Size(), 0u);
    single->Release();
}

TEST(MemoryFileDataTest, BorrowedArrayIsWrittenInPlaceAndNeverGrownByWrites)
{
    uint8_t buffer[16] = {};
    SingleBlockMemoryFileData* data = NewWithLabel(SingleBlockMemoryFileData, kMemFile, kMemFile, buffer, 16, false);
    const char* text = "0123456789";
    // From offset 10 there is room for 16 - 10 = 6 of the 10 bytes, and the result counts what was
    // stored. At offset 16 nothing fits, which gives 0 and leaves the size alone.
    EXPECT_EQ(data->Write(10, 10, text), 6u);
    EXPECT_EQ(0, memcmp(buffer + 10, "012345", 6)) << "written into the caller's buffer";
    EXPECT_EQ(data->Write(16, 4, text), 0u);
    EXPECT_EQ(data->Size(), 16u);
    data->SetSize(20); // growing copies the bytes into storage of its own
    EXPECT_EQ(data->Write(16, 4, text), 4u);
    // The caller's array still ends with the '5' of the first write: the four bytes at 16 went
    // into the new storage.
    EXPECT_EQ(buffer[15], '5');
    uint8_t out[20];
    EXPECT_EQ(data->Read(0, 20, out), 20u);
    EXPECT_EQ(0, memcmp(out + 10, "0123450123", 10));
    // The clone must hold its bytes independently of the original's life, so it is read after the
    // original has been released.
    MemoryFileData* copy = data->Clone();
    data->Release();
    EXPECT_EQ(copy->Read(0, 20, out), 20u);
    EXPECT_EQ(0, memcmp(out + 16, "0123", 4));
    copy->Release();
}

TEST_F(MemoryFileSystemTest, SeekStaysInsideTheFile)
{
    Put("ten", "0123456789");
    FileEntry e = At("ten");
    ASSERT_TRUE(fs.Open(e, kFileRead, 0));
    // The rows run on one open entry and build on each other. An offset from kSeekEnd counts
    // backwards: 10 - 4 = 6, while 11 would give -1 and is refused. A refused seek leaves the
    // position where the row before put it, and 10, the end itself, is still allowed.
    const struct
    {
        int64_t offset;
        SeekOrigin origin;
        bool ok;
        uint64_t position;
    } cases[] = {
        {4, kSeekEnd, true, 6},      {11, kSeekEnd, false, 6},    {10, kSeekBegin, true, 10},
        {11, kSeekBegin, false, 10}, {-3, kSeekCurrent, true, 7}, {-8, kSeekCurrent, false, 7},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(fs.Seek(e, c.offset, c.origin), c.ok) << c.offset << " from " << c.origin;
        EXPECT_EQ(fs.Position(e), c.position);
    }
    char out[4];
    // Starts at a value other than 0, so the check below proves that ReadAt set the count itself.
    uint64_t n = 9;
    EXPECT_TRUE(fs.ReadAt(e, 10, 4, out, &n)) << "at the end: nothing, but no failure";
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(fs.Write(e, 1, "x", &n)) << "opened for reading";
    fs.Close(e);
}

// Who may open a file while others hold it, and what each write mode does
// with the old bytes.
TEST_F(MemoryFileSystemTest, OpenModesAndConflicts)
{
    Put("f", "hello");
    FileEntry writer = At("f");
    ASSERT_TRUE(fs.Open(writer, kFileReadWrite, 0));
    // The state belongs to the node and is asked by path. IsLocked below likewise reports the
    // node, through an entry that is not open itself.
    EXPECT_EQ(fs.GetNodeState("f"), MemoryFileSystem::kNodeWriting);
    FileEntry second = At("f");
    EXPECT_FALSE(fs.Open(second, kFileWrite, 0)) << "one writer at a time";
    EXPECT_FALSE(fs.Open(second, kFileRead, 0)) << "no readers while written";
    EXPECT_TRUE(fs.IsLocked(second));
    EXPECT_FALSE(fs.Open(second, FilePermission(4), 0));
    fs.Close(writer);
    EXPECT_EQ(fs.GetNodeState("f"), MemoryFileSystem::kNodeIdle);

    FileEntry r1 = At("f"), r2 = At("f");
    EXPECT_TRUE(fs.Open(r1, kFileRead, 0));
    EXPECT_TRUE(fs.Open(r2, kFileRead, 0));
    fs.Close(r1);
    EXPECT_EQ(fs.GetNodeState("f"), MemoryFileSystem::kNodeReading) << "another reader remains";
    fs.Close(r2);
    EXPECT_EQ(fs.GetNodeState("f"), MemoryFileSystem::kNodeIdle);

    const struct
    {
        FilePermission mode;
        uint64_t position;
        const char* after;
    } cases[] = {
        {kFileWrite, 0, "XY"},
        {kFileAppend, 5, "helloXY"},
        {kFileReadWrite, 0, "XYllo"},
    };
    for (const auto& c : cases)
    {
        // Each row needs the old bytes back, because the row before changed them. kFileWrite
        // empties the file, kFileAppend starts at 5 behind them, and kFileReadWrite keeps them and
        // overwrites from 0, which turns hello into XYllo.
        Put("f", "hello");
        FileEntry e = At("f");
        ASSERT_TRUE(fs.Open(e, c.mode, 0));
        EXPECT_EQ(fs.Position(e), c.position) << c.mode;
        uint64_t n = 0;
        EXPECT_TRUE(fs.Write(e, 2, "XY", &n));
        fs.Close(e);
        EXPECT_EQ(Get("f"), c.after) << c.mode;
    }
    FileEntry fresh = At("new/file");
    EXPECT_TRUE(fs.Open(fresh, kFileWrite, 0)) << "writing creates the file";
    fs.Close(fresh);
    EXPECT_TRUE(Exists("new/file"));
    FileEntry folder = At("dir");
    fs.CreateDirectory(folder);
    EXPECT_FALSE(fs.Open(folder, kFileWrite, 0));
}

TEST_F(MemoryFileSystemTest, DeleteCopyAndMoveKeepTheTreeConsistent)
{
    for (const char* d : {"d", "d/y"})
    {
        FileEntry e = At(d);
        ASSERT_TRUE(fs.CreateDirectory(e));
    }
    Put("d/x", "x");
    Put("d/y/z", "z");
    Put("d.txt", "beside");
    Put("d-2", "sibling");
    // Entries come in the order of their keys, and '-' and '.' sort before '/'. So d-2 and d.txt
    // stand between the folder d and its content, and listing d has to pass over them without
    // stopping or taking them in.
    EXPECT_EQ(List("", true), (std::vector<std::string>{"d/", "d-2", "d.txt", "d/x", "d/y/", "d/y/z"}));
    EXPECT_EQ(List("d", false), (std::vector<std::string>{"d/x", "d/y/"}));
    // The filter hides the folder d/y itself but not what lies in it: d/y/z is still listed.
    EXPECT_EQ(List("mem:/d", true, kEnumDropVisibleDirectories), (std::vector<std::string>{"mem:/d/x", "mem:/d/y/z"}));

    FileEntry d = At("d");
    EXPECT_FALSE(fs.Delete(d, false)) << "not empty";
    EXPECT_TRUE(Exists("d/x"));
    // This handler refuses DeleteRecursive and leaves the folder in place. A whole tree goes
    // through Delete with true as its second argument, as further down; the root is refused even
    // then.
    EXPECT_FALSE(fs.DeleteRecursive(d));
    EXPECT_TRUE(Exists("d"));
    FileEntry root = At("mem:/");
    EXPECT_FALSE(fs.Delete(root, true));

    // A copy shares the bytes until it is opened for writing.
    FileEntry a = At("d.txt"), b = At("copy.txt");
    ASSERT_TRUE(fs.Copy(a, b));
    EXPECT_EQ(Get("copy.txt"), "beside");
    Put("copy.txt", "changed");
    EXPECT_EQ(Get("d.txt"), "beside");

    // An open file outlives the deletion of its node.
    FileEntry open = At("d/x");
    ASSERT_TRUE(fs.Open(open, kFileRead, 0));

    FileEntry e = At("E");
    // The move takes along everything below d, including d/x, which is open at this moment.
    ASSERT_TRUE(fs.Move(d, e));
    // The order ignores case as the keys do: plain byte order would put the capital E first.
    EXPECT_EQ(List("", true), (std::vector<std::string>{"copy.txt", "d-2", "d.txt", "E/", "E/x", "E/y/", "E/y/z"}));
    EXPECT_EQ(Get("e/y/z"), "z");
    FileEntry target = At("E/y");
    FileEntry fileSource = At("d-2");
    EXPECT_FALSE(fs.Move(fileSource, target)) << "onto an existing folder";
    FileEntry inside = At("E/y/w");
    EXPECT_FALSE(fs.Move(e, inside)) << "into itself";

    FileEntry ee = At("E");
    EXPECT_TRUE(fs.Delete(ee, true));
    EXPECT_EQ(List("", true), (std::vector<std::string>{"copy.txt", "d-2", "d.txt"}));
    char c = 0;
    uint64_t n = 0;
    // The entry was opened as d/x. Its node has since been moved to E/x and deleted, yet the
    // handle still reaches the bytes.
    EXPECT_TRUE(fs.Read(open, 1, &c, &n));
    EXPECT_EQ(c, 'x');
    fs.Close(open);

    FileEntry t = At("d.txt");
    EXPECT_TRUE(fs.SetAttributes(t, 10, 4));
    EXPECT_TRUE(fs.IsFlagged(t));
    EXPECT_TRUE(fs.SetAttributes(t, 4, 0));
    EXPECT_FALSE(fs.IsFlagged(t));
}

// The handler behind the ordinary file interface: the virtual file system's
// own instance, reached through entries and accessors once mounted, and a
// buffer served as a file without any handler.
TEST(MemoryFileSystemVfsTest, ServesFilesThroughEntriesAndAccessors)
{
    CreateVirtualFileSystem();
    FileSystemHandler* memory = GetVirtualFileSystem().GetMemoryFileSystem();
    ASSERT_NE(memory, nullptr);
    EXPECT_STREQ(memory->GetName(), "Memory");
    ASSERT_TRUE(GetVirtualFileSystem().Mount(memory));
    {
        // The block ends the life of the accessors and entries, which refer to the handler, before
        // it is unmounted below.
        FileAccessor w;
        ASSERT_TRUE(w.Open("mem:/saves/slot1.bin", kFileWrite));
        uint64_t n = 0;
        ASSERT_TRUE(w.Write(6, "saved!", &n));
        EXPECT_TRUE(w.Close());
        FileEntry entry("mem:/Saves/SLOT1.bin");
        EXPECT_EQ(entry.m_Handler, memory);
        EXPECT_TRUE(entry.Exists());
        EXPECT_EQ(entry.Size(), 6u);
        FileAccessor r;
        ASSERT_TRUE(r.Open(entry, kFileRead));
        char text[8] = {};
        // From offset 2 just 4 of the 8 bytes asked for exist. The zeros already in the array end
        // the string.
        ASSERT_TRUE(r.ReadAt(2, 8, text, &n));
        EXPECT_STREQ(text, "ved!");
        r.Close();
        dynamic_array<DirectoryEntry> items;
        ASSERT_TRUE(GetVirtualFileSystem().Enumerate("mem:/", items, true, 0));
        // Writing the file made no node for the folder saves, so the recursive listing holds one
        // item.
        ASSERT_EQ(items.size(), 1u);
        EXPECT_STREQ(items[0].path, "mem:/saves/slot1.bin");
    }
    EXPECT_TRUE(GetVirtualFileSystem().Unmount(memory));

    char bytes[] = "header bytes";
    // The size includes the terminator, 12 + 1 = 13 bytes. Reading 6 bytes from offset 7 thus
    // takes "bytes" with its own terminator.
    FileEntry wrapped = MakeMemoryFileEntry(kMemTempAlloc, kFileRead, bytes, sizeof(bytes), false);
    FileAccessor f;
    ASSERT_TRUE(f.Open(wrapped, kFileRead));
    EXPECT_EQ(f.Size(), sizeof(bytes));
    char out[7] = {};
    uint64_t n = 0;
    ASSERT_TRUE(f.ReadAt(7, 6, out, &n));
    EXPECT_STREQ(out, "bytes");
    EXPECT_FALSE(f.Write(1, "x", &n)) << "opened for reading";
    EXPECT_TRUE(f.Close());
    DestroyVirtualFileSystem();
}
} // namespace
