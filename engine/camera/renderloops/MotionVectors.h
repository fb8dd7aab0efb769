#pragma once
// The motion-vector pass: each pixel's screen-space motion since the last
// frame, in a two-channel half-float texture shaders read as
// "_CameraMotionVectorsTexture".
#include "engine/core/math/Matrix4x4.h"

class Camera;
class Shader;
struct RenderLoopContext;
struct ShaderPassContext;

struct MotionCameraMatrices
{
    Matrix4x4f previousVP;
    Matrix4x4f nonJitteredVP;
};

// Whether the camera's depth-texture mode asks for motion vectors (bits 1
// and 4) and the device can make them.
bool CameraWantsMotionVectors(const Camera& camera);
bool IsMotionVectorRenderingSupported();
void ComputeMotionCameraMatrices(const Camera& camera, MotionCameraMatrices& out);
void StoreMotionCameraMatrices(Camera& camera, const MotionCameraMatrices& matrices);
// The whole pass, after the opaque geometry: the camera's own motion over
// the screen, then the opaque objects that moved (or ask for it) drawn over it.
void RenderMotionVectors(RenderLoopContext& context, ShaderPassContext& passContext);
// The motion-vectors shader in place of the graphics settings' one (null:
// the settings' again).
void SetMotionVectorShaderGetter(Shader* (*getter)());
