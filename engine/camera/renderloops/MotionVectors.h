#pragma once
// The motion-vector pass: each pixel's screen-space motion since the last
// frame, in a two-channel half-float texture shaders read as
// "_CameraMotionVectorsTexture".
#include <cstdint>

#include "engine/core/math/Matrix4x4.h"

class Camera;
class Shader;
struct RenderLoopContext;
struct RenderObjectData;
struct ShaderPassContext;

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
