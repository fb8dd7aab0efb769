/*
 * Keeps the baked lightmap list, the GI settings and the real-time GI mapping, reads and writes
 * them with upgrades from older stored versions, and hands texture ids to rendering through a
 * reference-counted snapshot. Code that changes the snapshot first calls UnshareSharedData, so a
 * reader that acquired it earlier keeps a stable view until it releases it. An additive load moves
 * the incoming renderers' indices past the present lightmaps and atlases and then appends the
 * incoming lists. An unload cuts the scene's range out and moves the remaining indices back by the
 * answered IndexShift. The texture ids are derived from the lightmap list, so they are rebuilt
 * after that list changes.
 */
#include "Runtime/GI/scene/LightmapSettings.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GI/lights/SharedLightData.h"
#include "Runtime/GI/scene/StoredReference.h"
#include "Runtime/GI/shadows/ShadowRendering.h"
#include "engine/camera/renderloops/ForwardLighting.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/registration/IEnlighten.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/core/text/FormatString.h"
#include "engine/loading/SceneRecord.h"
#include "engine/meshes/renderers/Renderer.h"
#include "engine/objects/ClassIDs.h"
#include "engine/serialize/AwakeAfterLoadQueue.h"
#include "engine/textures/BuiltinTextures.h"
#include "engine/textures/Texture.h"
#include "engine/textures/decoders/TextureDecodeValues.h"
#include "engine/transfer/AllTransfers.h"
#include "engine/transfer/ConvertingReadTransfer.h"

ORVEX_DEFINE_OBJECT_CLASS(LightmapSettings, "LightmapSettings", "", LightmapSettings::kClassID, false, true)

// ---------------------------------------------------------------------------
// 1. Stored form of the records
namespace
{
// A string literal can't itself be a template argument, so the stored type names are named
// constants that the StoredReference aliases below can take.
const char* const kObjectReference = "PPtr<Object>";
const char* const kTexture2DReference = "PPtr<Texture2D>";
const char* const kLightProbesReference = "PPtr<LightProbes>";
typedef StoredReference<kObjectReference> ObjectReference;
typedef StoredReference<kTexture2DReference> TextureReference;

// Both queries stay null until their setters run. The callers test for that and then take the
// answer as no.
LightmapSettings::LightProbesHoldDataQuery s_LightProbesHoldData = nullptr;
LightmapSettings::RGB9e5OutputQuery s_RGB9e5Output = nullptr;
} // namespace

// The specializations are declared ahead of the Transfer bodies because a specialization must be
// declared before the first use that would instantiate it: the mapping's Transfer, for one,
// already transfers arrays of the other records. The macro leaves out the last semicolon, which
// the line using it supplies.
#define ORVEX_GI_RECORD_TRAITS(Record, Name)                                                                           \
    template <> struct SerializeTraits<Record>                                                                         \
    {                                                                                                                  \
        static constexpr SerializeCategory kCategory = SerializeCategory::kStructure;                                  \
        static const char* GetTypeString() { return Name; }                                                            \
        template <class TransferFunction> static void Transfer(Record& data, TransferFunction& transfer);              \
    }

ORVEX_GI_RECORD_TRAITS(EnlightenRendererInformation, "EnlightenRendererInformation");
ORVEX_GI_RECORD_TRAITS(EnlightenSystemInformation, "EnlightenSystemInformation");
ORVEX_GI_RECORD_TRAITS(EnlightenSystemAtlasInformation, "EnlightenSystemAtlasInformation");
ORVEX_GI_RECORD_TRAITS(EnlightenTerrainChunksInformation, "EnlightenTerrainChunksInformation");
ORVEX_GI_RECORD_TRAITS(LightmapData, "LightmapData");
ORVEX_GI_RECORD_TRAITS(GISettings, "GISettings");
ORVEX_GI_RECORD_TRAITS(EnlightenSceneMapping, "EnlightenSceneMapping");

