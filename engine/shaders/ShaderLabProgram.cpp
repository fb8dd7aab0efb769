// Variants of a stage: creation from stored records, the score that picks a
// variant for a keyword set, the cache of those choices, lazy GPU programs
// and the bookkeeping of variants the device cannot run.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/core/hash/XXHash.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderCompilerExtensions.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderProgramBlob.h"

namespace
{
// The set with all 256 bits on marks an empty slot of the variant cache: ResetCache fills the
// table with it, and the lookup and insert code compare keys against it. CacheInsert refuses it as
// a real key for that reason.
ShaderKeywordSet AllOnes()
{
    ShaderKeywordSet s;
    for (int w = 0; w < 4; ++w)
        s.SetWord(w, ~uint64_t(0));
    return s;
}

// Equal sets must hash alike, or CacheFind would start its probe at the wrong slot. The four words
// are copied out first, so the hash covers 32 bytes of keyword bits and nothing else the object
// may hold.
uint32_t HashSet(const ShaderKeywordSet& s)
{
    uint64_t words[4] = {s.GetWord(0), s.GetWord(1), s.GetWord(2), s.GetWord(3)};
    return XXH32Engine(words, sizeof words);
}

// A null shader logs with instance id 0. The device-limit warnings pass once = true, since they
// could otherwise repeat for variant after variant of one shader.
void Warn(const char* message, const Shader* shader, bool once)
{
    const int32_t id = shader ? shader->GetInstanceID() : 0;
    if (once)
        LogMessageOnce(message, kLogModeScriptingWarning, id);
    else
        LogReport(message, 0, "", 0, kLogModeScriptingWarning, id);
}

// Filters ids on their way into a shader's property list. A null list, the id -1 and builtin names
// are skipped, so callers can pass the id they got without testing it.
void AddOrdinaryId(dynamic_array<int32_t>* list, int32_t id)
{
    if (list && id != -1 && !IsBuiltinPropertyNameId(id))
        InsertSortedUnique(*list, id);
}
} // namespace

// A missing device counts as a null renderer too. While this holds, AddVariant and
// CheckVariantProgram accept a variant whatever the state of its GPU program, and CreateFromStored
// does not warn about absent binary data.
bool IsNullGfxRenderer()
{
    if (!IsGfxDeviceCreated())
        return true;
    const int r = GetRealGfxDevice().GetRenderer();
    return r == 0 || r == 4;
}

constexpr int kRendererMetal = 16;
// A builtin buffer the device fills, beside the ordinary and per-instance ones.
constexpr int32_t kConstantBufferBuiltin = 2;

// The size the device fills a builtin constant buffer at, 0 for other names.
static int32_t ExpectedBuiltinBufferSize(const char* name)
{
    // The sizes are multiples of 16 because CreateFromStored compares them with a size it has
    // already rounded up to 16. An entry with another size could not match.
    static const struct
    {
        const char* name;
        int32_t size;
    } kBuiltins[] = {{"OrvexStereoGlobals", 1088},
                     {"OrvexStereoEyeIndex", 16},
                     {"OrvexStereoEyeIndices", 32},
                     {"OrvexDrawCallInfo", 16}};
    for (const auto& b : kBuiltins)
        if (std::strcmp(name, b.name) == 0)
            return b.size;
    return 0;
}

bool IsGpuProgramTypeUsable(int32_t type)
{
    return GetGpuProgramSupport(type) == 0;
}

// Needs a list that is already sorted, because the place is found by binary search, and keeps it
// sorted and free of duplicates. With {3, 7}, adding 5 gives {3, 5, 7}, while adding 7 changes
// nothing.
void InsertSortedUnique(dynamic_array<int32_t>& list, int32_t id)
{
    int32_t* at = std::lower_bound(list.begin(), list.end(), id);
    if (at == list.end() || *at != id)
        list.insert(at, id);
}

// ---------------------------------------------------------------- sub-programs

