// Sections: construction and life, package, generation requests, inputs,
// results, reloads, stored form, registration.
#include "engine/textures/procedural/ProceduralMaterial.h"

#include <cstring>

#include "engine/core/log/LogReport.h"
#include "engine/core/text/FormatString.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/textures/procedural/ProceduralTexture.h"
#include "engine/textures/procedural/SubstanceArchive.h"
#include "engine/textures/procedural/SubstanceSystem.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(ProceduralMaterial, "ProceduralMaterial", "", kClassID_ProceduralMaterial, false, false)

namespace
{
// Looks up a stored id each time it is needed. Callers treat null as a reference that no longer
// leads to such an object.
template <typename T> T* Resolve(InstanceID id)
{
    return dynamic_object_cast<T>(InstanceIDToObject(id));
}

// Flags every input, changed or not, for use where earlier results or the link no longer count.
void MarkInputsDirty(ProceduralMaterialData& data)
{
    for (SubstanceInput& input : data.inputs)
        input.flags |= kInputDirty;
}
} // namespace

// ---------------------------------------------------------------- construction and life

ProceduralMaterial::ProceduralMaterial(MemoryLabel label, ObjectCreationMode mode) : Material(label, mode) {}

ProceduralMaterial::~ProceduralMaterial() = default;

ProceduralMaterial* ProceduralMaterial::Create(AwakeFromLoadMode mode, MemoryLabel label)
{
    auto* m = CreateObjectStorage<ProceduralMaterial>(label, kCreateObjectDefault);
    if (m == nullptr)
        return nullptr;
    // The id must exist before AwakeAfterLoad, which copies it into the data as materialID.
    Object::AssignNewInstanceID(m);
    m->Reset();
    m->AwakeAfterLoad(mode);
    return m;
}

void ProceduralMaterial::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    // Ends this material's use of the linked data while its instance id can still be given to the
    // system.
    ReleaseLinkedData();
    // An animated material was handed to the system on awake, so it must be taken off that list
    // before the object goes away.
    if (SubstanceSystem* system = GetProceduralMaterialManager(); system && (m_Data.flags & kProcAnimated))
        system->RemoveAnimatedMaterial(*this);
}

void ProceduralMaterial::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    m_Data.materialID = GetInstanceID();
    // ApplyPackage comes first because it fills the output records that FixAlphaSourceUIDs
    // searches, and because it may set the link-failed flag tested below.
    ApplyPackage();
    m_Data.flags |= kProcAllOutputsDirty;
    FixAlphaSourceUIDs();
    const int32_t b = m_Data.loadingBehavior;
    SubstanceSystem* system = GetProceduralMaterialManager();
    // Behaviours 0, 2, 3 and 5 queue nothing on load; any other value queues one generation,
    // unless the link has failed.
    if (system && !(b == 0 || b == 2 || b == 3 || b == 5) && !(m_Data.flags & kProcLinkFailed))
    {
        // Set rather than added to, so waking restarts the count.
        m_PendingGenerations = 1;
        system->QueueSubstance(*this, false);
    }
    if (system && (m_Data.flags & kProcAnimated))
        system->AddAnimatedMaterial(*this);
}

// ---------------------------------------------------------------- package

void ProceduralMaterial::SetPackage(SubstanceArchive* package)
{
    // Stores the reference only; ApplyPackage turns it into package data.
    m_SubstancePackage.instanceID = package ? package->GetInstanceID() : 0;
}

