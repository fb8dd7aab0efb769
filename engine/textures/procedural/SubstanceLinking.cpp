// Linking on the worker side: every material data in the link list is put
// into one linked binary (its graph pushed as an assembly, its outputs
// declared with their channel shuffles and selected), which is opened as a
// kit handle that the linked materials share. A clone reuses the binary its
// package keeps for the same prototype.
//
// Sections: uid renames, output shuffles, packing, the link command.
#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/text/FormatString.h"
#include "engine/objects/Object.h"
#include "engine/textures/procedural/SubstanceArchive.h"
#include "engine/textures/procedural/SubstanceSystem.h"
#include "platform/proceduralkit/ProceduralKit.h"

namespace
{
// The data whose assembly is being pushed, for the rename callback.
ProceduralMaterialData* s_CurrentLinking = nullptr;

void Report(InstanceID material, const char* message)
{
    LogReport(message, 0, __FILE__, __LINE__, kLogModeError, material);
}

// ---------------------------------------------------------------- uid renames

void OnLinkerUIDCollision(void*, int32_t kind, uint32_t previous, uint32_t renamed)
{
    // The callback is registered without user data, so it learns which material a rename belongs
    // to from s_CurrentLinking. PackSubstances must therefore set that before it pushes an
    // assembly.
    ProceduralMaterialData* data = s_CurrentLinking;
    if (data == nullptr)
        return;
    if (kind == proceduralkit::kRenameOutput)
    {
        // One uid can be an output in its own right and the alpha source of several others, so the
        // whole list is walked and both roles are tested.
        for (TextureOutputRecord& o : data->outputs)
        {
            if (o.GraphUID() == previous)
                o.SetLinkedUID(renamed);
            if (o.AlphaGraphUID() == previous)
                o.SetAlphaLinkedUID(renamed);
        }
        return;
    }
    // The match is on the graph's own identifier, which stays as it is. If input 7 is renamed to
    // 91, internalIdentifier remains 7 and linkedIdentifier becomes 91, the uid to look for in the
    // linked binary.
    for (SubstanceInput& input : data->inputs)
        if (input.internalIdentifier == previous)
        {
            input.linkedIdentifier = renamed;
            return;
        }
}

// The uids of the graph's inputs, by each input's index in the graph.
bool FetchInputIdentifiers(proceduralkit::Context* kit, ProceduralMaterialData& g)
{
    // Links this one assembly in a temporary linker and opens the result just to read its input
    // descriptions. With no other assembly beside it, the uids are the graph's own.
    proceduralkit::LinkerContext* context = nullptr;
    proceduralkit::LinkerHandle* linker = nullptr;
    // The chain stops at the first failure. Both pointers start as null, so the releases at the
    // end free only what was created.
    bool ok = proceduralkit::CreateLinkerContext(&context) == 0 &&
              proceduralkit::CreateLinkerHandle(context, &linker) == 0 &&
              proceduralkit::PushAssembly(linker, g.package->assembly.data(), g.package->assembly.size()) == 0;
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    ok = ok && proceduralkit::Link(linker, &bytes, &size) == 0;
    if (ok)
    {
        proceduralkit::Handle* handle = nullptr;
        if (proceduralkit::CreateHandle(kit, bytes, size, &handle) == 0)
        {
            for (SubstanceInput& input : g.inputs)
            {
                proceduralkit::InputDescription d;
                if (proceduralkit::GetInputDescription(handle, input.internalIndex, &d) == 0)
                    input.internalIdentifier = d.uid;
            }
            proceduralkit::ReleaseHandle(handle);
        }
    }
    if (linker)
        proceduralkit::ReleaseLinkerHandle(linker);
    if (context)
        proceduralkit::ReleaseLinkerContext(context);
    return ok;
}
} // namespace

// ---------------------------------------------------------------- output shuffles

