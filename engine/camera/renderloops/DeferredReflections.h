#pragma once
// The deferred shading path's reflections: the scene's default reflection
// over the whole screen, then every visible reflection probe as its box (or a
// quad over the screen) blended over it by its weight, into a reflection
// target that a last pass adds to the light. With reflections drawn here the
// G-buffer pass gives its objects the black cube, so that their own passes
// add none.
#include <cstdint>

#include "engine/camera/ReflectionProbeCulling.h"

class Material;
class RenderTexture;
class Shader;
struct RenderLoopContext;
struct RenderSurfaceBase;
struct ShaderPassContext;

// One visible probe as the reflections pass orders and draws it.
struct DeferredReflectionProbe
{
    ProbeCullingBox box;
    const ProbeShaderData* data = nullptr;
};
// Importance ascending, then the squared length of the box's size
// descending: the big and unimportant probes first, so that the small and
// important ones blend over them.
bool CompareReflectionProbes(const DeferredReflectionProbe& a, const DeferredReflectionProbe& b);

// The graphics settings' deferred-reflections shader (setting 1; ours by
// name when the settings name none), as a material with more than one pass;
// null when the setting is off or there is no such shader. A getter
// replaces the lookup (tests).
void SetDeferredReflectionsShaderGetter(Shader* (*getter)());
Material* GetDeferredReflectionsMaterial();
void CleanupDeferredReflectionsMaterial();

// Where the reflections pass draws: the camera's size and depth (with the
// G-buffer's stencil marks), its colour format, and whether it is HDR.
struct DeferredReflectionsTarget
{
    RenderSurfaceBase* depth = nullptr;
    int32_t width = 0, height = 0;
    int32_t colorFormat = 0;
    bool hdr = false;
    // The scene's ambient harmonics (27 floats), for the device; may be null.
    const float* ambientSH = nullptr;
};
// Draws the reflections into a new temporary target "Deferred Reflections"
// (built-in type 14), cleared to black, between the camera events
// `PreReflections` and `PostReflections`; null when none can be had. The
// caller gives it back (`ReturnDeferredTarget`).
RenderTexture* RenderDeferredReflections(RenderLoopContext& context, Material& material,
                                         const DeferredReflectionsTarget& target, ShaderPassContext& passContext);
// Adds the reflection target to `lightTarget` with the material's pass 1.
void CombineDeferredReflections(RenderLoopContext& context, Material& material, RenderTexture* reflections,
                                RenderTexture* lightTarget, const DeferredReflectionsTarget& target,
                                ShaderPassContext& passContext);
