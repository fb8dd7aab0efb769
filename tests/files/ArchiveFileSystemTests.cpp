/*
 * Packs small archives in memory, writes them to a temporary folder and reads them back through
 * three levels: ArchiveStorageReader alone, ArchiveFileSystem called directly, and FileAccessor or
 * FileEntry going through the virtual file system. The fixture creates the folder and the virtual
 * file system for each test and removes both afterwards. Expected bytes come from the same
 * generated contents that went into the packer. The damage tests change chosen bytes of a good
 * archive and check where the failure shows: at mount for headers and tables, at read for block
 * data.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/memory/MemoryManager.h"
#include "engine/files/FileHelpers.h"
#include "engine/files/VirtualFileSystem.h"
#include "engine/files/archive/ArchiveFileSystem.h"
#include "engine/files/archive/ArchiveStorageReader.h"
#include "tests/support/LogCapture.h"
#include "tools/datagen/ArchivePacker.h"

namespace
{
// Gives the same bytes for the same size and seed, so a test can build the expected contents
// again. Every fifth byte is pseudo-random and the rest follow an alphabet with each letter
// repeated three times (index 6 gives 'c'), so the data compresses but does not shrink to almost
// nothing. The seed advances on each byte, used or not.
std::vector<uint8_t> Content(size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        v[i] = (i % 5 == 0) ? uint8_t(seed >> 24) : uint8_t('a' + (i / 3) % 26);
    }
    return v;
}

// The files every fixture archive holds: small ones, one that spans many
// blocks, an empty one and a folder.
std::vector<ArchiveWriterFile> FixtureFiles()
{
    // The tests index into this list: 1 is level0 with 150000 bytes and 3 is sub/res.resource with
    // 40000, so new files belong at the end. The third field holds the flags; bit 1 marks a
    // folder. "sub/deep" has no entry of its own, which the enumeration test relies on.
    return {
        {"globalgamemanagers", Content(3000, 1), 4}, {"level0", Content(150000, 2), 4},     {"sub", {}, 1},
        {"sub/res.resource", Content(40000, 3), 0},  {"sub/deep/a.txt", Content(10, 4), 0}, {"empty", {}, 0},
    };
}

class ArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/orvex-archive-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        CreateVirtualFileSystem();
    }
    void TearDown() override
    {
        // Goes first, so the virtual file system is gone before the files beneath it are deleted.
        DestroyVirtualFileSystem();
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    // Returns the full path for use in a mount call. An existing file of that name is replaced,
    // which the loops over cases use by writing one name again and again. It checks with EXPECT
    // because ASSERT only works in functions that return void.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = dir + "/" + name;
        EXPECT_TRUE(WriteArchiveBytes(path, bytes));
        return path;
    }
    static std::vector<uint8_t> ReadAll(const char* path)
    {
        FileAccessor f;
        // A failed open yields three odd bytes instead of an empty vector, so it cannot be
        // mistaken for a correct read of the "empty" file.
        if (!f.Open(path, kFileRead))
            return {1, 2, 3};
        std::vector<uint8_t> out(f.Size());
        uint64_t got = 0;
        // An empty file is not read at all; got stays 0 and still equals the size.
        if (!out.empty())
        {
            EXPECT_TRUE(f.Read(out.size(), out.data(), &got));
        }
        EXPECT_EQ(got, out.size());
        EXPECT_TRUE(f.Close());
        return out;
    }
    std::string dir;
};

// An archive handler mounted into the virtual file system for one test;
// declared before any entry or accessor so that it outlives them.
struct MountedArchiveHandler
{
    explicit MountedArchiveHandler(const std::string& root)
        : fs(NewWithLabel(ArchiveFileSystem, kMemFile, root.c_str()))
    {
    }
    // After the archives are in: once mounted, the handler claims every path
    // in the archives' folder, the archive files included.
    void Mount() { EXPECT_TRUE(mounted = GetVirtualFileSystem().Mount(fs)); }
    ~MountedArchiveHandler()
    {
        // Unmounting comes before the delete, so the virtual file system is not left with a
        // pointer to a dead handler. The flag covers tests that stop before Mount() was reached or
        // when it failed.
        if (mounted)
        {
            EXPECT_TRUE(GetVirtualFileSystem().Unmount(fs));
        }
        DeleteWithLabel(fs, kMemFile);
    }
    // Owned by this struct: allocated and deleted under the same memory label.
    ArchiveFileSystem* fs;
    bool mounted = false;
};

struct LayoutCase
{
    // Becomes the suffix of the test's name, so GoogleTest needs it to be unique and made of
    // letters, digits and underscores.
    const char* name;
    ArchiveWriterOptions options;
};

class ArchiveLayouts : public ArchiveTest, public ::testing::WithParamInterface<LayoutCase>
{
};

// Keeps the table of layouts below to one line per case. The ids are per-block compression kinds:
// as the case names and later tests show, 0 is stored, 1 is LZMA and 2 is LZ4. The two defaults
// select the current format at version 6.
ArchiveWriterOptions Options(std::vector<int> ids, uint32_t blockSize, bool stream, int infoId, bool atEnd, bool web,
                             ArchivePackFormat format = ArchivePackFormat::kCurrent, uint32_t version = 6)
{
    ArchiveWriterOptions o;
    o.format = format;
    o.formatVersion = version;
    o.blockCompression = ids;
    o.blockSize = blockSize;
    o.streamBlocks = stream;
    o.blocksInfoCompression = infoId;
    o.blocksInfoAtEnd = atEnd;
    o.webSignature = web;
    return o;
}

// Every accepted layout mounts, lists and serves byte-exact files, including
// reads that start inside one block and end in another.
TEST_P(ArchiveLayouts, MountsListsAndReads)
{
    const LayoutCase& c = GetParam();
    const std::vector<ArchiveWriterFile> files = FixtureFiles();
    const std::string archive = Write("data.orvex", BuildArchive(files, c.options));

    MountedArchiveHandler handler(dir + "/Data/");
    ArchiveFileSystem* fs = handler.fs;
    // Starts capturing before the mount, so a layout that mounts but logs a complaint fails too.
    LogCapture log;
    ASSERT_TRUE(fs->MountArchive(archive.c_str(), nullptr));
    EXPECT_TRUE(log.messages.empty()) << log.Take();
    EXPECT_FALSE(fs->MountArchive(archive.c_str(), nullptr)) << "a second mount of one path";
    handler.Mount();

    for (const ArchiveWriterFile& f : files)
    {
        // Folder entries have no contents to compare; the folder "sub" is checked separately
        // below.
        if (f.flags & 1)
            continue;
        const std::string path = dir + "/Data/" + f.path;
        FileEntry entry(path.c_str());
        EXPECT_EQ(entry.m_Handler, fs);
        EXPECT_TRUE(entry.Exists()) << f.path;
        EXPECT_EQ(entry.Size(), f.data.size());
        EXPECT_EQ(ReadAll(path.c_str()), f.data) << f.path;
    }
    {
        // Only one '/' between the root and the name is dropped.
        FileEntry doubled((dir + "/Data//level0").c_str());
        EXPECT_FALSE(doubled.Exists());
        // The older stream layouts have no folder entries.
        FileEntry folder((dir + "/Data/sub").c_str());
        const bool stream =
            c.options.format == ArchivePackFormat::kLegacyWeb || c.options.format == ArchivePackFormat::kLegacyRaw;
        EXPECT_EQ(folder.IsDirectory(), !stream);
    }

    // Positioned reads across block boundaries of the big file.
    const std::vector<uint8_t>& big = files[1].data;
    FileAccessor f;
    ASSERT_TRUE(f.Open((dir + "/Data/level0").c_str(), kFileRead));
    // Offset and length pairs within level0. The 3000-byte globalgamemanagers is packed ahead of
    // it, so with 32768-byte blocks the second pair starts at 29763, stream position 32763, and
    // its 10 bytes straddle the boundary at 32768. The cap of 100000 keeps that pair inside the
    // file when the block size is 200000. The pairs {12, 149988} and {149999, 1} end exactly on
    // the last byte, at 150000.
    const uint64_t spans[][2] = {{0, 1},         {std::min<uint64_t>(c.options.blockSize, 100000) - 3000 - 5, 10},
                                 {70000, 70000}, {149990, 10},
                                 {12, 149988},   {149999, 1}};
    for (const auto& s : spans)
    {
        std::vector<uint8_t> got(s[1]);
        uint64_t n = 0;
        ASSERT_TRUE(f.ReadAt(s[0], s[1], got.data(), &n)) << s[0];
        ASSERT_EQ(n, s[1]);
        EXPECT_EQ(0, memcmp(got.data(), big.data() + s[0], s[1])) << s[0];
    }
    // Backwards after forwards: a streamed block starts over.
    std::vector<uint8_t> one(1);
    uint64_t n = 0;
    ASSERT_TRUE(f.ReadAt(5, 1, one.data(), &n));
    EXPECT_EQ(one[0], big[5]);
    // The end itself is not a valid target from the start of the file: 150000 fails for a
    // 150000-byte file, and 149999 is the last position reached below.
    EXPECT_FALSE(f.Seek(int64_t(big.size()), kSeekBegin));
    EXPECT_TRUE(f.Seek(1, kSeekEnd)); // counted back from the end
    EXPECT_EQ(f.Position(), big.size() - 1);
    // Starts at a value other than 0 to show that a failed read resets the count instead of
    // leaving it untouched.
    uint64_t past = 7;
    EXPECT_FALSE(f.ReadAt(big.size() + 1, 1, one.data(), &past));
    EXPECT_EQ(past, 0u);
    EXPECT_TRUE(f.Close());

    // Opening for writing is refused, as the path belongs to the mounted archive handler and that
    // handler serves files for reading only.
    FileAccessor writer;
    EXPECT_FALSE(writer.Open((dir + "/Data/level0").c_str(), kFileWrite));
}

// Each line covers one way a layout can differ: compression kinds, streamed blocks, the block
// table at the end, the web signature or an older format. The fixture's 193010 bytes need several
// blocks at the smaller sizes, while the 200000 of "lzma_stream" holds them in a single block. The
// closing lambda turns each case's name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ArchiveLayouts,
    ::testing::Values(
        LayoutCase{"lz4", Options({2}, 32768, false, 2, false, false)},
        LayoutCase{"lzma", Options({1}, 32768, false, 1, false, false)},
        LayoutCase{"mixed", Options({2, 1, 0, 3}, 20000, false, 0, false, false)},
        LayoutCase{"lzma_stream", Options({1}, 200000, true, 1, false, false)},
        LayoutCase{"stored_stream", Options({0}, 100000, true, 2, false, false)},
        LayoutCase{"info_at_end", Options({2}, 65536, false, 1, true, false)},
        LayoutCase{"web_v6", Options({1, 2}, 50000, false, 2, false, true)},
        LayoutCase{"old_web_v1", Options({1}, 100000, true, 0, false, false, ArchivePackFormat::kLegacyWeb, 1)},
        LayoutCase{"old_web_v5", Options({1}, 100000, true, 0, false, false, ArchivePackFormat::kLegacyWeb, 5)},
        LayoutCase{"old_raw_v2", Options({0}, 100000, true, 0, false, false, ArchivePackFormat::kLegacyRaw, 2)},
        LayoutCase{"old_raw_v4", Options({0}, 100000, true, 0, false, false, ArchivePackFormat::kLegacyRaw, 4)},
        LayoutCase{"old_archive", Options({2, 1, 0}, 30000, false, 0, false, false, ArchivePackFormat::kLegacyArchive)},
        LayoutCase{"old_archive_stream",
                   Options({1, 0}, 70000, true, 0, false, false, ArchivePackFormat::kLegacyArchive)}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// Reads the header through the storage reader itself, without any file system on top, and checks
// the limits of raw stream reads.
TEST_F(ArchiveTest, HeaderFieldsAndSizes)
{
    const struct
    {
        bool web;
        uint64_t headerSize;
        // "OrvexWeb" is one letter longer than "OrvexFS", but its header is expected to be two
        // bytes larger, so the signature accounts for only one of the two.
        const char* signature;
    } cases[] = {{false, 46, "OrvexFS"}, {true, 48, "OrvexWeb"}};
    for (const auto& c : cases)
    {
        ArchiveWriterOptions o;
        o.webSignature = c.web;
        const std::string path = Write("h.orvex", BuildArchive(FixtureFiles(), o));
        // The first label is for allocating the reader, the second is passed to its constructor.
        // The reader is given up in two steps, ReleaseFile() and then Release(), and must not be
        // used after the second.
        ArchiveStorageReader* r = NewWithLabel(ArchiveStorageReader, kMemFile, kMemFile);
        // Open reports success as 0, so the check compares with 0 and not with true.
        ASSERT_EQ(r->Open(FileEntry(path.c_str()), 0, true), 0);
        EXPECT_EQ(ArchiveHeaderSize(r->GetHeader()), c.headerSize);
        EXPECT_STREQ(r->GetHeader().signature.c_str(), c.signature);
        EXPECT_STREQ(r->GetHeader().engineVersion.c_str(), "7.3.0f1");
        // Folders and empty files count as nodes too, so all six fixture entries are expected, in
        // the order they were packed.
        EXPECT_EQ(r->GetNodes().size(), FixtureFiles().size());
        EXPECT_STREQ(r->GetNodes()[3].path.c_str(), "sub/res.resource");
        uint64_t n = 9;
        uint8_t byte;
        // A read starting at the stream's length fails, since there is no byte there. A read of
        // zero bytes inside the stream succeeds and sets the count to 0.
        EXPECT_FALSE(r->Read(r->GetStreamLength(), 1, &byte, &n));
        EXPECT_TRUE(r->Read(10, 0, &byte, &n));
        EXPECT_EQ(n, 0u);
        r->ReleaseFile();
        r->Release();
    }
}

// Each older layout names itself, keeps its version texts and says which of
// its files are serialized files (the stream layouts by extension).
TEST_F(ArchiveTest, OlderLayoutsReportTheirHeaderAndNodeKinds)
{
    // Chosen to separate the two sources of the flags. Only sub/res.resource is packed with 4, and
    // the stream layouts must ignore that. "a.b/noext" has its dot in the folder part and is
    // expected to get 0, although globalgamemanagers, with no dot at all, gets 4.
    const std::vector<ArchiveWriterFile> files = {
        {"globalgamemanagers", Content(50, 1), 0},
        {"level1.assets", Content(60, 2), 0},
        {"shared.sharedAssets", Content(70, 3), 0},
        {"sub/res.resource", Content(80, 4), 4},
        {"a.b/noext", Content(5, 5), 0},
    };
    const struct
    {
        const char* name;
        ArchivePackFormat format;
        uint32_t version;
        const char* signature;
        ArchiveLayoutKind kind;
        std::vector<uint32_t> flags; // per file; the node table of "OrvexArchive" keeps the packer's
    } cases[] = {
        {"web", ArchivePackFormat::kLegacyWeb, 3, "OrvexWeb", kArchiveLayoutLegacyWeb, {4, 4, 4, 0, 0}},
        {"raw", ArchivePackFormat::kLegacyRaw, 4, "OrvexRaw", kArchiveLayoutLegacyRaw, {4, 4, 4, 0, 0}},
        {"archive", ArchivePackFormat::kLegacyArchive, 5, "OrvexArchive", kArchiveLayoutLegacyArchive, {0, 0, 0, 4, 0}},
    };
    for (const auto& c : cases)
    {
        ArchiveWriterOptions o;
        o.format = c.format;
        o.formatVersion = c.version;
        o.blockCompression = {1};
        const std::string path = Write("old.orvex", BuildArchive(files, o));
        ArchiveStorageReader* r = NewWithLabel(ArchiveStorageReader, kMemFile, kMemFile);
        LogCapture log;
        ASSERT_EQ(r->Open(FileEntry(path.c_str()), 0, true), 0) << c.name << log.Take();
        EXPECT_EQ(r->GetLayoutKind(), c.kind) << c.name;
        EXPECT_STREQ(r->GetHeader().signature.c_str(), c.signature);
        EXPECT_EQ(r->GetHeader().formatVersion, c.version);
        EXPECT_STREQ(r->GetHeader().playerVersion.c_str(), "5.x.x");
        EXPECT_STREQ(r->GetHeader().engineVersion.c_str(), "7.3.0f1");
        EXPECT_TRUE(r->IsDirectoryRead());
        ASSERT_EQ(r->GetNodes().size(), files.size()) << c.name;
        // Nodes are matched by index, so the reader must keep the packer's order. The node's
        // offset is a position in the decoded stream, which lets Read fetch a file's contents with
        // no file system involved.
        for (size_t i = 0; i < files.size(); ++i)
        {
            const ArchiveNode& n = r->GetNodes()[i];
            EXPECT_STREQ(n.path.c_str(), files[i].path.c_str());
            EXPECT_EQ(n.flags, c.flags[i]) << c.name << " " << n.path.c_str();
            std::vector<uint8_t> got(n.size);
            uint64_t read = 0;
            ASSERT_TRUE(r->Read(n.offset, n.size, got.data(), &read)) << c.name << " " << n.path.c_str();
            EXPECT_EQ(got, files[i].data);
        }
        r->ReleaseFile();
        r->Release();
    }

    // An "OrvexArchive" of empty files has no blocks: it mounts, its files
    // open and read as empty, and the stream itself holds nothing.
    ArchiveWriterOptions o;
    o.format = ArchivePackFormat::kLegacyArchive;
    const std::string path = Write("empty.orvex", BuildArchive({{"a", {}, 4}, {"b", {}, 0}}, o));
    ArchiveStorageReader* r = NewWithLabel(ArchiveStorageReader, kMemFile, kMemFile);
    ASSERT_EQ(r->Open(FileEntry(path.c_str()), 0, true), 0);
    EXPECT_TRUE(r->GetBlocks().empty());
    EXPECT_EQ(r->GetNodes().size(), 2u);
    uint8_t byte;
    uint64_t n = 5;
    EXPECT_FALSE(r->Read(0, 1, &byte, &n));
    r->ReleaseFile();
    r->Release();
    // Used directly and never mounted in the virtual file system, so the entry is handed to its
    // methods one by one.
    ArchiveFileSystem fs(dir.c_str());
    ASSERT_TRUE(fs.MountArchive(path.c_str(), nullptr));
    FileEntry entry((dir + "/a").c_str());
    ASSERT_TRUE(fs.Open(entry, kFileRead, 0));
    // Asking for one byte of an empty file succeeds with a count of 0, unlike the read on the bare
    // stream above, which fails.
    EXPECT_TRUE(fs.Read(entry, 1, &byte, &n));
    EXPECT_EQ(n, 0u);
    fs.Close(entry);
}

// Damage to the older layouts: each is refused at mount with a message.
TEST_F(ArchiveTest, DamagedOlderLayoutsAreRefused)
{
    const std::vector<ArchiveWriterFile> files = FixtureFiles();
    // Small blocks of 40000 bytes and two compression kinds give the damaged copies tables with
    // more than one entry.
    auto build = [&](ArchivePackFormat format, uint32_t version)
    {
        ArchiveWriterOptions o;
        o.format = format;
        o.formatVersion = version;
        o.blockCompression = {2, 1};
        o.blockSize = 40000;
        return BuildArchive(files, o);
    };
    // Takes the archive by value and returns the changed copy, so one good archive can serve many
    // cases. Numbers are written with the highest byte first, as the archive stores them.
    auto setU32 = [](std::vector<uint8_t> v, size_t at, uint32_t x)
    {
        v[at] = uint8_t(x >> 24), v[at + 1] = uint8_t(x >> 16), v[at + 2] = uint8_t(x >> 8), v[at + 3] = uint8_t(x);
        return v;
    };
    const std::vector<uint8_t> web = build(ArchivePackFormat::kLegacyWeb, 3);
    const std::vector<uint8_t> raw = build(ArchivePackFormat::kLegacyRaw, 3);
    const std::vector<uint8_t> old = build(ArchivePackFormat::kLegacyArchive, 5);
    // Field positions: web and raw after a 9-byte signature, version and the
    // two texts (6 + 8 bytes): first word, header size, stream count, pair count.
    const size_t webFields = 9 + 4 + 6 + 8;
    // The signature "OrvexArchive" takes 12 letters and a closing zero, followed by an 8-byte
    // header offset, so the header's version is at 21. The case that damages the offset writes at
    // 13 + 4, the low half of those 8 bytes.
    const size_t oldHeader = 13 + 8; // signature and header offset
    // Changes every second byte from position 64 on and leaves the header fields alone, so the
    // header is accepted and the failure comes from decoding. For this case only the file's name
    // is expected in the message.
    std::vector<uint8_t> webGarbage = web;
    for (size_t i = webFields + 24 + 13; i < webGarbage.size(); i += 2)
        webGarbage[i] ^= 0x6B;
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"web header size beyond the file", setU32(web, webFields + 4, 0x7FFFFFFF), "Unable to read header"},
        {"web header size inside the header", setU32(web, webFields + 4, 8), "Unable to read header"},
        {"web without pairs", setU32(web, webFields + 12, 0), "Unable to read header"},
        {"web more streams than pairs", setU32(web, webFields + 8, 2), "Unable to read header"},
        {"web pair table runs past the end", setU32(web, webFields + 12, 0x00FFFFFF), "Unable to read header"},
        {"web stream that does not decode", webGarbage, "bad-old.orvex"},
        {"raw stream longer than the file", setU32(raw, webFields + 20, 0x00FFFFFF), "truncated or damaged"},
        {"raw directory count", setU32(raw, webFields + 32, 0x7FFFFFFF), "Unable to read header"},
        {"raw truncated", std::vector<uint8_t>(raw.begin(), raw.begin() + 30), "truncated or damaged"},
        {"archive version 4", setU32(old, oldHeader, 4), "Unable to read header"},
        {"archive header offset beyond the file", setU32(old, 13 + 4, 0x7FFFFFFF), "truncated or damaged"},
        {"archive node count", setU32(old, oldHeader + 4 + 14 + 16 + 8 + 4 + 4, 0x7FFFFFFF), "Unable to read header"},
        {"archive truncated in its tables", std::vector<uint8_t>(old.begin(), old.begin() + 80),
         "truncated or damaged"},
    };
    for (const auto& c : cases)
    {
        const std::string path = Write("bad-old.orvex", c.bytes);
        // A new file system for each case, so nothing from an earlier refusal can affect the next
        // mount.
        ArchiveFileSystem fs(dir.c_str());
        LogCapture log;
        EXPECT_FALSE(fs.MountArchive(path.c_str(), nullptr)) << c.name;
        EXPECT_NE(log.Take().find(c.message), std::string::npos) << c.name << ": " << log.Take();
    }
}

// An archive that is not a device file (here a file of the in-memory file
// system) is read through its handler rather than mapped.
TEST_F(ArchiveTest, ArchiveInsideTheMemoryFileSystemIsReadThroughItsHandler)
{
    // The memory file system must be mounted first, or the "mem:" paths below would not reach it.
    // Each archive file system lives inside the loop body and is gone before the unmount at the
    // end.
    FileSystemHandler* memory = GetVirtualFileSystem().GetMemoryFileSystem();
    ASSERT_TRUE(GetVirtualFileSystem().Mount(memory));
    const std::vector<ArchiveWriterFile> files = FixtureFiles();
    for (bool stream : {false, true})
    {
        ArchiveWriterOptions o;
        o.blockCompression = {2, 1, 0};
        o.blockSize = 30000;
        o.streamBlocks = stream;
        const std::vector<uint8_t> bytes = BuildArchive(files, o);
        {
            FileAccessor w;
            // The second round writes the same path again, this time with streamed blocks. The
            // writer is closed before the archive is mounted, so the mount sees the finished file.
            ASSERT_TRUE(w.Open("mem:/packs/data.orvexhub", kFileWrite));
            uint64_t n = 0;
            ASSERT_TRUE(w.Write(bytes.size(), bytes.data(), &n));
            w.Close();
        }
        ArchiveFileSystem fs((dir + "/Data").c_str());
        ASSERT_TRUE(fs.MountArchive("mem:/packs/data.orvexhub", nullptr));
        // Picks level0, whose 150000 bytes cover several blocks of 30000, and sub/res.resource,
        // which starts in the middle of the stream.
        for (size_t i : {size_t(1), size_t(3)})
        {
            FileEntry entry((dir + "/Data/" + files[i].path).c_str());
            ASSERT_TRUE(fs.Open(entry, kFileRead, 0));
            std::vector<uint8_t> got(files[i].data.size());
            uint64_t n = 0;
            EXPECT_TRUE(fs.ReadAt(entry, 0, got.size(), got.data(), &n));
            EXPECT_EQ(got, files[i].data) << files[i].path << " stream " << stream;
            fs.Close(entry);
        }
    }
    EXPECT_TRUE(GetVirtualFileSystem().Unmount(memory));
}

// A reader alternating between two blocks on one thread recycles one cached
// block; stored blocks never enter the pool.
TEST_F(ArchiveTest, BlockPoolReusesAndSkipsStoredBlocks)
{
    const struct
    {
        // The compression id and the number of cached blocks expected after the reads: one for LZ4
        // and LZMA, none for stored data.
        int id;
        size_t pool;
    } cases[] = {{2, 1}, {1, 1}, {0, 0}};
    for (const auto& c : cases)
    {
        ArchiveWriterOptions o;
        o.blockCompression = {c.id};
        o.blockSize = 16384;
        const std::string path = Write("p.orvex", BuildArchive(FixtureFiles(), o));
        ArchiveStorageReader* r = NewWithLabel(ArchiveStorageReader, kMemFile, kMemFile);
        ASSERT_EQ(r->Open(FileEntry(path.c_str()), 0, true), 0);
        uint8_t buffer[16];
        uint64_t n;
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE(r->Read((i % 2) * 40000 + 100, sizeof(buffer), buffer, &n));
        EXPECT_EQ(r->GetCachedBlockCount(), c.pool) << c.id;
        r->ReleaseFile();
        // The reader object is still alive here, as only its file has been released; Release()
        // comes after this check.
        EXPECT_EQ(r->GetCachedBlockCount(), 0u) << "the pool empties when the file closes";
        r->Release();
    }
}

// Four threads read level0 through one shared file system and must all get the right bytes. Each
// thread opens its own entry, so what they share is the archive's reader and its cached blocks.
TEST_F(ArchiveTest, ThreadsReadTheSameBlocksAtOnce)
{
    const std::vector<ArchiveWriterFile> files = FixtureFiles();
    for (bool stream : {false, true})
    {
        ArchiveWriterOptions o;
        // LZ4 blocks are never streamed; stored ones may be.
        o.blockCompression = stream ? std::vector<int>{1, 0} : std::vector<int>{2, 1};
        o.blockSize = 8192;
        o.streamBlocks = stream;
        const std::string path = Write("t.orvex", BuildArchive(files, o));
        ArchiveFileSystem fs(dir.c_str());
        // The prefix is put before the archive's names, which is why the threads open
        // "pre/level0".
        ASSERT_TRUE(fs.MountArchive(path.c_str(), "pre/"));
        std::vector<std::thread> threads;
        // One slot per thread. Each thread writes only its own, and the slots are read after the
        // joins, so no lock is needed.
        std::vector<int> failures(4, 0);
        for (int t = 0; t < 4; ++t)
        {
            threads.emplace_back(
                [&, t]
                {
                    for (int round = 0; round < 3; ++round)
                    {
                        FileEntry entry((dir + "/pre/level0").c_str());
                        if (!fs.Open(entry, kFileRead, 0))
                        {
                            ++failures[t];
                            continue;
                        }
                        // Uneven chunks: some cover whole blocks (decoded straight
                        // into the buffer), most share cached blocks with the
                        // other threads.
                        std::vector<uint8_t> got(files[1].data.size());
                        uint64_t at = 0, n = 0;
                        for (int i = 0; at < got.size(); ++i)
                        {
                            // Thread 0 reads 20000, 5000, 5000 and then repeats; the others start
                            // at another point of that cycle, except thread 3, which matches
                            // thread 0. The first 20000 bytes cover stream positions 3000 to 23000
                            // and so contain the whole block from 8192 to 16384, while a chunk of
                            // 5000 can never hold a full 8192-byte block.
                            const uint64_t want = std::min<uint64_t>(got.size() - at, (i + t) % 3 == 0 ? 20000 : 5000);
                            // A failed or short read just leaves the loop. The rest of the buffer
                            // is still zero, so the comparison below fails and the round is
                            // counted once.
                            if (!fs.ReadAt(entry, at, want, got.data() + at, &n) || n != want)
                                break;
                            at += n;
                        }
                        if (got != files[1].data)
                            ++failures[t];
                        fs.Close(entry);
                    }
                });
        }
        for (std::thread& th : threads)
            th.join();
        EXPECT_EQ(failures, std::vector<int>(4, 0)) << "stream " << stream;
    }
}

// Two archives share one root. Both have a level0, of 150000 and 100 bytes, so the size alone
// shows which of them answered.
TEST_F(ArchiveTest, LaterArchiveWinsAndEnumerateWalksTheTree)
{
    std::vector<ArchiveWriterFile> first = FixtureFiles();
    std::vector<ArchiveWriterFile> second = {{"level0", Content(100, 9), 4}, {"extra", Content(5, 8), 0}};
    const std::string a = Write("a.orvex", BuildArchive(first, ArchiveWriterOptions()));
    const std::string b = Write("b.orvex", BuildArchive(second, ArchiveWriterOptions()));
    MountedArchiveHandler handler(dir + "/Data");
    ArchiveFileSystem* fs = handler.fs;
    ASSERT_TRUE(fs->MountArchive(a.c_str(), nullptr));
    ASSERT_TRUE(fs->MountArchive(b.c_str(), nullptr));
    handler.Mount();
    EXPECT_EQ(ReadAll((dir + "/Data/level0").c_str()), second[0].data);
    // A file that only the first archive has stays reachable after the second mount.
    EXPECT_EQ(ReadAll((dir + "/Data/sub/res.resource").c_str()), first[3].data);

    const struct
    {
        const char* path;
        bool recursive;
        std::vector<std::string> names;
    } cases[] = {
        {"/Data", false, {"empty", "extra", "globalgamemanagers", "level0", "sub"}},
        {"/Data/sub", false, {"sub/res.resource"}},
        {"/Data/sub/", true, {"sub/deep/a.txt", "sub/res.resource"}},
    };
    for (const auto& c : cases)
    {
        dynamic_array<DirectoryEntry> items;
        ASSERT_TRUE(GetVirtualFileSystem().Enumerate((dir + c.path).c_str(), items, c.recursive, 0));
        std::vector<std::string> names;
        for (const DirectoryEntry& e : items)
        {
            const std::string full = e.path;
            ASSERT_EQ(full.rfind(dir + "/", 0), 0u) << full;
            names.push_back(full.substr(dir.size() + 1));
        }
        EXPECT_EQ(names, c.names) << c.path;
    }
    dynamic_array<DirectoryEntry> none;
    // A folder that does not exist makes Enumerate return false, not true with an empty list.
    EXPECT_FALSE(GetVirtualFileSystem().Enumerate((dir + "/Data/missing").c_str(), none, false, 0));
    {
        // Closing an entry that was never opened is reported as a failure.
        FileEntry closed((dir + "/Data/level0").c_str());
        EXPECT_FALSE(fs->Close(closed));
    }
}

TEST_F(ArchiveTest, PlayerDataArchiveSitsInFrontOfLocalFiles)
{
    InstallArchiveFileSystemFactory();
    const std::string data = dir + "/Data";
    // Must exist before the writes below, which place files inside it.
    ASSERT_EQ(system(("mkdir -p '" + data + "'").c_str()), 0);
    Write("Data/local.txt", {'h', 'i'});
    // Differs from the archive's level0 in content and length, so a read that falls through to the
    // local file is noticed.
    Write("Data/level0", {'o', 'l', 'd'});
    const std::vector<ArchiveWriterFile> files = FixtureFiles();
    const std::string archive = Write("Data/data.orvexhub", BuildArchive(files, ArchiveWriterOptions()));
    ASSERT_TRUE(GetVirtualFileSystem().MountPlayerDataArchive(data.c_str(), archive.c_str()));
    // The archive's level0 shadows the local one; files it lacks are local.
    EXPECT_EQ(ReadAll((data + "/level0").c_str()), files[1].data);
    EXPECT_EQ(ReadAll((data + "/local.txt").c_str()), (std::vector<uint8_t>{'h', 'i'}));
    FileAccessor w;
    // Here a write open succeeds on a name the archive also holds, while a plain mounted archive
    // refuses it.
    ASSERT_TRUE(w.Open((data + "/level0").c_str(), kFileWrite)) << "writes go to the local file system";
    w.Close();
}

// Damaged archives are refused with a message and never read out of bounds.
TEST_F(ArchiveTest, DamagedArchivesAreRefused)
{
    // The block and node tables are left uncompressed in this archive, so single fields can be
    // changed in place. The packed version is used where the compressed table itself is to be
    // damaged.
    ArchiveWriterOptions plain;
    plain.blocksInfoCompression = 0;
    ArchiveWriterOptions packed;
    packed.blocksInfoCompression = 2;
    const std::vector<uint8_t> good = BuildArchive(FixtureFiles(), plain);
    const std::vector<uint8_t> goodPacked = BuildArchive(FixtureFiles(), packed);
    const ArchiveLayout l = DescribeArchive(good, plain);
    const ArchiveLayout lp = DescribeArchive(goodPacked, packed);
    auto setU32 = [](std::vector<uint8_t>& v, size_t at, uint32_t x)
    { v[at] = uint8_t(x >> 24), v[at + 1] = uint8_t(x >> 16), v[at + 2] = uint8_t(x >> 8), v[at + 3] = uint8_t(x); };
    // Sixteen bytes come before the block count. Each block entry then takes 10 bytes and the node
    // count follows the last one, so with two blocks it is at 16 + 4 + 20 = 40 from the start of
    // the table.
    const size_t blockCountAt = l.blocksInfoOffset + 16;
    const size_t firstBlockAt = blockCountAt + 4;
    const uint32_t blockCount = uint32_t(good[blockCountAt]) << 24 | uint32_t(good[blockCountAt + 1]) << 16 |
                                uint32_t(good[blockCountAt + 2]) << 8 | good[blockCountAt + 3];
    // Guards the arithmetic: the positions below are only meaningful if the count was read from
    // the right place and the archive has several blocks.
    ASSERT_GE(blockCount, 2u);
    const size_t nodeCountAt = firstBlockAt + blockCount * 10;
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    std::vector<Case> cases;
    auto add = [&](const char* name, std::vector<uint8_t> bytes, const char* message) {
        cases.push_back({name, std::move(bytes), message});
    };
    {
        auto v = good;
        v[0] = 'X';
        add("signature", v, "Unable to read header from archive file");
    }
    {
        auto v = good;
        // The version follows the 8-byte signature. The current format is packed as version 6, so
        // 7 is one too high.
        setU32(v, 8, 7);
        add("version 7", v, "Unable to read header from archive file");
    }
    {
        auto v = good;
        // Sets the unpacked size of the table to 1, less than its stored size, which cannot be
        // true of an uncompressed table.
        setU32(v, l.headerSize - 8, 1);
        add("uncompressed info smaller", v, "Unable to read header from archive file");
    }
    add("truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 30), "truncated or damaged");
    // One missing byte at the very end is enough: the mount has to compare the sizes in the table
    // with the file's length, without reading the blocks.
    add("truncated data", std::vector<uint8_t>(good.begin(), good.end() - 1), "truncated or damaged");
    {
        auto v = goodPacked;
        for (size_t i = lp.blocksInfoOffset; i < lp.blocksInfoOffset + lp.blocksInfoSize; ++i)
            v[i] ^= 0x5A;
        add("blocks info garbage", v, "truncated or damaged");
    }
    {
        auto v = good;
        setU32(v, blockCountAt, 0x7FFFFFFF);
        add("block count", v, "Unable to read header from archive file");
    }
    {
        auto v = good;
        // The last byte of the first 10-byte entry holds the compression kind, and 9 must appear
        // in the message.
        v[firstBlockAt + 9] = 9;
        add("block compression 9", v, "Decompressing this format (9) is not supported on this platform.");
    }
    {
        auto v = good;
        setU32(v, firstBlockAt, 0xFFFFFF00u);
        add("block size beyond ratio", v, "Unable to read header from archive file");
    }
    {
        auto v = good;
        setU32(v, nodeCountAt, 100000);
        add("node count", v, "Unable to read header from archive file");
    }
    {
        auto v = good;
        // The offset starts right after the 4-byte count with its highest byte first, so this one
        // byte makes it enormous.
        v[nodeCountAt + 4] = 0x40; // first node's offset far beyond the stream
        add("node offset", v, "Unable to read header from archive file");
    }
    {
        auto v = good;
        // The last path's NUL removed: its text runs into the end of the info.
        v[l.blocksInfoOffset + l.blocksInfoSize - 1] = 'x';
        add("node path", v, "Unable to read header from archive file");
    }
    for (const Case& c : cases)
    {
        const std::string path = Write("bad.orvex", c.bytes);
        ArchiveFileSystem fs(dir.c_str());
        LogCapture log;
        EXPECT_FALSE(fs.MountArchive(path.c_str(), nullptr)) << c.name;
        EXPECT_NE(log.Take().find(c.message), std::string::npos) << c.name << ": " << log.Take();
        // A refused archive must leave nothing behind: not even the undamaged level0 entry may be
        // visible afterwards.
        FileEntry entry((dir + "/level0").c_str());
        EXPECT_FALSE(fs.Exists(entry)) << c.name;
    }
}

// Block data that lies passes the mount but fails the read, and the next read
// tries again rather than serving a half-decoded block.
TEST_F(ArchiveTest, DamagedBlockDataFailsTheRead)
{
    // Only the two compressed kinds are tried, as stored blocks have no decoding step that could
    // fail.
    for (int id : {1, 2})
    {
        ArchiveWriterOptions o;
        o.blockCompression = {id};
        // One block of 1048576 bytes holds the whole 193010-byte stream, so the read at the start
        // of level0 cannot miss the damage.
        o.blockSize = 1 << 20;
        o.blocksInfoCompression = 0;
        std::vector<uint8_t> bytes = BuildArchive(FixtureFiles(), o);
        const ArchiveLayout l = DescribeArchive(bytes, o);
        // Starts after the block table, and the length of the file does not change, so the checks
        // made at mount still pass. Changing every third byte leaves no long stretch of the block
        // intact.
        for (size_t i = l.dataOffset + 5; i < bytes.size(); i += 3)
            bytes[i] ^= 0xA5;
        const std::string path = Write("blocks.orvex", bytes);
        ArchiveFileSystem fs(dir.c_str());
        ASSERT_TRUE(fs.MountArchive(path.c_str(), nullptr));
        FileEntry entry((dir + "/level0").c_str());
        ASSERT_TRUE(fs.Open(entry, kFileRead, 0));
        std::vector<uint8_t> got(1000);
        uint64_t n = 0;
        for (int attempt = 0; attempt < 2; ++attempt)
            EXPECT_FALSE(fs.ReadAt(entry, 0, got.size(), got.data(), &n)) << id;
        fs.Close(entry);
    }
}
} // namespace