// Ties the material to its package and textures: it hands over the package data, collects the
// image inputs and rebuilds one output record per texture. A failure sets kProcLinkFailed and
// returns early, which keeps AwakeAfterLoad from queueing the material and makes SetInputValue
// ignore new values.
void ProceduralMaterial::ApplyPackage()
{
    if (m_Textures.empty())
    {
        m_Data.flags |= kProcLinkFailed;
        return;
    }
    SubstanceArchive* package = Resolve<SubstanceArchive>(m_SubstancePackage.instanceID);
    if (package == nullptr)
    {
        // The dead reference is cleared. Only BakeAndDiscard goes on without a package, with null
        // package data.
        m_SubstancePackage.instanceID = 0;
        if (m_Data.loadingBehavior != kProcLoadBakeAndDiscard)
        {
            m_Data.flags |= kProcLinkFailed;
            return;
        }
    }
    m_Data.SetPackage(package ? package->GetPackageData() : nullptr);
    // Counts image inputs only, so with the inputs float, image, float, image the two images take
    // slots 0 and 1.
    size_t image = 0;
    for (SubstanceInput& input : m_Data.inputs)
    {
        if (input.internalType != kSubstanceImage)
            continue;
        // An id that no longer leads to an object is cleared before it is copied into the image
        // slot.
        if (InstanceIDToObject(input.value.texture.instanceID) == nullptr)
            input.value.texture.instanceID = 0;
        if (m_Data.imageInputs.size() <= image)
            m_Data.imageInputs.emplace_back();
        m_Data.imageInputs[image].texture = input.value.texture.instanceID;
        ++image;
    }
    // Records and textures share their index: outputs[i] describes m_Textures[i].
    m_Data.outputs.resize(m_Textures.size());
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        ProceduralTexture* texture = Resolve<ProceduralTexture>(m_Textures[i].instanceID);
        if (texture == nullptr)
        {
            m_Textures[i].instanceID = 0;
            // The first missing texture fails the whole material, and the records after it are not
            // refreshed.
            m_Data.outputs[i] = TextureOutputRecord();
            m_Data.flags |= kProcLinkFailed;
            return;
        }
        TextureOutputRecord record = texture->GetOutputRecord();
        record.usage = texture->GetUsageMode();
        // Content counts only when the texture also holds data of nonzero width.
        record.hasContent = texture->HasContent() && texture->GetDataWidth() != 0;
        m_Data.outputs[i] = record;
        // Ownership is taken only when the present owner is gone, so a clone that still shares its
        // source's textures does not take them over.
        if (Resolve<ProceduralMaterial>(texture->GetOwnerMaterial()) == nullptr)
            texture->SetOwnerMaterial(GetInstanceID());
    }
}

void ProceduralMaterial::FixAlphaSourceUIDs()
{
    for (TextureOutputRecord& output : m_Data.outputs)
    {
        // The high 32 bits hold the graph uid of the output that supplies alpha. Nonzero means it
        // is already filled in, so running this again changes nothing.
        if (output.alphaSource == 0 || (output.alphaSourceUID >> 32) != 0)
            continue;
        for (const TextureOutputRecord& source : m_Data.outputs)
            if (source.type == output.alphaSource)
            {
                // The low 32 bits are kept: graph uid 7 with a low word of 3 gives
                // 0x0000000700000003. The first output of the wanted type wins.
                output.alphaSourceUID = (uint64_t(source.GraphUID()) << 32) | (output.alphaSourceUID & 0xFFFFFFFFull);
                break;
            }
    }
}

// ---------------------------------------------------------------- generation requests

void ProceduralMaterial::RequestGeneration()
{
    // A clone shares its source's textures until its first request. CreateOwnTextures then
    // replaces them and asks for the generation itself, hence the return.
    if (m_Data.flags & kProcCloneTextures)
    {
        CreateOwnTextures(true);
        return;
    }
    if (IsInPlayMode() && m_Data.loadingBehavior == kProcLoadBakeAndDiscard)
        return;
    if (SubstanceSystem* system = GetProceduralMaterialManager())
    {
        // Counted before the material is queued, so the request is already on record when the
        // system gets it.
        m_PendingGenerations += 1;
        system->QueueSubstance(*this, false);
    }
}

void ProceduralMaterial::CreateOwnTextures(bool rename)
{
    // Cleared first so the textures are made only once. In play mode a BakeAndDiscard material
    // returns just below and goes on sharing its source's textures.
    m_Data.flags &= ~kProcCloneTextures;
    if (IsInPlayMode() && m_Data.loadingBehavior == kProcLoadBakeAndDiscard)
        return;
    for (ProceduralTextureReference& slot : m_Textures)
    {
        ProceduralTexture* source = Resolve<ProceduralTexture>(slot.instanceID);
        ProceduralTexture* created = source ? ProceduralTexture::CreateForMaterial(*source, this) : nullptr;
        // A slot whose texture is gone or could not be copied becomes 0, which ApplyPackage then
        // treats as a failed link.
        slot.instanceID = created ? created->GetInstanceID() : 0;
        if (created && rename)
            created->SetName((CoreString(created->GetName()) + " (Clone)").c_str());
    }
    // The new textures need results of their own, so all inputs and outputs are marked before
    // linking.
    MarkInputsDirty(m_Data);
    m_Data.flags |= kProcAllOutputsDirty;
    // Must follow the loop, since it builds the output records from the textures now in the slots.
    ApplyPackage();
    // These two behaviours get an explicit request flag, because the generation here was asked for
    // and is not part of loading.
    if (m_Data.loadingBehavior == kProcLoadNothing || m_Data.loadingBehavior == kProcLoadNothingCached)
        m_Data.flags |= kProcGenerateRequested;
    // A pending generation is added only when RequestLink returns false.
    if (SubstanceSystem* system = GetProceduralMaterialManager(); system && !system->RequestLink(*this))
        m_PendingGenerations += 1;
}

