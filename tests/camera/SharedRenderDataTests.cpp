// A camera render's shared data: made once per culling results with the
// camera's node queue and a copy of its visible lights, held by the render
// loop context it starts (which also records the camera stack's target
// kind), and freed by its last holder.
#include <gtest/gtest.h>

#include "engine/camera/CameraCullingResults.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/CameraStack.h"
#include "engine/camera/PerDrawState.h"
#include "engine/camera/SharedRenderData.h"
#include "engine/camera/VisibleLightList.h"
#include "engine/camera/renderloops/ForwardLighting.h"
#include "engine/camera/renderloops/RenderLoop.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/shaders/ShaderPassContext.h"
#include "tests/camera/CameraTestSupport.h"

namespace
{
using namespace cameratest;

struct FakeLightData
{
    int32_t refs = 1;
};

// What the perform-render function saw.
struct Seen
{
    CameraCullingResults* results = nullptr;
    SharedRenderData* shared = nullptr;
    const RenderNodeQueue* queue = nullptr;
    bool sameOnSecondRequest = false;
    int32_t refsInsideLoop = 0;
    int32_t refsAfterLoop = 0;
    bool contextHoldsShared = false;
    int32_t kindOutsideStack = 0;
    int32_t kindInStack = -7;
    size_t copiedLights = 0;
};
Seen s_Seen;
CameraStackRenderingState* s_Stack = nullptr;

void Perform(Camera& camera, RenderNodeQueue& queue, ShaderPassContext&)
{
    Seen& seen = s_Seen;
    seen.shared = seen.results->sharedRenderData;
    seen.queue = &queue;
    seen.sameOnSecondRequest = &seen.results->GetSharedRenderData() == seen.shared;
    seen.copiedLights = seen.shared ? seen.shared->visibleLights.lights.size() : 0;
    RenderLoop& loop = camera.GetRenderLoop();
    BeginRenderLoopContext(camera, queue, loop);
    seen.contextHoldsShared = loop.context->sharedRenderData == seen.shared;
    seen.refsInsideLoop = seen.shared ? seen.shared->refCount.load() : 0;
    seen.kindOutsideStack = loop.context->stackTargetKind;
    ReleaseRenderLoopContext(loop);
    seen.refsAfterLoop = seen.shared ? seen.shared->refCount.load() : 0;

    GetCameraManager().SetCurrentStackState(s_Stack);
    BeginRenderLoopContext(camera, queue, loop);
    seen.kindInStack = loop.context->stackTargetKind;
    // A loop job that outlives the render keeps the block.
    RetainSharedRenderData(*seen.shared);
    ReleaseRenderLoopContext(loop);
    GetCameraManager().SetCurrentStackState(nullptr);
}

class SharedRenderDataTest : public SceneFixture
{
protected:
    void SetUp() override
    {
        m_Saved = GetVisibleLightServices();
        GetVisibleLightServices().retainSharedLightData = [](SharedLightData* d)
        { ++reinterpret_cast<FakeLightData*>(d)->refs; };
        GetVisibleLightServices().releaseSharedLightData = [](SharedLightData* d)
        { --reinterpret_cast<FakeLightData*>(d)->refs; };
    }
    void TearDown() override
    {
        GetVisibleLightServices() = m_Saved;
        SceneFixture::TearDown();
    }
    VisibleLightServices m_Saved;
};

TEST_F(SharedRenderDataTest, TheRenderMakesItOnceTheLoopHoldsItAndTheLastHolderFreesIt)
{
    Camera* camera = MakeOrthographicCamera("Eye");
    FakeLightData light;
    CameraStackRenderingState stack;
    s_Stack = &stack;
    s_Seen = Seen();
    {
        CameraCullingResults results;
        camera->Cull(results);
        ASSERT_EQ(results.ready, 1);
        ActiveLight record;
        record.light = reinterpret_cast<SharedLightData*>(&light);
        results.visibleLights.lights.push_back(record);
        s_Seen.results = &results;
        ShaderPassContext context;
        camera->Render(results, context, nullptr, kCameraRenderForce, &Perform);

        ASSERT_NE(s_Seen.shared, nullptr);
        EXPECT_EQ(s_Seen.queue, &s_Seen.shared->queue) << "the loops draw the shared main queue";
        EXPECT_TRUE(s_Seen.sameOnSecondRequest);
        EXPECT_EQ(s_Seen.copiedLights, 1u);
        EXPECT_TRUE(s_Seen.contextHoldsShared);
        EXPECT_EQ(s_Seen.refsInsideLoop, 2) << "the results' reference and the context's";
        EXPECT_EQ(s_Seen.refsAfterLoop, 1);
        EXPECT_EQ(s_Seen.kindOutsideStack, -1);
        EXPECT_EQ(s_Seen.kindInStack, int32_t(kStackTargetIntermediate));
        // The render gave the results' reference back; the job's is the last.
        EXPECT_EQ(results.sharedRenderData, nullptr);
        EXPECT_EQ(s_Seen.shared->refCount.load(), 1);
        EXPECT_EQ(s_Seen.shared->label, kMemTempJobAlloc);
        EXPECT_EQ(light.refs, 2) << "the results' record and the shared copy";
        ReleaseSharedRenderData(s_Seen.shared);
        EXPECT_EQ(light.refs, 1) << "the copy's reference went with the block";
    }
    EXPECT_EQ(light.refs, 0);
    s_Stack = nullptr;
}

TEST_F(SharedRenderDataTest, AskingTwiceGivesOneBlockAndReleasingTheResultsFreesIt)
{
    FakeLightData light;
    {
        CameraCullingResults results;
        ActiveLight record;
        record.light = reinterpret_cast<SharedLightData*>(&light);
        results.visibleLights.lights.push_back(record);
        results.visibleLights.numDirLights = 1;
        results.reflectionProbes.boxes.push_back(ProbeCullingBox{{1, 2, 3}, {4, 5, 6}});
        results.reflectionProbes.visible.push_back(1);
        results.reflectionProbes.filled = true;
        SharedRenderData& first = results.GetSharedRenderData();
        EXPECT_EQ(&results.GetSharedRenderData(), &first);
        EXPECT_EQ(results.sharedRenderData, &first);
        EXPECT_EQ(first.refCount.load(), 1);
        EXPECT_EQ(first.visibleLights.numDirLights, 1);
        ASSERT_EQ(first.reflectionProbes.boxes.size(), 1u);
        EXPECT_EQ(first.reflectionProbes.boxes[0].extents.y, 5.0f);
        ASSERT_EQ(first.reflectionProbes.visible.size(), 1u);
        EXPECT_EQ(first.reflectionProbes.visible[0], 1);
        EXPECT_TRUE(first.reflectionProbes.filled);
        // The results' own records may change now; the copy stays.
        results.reflectionProbes.boxes[0].extents.y = 0.0f;
        EXPECT_EQ(first.reflectionProbes.boxes[0].extents.y, 5.0f);
        EXPECT_EQ(light.refs, 2);
    }
    EXPECT_EQ(light.refs, 0) << "the results' record and the block's copy both let go";
}

// Lighting's side, faked: one lightmap snapshot with two baked lightmaps
// (three ids each), counted as it is taken and let go; the per-node light
// jobs, one job into the visible lights' ticket.
int s_Acquired = 0;
int s_Released = 0;
int s_JobsRan = 0;
const TextureID kBaked[6] = {{11}, {12}, {13}, {21}, {22}, {23}};
void FakeAcquire(ForwardLightmaps& out)
{
    ++s_Acquired;
    out = ForwardLightmaps();
    out.snapshot = &s_Acquired;
    out.release = [](void*) { ++s_Released; };
    out.lightmapsMode = 1;
    out.baked = kBaked;
    out.bakedCount = 2;
    out.decode[0] = 4.0f;
}
void CountJob(void*)
{
    ++s_JobsRan;
}
void FakeSchedule(CameraCullingResults& results, const RenderNode*, int32_t)
{
    SubmitJob(results.visibleLights.listTicket, &CountJob, nullptr);
}

// The block takes lighting's lightmap snapshot once, when it is made, and
// lets it go with itself; a loop's pass copies its lightmaps from it without
// a snapshot of its own. Making it also starts the per-node light jobs,
// whose ticket it keeps and waits for before it goes.
TEST_F(SharedRenderDataTest, TheBlockHoldsTheLightmapsAndStartsTheLightingJobs)
{
    const ForwardLightingServices savedForward = GetForwardLightingServices();
    const CameraLightingServices savedLighting = GetCameraLightingServices();
    GetForwardLightingServices().acquireLightmaps = &FakeAcquire;
    GetCameraLightingServices().schedulePerObjectLights = &FakeSchedule;
    s_Acquired = s_Released = s_JobsRan = 0;
    {
        CameraCullingResults results;
        SharedRenderData& shared = results.GetSharedRenderData();
        results.GetSharedRenderData();
        EXPECT_EQ(s_Acquired, 1);
        EXPECT_EQ(shared.lightmaps.snapshot, &s_Acquired);
        EXPECT_EQ(shared.lightmaps.bakedCount, 2);
        EXPECT_FALSE(shared.lightingJobTicket.IsEmpty());

        ForwardLightmaps pass;
        DrawLightmapData data;
        CaptureDrawLightmaps(pass, data, &shared.lightmaps);
        EXPECT_EQ(s_Acquired, 1) << "the pass took no snapshot of its own";
        EXPECT_EQ(pass.snapshot, nullptr);
        EXPECT_EQ(data.directionality, 1);
        ASSERT_EQ(data.lightmaps.size(), 2u);
        EXPECT_EQ(data.lightmaps[1].color.m_ID, 21);
        EXPECT_EQ(data.lightmaps[1].shadowMask.m_ID, 23);
        EXPECT_EQ(pass.decode[0], 4.0f);
        ReleaseDrawLightmaps(pass);
        EXPECT_EQ(s_Released, 0);
        // Without a shared block a pass takes its own.
        ForwardLightmaps own;
        DrawLightmapData ownData;
        CaptureDrawLightmaps(own, ownData);
        EXPECT_EQ(s_Acquired, 2);
        ReleaseDrawLightmaps(own);
        EXPECT_EQ(s_Released, 1);

        results.ReleaseSharedRenderData();
        EXPECT_EQ(s_Released, 2) << "the block let its snapshot go";
        EXPECT_EQ(s_JobsRan, 1) << "the block waited for the lighting jobs";
        WaitForJobTicket(results.visibleLights.listTicket);
    }
    GetForwardLightingServices() = savedForward;
    GetCameraLightingServices() = savedLighting;
}
} // namespace