template <class TransferFunction>
void SerializeTraits<EnlightenRendererInformation>::Transfer(EnlightenRendererInformation& data,
                                                             TransferFunction& transfer)
{
    // The wrapper holds the address of the id and nothing is copied back from it afterwards, so a
    // read lands directly in the record.
    ObjectReference renderer{&data.renderer};
    transfer.Transfer(renderer, "renderer");
    // The renderer is the record's only object reference, so a pass that merely remaps references
    // is done here. A new reference field must be transferred above this return or it would not be
    // remapped.
    if constexpr (TransferFunction::kKindID == kTransferKindReferenceRemap)
        return;
    transfer.Transfer(data.dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem");
    transfer.Transfer(data.systemId, "systemId");
    transfer.Transfer(data.instanceHash, "instanceHash");
}

template <class TransferFunction>
void SerializeTraits<EnlightenSystemInformation>::Transfer(EnlightenSystemInformation& data, TransferFunction& transfer)
{
    transfer.Transfer(data.rendererIndex, "rendererIndex");
    transfer.Transfer(data.rendererSize, "rendererSize");
    transfer.Transfer(data.atlasIndex, "atlasIndex");
    transfer.Transfer(data.atlasOffsetX, "atlasOffsetX");
    transfer.Transfer(data.atlasOffsetY, "atlasOffsetY");
    transfer.Transfer(data.inputSystemHash, "inputSystemHash");
    transfer.Transfer(data.radiositySystemHash, "radiositySystemHash");
}

template <class TransferFunction>
void SerializeTraits<EnlightenSystemAtlasInformation>::Transfer(EnlightenSystemAtlasInformation& data,
                                                                TransferFunction& transfer)
{
    transfer.Transfer(data.atlasSize, "atlasSize");
    transfer.Transfer(data.atlasHash, "atlasHash");
    transfer.Transfer(data.firstSystemId, "firstSystemId");
}

template <class TransferFunction>
void SerializeTraits<EnlightenTerrainChunksInformation>::Transfer(EnlightenTerrainChunksInformation& data,
                                                                  TransferFunction& transfer)
{
    transfer.Transfer(data.firstSystemId, "firstSystemId");
    transfer.Transfer(data.numChunksInX, "numChunksInX");
    transfer.Transfer(data.numChunksInY, "numChunksInY");
}

template <class TransferFunction>
void SerializeTraits<LightmapData>::Transfer(LightmapData& data, TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TextureReference lightmap{&data.m_Lightmap};
    TextureReference dir{&data.m_DirLightmap};
    TextureReference mask{&data.m_ShadowMask};
    transfer.Transfer(lightmap, "m_Lightmap");
    transfer.Transfer(dir, "m_DirLightmap");
    transfer.Transfer(mask, "m_ShadowMask");
    // Data of version 1 holds the second texture under the name m_IndirectLightmap, so it is read
    // into m_DirLightmap, the same field the newer name fills. The version query is compiled only
    // for the converting read, so the other transfers need not offer it.
    if constexpr (TransferFunction::kKindID == kTransferKindConvertingRead)
    {
        if (transfer.IsStoredVersionAtMost(1))
        {
            TextureReference indirect{&data.m_DirLightmap};
            transfer.Transfer(indirect, "m_IndirectLightmap");
        }
    }
}

template <class TransferFunction>
void SerializeTraits<GISettings>::Transfer(GISettings& data, TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(data.m_BounceScale, "m_BounceScale");
    transfer.Transfer(data.m_IndirectOutputScale, "m_IndirectOutputScale");
    transfer.Transfer(data.m_AlbedoBoost, "m_AlbedoBoost");
    transfer.Transfer(data.m_TemporalCoherenceThreshold, "m_TemporalCoherenceThreshold");
    // The mode goes through a local so that the adjustment for writing doesn't change the live
    // setting. With mode 1 and baked lightmaps off, 0 is written while m_EnvironmentLightingMode
    // stays 1, and switching baked lightmaps on again brings the mode back.
    uint32_t environment = data.m_EnvironmentLightingMode;
    // Baked environment lighting means nothing without baked lightmaps.
    if constexpr (TransferFunction::kKindID == kTransferKindBinaryWrite)
        if (environment == 1 && !data.m_EnableBakedLightmaps)
            environment = 0;
    transfer.Transfer(environment, "m_EnvironmentLightingMode");
    // Reading filled only the local, so it has to be copied back. This must come before the
    // version 1 step below, which replaces the mode.
    if constexpr (TransferFunction::kIsReading)
        data.m_EnvironmentLightingMode = environment;
    transfer.Transfer(data.m_EnableBakedLightmaps, "m_EnableBakedLightmaps");
    transfer.Transfer(data.m_EnableRealtimeLightmaps, "m_EnableRealtimeLightmaps");
    transfer.Align();
    if constexpr (TransferFunction::kKindID == kTransferKindConvertingRead)
    {
        // Version 1 stored a flag instead of a mode: true becomes mode 0 and false becomes mode 1,
        // whatever the newer field gave above.
        if (transfer.IsStoredVersionAtMost(1))
        {
            // Absent, the flag reads as real-time environment lighting.
            bool dynamicEnvironment = true;
            transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
            data.m_EnvironmentLightingMode = dynamicEnvironment ? 0 : 1;
        }
    }
}

template <class TransferFunction>
void SerializeTraits<EnlightenSceneMapping>::Transfer(EnlightenSceneMapping& data, TransferFunction& transfer)
{
    transfer.Transfer(data.m_Renderers, "m_Renderers", kAlignAfter);
    // Among the mapping's arrays only the renderers hold object references, so a remapping pass
    // needs none of the others.
    if constexpr (TransferFunction::kKindID == kTransferKindReferenceRemap)
        return;
    transfer.Transfer(data.m_Systems, "m_Systems", kAlignAfter);
    transfer.Transfer(data.m_Probesets, "m_Probesets", kAlignAfter);
    transfer.Transfer(data.m_SystemAtlases, "m_SystemAtlases", kAlignAfter);
    transfer.Transfer(data.m_TerrainChunks, "m_TerrainChunks", kAlignAfter);
    // The sorted renderer index is not stored, so lookups by renderer would miss the new records
    // until it is rebuilt. The scene ranges are not stored either; they are set once the scene
    // handle is known, in OnSceneLoaded or MergeAdditiveScene.
    if constexpr (TransferFunction::kIsReading)
        data.RebuildRendererIndex();
}

// ---------------------------------------------------------------------------
// 2. The shared snapshot
void SharedLightmapSettingsData::Release()
{
    // fetch_sub answers the count before the decrease, so 1 means this was the last holder.
    // Acquire-release ordering makes what other threads did with the snapshot before letting go
    // visible to the thread that frees it.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The label is a member of the object about to be deleted, so it is copied out first and used
    // for both tables and the object.
    MemoryLabel own = label;
    ORVEX_FREE(own, baked);
    ORVEX_FREE(own, realtime);
    DeleteWithLabel(this, own);
}

namespace
{
// Answers a new table that the caller owns, or null when there is nothing to copy. A count stored
// beside the result must therefore be 0 when the result is null.
LightmapTextureIDs* CopyTable(const LightmapTextureIDs* from, int32_t count, MemoryLabel label)
{
    if (count <= 0 || from == nullptr)
        return nullptr;
    auto* table = static_cast<LightmapTextureIDs*>(ORVEX_MALLOC(label, sizeof(LightmapTextureIDs) * size_t(count)));
    std::memcpy(static_cast<void*>(table), from, sizeof(LightmapTextureIDs) * size_t(count));
    return table;
}
} // namespace

// ---------------------------------------------------------------------------
// 3. The manager
const char* GetLightmapsModeName(int32_t mode)
{
    // Any value other than non-directional is named "Directional", including values outside the
    // known modes.
    return mode == kLightmapsModeNonDirectional ? "Non-Directional" : "Directional";
}

// Null when there is no such manager or it has another type; the callers here test for it.
LightmapSettings* GetLightmapSettings()
{
    return dynamic_object_cast<LightmapSettings>(GetGameManagerByIndex(kManagerLightmapSettings));
}

// Fills `out` with one reference to the current snapshot. The receiver must pass `snapshot` to
// `release` once when it is done, and the table pointers are valid only until then. Without
// lightmap settings just the shadowmask mode is filled in and there is nothing to release.
void AcquireForwardLightmaps(ForwardLightmaps& out)
{
    // The tables are handed on as flat arrays of texture ids, which works only while a record is
    // exactly three ids without padding. The ids of lightmap 2 then start at element 6. The counts
    // below are in lightmaps, not in ids.
    static_assert(sizeof(LightmapTextureIDs) == 3 * sizeof(TextureID), "three ids per lightmap");
    out = ForwardLightmaps();
    out.shadowmaskMode = GetShadowQuality().shadowmaskMode;
    LightmapSettings* settings = GetLightmapSettings();
    if (!settings)
        return;
    SharedLightmapSettingsData* shared = settings->AcquireSharedData();
    out.snapshot = shared;
    out.release = [](void* snapshot) { static_cast<SharedLightmapSettingsData*>(snapshot)->Release(); };
    out.lightmapsMode = shared->lightmapsMode;
    out.baked = reinterpret_cast<const TextureID*>(shared->baked);
    // A missing table forces the count to 0, so a receiver that loops up to the count never
    // touches a null pointer.
    out.bakedCount = shared->baked ? shared->bakedCount : 0;
    out.realtime = reinterpret_cast<const TextureID*>(shared->realtime);
    out.realtimeCount = shared->realtime ? shared->realtimeCount : 0;
    // The decode values come from the settings as they are now, not from the snapshot, and are
    // copied by value, so they don't depend on the reference.
    Vector4f decode = settings->GetLightmapDecodeValues();
    Vector4f realtime = settings->GetRealtimeLightmapDecodeValues();
    for (int i = 0; i < 4; ++i)
    {
        out.decode[i] = decode[i];
        out.realtimeDecode[i] = realtime[i];
    }
}

TextureID GetTextureIDOrBlack(Texture* texture)
{
    return texture ? texture->GetTextureID() : GetBlackTextureID();
}

LightmapSettings::LightmapSettings(MemoryLabel label, ObjectCreationMode mode)
    : LevelGameManager(label, mode), m_Lightmaps(kMemDynamicArray), m_LightmapSceneRanges(kMemDynamicArray)
{
    // The snapshot exists from construction on, because Transfer and UnshareSharedData use it
    // without a null test.
    m_SharedData = NewWithLabel(SharedLightmapSettingsData, kMemDefault, kMemDefault);
}

LightmapSettings::~LightmapSettings()
{
    // This gives up only the object's own reference; a reader that still holds the snapshot keeps
    // it alive past this destructor.
    if (m_SharedData)
        m_SharedData->Release();
}

template <class TransferFunction> void LightmapSettings::Transfer(TransferFunction& transfer)
{
    // A read ends by storing the lightmaps mode in the snapshot. Unsharing first keeps that change
    // away from readers that hold the present one.
    if constexpr (TransferFunction::kIsReading)
        UnshareSharedData();
    Super::Transfer(transfer);
    transfer.SetVersion(kTransferVersion);
    transfer.Transfer(m_EnlightenSceneMapping, "m_EnlightenSceneMapping");
    StoredReference<kLightProbesReference> probes{&m_LightProbes};
    transfer.Transfer(probes, "m_LightProbes");
    transfer.Transfer(m_Lightmaps, "m_Lightmaps", kAlignAfter);
    // The renderers, the light probes and the lightmap textures transferred above are the
    // references of this object; the rest is plain values that remapping can skip.
    if constexpr (TransferFunction::kKindID == kTransferKindReferenceRemap)
        return;
    // The mode lives in the snapshot rather than in a member, so it travels through a local that
    // the upgrade steps below may still correct.
    int32_t mode = m_SharedData->lightmapsMode;
    transfer.Transfer(mode, "m_LightmapsMode");
    transfer.Align();
    transfer.Transfer(m_GISettings, "m_GISettings");
    transfer.Transfer(m_UseShadowmask, "m_UseShadowmask");
    // The upgrades run after the current fields have been read, since they overwrite those
    // results. For example, baked lightmaps are switched on for version 1 only after m_GISettings
    // was transferred; done earlier, the transfer could undo it. The conditions overlap on purpose
    // of the data's age: version 1 data passes through all of these steps, version 10 data only
    // through the last.
    if constexpr (TransferFunction::kKindID == kTransferKindConvertingRead)
    {
        if (transfer.IsStoredVersionAtMost(3))
            mode = kLightmapsModeDirectional;
        if (transfer.IsStoredVersionAtMost(1))
            m_GISettings.m_EnableBakedLightmaps = true;
        if (transfer.IsStoredVersionAtMost(8) && mode > kLightmapsModeDirectional)
            mode = kLightmapsModeDirectional;
        // Up to version 9 the setting was a number, of which anything above 0 counts as on. A
        // missing field leaves the local at 0 and so turns shadowmask off.
        if (transfer.IsStoredVersionAtMost(9))
        {
            int32_t shadowMaskMode = 0;
            transfer.Transfer(shadowMaskMode, "m_ShadowMaskMode");
            m_UseShadowmask = shadowMaskMode > 0;
        }
        // This older name differs from the current one only in the capital M, so the two are
        // separate fields to the reader.
        if (transfer.IsStoredVersionAtMost(10))
            transfer.Transfer(m_UseShadowmask, "m_UseShadowMask");
    }
    // Only a read stores the mode back. A write leaves the snapshot untouched, as it was not
    // unshared and others may be reading it.
    if constexpr (TransferFunction::kIsReading)
        m_SharedData->lightmapsMode = mode;
}
ORVEX_IMPLEMENT_TRANSFERS(LightmapSettings)

void LightmapSettings::Reset()
{
    // Only the shadowmask flag and the GI settings return to their defaults; the lightmaps, the
    // ranges, the mapping and the snapshot stay.
    LevelGameManager::Reset();
    m_UseShadowmask = true;
    m_GISettings = GISettings();
}

// The ids are looked up here and not in Transfer because they need the referenced textures as
// objects. Between the two calls the snapshot holds the new mode but still the previous id tables.
void LightmapSettings::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    LevelGameManager::AwakeAfterLoad(mode);
    UpdateLightmapTextureIDs();
}

