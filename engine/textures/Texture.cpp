/*
 * Keeps what the texture kinds share: the device texture id, the sampler settings and the
 * asynchronous upload of pixels held in a file. Setters store a value and pass it on through
 * ApplySettings, which adapts it to the device and the global limits without changing what is
 * stored. SetStreamData must come before QueueAsyncUpload, whose command and fence are later used
 * to wait for the upload. Changes of anisotropy mode or quality walk over the loaded textures and
 * then apply settings or reload pixels.
 */
#include "engine/textures/Texture.h"

#include <cstring>

#include <map>

#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/core/log/Console.h"
#include "engine/core/log/LogReport.h"
#include "engine/objects/ClassIDs.h"
#include "engine/serialize/PersistentManager.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/textures/AsyncTextureUpload.h"
#include "engine/textures/procedural/ProceduralMaterial.h"
#include "engine/textures/procedural/ProceduralTexture.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(Texture, "Texture", "", kClassID_Texture, true, false)

int32_t gTextureQuality = 0;
int32_t gAnisoMode = kAnisoEnable;
// The range SetAnisotropicFilteringMode puts in force when anisotropy is forced. The maximum also
// serves the ordinary enabled mode.
int32_t gForceAnisoMin = 9;
int32_t gForceAnisoMax = 16;
// The limits now in force, read by ApplyTextureSettings. A change reaches a texture only when its
// settings are applied again.
int32_t gUserMinAniso = 1;
int32_t gUserMaxAniso = 16;

namespace
{
void (*s_ReloadListener)() = nullptr;
// Ordered by id; main thread only.
typedef std::map<int32_t, Texture*> TextureIDMapType;
// Created by the first registration. It does not own the textures, so each must be unregistered
// before it goes away.
TextureIDMapType* s_TextureIDMap = nullptr;

bool IsPow2(int32_t v)
{
    return v > 0 && (v & (v - 1)) == 0;
}
} // namespace

template <class TransferFunction> void Texture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
ORVEX_IMPLEMENT_TRANSFERS(Texture)
ORVEX_INSTANTIATE_TRANSFER_ROUTINE(Texture)

