// Sections: patch records, fetching fresh values, the list.
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/ThreadedStreamBuffer.h"

namespace
{
// Bytes per value, indexed by DisplayListPatchKind, so the entries must keep the enum's order: a
// float, a vector of 4 floats, a matrix of 16, a texture binding of three 32-bit words, a buffer
// value. The writing and the reading side both size their blocks from it.
constexpr uint32_t kValueSizes[kPatchKindCount] = {4, 16, 64, 12, 4};

enum PatchSource
{
    kSourceBuiltin,
    kSourceByName,
    kSourceByOffset,
};

// Decides from the two source words alone. A sourceLow of 0x40000003 has top bits 01 and means
// builtin vector 3; 0x00000003 has neither bit and leaves the choice to the sign of sourceHigh.
// All ones is excluded first, because a low word of -1 would otherwise pass for table 3.
PatchSource SourceOf(const DisplayListPatch& patch)
{
    if (patch.sourceLow != 0xFFFFFFFFu && (patch.sourceLow >> 30) != 0)
        return kSourceBuiltin;
    return int32_t(patch.sourceHigh) < 0 ? kSourceByName : kSourceByOffset;
}

// Copies up to `count` values of `size` bytes from where the source names
// them; answers how many were taken.
uint32_t TakeValues(const DisplayListPatch& patch, ShaderPropertySheet::Kind kind, uint32_t size,
                    const ShaderPropertySheet* sheet, const BuiltinShaderValues& builtins, uint8_t* out)
{
    const uint32_t count = patch.valueCount;
    switch (SourceOf(patch))
    {
    case kSourceBuiltin:
    {
        // The table the top bits name, from the indexed entry on; past the
        // table's end nothing is taken.
        const uint32_t table = patch.sourceLow >> 30;
        const uint32_t index = patch.sourceLow & 0x3FFFFFFFu;
        const uint8_t* first = nullptr;
        size_t bytes = 0;
        // The range check has to precede the subtraction, which is unsigned and would wrap for an
        // index past the end. Table 3 (textures) matches neither branch, so `first` stays null and
        // nothing is taken.
        if (table == 1 && index < uint32_t(kBuiltinVectorParamCount))
        {
            first = reinterpret_cast<const uint8_t*>(&builtins.vectors[index]);
            bytes = size_t(kBuiltinVectorParamCount - index) * sizeof(Vector4f);
        }
        else if (table == 2 && index < uint32_t(kBuiltinMatrixParamCount))
        {
            first = reinterpret_cast<const uint8_t*>(builtins.matrices[index].m_Data);
            bytes = size_t(kBuiltinMatrixParamCount - index) * sizeof(Matrix4x4f);
        }
        if (!first)
            return 0;
        // Room is counted in the patch's own value size, not in table entries, so a run can go on
        // through consecutive entries. A float patch of 6 values at the last vector finds 16 / 4 =
        // 4 and takes 4.
        const uint32_t taken = uint32_t(std::min<size_t>(count, bytes / size));
        std::memcpy(out, first, size_t(taken) * size);
        return taken;
    }
    case kSourceByName:
    {
        // Without a sheet nothing is taken, and the calling fetch function fills the whole patch
        // with its default.
        if (!sheet)
            return 0;
        FastPropertyName name;
        name.index = int32_t(patch.sourceLow);
        const int32_t index = sheet->FindPropertyIndex(name, kind);
        if (index < 0)
            return 0;
        const uint32_t available = uint32_t(sheet->GetArraySizeAt(index));
        // The array in the sheet at call time can be shorter or longer than the recorded one. The
        // smaller count wins, so neither the sheet's values nor the patch's slot is overrun.
        const uint32_t taken = available < count ? available : count;
        std::memcpy(out, sheet->GetValueBytesAt(index), size_t(taken) * size);
        return taken;
    }
    case kSourceByOffset:
    {
        // The caller's sheet has the recorded one's layout; values outside
        // its bytes are not read.
        if (!sheet)
            return 0;
        const size_t offset = patch.sourceHigh;
        const size_t bytes = sheet->GetValueByteCount();
        uint32_t taken = patch.arraySize < count ? patch.arraySize : count;
        // Testing the start first keeps `bytes - offset` below from wrapping. With 100 bytes,
        // offset 72 and two vectors, 32 > 28, so 28 / 16 = 1 vector is taken; a value only partly
        // inside is dropped.
        if (offset >= bytes)
            return 0;
        if (size_t(taken) * size > bytes - offset)
            taken = uint32_t((bytes - offset) / size);
        std::memcpy(out, sheet->GetValueBytesAtOffset(uint32_t(offset)), size_t(taken) * size);
        return taken;
    }
    }
    return 0;
}
} // namespace

