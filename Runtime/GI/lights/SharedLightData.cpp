/*
 * Turns a light's stored settings into the values that rendering and culling read, and manages the
 * references its record holds. Data flows one way: Validate bounds the settings, SyncTransform
 * stores the matrices, and Precompute derives the colour, spot and area terms before
 * ComputeLightRenderData packs them into renderData. An edit therefore shows in renderData only
 * after a later Precompute. The intensity query is shared by all records, while the command
 * buffers and the falloff table are held per record through counted references that copies add to.
 */
#include "Runtime/GI/lights/SharedLightData.h"

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include "engine/camera/commandbuffers/RenderingCommandBuffer.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/shaders/ShaderPassContext.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/log/LogReport.h"

namespace
{
LightsUseLinearIntensityQuery s_LinearIntensityQuery = nullptr;
} // namespace

int32_t GetLightingColorSpace()
{
    return QueryShaderColorSpace() == 1 ? 1 : 0;
}

void SetLightsUseLinearIntensityQuery(LightsUseLinearIntensityQuery query)
{
    // Records already computed keep their finalColor until their next Precompute, which is where
    // the query is asked.
    s_LinearIntensityQuery = query;
}

SharedLightData::SharedLightData(MemoryLabel label) : memLabel(label)
{
    // Until the first SyncTransform, a Precompute places the light at the origin, facing along the
    // identity's Z axis.
    localToWorld.MakeIdentity();
    worldToLocal.MakeIdentity();
}

// ---------------------------------------------------------------- command buffers

LightCommandBuffers::LightCommandBuffers(const LightCommandBuffers& other)
{
    // A source without buffers leaves events null, so copying such a record allocates nothing.
    if (other.events && other.events->CountBuffers() > 0)
    {
        events = NewWithLabel(RenderEventCommandBuffers, kMemRenderer, RenderEventCommandBuffers::kLightEvents);
        events->ShareBuffersOf(*other.events);
    }
}

LightCommandBuffers& LightCommandBuffers::operator=(const LightCommandBuffers& other)
{
    if (this != &other)
    {
        // The copy shares the other's buffers before this object gives up its own; after the swap
        // the local's destructor deletes the old holder.
        LightCommandBuffers copy(other);
        std::swap(events, copy.events);
    }
    return *this;
}

LightCommandBuffers::~LightCommandBuffers()
{
    if (events)
        DeleteWithLabel(events, kMemRenderer);
}

void LightCommandBuffers::Add(int32_t event, RenderingCommandBuffer* buffer, uint32_t passMask)
{
    if (!buffer || event < 0 || event >= kLightEventCount)
        return;
    if (!events)
        events = NewWithLabel(RenderEventCommandBuffers, kMemRenderer, RenderEventCommandBuffers::kLightEvents);
    events->AddCommandBuffer(event, buffer, passMask);
}

void LightCommandBuffers::RemoveAll(int32_t event)
{
    if (events && event >= 0 && event < kLightEventCount)
        events->RemoveAll(event);
}

void LightCommandBuffers::RemoveAllEvents()
{
    if (events)
        events->RemoveAllEvents();
}

int32_t LightCommandBuffers::Count() const
{
    return events ? events->CountBuffers() : 0;
}

void LightCommandBuffers::Execute(int32_t event, uint32_t passMask, ShaderPassContext& context,
                                  const RenderNodeQueue* nodes) const
{
    if (!events || event < 0 || event >= kLightEventCount)
        return;
    // The previous flag is put back rather than cleared, so a replay started while the flag is
    // already set leaves it set.
    const uint8_t saved = context.commandBufferActive;
    context.commandBufferActive = 1;
    events->Execute(event, passMask, context, nodes);
    context.commandBufferActive = saved;
}

// ---------------------------------------------------------------- the record

