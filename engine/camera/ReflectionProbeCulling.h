#pragma once
// The reflection probes as a camera's culling copies them: each cube probe's
// world box and record as lighting keeps them for the frame, whether the
// camera sees it, and the blend of renderers that reach no probe. The render
// loops blend from this copy, so a camera draws with the probes of its own
// culling however lighting changes its records afterwards.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/camera/renderloops/ObjectProbeState.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3f.h"
#include "engine/objects/InstanceIDMap.h"

struct SceneCullingParameters;

// A probe's influence box in world space: centre and half extents.
struct ProbeCullingBox
{
    Vector3f center;
    Vector3f extents;
};

// Per cube probe: what blending and the deferred reflections read.
struct ProbeShaderData
{
    TextureID texture;
    float decode[4];
    Vector3f boxOffset;
    float fadeDistance;
    Matrix4x4f localToWorld;
    int32_t importance;
    InstanceID textureInstance;
    bool parallaxCorrection;
    InstanceID probe;
    int32_t one;
    // The scene culling mask of the probe's game object.
    uint64_t sceneHandle;
};

struct CameraReflectionProbes
{
    dynamic_array<ProbeCullingBox> boxes = dynamic_array<ProbeCullingBox>(kMemTempJobAlloc);
    dynamic_array<ProbeShaderData> data = dynamic_array<ProbeShaderData>(kMemTempJobAlloc);
    // 1 where the camera sees the probe, by index.
    dynamic_array<uint8_t> visible = dynamic_array<uint8_t>(kMemTempJobAlloc);
    ReflectionProbeBlend defaultBlend{};
    // Set once lighting copied its probes in.
    bool filled = false;
};

// Whether the camera of `parameters` sees the probe: its scene mask meets the
// camera's and its box, in the probe's own space (centred on its offset,
// the box's half extents), lies inside every culling plane taken into that
// space.
bool IsReflectionProbeVisible(const SceneCullingParameters& parameters, const ProbeCullingBox& box,
                              const ProbeShaderData& data);