// ---------------------------------------------------------------- patch records

DisplayListPatchInfo::DisplayListPatchInfo()
    : patches{dynamic_array<DisplayListPatch>(kMemDynamicArray), dynamic_array<DisplayListPatch>(kMemDynamicArray),
              dynamic_array<DisplayListPatch>(kMemDynamicArray), dynamic_array<DisplayListPatch>(kMemDynamicArray),
              dynamic_array<DisplayListPatch>(kMemDynamicArray)}
{
}

void DisplayListPatchInfo::Add(DisplayListPatchKind kind, const DisplayListPatch& patch)
{
    patches[kind].push_back(patch);
    // Texture and buffer patches are one value each, so their total is simply the length of their
    // list and valueCount is not used.
    if (kind < 3)
        valueTotals[kind] += patch.valueCount;
}

// Totals and lists have to be reset together: the value blocks are sized from the totals but
// filled by walking the lists.
void DisplayListPatchInfo::Clear()
{
    for (auto& list : patches)
        list.clear();
    for (uint64_t& total : valueTotals)
        total = 0;
}

// ---------------------------------------------------------------- fetching fresh values

void FetchFloatPatch(const DisplayListPatch& patch, const ShaderPropertySheet* sheet,
                     const BuiltinShaderValues& builtins, float* out)
{
    const uint32_t taken =
        TakeValues(patch, ShaderPropertySheet::kFloat, 4, sheet, builtins, reinterpret_cast<uint8_t*>(out));
    for (uint32_t i = taken; i < patch.valueCount; ++i)
        out[i] = 0.0f;
}

void FetchVectorPatch(const DisplayListPatch& patch, const ShaderPropertySheet* sheet,
                      const BuiltinShaderValues& builtins, float* out)
{
    const uint32_t taken =
        TakeValues(patch, ShaderPropertySheet::kVector, 16, sheet, builtins, reinterpret_cast<uint8_t*>(out));
    // Counts floats, not vectors: with 1 of 3 vectors taken, floats 4 to 11 are zeroed.
    for (uint32_t i = taken * 4; i < uint32_t(patch.valueCount) * 4; ++i)
        out[i] = 0.0f;
}

void FetchMatrixPatch(const DisplayListPatch& patch, const ShaderPropertySheet* sheet,
                      const BuiltinShaderValues& builtins, float* out)
{
    const uint32_t taken =
        TakeValues(patch, ShaderPropertySheet::kMatrix, 64, sheet, builtins, reinterpret_cast<uint8_t*>(out));
    // Missing matrices become identity rather than zero, each 16 floats further on.
    for (uint32_t i = taken; i < patch.valueCount; ++i)
        std::memcpy(out + size_t(i) * 16, Matrix4x4f::identity.m_Data, 64);
}

void FetchTexturePatch(const DisplayListPatch& patch, const ShaderPropertySheet* sheet,
                       const BuiltinShaderValues& builtins, uint8_t out[12])
{
    std::memset(out, 0, 12);
    if (SourceOf(patch) == kSourceByName)
        return;
    // The value stream's binding: {index, sampler index, texture}.
    const int32_t words[2] = {patch.textureWordA, int32_t(patch.textureWordB)};
    // The sampler index is widened from 16 to 32 bits with its sign, so both words fill bytes 0 to
    // 7 and the texture id goes to byte 8.
    std::memcpy(out, words, sizeof words);
    TextureID texture;
    switch (SourceOf(patch))
    {
    case kSourceByName:
        return;
    case kSourceBuiltin:
        texture = builtins.GetTexture(int32_t(patch.sourceLow & 0x3FFFFFFFu)).texture;
        break;
    case kSourceByOffset:
    {
        // The whole ShaderTextureValue must lie inside the sheet's bytes, otherwise no entry is
        // read.
        const ShaderTextureValue* value =
            sheet && size_t(patch.sourceHigh) + sizeof(ShaderTextureValue) <= sheet->GetValueByteCount()
                ? sheet->GetTextureValueAtOffset(int32_t(patch.sourceHigh))
                : nullptr;
        if (!value)
            break;
        texture.m_ID = value->textureID;
        // An entry without a texture samples what its shader names as the default.
        if (texture.m_ID == 0 && sheet)
        {
            // A by-offset patch still carries its property name id in sourceLow; the default
            // texture is looked up with it.
            FastPropertyName name;
            name.index = int32_t(patch.sourceLow);
            int32_t dimension = 0;
            sheet->GetTextureForDrawing(name, &texture, &dimension);
        }
        break;
    }
    }
    std::memcpy(out + 8, &texture.m_ID, 4);
}

