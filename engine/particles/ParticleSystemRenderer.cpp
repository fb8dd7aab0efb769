// Sections: stored form, life cycle and settings, bounds and visibility,
// module start (the transform update is ParticleRendererTransforms.cpp).
#include "engine/particles/ParticleSystemRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/text/FormatString.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/meshes/TriangleStrips.h"
#include "engine/meshes/renderers/RendererUpdateManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleManager.h"
#include "engine/particles/ParticleRendererHooks.h"
#include "engine/particles/ParticleRendererTransforms.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/geometry/ParticleGeometry.h"
#include "engine/transfer/AllTransfers.h"

// Holds a particle renderer's stored settings, its vertex stream list and up to four mesh
// references, and derives from them the vertex layout, the mesh cache and the bounds that drawing
// uses. Transfer fills the stored part and AwakeAfterLoad then resolves the mesh ids into the
// cache. Two functions handed out in InitializeClass link it to the particle system on the same
// game object: one reports renderer settings to the particle code, the other brings a finished
// update's bounds and play state back. Frame geometry is owned by the renderer and released when
// it is replaced, cleaned up or destroyed.
ORVEX_DEFINE_OBJECT_CLASS(ParticleSystemRenderer, "ParticleSystemRenderer", "", ParticleSystemRenderer::kClassID, false,
                          true)

namespace
{
// Supplies just the class name that PPtr needs, so the mesh references can be transferred as plain
// instance ids. No mesh is resolved here; UpdateCachedMeshes does that later.
struct MeshName
{
    struct Record
    {
        const char* className;
    };
    static inline const Record s_TypeRecord{"Mesh"};
};

// A system without a game object, or without a renderer beside it, gets the info as constructed,
// with present not set to true. The mesh extent comes from the cache, so it stays 0 until
// UpdateCachedMeshes has found a usable mesh.
ParticleRendererInfo RendererInfo(const ParticleSystem& system)
{
    ParticleRendererInfo info;
    GameObject* go = system.GetGameObjectPtr();
    const ParticleSystemRenderer* r = go ? go->QueryComponent<ParticleSystemRenderer>() : nullptr;
    if (!r)
        return info;
    info.present = true;
    info.renderMode = r->GetSettings().renderMode;
    info.velocityScale = r->GetSettings().velocityScale;
    info.lengthScale = r->GetSettings().lengthScale;
    info.pivot = r->GetSettings().pivot;
    // Mesh particles reach as far as their largest mesh's box.
    if (info.renderMode == kParticleRenderMesh)
        info.meshExtent = r->GetLargestMeshExtent();
    return info;
}

// The system's completion on the main thread: bounds and visibility.
void HandOff(ParticleSystem& system)
{
    GameObject* go = system.GetGameObjectPtr();
    ParticleSystemRenderer* r = go ? go->QueryComponent<ParticleSystemRenderer>() : nullptr;
    if (!r)
        return;
    r->SetWorldBounds(system.GetWorldBounds());
    // A renderer outside the scene is not asked about visibility, and a system already culled is
    // not told a second time.
    if (!system.GetState().culled && r->IsInScene() && !r->IsVisibleInScene())
        system.BecameInvisible();
    // The renderer takes part in culling and drawing while its system plays;
    // a retired system's renderer leaves the scene until the next Play.
    r->SetRenderingAllowed(system.GetState().playState != kParticleStopped);
}
} // namespace

// Turns the old bit mask into a stream list. Ids come out in bit order, up to three per bit, and
// the filler entries are skipped. Mask 27 has bits 0, 1, 3 and 4 set, so the list becomes 0, 1, 3,
// 4, 5 plus the marker, and 5 is returned. The buffer needs one place more than kMaxStreams for
// that marker.
int StreamsFromLegacyMask(uint32_t mask, uint8_t out[ParticleSystemRenderer::kMaxStreams + 1])
{
    static const uint8_t kBits[14][3] = {{0, 45, 45},  {1, 45, 45},  {2, 45, 45},  {3, 45, 45},  {4, 5, 45},
                                         {5, 8, 9},    {10, 11, 45}, {14, 12, 45}, {16, 15, 45}, {19, 31, 45},
                                         {21, 22, 45}, {34, 45, 45}, {38, 45, 45}, {25, 27, 45}};
    int n = 0;
    for (int bit = 0; bit < 14; ++bit)
        if (mask & (1u << bit))
            for (uint8_t id : kBits[bit])
                if (id != kParticleStreamEnd && n < ParticleSystemRenderer::kMaxStreams)
                    out[n++] = id;
    out[n] = kParticleStreamEnd;
    return n;
}