// The mapping's arrays refer to one another by index, so one index out of range makes the whole
// mapping unusable and it is cleared as a unit. The baked lightmaps are kept.
void LightmapSettings::CheckConsistency()
{
    LevelGameManager::CheckConsistency();
    const char* problem = nullptr;
    if (m_EnlightenSceneMapping.IsConsistent(&problem))
        return;
    LogReport(
        FormatString("The lightmap settings' GI scene mapping is damaged (%s is out of range) and is dropped.", problem)
            .c_str(),
        0, "", 0, kLogModeError);
    m_EnlightenSceneMapping.Clear();
}

// Copy on write: with a count of 1 this object is the only holder and changes the snapshot in
// place. Otherwise it moves to a deep copy, and the other holders keep the old block with its
// tables. Pointers or references into the snapshot must be taken after this call, as m_SharedData
// may change.
void LightmapSettings::UnshareSharedData()
{
    if (m_SharedData->refCount.load(std::memory_order_acquire) == 1)
        return;
    SharedLightmapSettingsData* old = m_SharedData;
    auto* fresh = NewWithLabel(SharedLightmapSettingsData, kMemDefault, old->label);
    fresh->lightmapsMode = old->lightmapsMode;
    fresh->hasShadowMasks = old->hasShadowMasks;
    fresh->bakedCount = old->bakedCount;
    fresh->baked = CopyTable(old->baked, old->bakedCount, old->label);
    fresh->realtimeCount = old->realtimeCount;
    fresh->realtime = CopyTable(old->realtime, old->realtimeCount, old->label);
    m_SharedData = fresh;
    // The old block is released only after its tables were copied. The other holders may have let
    // go since the count was read, in which case this call frees it.
    old->Release();
}

