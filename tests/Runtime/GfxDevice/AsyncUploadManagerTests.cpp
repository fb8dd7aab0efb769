/*
 * Drives an AsyncUploadManager through real file reads and checks which bytes reach the upload
 * step, in which order and from how much staging memory. The fixture installs a 2D upload hook
 * that records into g_Uploads, so no graphics API is needed to see the result. A test writes a
 * file into a temporary directory, queues requests against it, then alternates Update with
 * WaitForOldestRead until the requests report done. Array tests count calls on a device subclass
 * instead, and the conversion test adds job workers and a pair of conversion hooks. Hooks, the
 * read manager, the file system and the graphics caps are process-wide, so they are set up and put
 * back around the tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/log/Console.h"
#include "engine/files/AsyncReadManager.h"
#include "engine/files/VirtualFileSystem.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace
{
struct Upload
{
    int32_t id;
    std::string bytes;
    // Staging bytes taken for the whole request, not the payload size: a 5-byte request shows 8
    // here, and a converted 16-byte one shows 48.
    uint32_t allocated;
};
// Filled in upload order, so an index here can be compared with the position in the queue. SetUp
// empties it, which lets tests check absolute sizes.
std::vector<Upload> g_Uploads;

bool RecordUpload2D(GfxDevice&, const AsyncUploadRequest& request, const uint8_t* data, uint64_t size, TextureID id)
{
    // The bytes are copied into a string because the staging memory behind data can be freed by a
    // later update, while the tests compare afterwards.
    g_Uploads.push_back(
        {id.m_ID, std::string(reinterpret_cast<const char*>(data), size_t(size)), request.allocatedStaging});
    return true;
}

// The out pointer is the string given to SetConsolePrintHook. Text is appended by length, so
// pieces of one message join up and no terminator is relied on.
void CaptureConsole(void* out, const char* text, size_t length)
{
    static_cast<std::string*>(out)->append(text, length);
}

// Bytes whose value tells their position, so a read from the wrong offset shows.
std::string PatternBytes(size_t size)
{
    // The i / 251 term breaks the 256-byte period that i * 7 alone would have: byte 0 is 0, while
    // byte 256 is (1792 + 1) & 0xFF = 1.
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

class AsyncUploadManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Uploads.clear();
        AsyncUploadTextureHooks hooks;
        hooks.upload2D = &RecordUpload2D;
        SetAsyncUploadTextureHooks(hooks);
        // The file system comes up before the read manager, and TearDown takes them down in
        // reverse. Managers that are locals of a test body are already gone by then.
        CreateVirtualFileSystem();
        if (!AsyncReadManagerExists())
            CreateAsyncReadManager();
    }
    void TearDown() override
    {
        SetAsyncUploadTextureHooks(AsyncUploadTextureHooks());
        DestroyAsyncReadManager();
        DestroyVirtualFileSystem();
    }

    // IsRequestDone takes the request together with the counter QueueRequest returned for it, so
    // the two are kept as a pair.
    struct Ticket
    {
        AsyncUploadRequest* request;
        int32_t counter;
    };

    // A 2D request for `size` bytes of the file at `offset`.
    Ticket Queue(AsyncUploadManager& manager, int32_t id, const std::string& file, uint64_t offset, uint64_t size)
    {
        // Queueing does not start the read; Update does. Tests rely on this when they change the
        // name, flags or packedDescription of a returned request, which must happen before the
        // next Update.
        AsyncUploadRequest* request = manager.NewRequest();
        request->textureID.m_ID = id;
        request->imageSize = size;
        request->imageCount = 1;
        request->width = 1;
        request->height = 1;
        // The texture dimension sits from bit 8 upwards. Tests that need another dimension replace
        // the whole word, keeping the low 1.
        request->packedDescription = 1u | (uint32_t(kTexDim2D) << 8);
        request->path = (dir.path + "/" + file).c_str();
        request->fileOffset = offset;
        return {request, manager.QueueRequest(request)};
    }

    // Runs updates with a wide slice until every ticket finished.
    bool Drain(AsyncUploadManager& manager, const std::vector<Ticket>& tickets, int stagingMB = 1)
    {
        // The bound turns a request that never finishes into a false result instead of a hang.
        // Doneness is tested before updating, so tickets that are already finished cause no
        // further Update.
        for (int round = 0; round < 1000; ++round)
        {
            bool done = true;
            for (const Ticket& t : tickets)
                done = done && manager.IsRequestDone(t.request, t.counter);
            if (done)
                return true;
            manager.Update(device, 10000, stagingMB, TextureID());
            // Blocking on the oldest read keeps the rounds from being used up while the disk is
            // still working.
            manager.WaitForOldestRead();
        }
        return false;
    }

    TempDir dir;
    GfxDevice device;
};

TEST_F(AsyncUploadManagerTest, UploadsTheFileBytesOfEachRequestInQueueOrder)
{
    const std::string file = PatternBytes(4096);
    dir.write("tex.res", file);
    AsyncUploadManager manager;
    struct Case
    {
        int32_t id;
        uint64_t offset, size;
        // For example, 5 bytes take 8 and 1 byte takes 4, while 64 and 96 are multiples already.
        uint32_t allocated; // rounded up to a multiple of 4
    } cases[] = {{11, 0, 5, 8}, {12, 100, 64, 64}, {13, 4000, 96, 96}, {14, 7, 1, 4}};
    std::vector<Ticket> tickets;
    for (const Case& c : cases)
        tickets.push_back(Queue(manager, c.id, "tex.res", c.offset, c.size));
    ASSERT_TRUE(Drain(manager, tickets));
    ASSERT_EQ(g_Uploads.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(g_Uploads[i].id, cases[i].id);
        EXPECT_EQ(g_Uploads[i].bytes, file.substr(size_t(cases[i].offset), size_t(cases[i].size)));
        EXPECT_EQ(g_Uploads[i].allocated, cases[i].allocated);
    }
    // Idle again: the next update frees the staging memory; a new request makes it again.
    manager.Update(device, 10000, 1, TextureID());
    EXPECT_EQ(manager.GetStagingSize(), 0u);
    Ticket again = Queue(manager, 15, "tex.res", 0, 16);
    // A zero time slice still creates the ring and leaves the request pending, so the size can be
    // checked before Drain uploads it.
    manager.Update(device, 0, 1, TextureID());
    EXPECT_EQ(manager.GetStagingSize(), 1u << 20);
    ASSERT_TRUE(Drain(manager, {again}));
    EXPECT_EQ(g_Uploads.back().id, 15);
}

TEST_F(AsyncUploadManagerTest, ZeroTimeSliceReadsButUploadsNothing)
{
    dir.write("tex.res", PatternBytes(256));
    AsyncUploadManager manager;
    Ticket t = Queue(manager, 21, "tex.res", 0, 32);
    // Several rounds show that a finished read is neither uploaded without time nor issued again:
    // the read count stays at 1.
    for (int round = 0; round < 5; ++round)
    {
        manager.Update(device, 0, 1, TextureID());
        manager.WaitForOldestRead();
    }
    EXPECT_EQ(manager.GetReadsStarted(), 1u);
    EXPECT_TRUE(g_Uploads.empty());
    EXPECT_FALSE(manager.IsRequestDone(t.request, t.counter));
    manager.Update(device, 10000, 1, TextureID());
    EXPECT_TRUE(manager.IsRequestDone(t.request, t.counter));
    ASSERT_EQ(g_Uploads.size(), 1u);
}

TEST_F(AsyncUploadManagerTest, RequestLargerThanTheRingStallsUntilTheRingGrows)
{
    const uint64_t size = 6u << 20;
    const std::string file = PatternBytes(size_t(size));
    dir.write("big.res", file);
    AsyncUploadManager manager;
    Ticket t = Queue(manager, 31, "big.res", 0, size);
    // The first update makes a 4 MB ring, in which 6 MB cannot fit, so no read starts. The second
    // grows the ring to a size of 6 MB within a capacity of 8 MB and starts the read.
    manager.Update(device, 10000, 4, TextureID());
    EXPECT_EQ(manager.GetStagingSize(), 4u << 20);
    EXPECT_EQ(manager.GetReadsStarted(), 0u);
    manager.Update(device, 10000, 4, TextureID());
    EXPECT_EQ(manager.GetStagingSize(), 6u << 20);
    EXPECT_EQ(manager.GetStagingCapacity(), 8u << 20);
    EXPECT_EQ(manager.GetReadsStarted(), 1u);
    ASSERT_TRUE(Drain(manager, {t}, 4));
    ASSERT_EQ(g_Uploads.size(), 1u);
    // Compared inside EXPECT_TRUE so that a mismatch does not print two 6 MB strings.
    EXPECT_TRUE(g_Uploads[0].bytes == file);
}

TEST_F(AsyncUploadManagerTest, ThirtyThreeRequestsStartThirtyTwoReads)
{
    dir.write("tex.res", PatternBytes(33 * 8));
    AsyncUploadManager manager;
    std::vector<Ticket> tickets;
    // All 33 requests need just 264 bytes of staging, so the limit met here is the number of
    // reads, not the 1 MB ring.
    for (int i = 0; i < 33; ++i)
        tickets.push_back(Queue(manager, 100 + i, "tex.res", uint64_t(i) * 8, 8));
    manager.Update(device, 0, 1, TextureID());
    EXPECT_EQ(manager.GetReadsStarted(), 32u);
    ASSERT_TRUE(Drain(manager, tickets));
    ASSERT_EQ(g_Uploads.size(), 33u);
    EXPECT_EQ(g_Uploads[32].id, 132);
    // The last request reads at offset 256, where the pattern starts with 1 rather than 0, so data
    // from the first request's slot would not match.
    EXPECT_EQ(g_Uploads[32].bytes, PatternBytes(33 * 8).substr(32 * 8, 8));
}

TEST_F(AsyncUploadManagerTest, WaitingForATextureUploadsUpToItAndStops)
{
    dir.write("tex.res", PatternBytes(64));
    // The shared manager is used because the device's wait call is given no manager.
    AsyncUploadManager& manager = GetAsyncUploadManager();
    Ticket a = Queue(manager, 41, "tex.res", 0, 8);
    Ticket b = Queue(manager, 42, "tex.res", 8, 8);
    Ticket c = Queue(manager, 43, "tex.res", 16, 8);
    // No Update has run yet, so the wait itself has to get the reads going. It finishes a because
    // a is ahead of b in the queue, and leaves c pending.
    device.UploadTextureAsyncWait(b.request->textureID, b.request, b.counter, 1);
    EXPECT_TRUE(manager.IsRequestDone(a.request, a.counter));
    EXPECT_TRUE(manager.IsRequestDone(b.request, b.counter));
    EXPECT_FALSE(manager.IsRequestDone(c.request, c.counter));
    ASSERT_EQ(g_Uploads.size(), 2u);
    EXPECT_EQ(g_Uploads[1].id, 42);
    ASSERT_TRUE(Drain(manager, {c}));
    EXPECT_EQ(g_Uploads.back().id, 43);
    // The shared manager outlives the test body unless destroyed here, and TearDown is about to
    // destroy the read manager.
    DestroyAsyncUploadManager();
}

TEST_F(AsyncUploadManagerTest, FailedReadsAndFailedUploadsFinishTheRequest)
{
    dir.write("tex.res", PatternBytes(64));
    AsyncUploadManager manager;
    std::string console;
    SetConsolePrintHook(&CaptureConsole, &console);
    LogCapture log;
    Ticket missing = Queue(manager, 51, "absent.res", 0, 8);
    missing.request->name = "hero";
    Ticket cube = Queue(manager, 52, "tex.res", 0, 8); // no cube hook installed: the upload fails
    cube.request->packedDescription = 1u | (uint32_t(kTexDimCUBE) << 8);
    // A claimed size no staging ring can hold is refused instead of waiting forever.
    Ticket huge = Queue(manager, 53, "tex.res", 0, 3ull << 30);
    // A valid request at the end shows that the three failures ahead of it do not block the queue.
    Ticket after = Queue(manager, 54, "tex.res", 8, 8);
    const bool drained = Drain(manager, {missing, cube, huge, after});
    // The hook points at a local string, so it is removed before the first ASSERT, which could
    // leave the function. That is why Drain's result is stored first.
    SetConsolePrintHook(nullptr);
    ASSERT_TRUE(drained);
    ASSERT_EQ(g_Uploads.size(), 1u);
    EXPECT_EQ(g_Uploads[0].id, 54);
    EXPECT_NE(console.find("async texture load: failed to load hero from " + dir.path + "/absent.res\n"),
              std::string::npos)
        << console;
    // The cube and the huge request; the missing file is the read's own message.
    EXPECT_EQ(std::count(log.messages.begin(), log.messages.end(), "AsyncResourceUpload failed."), 2) << log.Take();
}

TEST_F(AsyncUploadManagerTest, ArraysUploadOnlyWhereTheDeviceHasTheirKind)
{
    // A cube array needs the cube-array capability, a 2D array the array
    // one; unsupported, the request finishes without an upload or a message.
    struct CountingDevice : GfxDevice
    {
        void UploadTexture2DArray(TextureID, const uint8_t*, size_t, int, int, int, GraphicsFormat, int,
                                  uint32_t) override
        {
            ++arrays;
        }
        void UploadTextureCubeArray(TextureID, const uint8_t*, size_t, int, int, GraphicsFormat, int, uint32_t) override
        {
            ++cubeArrays;
        }
        int arrays = 0, cubeArrays = 0;
    };
    struct Case
    {
        const char* name;
        bool arrays, cubeArrays;
        // The last two rows prove that the capabilities are checked separately: having one kind
        // does not enable the other.
        int expectArrays, expectCubeArrays;
    } cases[] = {
        {"both kinds", true, true, 1, 1},
        {"2D arrays only", true, false, 1, 0},
        {"cube arrays only", false, true, 0, 1},
    };
    dir.write("tex.res", PatternBytes(96));
    GraphicsCaps& caps = GetGfxCaps();
    // The caps are a global object held by reference, so a full copy is kept and written back
    // after the last case.
    const GraphicsCaps saved = caps;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        caps.has2DArrayTextures = c.arrays;
        caps.hasCubeArrayTextures = c.cubeArrays;
        CountingDevice counting;
        AsyncUploadManager manager;
        LogCapture log;
        Ticket array = Queue(manager, 61, "tex.res", 0, 24);
        array.request->packedDescription = 1u | (uint32_t(kTexDim2DArray) << 8);
        array.request->imageCount = 2;
        Ticket cubes = Queue(manager, 62, "tex.res", 0, 12);
        cubes.request->packedDescription = 1u | (uint32_t(kTexDimCubeArray) << 8);
        cubes.request->imageCount = 6;
        bool done = false;
        // Drain passes the fixture's device to Update, so the loop is repeated here with the
        // counting one.
        for (int round = 0; round < 1000 && !done; ++round)
        {
            manager.Update(counting, 10000, 1, TextureID());
            manager.WaitForOldestRead();
            done = manager.IsRequestDone(array.request, array.counter) &&
                   manager.IsRequestDone(cubes.request, cubes.counter);
        }
        ASSERT_TRUE(done);
        EXPECT_EQ(counting.arrays, c.expectArrays);
        EXPECT_EQ(counting.cubeArrays, c.expectCubeArrays);
        EXPECT_TRUE(log.messages.empty()) << log.Take();
    }
    caps = saved;
}

// A conversion that inverts every byte. Off the test's thread it is held until
// the test lets it finish; on the test's thread holding it would never end.
std::atomic<bool> g_ReleaseConversion{false};
std::atomic<std::thread::id> g_TestThread, g_ConversionThread;
// The converted output is as large as the input, so a 16-byte request gets regions of 16 bytes.
uint64_t OneImageRegion(const AsyncUploadRequest& request)
{
    return request.imageSize;
}
// Writes the inverted bytes to the first converted region and leaves the source intact, so 0x07
// becomes 0xF8. When it runs on the test's thread it skips the wait, and the thread comparison at
// the end of the test reports that instead of a deadlock.
void InvertBytes(AsyncUploadRequest& request)
{
    g_ConversionThread = std::this_thread::get_id();
    if (g_ConversionThread.load() != g_TestThread.load())
        while (!g_ReleaseConversion.load())
            std::this_thread::yield();
    for (uint64_t i = 0; i < request.imageSize; ++i)
        request.convertedImages[0][i] = uint8_t(~request.stagingData[i]);
    request.convertedSize = request.imageSize;
}

TEST_F(AsyncUploadManagerTest, ConversionsRunOnAJobWorkerAndLaterRequestsWaitForThem)
{
    const std::string file = PatternBytes(64);
    dir.write("tex.res", file);
    InitializeJobSystem(2);
    AsyncUploadTextureHooks hooks;
    hooks.upload2D = &RecordUpload2D;
    hooks.convertedRegionBytes = &OneImageRegion;
    hooks.convert = &InvertBytes;
    SetAsyncUploadTextureHooks(hooks);
    g_TestThread = std::this_thread::get_id();
    // A default id stands for no thread, so the later check against it proves that the conversion
    // ran at all.
    g_ConversionThread = std::thread::id();
    g_ReleaseConversion = false;
    {
        AsyncUploadManager manager;
        Ticket converted = Queue(manager, 61, "tex.res", 0, 16);
        converted.request->flags |= kAsyncUploadConvert;
        Ticket plain = Queue(manager, 62, "tex.res", 16, 16);
        manager.Update(device, 10000, 1, TextureID()); // the reads start
        manager.WaitForOldestRead();
        // The first read is in: its conversion starts and holds the queue.
        manager.Update(device, 10000, 1, TextureID());
        EXPECT_TRUE(g_Uploads.empty()) << "nothing leaves before the conversion ahead of it";
        EXPECT_FALSE(manager.IsRequestDone(converted.request, converted.counter));
        EXPECT_FALSE(manager.IsRequestDone(plain.request, plain.counter));
        // Released only after the three checks above, which makes them independent of how fast the
        // worker is.
        g_ReleaseConversion = true;
        bool done = false;
        for (int round = 0; round < 1000000 && !done; ++round)
        {
            manager.Update(device, 10000, 1, TextureID());
            manager.WaitForOldestRead();
            done = manager.IsRequestDone(converted.request, converted.counter) &&
                   manager.IsRequestDone(plain.request, plain.counter);
            // Gives the worker a chance to run, as the conversion finishes on another thread than
            // this loop.
            std::this_thread::yield();
        }
        // An EXPECT rather than an ASSERT, so that a failure still reaches ShutdownJobSystem.
        EXPECT_TRUE(done);
    }
    ShutdownJobSystem();
    EXPECT_NE(g_ConversionThread.load(), std::thread::id());
    EXPECT_NE(g_ConversionThread.load(), g_TestThread.load()) << "converted on a job worker";
    ASSERT_EQ(g_Uploads.size(), 2u);
    EXPECT_EQ(g_Uploads[0].id, 61);
    std::string inverted = file.substr(0, 16);
    for (char& c : inverted)
        c = char(~c);
    EXPECT_EQ(g_Uploads[0].bytes, inverted);
    // 16 file bytes plus 2 regions of 16 make 48, although the conversion fills just the first
    // region.
    EXPECT_EQ(g_Uploads[0].allocated, 48u) << "the file bytes and two converted regions";
    EXPECT_EQ(g_Uploads[1].id, 62);
    EXPECT_EQ(g_Uploads[1].bytes, file.substr(16, 16));
}
} // namespace