// ---------------------------------------------------------------- stored form

template <class TransferFunction> void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kStoredVersion);
    // Remembered before the fields are read, so the end of the function can tell whether this
    // transfer changed the mode.
    const uint16_t modeBefore = m_Settings.renderMode;
    ParticleRendererSettings& s = m_Settings;
    // A reference remap only needs the object references, so it skips the plain values and goes on
    // to the four meshes.
    if constexpr (TransferFunction::kKindID != kTransferKindReferenceRemap)
    {
        transfer.Transfer(s.renderMode, "m_RenderMode");
        transfer.Transfer(s.sortMode, "m_SortMode");
        transfer.Transfer(s.minParticleSize, "m_MinParticleSize");
        transfer.Transfer(s.maxParticleSize, "m_MaxParticleSize");
        transfer.Transfer(s.cameraVelocityScale, "m_CameraVelocityScale");
        transfer.Transfer(s.velocityScale, "m_VelocityScale");
        transfer.Transfer(s.lengthScale, "m_LengthScale");
        transfer.Transfer(s.sortingFudge, "m_SortingFudge");
        transfer.Transfer(s.normalDirection, "m_NormalDirection");
        transfer.Transfer(s.renderAlignment, "m_RenderAlignment");
        transfer.Transfer(s.pivot, "m_Pivot", 0x200000);
        transfer.Transfer(m_UseCustomVertexStreams, "m_UseCustomVertexStreams", 0x800000);
        transfer.Align();
        // The list is stored at its real length, without the marker. When reading, SetStreams puts
        // the marker back.
        dynamic_array<uint8_t> streams(kMemParticles);
        if constexpr (!TransferFunction::kIsReading)
            streams.assign(m_VertexStreams, m_VertexStreams + GetStreamCount());
        transfer.Transfer(streams, "m_VertexStreams");
        transfer.Align();
        if constexpr (TransferFunction::kIsReading)
        {
            // The fixed list holds 45 ids and the marker: a longer stored list keeps its first 45.
            if (streams.size() > size_t(kMaxStreams))
                LogReport(FormatString("A particle renderer stores %zu vertex streams; the first %d are kept",
                                       streams.size(), kMaxStreams)
                              .c_str(),
                          0, __FILE__, __LINE__, kLogModeScriptingWarning, GetInstanceID());
            SetStreams(streams.data(), int(std::min(streams.size(), size_t(kMaxStreams))));
        }
    }
    for (int i = 0; i < 4; ++i)
    {
        static const char* const kNames[4] = {"m_Mesh", "m_Mesh1", "m_Mesh2", "m_Mesh3"};
        // The wrapper is temporary: the id goes in, the transfer may replace it, and the result is
        // copied back, which makes one path serve writing, reading and remapping.
        PPtr<MeshName> mesh(m_Meshes[i]);
        transfer.Transfer(mesh, kNames[i]);
        m_Meshes[i] = mesh.GetInstanceID();
    }
    if constexpr (TransferFunction::kKindID != kTransferKindReferenceRemap)
        transfer.Transfer(m_MaskInteraction, "m_MaskInteraction");
    if constexpr (TransferFunction::kKindID == kTransferKindConvertingRead)
    {
        // Data up to version 3 in mesh mode gets local alignment whatever alignment was read
        // above.
        if (transfer.IsStoredVersionAtMost(3) && s.renderMode == kParticleRenderMesh)
            s.renderAlignment = kParticleAlignLocal;
        // Stretched particles stored up to version 3 have their pivot halved: 1.0 is read as 0.5.
        if (transfer.IsStoredVersionAtMost(3) && s.renderMode == kParticleRenderStretch)
            s.pivot = s.pivot * 0.5f;
        if (transfer.IsStoredVersionAtMost(2))
        {
            // Version 2 and older data describes its streams by mask, so the list read above is
            // replaced. In version 1 and older, a mask other than 27 also turns custom streams on;
            // version 2 keeps the flag it was read with.
            int32_t mask = 27;
            transfer.Transfer(mask, "m_VertexStreamMask");
            StreamsFromLegacyMask(uint32_t(mask), m_VertexStreams);
            if (mask != 27 && transfer.IsStoredVersionAtMost(1))
                m_UseCustomVertexStreams = true;
        }
    }
    // Setting the flag to the opposite of the current choice makes the comparison in
    // UpdateVertexLayout fail, so the layout is rebuilt even when the stream list itself is
    // unchanged.
    if (s.renderMode != modeBefore)
        m_LayoutBuiltForCustom = !m_UseCustomVertexStreams;
}
ORVEX_IMPLEMENT_TRANSFERS(ParticleSystemRenderer)