// The answer carries a reference of its own, which the caller must give back with Release.
SharedLightmapSettingsData* LightmapSettings::AcquireSharedData()
{
    if (!m_SharedData)
        m_SharedData = NewWithLabel(SharedLightmapSettingsData, kMemDefault, kMemDefault);
    m_SharedData->AddRef();
    return m_SharedData;
}

// Snapshots acquired before this call keep the earlier mode; the next acquire sees the new one.
void LightmapSettings::SetLightmapsMode(int32_t mode)
{
    UnshareSharedData();
    m_SharedData->lightmapsMode = mode;
}

// Has to run after a change to m_Lightmaps, because rendering reads the ids from the snapshot and
// not the list. The real-time table is left as it is.
void LightmapSettings::UpdateLightmapTextureIDs()
{
    UnshareSharedData();
    SharedLightmapSettingsData& shared = *m_SharedData;
    ORVEX_FREE(shared.label, shared.baked);
    // With no lightmaps nothing is allocated below, so without this reset the pointer would still
    // name the freed table.
    shared.baked = nullptr;
    shared.bakedCount = static_cast<int32_t>(m_Lightmaps.size());
    if (shared.bakedCount > 0)
    {
        size_t bytes = sizeof(LightmapTextureIDs) * m_Lightmaps.size();
        shared.baked = static_cast<LightmapTextureIDs*>(ORVEX_MALLOC(shared.label, bytes));
        std::memset(static_cast<void*>(shared.baked), 0, bytes);
    }
    bool masks = false;
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        const LightmapData& data = m_Lightmaps[i];
        // The mask texture is kept in a local because its id can't tell afterwards whether it was
        // found: a missing mask gets the black texture's id. With three lightmaps of which one has
        // a mask, all three entries get a mask id, two of them black, and hasShadowMasks is true.
        Texture* mask = dynamic_object_cast<Texture>(PPtrToObject(data.m_ShadowMask));
        shared.baked[i].lightmap = GetTextureIDOrBlack(dynamic_object_cast<Texture>(PPtrToObject(data.m_Lightmap)));
        shared.baked[i].dirLightmap =
            GetTextureIDOrBlack(dynamic_object_cast<Texture>(PPtrToObject(data.m_DirLightmap)));
        shared.baked[i].shadowMask = GetTextureIDOrBlack(mask);
        masks = masks || mask != nullptr;
    }
    shared.hasShadowMasks = masks;
}

