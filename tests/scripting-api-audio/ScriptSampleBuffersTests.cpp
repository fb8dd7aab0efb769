// The scripts' sample arrays: asked for the length they hold, the cached
// array; asked for another, a new array with the first elements copied,
// while the cache stays.
#include <gtest/gtest.h>

#include "Modules/Audio/Public/ScriptSampleBuffers.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/fields/ScriptingServices.h"

namespace
{
// The address of element 0, from which callers index the whole array as plain floats.
float* Elements(ScriptingArrayPtr array)
{
    return static_cast<float*>(ScriptingArrayElementAddress(array, 0, sizeof(float)));
}

TEST(ScriptSampleBuffers, AnotherLengthGivesANewArrayWithTheFirstElementsCopied)
{
    ScriptSampleBuffers buffers;
    buffers.ResizeTo(2048);
    ASSERT_EQ(buffers.GetFilterLength(), 2048);
    // The PCM array is twice as long as the length asked for, the filter array exactly that long.
    ASSERT_EQ(buffers.GetPCMReadLength(), 4096);
    struct Case
    {
        const char* what;
        bool filter;
        int32_t n;
        // True when the very same array must come back, not merely an equal one.
        bool cached;
    };
    const Case cases[] = {
        {"the filter array's own length", true, 2048, true}, {"a shorter filter block", true, 100, false},
        {"a longer filter block", true, 3000, false},        {"the PCM array's own length", false, 4096, true},
        {"a longer PCM read", false, 5000, false},
    };
    for (const Case& c : cases)
    {
        // Each array has its own lock, held here for the whole round while its elements are
        // written and read.
        std::lock_guard<std::recursive_mutex> lock(c.filter ? buffers.GetFilterLock() : buffers.GetPCMReadLock());
        ScriptingArrayPtr cached = c.filter ? buffers.GetFilterBuffer(2048) : buffers.GetPCMReadBuffer(4096);
        const int32_t cachedLength = c.filter ? 2048 : 4096;
        // The added half keeps every value non-zero, so a copied first element cannot be mistaken
        // for a cleared one.
        for (int32_t i = 0; i < cachedLength; ++i)
            Elements(cached)[i] = float(i) + 0.5f;
        ScriptingArrayPtr got = c.filter ? buffers.GetFilterBuffer(c.n) : buffers.GetPCMReadBuffer(c.n);
        ASSERT_NE(got, nullptr) << c.what;
        EXPECT_EQ(got == cached, c.cached) << c.what;
        EXPECT_EQ(ScriptingArrayLength(got), c.n) << c.what;
        // The shorter of the two lengths. For n = 100 the last copied element is 99.5; for n =
        // 3000 it is number 2047, holding 2047.5, and element 2999 must be zero.
        const int32_t copied = c.n < cachedLength ? c.n : cachedLength;
        EXPECT_EQ(Elements(got)[0], 0.5f) << c.what;
        EXPECT_EQ(Elements(got)[copied - 1], float(copied - 1) + 0.5f) << c.what;
        if (c.n > cachedLength)
        {
            EXPECT_EQ(Elements(got)[c.n - 1], 0.0f) << c.what << ": beyond the copy";
        }
        // The cache is not replaced.
        EXPECT_EQ(c.filter ? buffers.GetFilterBuffer(cachedLength) : buffers.GetPCMReadBuffer(cachedLength), cached)
            << c.what;
    }
}
} // namespace