// ---------------------------------------------------------------- life cycle

ParticleSystemRenderer::ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererParticleSystem, label, mode)
{
    ResetSettings();
    // Particles start without shadows (casting and receiving) and without
    // reflection and light probes; stored data sets them as it holds them.
    using namespace RendererFlags;
    SetFlags(GetFlags() & ~(kShadowCastingMask | kReceiveShadows | kReflectionProbeUsageMask | kLightProbeUsageMask));
}

ParticleSystemRenderer::~ParticleSystemRenderer()
{
    // Does nothing when CleanupBeforeDestroy has already dropped the geometry.
    SetFrameGeometry(nullptr);
}

void ParticleSystemRenderer::SetFrameGeometry(ParticleGeometryJobData* job)
{
    // Setting the job already held must stop here, because the release below would drop the very
    // job being kept.
    if (m_FrameGeometry == job)
        return;
    ReleaseParticleGeometryJob(m_FrameGeometry);
    m_FrameGeometry = job;
    // Clearing must also work when there is no manager any more, so that case uses the pointer
    // that may be null; setting a job requires the manager.
    if (ParticleManager* manager = job ? &GetParticleManager() : GetParticleManagerPtr())
        manager->SetHoldsFrameGeometry(*this, job != nullptr);
}

void ParticleSystemRenderer::ResetSettings()
{
    m_Settings = ParticleRendererSettings();
    m_UseCustomVertexStreams = false;
    const uint8_t defaults[4] = {kParticleStreamPosition, kParticleStreamNormal, kParticleStreamColor,
                                 kParticleStreamUV0};
    SetStreams(defaults, 4);
    // Only the stored ids are cleared. The cached meshes and their user registrations stay until
    // UpdateCachedMeshes next runs.
    for (int32_t& m : m_Meshes)
        m = 0;
    m_MaskInteraction = 0;
    // The opposite of the custom flag set above, so the next UpdateVertexLayout cannot reuse the
    // old layout.
    m_LayoutBuiltForCustom = true;
    m_WorldBounds = AABB({0, 0, 0}, {0, 0, 0});
}

void ParticleSystemRenderer::Reset()
{
    Super::Reset();
    ResetSettings();
}

void ParticleSystemRenderer::ResetForNewComponent()
{
    Super::ResetForNewComponent();
    ResetSettings();
}

void ParticleSystemRenderer::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Counts of 0 and 1 are raised to 2; larger counts are kept.
    if (GetMaterialCount() <= 1)
        SetMaterialCount(2);
    UpdateMaskInteractionProperty();
    UpdateCachedMeshes();
}