// The ids are copied, so the caller keeps its own array. That array must not be this object's
// current table, which is freed before the copy. A null array or a count of 0 or less leaves no
// table and a count of 0.
void LightmapSettings::SetRealtimeLightmapTextureIDs(const LightmapTextureIDs* ids, int32_t count)
{
    UnshareSharedData();
    SharedLightmapSettingsData& shared = *m_SharedData;
    ORVEX_FREE(shared.label, shared.realtime);
    shared.realtime = CopyTable(ids, count, shared.label);
    shared.realtimeCount = shared.realtime ? count : 0;
}

void LightmapSettings::SetLightmaps(const dynamic_array<LightmapData>& lightmaps)
{
    m_Lightmaps.assign(lightmaps.begin(), lightmaps.end());
    UpdateLightmapTextureIDs();
}

// All or nothing: if the sum passes the limit, neither lightmaps nor a range are added. With 10
// lightmaps present and 3 appended, the scene's range becomes first 10, count 3.
void LightmapSettings::AppendLightmaps(int32_t sceneHandle, const dynamic_array<LightmapData>& lightmaps)
{
    const int32_t n = static_cast<int32_t>(lightmaps.size());
    if (n <= 0)
        return;
    const int32_t count = static_cast<int32_t>(m_Lightmaps.size());
    // The sum is formed in 64 bits so that it can't overflow before it is compared.
    if (int64_t(count) + n > kMaxLightmaps)
    {
        CoreString message = FormatString("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. ",
                                          n, kMaxLightmaps);
        LogReport(message.c_str(), 0, "", 0, kLogModeError);
        return;
    }
    for (const LightmapData& data : lightmaps)
        m_Lightmaps.push_back(data);
    // A full list doubles its capacity, starting from 1, so it grows 1, 2, 4, 8 and repeated
    // additive loads seldom reallocate.
    if (m_LightmapSceneRanges.size() == m_LightmapSceneRanges.capacity())
        m_LightmapSceneRanges.reserve(std::max<size_t>(1, m_LightmapSceneRanges.capacity() * 2));
    AddSceneRange(m_LightmapSceneRanges, sceneHandle, count, n);
    UpdateLightmapTextureIDs();
}

