#include "engine/core/threads/ThreadedStreamBuffer.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
// Deterministic content for record i.
uint8_t Byte(uint32_t record, uint32_t offset)
{
    return static_cast<uint8_t>(record * 31 + offset * 7);
}

struct WaitFlag
{
    std::atomic<int> sleeps{0};
    static void Hook(void* self, int waiting)
    {
        if (waiting)
            static_cast<WaitFlag*>(self)->sleeps.fetch_add(1);
    }
};
} // namespace

TEST(ThreadedStreamBuffer, ItemPlacement)
{
    // (size, alignment) -> write position after the item, from a fresh stream.
    struct Case
    {
        uint32_t size, alignment, endAfter;
    };
    const Case cases[] = {
        {4, 4, 4}, {8, 8, 16}, {1, 4, 20}, {3, 1, 24}, {16, 16, 48}, {2, 8, 52}, {4, 16, 68},
    };
    ThreadedStreamBuffer stream;
    stream.Create(ThreadedStreamBuffer::kModeRing, 256);
    for (const Case& c : cases)
    {
        ASSERT_NE(stream.GetWriteDataPointer(c.size, c.alignment), nullptr);
        EXPECT_EQ(stream.GetWritePosition(), c.endAfter) << c.size << "/" << c.alignment;
    }
    EXPECT_EQ(stream.GetHalfCapacity(), 128u);
    EXPECT_EQ(stream.GetCurrentSize(), 256u);
    // An item larger than the ring can never fit: refused, not waited for.
    EXPECT_EQ(stream.GetWriteDataPointer(300, 4), nullptr);
}

TEST(ThreadedStreamBuffer, RingWrapsAcrossTwoThreads)
{
    // A 256-byte ring carries far more than its size: single values, 8-aligned
    // values, inline blocks, and streamed blocks larger than the ring.
    constexpr uint32_t kRecords = 3000;
    ThreadedStreamBuffer stream;
    stream.Create(ThreadedStreamBuffer::kModeRing, 256);
    std::thread writer(
        [&]
        {
            std::vector<uint8_t> big(1000);
            for (uint32_t i = 0; i < kRecords; ++i)
            {
                stream.WriteValueType<uint32_t>(i);
                if (i % 3 == 0)
                    stream.WriteValueType<uint64_t>(uint64_t(i) * 0x100000001ull);
                uint32_t inlineSize = i % 41;
                uint8_t* p = static_cast<uint8_t*>(stream.GetWriteDataPointer(inlineSize, 4));
                for (uint32_t k = 0; k < inlineSize; ++k)
                    p[k] = Byte(i, k);
                if (i % 97 == 0)
                {
                    for (uint32_t k = 0; k < big.size(); ++k)
                        big[k] = Byte(i + 1, k);
                    stream.WriteStreamingData(big.data(), static_cast<uint32_t>(big.size()), 8, 64);
                }
                stream.WriteSubmitData();
            }
        });
    int errors = 0;
    std::vector<uint8_t> big(1000);
    for (uint32_t i = 0; i < kRecords; ++i)
    {
        errors += stream.ReadValueType<uint32_t>() != i;
        if (i % 3 == 0)
            errors += stream.ReadValueType<uint64_t>() != uint64_t(i) * 0x100000001ull;
        uint32_t inlineSize = i % 41;
        const uint8_t* p = static_cast<const uint8_t*>(stream.GetReadDataPointer(inlineSize, 4));
        for (uint32_t k = 0; k < inlineSize; ++k)
            errors += p[k] != Byte(i, k);
        stream.ReadReleaseData();
        if (i % 97 == 0)
        {
            std::memset(big.data(), 0, big.size());
            stream.ReadStreamingData(big.data(), static_cast<uint32_t>(big.size()), 8, 64);
            for (uint32_t k = 0; k < big.size(); ++k)
                errors += big[k] != Byte(i + 1, k);
        }
        if (errors)
            break;
    }
    writer.join();
    EXPECT_EQ(errors, 0);
}

