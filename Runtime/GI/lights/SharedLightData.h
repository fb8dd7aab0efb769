#pragma once
// The settings of one light, kept apart from the component so that culling
// and render jobs can hold them by reference while the main thread goes on:
// the light edits a record only while it is the record's sole holder and
// copies it first otherwise. Besides the stored settings the record carries
// the values every edit recomputes (linear colour, spot terms, area reach and
// the render data the loops and culling read).
#include <atomic>
#include <cstdint>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector2f.h"
#include "engine/core/math/Vector4f.h"
#include "engine/core/memory/MemoryLabel.h"
#include "engine/objects/InstanceIDMap.h"

enum LightType : int32_t
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightArea = 3,
};

enum LightRenderMode : int32_t
{
    kLightRenderAuto = 0,
    kLightRenderImportant = 1,
    kLightRenderNotImportant = 2,
};

// Authored bake types.
enum LightmappingType : int32_t
{
    kLightmappingMixed = 1,
    kLightmappingBaked = 2,
    kLightmappingRealtime = 4,
};

struct LightShadowSettings
{
    int32_t type = 0; // 0 no shadows
    int32_t resolution = -1;
    int32_t customResolution = -1;
    float strength = 1.0f;
    float bias = 0.05f;
    float normalBias = 0.4f;
    float nearPlane = 0.2f;
};

struct LightBakingOutput
{
    int32_t probeOcclusionLightIndex = -1;
    int32_t occlusionMaskChannel = -1;
    int32_t lightmappingMask = 0;
};

// What shaders and culling read of a light.
struct LightRenderData
{
    Vector4f positionOrDirection{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4f secondVector{0.0f, 0.0f, 1.0f, 1.0f};
    ColorRGBAf color{0.0f, 0.0f, 0.0f, 1.0f};
    float range = 0.0f;
    float attenuation = 0.0f;
    float spotAngle = 0.0f;
    int32_t type = kLightDirectional;
};

// The colour space lights are computed for: 1 linear when the project's
// colour-space query (the shader sheet's) answers 1, else 0 gamma.
int32_t GetLightingColorSpace();
// Whether light intensities multiply linear colours (the graphics settings'
// flag); off unless registered.
typedef bool (*LightsUseLinearIntensityQuery)();
void SetLightsUseLinearIntensityQuery(LightsUseLinearIntensityQuery query);

class RenderEventCommandBuffers;
class RenderingCommandBuffer;
struct RenderNodeQueue;
struct ShaderPassContext;

// The light events whose command buffers the shadow code replays.
enum LightEvent : int32_t
{
    kLightEventBeforeShadowMap = 0,
    kLightEventAfterShadowMap = 1,
    kLightEventBeforeScreenspaceMask = 2,
    kLightEventAfterScreenspaceMask = 3,
    kLightEventBeforeShadowMapPass = 4,
    kLightEventAfterShadowMapPass = 5,
    kLightEventCount = 6,
};

// A light's command buffers per light event, made on the first one added.
// A copy of the record holds the same buffers (one more reference each), so
// a buffer keeps the commands its owner records into it after adding it.
struct LightCommandBuffers
{
    RenderEventCommandBuffers* events = nullptr;

    LightCommandBuffers() = default;
    LightCommandBuffers(const LightCommandBuffers& other);
    // Shares the other's buffers, as the copy does, and lets go of its own.
    LightCommandBuffers& operator=(const LightCommandBuffers& other);
    ~LightCommandBuffers();
    void Add(int32_t event, RenderingCommandBuffer* buffer, uint32_t passMask);
    void RemoveAll(int32_t event);
    void RemoveAllEvents();
    int32_t Count() const;
    // Replays the event's buffers whose pass mask shares a bit with `passMask`.
    void Execute(int32_t event, uint32_t passMask, ShaderPassContext& context, const RenderNodeQueue* nodes) const;
};

// Data shared by counted references; the release (the first virtual
// operation) runs on the thread that drops the count to 0 or below.
struct RefcountedData
{
    std::atomic<int32_t> refCount{1};
    virtual void Release() = 0;
    virtual ~RefcountedData() = default;
    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
};
// An atomic -1; the release runs when the count reaches 0 or less.
void ReleaseRefcounted(RefcountedData* data);

// The GI runtime's light falloff table: 16 floats under "GI", one per GI
// runtime manager, referenced by every light's GI input. The release frees
// the floats and then the object.
struct OrvexInputLightFalloffTable : RefcountedData
{
    float* data = nullptr;
    void Release() override;
};

// What a light hands the GI runtime: the counted falloff-table reference
// (null without a GI runtime manager). A copy takes one more reference.
struct LightGIInput
{
    OrvexInputLightFalloffTable* falloffTable = nullptr;