void ParticleSystemRenderer::UpdateMaskInteractionProperty()
{
    static FastPropertyName s_MaskEnabled;
    if (!s_MaskEnabled.IsValid())
        s_MaskEnabled.Init("_MaskInteractionEnabled");
    ShaderPropertySheet* sheet = GetWritablePropertySheet();
    if (!sheet)
        return;
    sheet->ReserveProperties(1);
    // The shader property is only on or off: every non-zero interaction mode becomes 1. The hash
    // is computed afterwards so that it covers the new value.
    sheet->SetFloat(s_MaskEnabled, m_MaskInteraction != 0 ? 1.0f : 0.0f);
    sheet->ComputeHash();
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    ParticleRendererSettings& s = m_Settings;
    // Written as a comparison so that NaN, which fails it, becomes 0. The next two lines rely on
    // the same effect: a NaN maximum becomes the minimum, and a NaN normal direction becomes 0.
    s.minParticleSize = s.minParticleSize > 0.0f ? s.minParticleSize : 0.0f;
    s.maxParticleSize = s.maxParticleSize > s.minParticleSize ? s.maxParticleSize : s.minParticleSize;
    s.normalDirection = s.normalDirection > 0.0f ? std::min(s.normalDirection, 1.0f) : 0.0f;
    for (float* f : {&s.cameraVelocityScale, &s.velocityScale, &s.lengthScale, &s.sortingFudge, &s.pivot.x, &s.pivot.y,
                     &s.pivot.z})
        if (!std::isfinite(*f))
            *f = 0.0f;
    // Infinity passes the comparisons above and is caught here. With an infinite minimum and a
    // maximum of 3, the maximum was first raised to infinity; now the minimum becomes 0 and the
    // maximum 0.5. The minimum has to be repaired first because the maximum's fallback uses it.
    if (!std::isfinite(s.minParticleSize))
        s.minParticleSize = 0.0f;
    if (!std::isfinite(s.maxParticleSize))
        s.maxParticleSize = std::max(0.5f, s.minParticleSize);
}

// Picks one of three sources: the first cached mesh's channels for mesh particles without custom
// streams, the custom list, or the built-in four streams. Mesh particles with an empty first slot
// fall back to the built-in list.
const ParticleVertexLayout& ParticleSystemRenderer::UpdateVertexLayout()
{
    static const uint8_t kBuiltIn[5] = {kParticleStreamPosition, kParticleStreamNormal, kParticleStreamColor,
                                        kParticleStreamUV0, kParticleStreamEnd};
    const bool meshDefault = !m_UseCustomVertexStreams && m_Settings.renderMode == kParticleRenderMesh;
    if (meshDefault && m_CachedMeshes[0])
    {
        // The first mesh decides the channels, and it may have changed since.
        const VertexData& vd = m_CachedMeshes[0]->GetVertexData();
        // Ends as the highest texture coordinate channel plus one, not as a count: a mesh with
        // channels 0 and 2 gives 3.
        int uvChannels = 0;
        for (int t = 0; t < 4; ++t)
            if (vd.HasChannel(kShaderChannelTexCoord0 + t))
                uvChannels = t + 1;
        BuildParticleMeshVertexLayout(vd.HasChannel(kShaderChannelNormal), vd.HasChannel(kShaderChannelTangent),
                                      uvChannels, m_Layout);
    }
    else
    {
        const uint8_t* list = m_UseCustomVertexStreams ? m_VertexStreams : kBuiltIn;
        int count = 0;
        while (count < kMaxStreams && list[count] != kParticleStreamEnd)
            ++count;
        // Comparing count + 1 bytes includes the marker. Otherwise a new list 0, 1, 3 would match
        // an older 0, 1, 3, 4, 5 and keep its layout. Mesh particles without custom streams never
        // take this shortcut.
        if (!meshDefault && m_LayoutBuilt && m_LayoutBuiltForCustom == m_UseCustomVertexStreams &&
            std::memcmp(m_Layout.streams, list, size_t(count + 1)) == 0)
            return m_Layout;
        BuildParticleVertexLayout(list, m_Layout);
        if (m_UseCustomVertexStreams)
        {
            // The 46 bytes as the list holds them, the marker repeated past its end.
            uint8_t bytes[kMaxStreams + 1];
            // SetStreams leaves old bytes behind the marker when a list gets shorter. Filling with
            // the marker first keeps them out, so equal lists give equal hashes.
            std::memset(bytes, kParticleStreamEnd, sizeof bytes);
            std::memcpy(bytes, list, size_t(count));
            m_Layout.streamHash = ParticleStreamListHash(bytes);
        }
    }
    m_Layout.vertexFormat = GetMeshVertexFormatManager().GetVertexFormat(m_Layout.channels);
    m_LayoutBuilt = true;
    m_LayoutBuiltForCustom = m_UseCustomVertexStreams;
    return m_Layout;
}

