/*
 * Keeps a light's settings in a counted record, moves them through the transfer system, and holds
 * the light's list entry, halo and flare in step with them. Setters of record values call
 * EnsureUniqueSharedData before they write; those that feed derived data go on to
 * RefreshDerivedState, which precomputes before the halo and flare read the render colour.
 * AddToManager and RemoveFromManager drive m_Listed, without which neither halo nor flare is made.
 * The list is an array of borrowed pointers in one process-wide LightManager, and
 * ProcessLightTransformChanges walks it to pick up moved transforms.
 */
#include "Runtime/GI/lights/Light.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GI/scene/RenderSettings.h"
#include "engine/camera/LightHaloList.h"
#include "engine/camera/flares/Flare.h"
#include "engine/camera/flares/FlareManager.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/text/FormatString.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/textures/Cubemap.h"
#include "engine/textures/Texture.h"
#include "engine/transfer/AllTransfers.h"
#include "engine/transfer/ConvertingReadTransfer.h"

ORVEX_DEFINE_OBJECT_CLASS(Light, "Light", "", Light::kClassID, false, true)

namespace
{
// Null until InitializeLightManager or the first GetLightManager call, and null again after
// CleanupLightManager.
LightManager* s_LightManager = nullptr;

// Moves an instance ID as a typed object reference. The type name is a template argument, so
// cookie and flare share one body yet report different type strings; callers copy the ID in before
// the transfer and read it back after.
template <const char* const& TypeName> struct LightReference
{
    InstanceID id = 0;
    static const char* GetTypeString() { return TypeName; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(id); }
};
// These are named objects because a reference template argument needs one with static storage; a
// string literal cannot be passed in its place.
const char* const kTextureReferenceType = "PPtr<Texture>";
const char* const kFlareReferenceType = "PPtr<Flare>";

// Gives the shadow settings a nested type and stored names of their own. It holds just a pointer,
// so a read lands directly in the record it points to.
struct StoredShadowSettings
{
    LightShadowSettings* s;
    static const char* GetTypeString() { return "ShadowSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(s->type, "m_Type");
        transfer.Transfer(s->resolution, "m_Resolution");
        transfer.Transfer(s->customResolution, "m_CustomResolution");
        transfer.Transfer(s->strength, "m_Strength");
        transfer.Transfer(s->bias, "m_Bias");
        transfer.Transfer(s->normalBias, "m_NormalBias");
        transfer.Transfer(s->nearPlane, "m_NearPlane");
    }
};

struct StoredBakingOutput
{
    LightBakingOutput* b;
    static const char* GetTypeString() { return "LightBakingOutput"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(b->probeOcclusionLightIndex, "probeOcclusionLightIndex");
        transfer.Transfer(b->occlusionMaskChannel, "occlusionMaskChannel");
        // The mask passes through a signed 32-bit local, which fixes the stored type whatever type
        // the record's field has.
        int32_t mask = b->lightmappingMask;
        transfer.Transfer(mask, "lightmappingMask");
        b->lightmappingMask = mask;
    }
};

// Null when the light has no game object or the object has no Transform; the two sync methods then
// leave the record as it was.
Transform* LightTransform(const Light& light)
{
    GameObject* go = light.GetGameObjectPtr();
    return go ? go->QueryComponent<Transform>() : nullptr;
}

// An exact comparison without tolerance: the smallest move counts as a change, and a matrix
// holding a NaN never equals itself.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}
} // namespace

Light::Light(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    m_SharedData = new SharedLightData(label);
    m_SyncedLocalToWorld.MakeIdentity();
}

Light::~Light()
{
    // CleanupBeforeDestroy nulls the pointer after its own release, so the light's reference is
    // given back once, whichever of the two runs first.
    if (m_SharedData)
        m_SharedData->Release();
}