ShaderLabSubProgram::ShaderLabSubProgram(const CoreString& name, int32_t gpuProgramType,
                                         const dynamic_array<uint8_t>& code,
                                         dynamic_array<int32_t>* programPropertyList, const ShaderKeywordSet& keywords)
    : m_Keywords(keywords), m_GpuProgramType(gpuProgramType), m_Code(code, kMemDynamicArray), m_Name(name, kMemString),
      m_ProgramPropertyList(programPropertyList)
{
    // Filling the bytes with 0xFF makes each entry -1, the mark of a source without an attribute.
    // CreateFromStored later overwrites the sources that are mapped.
    std::memset(m_AttributeMap, -1, sizeof m_AttributeMap);
}

ShaderLabSubProgram::~ShaderLabSubProgram()
{
    DestroyGpuProgram();
}

// The atomic exchange hands the pointer to one caller only, so a second or concurrent call finds
// null and does nothing.
void ShaderLabSubProgram::DestroyGpuProgram()
{
    GpuProgram* program = m_GpuProgram.exchange(nullptr);
    if (program && IsGfxDeviceCreated())
        GetGfxDevice().DestroyGpuProgram(program);
}

// Builds a variant from its record, or returns null when this device cannot use it, which
// CreateFromParsed treats as a skip. The cheap tier and capability tests come first. A record that
// points into the shader's binary blob is then built from the parsed blob entry by a recursive
// call; otherwise the record's own code and parameters are used. The caller owns the result.
ShaderLabSubProgram* ShaderLabSubProgram::CreateFromStored(const SerializedSubProgram& r, dynamic_array<int32_t>* list,
                                                           const Shader* shader)
{
    const GraphicsCaps& caps = GetGfxCaps();
    // Tiers up to 2 must equal the active tier, while larger values fit every tier. On tier 1, a
    // record for tier 2 is dropped and one with the value 3 passes.
    if (r.m_ShaderHardwareTier <= 2 && r.m_ShaderHardwareTier != caps.activeTier)
        return nullptr;
    // Each required bit must be present in the device's capabilities. Requirements 0b110 against
    // capabilities 0b011 leave 0b100, so the variant is rejected.
    if ((uint32_t(r.m_ShaderRequirements) & ~caps.shaderCaps) != 0)
        return nullptr;
    char message[512];
    // The value 0xFFFFFFFF means the record has no blob entry and carries its data itself.
    if (r.m_BlobIndex != 0xFFFFFFFFu)
    {
        // Type 0 is let through at this point, since the blob entry states its own type, which is
        // tested further down.
        if (r.m_GpuProgramType != 0 && !IsGpuProgramTypeUsable(r.m_GpuProgramType))
            return nullptr;
        const uint8_t *start, *end;
        if (shader && GetShaderProgramBlobEntry(shader->GetProgramBlob(), r.m_BlobIndex, &start, &end))
        {
            // Reading just the type first avoids parsing a whole entry that the device could not
            // use.
            const int32_t type = ReadShaderProgramBlobEntryType(start, end);
            if (type != 0 && !IsGpuProgramTypeUsable(type))
                return nullptr;
            if (SerializedSubProgram* entry = ParseShaderProgramBlobEntry(start, end))
            {
                // The parsed entry goes through the same tier, capability and type tests as the
                // outer record. It is a temporary, deleted here whether or not a variant came out
                // of it, so the variant must not keep references into it.
                ShaderLabSubProgram* result = CreateFromStored(*entry, list, shader);
                DeleteWithLabel(entry, kMemShader);
                return result;
            }
            std::snprintf(message, sizeof message, "Failed to load GpuProgram from binary shader data in '%s'.",
                          GetShaderMessageName(shader));
            Warn(message, shader, false);
        }
        else if (!IsNullGfxRenderer())
        {
            std::snprintf(message, sizeof message, "Failed to find expected binary shader data in '%s'.",
                          GetShaderMessageName(shader));
            Warn(message, shader, false);
        }
    }
    if (!IsGpuProgramTypeUsable(r.m_GpuProgramType))
        return nullptr;

    CoreString name(shader ? shader->GetNameString() : CoreString(kMemString), kMemString);
    ShaderLabSubProgram* v =
        NewWithLabel(ShaderLabSubProgram, kMemShader, name, r.m_GpuProgramType, r.m_Code, list, r.m_KeywordSet);
    // Targets 12 to 27 become attributes 0 to 15, and sources must fit the 32 map entries. A
    // channel with source 3 and target 14 stores 2 at index 3; a channel outside either range is
    // ignored.
    for (const ShaderBindChannel& c : r.m_Channels.m_Channels)
        if (c.source >= 0 && c.source < 32 && c.target >= 12 && c.target <= 27)
            v->m_AttributeMap[c.source] = int8_t(c.target - 12);
    // Guarantees a mask with at least one bit: a source map of 0 falls back to 1. CreateGpuProgram
    // may replace the mask later with the one the device reports.
    if (v->m_VertexChannelMask == 0)
        v->m_VertexChannelMask = r.m_Channels.m_SourceMap != 0 ? r.m_Channels.m_SourceMap : 1;

    GpuProgramParameters& params = v->m_Parameters;
    // Values, textures and buffers go in through the parameters' own Add
    // operations (by name: the builtin matrix slots are filled there, type
    // and sampler index kept); a block's members join that block's list.
    auto addVector = [&](const VectorParameter& p, int32_t constantBuffer)
    {
        // A stored array size of 0 stands for a plain value, so it is raised to one element. The
        // constantBuffer argument is the index of the owning block, or -1 for a parameter outside
        // any block.
        params.AddVectorParam(p.m_Name.c_str(), p.m_Index, std::max(1, p.m_ArraySize), p.m_Type, p.m_Dim,
                              constantBuffer);
        AddOrdinaryId(list, FastPropertyName(p.m_Name.c_str()).index);
    };
    auto addMatrix = [&](const MatrixParameter& p, int32_t constantBuffer)
    {
        params.AddMatrixParam(p.m_Name.c_str(), p.m_Index, std::max(1, p.m_ArraySize), p.m_Type, p.m_RowCount, 4,
                              constantBuffer);
        AddOrdinaryId(list, FastPropertyName(p.m_Name.c_str()).index);
    };
    for (const VectorParameter& p : r.m_VectorParams)
        addVector(p, -1);
    for (const MatrixParameter& p : r.m_MatrixParams)
        addMatrix(p, -1);
    for (size_t i = 0; i < r.m_ConstantBuffers.size(); ++i)
    {
        const ConstantBuffer& cb = r.m_ConstantBuffers[i];
        GpuProgramParameters::ConstantBufferInfo info;
        info.nameId = FastPropertyName(cb.m_Name.c_str()).index;
        // Rounds the size up to a multiple of 16, after turning a negative size into 0. For
        // example 20 becomes 32, while 16 stays 16.
        info.size = (uint32_t(std::max(cb.m_Size, 0)) + 15u) & ~15u;
        // The last binding that names the buffer gives its slot.
        for (const BufferBinding& binding : r.m_ConstantBufferBindings)
            if (binding.m_Name == cb.m_Name)
                info.bindPoint = binding.m_Index;
        info.kind = GpuProgramParameters::ConstantBufferKindOf(cb.m_Name.c_str());
        // Metal fills the builtin buffers itself, at their own layout.
        if (info.kind == GpuProgramParameters::kConstantBufferOther && IsGfxDeviceCreated() &&
            GetRealGfxDevice().GetRenderer() == kRendererMetal)
            if (const int32_t expected = ExpectedBuiltinBufferSize(cb.m_Name.c_str()))
            {
                // The comparison uses the rounded size, so a 16-byte builtin declared with 20
                // bytes arrives as 32 and is reported. On a mismatch the buffer keeps its ordinary
                // kind and loading goes on.
                if (info.size == uint32_t(expected))
                    info.kind = kConstantBufferBuiltin;
                else
                {
                    std::snprintf(message, sizeof message,
                                  "Expected size of %s constant buffer is %i, but found %i in shader '%s'. Stereo "
                                  "rendering may not work.",
                                  cb.m_Name.c_str(), expected, int(info.size), GetShaderMessageName(shader));
                    Warn(message, shader, false);
                }
            }
        // The device holds a buffer of that size under that name from now on.
        if (IsGfxDeviceCreated())
            GetGfxDevice().UpdateConstantBuffer(info.nameId, info.size, nullptr);
        // The block goes in before its members, which refer to it by the loop index i. Skipping a
        // block or adding blocks in another order would attach members to the wrong one.
        params.AddConstantBuffer(info);
        for (const VectorParameter& p : cb.m_VectorParams)
            addVector(p, int32_t(i));
        for (const MatrixParameter& p : cb.m_MatrixParams)
            addMatrix(p, int32_t(i));
    }
    for (const TextureParameter& p : r.m_TextureParams)
    {
        params.AddTextureParam(p.m_Name.c_str(), p.m_Index, p.m_SamplerIndex, p.m_Dim);
        AddOrdinaryId(list, FastPropertyName(p.m_Name.c_str()).index);
    }
    // The limit is tested on the finished parameter list, not on the stored records. The
    // half-built variant is owned by this function until it returns, so both limit checks delete
    // it before giving up.
    if (int32_t(params.GetTextureParams().size()) > caps.maxTextureUnits)
    {
        std::snprintf(message, sizeof message,
                      "Shader '%s' uses %d texture parameters, more than the %d supported by the current graphics "
                      "device.",
                      GetShaderMessageName(shader), int(params.GetTextureParams().size()), caps.maxTextureUnits);
        Warn(message, shader, true);
        DeleteWithLabel(v, kMemShader);
        return nullptr;
    }
    if (int32_t(r.m_UAVParams.size()) > caps.maxRandomWriteTargets)
    {
        std::snprintf(message, sizeof message,
                      "Shader '%s' uses %d random write textures, more than the %d supported by the current graphics "
                      "device.",
                      GetShaderMessageName(shader), int(r.m_UAVParams.size()), caps.maxRandomWriteTargets);
        Warn(message, shader, true);
        DeleteWithLabel(v, kMemShader);
        return nullptr;
    }
    // Storage buffers the program reads, bound from buffer properties.
    for (const BufferBinding& b : r.m_BufferParams)
        params.AddBufferParam(b.m_Name.c_str(), b.m_Index);
    // Has to follow the last Add call, so that the computed size takes in all parameters.
    params.CalculateBufferSize();
    return v;
}

