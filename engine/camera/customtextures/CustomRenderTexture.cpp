// Sections: construction and life, settings, per-frame state, zones, double
// buffering, material inputs, stored form.
#include "engine/camera/customtextures/CustomRenderTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/text/FormatString.h"
#include "engine/objects/ClassIDs.h"
#include "engine/transfer/AllTransfers.h"

// Keeps what a texture computed by materials needs from frame to frame: flat zone arrays, a
// matching second buffer and links to the custom textures it reads. Some setters mark the zones
// dirty or tell the manager, and the work itself waits for UpdateState, which creates the texture,
// refreshes zones and buffer, then compares material checksums. A changed checksum relinks the
// inputs and, outside realtime mode, queues an update. Links are instance ids held on both ends,
// m_Inputs in the reader and m_Dependents in the texture read, so a change to one must reach the
// other.
ORVEX_DEFINE_OBJECT_CLASS(CustomRenderTexture, "CustomRenderTexture", "", kClassID_CustomRenderTexture, false, false)

// ---------------------------------------------------------------- construction and life

CustomRenderTexture::CustomRenderTexture(MemoryLabel label, ObjectCreationMode mode) : RenderTexture(label, mode) {}

CustomRenderTexture::~CustomRenderTexture()
{
    // After CleanupBeforeDestroy m_Registered is false, so this removal acts only on an object
    // destroyed without that step. The manager holds raw pointers and must not keep one to a dead
    // texture.
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager(); manager && m_Registered)
        manager->RemoveTexture(this);
}

void CustomRenderTexture::CleanupBeforeDestroy()
{
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager(); manager && m_Registered)
        manager->RemoveTexture(this);
    m_Registered = false;
    // Both directions are unlinked: ClearInputs takes this id out of the textures it reads, and
    // the loop below takes it out of those that read it. The loop needs m_Dependents intact, so
    // that set is emptied last.
    ClearInputs();
    // Those that read this texture forget it.
    for (InstanceID id : m_Dependents)
        if (auto* other = dynamic_object_cast<CustomRenderTexture>(InstanceIDToLoadedObject(id)))
            other->m_Inputs.erase(GetInstanceID());
    m_Dependents.clear();
    ReleaseSecondBuffer();
    Super::CleanupBeforeDestroy();
}

void CustomRenderTexture::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    m_ZonesDirty = true;
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager())
    {
        // Awake can run again on a live texture. The flag keeps it from being added to the manager
        // twice, and a repeat only reports modes that may have changed.
        if (!m_Registered)
        {
            manager->AddTexture(this);
            m_Registered = true;
        }
        else
            manager->OnModesChanged(this);
        // A new texture is initialised, and an on-demand one updated once.
        manager->QueueInitialization(this);
        if (m_UpdateMode != kCustomTextureModeRealtime)
            manager->QueueUpdate(this);
        // Hashes and input links are not part of the stored form, so they have to be built anew
        // after a load.
        manager->QueueMaterialsChanged(this);
    }
}

// ---------------------------------------------------------------- settings

void CustomRenderTexture::SetInitializationMode(int32_t mode)
{
    m_InitializationMode = mode;
    // Until AwakeAfterLoad has registered the texture, only the field is set and no manager list
    // is touched.
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager(); manager && m_Registered)
        manager->OnModesChanged(this);
}

void CustomRenderTexture::SetUpdateMode(int32_t mode)
{
    m_UpdateMode = mode;
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager(); manager && m_Registered)
        manager->OnModesChanged(this);
}

void CustomRenderTexture::SetUpdateZoneSpace(int32_t space)
{
    m_UpdateZoneSpace = space;
    m_ZonesDirty = true;
}

void CustomRenderTexture::SetUpdateZones(const CustomRenderTextureUpdateZone* zones, size_t count)
{
    // The old zones go before the new ones are copied, so the source must not point into
    // m_UpdateZones itself. A null pointer is fine with a count of 0, which is how
    // ClearUpdateZones calls this.
    m_UpdateZones.clear();
    for (size_t i = 0; i < count; ++i)
        m_UpdateZones.push_back(zones[i]);
    m_ZonesDirty = true;
}

