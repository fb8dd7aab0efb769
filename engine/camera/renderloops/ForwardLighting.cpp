#include "engine/camera/renderloops/ForwardLighting.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"

namespace
{
void NoSceneLighting(ShaderPassContext&) {}

void BlackEnvironment(SceneLightingEnvironment& out)
{
    out = SceneLightingEnvironment();
}

const ActiveLight* NoMainLight(const ActiveLights*, uint32_t)
{
    return nullptr;
}

void UnlitBaseLights(const ObjectLightBlock&, ShaderPassContext&)
{
    GfxDevice& device = GetGfxDevice();
    device.SetBuiltinVectorParam(BuiltinIndex::kWorldSpaceLightPos0, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    device.SetBuiltinVectorParam(BuiltinIndex::kLightColor0, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
}

void NoAddLight(const ObjectLightBlock&, int32_t, ShaderPassContext&) {}

void NoLightmaps(ForwardLightmaps& out)
{
    out = ForwardLightmaps();
}

constexpr ForwardLightingServices kDefaultServices = {
    &NoSceneLighting, &BlackEnvironment, &NoMainLight, &UnlitBaseLights, &NoAddLight, nullptr, &NoLightmaps, nullptr};
ForwardLightingServices s_Services = kDefaultServices;
} // namespace

ForwardLightingServices& GetForwardLightingServices()
{
    return s_Services;
}

void ResetForwardLightingServices()
{
    s_Services = kDefaultServices;
}
