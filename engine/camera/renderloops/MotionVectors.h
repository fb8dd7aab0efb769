#pragma once
// The motion-vector pass: each pixel's screen-space motion since the last
// frame, in a two-channel half-float texture shaders read as
// "_CameraMotionVectorsTexture".
#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/renderloops/RenderLoop.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/jobs/JobTypes.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/shaders/ShaderPassContext.h"

class Camera;
class Shader;
class SharedMaterialData;

// The camera's last-frame and this frame's view-projection; in single-pass
// stereo each eye's instead.
struct MotionCameraMatrices
{
    Matrix4x4f previousVP;
    Matrix4x4f nonJitteredVP;
    Matrix4x4f stereoPreviousVP[2];
    Matrix4x4f stereoNonJitteredVP[2];
    bool singlePassStereo = false;
};

// One moving (or asking) opaque object of the pass: the material, shader
// and pass it draws with (its own motion pass, else the builtin one), its
// place in the loop's copy of the opaque list and the matrices it is drawn
// with.
struct MotionVectorItem
{
    SharedMaterialData* material = nullptr;
    Shader* shader = nullptr;
    int32_t subShader = 0;
    int32_t passIndex = 0;
    int32_t listIndex = 0;
    Matrix4x4f previousVP;
    Matrix4x4f previousM;
    Matrix4x4f nonJitteredVP;
    Matrix4x4f stereoPreviousVP[2];
    Matrix4x4f stereoNonJitteredVP[2];
};

// The objects' half of the pass, shared read-only by its render jobs once
// the sort job is done. Holds one reference on the builtin material's data.
struct MotionVectorRenderLoop : GfxDeviceAsyncCommand::Arg
{
    RenderLoopContext* context = nullptr;
    dynamic_array<RenderObjectData> opaqueCopy;
    dynamic_array<MotionVectorItem> items;
    SharedMaterialData* material = nullptr;
    bool singlePassStereo = false;

    explicit MotionVectorRenderLoop(MemoryLabel l) : Arg(l), opaqueCopy(l), items(l) {}
    ~MotionVectorRenderLoop() override;
};

// One render job of the pass: its copy of the pass context, its range of
// items and a reference on the render loop context while it runs.
struct MotionVectorRenderLoopScratch : GfxDeviceAsyncCommand::ArgScratch
{
    ShaderPassContext passContext;
    uint8_t cleared = 0;
    // The second is the draw batcher's pass option.
    uint8_t options[2] = {1, 0};
    RenderLoopContext* context = nullptr;
    int32_t firstItem = 0;
    int32_t endItem = 0;
    // Kept for the queue range the pass covers; the draws do not read it.
    int32_t queueFirst = 0;
    int32_t queueLast = 2501;

    explicit MotionVectorRenderLoopScratch(MemoryLabel l) : ArgScratch(l) {}
    ~MotionVectorRenderLoopScratch() override { ReleaseJobResources(); }
    void ReleaseJobResources() override;
};

// The loop over a copy of the context's opaque list with the objects to
// draw picked: skipped with motion-vector mode 0; taken with last-position
// data, with a motion pass of their own, when the world matrix moved by
// more than 1e-5 in an element since the last frame, or with mode 2.
// `builtin` (one reference taken) with its shader and `motionPass` draws
// those without a pass of their own.
MotionVectorRenderLoop* CreateMotionVectorRenderLoop(RenderLoopContext& context, SharedMaterialData& builtin,
                                                     Shader* builtinShader, int32_t motionPass,
                                                     const MotionCameraMatrices& matrices);
// Sorts the loop's items (MotionVectorDrawsBefore); a job body.
void SortMotionVectorItems(MotionVectorRenderLoop& loop);
// Splits the items over render jobs of max(128, items / workers + 1) each
// (workers: the job system's, at least one; always one job, also for no
// items), each with a copy of `passContext`, and hands them to the device
// after `fence`. Returns the number of jobs.
int32_t ScheduleMotionVectorJobs(MotionVectorRenderLoop& loop, const JobTicket& fence,
                                 const ShaderPassContext& passContext);
// One job's draws: items [first, end) one by one with a batcher of its own
// (no dynamic batching, no instancing).
void DrawMotionVectorRange(const MotionVectorRenderLoop& loop, int32_t first, int32_t end,
                           ShaderPassContext& passContext, uint8_t passOption);

// Whether the camera's depth-texture mode asks for motion vectors (bits 1
// and 4) and the device can make them.
bool CameraWantsMotionVectors(const Camera& camera);
bool IsMotionVectorRenderingSupported();
// In single-pass stereo per eye: the eye's stored last-frame value and the
// eye's device-adjusted projection times its view. Otherwise the stored
// last-frame value (a stereo camera's drawn eye's) and the adjusted
// projection times the world-to-camera matrix.
void ComputeMotionCameraMatrices(const Camera& camera, MotionCameraMatrices& out);
// This frame's values into the camera's slots (both eyes' in single-pass
// stereo, the drawn eye's for a stereo camera drawing one eye at a time),
// last frame's once the next frame begins.
void StoreMotionCameraMatrices(Camera& camera, const MotionCameraMatrices& matrices);
// The order the moving objects draw in: sorting value, render queue (16
// bits), the coarse distance (top byte of the distance's bits), geometry
// key descending, distance descending, ordering value descending, then
// list index.
bool MotionVectorDrawsBefore(const RenderObjectData& a, int32_t ia, const RenderObjectData& b, int32_t ib);
// "_MotionVectorDepthBias": -0.001 with dynamic batching enabled, else 0.
float MotionVectorDepthBias();
// The whole pass, after the opaque geometry: the camera's own motion over
// the screen, then the opaque objects that moved (or ask for it) drawn over it.
void RenderMotionVectors(RenderLoopContext& context, ShaderPassContext& passContext);
// The motion-vectors shader in place of the graphics settings' one (null:
// the settings' again).
void SetMotionVectorShaderGetter(Shader* (*getter)());