void CustomRenderTexture::SetWrapUpdateZones(bool wrap)
{
    m_WrapUpdateZones = wrap;
    m_ZonesDirty = true;
}

void CustomRenderTexture::Initialize()
{
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager())
        manager->QueueInitialization(this);
}

void CustomRenderTexture::Update()
{
    if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager())
        manager->QueueUpdate(this);
}

// ---------------------------------------------------------------- per-frame state

void CustomRenderTexture::UpdateState(float deltaTime)
{
    // Time only accumulates here; it starts again from zero through ResetUpdateTimer.
    m_UpdateTimer += deltaTime;
    if (!IsCreated())
        Create();
    RebuildZoneArrays();
    UpdateDoubleBuffer();
    if (HaveMaterialsChanged())
    {
        // Stores the new hashes first, so one material edit queues one update for an on-demand
        // texture instead of one every frame.
        OnMaterialsChanged();
        if (m_UpdateMode != kCustomTextureModeRealtime)
            if (CustomRenderTextureManager* manager = GetCustomRenderTextureManager())
                manager->QueueUpdate(this);
    }
}

bool CustomRenderTexture::HaveMaterialsChanged() const
{
    bool changed = false;
    if (Material* material = m_Material)
        changed = material->ComputeCRC() != m_MaterialHash;
    // The initialisation material counts only while it is the chosen source. OnMaterialsChanged
    // stores its hash under the same condition, and the two must stay in step or a change would be
    // reported on every check.
    if (m_InitSource == kCustomTextureInitFromMaterial)
        if (Material* init = m_InitMaterial)
            changed = changed || init->ComputeCRC() != m_InitMaterialHash;
    return changed;
}

void CustomRenderTexture::OnMaterialsChanged()
{
    Material* material = m_Material;
    Material* init = m_InitMaterial;
    m_MaterialHash = material ? material->ComputeCRC() : 0;
    m_InitMaterialHash = m_InitSource == kCustomTextureInitFromMaterial && init ? init->ComputeCRC() : 0;
    // Inputs are rebuilt from nothing, so a texture that a material no longer uses loses its link
    // on both sides.
    ClearInputs();
    // A custom texture copied at initialisation is read like a material's.
    Texture* initTexture = m_InitTexture;
    // The type record is compared for identity, which makes the static_cast below valid; a class
    // derived from this one would not match.
    if (initTexture && initTexture->GetTypeRecord() == &CustomRenderTexture::s_TypeRecord)
    {
        AddInput(initTexture->GetInstanceID());
        static_cast<CustomRenderTexture*>(initTexture)->AddDependent(GetInstanceID());
    }
    AddMaterialInputs(material);
    AddMaterialInputs(init);
}

// ---------------------------------------------------------------- zones

void CustomRenderTexture::RebuildZoneArrays()
{
    // The arrays persist between frames, so whatever alters zone data has to set m_ZonesDirty or
    // the old primitives stay in use.
    if (!m_ZonesDirty)
        return;
    m_ZoneCenters.clear();
    m_ZoneSizesAndRotations.clear();
    m_ZonePrimitiveIDs.clear();
    m_ZoneBatches.clear();
    if (!m_UpdateZones.empty())
    {
        for (size_t i = 0; i < m_UpdateZones.size(); ++i)
        {
            // The wrapped copies share the index of their zone as primitive id, so ids may repeat
            // within the arrays.
            AddZone(m_UpdateZones[i], int32_t(i));
            if (m_WrapUpdateZones)
                AddWrappedZones(m_UpdateZones[i], int32_t(i));
        }
    }
    else if (m_UpdateZoneSpace == kCustomTextureZoneSpacePixel)
    {
        // Without zones, one primitive covers the whole texture in the current space. At 256 x 128
        // with depth 1, the centre is (128, 64, 0.5) and the size (256, 128, 1).
        const float w = float(GetWidth()), h = float(GetHeight()), d = float(GetVolumeDepth());
        const float center[4] = {w / 2, h / 2, d / 2, 0};
        const float size[4] = {w, h, d, 0};
        AddZonePrimitive(center, size, 0, -1, false);
    }
    else
    {
        const float center[4] = {0.5f, 0.5f, 0.5f, 0};
        const float size[4] = {1, 1, 1, 0};
        AddZonePrimitive(center, size, 0, -1, false);
    }
    m_ZonesDirty = false;
}