// Turns the stored code into a device program on first need. It does nothing if a program exists
// or there is no device, and leaves the variant unchanged if creation fails, so the code is still
// there for a later attempt.
void ShaderLabSubProgram::CreateGpuProgram()
{
    if (GetGpuProgram() || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    CreateGpuProgramOutput output;
    output.shaderName = &m_Name;
    // Filled on the thread that owns the device: not a per-thread scratch label.
    dynamic_array<int32_t> foundNames(kMemShader);
    output.propertyNames = &foundNames;
    CoreString source(kMemShader);
    source.assign(reinterpret_cast<const char*>(m_Code.data()), m_Code.size());
    GpuProgram* program = device.CreateGpuProgram(m_GpuProgramType, source, output);
    if (program == nullptr)
        return;
    GpuProgram* expected = nullptr;
    // Two threads can both get past the test at the top and create a program. The first to swap
    // its pointer in wins; the other destroys its own program and returns without touching the
    // variant's parameters or code.
    if (!m_GpuProgram.compare_exchange_strong(expected, program))
    {
        device.DestroyGpuProgram(program);
        return;
    }
    // Parameters found by the device replace the stored ones as a whole. They are copied before
    // output.Destroy gives them up.
    if (output.parameters)
    {
        m_Parameters = *output.parameters;
        output.Destroy();
    }
    // The names the program found merge into the shader's property list.
    for (int32_t id : foundNames)
        AddOrdinaryId(m_ProgramPropertyList, id);
    // The value -1 means the device reported no mask, and the one set at load time stays.
    if (output.channelMask != -1)
        m_VertexChannelMask = output.channelMask;
    // The program exists: its source and label are no longer needed.
    m_Code.clear();
    m_Code.shrink_to_fit();
    m_Name.clear();
}

// ---------------------------------------------------------------- programs

ShaderLabProgram::ShaderLabProgram(int32_t stage, int32_t gpuProgramID, size_t reserve)
    : m_GpuProgramID(gpuProgramID), m_Stage(stage)
{
    m_Variants.reserve(reserve);
    m_VariantKeywords.reserve(reserve);
    ResetCache();
}

ShaderLabProgram::~ShaderLabProgram()
{
    for (ShaderLabSubProgram* v : m_Variants)
        DeleteWithLabel(v, kMemShader);
}

void ShaderLabProgram::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        ShaderLabProgram* self = this;
        DeleteWithLabel(self, kMemShader);
    }
}

