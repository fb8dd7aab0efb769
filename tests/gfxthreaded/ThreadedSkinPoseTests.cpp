// Pose buffers made through the client are handed out at once as the
// client's own objects; the API device makes, fills, uses and deletes its
// buffers behind them, on the worker when threaded.
#include <gtest/gtest.h>

#include <thread>

#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/GpuSkinning.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "engine/core/math/Matrix4x4.h"
#include "tests/support/LogCapture.h"

namespace
{
// Plays the API device and counts what reaches it. Its own buffers are Pose objects, so a
// dynamic_cast tells them from the client's proxies; a failed cast only raises foreign, which both
// tests expect to stay at zero. The counters are plain fields, so the tests read them after the
// client's scope has ended.
class PoseDevice final : public GfxThreadableDevice
{
public:
    struct Pose final : GPUSkinPoseBuffer
    {
        int GetBoneCapacity() const override { return capacity; }
        int capacity = 0;
    };
    PoseDevice() { m_Renderer = 16; }

    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override
    {
        ++made;
        madeOn = std::this_thread::get_id();
        return new Pose();
    }
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* pose, const Matrix4x4f* bones, int boneCount) override
    {
        Pose* own = dynamic_cast<Pose*>(pose);
        if (!own)
        {
            ++foreign;
            return;
        }
        // Rounds up to a multiple of eight by integer division: 20 bones give 27 / 8 = 3, so 24,
        // the same figure the test expects from the client's object.
        own->capacity = (boneCount + 7) / 8 * 8;
        lastBones = boneCount;
        // Reads bones[0] unconditionally, so an update must carry at least one bone.
        firstBoneX = bones[0].m_Data[12];
    }
    void SkinOnGPU(const GPUSkinVertexStream&, GfxBuffer*, GPUSkinPoseBuffer* pose, GfxBuffer*, int, int, uint32_t,
                   bool) override
    {
        if (dynamic_cast<Pose*>(pose))
            ++skinnedWithOwn;
        else
            ++foreign;
    }
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* pose) override
    {
        Pose* own = dynamic_cast<Pose*>(pose);
        if (!own)
        {
            ++foreign;
            return;
        }
        ++deleted;
        // The device frees what it made in CreateGPUSkinPoseBuffer; the proxy is not its to
        // delete.
        delete own;
    }

    int made = 0, deleted = 0, foreign = 0, skinnedWithOwn = 0, lastBones = 0;
    float firstBoneX = 0;
    std::thread::id madeOn;
};

TEST(ThreadedSkinPose, ProxiesAreHandedOutAtOnceAndTheDeviceWorksBehindThem)
{
    for (const bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded client" : "client on this thread");
        // Declared outside the inner scope so that it outlives the client, which holds a pointer
        // to it.
        PoseDevice real;
        {
            GfxDeviceClient client(kMemGfxDevice, threaded ? GfxDeviceClient::kFlagThreaded : 0,
                                   GfxDeviceClient::kDefaultRingCapacity);
            client.SetRealDevice(&real, false);
            GPUSkinPoseBuffer* pose = client.CreateGPUSkinPoseBuffer();
            ASSERT_NE(dynamic_cast<ThreadedGPUSkinPoseBuffer*>(pose), nullptr) << "the client's own object";
            Matrix4x4f bones[20];
            for (Matrix4x4f& b : bones)
                b = Matrix4x4f::identity;
            bones[0].m_Data[12] = 3.5f;
            client.UpdateSkinPoseBuffer(pose, bones, 20);
            // Asked before FinishCommands, so the answer must not depend on the worker having run
            // the update yet.
            EXPECT_EQ(pose->GetBoneCapacity(), 24) << "answered by the client: 20 bones in eights";
            // The caller's pose may change once the update is made.
            bones[0].m_Data[12] = -1.0f;
            client.SkinOnGPU(GPUSkinVertexStream(), nullptr, pose, nullptr, 4, 2, kGPUSkinPosition, true);
            client.DeleteGPUSkinPoseBuffer(pose);
            client.FinishCommands();
        }
        EXPECT_EQ(real.made, 1);
        EXPECT_EQ(real.lastBones, 20);
        // 3.5 and not -1 shows that the bones were copied when the update was called, since the
        // array is overwritten before the commands are finished.
        EXPECT_EQ(real.firstBoneX, 3.5f);
        EXPECT_EQ(real.skinnedWithOwn, 1);
        EXPECT_EQ(real.deleted, 1);
        EXPECT_EQ(real.foreign, 0) << "the device never sees the client's object";
        // Without the flag there is no worker to tell apart, so the thread is compared only in the
        // threaded pass.
        if (threaded)
        {
            EXPECT_NE(real.madeOn, std::this_thread::get_id()) << "made on the worker";
        }
    }
}

TEST(ThreadedSkinPose, SkinRequestsQueueLikeDrawsAndAreRecordedIntoDisplayLists)
{
    PoseDevice real;
    {
        GfxDeviceClient client(kMemGfxDevice, GfxDeviceClient::kFlagThreaded, GfxDeviceClient::kDefaultRingCapacity);
        client.SetRealDevice(&real, false);
        GPUSkinPoseBuffer* pose = client.CreateGPUSkinPoseBuffer();
        LogCapture log;
        ASSERT_TRUE(client.BeginDisplayListRecording());
        client.SkinOnGPU(GPUSkinVertexStream(), nullptr, pose, nullptr, 4, 2, kGPUSkinPosition, true);
        ThreadedDisplayList* list = nullptr;
        ASSERT_TRUE(client.EndDisplayListRecording(&list));
        ASSERT_NE(list, nullptr);
        // Played once at the end of the recording, then once more.
        list->Call(client, nullptr);
        // Runs the queued playback before the log is checked, so messages raised while it plays
        // are caught as well.
        client.FinishCommands();
        EXPECT_TRUE(log.messages.empty()) << log.Take();
        // The list holds a skin request that names the pose, so it is released before the pose is
        // deleted.
        list->Release();
        client.DeleteGPUSkinPoseBuffer(pose);
        client.FinishCommands();
    }
    EXPECT_EQ(real.skinnedWithOwn, 2);
    EXPECT_EQ(real.foreign, 0);
}
} // namespace