void CustomRenderTexture::AddZone(const CustomRenderTextureUpdateZone& zone, int32_t id)
{
    const float center[4] = {zone.center.x, zone.center.y, zone.center.z, 0};
    // Rotation travels in the fourth component of the size; the fourth component of the centre is
    // unused and stays 0.
    const float size[4] = {zone.size.x, zone.size.y, zone.size.z, zone.rotation};
    AddZonePrimitive(center, size, id, zone.passIndex, zone.needSwap);
}

void CustomRenderTexture::AddShiftedZone(const CustomRenderTextureUpdateZone& zone, int32_t id, float dx, float dy)
{
    CustomRenderTextureUpdateZone shifted = zone;
    shifted.center.x += dx;
    shifted.center.y += dy;
    AddZone(shifted, id);
}

void CustomRenderTexture::AddWrappedZones(const CustomRenderTextureUpdateZone& zone, int32_t id)
{
    // cx and cy are normalised for the edge tests only. The offsets d and e stay in the zone's own
    // units, one whole texture in each direction, because AddShiftedZone adds them to the stored
    // centre.
    float cx = zone.center.x, cy = zone.center.y, d = 1.0f, e = 1.0f;
    if (m_UpdateZoneSpace == kCustomTextureZoneSpacePixel)
    {
        d = float(GetWidth());
        e = float(GetHeight());
        cx /= d;
        cy /= e;
    }
    // The radius comes from the size as stored, pixels in pixel space.
    const float r = std::sqrt((zone.size.x / 2) * (zone.size.x / 2) + (zone.size.y / 2) * (zone.size.y / 2));
    // The radius is half the zone's diagonal, so the tests hold for whatever rotation it has. In
    // normalised space, centre (0.9, 0.5) and size (0.4, 0.2) give r of about 0.224: only the
    // right edge is crossed, at 1.124, and one copy lands at x = -0.1. A full-size zone at (0.5,
    // 0.5) has r of about 0.707, crosses all four edges and gets eight copies.
    const bool right = cx + r > 1, left = cx - r<0, top = cy + r> 1, bottom = cy - r < 0;
    if (right)
        AddShiftedZone(zone, id, -d, 0);
    if (left)
        AddShiftedZone(zone, id, d, 0);
    if (top)
        AddShiftedZone(zone, id, 0, -e);
    if (bottom)
        AddShiftedZone(zone, id, 0, e);
    // A zone over a corner also shows in the diagonally opposite one, which neither single shift
    // reaches. With centre (0.9, 0.9) and right and top crossed, this adds the copy at (-0.1,
    // -0.1).
    if (right && top)
        AddShiftedZone(zone, id, -d, -e);
    if (right && bottom)
        AddShiftedZone(zone, id, -d, e);
    if (left && top)
        AddShiftedZone(zone, id, d, -e);
    if (left && bottom)
        AddShiftedZone(zone, id, d, e);
}

