#pragma once
// The render-time hook of particle renderers: for each camera that culled
// some, every visible system's geometry is laid out in one chunk of the
// device's dynamic buffer (its trails in a second), one job per system fills
// its part, one more writes the quad indices all quad systems share, and each
// renderer is handed where its geometry lies. The next particle update waits
// for those jobs and for the device's fences behind them.
#include <cstdint>

#include "engine/core/math/Matrix4x4.h"

class BaseRenderer;
struct RendererCameraParameters;

// The callback of the particle renderers' type list (after a camera culled
// them): ScheduleParticleGeometryJobs for them.
void PrepareParticleSystemsForRender(BaseRenderer* const* renderers, int count, const RendererCameraParameters* camera,
                                     const Matrix4x4f* view);
void ScheduleParticleGeometryJobs(BaseRenderer* const* renderers, int count, const RendererCameraParameters* camera,
                                  const Matrix4x4f& view);
// The shared quad index block never reaches past what 16-bit indices reach.
constexpr uint32_t kParticleSharedQuadLimit = 16384;
