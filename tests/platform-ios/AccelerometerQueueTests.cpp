// The accelerometer queue is filled from the motion queue's thread while the
// main thread runs frames: at most 120 samples per frame, a new frame starts
// a new queue, and the last acceleration is kept even when a sample is dropped.
#include "engine/platform-ios/input/TouchTracker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
TEST(AccelerometerQueue, CapsAFrameAtItsLimitAndStartsAgainEachFrame)
{
    TouchTrackerFirstFrame();
    for (int i = 0; i < 130; ++i)
        EngineQueueAccelerometerSampleImpl(float(i), 0, -1, 1.0 + i / 100.0);
    AccelerometerSample samples[kMaxAccelerometerSamples + 10];
    ASSERT_EQ(GetAccelerometerSamples(samples, kMaxAccelerometerSamples + 10), kMaxAccelerometerSamples);
    EXPECT_FLOAT_EQ(samples[0].timeDelta, 0);
    EXPECT_NEAR(samples[1].timeDelta, 0.01f, 1e-5);
    float last[3];
    GetLastAcceleration(last);
    EXPECT_FLOAT_EQ(last[0], 129);

    TouchTrackerUpdateFrame();
    EngineQueueAccelerometerSampleImpl(1, 2, 3, 3.0);
    ASSERT_EQ(GetAccelerometerSamples(samples, 4), 1);
    EXPECT_FLOAT_EQ(samples[0].z, 3);
}

TEST(AccelerometerQueue, SamplesFromAnotherThreadWhileFramesRun)
{
    TouchTrackerFirstFrame();
    std::atomic<bool> stop{false};
    std::thread motion(
        [&]
        {
            double t = 1;
            while (!stop.load())
                EngineQueueAccelerometerSampleImpl(0, 0, -1, t += 0.01);
        });
    AccelerometerSample samples[kMaxAccelerometerSamples];
    for (int frame = 0; frame < 200; ++frame)
    {
        EXPECT_LE(GetAccelerometerSamples(samples, kMaxAccelerometerSamples), kMaxAccelerometerSamples);
        TouchTrackerUpdateFrame();
    }
    stop = true;
    motion.join();
}
} // namespace