uint32_t SubstanceSystem::ShuffleOutputs(proceduralkit::LinkerHandle* handle, ProceduralMaterialData& data)
{
    // Declares a new output for each record that picks its channels from the original, and from
    // then on the record uses the new uid. The first nonzero error ends the loop, and
    // PackSubstances then fails the whole material.
    for (TextureOutputRecord& output : data.outputs)
    {
        output.selectedUID = output.LinkedUID();
        // Starting point is the identity: each of the four channels reads the same channel of the
        // output itself.
        const uint32_t own = output.LinkedUID();
        proceduralkit::ShuffleRecord shuffle{{own, own, own, own}, {0, 1, 2, 3}};
        auto levels = [&shuffle](int c, float at0, float at1)
        {
            shuffle.levels[c][0] = at0;
            shuffle.levels[c][1] = at1;
        };
        if (output.usage == 4)
        {
            // A normal map with its green channel flipped.
            shuffle.useLevels = 1;
            // Channel 1 maps 0 to 1 and 1 to 0, which is the flip.
            levels(1, 1, 0);
        }
        else if (output.usage == 3)
        {
            // Green into green (flipped) and red into alpha; red and blue at 1.
            shuffle.useLevels = 1;
            const uint8_t channels[4] = {1, 1, 1, 0};
            std::memcpy(shuffle.sourceChannels, channels, 4);
            // Red and blue also read the green channel, but having the same level at both ends
            // turns them into a constant 1.
            levels(0, 1, 1);
            levels(1, 1, 0);
            levels(2, 1, 1);
        }
        else
        {
            // Alpha is taken from another output if one is set; otherwise the fourth channel keeps
            // reading the output itself.
            if (output.alphaSource != 0 && output.AlphaLinkedUID() != 0)
                shuffle.sourceUids[3] = output.AlphaLinkedUID();
            // A grayscale source has its value in channel 0, other sources have their alpha in
            // channel 3.
            shuffle.sourceChannels[3] = output.alphaSourceIsGrayscale ? 0 : 3;
            if (output.alphaSourceIsInverted)
            {
                shuffle.useLevels = 1;
                levels(3, 1, 0);
            }
        }
        if (output.uploadFormat == 5)
        {
            // ARGB: the entries stand alpha, red, green, blue.
            proceduralkit::ShuffleRecord argb = shuffle;
            // from runs 3, 0, 1, 2, so entry 0 takes alpha and entry 1 takes red. Uid, channel and
            // levels of an entry move together. The result goes into a copy, because rotating in
            // place would overwrite entries still to be read.
            for (int c = 0; c < 4; ++c)
            {
                const int from = (c + 3) % 4;
                argb.sourceUids[c] = shuffle.sourceUids[from];
                argb.sourceChannels[c] = shuffle.sourceChannels[from];
                argb.levels[c][0] = shuffle.levels[from][0];
                argb.levels[c][1] = shuffle.levels[from][1];
            }
            shuffle = argb;
        }
        uint32_t renamed = 0;
        if (const uint32_t error = proceduralkit::DeclareOutput(handle, &renamed, shuffle))
            return error;
        // LinkedUID now names the shuffled output. The alpha uids of other records are not updated
        // with it, so they go on reading the unshuffled source.
        output.SetLinkedUID(renamed);
        // This kit links what is selected and nothing more: the shuffled
        // output is the one to keep (its source comes with it).
        output.selectedUID = renamed;
        // An input that alters the alpha source alters this output too. If an input lists only uid
        // 20 and output 10 takes its alpha from 20, then 10 is added; without it ApplyInputs would
        // not mark output 10 when that input changes.
        if (output.alphaSource != 0)
            for (SubstanceInput& input : data.inputs)
                if (input.alteredTexturesUID.Contains(output.AlphaGraphUID()))
                    input.alteredTexturesUID.Insert(output.GraphUID());
    }
    return 0;
}

// ---------------------------------------------------------------- packing