    LightGIInput() = default;
    LightGIInput(const LightGIInput& other);
    LightGIInput& operator=(const LightGIInput& other);
    ~LightGIInput();
};
// With a GI runtime manager, points the reference at its table (made on
// first use); otherwise leaves it.
void RefreshLightFalloffTable(LightGIInput& input);
// References the new table (when not null), releases the old one, stores the new.
void AssignLightFalloffTable(OrvexInputLightFalloffTable*& slot, OrvexInputLightFalloffTable* table);
// Releases the table when set and stores null.
void ReleaseLightFalloffTable(OrvexInputLightFalloffTable*& slot);
// The referenced table's 16 floats (the reference must be set).
const float* GetLightFalloffTableData(const LightGIInput& input);

// A copy of a record starts with its own single holder.
struct LightRefCount
{
    std::atomic<int32_t> value{1};
    LightRefCount() = default;
    LightRefCount(const LightRefCount&) {}
    LightRefCount& operator=(const LightRefCount&) { return *this; }
};

struct SharedLightData
{
    using OrvexInputLightFalloffTable = ::OrvexInputLightFalloffTable;
    explicit SharedLightData(MemoryLabel label);

    MemoryLabel memLabel;
    LightRefCount refCount;
    InstanceID lightInstanceID = 0;

    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t cullingMask = 0xFFFFFFFFu;
    int32_t type = kLightPoint;
    float intensity = 1.0f;
    float range = 10.0f;
    Vector2f areaSize{1.0f, 1.0f};
    float spotAngle = 30.0f;
    float cookieSize = 10.0f;
    float spotCotangent = 3.7320507f;
    float spotInvCosine = 1.0352762f;
    int32_t renderMode = kLightRenderAuto;
    LightBakingOutput bakingOutput;
    int32_t lightmapping = kLightmappingRealtime;
    bool hasCookie = false;
    bool drawHalo = false;
    InstanceID cookie = 0;
    float colorTemperature = 6570.0f;
    bool useColorTemperature = false;
    LightShadowSettings shadows;
    LightRenderData renderData;
    ColorRGBAf finalColor{1.0f, 1.0f, 1.0f, 1.0f};
    float areaRange = 7.0533676f;
    Matrix4x4f localToWorld;
    Matrix4x4f worldToLocal;
    float bounceIntensity = 1.0f;
    LightCommandBuffers commandBuffers;
    LightGIInput m_GIInput;

    // Another holder's reference (atomic); Release drops one and frees the
    // record with the last.
    void Retain() { refCount.value.fetch_add(1, std::memory_order_relaxed); }
    int32_t GetRefCount() const { return refCount.value.load(std::memory_order_relaxed); }
    void Release();
    // A new record with every field of this one and a count of 1.
    SharedLightData* Clone() const;

    // The stored settings' defaults (a light made at run time); the falloff
    // reference is refreshed.
    void Reset();
    // Clamps the settings into their ranges (the cookie is checked by the light).
    void Validate();
    // Recomputes the derived values from the settings and the transform copy.
    void Precompute();
    void SyncTransform(const Matrix4x4f& localToWorldNoScale, const Matrix4x4f& worldToLocalNoScale);
    // 0x20002 for an area light; the stored mask, or 0x10001 when it is 0.
    int32_t GetLightmappingMask() const;
};

// 0 realtime, 1 mixed, 2 baked.
int32_t GetLightBakeMode(const SharedLightData& data);
inline bool HasBakedContribution(int32_t bakeMode)
{
    return bakeMode == 1 || bakeMode == 2;
}
void ComputeLightRenderData(const SharedLightData& data, LightRenderData& out);
// The distance fade of local lights for x = squared distance / squared range.
float LightAttenuation(float x);
// Importance bias of the render modes: auto 0, important +1000, not important -1000.
float GetRenderModeImportanceBias(int32_t renderMode);