ProceduralMaterial* ProceduralMaterial::CloneForRenderer(ProceduralMaterial& source)
{
    // Create wakes the new material before it has its source's textures or package, so everything
    // that matters is copied afterwards and linked again below.
    ProceduralMaterial* m = Create(AwakeFromLoadMode(4), kMemBaseObject);
    if (m == nullptr)
        return nullptr;
    m->m_SubstancePackage = source.m_SubstancePackage;
    m->m_Data.prototypeName = source.m_Data.prototypeName;
    m->m_Width = source.m_Width;
    m->m_Height = source.m_Height;
    m->m_GenerateMipmaps = source.m_GenerateMipmaps;
    // Only references are copied; both materials point at the same textures until
    // RequestGeneration sees kProcCloneTextures.
    m->m_Textures = source.m_Textures;
    m->m_AnimationUpdateRate = source.m_AnimationUpdateRate;
    m->m_Data.inputs = source.m_Data.inputs;
    m->m_Data.loadingBehavior = source.m_Data.loadingBehavior;
    m->m_Data.hash = source.m_Data.hash;
    // Replaces the flags whole, which also drops any link-failed mark left by waking without
    // textures. The fixed built-in inputs become ordinary ones for the clone.
    m->m_Data.flags = (source.m_Data.flags & ~kProcConstantBuiltins) | kProcClone | kProcCloneTextures;
    m->m_Data.SetPackage(source.m_Data.package);
    // A clone of a frozen source keeps the package data but gets no output records here.
    if (!(source.m_Data.flags & kProcFrozen))
        m->ApplyPackage();
    return m;
}

// ---------------------------------------------------------------- inputs

SubstanceInput* ProceduralMaterial::FindInput(const char* name)
{
    // Names are searched through the whole list before labels, so a later input named `name` beats
    // an earlier one that only has it as its label.
    for (SubstanceInput& input : m_Data.inputs)
        if (input.name == name)
            return &input;
    for (SubstanceInput& input : m_Data.inputs)
        if (input.label == name)
            return &input;
    return nullptr;
}

// Stores a value and marks what it affects, but starts no generation; the caller follows with
// RequestGeneration, as UpdateTime does. An unknown name is ignored.
void ProceduralMaterial::SetInputValue(const char* name, const SubstanceValue& given)
{
    if (IsInPlayMode() && m_Data.loadingBehavior == kProcLoadBakeAndDiscard)
    {
        LogReport(
            FormatString("ProceduralMaterial %s is in 'BakeAndDiscard' mode and its inputs cannot be set.", GetName())
                .c_str(),
            0, __FILE__, __LINE__, kLogModeScriptingWarning, GetInstanceID());
        return;
    }
    SubstanceInput* input = FindInput(name);
    if (input == nullptr)
        return;
    // A failed link is final: nothing is stored and nothing relinks.
    if (m_Data.flags & kProcLinkFailed)
        return;
    SubstanceValue value = given;
    // Clamped before the comparison, so a value that clamps to the stored one is no change.
    input->ClampValue(value);
    bool changed = false;
    if (input->type == 9)
    {
        changed = !(input->value.stringvalue == value.stringvalue);
        input->value.stringvalue = value.stringvalue;
    }
    else if (input->type == 8)
    {
        input->value.texture = value.texture;
        // A texture counts as changed even when the same reference is set again.
        changed = true;
    }
    else if (const int32_t count = SubstanceComponentCount(input->internalType); count > 0)
    {
        // Compares raw bytes, four for each component, so three components compare 12 bytes. 0.0
        // and -0.0 therefore count as different.
        changed = std::memcmp(input->value.scalar, value.scalar, size_t(count) * 4) != 0;
        std::memcpy(input->value.scalar, value.scalar, size_t(count) * 4);
    }
    if (changed)
    {
        input->flags |= kInputChanged;
        if (m_Data.loadingBehavior == kProcLoadGenerateCached || m_Data.loadingBehavior == kProcLoadNothingCached)
        {
            // For the two cached behaviours, one changed input makes every input and output dirty,
            // not just its own.
            m_Data.flags |= kProcInputChanged | kProcAllOutputsDirty;
            MarkInputsDirty(m_Data);
        }
    }
    if ((m_Data.flags & kProcConstantBuiltins) && input->IsBuiltinFixedInput())
    {
        // The next link makes these ordinary inputs.
        m_Data.flags &= ~kProcConstantBuiltins;
        SubstancePackageData* package = m_Data.package;
        // ReleaseLinkedData sets the material's package to null, so this extra hold keeps the data
        // alive until it is set again.
        if (package)
            package->Retain();
        ReleaseLinkedData();
        m_Data.SetPackage(package);
        if (package)
            package->Release();
    }
}