// Stored records that give no variant are skipped. The first variant that could be built gets its
// GPU program at once, so AddVariant can test it for support; the others are added untested and
// are checked when SelectVariant picks them.
ShaderLabProgram* ShaderLabProgram::CreateFromParsed(const SerializedProgram& parsed, int32_t stage,
                                                     int32_t gpuProgramID, dynamic_array<int32_t>* list,
                                                     const Shader* shader)
{
    ShaderLabProgram* program =
        NewWithLabel(ShaderLabProgram, kMemShader, stage, gpuProgramID, parsed.m_SubPrograms.size());
    bool first = true;
    for (const SerializedSubProgram& stored : parsed.m_SubPrograms)
    {
        ShaderLabSubProgram* v = ShaderLabSubProgram::CreateFromStored(stored, list, shader);
        if (!v)
            continue;
        if (first)
        {
            v->EnsureGpuProgram();
            first = false;
        }
        program->AddVariant(v);
    }
    return program;
}

// Takes ownership of the variant and may delete it, so the caller must not use the pointer
// afterwards. A variant whose program is known to be unsupported is dropped and its keywords
// remembered. m_HasVariants is set even then, so it tells that a variant was offered, not that one
// was kept.
void ShaderLabProgram::AddVariant(ShaderLabSubProgram* v)
{
    m_HasVariants = true;
    GpuProgram* gpu = v->GetGpuProgram();
    if (!gpu || gpu->IsSupported() || IsNullGfxRenderer())
    {
        m_Variants.push_back(v);
        m_VariantKeywords.push_back(v->GetKeywords());
        return;
    }
    {
        ReadWriteSpinLock::WriteGuard guard(m_Lock);
        m_Unsupported.push_back(v->GetKeywords());
    }
    DeleteWithLabel(v, kMemShader);
}