// Answers how the renderers' baked indices must move, which the caller applies. With ranges (0,
// 4), (4, 2) and (6, 3), removing the second erases lightmaps 4 and 5, moves the third range's
// first from 6 to 4 and answers threshold 6, delta -2, so index 7 becomes 5. This relies on the
// ranges lying in list order, as appending leaves them.
IndexShift LightmapSettings::RemoveLightmapsForScene(int32_t sceneHandle)
{
    int index = FindSceneRange(m_LightmapSceneRanges, sceneHandle);
    if (index < 0)
        return kNoIndexShift;
    // The range is copied and its place noted before the erase below, which would leave a
    // reference naming another range or nothing.
    const SceneIndexRange range = m_LightmapSceneRanges[index];
    const bool wasLast = size_t(index) + 1 == m_LightmapSceneRanges.size();
    // Both ends are clamped to the list, since the range may reach past it. Range (4, 2) over five
    // lightmaps erases only index 4.
    const size_t first = std::min(size_t(std::max(range.first, 0)), m_Lightmaps.size());
    const size_t end = std::min(first + size_t(std::max(range.count, 0)), m_Lightmaps.size());
    m_Lightmaps.erase(m_Lightmaps.begin() + first, m_Lightmaps.begin() + end);
    m_LightmapSceneRanges.erase(m_LightmapSceneRanges.begin() + index);
    for (size_t i = size_t(index); i < m_LightmapSceneRanges.size(); ++i)
        m_LightmapSceneRanges[i].first -= range.count;
    UpdateLightmapTextureIDs();
    // Nothing lies behind the last range, so no remaining index has to move.
    if (wasLast)
        return kNoIndexShift;
    return IndexShift{range.first + range.count, -range.count};
}

// The first lightmap speaks for the whole list, because one set of decode values serves all
// lightmaps. If the list is empty or that texture is not found, the values for usage mode 0 are
// answered.
Vector4f LightmapSettings::GetLightmapDecodeValues() const
{
    const bool linear = GetLightingColorSpace() == 1;
    if (!m_Lightmaps.empty())
        if (Texture* texture = dynamic_object_cast<Texture>(PPtrToObject(m_Lightmaps[0].m_Lightmap)))
            return GetTextureDecodeValues(texture->GetUsageMode(), linear && texture->GetStoredColorSpace() != 0);
    return GetTextureDecodeValues(0, false);
}

Vector4f LightmapSettings::GetRealtimeLightmapDecodeValues() const
{
    const bool rgb9e5 = s_RGB9e5Output != nullptr && s_RGB9e5Output();
    return Vector4f{rgb9e5 ? 1.0f : 5.0f, GetLightingColorSpace() == 0 ? 0.4545454f : 1.0f, 0.0f, 0.0f};
}

Object* LightmapSettings::GetLightProbes() const
{
    return PPtrToObject(m_LightProbes);
}

// Without a registered query this is false even when a probes object exists, so an additive load
// then leaves the current probes in place.
bool LightmapSettings::HasLightProbesWithData() const
{
    Object* probes = GetLightProbes();
    return probes != nullptr && s_LightProbesHoldData != nullptr && s_LightProbesHoldData(probes);
}

// There is one slot, so a later query replaces the earlier one, and null returns to the
// unregistered state.
void LightmapSettings::SetLightProbesHoldDataQuery(LightProbesHoldDataQuery query)
{
    s_LightProbesHoldData = query;
}

void LightmapSettings::SetRGB9e5OutputQuery(RGB9e5OutputQuery query)
{
    s_RGB9e5Output = query;
}