// Drives the `$time` input of an animated material. The rate is in milliseconds, so a rate of 40
// asks for a new result once more than 0.04 seconds have passed; a rate below 1 turns this off.
void ProceduralMaterial::UpdateTime(float seconds)
{
    if (m_AnimationUpdateRate < 1)
        return;
    // A time earlier than the last one also triggers an update, so a clock that starts over does
    // not leave the material waiting to catch up.
    if (seconds < m_LastAnimationTime || seconds > m_LastAnimationTime + float(m_AnimationUpdateRate) / 1000.0f)
    {
        m_LastAnimationTime = seconds;
        SubstanceValue v;
        v.scalar[0] = seconds;
        // The value is stored before the request so that the queued generation can use it.
        SetInputValue("$time", v);
        RequestGeneration();
    }
}

void ProceduralMaterial::ReleaseLinkedData()
{
    SubstanceSystem* system = GetProceduralMaterialManager();
    // Done before ReleaseLinked, because the handle is read from the linked data.
    if (system && m_Data.linked && m_Data.linked->handle)
        system->RemoveUser(m_Data.linked->handle, GetInstanceID());
    m_Data.ReleaseLinked();
    // The package goes too, so a caller that still needs it must hold it and set it again, as
    // SetInputValue does.
    m_Data.SetPackage(nullptr);
    // Nothing computed through the old link counts any more, so the next generation starts from
    // all inputs and outputs.
    MarkInputsDirty(m_Data);
    m_Data.flags |= kProcAllOutputsDirty;
}

// ---------------------------------------------------------------- results

void ProceduralMaterial::ApplyResults(ProceduralMaterialData& processed)
{
    // Copied before the assignment below replaces all the data. Only the values are put back;
    // input flags and everything else come from the processed copy.
    const std::vector<SubstanceInput> kept = m_Data.inputs;
    m_Data = processed;
    // Values set on the main thread while the kit worked survive.
    for (size_t i = 0; i < kept.size() && i < m_Data.inputs.size(); ++i)
        m_Data.inputs[i].value = kept[i].value;
    for (TextureOutputRecord& output : m_Data.outputs)
        if (ProceduralTexture* texture = Resolve<ProceduralTexture>(output.texture))
        {
            // The record is refreshed from the live texture first, and its content state is then
            // read from that texture, not from the processed copy.
            texture->RefreshOutputRecord(output);
            output.hasContent = texture->HasContent();
        }
}

// ---------------------------------------------------------------- reloads

void ReloadAllProceduralMaterials(bool release, bool regenerate)
{
    dynamic_array<Object*> found(kMemSubstance);
    Object::FindAllObjectsOfType(&ProceduralMaterial::s_TypeRecord, found, true);
    if (found.empty())
        return;
    SubstanceSystem* system = GetProceduralMaterialManager();
    // Running work has to end before textures are released and flags changed under it.
    if (system)
        system->WaitForAll();
    for (Object* object : found)
    {
        auto& m = *static_cast<ProceduralMaterial*>(object);
        // Decided for each material: `release` without `regenerate` only drops textures and marks
        // the materials, leaving the rebuild to a later call.
        bool ok = regenerate;
        std::vector<ProceduralTexture*> textures;
        for (ProceduralTextureReference& ref : m.GetTextures())
            if (ProceduralTexture* t = Resolve<ProceduralTexture>(ref.instanceID))
                textures.push_back(t);
        if (release)
            for (ProceduralTexture* t : textures)
            {
                const int32_t state = t->GetOutputRecord().uploadState;
                // Only textures in upload state 3 or 4 are released. One in any other state keeps
                // its content and stops this material from regenerating in this call.
                if (state == 3 || state == 4)
                {
                    t->SetHasContent(false);
                    t->ReleaseGPUTexture();
                }
                else
                    ok = false;
            }
        // Set even for materials that are skipped just below.
        m.SetFlags(m.GetFlags() | kProcQualityReload);
        if (!ok || !regenerate)
            continue;
        // RequestGeneration does nothing for this behaviour in play mode, so the GPU textures are
        // rebuilt directly.
        if (m.GetData().loadingBehavior == kProcLoadBakeAndDiscard)
            for (ProceduralTexture* t : textures)
                t->RebuildGPUTexture();
        else
        {
            // Inputs and outputs are marked before the request, so unchanged values are computed
            // again as well.
            MarkInputsDirty(m.GetData());
            m.SetFlags(m.GetFlags() | kProcAllOutputsDirty | kProcQualityReload);
            m.RequestGeneration();
        }
    }
    // Waits for the generations queued in the loop, so their work is over when the function
    // returns.
    if (system)
        system->WaitForAll();
}