// Scores each variant as the number of wanted keywords it has, minus 16 for each keyword nobody
// asked for. For a request of A and B, a variant with both scores 2, one with A scores 1, one with
// none scores 0, and one with A, B and C scores 2 - 16 = -14. On a tie the earlier variant wins.
// Sets marked unsupported are passed over, and null comes back if nothing remains.
ShaderLabSubProgram* ShaderLabProgram::FindBestVariant(const ShaderKeywordSet& wanted)
{
    ReadWriteSpinLock::ReadGuard guard(m_Lock);
    int32_t best = -1;
    int32_t bestScore = 0;
    for (size_t i = 0; i < m_VariantKeywords.size(); ++i)
    {
        const ShaderKeywordSet& k = m_VariantKeywords[i];
        bool unsupported = false;
        for (const ShaderKeywordSet& u : m_Unsupported)
            unsupported = unsupported || u == k;
        if (unsupported)
            continue;
        int32_t both = 0, extra = 0;
        for (int w = 0; w < 4; ++w)
        {
            both += std::popcount(k.GetWord(w) & wanted.GetWord(w));
            extra += std::popcount(k.GetWord(w) & ~wanted.GetWord(w));
        }
        const int32_t score = both - 16 * extra;
        // The test on best lets the first candidate in even with a negative score, so a variant
        // with unwanted keywords is still chosen when there is no better one.
        if (best < 0 || score > bestScore)
        {
            best = int32_t(i);
            bestScore = score;
        }
    }
    return best < 0 ? nullptr : m_Variants[size_t(best)];
}