// ---------------------------------------------------------------------------
// 4. Scene events
namespace
{
// A mode in neither this group nor the next changes no ranges and merges nothing, though
// OnSceneLoaded still tells the GI interface about it.
bool IsReplacingLoad(uint32_t mode)
{
    return mode == 0 || mode == 2;
}
bool IsAddingLoad(uint32_t mode)
{
    return mode == 1 || mode == 5;
}
// 0xFFFE and 0xFFFF are not positions in the list and must never be moved: adding 3 to 0xFFFF
// would wrap to 2 and give the renderer an unrelated lightmap.
bool IsLightmapIndex(uint16_t index)
{
    return index < 0xFFFE;
}
} // namespace

// After a replacing load everything present belongs to the new scene, so each list gets one range
// over its whole length. An adding load merges instead. The GI interface is called last, when
// ranges and indices are settled, and also when there are no active settings.
void LightmapSettings::OnSceneLoaded(int32_t sceneHandle, AwakeAfterLoadQueue& loaded, uint32_t loadMode)
{
    if (LightmapSettings* active = GetLightmapSettings())
    {
        if (IsReplacingLoad(loadMode))
        {
            active->m_EnlightenSceneMapping.ResetSceneRanges(sceneHandle);
            ResetRangeList(active->m_LightmapSceneRanges, sceneHandle,
                           static_cast<int32_t>(active->m_Lightmaps.size()));
        }
        else if (IsAddingLoad(loadMode))
            active->MergeAdditiveScene(sceneHandle, loaded);
    }
    if (IEnlighten* enlighten = GetEnlightenInterface())
        enlighten->OnSceneLightingLoaded(sceneHandle, loadMode);
}

void LightmapSettings::MergeAdditiveScene(int32_t sceneHandle, AwakeAfterLoadQueue& loaded)
{
    LightmapSettings* incoming = nullptr;
    // Takes the first lightmap settings found in the load queue. The inner break leaves one
    // bucket, and the test of `incoming` in the outer loop stops the rest.
    for (int bucket = 0; bucket < AwakeAfterLoadQueue::kBucketCount && !incoming; ++bucket)
        for (const AwakeAfterLoadQueue::Item& item : loaded.GetBucket(bucket))
            if ((incoming = dynamic_object_cast<LightmapSettings>(InstanceIDToLoadedObject(item.instanceID))))
                break;
    if (incoming == nullptr || incoming == this)
        return;
    EnlightenSceneMapping& theirs = incoming->m_EnlightenSceneMapping;
    if (!incoming->m_Lightmaps.empty() || !theirs.m_Systems.empty())
    {
        // Differing modes don't stop the merge: the warning is logged and the current mode stays
        // in force.
        if (incoming->GetLightmapsMode() != GetLightmapsMode())
        {
            const char* current = GetLightmapsModeName(GetLightmapsMode());
            CoreString message = FormatString("The loaded level has a different lightmaps mode than the current one. "
                                              "Current: %s. Loaded: %s. Will use: %s.",
                                              current, GetLightmapsModeName(incoming->GetLightmapsMode()), current);
            LogReport(message.c_str(), 0, "", 0, kLogModeScriptingWarning);
        }
        // The counts must be read before the appends below, as they are the offsets by which the
        // incoming entries move. With 3 lightmaps and 2 atlases here, an incoming renderer with
        // baked index 0 gets 3 and one with real-time index 1 gets 3. Real-time indices count
        // atlases, not systems.
        const uint16_t baked = static_cast<uint16_t>(m_Lightmaps.size());
        const uint16_t atlases = static_cast<uint16_t>(m_EnlightenSceneMapping.m_SystemAtlases.size());
        if (baked != 0 || atlases != 0)
            for (int bucket = 0; bucket < AwakeAfterLoadQueue::kBucketCount; ++bucket)
                for (const AwakeAfterLoadQueue::Item& item : loaded.GetBucket(bucket))
                {
                    Renderer* renderer = dynamic_object_cast<Renderer>(InstanceIDToLoadedObject(item.instanceID));
                    if (!renderer)
                        continue;
                    if (IsLightmapIndex(renderer->GetLightmapIndex()))
                        renderer->SetLightmapIndex(uint16_t(renderer->GetLightmapIndex() + baked));
                    if (IsLightmapIndex(renderer->GetLightmapIndexDynamic()))
                        renderer->SetLightmapIndexDynamic(uint16_t(renderer->GetLightmapIndexDynamic() + atlases));
                }
        AppendLightmaps(sceneHandle, incoming->m_Lightmaps);
        if (!theirs.m_Systems.empty())
        {
            // A mapping read from storage carries no ranges, so it gets one over all its systems
            // before it is appended.
            if (theirs.m_SceneRanges.empty())
                theirs.ResetSceneRanges(sceneHandle);
            m_EnlightenSceneMapping.AppendSceneMapping(sceneHandle, theirs);
        }
    }
    // Probes are replaced, not combined, and only by ones that hold data, so a scene without baked
    // probes keeps the current set. This runs even if the scene brought neither lightmaps nor
    // systems.
    if (incoming->HasLightProbesWithData())
        m_LightProbes = incoming->m_LightProbes;
}