// ---------------------------------------------------------------- mesh cache

void ParticleSystemRenderer::ReleaseCachedMeshUser(InstanceID id)
{
    // Goes through the id rather than a cached pointer, so a mesh that no longer exists is skipped
    // instead of being touched.
    if (Mesh* live = dynamic_object_cast<Mesh>(InstanceIDToLoadedObject(id)))
        live->RemoveUser(this);
}

// Packs the usable meshes to the front: references A, missing, C, none give the slots A, C, empty,
// empty. Since a never passes i, clearing slot i cannot wipe a mesh already placed.
void ParticleSystemRenderer::UpdateCachedMeshes()
{
    // The old ids are needed at the end, where they are looked up in the whole new cache, so a
    // mesh that merely moved to another slot stays registered.
    InstanceID before[4];
    std::copy(std::begin(m_CachedMeshIDs), std::end(m_CachedMeshIDs), before);
    m_LargestMeshExtent = 0.0f;
    int a = 0;
    for (int i = 0; i < 4; ++i)
    {
        m_CachedMeshes[i] = nullptr;
        m_CachedMeshIDs[i] = 0;
        Mesh* mesh = dynamic_object_cast<Mesh>(PPtrToObject(m_Meshes[i]));
        // Only meshes with exactly one submesh are used; others are passed over as if the
        // reference were empty.
        if (!mesh || mesh->GetSubMeshCount() != 1)
            continue;
        m_CachedMeshes[a] = mesh;
        m_CachedMeshIDs[a] = mesh->GetInstanceID();
        dynamic_array<uint16_t>& list = m_CachedTriangleLists[a];
        // Stays empty for a mesh that is not a triangle strip.
        list.clear();
        const SubMesh& sub = mesh->GetSubMesh(0);
        if (sub.topology == kPrimitiveTriangleStrip)
        {
            // Drawn as lists: converted once here, not every frame.
            const uint32_t first = std::min<uint32_t>(sub.firstByte / 2, mesh->GetTotalIndexCount());
            const uint16_t* strip = mesh->GetSharedData().GetIndices() + first;
            const uint32_t count = std::min<uint32_t>(sub.indexCount, mesh->GetTotalIndexCount() - first);
            list.resize_uninitialized(size_t(CountTrianglesInStrip(strip, count)) * 3);
            ConvertStripToTriangleList(strip, count, list.data());
        }
        mesh->AddUser(this);
        const Vector3f e = mesh->GetBounds().m_Extent;
        // The length of the extent vector, so it holds for any rotation: extents of 3, 4 and 0
        // give 5.
        m_LargestMeshExtent = std::max(m_LargestMeshExtent, std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z));
        ++a;
    }
    for (int i = a; i < 4; ++i)
        m_CachedTriangleLists[i].clear();
    // Meshes no longer cached stop telling this renderer about their deletion.
    for (InstanceID old : before)
        if (old != 0 &&
            std::find(std::begin(m_CachedMeshIDs), std::end(m_CachedMeshIDs), old) == std::end(m_CachedMeshIDs))
            ReleaseCachedMeshUser(old);
}

void ParticleSystemRenderer::OnMeshDeleted(const Mesh* mesh)
{
    // Only the slot goes (the mesh clears its own user list); the cache is
    // laid out again at the next awake. Until then the draw uses the cached
    // meshes before the first empty slot, so the particles keep the mesh
    // each of them picked among as many meshes as before.
    for (int i = 0; i < 4; ++i)
        if (m_CachedMeshes[i] == mesh)
        {
            // Pointer and id are cleared together, so later clean-up does not look for the deleted
            // mesh. A null argument matches only slots that are already empty and changes nothing.
            m_CachedMeshes[i] = nullptr;
            m_CachedMeshIDs[i] = 0;
        }
}

