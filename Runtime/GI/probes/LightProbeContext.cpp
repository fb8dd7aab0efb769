/*
 * Answers a probe lookup from the scene's light probes when they hold data and otherwise from the
 * ambient probe; Init captures both in the context, so one context can serve many lookups.
 */
#include "Runtime/GI/probes/LightProbeContext.h"

#include "Runtime/GI/probes/LightProbes.h"
#include "Runtime/GI/scene/RenderSettings.h"

void LightProbeContext::Init()
{
    const LightProbes* scene = GetSceneLightProbes();
    probes = scene && scene->HoldsData() ? scene : nullptr;
    ambient.SetZero();
    if (const RenderSettings* settings = GetRenderSettings())
        ambient = settings->GetRenderingAmbientProbe();
}

void InterpolateLightProbes(const LightProbeContext& context, const Vector3f& position, int32_t hint,
                            LightProbeSample& out)
{
    int32_t cell = hint;
    Vector4f weights(0.0f, 0.0f, 0.0f, 0.0f);
    if (context.probes && context.probes->InterpolateAt(position, cell, out.sh, &weights))
    {
        out.weights = weights;
        out.tetrahedronIndex = cell;
        return;
    }
    // The hint goes back unchanged, so a caller that chains lookups keeps its starting cell after
    // a miss.
    out.weights = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    out.tetrahedronIndex = hint;
    out.sh = context.ambient;
}