// A count of one means the light is the sole holder and may write in place. Otherwise it moves to
// a clone: with three holders, the old record keeps two, who go on reading unchanged values. A
// pointer or reference to the record taken before this call may be stale after it.
void Light::EnsureUniqueSharedData()
{
    if (m_SharedData->GetRefCount() == 1)
        return;
    // Cloned while the light still holds the old record, since the release may be the last one and
    // free it.
    SharedLightData* copy = m_SharedData->Clone();
    m_SharedData->Release();
    m_SharedData = copy;
}

// One body serves reads, writes and reference remapping, with the branches picked at compile time.
// Fix-ups for older stored versions exist in converting reads only, and they overwrite what the
// plain transfers have just left.
template <class TransferFunction> void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kTransferVersion);
    constexpr bool kConverting = TransferFunction::kKindID == kTransferKindConvertingRead;
    constexpr bool kRemap = TransferFunction::kKindID == kTransferKindReferenceRemap;
    // A read overwrites the record field by field, so it must be the light's own first. The target
    // pointer is taken after this, as the call may replace the record.
    if constexpr (TransferFunction::kIsReading && !kRemap)
        EnsureUniqueSharedData();
    // The remap pass works on a copy and writes back only what changed, so
    // that a record another holder keeps is never touched.
    SharedLightData* target = m_SharedData;
    SharedLightData remapCopy = kRemap ? *m_SharedData : SharedLightData(kMemDefault);
    SharedLightData& d = kRemap ? remapCopy : *target;

    transfer.Transfer(d.type, "m_Type");
    transfer.Transfer(d.color, "m_Color");
    transfer.Transfer(d.intensity, "m_Intensity");
    transfer.Transfer(d.range, "m_Range");
    transfer.Transfer(d.spotAngle, "m_SpotAngle");
    bool oldCookieSize = false;
    if constexpr (kConverting)
        oldCookieSize = transfer.IsStoredVersionAtMost(2);
    // Data up to version 2 derives the cookie size from the spot angle, which must therefore be
    // transferred first: an angle of 30 gives a size of 60.
    if (oldCookieSize)
        d.cookieSize = d.spotAngle * 2.0f;
    else
        transfer.Transfer(d.cookieSize, "m_CookieSize");
    StoredShadowSettings shadows{&d.shadows};
    transfer.Transfer(shadows, "m_Shadows");
    LightReference<kTextureReferenceType> cookie;
    cookie.id = d.cookie;
    transfer.Transfer(cookie, "m_Cookie");
    d.cookie = cookie.id;
    transfer.Transfer(d.drawHalo, "m_DrawHalo");
    transfer.Align();
    StoredBakingOutput baking{&d.bakingOutput};
    transfer.Transfer(baking, "m_BakingOutput");
    if constexpr (kConverting)
    {
        // Up to version 6 a single flag decides the baking output: set, it becomes the mask
        // 0x20002, clear, 0, and the light index and mask channel both go to -1.
        if (transfer.IsStoredVersionAtMost(6))
        {
            bool lightmapped = d.bakingOutput.lightmappingMask != 0;
            transfer.Transfer(lightmapped, "m_ActuallyLightmapped");
            d.bakingOutput.probeOcclusionLightIndex = -1;
            d.bakingOutput.occlusionMaskChannel = -1;
            d.bakingOutput.lightmappingMask = lightmapped ? 0x20002 : 0;
        }
    }
    LightReference<kFlareReferenceType> flare;
    flare.id = m_Flare;
    transfer.Transfer(flare, "m_Flare");
    transfer.Transfer(d.renderMode, "m_RenderMode");
    // The mask travels as a BitField, so its bits are copied into a local and back.
    BitField mask;
    mask.m_Bits = d.cullingMask;
    transfer.Transfer(mask, "m_CullingMask", 0x400001);
    d.cullingMask = mask.m_Bits;
    int32_t lightmapping = d.lightmapping;
    transfer.Transfer(lightmapping, "m_Lightmapping");
    d.lightmapping = lightmapping;
    transfer.Transfer(d.areaSize, "m_AreaSize", 0x200000);
    transfer.Transfer(d.bounceIntensity, "m_BounceIntensity");
    transfer.Transfer(d.colorTemperature, "m_ColorTemperature");
    transfer.Transfer(d.useColorTemperature, "m_UseColorTemperature");
    transfer.Align();
    if constexpr (kConverting)
    {
        if (transfer.IsStoredVersionAtMost(5))
        {
            // The doubling comes before the conversion because the latter is a curve: a stored 0.5
            // is converted as 1.0, which differs from converting 0.5 and doubling the result.
            d.intensity *= 2.0f;
            if (GetLightingColorSpace() == 1)
                d.intensity = LinearToGammaSpace(d.intensity);
        }
        if (transfer.IsStoredVersionAtMost(7))
        {
            d.colorTemperature = 6570.0f;
            d.useColorTemperature = false;
        }
    }
    if constexpr (kRemap)
    {
        if (flare.id != m_Flare)
            m_Flare = flare.id;
        // The cookie is the one record field written back from the copy. The record is cloned only
        // if that ID really changed, so a remap that alters nothing leaves it shared.
        if (remapCopy.cookie != m_SharedData->cookie)
        {
            EnsureUniqueSharedData();
            m_SharedData->cookie = remapCopy.cookie;
        }
    }
    else
    {
        m_Flare = flare.id;
    }
    // A read record takes the GI runtime's falloff table.
    if constexpr (TransferFunction::kIsReading && !kRemap)
        RefreshLightFalloffTable(m_SharedData->m_GIInput);
}
ORVEX_IMPLEMENT_TRANSFERS(Light)