void SharedLightData::Release()
{
    // The acquire-release decrement orders every holder's last use before
    // the deletion; no further fence is needed.
    if (refCount.value.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

SharedLightData* SharedLightData::Clone() const
{
    // The member-wise copy does the work: LightRefCount ignores its source and starts at 1, while
    // the command buffers and GI input take references of their own. Plain new matches the delete
    // in Release.
    return new SharedLightData(*this);
}

void SharedLightData::Reset()
{
    // The derived fields get literals that agree with the defaults: half of 30 degrees is 15, with
    // cotangent 3.732 and inverse cosine 1.035, and the area reach is sqrt(1 / 0.005 - 1) * 0.5 =
    // 7.053. Transforms, bakingOutput, commandBuffers and renderData are not touched, so
    // renderData needs a Precompute to match.
    color = ColorRGBAf{1.0f, 1.0f, 1.0f, 1.0f};
    intensity = 1.0f;
    range = 10.0f;
    areaSize = Vector2f{1.0f, 1.0f};
    spotAngle = 30.0f;
    cookieSize = 10.0f;
    spotCotangent = 3.7320507f;
    spotInvCosine = 1.0352762f;
    renderMode = kLightRenderAuto;
    lightmapping = kLightmappingRealtime;
    hasCookie = false;
    drawHalo = false;
    cullingMask = 0xFFFFFFFFu;
    type = kLightPoint;
    colorTemperature = 6570.0f;
    useColorTemperature = false;
    finalColor = ColorRGBAf{1.0f, 1.0f, 1.0f, 1.0f};
    areaRange = 7.0533676f;
    bounceIntensity = 1.0f;
    cookie = 0;
    shadows = LightShadowSettings();
    RefreshLightFalloffTable(m_GIInput);
}

void SharedLightData::Validate()
{
    // An unknown type goes to the nearest end: -3 becomes spot and 7 becomes area. This precedes
    // the area test below, so a type clamped to area is also forced to baked.
    type = std::clamp(type, 0, 3);
    if (lightmapping != kLightmappingMixed && lightmapping != kLightmappingBaked &&
        lightmapping != kLightmappingRealtime)
        lightmapping = kLightmappingRealtime;
    if (type == kLightArea)
        lightmapping = kLightmappingBaked;
    range = std::max(range, 0.0f);
    intensity = std::max(intensity, 0.0f);
    areaSize.x = std::max(areaSize.x, 0.0f);
    areaSize.y = std::max(areaSize.y, 0.0f);
    cookieSize = std::max(cookieSize, 0.0f);
    // Within 1..179 degrees the half angle stays strictly between 0 and 90, so Precompute never
    // divides by a zero sine or cosine.
    spotAngle = std::min(spotAngle, 179.0f);
    spotAngle = std::max(spotAngle, 1.0f);
    shadows.strength = std::clamp(shadows.strength, 0.0f, 1.0f);
    shadows.bias = std::clamp(shadows.bias, 0.0f, 10.0f);
    shadows.normalBias = std::clamp(shadows.normalBias, 0.0f, 3.0f);
    // The near plane's floor is one percent of the range, capped at 0.1: a range of 2 gives 0.02,
    // a range of 50 gives 0.1.
    const float lowest = std::min(range * 0.01f, 0.1f);
    if (shadows.nearPlane < lowest)
        shadows.nearPlane = lowest;
    else
        shadows.nearPlane = std::min(shadows.nearPlane, 10.0f);
    bounceIntensity = std::max(bounceIntensity, 0.0f);
    // Values that are not numbers would pass every comparison above: they
    // take the defaults so that no later draw reads them.
    auto finite = [](float& v, float fallback)
    {
        if (!std::isfinite(v))
            v = fallback;
    };
    // Infinities are caught here too, unless a clamp has already bounded them: a range of
    // +infinity becomes 10, but a spot angle of +infinity is 179 by now.
    finite(range, 10.0f);
    finite(intensity, 1.0f);
    finite(spotAngle, 30.0f);
    finite(cookieSize, 10.0f);
    finite(areaSize.x, 1.0f);
    finite(areaSize.y, 1.0f);
    finite(bounceIntensity, 1.0f);
    finite(shadows.strength, 1.0f);
    finite(shadows.bias, 0.05f);
    finite(shadows.normalBias, 0.4f);
    finite(shadows.nearPlane, 0.2f);
}

void SharedLightData::Precompute()
{
    if (s_LinearIntensityQuery && s_LinearIntensityQuery())
    {
        // Physical intensities: the colour is a filter over the light's
        // temperature (white when it does not use one).
        const ColorRGBAf filter =
            useColorTemperature ? ColorTemperatureToRGB(colorTemperature) : ColorRGBAf{1.0f, 1.0f, 1.0f, 1.0f};
        finalColor = ColorRGBAf{filter.r * GammaToLinearSpace(color.r) * intensity,
                                filter.g * GammaToLinearSpace(color.g) * intensity,
                                filter.b * GammaToLinearSpace(color.b) * intensity, filter.a * color.a * intensity};
    }
    else
    {
        // Intensity is applied before the conversion, and colour temperature is ignored. A channel
        // of 0.5 at intensity 2 converts 1.0 here, whereas the branch above converts 0.5 and then
        // doubles the result.
        finalColor = ColorRGBAf{GammaToLinearSpace(color.r * intensity), GammaToLinearSpace(color.g * intensity),
                                GammaToLinearSpace(color.b * intensity), color.a * intensity};
    }
    // Half the full cone angle, in radians: 30 degrees gives about 0.2618.
    const double h = double(spotAngle) * 0.5 / 360.0 * 2.0 * 3.14159265358979323846;
    spotCotangent = float(std::cos(h) / std::sin(h));
    spotInvCosine = float(1.0 / std::cos(h));
    // The longer side sets the reach: intensity 1 on a 2 by 4 area gives sqrt(199) * 0.5 * 4,
    // about 28.2.
    areaRange = std::sqrt(intensity / 0.005f - 1.0f) * 0.5f * std::max(areaSize.x, areaSize.y);
    // Has to come last, since it reads the finalColor and areaRange computed above.
    ComputeLightRenderData(*this, renderData);
}

void SharedLightData::SyncTransform(const Matrix4x4f& localToWorldNoScale, const Matrix4x4f& worldToLocalNoScale)
{
    localToWorld = localToWorldNoScale;
    worldToLocal = worldToLocalNoScale;
}

int32_t SharedLightData::GetLightmappingMask() const
{
    if (type == kLightArea)
        return 0x20002;
    return bakingOutput.lightmappingMask == 0 ? 0x10001 : bakingOutput.lightmappingMask;
}

int32_t GetLightBakeMode(const SharedLightData& data)
{
    if (data.type == kLightArea)
        return 2;
    // These bits are numbered differently from LightmappingType: 1 gives mode 0, 2 gives mode 2
    // and 4 gives mode 1. The lowest set bit among them wins, so a mask of 6 gives 2; the default
    // 0x10001 gives 0.
    const int32_t mask = data.GetLightmappingMask();
    if (mask & 1)
        return 0;
    if (mask & 2)
        return 2;
    if (mask & 4)
        return 1;
    return 0;
}

void ComputeLightRenderData(const SharedLightData& data, LightRenderData& out)
{
    out.type = data.type;
    const Vector3f position{data.localToWorld[12], data.localToWorld[13], data.localToWorld[14]};
    const Vector3f forward = data.localToWorld.GetAxisZ();
    switch (data.type)
    {
    case kLightSpot:
        // The w component tells the two meanings apart: 1 for a position, 0 for a direction.
        out.positionOrDirection = Vector4f{position.x, position.y, position.z, 1.0f};
        out.secondVector = Vector4f{forward.x, forward.y, forward.z, 0.0f};
        out.spotAngle = data.spotAngle;
        // Folds the range into the factor: at range 10 it is 0.25, so squared distance times it
        // equals the 25 * x term of LightAttenuation.
        out.attenuation = 25.0f / (data.range * data.range);
        break;
    case kLightDirectional:
        out.positionOrDirection = Vector4f{forward.x, forward.y, forward.z, 0.0f};
        out.secondVector = Vector4f{1.0f, 0.0f, 0.0f, 0.0f};
        out.attenuation = 0.0f;
        out.spotAngle = -1.0f;
        break;
    case kLightPoint:
        out.positionOrDirection = Vector4f{position.x, position.y, position.z, 1.0f};
        out.secondVector = Vector4f{1.0f, 0.0f, 0.0f, 0.0f};
        out.attenuation = 25.0f / (data.range * data.range);
        out.spotAngle = -1.0f;
        break;
    case kLightArea:
        // Position, second vector, attenuation and spot angle keep whatever out held before; an
        // area light writes just its type, colour and range.
        break;
    default:
        LogReport("Unsupported light type", 0, __FILE__, __LINE__, kLogModeError, data.lightInstanceID);
        break;
    }
    out.color = data.finalColor;
    // finalColor is linear, so a gamma project needs its colour channels converted back; alpha is
    // left as it is.
    if (GetLightingColorSpace() == 0)
    {
        out.color.r = LinearToGammaSpace(out.color.r);
        out.color.g = LinearToGammaSpace(out.color.g);
        out.color.b = LinearToGammaSpace(out.color.b);
    }
    out.range = data.type == kLightArea ? data.areaRange : data.range;
}

float LightAttenuation(float x)
{
    const float a = 1.0f / (25.0f * x + 1.0f);
    if (x < 0.64000005f)
        return a;
    if (x > 1.0f)
        return 0.0f;
    // Fades linearly to 0 over the last part of the range, joining the plain curve at x = 0.64,
    // which is 80 percent of the distance. At x = 0.82 the factor is 0.5, so 1 / 21.5 = 0.0465
    // drops to about 0.023.
    return a * ((x - 0.64000005f) / -0.35999995f + 1.0f);
}

float GetRenderModeImportanceBias(int32_t renderMode)
{
    switch (renderMode)
    {
    case kLightRenderImportant:
        return 1000.0f;
    case kLightRenderNotImportant:
        return -1000.0f;
    default:
        return 0.0f;
    }
}

// ---------------------------------------------------------------- falloff table

void ReleaseRefcounted(RefcountedData* data)
{
    // fetch_sub returns the count before the decrement, hence the extra - 1 to test the new one.
    if (data && data->refCount.fetch_sub(1, std::memory_order_acq_rel) - 1 <= 0)
        data->Release();
}

void OrvexInputLightFalloffTable::Release()
{
    // The floats go first, because the pointer to them lives in the object deleted below.
    FreeWithLabel(data, kMemGI);
    data = nullptr;
    DeleteWithLabel(this, kMemGI);
}

LightGIInput::LightGIInput(const LightGIInput& other)
{
    AssignLightFalloffTable(falloffTable, other.falloffTable);
}

LightGIInput& LightGIInput::operator=(const LightGIInput& other)
{
    if (this != &other)
        AssignLightFalloffTable(falloffTable, other.falloffTable);
    return *this;
}

LightGIInput::~LightGIInput()
{
    // This may swap the held reference for one on the manager's current table. The release after
    // it drops whichever is held, so the counts balance with or without a manager.
    RefreshLightFalloffTable(*this);
    ReleaseLightFalloffTable(falloffTable);
}

void RefreshLightFalloffTable(LightGIInput& input)
{
    if (EnlightenRuntimeManager* gi = GetEnlightenRuntimeManager())
        AssignLightFalloffTable(input.falloffTable, gi->GetLightFalloffTable());
}

void AssignLightFalloffTable(OrvexInputLightFalloffTable*& slot, OrvexInputLightFalloffTable* table)
{
    // Taking the new reference first matters when slot already holds this table as its last
    // reference: the count goes 1, 2, 1 instead of reaching 0 and freeing the table being stored.
    if (table)
        table->AddRef();
    OrvexInputLightFalloffTable* old = slot;
    slot = table;
    ReleaseRefcounted(old);
}

void ReleaseLightFalloffTable(OrvexInputLightFalloffTable*& slot)
{
    OrvexInputLightFalloffTable* old = slot;
    slot = nullptr;
    ReleaseRefcounted(old);
}

const float* GetLightFalloffTableData(const LightGIInput& input)
{
    return input.falloffTable->data;
}