// Creates the program of the chosen variant if needed and records a failure. The requested set is
// marked in any case; the variant's own set is marked and handed back only if the caller passed
// failed. Must run without m_Lock held, because MarkUnsupported takes it for writing.
void ShaderLabProgram::CheckVariantProgram(ShaderLabSubProgram* v, const ShaderKeywordSet& wanted,
                                           ShaderKeywordSet* failed, int* status)
{
    GpuProgram* gpu = v->EnsureGpuProgram();
    if ((gpu && gpu->IsSupported()) || IsNullGfxRenderer())
        return;
    MarkUnsupported(wanted);
    if (failed)
    {
        MarkUnsupported(v->GetKeywords());
        *failed = v->GetKeywords();
    }
    *status = kSelectUnsupported;
}

// Looks in the cache under a read lock, then scores the variants, checks the winner's program and
// stores the choice under a write lock. The lock is released between these steps because the
// helpers take it themselves and program creation can be slow. Null with kSelectOK means that no
// variant fits.
ShaderLabSubProgram* ShaderLabProgram::SelectVariant(const ShaderKeywordSet& wanted, ShaderKeywordSet* failed,
                                                     int* status)
{
    *status = kSelectOK;
    if (m_GpuProgramID == -1 && m_Variants.empty())
        return nullptr;
    // A request with a keyword of a shader-compiler extension that compiles
    // for this stage takes a cached choice only when that choice carries
    // such a keyword too.
    const bool extension =
        ShaderCompilerExtensions::HasExtensionKeyword(wanted) && ShaderCompilerExtensions::CoversStage(m_Stage);
    {
        ReadWriteSpinLock::ReadGuard guard(m_Lock);
        ShaderLabSubProgram* cached;
        if (CacheFind(wanted, &cached) &&
            (!extension || (cached && ShaderCompilerExtensions::HasExtensionKeyword(cached->GetKeywords()))))
            return cached;
    }
    ShaderLabSubProgram* v = FindBestVariant(wanted);
    if (v)
        CheckVariantProgram(v, wanted, failed, status);
    // A failed choice stays out of the cache, so the next request is scored again with the newly
    // marked sets left out.
    if (*status == kSelectUnsupported)
        return v;
    ReadWriteSpinLock::WriteGuard guard(m_Lock);
    ShaderLabSubProgram* existing;
    // Another thread may have stored this key since the first lookup. CacheInsert does not look
    // for duplicates itself, so the test has to be repeated under the write lock.
    if (!CacheFind(wanted, &existing))
        CacheInsert(wanted, v);
    return v;
}

void ShaderLabProgram::MarkUnsupported(const ShaderKeywordSet& set)
{
    ReadWriteSpinLock::WriteGuard guard(m_Lock);
    for (const ShaderKeywordSet& u : m_Unsupported)
        if (u == set)
            return;
    m_Unsupported.push_back(set);
}

bool ShaderLabProgram::HasVariantIn(const dynamic_array<ShaderKeywordSet>& list) const
{
    for (const ShaderKeywordSet& k : m_VariantKeywords)
        for (const ShaderKeywordSet& u : list)
            if (k == u)
                return true;
    return false;
}