void Light::CleanupBeforeDestroy()
{
    // Leaves the list first, so that the list keeps no pointer to a light that is going away.
    if (m_Listed)
        GetLightManager().RemoveLight(*this);
    if (m_SharedData)
    {
        // A record the frame's jobs still hold keeps its buffers until the
        // last holder lets it go.
        if (m_SharedData->GetRefCount() == 1)
            m_SharedData->commandBuffers.RemoveAllEvents();
        m_SharedData->Release();
        m_SharedData = nullptr;
    }
    Super::CleanupBeforeDestroy();
}

// Writes the record without making it unique, so callers run EnsureUniqueSharedData first. The
// matrix is remembered for FlushTransformChanges to compare against.
void Light::SyncTransformFromComponent()
{
    if (Transform* t = LightTransform(*this))
    {
        m_SyncedLocalToWorld = t->GetLocalToWorldMatrixNoScale();
        m_SharedData->SyncTransform(m_SyncedLocalToWorld, t->GetWorldToLocalMatrixNoScale());
    }
}

void Light::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    EnsureUniqueSharedData();
    // Lets code that holds just the record name the light in its log messages.
    m_SharedData->lightInstanceID = GetInstanceID();
    // A set lowest mode bit skips the sync. A disabled or inactive light skips it too, and gets
    // its transform when AddToManager runs.
    if ((int32_t(mode) & 1) == 0 && GetEnabled() && IsActive())
        SyncTransformFromComponent();
    RefreshDerivedState();
}

void Light::CheckConsistency()
{
    EnsureUniqueSharedData();
    SharedLightData& d = *m_SharedData;
    // The cookie must suit the light: a cube map for a point light, a flat
    // texture for the others, and a square one for a spot light.
    if (Texture* cookie = d.cookie ? dynamic_object_cast<Texture>(InstanceIDToObject(d.cookie)) : nullptr)
    {
        // Compares the exact type, so a type derived from Cubemap would count as flat.
        const bool cube = cookie->GetTypeRecord() == &Cubemap::s_TypeRecord;
        if (d.type == kLightPoint && !cube)
            d.cookie = 0;
        else if (d.type != kLightPoint && cube)
            d.cookie = 0;
        else if (d.type == kLightSpot && cookie->GetDataWidth() != cookie->GetDataHeight())
        {
            LogReport("Spotlight cookies must be square (width and height must be equal)", 0, __FILE__, __LINE__,
                      kLogModeError, d.lightInstanceID);
            d.cookie = 0;
        }
    }
    d.Validate();
}