void SubstanceSystem::PackSubstances(std::vector<ProceduralMaterialData*>& list)
{
    // Pushes and shuffles each graph, selects the outputs, links or reuses a binary, then binds
    // the materials' inputs to its handle. A material that fails on its own is flagged and left
    // out while the rest go on; a failure of a shared step flags those still in linked.
    if (list.empty())
        return;
    proceduralkit::LinkerContext* context = nullptr;
    proceduralkit::LinkerHandle* linker = nullptr;
    // The tests run in order, so context stays null without a kit, and no linker exists if one of
    // them fails. That leaves at most the context to release.
    if (m_Kit == nullptr || proceduralkit::CreateLinkerContext(&context) != 0 ||
        proceduralkit::SetRenameCallback(context, &OnLinkerUIDCollision, nullptr) != 0 ||
        proceduralkit::CreateLinkerHandle(context, &linker) != 0)
    {
        ErrorString("Failed to initialize substance linker");
        for (ProceduralMaterialData* g : list)
            g->flags |= kProcLinkFailed;
        if (context)
            proceduralkit::ReleaseLinkerContext(context);
        return;
    }
    std::vector<ProceduralMaterialData*> linked;
    // linked is captured by reference, so this flags the materials that are in it when the call is
    // made, not those dropped before.
    auto failAll = [&linked](const char* message, InstanceID material)
    {
        Report(material, message);
        for (ProceduralMaterialData* g : linked)
            g->flags |= kProcLinkFailed;
    };
    LinkedSubstance* binary = nullptr;
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    for (ProceduralMaterialData* g : list)
    {
        // These get no binary from this link; LinkPending still answers for them.
        if ((g->flags & kProcLinkFailed) || g->loadingBehavior == kProcLoadBakeAndDiscard)
            continue;
        if (g->package == nullptr || g->package->assembly.empty())
        {
            Report(g->materialID, "Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)");
            g->flags |= kProcLinkFailed;
            continue;
        }
        s_CurrentLinking = g;
        // An earlier link may have left renamed uids, so they go back to the graph's own. This
        // must come before the push, whose renames it would otherwise undo.
        for (TextureOutputRecord& o : g->outputs)
            o.SetLinkedUID(o.GraphUID());
        // Needed while the identifiers are still unset, and it has to precede the first binding:
        // until then internalIndex counts within the graph, and the binding loop below replaces it
        // with the index in the linked binary.
        if (!g->inputs.empty() && g->inputs[0].internalIdentifier == 0 && !FetchInputIdentifiers(m_Kit, *g))
        {
            Report(g->materialID, "Failed to initialize substance linker");
            g->flags |= kProcLinkFailed;
            continue;
        }
        for (SubstanceInput& input : g->inputs)
            input.linkedIdentifier = input.internalIdentifier;
        for (TextureOutputRecord& o : g->outputs)
            o.SetAlphaLinkedUID(o.AlphaGraphUID());
        SubstancePackageData& package = *g->package;
        const std::string name(g->prototypeName.c_str());
        // The assembly holds the package's prototypes together, so a push serves each of them
        // once. For materials with prototypes A, B, A in one package, the first A pushes, B uses
        // that push, and the second A pushes again to get a separate copy under renamed uids.
        if (!(package.pushed && package.pushedNames.count(name) == 0))
        {
            if (proceduralkit::PushAssembly(linker, package.assembly.data(), package.assembly.size()) != 0)
            {
                Report(g->materialID, "Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)");
                g->flags |= kProcLinkFailed;
                continue;
            }
            package.pushed = true;
        }
        package.pushedNames.insert(name);
        // Comes after the push because the shuffles name their sources by linked uid, which the
        // push may have renamed.
        if (const uint32_t e = ShuffleOutputs(linker, *g))
        {
            Report(g->materialID, FormatString("Failed to pack substance (ShuffleOutputs, %d)", int(e)).c_str());
            g->flags |= kProcLinkFailed;
            continue;
        }
        // Also has to follow the push, since the constants are set by linkedIdentifier. The
        // scalars are truncated to ints.
        if (g->flags & kProcConstantBuiltins)
            for (SubstanceInput& input : g->inputs)
                if (input.IsBuiltinFixedInput())
                {
                    const int32_t values[4] = {int32_t(input.value.scalar[0]), int32_t(input.value.scalar[1]),
                                               int32_t(input.value.scalar[2]), int32_t(input.value.scalar[3])};
                    if (proceduralkit::SetConstantInput(linker, input.linkedIdentifier, values) != 0)
                        break;
                }
        linked.push_back(g);
    }
    s_CurrentLinking = nullptr;
    bool shareSaved = false;
    if (linked.empty())
        goto done;
    // Starts from an empty selection, so that the binary is built from the selectedUID values
    // picked below.
    if (proceduralkit::SelectOutputs(linker, proceduralkit::kSelectClear, 0) != 0)
    {
        failAll("Failed to pack substances (substanceLinkerHandleSelectOutputs)", 0);
        goto done;
    }
    // Walks backwards, so erasing entry k does not shift the entries still to be visited.
    for (size_t k = linked.size(); k-- > 0;)
    {
        ProceduralMaterialData* g = linked[k];
        for (const TextureOutputRecord& o : g->outputs)
            if (const uint32_t e = proceduralkit::SelectOutputs(linker, proceduralkit::kSelectOne, o.selectedUID))
            {
                Report(g->materialID,
                       FormatString("Failed to pack substance (Substance_Linker_Select_Select, %d)", int(e)).c_str());
                g->flags |= kProcLinkFailed;
                linked.erase(linked.begin() + std::ptrdiff_t(k));
                break;
            }
    }
    if (linked.empty())
        goto done;
    binary = static_cast<LinkedSubstance*>(AllocateWithLabel(
        sizeof(LinkedSubstance), 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (binary == nullptr)
    {
        failAll("Could not allocate memory for Substance data (PackSubstances)", linked[0]->materialID);
        goto done;
    }
    new (binary) LinkedSubstance();
    {
        // The references and iterators of this step sit in their own braces because goto done may
        // not jump over initialised variables that are still in scope at the label.
        ProceduralMaterialData& first = *linked[0];
        const std::string name(first.prototypeName.c_str());
        // Saved binaries are kept by a single prototype name, so only a clone linked alone may use
        // or fill one; a binary built for several materials would not fit that key.
        const bool oneClone = linked.size() == 1 && (first.flags & kProcClone);
        auto saved = first.package->savedBinaries.find(name);
        if (oneClone && saved != first.package->savedBinaries.end())
        {
            // The bytes stay the property of the package, whose destructor frees them; the binary
            // only points at them.
            binary->bytes = saved->second.first;
            binary->size = saved->second.second;
            binary->shared = true;
        }
        else
        {
            if (proceduralkit::Link(linker, &bytes, &size) != 0)
            {
                failAll("Failed to pack substances (substanceLinkerHandleLink)", first.materialID);
                binary->Release();
                goto done;
            }
            if (oneClone)
            {
                if (first.package->SaveLinkedData(name.c_str(), bytes, size))
                    shareSaved = true;
                else
                    WarningString(FormatString("Failed to save SBSBIN data for material %s", name.c_str()).c_str());
            }
            if (shareSaved)
            {
                // Points at the copy the package has just made and not at the bytes from Link. If
                // saving failed, the branch below gives the binary its own copy instead.
                const auto& kept = first.package->savedBinaries[name];
                binary->bytes = kept.first;
                binary->size = kept.second;
                binary->shared = true;
            }
            else if (!binary->CopyLinkedData(bytes, size))
            {
                failAll("Could not allocate memory for Substance linked data", first.materialID);
                binary->Release();
                goto done;
            }
        }
        for (ProceduralMaterialData* g : list)
            if (g->package)
                g->package->ResetPushed();
        if (proceduralkit::CreateHandle(m_Kit, binary->bytes, binary->size, &binary->handle) != 0)
        {
            // Clears whatever the failed call may have left, so the binary is released without a
            // handle.
            binary->handle = nullptr;
            failAll("Failed to pack substances (substanceHandleInit)", first.materialID);
            binary->Release();
            goto done;
        }
        for (ProceduralMaterialData* g : linked)
        {
            bool ok = true;
            for (SubstanceInput& input : g->inputs)
            {
                // Looks up the input's index in the linked binary by uid, since several graphs can
                // share that binary and their own indexes no longer hold. The search ends when
                // GetInputDescription reports an error for an index past the last input.
                input.internalIndex = uint32_t(-1);
                proceduralkit::InputDescription d;
                for (uint32_t index = 0; proceduralkit::GetInputDescription(binary->handle, index, &d) == 0; ++index)
                    if (d.uid == input.linkedIdentifier)
                    {
                        input.internalIndex = index;
                        break;
                    }
                // A built-in input fixed as a constant may be missing from the binary's inputs,
                // and then keeps index 4294967295. For other inputs a missing uid fails the
                // material, as there would be nowhere to push its value.
                if (input.internalIndex == uint32_t(-1) &&
                    !((g->flags & kProcConstantBuiltins) && input.IsBuiltinFixedInput()))
                    ok = false;
            }
            if (!ok)
            {
                Report(g->materialID, "Failed to pack substances (SubstanceInputDesc)");
                g->flags |= kProcLinkFailed;
                continue;
            }
            if (g->flags & kProcClone)
                binary->shared = true;
            // Each bound material holds its own reference, apart from the one this method keeps
            // until the loop is over.
            binary->Retain();
            binary->resultsPending.fetch_add(1);
            g->flags |= kProcLinkedPending;
            // The previous binary is let go only after the new one has passed the input check, and
            // before the pointer to it is overwritten.
            g->ReleaseLinked();
            g->linked = binary;
            SubstanceCommand user;
            user.kind = kSubstanceAddUser;
            user.handle = binary->handle;
            user.material = g->materialID;
            PostResponse(std::move(user), true);
        }
        // Gives up this method's own reference; from here the binary lives as long as the
        // materials that were bound to it hold theirs.
        binary->Release();
    }
done:
    // Reached on the early exits as well. A pushed mark left behind would make the next link skip
    // a push that its new linker needs.
    for (ProceduralMaterialData* g : list)
        if (g->package)
            g->package->ResetPushed();
    proceduralkit::ReleaseLinkerHandle(linker);
    proceduralkit::ReleaseLinkerContext(context);
}

// ---------------------------------------------------------------- the link command

void SubstanceSystem::LinkPending()
{
    if (!m_LinkList.empty())
        PackSubstances(m_LinkList);
    bool requeue = false;
    const bool playing = IsInPlayMode();
    for (ProceduralMaterialData* g : m_LinkList)
    {
        SubstanceCommand c;
        c.data = g;
        const int32_t b = g->loadingBehavior;
        // Copied first, because the settling response goes out after the data itself has been
        // posted back.
        const InstanceID material = g->materialID;
        // Data that did not link (failed, or baked and discarded) comes back
        // without a re-queue, which would only ask for the same link again;
        // its request is settled.
        if ((g->flags & kProcLinkFailed) || g->linked == nullptr)
        {
            c.kind = kSubstanceTakeBack;
            PostResponse(std::move(c), true);
            SubstanceCommand settled;
            settled.kind = kSubstanceNoResults;
            settled.material = material;
            PostResponse(std::move(settled), true);
            continue;
        }
        // In play mode, a load-nothing material with no request to generate is just taken back.
        // The same material in edit mode, or with kProcGenerateRequested set, is reported as
        // linked, but its behaviour does not ask for a re-queue.
        if (!(g->flags & kProcGenerateRequested) && (b == kProcLoadNothing || b == kProcLoadNothingCached) && playing)
            c.kind = kSubstanceTakeBack;
        else
        {
            c.kind = kSubstanceLinked;
            requeue = requeue || !(b == kProcLoadNothing || b == kProcLoadNothingCached);
        }
        PostResponse(std::move(c), true);
    }
    // One re-queue serves the whole batch, however many materials asked for it.
    if (requeue)
    {
        SubstanceCommand c;
        c.kind = kSubstanceRequeue;
        c.material = m_LinkList.back()->materialID;
        PostResponse(std::move(c), true);
    }
    // The responses have handed over every data pointer in the list, so the entries are dropped
    // without being deleted.
    m_LinkList.clear();
}