void LightmapSettings::OnSceneUnloadedLightmaps(int32_t sceneHandle)
{
    LightmapSettings* active = GetLightmapSettings();
    if (!active)
        return;
    // Baked lightmaps and atlases are numbered separately, so the two removals give separate
    // shifts, and a scene may have contributed to just one of them.
    IndexShift realtime = kNoIndexShift;
    int range = active->m_EnlightenSceneMapping.FindSceneRange(sceneHandle);
    if (range >= 0)
    {
        realtime = active->m_EnlightenSceneMapping.RemoveSceneRange(range);
        if (IEnlighten* enlighten = GetEnlightenInterface())
            enlighten->LoadSceneSystems(sceneHandle, false, "", true);
    }
    IndexShift baked = active->RemoveLightmapsForScene(sceneHandle);
    // With no shift on either side no index changes, which spares the walk over all renderers.
    if (baked.delta == 0 && realtime.delta == 0)
        return;
    dynamic_array<Renderer*> renderers(kMemTempAlloc);
    CollectSceneRenderers(renderers);
    for (Renderer* renderer : renderers)
    {
        uint16_t index = renderer->GetLightmapIndex();
        // The delta has to be tested first: the threshold of an empty shift is -1, which every
        // index reaches. With threshold 6 and delta -2, index 7 becomes 5 and index 3 stays. The
        // sum is formed as int, so the negative delta works before the result is narrowed to 16
        // bits.
        if (baked.delta != 0 && index >= baked.threshold && index <= 0xFFFD)
            renderer->SetLightmapIndex(uint16_t(index + baked.delta));
        uint16_t dynamicIndex = renderer->GetLightmapIndexDynamic();
        if (realtime.delta != 0 && dynamicIndex >= realtime.threshold && dynamicIndex < 0xFFFE)
            renderer->SetLightmapIndexDynamic(uint16_t(dynamicIndex + realtime.delta));
    }
}

// Takes over the light probes, the lightmaps with their ranges, the mapping and the real-time ids.
// The lightmaps mode, the GI settings and the shadowmask flag remain this object's own.
void LightmapSettings::CopyStateFrom(const LightmapSettings& previous)
{
    m_LightProbes = previous.m_LightProbes;
    m_Lightmaps.assign(previous.m_Lightmaps.begin(), previous.m_Lightmaps.end());
    m_LightmapSceneRanges.assign(previous.m_LightmapSceneRanges.begin(), previous.m_LightmapSceneRanges.end());
    m_EnlightenSceneMapping = previous.m_EnlightenSceneMapping;
    m_EnlightenSceneMapping.RebuildRendererIndex();
    UpdateLightmapTextureIDs();
    const SharedLightmapSettingsData& theirs = *previous.m_SharedData;
    // The real-time ids can't be derived from the copied list as the baked ones are, so they are
    // copied from the other object's snapshot into a table of this one.
    SetRealtimeLightmapTextureIDs(theirs.realtime, theirs.realtimeCount);
}

// The merged lightmaps of all loaded scenes sit in the active scene's settings, so they must
// follow when another scene becomes active. The previous settings keep their copy. If either scene
// or its settings are absent, nothing is carried over.
void LightmapSettings::OnActiveSceneChangedLightmaps(SceneRecord* previous, SceneRecord* next)
{
    if (!previous || !next || previous == next)
        return;
    auto* from = dynamic_object_cast<LightmapSettings>(previous->GetLevelManager(kManagerLightmapSettings));
    auto* to = dynamic_object_cast<LightmapSettings>(next->GetLevelManager(kManagerLightmapSettings));
    if (from && to && from != to)
        to->CopyStateFrom(*from);
}

// Only unloading and the change of the active scene arrive through these events; OnSceneLoaded is
// not registered here and must be called directly.
void LightmapSettings::InitializeClass()
{
    EngineEventCallbacks& events = GetEngineEventCallbacks();
    events.sceneUnloaded().Register(&LightmapSettings::OnSceneUnloadedLightmaps);
    events.activeSceneChanged().Register(&LightmapSettings::OnActiveSceneChangedLightmaps);
}

// Unregistering names the same functions as InitializeClass, so a callback added there needs its
// counterpart here.
void LightmapSettings::CleanupClass()
{
    EngineEventCallbacks& events = GetEngineEventCallbacks();
    events.sceneUnloaded().Unregister(&LightmapSettings::OnSceneUnloadedLightmaps);
    events.activeSceneChanged().Unregister(&LightmapSettings::OnActiveSceneChangedLightmaps);
}