void Light::Reset()
{
    EnsureUniqueSharedData();
    m_SharedData->Reset();
    // The flare's ID lives in the component and not in the record, so it is cleared separately.
    m_Flare = 0;
}

void Light::RefreshDerivedState()
{
    EnsureUniqueSharedData();
    // An ID whose object cannot be found counts as no cookie. This is settled before Precompute,
    // and the halo and flare come last because they read the record's render data.
    m_SharedData->hasCookie = m_SharedData->cookie != 0 && InstanceIDToObject(m_SharedData->cookie) != nullptr;
    m_SharedData->Precompute();
    UpdateHalo();
    UpdateFlare();
}

void Light::AddToManager()
{
    EnsureUniqueSharedData();
    SyncTransformFromComponent();
    m_SharedData->Precompute();
    GetLightManager().AddLight(*this);
    // Set before the two updates below, which delete instead of create while the light is not
    // listed.
    m_Listed = true;
    UpdateHalo();
    UpdateFlare();
}

void Light::RemoveFromManager()
{
    if (m_Listed)
        GetLightManager().RemoveLight(*this);
    m_Listed = false;
    // Both lookups may return null, and the handle is then simply forgotten. No halo is 0, whereas
    // no flare is -1.
    if (m_HaloHandle != 0)
        if (LightHaloList* halos = GetLightHaloListPtr())
            halos->DeleteHalo(m_HaloHandle);
    m_HaloHandle = 0;
    if (m_FlareHandle != -1)
        if (FlareManager* flares = FlareManager::GetIfExists())
            flares->DeleteFlare(m_FlareHandle);
    m_FlareHandle = -1;
}

namespace
{
// The sRGB encoding of one channel (0 and below 0; above 1 by the 2.2 power).
float EncodeSRGB(float x)
{
    // Written as a negated test so that a NaN also gives 0.
    if (!(x > 0.0f))
        return 0.0f;
    // The straight segment near black: 0.002 gives about 0.0258.
    if (x <= 0.0031308f)
        return 12.92f * x;
    // The curved part: 0.5 gives about 0.735.
    if (x < 1.0f)
        return 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f;
    // Bright colours above 1 keep growing instead of being cut off: 2 gives about 1.37.
    return x == 1.0f ? 1.0f : std::pow(x, 1.0f / 2.2f);
}
} // namespace

void Light::UpdateHalo()
{
    GameObject* go = GetGameObjectPtr();
    if (m_SharedData->drawHalo && go && go->IsActive() && GetEnabled() && m_Listed)
    {
        const RenderSettings* settings = GetRenderSettings();
        const float strength = settings ? settings->m_HaloStrength : 0.5f;
        LightHaloList& halos = GetLightHaloList();
        // A handle the halo list no longer knows is replaced by a new one; if none can be had, the
        // light goes without a halo.
        if (m_HaloHandle == 0 || !halos.Find(m_HaloHandle))
            m_HaloHandle = halos.AddHalo();
        if (m_HaloHandle == 0)
            return;
        ColorRGBAf c = m_SharedData->renderData.color;
        if (GetLightingColorSpace() == 1)
            c = ColorRGBAf(EncodeSRGB(c.r), EncodeSRGB(c.g), EncodeSRGB(c.b), c.a);
        // The strength is encoded in either colour space, so 0.5 scales the colour by about 0.735.
        // The size below uses the plain strength: 0.5 with a range of 10 gives 5.
        c = c * EncodeSRGB(strength);
        const float reach = m_SharedData->type == kLightArea
                                ? std::max(m_SharedData->areaSize.x, m_SharedData->areaSize.y)
                                : m_SharedData->range;
        // Masking the layer with 31 keeps the shift inside 32 bits; layer 3 gives the mask 8.
        halos.UpdateHalo(m_HaloHandle, LightTransform(*this), c.ToBytes(), 1u << (go->GetLayer() & 31),
                         strength * reach);
        return;
    }
    if (m_HaloHandle != 0)
        if (LightHaloList* halos = GetLightHaloListPtr())
            halos->DeleteHalo(m_HaloHandle);
    m_HaloHandle = 0;
}