// The cache goes first, because it holds raw pointers to variants that are about to be deleted.
// Sets must match exactly.
void ShaderLabProgram::RemoveVariantsIn(const dynamic_array<ShaderKeywordSet>& list)
{
    {
        ReadWriteSpinLock::WriteGuard guard(m_Lock);
        ResetCache();
    }
    for (const ShaderKeywordSet& u : list)
        for (size_t i = 0; i < m_Variants.size();)
        {
            if (m_VariantKeywords[i] == u)
            {
                DeleteWithLabel(m_Variants[i], kMemShader);
                // The last element fills the gap in both parallel arrays, which must stay in step.
                // The index does not advance, since the moved variant has yet to be compared. This
                // changes the order, and with it which variant wins a tie in FindBestVariant.
                m_Variants[i] = m_Variants.back();
                m_VariantKeywords[i] = m_VariantKeywords.back();
                m_Variants.pop_back();
                m_VariantKeywords.pop_back();
            }
            else
                ++i;
        }
}

// The flag is a snapshot: AddVariant and RemoveVariantsIn do not refresh it, so call this after
// the variants change. ShaderLabSubShader::Analyse reads the result.
void ShaderLabProgram::UpdateShadowVariantsFlag()
{
    m_HasShadowVariants = false;
    for (const ShaderKeywordSet& k : m_VariantKeywords)
        m_HasShadowVariants = m_HasShadowVariants || k.IsEnabled(5) || k.IsEnabled(6) || k.IsEnabled(7);
}

// ---------------------------------------------------------------- the variant cache

void ShaderLabProgram::ResetCache()
{
    // Clearing first makes the resize fill all 32 slots with the empty marker instead of keeping
    // old entries. The size must stay a power of two, as lookups use size - 1 as a bit mask.
    m_Cache.clear();
    m_Cache.resize_initialized(32, CacheEntry{AllOnes(), nullptr});
    m_CacheUsed = 0;
}

// Linear probing from the hashed slot, wrapping at the end, until the key or an empty slot turns
// up. The loop ends because inserts keep at least half of the table empty. The found value may be
// null, a remembered "no variant fits", so callers must go by the return value and not the
// pointer.
bool ShaderLabProgram::CacheFind(const ShaderKeywordSet& key, ShaderLabSubProgram** value) const
{
    const size_t mask = m_Cache.size() - 1;
    const ShaderKeywordSet empty = AllOnes();
    for (size_t i = HashSet(key) & mask;; i = (i + 1) & mask)
    {
        if (m_Cache[i].key == key)
        {
            *value = m_Cache[i].value;
            return true;
        }
        if (m_Cache[i].key == empty)
            return false;
    }
}

// Expects m_Lock held for writing and a key that is not yet in the table.
void ShaderLabProgram::CacheInsert(const ShaderKeywordSet& key, ShaderLabSubProgram* value)
{
    const ShaderKeywordSet empty = AllOnes();
    if (key == empty)
        return;
    // Keeps the table at most half full. With 32 slots, the 17th entry gives 17 * 2 = 34 > 32, so
    // the table doubles to 64 first. The slot of a key depends on the table size, so the old
    // entries are inserted anew; these nested calls cannot trigger another growth.
    if ((m_CacheUsed + 1) * 2 > m_Cache.size())
    {
        dynamic_array<CacheEntry> old(std::move(m_Cache));
        m_Cache = dynamic_array<CacheEntry>(kMemShader);
        m_Cache.resize_initialized(old.size() * 2, CacheEntry{empty, nullptr});
        m_CacheUsed = 0;
        for (const CacheEntry& e : old)
            if (!(e.key == empty))
                CacheInsert(e.key, e.value);
    }
    const size_t mask = m_Cache.size() - 1;
    size_t i = HashSet(key) & mask;
    while (!(m_Cache[i].key == empty))
        i = (i + 1) & mask;
    m_Cache[i] = CacheEntry{key, value};
    ++m_CacheUsed;
}