void ParticleSystemRenderer::CleanupBeforeDestroy()
{
    // The geometry goes first, while the cached meshes still have this renderer as a user.
    SetFrameGeometry(nullptr);
    for (int i = 0; i < 4; ++i)
    {
        if (m_CachedMeshIDs[i] != 0)
            ReleaseCachedMeshUser(m_CachedMeshIDs[i]);
        m_CachedMeshes[i] = nullptr;
        m_CachedMeshIDs[i] = 0;
    }
    Super::CleanupBeforeDestroy();
}

int ParticleSystemRenderer::GetStreamCount() const
{
    int n = 0;
    while (n < kMaxStreams && m_VertexStreams[n] != kParticleStreamEnd)
        ++n;
    return n;
}

void ParticleSystemRenderer::SetStreams(const uint8_t* ids, int count)
{
    count = std::clamp(count, 0, int(kMaxStreams));
    // With a count of 0 the ids are not read, so an empty list may come with a null pointer. The
    // array has one place beyond kMaxStreams for the marker.
    if (count > 0)
        std::memcpy(m_VertexStreams, ids, size_t(count));
    m_VertexStreams[count] = kParticleStreamEnd;
}

// ---------------------------------------------------------------- bounds and visibility

void ParticleSystemRenderer::SetWorldBounds(const AABB& bounds)
{
    m_WorldBounds = bounds;
    // The bounds are stored in any case, but only a renderer in the scene is marked, so that its
    // next transform update picks them up.
    if (IsInScene())
        if (RendererUpdateManager* updates = GetRendererUpdateManagerPtr())
            updates->SetTransformDirty(*this);
}

void ParticleSystemRenderer::SendBecameVisible()
{
    Super::SendBecameVisible();
    // The game object is tested first because the renderer may not be attached to one; without a
    // system the message ends here.
    if (ParticleSystem* ps = GetGameObjectPtr() ? GetGameObject().QueryComponent<ParticleSystem>() : nullptr)
        ps->BecameVisible();
}

void ParticleSystemRenderer::SendBecameInvisible()
{
    Super::SendBecameInvisible();
    if (ParticleSystem* ps = GetGameObjectPtr() ? GetGameObject().QueryComponent<ParticleSystem>() : nullptr)
        ps->BecameInvisible();
}

int32_t ParticleSystemRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request)
{
    GameObject* go = GetGameObjectPtr();
    ParticleSystem* ps = go ? go->QueryComponent<ParticleSystem>() : nullptr;
    // Without a particle system beside the renderer there is nothing to draw, and -1 reports that
    // no node was added.
    if (!ps)
        return -1;
    return AddParticleRenderNode(*this, *ps, queue, request);
}

// ---------------------------------------------------------------- module

namespace
{
// The data is cast only when its type is exactly the mesh record; anything else arrives as null,
// which OnMeshDeleted ignores.
void OnMeshDeletedMessage(void* receiver, int32_t, MessageData& data)
{
    static_cast<ParticleSystemRenderer*>(receiver)->OnMeshDeleted(
        data.type == &Mesh::s_TypeRecord ? static_cast<const Mesh*>(data.GetData<Object*>()) : nullptr);
}
} // namespace

void ParticleSystemRenderer::InitializeClass()
{
    MessageDispatcher::RegisterMessageCallback(&s_TypeRecord, kDidModifyMeshDelete, &OnMeshDeletedMessage);
    SetParticleRendererInfoHook(&RendererInfo);
    GetParticleManager().SetRendererHandOff(&HandOff);
    RegisterParticleGeometryCallbacks();
}

void ParticleSystemRenderer::StartModule()
{
    // Without an update manager nothing is registered, so this has to run once the manager exists.
    if (RendererUpdateManager* updates = GetRendererUpdateManagerPtr())
        updates->RegisterRendererType(kRendererParticleSystem, &UpdateParticleRendererTransforms,
                                      &CreateRendererUpdateJobData, &CreateRendererUpdateJobDataForOne,
                                      &DestroyRendererUpdateJobData);
}

void ParticleSystemRenderer::CleanupClass()
{
    // Undone in the reverse of InitializeClass: the geometry callbacks, registered last, go before
    // the info hook.
    UnregisterParticleGeometryCallbacks();
    SetParticleRendererInfoHook(nullptr);
}