void Light::UpdateFlare()
{
    GameObject* go = GetGameObjectPtr();
    if (m_Flare != 0 && dynamic_object_cast<Flare>(InstanceIDToObject(m_Flare)) && go && go->IsActive() &&
        GetEnabled() && m_Listed)
    {
        // Brings the record up to date before its colour and type are read. The call may swap the
        // record, so nothing is taken from it earlier.
        FlushTransformChanges();
        FlareManager& flares = FlareManager::Get();
        if (m_FlareHandle == -1)
            m_FlareHandle = flares.AddFlare();
        const RenderSettings* settings = GetRenderSettings();
        ColorRGBAf c = m_SharedData->renderData.color;
        if (GetLightingColorSpace() == 1)
            c = ColorRGBAf(EncodeSRGB(c.r), EncodeSRGB(c.g), EncodeSRGB(c.b), c.a);
        // Colliders on the ignore-raycast layer and layer 1 never hide a flare.
        flares.UpdateFlare(m_FlareHandle, m_Flare, LightTransform(*this), m_SharedData->type == kLightDirectional, c,
                           1u << (go->GetLayer() & 31), 6u, settings ? settings->m_FlareStrength : 1.0f,
                           settings ? settings->m_FlareFadeSpeed : 3.0f);
        return;
    }
    // Reached when any condition above fails, including a flare asset that no longer exists, so a
    // stale flare is taken down here.
    if (m_FlareHandle != -1)
        if (FlareManager* flares = FlareManager::GetIfExists())
            flares->DeleteFlare(m_FlareHandle);
    m_FlareHandle = -1;
}

void Light::SetFlare(InstanceID flare)
{
    m_Flare = flare;
    UpdateFlare();
}

void Light::SetDrawHalo(bool draw)
{
    EnsureUniqueSharedData();
    m_SharedData->drawHalo = draw;
    UpdateHalo();
}

void Light::FlushTransformChanges()
{
    Transform* t = LightTransform(*this);
    if (!t)
        return;
    const Matrix4x4f now = t->GetLocalToWorldMatrixNoScale();
    // Tested before EnsureUniqueSharedData, so a listed light that has not moved causes no clone,
    // however many holders its record has.
    if (m_Listed && SameMatrix(now, m_SyncedLocalToWorld))
        return;
    EnsureUniqueSharedData();
    SyncTransformFromComponent();
    m_SharedData->Precompute();
}

void Light::SetColor(const ColorRGBAf& color)
{
    EnsureUniqueSharedData();
    m_SharedData->color = color;
    RefreshDerivedState();
}

void Light::SetType(int32_t type)
{
    EnsureUniqueSharedData();
    m_SharedData->type = type;
    RefreshDerivedState();
}

void Light::SetIntensity(float intensity)
{
    EnsureUniqueSharedData();
    m_SharedData->intensity = intensity < 0.0f ? 0.0f : intensity;
    RefreshDerivedState();
}

void Light::SetRange(float range)
{
    EnsureUniqueSharedData();
    // The test is written so that a NaN becomes 0, like a negative range.
    m_SharedData->range = range > 0.0f ? range : 0.0f;
    RefreshDerivedState();
}

void Light::SetSpotAngle(float angle)
{
    EnsureUniqueSharedData();
    m_SharedData->spotAngle = angle;
    // The whole check, cookie included: a new angle is when a spot light's
    // cookie that is not square is reported and dropped.
    CheckConsistency();
    RefreshDerivedState();
}