void CustomRenderTexture::AddZonePrimitive(const float center[4], const float sizeAndRotation[4], int32_t id,
                                           int32_t pass, bool swap)
{
    // Each primitive takes four floats in both arrays and one id, so primitive k starts at float
    // 4k. Batches store no start index; it is the sum of the counts before them, so batch order
    // must match array order.
    for (int i = 0; i < 4; ++i)
    {
        m_ZoneCenters.push_back(center[i]);
        m_ZoneSizesAndRotations.push_back(sizeAndRotation[i]);
    }
    m_ZonePrimitiveIDs.push_back(float(id));
    if (!m_ZoneBatches.empty())
    {
        CustomRenderTextureZoneBatch& last = m_ZoneBatches.back();
        // A full batch, a requested swap or another pass ends the run. Twenty default zones
        // without swap become batches of 16 and 4. With m_ShaderPass 2, passes -1 and 2 share a
        // batch, which keeps the pass of its first zone. A zone that asks for a swap opens a new
        // batch, though later zones without one may still join it.
        if (last.count != kCustomTextureMaxZonesPerBatch && !swap &&
            (pass == last.pass || (IsDefaultPass(pass) && IsDefaultPass(last.pass))))
        {
            ++last.count;
            return;
        }
    }
    m_ZoneBatches.push_back(CustomRenderTextureZoneBatch{pass, 1, swap});
}

// ---------------------------------------------------------------- double buffering

void CustomRenderTexture::ReleaseSecondBuffer()
{
    if (!m_SecondBuffer)
        return;
    if (m_SecondBuffer->IsCreated())
        m_SecondBuffer->Release();
    // The buffer is ours alone: nothing else keeps a reference to it.
    Object::DestroyObject(m_SecondBuffer);
    // Null marks the buffer as absent, which makes a second release harmless and lets
    // UpdateDoubleBuffer create another.
    m_SecondBuffer = nullptr;
}

void CustomRenderTexture::UpdateDoubleBuffer()
{
    if (m_DoubleBuffered && m_SecondBuffer)
    {
        const RenderTexture& b = *m_SecondBuffer;
        // Only these flags are copied to the second buffer, so only they are compared; differences
        // in other flags cause no rebuild.
        constexpr uint32_t kDescribed = kRTFlagMipMap | kRTFlagGenerateMips | kRTFlagSRGB;
        if (b.GetWidth() == GetWidth() && b.GetHeight() == GetHeight() && b.GetVolumeDepth() == GetVolumeDepth() &&
            b.GetColorFormat() == GetColorFormat() && b.GetDimension() == GetDimension() &&
            (b.GetFlags() & kDescribed) == (GetFlags() & kDescribed) && b.GetDepthFormat() == GetDepthFormat())
            return;
        // A mismatch replaces the buffer instead of resizing it, so what it held is lost.
        ReleaseSecondBuffer();
        CreateSecondBuffer();
    }
    else if (m_DoubleBuffered)
        CreateSecondBuffer();
    else
        ReleaseSecondBuffer();
}

void CustomRenderTexture::CreateSecondBuffer()
{
    RenderTexture* buffer = CreateObjectFromCode<RenderTexture>(kMemBaseObject);
    // m_SecondBuffer stays null on failure, so the next UpdateDoubleBuffer tries again.
    if (!buffer)
        return;
    buffer->SetHideFlags(61);
    buffer->SetName(FormatString("%s_2", GetName()).c_str());
    // The description is complete before Create is called. It must cover every property
    // UpdateDoubleBuffer compares, since one left out could differ each frame and force a rebuild
    // each time.
    buffer->SetColorFormat(GetColorFormat());
    buffer->SetWidth(GetWidth());
    buffer->SetHeight(GetHeight());
    buffer->SetVolumeDepth(GetVolumeDepth());
    buffer->SetSRGB((GetFlags() & kRTFlagSRGB) != 0);
    buffer->SetMipMap((GetFlags() & kRTFlagMipMap) != 0);
    buffer->SetGenerateMips((GetFlags() & kRTFlagGenerateMips) != 0);
    buffer->SetDepthFormat(GetDepthFormat());
    buffer->SetDimension(GetDimension());
    buffer->Create();
    m_SecondBuffer = buffer;
}

// ---------------------------------------------------------------- material inputs

void CustomRenderTexture::ClearInputs()
{
    // Ids are resolved at the time of use, so an input that has since been unloaded is skipped and
    // no pointer to it is followed.
    for (InstanceID id : m_Inputs)
        if (auto* input = dynamic_object_cast<CustomRenderTexture>(InstanceIDToLoadedObject(id)))
            input->m_Dependents.erase(GetInstanceID());
    m_Inputs.clear();
}