void FetchBufferPatch(const DisplayListPatch& patch, const ShaderPropertySheet* sheet, uint8_t out[4])
{
    std::memset(out, 0, 4);
    if (!sheet)
        return;
    // Buffers have no builtin source, so SourceOf is not asked: the sign of sourceHigh alone
    // chooses between offset and name.
    if (int32_t(patch.sourceHigh) >= 0)
    {
        if (size_t(patch.sourceHigh) + 4 <= sheet->GetValueByteCount())
            std::memcpy(out, sheet->GetValueBytesAtOffset(patch.sourceHigh), 4);
        return;
    }
    FastPropertyName name;
    name.index = int32_t(patch.sourceLow);
    const int32_t index = sheet->FindPropertyIndex(name, ShaderPropertySheet::kBuffer);
    if (index >= 0)
        std::memcpy(out, sheet->GetValueBytesAt(index), 4);
}

// ---------------------------------------------------------------- the list

ThreadedDisplayList::ThreadedDisplayList(const void* bytes, uint32_t size)
    : m_Bytes(kMemDynamicArray), m_Patches{dynamic_array<DisplayListPatch>(kMemGfxDevice),
                                           dynamic_array<DisplayListPatch>(kMemGfxDevice),
                                           dynamic_array<DisplayListPatch>(kMemGfxDevice),
                                           dynamic_array<DisplayListPatch>(kMemGfxDevice),
                                           dynamic_array<DisplayListPatch>(kMemGfxDevice)}
{
    // The list keeps its own copy, because later calls overwrite values in these bytes.
    m_Bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
}

// Copies everything out of the recording state, so `patches` can be cleared and reused afterwards.
// The totals must be the ones Add built up with these same patches.
void ThreadedDisplayList::Init(const DisplayListPatchInfo& patches, bool shadersSet, const bool stageActive[6],
                               int stencilRef)
{
    for (int k = 0; k < kPatchKindCount; ++k)
        m_Patches[k] = patches.patches[k];
    for (int k = 0; k < 3; ++k)
        m_ValueTotals[k] = patches.valueTotals[k];
    m_ShadersSet = shadersSet;
    for (int s = 0; s < 6; ++s)
        m_StageActive[s] = stageActive[s];
    m_StencilRef = stencilRef;
}

void ThreadedDisplayList::Release()
{
    // fetch_sub answers the count before the decrement, so 1 means this was the last reference.
    // The acquire-release order makes other threads' earlier use of the list happen before its
    // deletion. The list must have been allocated under kMemGfxDevice.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        DeleteWithLabel(this, kMemGfxDevice);
}

void ThreadedDisplayList::Call(GfxDeviceClient& client, const ShaderPropertySheet* properties)
{
    client.CallDisplayList(this, properties);
}

void ThreadedDisplayList::Call(const ShaderPropertySheet* properties)
{
    // When the current device is not a client, the call does nothing.
    if (auto* client = dynamic_cast<GfxDeviceClient*>(GetGfxDevicePtr()))
        client->CallDisplayList(this, properties);
}