void Light::SetCullingMask(uint32_t mask)
{
    EnsureUniqueSharedData();
    // No refresh follows, since neither halo nor flare reads this mask; camera culling takes it
    // from the record at its next gathering.
    m_SharedData->cullingMask = mask;
}

void Light::SetRenderMode(int32_t mode)
{
    EnsureUniqueSharedData();
    m_SharedData->renderMode = mode;
}

void Light::SetShadowType(int32_t type)
{
    EnsureUniqueSharedData();
    m_SharedData->shadows.type = type;
}

void Light::SetShadowStrength(float strength)
{
    EnsureUniqueSharedData();
    // 1.7 becomes 1 and -0.2 becomes 0, while an infinite or NaN strength falls back to 1.
    m_SharedData->shadows.strength = std::isfinite(strength) ? std::clamp(strength, 0.0f, 1.0f) : 1.0f;
}

void Light::SetShadowCustomResolution(int32_t resolution)
{
    EnsureUniqueSharedData();
    // No custom size is kept as -1: 0 and -5 both give -1, and 10000 is held to 8192.
    m_SharedData->shadows.customResolution = resolution > 0 ? std::min(resolution, 8192) : -1;
}

void Light::SetShadowBias(float bias)
{
    EnsureUniqueSharedData();
    // Held to 0 to 10; a value that is not finite becomes 0.05.
    m_SharedData->shadows.bias = std::isfinite(bias) ? std::clamp(bias, 0.0f, 10.0f) : 0.05f;
}

bool Light::AddCommandBuffer(int32_t event, RenderingCommandBuffer* buffer, uint32_t passMask)
{
    if (event < 0 || event >= kLightEventCount)
    {
        LogReport(
            FormatString("Light event %d is out of range (0 to %d)", int(event), int(kLightEventCount - 1)).c_str(), 0,
            __FILE__, __LINE__, kLogModeScriptingError);
        return false;
    }
    // A null buffer is refused without a message, and before the record could be cloned for
    // nothing.
    if (!buffer)
        return false;
    EnsureUniqueSharedData();
    m_SharedData->commandBuffers.Add(event, buffer, passMask);
    return true;
}

void Light::RemoveCommandBuffers(int32_t event)
{
    EnsureUniqueSharedData();
    m_SharedData->commandBuffers.RemoveAll(event);
}

void Light::RemoveAllCommandBuffers()
{
    EnsureUniqueSharedData();
    m_SharedData->commandBuffers.RemoveAllEvents();
}

void Light::SetLightmappingMask(int32_t mask)
{
    EnsureUniqueSharedData();
    m_SharedData->bakingOutput.lightmappingMask = mask;
}

// ---------------------------------------------------------------- the light list

void LightManager::AddLight(Light& light)
{
    // Removing first keeps a light in the list at most once; adding a listed light again moves it
    // to the end.
    RemoveLight(light);
    m_Lights.push_back(&light);
}

void LightManager::RemoveLight(Light& light)
{
    for (size_t i = 0; i < m_Lights.size(); ++i)
        if (m_Lights[i] == &light)
        {
            // Erasing shifts the later lights down and so keeps the joining order, which decides
            // between equally important lights in FindMainLightIndex. A light that is not listed
            // changes nothing.
            m_Lights.erase(m_Lights.begin() + i);
            return;
        }
}

void ProcessLightTransformChanges()
{
    if (!s_LightManager)
        return;
    for (Light* light : s_LightManager->GetLights())
        light->FlushTransformChanges();
}

void InitializeLightManager()
{
    if (!s_LightManager)
        s_LightManager = new LightManager();
}

void CleanupLightManager()
{
    // Frees the list but not the lights in it. A later GetLightManager call starts again with an
    // empty list.
    delete s_LightManager;
    s_LightManager = nullptr;
}

LightManager& GetLightManager()
{
    InitializeLightManager();
    return *s_LightManager;
}
