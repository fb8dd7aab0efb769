// One computation on the worker side: the material's data copy is offered
// to the generated-texture cache first; otherwise its changed inputs are
// pushed into its kit handle, the outputs they alter (and every output that
// must be regenerated) are selected, the kit computes them, and the results
// are cached and sent to the main thread for upload. Inputs and outputs are
// pushed twice: once for real and once as hints for the next computation.
//
// Sections: the command, inputs, outputs.
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/core/memory/MemoryManager.h"
#include "engine/textures/procedural/SubstanceArchive.h"
#include "engine/textures/procedural/SubstanceSystem.h"
#include "platform/proceduralkit/ProceduralKit.h"

namespace
{
// Posts with true, as the code does outside the LockResponses section of ComputeCommand; the posts
// inside that section pass false.
void PostError(SubstanceSystem& system, const ProceduralMaterialData& data, uint32_t code, const char* message)
{
    SubstanceCommand c;
    c.kind = kSubstanceReportError;
    c.material = data.materialID;
    c.value = code;
    c.message = message;
    system.PostResponse(std::move(c), true);
}
} // namespace

// ---------------------------------------------------------------- the command

void SubstanceSystem::ComputeCommand(ProceduralMaterialData* data)
{
    if (m_Ready.load() < 1)
    {
        // On this path the data is deleted here and not sent back with a take-back, but the
        // material's request is still settled.
        SubstanceCommand c;
        c.kind = kSubstanceNoResults;
        c.material = data->materialID;
        PostResponse(std::move(c), true);
        DeleteWithLabel(data, kMemSubstance);
        return;
    }
    m_CurrentData = data;
    // The map holds bare pixel pointers, so blocks left from an earlier run must be freed before
    // the clear.
    for (auto& [texture, image] : m_Generated)
        OnFree(image.pixels);
    m_Generated.clear();
    const bool results = ComputeSubstance(*data);
    // Copied now because the take-back response hands data over; the responses after it name the
    // material by this id.
    const InstanceID material = data->materialID;
    // Held over the whole batch, so the take-back and the results that follow it are queued
    // together and in this order.
    LockResponses();
    SubstanceCommand back;
    back.kind = kSubstanceTakeBack;
    back.data = data;
    PostResponse(std::move(back), false);
    // A computation that produced nothing still settles the material's request.
    if (results && !m_Generated.empty())
        for (auto& [texture, image] : m_Generated)
        {
            // The image is copied with its pixel pointer, so the response takes over the block.
            // That is why the clear below frees nothing.
            SubstanceCommand c;
            c.kind = kSubstanceOutput;
            c.material = material;
            c.texture = texture;
            c.image = image;
            PostResponse(std::move(c), false);
        }
    else
    {
        SubstanceCommand c;
        c.kind = kSubstanceNoResults;
        c.material = material;
        PostResponse(std::move(c), false);
        // Reached with images when the cache gave some outputs but the computation then stopped
        // early. They were not posted, so they are freed here.
        for (auto& [texture, image] : m_Generated)
            OnFree(image.pixels);
    }
    m_Generated.clear();
    UnlockResponses();
    m_CurrentData = nullptr;
}

