// Sections: the singleton and its clock, lists, the frame's run,
// initialisation, updates, the update order.
#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/ImageEffects.h"
#include "engine/camera/customtextures/CustomRenderTexture.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/strings/CoreString.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/textures/TextureCopy.h"

// ---------------------------------------------------------------- the singleton and its clock

namespace
{
// Keeps the list of custom render textures and, once per frame, initialises and redraws those that
// are due. Textures report mode changes and requests, which land in lists of raw pointers the
// manager does not own; Update then works through them in a fixed order: surfaces, changed
// materials, timers, initialisation, updates. Updates are sorted so that a texture is drawn after
// the ones it reads. A double-buffered texture is drawn into its second buffer while its material
// reads the texture itself. The manager is a singleton made and destroyed by the free functions
// below, and its clock comes in as two function pointers.
CustomRenderTextureManager* s_Manager = nullptr;
int32_t (*s_FrameCount)() = nullptr;
float (*s_DeltaTime)() = nullptr;

const FastPropertyName& Name(const char* text, FastPropertyName& slot)
{
    // A negative index marks a slot that has not been looked up yet, so the text is turned into a
    // property name on first use and the stored name is returned afterwards.
    if (slot.index < 0)
        slot = FastPropertyName(text);
    return slot;
}
// Gives each place of use its own static slot. It expands to two declarations, so it needs a block
// of its own and cannot be the unbraced body of an if.
#define CRT_NAME(var, text)                                                                                            \
    static FastPropertyName s_##var;                                                                                   \
    const FastPropertyName& var = Name(text, s_##var)

void OnDeviceInitializedCallback()
{
    if (s_Manager)
        s_Manager->OnDeviceInitialized();
}

void Remove(std::vector<CustomRenderTexture*>& list, CustomRenderTexture* texture)
{
    // Takes out every occurrence and keeps the order of the rest, which the sorted realtime list
    // relies on. A texture that is not in the list changes nothing.
    list.erase(std::remove(list.begin(), list.end(), texture), list.end());
}
// A repeated request keeps the place of the first one, so a texture queued twice in a frame is
// handled once.
void AddOnce(std::vector<CustomRenderTexture*>& list, CustomRenderTexture* texture)
{
    if (std::find(list.begin(), list.end(), texture) == list.end())
        list.push_back(texture);
}
} // namespace

void CreateCustomRenderTextureManager()
{
    if (s_Manager)
        return;
    // The memory label must match the one given to DeleteWithLabel in the destroy function.
    s_Manager = NewWithLabel(CustomRenderTextureManager, kMemTexture);
    GetEngineEventCallbacks().engineGraphicsInitialized().Register(&OnDeviceInitializedCallback);
}

void DestroyCustomRenderTextureManager()
{
    if (!s_Manager)
        return;
    // The callback is withdrawn before the manager is deleted, and the pointer is cleared last, so
    // that a later create call starts afresh.
    GetEngineEventCallbacks().engineGraphicsInitialized().Unregister(&OnDeviceInitializedCallback);
    DeleteWithLabel(s_Manager, kMemTexture);
    s_Manager = nullptr;
}

CustomRenderTextureManager* GetCustomRenderTextureManager()
{
    return s_Manager;
}

// Either pointer may be null: Update then takes frame number 0 or a time step of 0.
void SetCustomRenderTextureClock(int32_t (*frameCount)(), float (*deltaTime)())
{
    s_FrameCount = frameCount;
    s_DeltaTime = deltaTime;
}

CustomRenderTextureManager::CustomRenderTextureManager() = default;

CustomRenderTextureManager::~CustomRenderTextureManager()
{
    // Textures that outlive the manager stop reporting to it.
    m_All.clear();
}

// ---------------------------------------------------------------- lists

void CustomRenderTextureManager::AddTexture(CustomRenderTexture* texture)
{
    AddOnce(m_All, texture);
    // Puts the texture into the realtime lists if its modes already ask for that; no separate call
    // is needed after adding.
    OnModesChanged(texture);
}

void CustomRenderTextureManager::RemoveTexture(CustomRenderTexture* texture)
{
    // All six lists are searched because a texture can be in several at once, and a pointer left
    // behind would be followed in the next run.
    for (auto* list :
         {&m_All, &m_PendingInit, &m_RealtimeInit, &m_RealtimeUpdate, &m_PendingUpdate, &m_MaterialChanged})
        Remove(*list, texture);
}

void CustomRenderTextureManager::OnModesChanged(CustomRenderTexture* texture)
{
    // Both entries are dropped before the modes are read, so the method can be called any number
    // of times without duplicates, and a texture that has left realtime mode falls out.
    Remove(m_RealtimeInit, texture);
    Remove(m_RealtimeUpdate, texture);
    if (texture->GetInitializationMode() == kCustomTextureModeRealtime)
        m_RealtimeInit.push_back(texture);
    if (texture->GetUpdateMode() == kCustomTextureModeRealtime)
    {
        m_RealtimeUpdate.push_back(texture);
        // The new texture sits at the end whatever it reads, so the list has to be sorted again.
        // Removing one leaves the others in a usable order and asks for no sort.
        m_OrderRealtimeList = true;
    }
}

void CustomRenderTextureManager::QueueInitialization(CustomRenderTexture* texture)
{
    // A realtime texture is initialised in every run from its own list; queueing it here too would
    // do the work twice.
    if (texture->GetInitializationMode() == kCustomTextureModeRealtime)
        return;
    AddOnce(m_PendingInit, texture);
}

void CustomRenderTextureManager::QueueUpdate(CustomRenderTexture* texture)
{
    AddOnce(m_PendingUpdate, texture);
}

void CustomRenderTextureManager::QueueMaterialsChanged(CustomRenderTexture* texture)
{
    AddOnce(m_MaterialChanged, texture);
    // The realtime order may depend on what the materials read now.
    m_OrderRealtimeList = true;
}

void CustomRenderTextureManager::SetStaticZoneArrays(CustomRenderTexture* texture)
{
    Material* material = texture->GetMaterial();
    if (!material)
        return;
    CRT_NAME(centers, "CustomRenderTextureCenters");
    CRT_NAME(sizes, "CustomRenderTextureSizesAndRotations");
    CRT_NAME(ids, "CustomRenderTexturePrimitiveIDs");
    // Four floats per zone, as the vector arrays need. The float array takes one value per zone
    // and reads just the first quarter of it.
    const float zeros[4 * kCustomTextureMaxZonesPerBatch] = {};
    // The arrays are set at the full batch size here, while UpdateElement later writes only as
    // many entries as a batch has zones.
    material->SetVectorArray(centers, zeros, kCustomTextureMaxZonesPerBatch);
    material->SetVectorArray(sizes, zeros, kCustomTextureMaxZonesPerBatch);
    material->SetFloatArray(ids, zeros, kCustomTextureMaxZonesPerBatch);
}

// ---------------------------------------------------------------- the frame's run

void CustomRenderTextureManager::Update(bool force)
{
    const int32_t frame = s_FrameCount ? s_FrameCount() : 0;
    // A second call in the same frame does nothing unless forced. Without a clock the frame number
    // stays 0, so after the first run only forced calls get through.
    if (frame == m_LastUpdateFrame && !force)
        return;
    m_LastUpdateFrame = frame;
    if (!m_Initialized)
        InitResources();
    // Surfaces first, so that the material inputs below find every custom
    // texture in the texture-id map, even on the frame a texture arrives.
    for (CustomRenderTexture* texture : m_All)
        if (!texture->IsCreated() && IsGfxDeviceCreated())
            texture->Create();
    std::vector<CustomRenderTexture*> changed;
    // The list is emptied before the walk, so a texture queued by one of these calls goes into the
    // member list for the next run and does not disturb the loop.
    changed.swap(m_MaterialChanged);
    for (CustomRenderTexture* texture : changed)
        texture->OnMaterialsChanged();
    const float dt = s_DeltaTime ? s_DeltaTime() : 0.0f;
    // UpdateState may queue updates; walk a copy of the list.
    const std::vector<CustomRenderTexture*> all = m_All;
    for (CustomRenderTexture* texture : all)
        texture->UpdateState(dt);
    // Initialisation comes before the updates, so an update that reads its own texture finds the
    // starting contents there and is not overwritten by them afterwards.
    InitializeList(m_PendingInit);
    InitializeList(m_RealtimeInit);
    UpdateList(m_PendingUpdate, true);
    // Sorting changes the realtime list in place, so the order lasts over later frames and is
    // worked out again only when the flag is set. The pending list is new each time and is sorted
    // in every run.
    UpdateList(m_RealtimeUpdate, m_OrderRealtimeList);
    // Requests hold for one run, so these two lists are emptied; the realtime lists keep their
    // members.
    m_PendingUpdate.clear();
    m_PendingInit.clear();
    m_OrderRealtimeList = false;
}

void CustomRenderTextureManager::InitResources()
{
    m_Initialized = true;
    // If the shader is not found the blit material stays null, and InitializeElement falls back
    // from the texture to a plain colour.
    if (Shader* shader = FindShaderThroughNameFinder(CoreString("Hidden/BlitCopy")))
        m_BlitMaterial = Material::CreateMaterial(shader, 61);
    if (IsGfxDeviceCreated())
    {
        // The zones are drawn flat over the target: the depth test passes everywhere and nothing
        // is written to depth.
        DepthStateDesc desc;
        desc.depthWrite = false;
        desc.depthFunc = kFuncAlways;
        m_DepthState = GetGfxDevice().CreateDepthState(desc);
    }
}

void CustomRenderTextureManager::OnDeviceInitialized()
{
    // Called whatever m_Initialized says, because a run without a device sets that flag but makes
    // no depth state.
    InitResources();
    for (CustomRenderTexture* texture : m_All)
    {
        SetStaticZoneArrays(texture);
        QueueInitialization(texture);
        // Realtime textures are already in their own update list; the others need one update now,
        // as runs without a device draw nothing and still empty the request lists.
        if (texture->GetUpdateMode() != kCustomTextureModeRealtime)
            m_PendingUpdate.push_back(texture);
    }
}

// ---------------------------------------------------------------- initialisation

namespace
{
// The number of separate targets to draw: one for a 2D texture, six faces for a cube, and one per
// depth slice for a volume.
int32_t InitElementCount(const CustomRenderTexture& texture)
{
    if (texture.GetDimension() == kTexDim2D)
        return 1;
    if (texture.GetDimension() == kTexDimCUBE)
        return 6;
    return texture.GetVolumeDepth();
}

void ActivateElement(RenderTexture* target, const CustomRenderTexture& texture, int32_t element)
{
    const bool cube = texture.GetDimension() == kTexDimCUBE;
    const bool volume = texture.GetDimension() == kTexDim3D;
    // The element is a face for a cube and a slice for a volume. The other index gets its neutral
    // value, -1 for no face or 0 for the slice.
    RenderTexture::SetActiveTarget(target, 0, cube ? element : -1, volume ? element : 0, 0);
}

void ElementParameters(const CustomRenderTexture& texture, int32_t element, float parameters[4], float info[4])
{
    // At least 1, so the division below is defined for a texture with no depth. Slice 2 of a
    // volume 8 deep gives 2 / 8 = 0.25.
    const float depth = float(std::max(texture.GetVolumeDepth(), 1));
    parameters[0] = texture.GetUpdateZoneSpace() == kCustomTextureZoneSpacePixel ? 1.0f : 0.0f;
    parameters[1] = float(element) / depth;
    parameters[2] = texture.GetDimension() == kTexDim3D ? 1.0f : 0.0f;
    parameters[3] = 0.0f;
    info[0] = float(texture.GetWidth());
    info[1] = float(texture.GetHeight());
    info[2] = float(texture.GetVolumeDepth());
    info[3] = float(element);
}
} // namespace

void CustomRenderTextureManager::InitializeList(const std::vector<CustomRenderTexture*>& list)
{
    if (!IsGfxDeviceCreated())
        return;
    // The active target is remembered here and set again at the end, since the loop changes it for
    // every element.
    RenderTexture* active = RenderTexture::GetActiveTexture(0);
    for (CustomRenderTexture* texture : list)
    {
        const int32_t elements = InitElementCount(*texture);
        // Both buffers are initialised. UpdateList starts by copying the second buffer over the
        // texture, so a second buffer without contents would wipe out the initialised ones.
        RenderTexture* second = texture->IsDoubleBuffered() ? texture->GetDoubleBufferRenderTexture() : nullptr;
        for (int32_t i = 0; i < elements; ++i)
        {
            ActivateElement(second ? second : texture, *texture, i);
            InitializeElement(texture, i);
            if (second)
            {
                ActivateElement(texture, *texture, i);
                InitializeElement(texture, i);
            }
        }
    }
    RenderTexture::SetActiveTarget(active, 0, -1, 0, 0);
}

// Draws into the element its caller has made active. It tries the initialisation material, then
// the texture tinted with the colour, then the colour alone; a material source with no material
// set falls through to the other two.
void CustomRenderTextureManager::InitializeElement(CustomRenderTexture* texture, int32_t element)
{
    ShaderPassContext& context = GetGlobalShaderPassContext();
    const float scale[2] = {1.0f, 1.0f}, offset[2] = {0.0f, 0.0f};
    Material* init = texture->GetInitializationMaterial();
    if (texture->GetInitializationSource() == kCustomTextureInitFromMaterial && init)
    {
        CRT_NAME(parametersName, "CustomRenderTextureParameters");
        CRT_NAME(infoName, "_CustomRenderTextureInfo");
        float parameters[4], info[4];
        ElementParameters(*texture, element, parameters, info);
        init->SetVector(parametersName, parameters);
        init->SetVector(infoName, info);
        // Flags 0: the blit draws into the element made current above.
        BlitTextureWithMaterial(context, nullptr, texture, 0, *init, 0, 0, -1, scale, offset);
        return;
    }
    Texture* source = texture->GetInitializationTexture();
    if (source && m_BlitMaterial)
    {
        CRT_NAME(colorName, "_Color");
        m_BlitMaterial->SetColor(colorName, texture->GetInitializationColor());
        // The blit binds its source as "_MainTex".
        BlitTextureWithMaterial(context, source, texture, 0, *m_BlitMaterial, 0, 0, -1, scale, offset);
        return;
    }
    const ColorRGBAf& c = texture->GetInitializationColor();
    const float color[4] = {c.r, c.g, c.b, c.a};
    // Only the colour flag is passed, so the depth and stencil values given here have no effect.
    GetGfxDevice().Clear(kGfxClearColor, color, 1.0f, 0);
}

// ---------------------------------------------------------------- updates

void CustomRenderTextureManager::UpdateList(std::vector<CustomRenderTexture*>& list, bool ordered)
{
    if (!IsGfxDeviceCreated())
        return;
    // The list is taken by non-const reference because the sort reorders the caller's own list.
    if (ordered)
        SortCustomRenderTexturesByDependencies(list);
    RenderTexture* active = RenderTexture::GetActiveTexture(0);
    for (CustomRenderTexture* s : list)
    {
        // The test goes by the texture's mode, not by the list it is in. With a period of 0.5, a
        // timer at 0.3 skips the texture and one at 0.5 lets it through; textures updated on
        // demand do not wait.
        if (s->GetUpdateMode() == kCustomTextureModeRealtime && s->GetUpdatePeriod() > s->GetUpdateTimer())
            continue;
        s->ResetUpdateTimer();
        RenderTexture* second = s->IsDoubleBuffered() ? s->GetDoubleBufferRenderTexture() : nullptr;
        // The result of the previous update, held in the second buffer, moves into the texture,
        // where the material can read it while the new one is drawn into the second buffer.
        if (second)
            GraphicsCopyTexture(second, s);
        // A half-open range of elements, which stays 0 to 1 for a 2D texture.
        int32_t first = 0, last = 1;
        const int32_t dimension = s->GetDimension();
        if (dimension == kTexDimCUBE)
            last = 6;
        else if (dimension == kTexDim3D)
        {
            last = s->GetVolumeDepth();
            const auto& zones = s->GetUpdateZones();
            if (!zones.empty())
            {
                const bool normalized = s->GetUpdateZoneSpace() == kCustomTextureZoneSpaceNormalized;
                const float depth = normalized ? float(s->GetVolumeDepth()) : 1.0f;
                // Starts as an inverted range, so the first zone sets both ends and further zones
                // can only widen it.
                first = INT32_MAX;
                last = INT32_MIN;
                for (const CustomRenderTextureUpdateZone& z : zones)
                {
                    // Normalized zones are scaled to slices and cut to whole numbers. With a depth
                    // of 8, centre 0.5 and size 0.25 give start (0.5 - 0.125) * 8 = 3 and length
                    // 2, so slices 3 and 4 are drawn.
                    const int32_t start = int32_t(std::trunc((z.center.z - z.size.z / 2) * depth));
                    const int32_t length = int32_t(std::trunc(z.size.z * depth));
                    first = std::min(first, start);
                    last = std::max(last, start + length);
                }
                // Slices outside the volume are not drawn.
                first = std::max(first, 0);
                // If all zones lie outside the volume, first ends up at or above last and the loop
                // below does not run.
                last = std::min(last, s->GetVolumeDepth());
            }
        }
        for (int32_t i = first; i < last; ++i)
        {
            // One bit per face: a mask of 5 (binary 101) draws faces 0 and 2.
            if (dimension == kTexDimCUBE && !(s->GetCubemapFaceMask() & (1u << i)))
                continue;
            ActivateElement(second ? second : s, *s, i);
            UpdateElement(s, i);
        }
    }
    RenderTexture::SetActiveTarget(active, 0, -1, 0, 0);
}

// Draws the zone batches of one element. The caller must have made that element of the second
// buffer, or of the texture when there is none, the active target.
void CustomRenderTextureManager::UpdateElement(CustomRenderTexture* s, int32_t element)
{
    Material* material = s->GetMaterial();
    if (!material)
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(RectInt{0, 0, s->GetWidth(), s->GetHeight()});
    CRT_NAME(self2D, "_SelfTexture2D");
    CRT_NAME(selfCube, "_SelfTextureCube");
    CRT_NAME(self3D, "_SelfTexture3D");
    CRT_NAME(parametersName, "CustomRenderTextureParameters");
    CRT_NAME(infoName, "_CustomRenderTextureInfo");
    CRT_NAME(centers, "CustomRenderTextureCenters");
    CRT_NAME(sizes, "CustomRenderTextureSizesAndRotations");
    CRT_NAME(ids, "CustomRenderTexturePrimitiveIDs");
    RenderTexture* second = s->IsDoubleBuffered() ? s->GetDoubleBufferRenderTexture() : nullptr;
    // Without a second buffer the texture is itself the target and must not be read while it is
    // drawn, so the material gets 0 in place of its id.
    const InstanceID self = s->IsDoubleBuffered() ? s->GetInstanceID() : 0;
    float parameters[4], info[4];
    ElementParameters(*s, element, parameters, info);
    material->SetVector(infoName, info);
    material->SetVector(parametersName, parameters);
    // Only the slot that fits the dimension gets the texture; the other two are set to 0, so
    // nothing stays bound from an earlier draw with the same material.
    material->SetTexture(self2D, s->GetDimension() == kTexDim2D ? self : 0);
    material->SetTexture(selfCube, s->GetDimension() == kTexDimCUBE ? self : 0);
    material->SetTexture(self3D, s->GetDimension() == kTexDim3D ? self : 0);
    if (m_DepthState)
        device.SetDepthState(m_DepthState);
    ShaderPassContext& context = GetGlobalShaderPassContext();
    const auto& batches = s->GetZoneBatches();
    // Counts zones, not floats. After a first batch of 3 zones, the second reads centres from
    // float 12 and primitive ids from entry 3.
    int32_t offset = 0;
    for (size_t b = 0; b < batches.size(); ++b)
    {
        const CustomRenderTextureZoneBatch& batch = batches[b];
        // The first batch needs no copy, because UpdateList has already made one before the
        // elements are drawn.
        if (b > 0 && batch.swap && second)
        {
            // The zones before this batch become what it reads.
            GraphicsCopyTexture(second, s);
            // The target and viewport are set again after the copy, so the remaining batches go on
            // drawing into the second buffer.
            ActivateElement(second, *s, element);
            device.SetViewport(RectInt{0, 0, s->GetWidth(), s->GetHeight()});
        }
        // A batch pass of -1 stands for the texture's own shader pass.
        const int32_t pass = batch.pass == -1 ? s->GetShaderPass() : batch.pass;
        material->SetVectorArray(centers, s->GetZoneCenters().data() + 4 * offset, batch.count);
        material->SetVectorArray(sizes, s->GetZoneSizesAndRotations().data() + 4 * offset, batch.count);
        material->SetFloatArray(ids, s->GetZonePrimitiveIDs().data() + offset, batch.count);
        // A pass out of range or one that cannot be set skips this draw alone. No vertex buffer is
        // used: each zone is 6 vertices, two triangles, so 3 zones draw 18, and the shader places
        // them from the arrays set above.
        if (pass >= 0 && pass < material->GetPassCount() &&
            material->SetPassOfSubShader(pass, context, 0) != 0xFFFFFFFFu)
            device.DrawNullGeometry(kPrimitiveTriangles, uint32_t(batch.count) * 6u, 1);
        // Moves on even when the draw was skipped, or later batches would read the wrong zones.
        offset += batch.count;
    }
}

// ---------------------------------------------------------------- the update order

void SortCustomRenderTexturesByDependencies(std::vector<CustomRenderTexture*>& list)
{
    if (list.size() < 2)
        return;
    // A stable topological order over the list: repeatedly take, in list
    // order, every texture none of whose inputs is still waiting. Textures
    // without inputs come first; a cycle is broken by taking the first
    // waiting texture as it stands, so the walk always ends.
    struct Entry
    {
        CustomRenderTexture* texture;
        std::set<InstanceID> inputs;
    };
    std::vector<Entry> waiting;
    std::vector<CustomRenderTexture*> result;
    result.reserve(list.size());
    for (CustomRenderTexture* t : list)
    {
        std::set<InstanceID> closure = t->GetInputClosure();
        if (closure.empty())
            result.push_back(t);
        else
            waiting.push_back(Entry{t, std::move(closure)});
    }
    while (!waiting.empty())
    {
        bool took = false;
        for (size_t i = 0; i < waiting.size();)
        {
            bool ready = true;
            // Only inputs that are themselves still waiting hold a texture back; one that is not
            // in the list does not, and the texture's own id is ignored. For A reading B, C
            // reading A and B reading nothing, B goes straight to the result, then A is ready,
            // then C.
            for (const Entry& other : waiting)
                if (&other != &waiting[i] && waiting[i].inputs.count(other.texture->GetInstanceID()))
                {
                    ready = false;
                    break;
                }
            if (ready)
            {
                result.push_back(waiting[i].texture);
                // Erasing moves the next entry to index i, so i advances only when nothing was
                // taken.
                waiting.erase(waiting.begin() + ptrdiff_t(i));
                took = true;
            }
            else
                ++i;
        }
        if (!took)
        {
            result.push_back(waiting.front().texture);
            waiting.erase(waiting.begin());
        }
    }
    list.swap(result);
}