void ThreadedDisplayList::Fetch(DisplayListPatchKind kind, const DisplayListPatch& patch,
                                const ShaderPropertySheet* properties, const BuiltinShaderValues& builtins,
                                uint8_t* out) const
{
    switch (kind)
    {
    // The temporary array is sized in floats: two matrices need 2 * 64 / 4 = 32.
    case kPatchFloat:
    case kPatchVector:
    case kPatchMatrix:
    {
        // Fetched aligned, then placed (the destination is byte-packed).
        dynamic_array<float> values(size_t(patch.valueCount) * kValueSizes[kind] / 4, kMemTempAlloc);
        if (kind == kPatchFloat)
            FetchFloatPatch(patch, properties, builtins, values.data());
        else if (kind == kPatchVector)
            FetchVectorPatch(patch, properties, builtins, values.data());
        else
            FetchMatrixPatch(patch, properties, builtins, values.data());
        std::memcpy(out, values.data(), values.size() * sizeof(float));
        break;
    }
    case kPatchTexture:
        FetchTexturePatch(patch, properties, builtins, out);
        break;
    case kPatchBuffer:
        FetchBufferPatch(patch, properties, out);
        break;
    default:
        break;
    }
}

// The layout carries no headers: ApplyStreamPatches must walk the same kinds and patches in the
// same order and skip the same empty kinds, or every later read from the stream is misplaced.
void ThreadedDisplayList::WritePatchValues(ThreadedStreamBuffer& stream, const ShaderPropertySheet* properties,
                                           const BuiltinShaderValues& builtins) const
{
    dynamic_array<uint8_t> block(kMemTempAlloc);
    for (int k = 0; k < kPatchKindCount; ++k)
    {
        const auto& patches = m_Patches[k];
        if (patches.empty())
            continue;
        const uint64_t values = k < 3 ? m_ValueTotals[k] : patches.size();
        // The block may start uninitialized because each Fetch fills its patch's full share,
        // defaults included. Vector patches of 1 and 3 values give a total of 4, so 64 bytes, with
        // the second patch starting at byte 16.
        block.resize_uninitialized(size_t(values) * kValueSizes[k]);
        size_t at = 0;
        for (const DisplayListPatch& patch : patches)
        {
            const size_t bytes = size_t(k < 3 ? patch.valueCount : 1) * kValueSizes[k];
            Fetch(DisplayListPatchKind(k), patch, properties, builtins, block.data() + at);
            at += bytes;
        }
        // Streamed: a list's values may outgrow what one ring item holds.
        stream.WriteStreamingData(block.data(), uint32_t(block.size()));
    }
}

void ThreadedDisplayList::ApplyStreamPatches(ThreadedStreamBuffer& stream)
{
    dynamic_array<uint8_t> block(kMemTempAlloc);
    for (int k = 0; k < kPatchKindCount; ++k)
    {
        const auto& patches = m_Patches[k];
        if (patches.empty())
            continue;
        const uint64_t values = k < 3 ? m_ValueTotals[k] : patches.size();
        block.resize_uninitialized(size_t(values) * kValueSizes[k]);
        // The block is read whole before any patch is checked, so the stream ends up at the next
        // item even if some patches are not applied.
        stream.ReadStreamingData(block.data(), uint32_t(block.size()));
        size_t at = 0;
        for (const DisplayListPatch& patch : patches)
        {
            const size_t bytes = size_t(k < 3 ? patch.valueCount : 1) * kValueSizes[k];
            // The sign is tested before the cast, since a negative offset would turn into a huge
            // size_t. A patch that does not fit entirely in the recorded bytes is left out.
            if (patch.offset >= 0 && size_t(patch.offset) + bytes <= m_Bytes.size())
                std::memcpy(m_Bytes.data() + patch.offset, block.data() + at, bytes);
            // Advances for a skipped patch too, because its values are in the block all the same.
            at += bytes;
        }
    }
}

// Needs no stream or block: each patch is fetched directly to its place, under the same bounds
// rule as ApplyStreamPatches.
void ThreadedDisplayList::PatchInPlace(const ShaderPropertySheet* properties, const BuiltinShaderValues& builtins)
{
    for (int k = 0; k < kPatchKindCount; ++k)
        for (const DisplayListPatch& patch : m_Patches[k])
        {
            const size_t bytes = size_t(k < 3 ? patch.valueCount : 1) * kValueSizes[k];
            if (patch.offset >= 0 && size_t(patch.offset) + bytes <= m_Bytes.size())
                Fetch(DisplayListPatchKind(k), patch, properties, builtins, m_Bytes.data() + patch.offset);
        }
}