bool SubstanceSystem::ComputeSubstance(ProceduralMaterialData& data)
{
    // Returns true with nothing generated, which ComputeCommand turns into a no-results response.
    if (data.flags & kProcLinkFailed)
        return true;
    std::set<uint32_t> cached;
    if (ReadCache(data, cached))
    {
        // A full cache hit settles the dirty state without the kit. An input with kInputChanged
        // keeps that flag, so its value is still pushed into the handle when a later computation
        // reaches ApplyInputs.
        for (SubstanceInput& input : data.inputs)
            input.flags &= ~kInputDirty;
        data.flags &= ~kProcAllOutputsDirty;
        return true;
    }
    if (data.linked == nullptr || data.linked->handle == nullptr)
        return false;
    ActivateBudget(*data.linked);
    std::set<uint32_t> touched;
    bool changed = false;
    // Read before it is cleared in the next line; the local carries the request through both
    // passes.
    bool all = (data.flags & kProcAllOutputsDirty) != 0;
    data.flags &= ~kProcAllOutputsDirty;
    // The order of these four calls matters. ApplyInputs gathers in touched the uids that
    // SelectOutputs then picks from, and pass 0 must still find the dirty and changed flags that
    // pass 1 clears.
    ApplyInputs(data, changed, 0, touched);
    all = all || (data.flags & kProcReadable);
    if (all)
        for (const TextureOutputRecord& o : data.outputs)
            touched.insert(o.GraphUID());
    SelectOutputs(data, changed, 0, touched, cached);
    ApplyInputs(data, changed, 1, touched);
    SelectOutputs(data, changed, 1, touched, cached);
    // SelectOutputs sets changed to false when it finds no output to push; a request for all
    // outputs starts the kit regardless.
    if (all)
        changed = true;
    proceduralkit::Handle* handle = data.linked->handle;
    if (!(data.flags & kProcReadable) && !changed)
    {
        proceduralkit::Stop(handle);
        return false;
    }
    if (const uint32_t code = proceduralkit::Start(handle))
        PostError(*this, data, code, "Failed to start substance computation");
    proceduralkit::Stop(handle);
    WriteCache(data, cached);
    return true;
}

// ---------------------------------------------------------------- inputs

void SubstanceSystem::ApplyInputs(ProceduralMaterialData& data, bool& changed, int pass, std::set<uint32_t>& touched)
{
    proceduralkit::Handle* handle = data.linked->handle;
    // Counts the image inputs met so far, which pairs them with their records by order: the third
    // image input uses imageInputs[2].
    size_t image = 0;
    for (SubstanceInput& input : data.inputs)
    {
        // PackSubstances fixes these inputs as constants in the linked binary, so their values are
        // not pushed. A dirty one still goes on, to mark the outputs it alters.
        const bool builtin = (data.flags & kProcConstantBuiltins) && input.IsBuiltinFixedInput();
        const bool dirty = (input.flags & kInputDirty) != 0;
        if (dirty)
            changed = true;
        if (builtin && !dirty)
            continue;
        if (pass == 1)
        {
            // Only kInputChanged is spent here. An input with kInputHinted keeps it and is hinted
            // again in the next computation.
            if (input.flags & (kInputChanged | kInputHinted))
            {
                if (!(input.flags & kInputNoHint))
                    if (const uint32_t code = proceduralkit::PushInput(
                            handle, proceduralkit::kPushHint, input.internalIndex, input.internalType, nullptr))
                        PostError(*this, data, code, "Failed to apply substance input as hint");
                changed = true;
                input.flags &= ~kInputChanged;
            }
            if (dirty)
            {
                changed = true;
                input.flags &= ~kInputDirty;
            }
        }
        else if (dirty || (input.flags & kInputChanged) || input.internalType == kSubstanceImage)
        {
            // Image inputs get here in pass 0 whether they changed or not, while other types need
            // the dirty or changed flag.
            if (!builtin)
            {
                uint32_t code = 0;
                bool pushed = true;
                const int32_t t = input.internalType;
                if (t >= 0 && t <= 3)
                    code = proceduralkit::PushInput(handle, 0, input.internalIndex, t, input.value.scalar);
                else if (t == kSubstanceInt1 || (t >= kSubstanceInt2 && t <= kSubstanceInt4))
                {
                    // All four scalars are converted, also for types with fewer components. For
                    // example, -2.7 becomes -2, while 3e9, infinity and NaN become 0, since
                    // casting those to int is undefined.
                    int32_t ints[4];
                    for (int i = 0; i < 4; ++i)
                    {
                        const float s = input.value.scalar[i];
                        // Truncated toward zero; values no int holds become 0.
                        ints[i] = std::isfinite(s) && std::fabs(s) < 2147483520.0f ? int32_t(s) : 0;
                    }
                    code = proceduralkit::PushInput(handle, 0, input.internalIndex, t, ints);
                }
                else if (t == kSubstanceImage)
                {
                    if (image < data.imageInputs.size())
                    {
                        // The pixels are read once and travel with the data until
                        // the handle's memory is flushed or the input names another texture.
                        ImageInputRecord& record = data.imageInputs[image];
                        const InstanceID source = input.value.texture.instanceID;
                        // The record's size and pixels are used right below, so it has to be
                        // filled when this call returns.
                        if (record.pixels.empty() || record.texture != source)
                            RequestTextureReadback(data.materialID, source, record);
                        proceduralkit::ImageInput description;
                        description.width = record.width;
                        description.height = record.height;
                        // Four bytes a pixel and no row padding: a width of 256 gives 1024.
                        description.rowBytes = record.width * 4;
                        description.pixels = record.pixels.data();
                        code = proceduralkit::PushInput(handle, 0, input.internalIndex, t, &description);
                    }
                    else
                    {
                        PostError(*this, data, 0, "Failed to apply substance input image");
                        pushed = false;
                    }
                }
                else if (t == kSubstanceString)
                {
                    const CoreString& text = input.value.stringvalue;
                    // The text is copied into the input's own buffer and ended with a zero byte,
                    // so the pointer stays valid after this method returns, until the buffer is
                    // next changed.
                    input.stringBuffer.assign(text.c_str(), text.c_str() + text.size());
                    input.stringBuffer.push_back(0);
                    code = proceduralkit::PushInput(handle, 0, input.internalIndex, t, input.stringBuffer.data());
                }
                else
                {
                    PostError(*this, data, 0, "Unsupported substance input type");
                    pushed = false;
                }
                if (pushed && code != 0)
                    PostError(*this, data, 0, "Failed to apply substance input");
            }
            // Runs even if the push failed or was left out for a fixed built-in, so the outputs
            // that depend on the input are still selected.
            for (uint32_t uid : input.alteredTexturesUID)
                touched.insert(uid);
        }
        // Counted after a failed push too, so that the following image inputs keep their own
        // records.
        if (input.internalType == kSubstanceImage)
            ++image;
    }
}