void CustomRenderTexture::AddInput(InstanceID id)
{
    // A texture may read its own previous content. Leaving its own id out keeps it from waiting on
    // itself in the update order, and AddDependent applies the same rule.
    if (id != GetInstanceID())
        m_Inputs.insert(id);
}

void CustomRenderTexture::AddDependent(InstanceID id)
{
    if (id != GetInstanceID())
        m_Dependents.insert(id);
}

void CustomRenderTexture::AddMaterialInputs(Material* material)
{
    if (!material)
        return;
    const ShaderPropertySheet& sheet = material->GetProperties();
    for (int32_t i = sheet.GetKindStart(ShaderPropertySheet::kTexture);
         i < sheet.GetKindEnd(ShaderPropertySheet::kTexture); ++i)
    {
        const auto* value = reinterpret_cast<const ShaderTextureValue*>(sheet.GetValueBytesAt(i));
        // An id of 0 means no texture is assigned to this property. The same texture under several
        // properties is harmless, since the sets keep one entry for it.
        if (value->textureID == 0)
            continue;
        Texture* texture = Texture::FindTextureByID(TextureID{value->textureID});
        if (!texture || texture->GetTypeRecord() != &CustomRenderTexture::s_TypeRecord)
            continue;
        AddInput(texture->GetInstanceID());
        static_cast<CustomRenderTexture*>(texture)->AddDependent(GetInstanceID());
    }
}

std::set<InstanceID> CustomRenderTexture::GetInputClosure() const
{
    std::set<InstanceID> result;
    std::vector<const CustomRenderTexture*> pending{this};
    while (!pending.empty())
    {
        const CustomRenderTexture* texture = pending.back();
        pending.pop_back();
        // The result doubles as the visited set, so each input is expanded at most once and cycles
        // end. If A reads B, B reads C and C reads A, the closure of A is B and C.
        for (InstanceID id : texture->m_Inputs)
        {
            if (id == GetInstanceID() || !result.insert(id).second)
                continue;
            // Ids that no longer resolve stay in the set but lead nowhere.
            if (auto* input = dynamic_object_cast<CustomRenderTexture>(InstanceIDToLoadedObject(id)))
                pending.push_back(input);
        }
    }
    return result;
}

// ---------------------------------------------------------------- stored form

template <class TransferFunction> void CustomRenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_InitMaterial, "m_InitMaterial");
    transfer.Transfer(m_InitTexture, "m_InitTexture");
    transfer.Transfer(m_InitSource, "m_InitSource");
    transfer.Transfer(m_InitColor, "m_InitColor");
    transfer.Transfer(m_InitializationMode, "m_InitializationMode");
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Transfer(m_UpdatePeriod, "m_UpdatePeriod");
    transfer.Transfer(m_ShaderPass, "m_ShaderPass");
    transfer.Transfer(m_CubemapFaceMask, "m_CubemapFaceMask");
    transfer.Transfer(m_UpdateZoneSpace, "m_UpdateZoneSpace");
    transfer.Transfer(m_UpdateZones, "m_UpdateZones");
    transfer.Transfer(m_DoubleBuffered, "m_DoubleBuffered");
    transfer.Transfer(m_WrapUpdateZones, "m_WrapUpdateZones");
    transfer.Align();
    // What was read is kept within the bounds the manager relies on.
    if constexpr (TransferFunction::kIsReading)
    {
        // The explicit finite test is needed for NaN, which passes the comparison with zero.
        // Negative, infinite and NaN periods all become 0.
        if (m_UpdatePeriod < 0.0f || !std::isfinite(m_UpdatePeriod))
            m_UpdatePeriod = 0.0f;
        // Reading fills m_UpdateZones directly, bypassing the setters that would mark the arrays
        // dirty.
        m_ZonesDirty = true;
    }
}
ORVEX_IMPLEMENT_TRANSFERS(CustomRenderTexture)
ORVEX_INSTANTIATE_TRANSFER_ROUTINE(CustomRenderTexture)