Texture::Texture(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_TexID(GfxDevice::CreateTextureID())
{
}

Texture::~Texture() = default;

// The id is withdrawn from global shader values and from the owner map before it is freed. It is
// then reset, so later calls that test it find it invalid.
void Texture::CleanupBeforeDestroy()
{
    // The id may be handed out again: a global value still naming it would
    // draw whatever texture gets it next.
    if (ShaderPassContext* context = GetGlobalShaderPassContextPtr(); context && m_TexID.IsValid())
        context->properties.ClearTextureReferences(m_TexID);
    UnregisterTextureIDOwner(m_TexID);
    if (IsGfxDeviceCreated() && m_TexID.IsValid())
        GetGfxDevice().FreeTextureID(m_TexID);
    m_TexID = TextureID();
    Super::CleanupBeforeDestroy();
}

// A null path is stored as an empty one, which the upload code takes to mean that no stream
// exists.
void Texture::SetStreamData(uint32_t offset, uint32_t size, const char* path)
{
    m_StreamData.offset = offset;
    m_StreamData.size = size;
    m_StreamData.path = path ? path : "";
}

// Does nothing without a stream, without a device, while an earlier upload is pending, or when
// CanQueueAsyncUpload declines. In those cases the stored command and fence stay as they were.
void Texture::QueueAsyncUpload(int32_t kindFlag, int32_t count)
{
    if (m_StreamData.path.empty() || m_StreamData.size == 0 || !IsGfxDeviceCreated())
        return;
    // An upload of the same pixels still under way covers them.
    if (GetPendingAsyncUpload(nullptr, nullptr))
        return;
    if (!CanQueueAsyncUpload())
        return;
    AsyncUploadManager& manager = GetAsyncUploadManager();
    AsyncUploadRequest* command = manager.NewRequest();
    command->textureID = m_TexID;
    command->name = GetName();
    command->width = GetDataWidth();
    command->height = GetDataHeight();
    command->kind = kindFlag;
    command->mipBias = m_TextureSettings.m_MipBias;
    command->count = count;
    command->packedDescription =
        PackAsyncUploadDescription(m_MipCount, GetDimension(), m_TextureSettings, m_ColorSpace == 1);
    command->colorSpace = uint8_t(m_ColorSpace & 3);
    // The request holds a plain pointer to this texture, so the texture must outlive the upload.
    // StreamedTexture waits for it before destruction.
    command->texture = this;
    // Has to run before QueueRequest, which hands the finished command to the manager.
    FillAsyncUploadCommand(*command);
    m_AsyncUploadCommand = command;
    m_AsyncUploadFence = manager.QueueRequest(command);
}

// Command and fence are kept after the upload completes, so a non-null command alone does not mean
// pending: the manager is asked about the pair. Either output may be null, and both are left
// unwritten when the result is false.
bool Texture::GetPendingAsyncUpload(AsyncUploadRequest** command, int32_t* fence) const
{
    if (!m_AsyncUploadCommand || GetAsyncUploadManager().IsRequestDone(m_AsyncUploadCommand, m_AsyncUploadFence))
        return false;
    if (command)
        *command = m_AsyncUploadCommand;
    if (fence)
        *fence = m_AsyncUploadFence;
    return true;
}

// The result tells whether the pixels belong to a stream, not whether the upload succeeded. It is
// true even after the error below, which keeps the caller from uploading from memory.
bool Texture::AwaitAsyncUpload()
{
    if (m_StreamData.path.empty())
        return false;
    // Registered before the wait, so FindTextureByID can already find the owner while the upload
    // completes.
    RegisterTextureIDOwner(m_TexID, this);
    if (!m_AsyncUploadCommand)
    {
        LogReport("No texture data available. Please mark the texture readable or don't instantiate it.", 0, __FILE__,
                  __LINE__, kLogModeError, GetInstanceID());
        return true;
    }
    FinishPendingAsyncUpload();
    return true;
}

void Texture::FinishPendingAsyncUpload()
{
    AsyncUploadRequest* command = nullptr;
    int32_t fence = 0;
    if (GetPendingAsyncUpload(&command, &fence) && IsGfxDeviceCreated())
    {
        GfxDevice& device = GetGfxDevice();
        device.UploadTextureAsyncWait(m_TexID, command, fence, device.GetAsyncUploadBufferSize());
    }
}

// Brings enum values into the range the code handles: a wrap mode of 7 becomes 3, a filter mode of
// -1 becomes 0. Anisotropy is limited later, when settings are applied.
void Texture::CheckConsistency()
{
    auto clamp = [](int32_t& v, int32_t lo, int32_t hi) { v = v < lo ? lo : v > hi ? hi : v; };
    clamp(m_TextureSettings.m_FilterMode, 0, 2);
    clamp(m_TextureSettings.m_WrapU, 0, 3);
    clamp(m_TextureSettings.m_WrapV, 0, 3);
    clamp(m_TextureSettings.m_WrapW, 0, 3);
}

void Texture::Reset()
{
    Super::Reset();
    m_LightmapFormat = 0;
    m_ColorSpace = 0;
}

// Works on local copies, so the texture keeps the values it was asked for and can be applied again
// when the limits change.
void ApplyTextureSettings(const GLTextureSettings& settings, GfxDevice& device, TextureID id, int32_t dimension,
                          bool hasMipMap, int32_t colorSpace, int32_t shadowMode, bool npot)
{
    const GraphicsCaps& caps = GetGfxCaps();
    int32_t wrap[3] = {settings.m_WrapU, settings.m_WrapV, settings.m_WrapW};
    for (int32_t& w : wrap)
        w = w < 0 ? 0 : w > 3 ? 3 : w;
    // Comes before the mirror-once test: once these textures are clamped, no mirror mode is left
    // to warn about.
    if (npot && dimension == kTexDim2D && caps.npotTextureSupport < 2)
        wrap[0] = wrap[1] = wrap[2] = kTexWrapClamp;
    if (!caps.hasMirrorOnceWrap &&
        (wrap[0] == kTexWrapMirrorOnce || wrap[1] == kTexWrapMirrorOnce || wrap[2] == kTexWrapMirrorOnce))
    {
        ConsolePrintf("WARNING: Using mirror once wrap mode which is not supported by the platform. Using mirror wrap "
                      "mode instead.\n");
        for (int32_t& w : wrap)
            if (w == kTexWrapMirrorOnce)
                w = kTexWrapMirror;
    }
    int32_t filter = settings.m_FilterMode;
    // Trilinear filtering blends between mip levels, so without a mip chain it is lowered to
    // bilinear.
    if (filter == kTexFilterTrilinear && !hasMipMap)
        filter = kTexFilterBilinear;
    int32_t aniso;
    // Level 0 or nearest filtering opts out, even when anisotropy is forced. Otherwise the level
    // is held between the limits: with 9 to 16, level 4 becomes 9 and level 20 becomes 16.
    if (settings.m_Aniso == 0 || filter == kTexFilterNearest)
        aniso = 1;
    else if (settings.m_Aniso < gUserMinAniso)
        aniso = gUserMinAniso;
    else
        aniso = settings.m_Aniso < gUserMaxAniso ? settings.m_Aniso : gUserMaxAniso;
    TextureSamplerDesc desc;
    desc.dimension = dimension;
    desc.filterMode = filter;
    desc.wrapU = wrap[0];
    desc.wrapV = wrap[1];
    desc.wrapW = wrap[2];
    desc.anisoLevel = aniso;
    desc.mipBias = settings.m_MipBias;
    desc.hasMipMap = hasMipMap ? 1 : 0;
    desc.colorSpace = colorSpace;
    desc.shadowSamplingMode = shadowMode;
    device.SetTextureParams(id, dimension, desc);
}

uint32_t TextureUploadSRGBFlag(int32_t colorSpace)
{
    // The flag needs both an sRGB texture and linear-space rendering, each marked by the value 1.
    return colorSpace == 1 && QueryShaderColorSpace() == 1 ? uint32_t(kTextureUploadSRGB) : 0u;
}

GraphicsFormat GetUploadGraphicsFormat(int32_t textureFormat, bool sRGB)
{
    return GetGraphicsFormat(textureFormat, sRGB);
}

void ApplyTextureSettingsOnDevice(const GLTextureSettings& settings, TextureID id, int32_t dimension, bool hasMipMap,
                                  int32_t colorSpace, int32_t shadowMode, bool npot)
{
    // Settings may therefore be changed before a device exists: they are stored, and a later
    // ApplySettings sends them.
    if (!IsGfxDeviceCreated() || !id.IsValid())
        return;
    ApplyTextureSettings(settings, GetGfxDevice(), id, dimension, hasMipMap, colorSpace, shadowMode, npot);
}

void Texture::ApplySettings()
{
    // One odd side is enough: 256 by 100 counts as non-power-of-two.
    const bool npot = !(IsPow2(GetGLWidth()) && IsPow2(GetGLHeight()));
    ApplyTextureSettingsOnDevice(m_TextureSettings, GetTextureID(), GetDimension(), HasMipMap(), m_ColorSpace,
                                 GetShadowSamplingMode(), npot);
}

// Like the setters below, returns early on an unchanged value to spare the device call.
void Texture::SetFilterMode(int32_t mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int32_t level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetWrapMode(int32_t mode)
{
    GLTextureSettings& s = m_TextureSettings;
    if (s.m_WrapU == mode && s.m_WrapV == mode && s.m_WrapW == mode)
        return;
    s.m_WrapU = s.m_WrapV = s.m_WrapW = mode;
    ApplySettings();
}

void Texture::SetUsageMode(int32_t mode)
{
    if (m_LightmapFormat == mode)
        return;
    m_LightmapFormat = mode;
    ApplySettings();
}

void Texture::SetStoredColorSpace(int32_t space)
{
    if (m_ColorSpace == space)
        return;
    m_ColorSpace = space;
    ApplySettings();
}

// Finds only textures that were registered, which here happens in AwaitAsyncUpload. Null means the
// id is unknown.
Texture* Texture::FindTextureByID(TextureID id)
{
    if (!s_TextureIDMap)
        return nullptr;
    auto it = s_TextureIDMap->find(id.m_ID);
    return it == s_TextureIDMap->end() ? nullptr : it->second;
}

void Texture::SetName(const char* name)
{
    const char* current = GetName();
    // Null and empty names compare as equal. The old name is needed for the comparison, so the
    // base stores the new one last.
    if (m_TexID.IsValid() && IsGfxDeviceCreated() && std::strcmp(current ? current : "", name ? name : "") != 0)
        GetGfxDevice().SetTextureName(m_TexID, name ? name : "");
    NamedObject::SetName(name);
}

void Texture::RegisterTextureIDOwner(TextureID id, Texture* texture)
{
    if (!id.IsValid())
        return;
    if (!s_TextureIDMap)
        s_TextureIDMap = NewWithLabel(TextureIDMapType, kMemTexture);
    // emplace keeps an existing entry, so registering the same texture again changes nothing. An
    // id must be unregistered before another texture can own it.
    s_TextureIDMap->emplace(id.m_ID, texture);
}

void Texture::UnregisterTextureIDOwner(TextureID id)
{
    if (s_TextureIDMap)
        s_TextureIDMap->erase(id.m_ID);
}

// Frees only the map, not the textures in it. A later registration would create a new one.
void Texture::DestroyTextureIDMap()
{
    if (s_TextureIDMap)
        DeleteWithLabel(s_TextureIDMap, kMemTexture);
    s_TextureIDMap = nullptr;
}

void SetAnisoLimits(int32_t minimum, int32_t maximum)
{
    gUserMinAniso = minimum;
    gUserMaxAniso = maximum;
    if (minimum <= 0)
        ErrorString("gUserMinAniso < 1");
    if (maximum > 16)
        ErrorString("gUserMaxAniso > 16");
}

namespace
{
// The list is gathered before the first visit. The cast relies on the search returning only
// Texture and types derived from it.
void ForEachTexture(bool sorted, void (*visit)(Texture*, void*), void* user)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindAllObjectsOfType(&Texture::s_TypeRecord, objects, sorted);
    for (Object* o : objects)
        visit(static_cast<Texture*>(o), user);
}
} // namespace

// The limits are set before the walk because ApplySettings reads them. Passing forced sends the
// settings again even when the mode is unchanged.
void Texture::SetAnisotropicFilteringMode(int32_t mode, bool forced)
{
    if (mode == gAnisoMode && !forced)
        return;
    gAnisoMode = mode;
    // Equal limits of 1 bring any stored level down to 1, so 8 is applied as 1 but comes back when
    // the mode is enabled again.
    if (mode == kAnisoDisable)
        SetAnisoLimits(1, 1);
    else if (mode == kAnisoForceEnable)
        SetAnisoLimits(gForceAnisoMin, gForceAnisoMax);
    else
        SetAnisoLimits(1, gForceAnisoMax);
    ForEachTexture(
        false, [](Texture* t, void*) { t->ApplySettings(); }, nullptr);
}

void Texture::SetTextureQuality(int32_t level, bool reload)
{
    if (level == gTextureQuality)
        return;
    // Stored before the reload, so code run by the uploads sees the new level. Without reload,
    // textures already on the device are not touched here.
    gTextureQuality = level;
    if (!reload)
        return;
    ForEachTexture(
        false,
        [](Texture* t, void*)
        {
            // Procedural outputs are reloaded by their materials below.
            if (!t->HasDataOnDiskOrInMemory() || t->Is<ProceduralTexture>())
                return;
            t->UnloadFromGfxDevice(false);
            t->UploadToGfxDevice();
        },
        nullptr);
    ReloadAllProceduralMaterials(true, true);
    if (s_ReloadListener)
        s_ReloadListener();
}

bool Texture::IsStoredOnDisk() const
{
    if (!IsPersistent())
        return false;
    PersistentManager* manager = GetPersistentManagerPtr();
    return manager && manager->CanLoadObject(GetInstanceID());
}

// Returns true when it has dealt with the reload, and the caller then uploads nothing itself.
// Pixels in memory or a readable texture give false.
bool Texture::ReloadSettingsFromDisk(bool hasData, bool readable)
{
    if (hasData || readable)
        return false;
    // Reading the object back also overwrites its sampler settings, so those changed at run time
    // are saved first and restored afterwards.
    const GLTextureSettings saved = m_TextureSettings;
    if (IsPersistent())
        if (PersistentManager* manager = GetPersistentManagerPtr())
            manager->ReloadFromDisk(*this);
    m_TextureSettings = saved;
    ApplySettings();
    return true;
}

void Texture::ReloadAllTextures(bool unload, bool load, bool forced)
{
    // The visitor is a plain function pointer and cannot capture, so the switches travel through
    // the user pointer. They may live on the stack because the walk ends before this function
    // returns.
    struct Flags
    {
        bool unload, load, forced;
    } flags{unload, load, forced};
    ForEachTexture(
        true,
        [](Texture* t, void* user)
        {
            const Flags& f = *static_cast<Flags*>(user);
            if (t->Is<ProceduralTexture>())
                return;
            // Unloading comes first, so that with both switches set the texture is built afresh.
            if (f.unload)
                t->UnloadFromGfxDevice(f.forced);
            if (f.load)
                t->UploadToGfxDevice();
        },
        &flags);
    ReloadAllProceduralMaterials(unload, load);
    if (s_ReloadListener)
        s_ReloadListener();
}

// There is one slot: a new listener replaces the last, and null removes it. It is called after
// textures and procedural materials have been reloaded.
void SetTextureReloadListener(void (*listener)())
{
    s_ReloadListener = listener;
}