TEST(ThreadedStreamBuffer, SleepingReaderIsWokenByThePublish)
{
    ThreadedStreamBuffer stream;
    stream.Create(ThreadedStreamBuffer::kModeRing, 128);
    WaitFlag readerSleeps;
    stream.SetReaderWaitHook(&WaitFlag::Hook, &readerSleeps);
    // The writer only writes once the reader has gone to sleep, so the value can
    // only arrive through the wake-up.
    std::thread writer(
        [&]
        {
            while (readerSleeps.sleeps.load() == 0)
                std::this_thread::yield();
            stream.WriteValueType<uint32_t>(0xC0FFEEu);
            stream.WriteSubmitData();
        });
    EXPECT_EQ(stream.ReadValueType<uint32_t>(), 0xC0FFEEu);
    writer.join();
    EXPECT_GE(readerSleeps.sleeps.load(), 1);
}

TEST(ThreadedStreamBuffer, SleepingWriterIsWokenByTheRelease)
{
    ThreadedStreamBuffer stream;
    stream.Create(ThreadedStreamBuffer::kModeRing, 64);
    WaitFlag writerSleeps;
    stream.SetWriterWaitHook(&WaitFlag::Hook, &writerSleeps);
    std::thread writer(
        [&]
        {
            // 16 values fill the ring; the 17th needs the reader to hand space back.
            for (uint32_t i = 0; i < 17; ++i)
                stream.WriteValueType<uint32_t>(i);
            stream.WriteSubmitData();
        });
    while (writerSleeps.sleeps.load() == 0)
        std::this_thread::yield();
    int errors = 0;
    for (uint32_t i = 0; i < 17; ++i)
    {
        errors += stream.ReadValueType<uint32_t>() != i;
        stream.ReadReleaseData();
    }
    writer.join();
    EXPECT_EQ(errors, 0);
}

TEST(ThreadedStreamBuffer, GrowableStreamGrowsAndReadsBack)
{
    // Each row: bytes of one more item -> capacity after writing it.
    struct Case
    {
        uint32_t itemSize, capacityAfter;
    };
    // max(4096, end, 2 x capacity): the item's end, doubling, and the floor all decide once.
    const Case cases[] = {{100, 4096}, {3996, 4096}, {4, 8192}, {30000, 34100}, {4, 68200}};
    ThreadedStreamBuffer stream;
    stream.Create(ThreadedStreamBuffer::kModeGrowable, 0);
    uint32_t written = 0;
    for (const Case& c : cases)
    {
        uint8_t* p = static_cast<uint8_t*>(stream.GetWriteDataPointer(c.itemSize, 4));
        ASSERT_NE(p, nullptr);
        for (uint32_t k = 0; k < c.itemSize; ++k)
            p[k] = Byte(c.itemSize, k);
        written += c.itemSize;
        EXPECT_EQ(stream.GetCapacity(), c.capacityAfter) << c.itemSize;
        EXPECT_EQ(stream.GetCurrentSize(), written);
    }
    ThreadedStreamBuffer reader(stream.GetBuffer(), stream.GetCurrentSize());
    EXPECT_EQ(reader.GetHalfCapacity(), 0u);
    int errors = 0;
    for (const Case& c : cases)
    {
        const uint8_t* p = static_cast<const uint8_t*>(reader.GetReadDataPointer(c.itemSize, 4));
        ASSERT_NE(p, nullptr);
        for (uint32_t k = 0; k < c.itemSize; ++k)
            errors += p[k] != Byte(c.itemSize, k);
    }
    EXPECT_EQ(errors, 0);
    // A read-only stream never reads past its block.
    EXPECT_EQ(reader.GetReadDataPointer(4, 4), nullptr);
    stream.ResetWritePosition();
    EXPECT_EQ(stream.GetCurrentSize(), 0u);
}