// ---------------------------------------------------------------- stored form

template <class TransferFunction> void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    // The order of the fields and alignments below is the stored layout, so reading and writing
    // must keep it identical.
    Super::Transfer(transfer);
    constexpr bool kConverting = std::is_same_v<TransferFunction, ConvertingReadTransfer>;
    constexpr bool kRemap = std::is_same_v<TransferFunction, ReferenceRemapTransfer>;
    if constexpr (kConverting)
    {
        if (transfer.IsStoredVersionAtMost(2))
        {
            // Versions up to 2 stored one size for both sides. The present width is the fallback
            // if the field is not there.
            int32_t size = m_Width;
            transfer.Transfer(size, "m_MaximumSize");
            m_Width = m_Height = size;
        }
        else
        {
            transfer.Transfer(m_Width, "m_Width");
            transfer.Transfer(m_Height, "m_Height");
        }
        m_GenerateMipmaps = true;
        transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps");
        // Data without this field gets mipmaps, whatever the failed read left in the variable.
        if (!transfer.DidReadLastField())
            m_GenerateMipmaps = true;
    }
    else
    {
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
        transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps");
    }
    transfer.Align();
    transfer.Transfer(m_Textures, "m_Textures");
    transfer.Align();
    transfer.Transfer(m_Data.flags, "m_Flags");
    // Clears the live flag as well, after the flags have been written.
    if constexpr (!TransferFunction::kIsReading && !kRemap)
        m_Data.flags &= ~kProcInputChanged;
    if constexpr (TransferFunction::kIsReading)
    {
        // Older data kept the loading behaviour inside the flags. It is taken out here as a
        // starting value, which m_LoadingBehavior replaces when that field is stored, so this must
        // come before that transfer.
        m_Data.loadingBehavior = int32_t(m_Data.flags & kProcOldLoadingBehavior);
        m_Data.flags &= ~(kProcInputChanged | kProcOldLoadingBehavior);
    }
    transfer.Transfer(m_Data.loadingBehavior, "m_LoadingBehavior");
    transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
    transfer.Transfer(m_Data.inputs, "m_Inputs");
    transfer.Align();
    transfer.Transfer(m_Data.prototypeName, "m_PrototypeName");
    transfer.Align();
    if constexpr (!kRemap)
        if (m_Data.prototypeName.empty())
            m_Data.prototypeName = GetName();
    transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
    transfer.Transfer(m_Data.hash, "m_Hash");
    if constexpr (kRemap)
        if (m_Data.prototypeName.empty())
            m_Data.prototypeName = GetName();
    if constexpr (TransferFunction::kIsReading)
    {
        // Outside data: sizes stay within what the kit computes.
        m_Width = m_Width < 0 ? 0 : m_Width > 12 ? 12 : m_Width;
        // A stored 15 becomes 12 and -1 becomes 0.
        m_Height = m_Height < 0 ? 0 : m_Height > 12 ? 12 : m_Height;
    }
}
ORVEX_IMPLEMENT_TRANSFERS(ProceduralMaterial)

// ---------------------------------------------------------------- registration

namespace
{
// A renderer's instance of a procedural material is its clone.
Material* CloneProceduralForRenderer(Material& source)
{
    // Any other kind of material gives null, which tells the caller that no procedural clone was
    // made.
    ProceduralMaterial* procedural = dynamic_object_cast<ProceduralMaterial>(&source);
    return procedural ? ProceduralMaterial::CloneForRenderer(*procedural) : nullptr;
}
} // namespace

void RegisterProceduralClasses()
{
    for (TypeRecord* r :
         {&SubstanceArchive::s_TypeRecord, &ProceduralMaterial::s_TypeRecord, &ProceduralTexture::s_TypeRecord})
        TypeRegistry::RegisterType({r});
    // From here on, the material code reaches CloneForRenderer through this hook without having to
    // know the procedural class.
    SetMaterialRendererCloneHook(&CloneProceduralForRenderer);
}