// ---------------------------------------------------------------- outputs

void SubstanceSystem::SelectOutputs(ProceduralMaterialData& data, bool& changed, int pass, std::set<uint32_t>& touched,
                                    const std::set<uint32_t>& cached)
{
    // A texture without content needs computing even if no input altered it. Pass 1 need not
    // repeat this, because touched carries the uids over.
    if (pass == 0)
        for (const TextureOutputRecord& o : data.outputs)
            if (o.texture != 0 && !o.hasContent)
            {
                touched.insert(o.GraphUID());
                changed = true;
            }
    const uint32_t mode = pass == 1 ? 0x802 : 2;
    m_OutputsByLinkedUID.clear();
    std::vector<uint32_t> uids;
    // Outputs already read from the cache are left out: with touched {10, 20} and cached {20},
    // only the output with graph uid 10 goes to the kit, under its linked uid.
    for (const TextureOutputRecord& o : data.outputs)
        if (o.texture != 0 && touched.count(o.GraphUID()) && !cached.count(o.GraphUID()))
        {
            m_OutputsByLinkedUID[o.LinkedUID()] = o;
            uids.push_back(o.LinkedUID());
        }
    // Clearing touched makes pass 1 come up empty as well, although ApplyInputs sets changed again
    // there for inputs that are still dirty.
    if (uids.empty())
    {
        touched.clear();
        changed = false;
        return;
    }
    if (const uint32_t code = proceduralkit::PushOutputs(data.linked->handle, mode, uids.data(), uids.size()))
        PostError(*this, data, code, "Failed to apply substance texture outputs");
}
