/*
 * Turns one shader source into Metal functions and writes parameter values into the constant
 * buffers that source declares. Setup keeps the source and entry point, compiles under the
 * no-remap key and, only if that works, scans the source text to learn its blocks, textures and
 * attributes. The scan builds a value table in the same order as the parameter lists, because a
 * value stream hands over its values by position. Later a stream, or the builtin matrices, goes
 * through that table to a buffer address, and a converter stores each component in its declared
 * type.
 */
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/SinglePassStereoSupport.h"
#include "engine/core/log/Console.h"
#include "engine/core/math/Half.h"
#include "platform/mtl/Device.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <regex>
#include <sstream>

// Each half of the key holds eight 4-bit entries, entry 0 in the lowest bits; the low half becomes
// XLT_REMAP_I and the high half XLT_REMAP_O. A low half of 0x01234576 gives {6,7,5,4,3,2,1,0},
// where the no-remap key's half would read {7,6,5,4,3,2,1,0}.
std::string MetalRemapDefines(uint64_t key)
{
    if (key == kMetalNoRemapKey)
        return {};
    auto nibbles = [](uint32_t word)
    {
        std::string s = "{";
        for (int i = 0; i < 8; ++i)
            s += std::to_string((word >> (4 * i)) & 0xF) + (i < 7 ? "," : "}");
        return s;
    };
    return "#define XLT_REMAP_I " + nibbles(uint32_t(key)) + "\n#define XLT_REMAP_O " + nibbles(uint32_t(key >> 32)) +
           "\n";
}

std::shared_ptr<plat::mtl::Library> CompileMetalLibrary(plat::mtl::Device& device, const std::string& source,
                                                        bool fastMath, uint64_t key)
{
    (void)fastMath; // the stand-in's compiler has one mode
    // Depth runs reversed on this device: a program that compares depths
    // (the shadow receivers) compares towards greater ones. Clip depth runs
    // 0..1 here: a program that turns stored depth back into clip space (the
    // deferred lights) takes it as it is.
    const GraphicsCaps& caps = GetGfxCaps();
    // The define is added only when the source mentions its name, so other programs compile from
    // the same text whatever the caps say. The search is plain text, so a mention inside a comment
    // counts too.
    const bool reversed = caps.usesReverseZ && source.find("ORVEX_REVERSED_DEPTH") != std::string::npos;
    const bool zeroToOne =
        !caps.usesOpenGLDepthRange && source.find("ORVEX_CLIP_DEPTH_ZERO_TO_ONE") != std::string::npos;
    // The defines go in front so that they hold from the first line of the source on.
    const std::string text = MetalRemapDefines(key) + (reversed ? "#define ORVEX_REVERSED_DEPTH 1\n" : "") +
                             (zeroToOne ? "#define ORVEX_CLIP_DEPTH_ZERO_TO_ONE 1\n" : "") + source;
    std::string error;
    auto library = device.newLibraryWithSource(text, &error);
    // The message, not the library, decides whether to print: a library that comes with a message
    // is logged and still returned. The text printed is the one compiled, defines included.
    if (!error.empty())
    {
        ConsolePrintf("%s\n%s\n\n", error.c_str(), "");
        // Line by line, long lines in pieces the console takes.
        PrintLongTextInLines(text.c_str(), ptrdiff_t(text.size()));
    }
    return library;
}

// Both outputs are assigned only after every check has passed, so a rejected blob leaves them as
// they were. For the entry "main" the name fills bytes 4 to 7, its NUL is byte 8, and the source
// can start at offset 9 at the earliest.
bool ParseMetalProgramBlob(const uint8_t* blob, size_t size, std::string* entry, std::string* source)
{
    uint32_t offset = 0;
    if (!blob || size < 5)
        return false;
    std::memcpy(&offset, blob, 4);
    // This has to come before the search below: an offset of 5 or more keeps `offset - 4` from
    // wrapping round, and one below `size` keeps the search inside the blob and leaves at least
    // one byte of source.
    if (offset >= size || offset < 5)
        return false;
    // The entry point ends at its NUL, which must come before the source.
    const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(blob + 4, 0, offset - 4));
    if (!nul)
        return false;
    entry->assign(reinterpret_cast<const char*>(blob + 4), size_t(nul - (blob + 4)));
    source->assign(reinterpret_cast<const char*>(blob + offset), size - offset);
    return true;
}

GpuProgramMetal* GpuProgramMetal::CreateFromBlob(plat::mtl::Device& device, int programType, const uint8_t* blob,
                                                 size_t size)
{
    GpuProgramMetal* p = NewWithLabel(GpuProgramMetal, kMemGfxDevice);
    p->m_Device = &device;
    // Any type other than the vertex one is taken as a fragment program.
    p->m_StageKind = programType == kShaderGpuProgramMetalVS ? 1 : 2;
    p->m_Stage = p->m_StageKind;
    if (!ParseMetalProgramBlob(blob, size, &p->m_Entry, &p->m_Source))
    {
        p->m_NotSupported = true;
        return p;
    }
    // Compiling here finds a broken source at creation and leaves the no-remap function in the
    // cache for later requests. Reflect runs only for a source that compiled, so an unsupported
    // program has empty parameters.
    if (!p->GetFunction(kMetalNoRemapKey))
        p->m_NotSupported = true;
    else
        p->Reflect();
    return p;
}

bool GpuProgramMetal::InitFromSource(plat::mtl::Device& device, int stage, const std::string& source,
                                     const std::string& entry)
{
    m_Device = &device;
    // Pass 1 or 2: the number is kept as given, and TargetOf takes only 2 as the fragment stage.
    m_StageKind = stage;
    m_Stage = stage == 1 ? 1 : 2;
    m_Source = source;
    m_Entry = entry;
    if (!GetFunction(kMetalNoRemapKey))
        return false;
    Reflect();
    return true;
}

// Returns the cached function of the key, or compiles the whole source again with that key's
// defines. m_Device, m_Source and m_Entry must be set before the first call.
std::shared_ptr<plat::mtl::Function> GpuProgramMetal::GetFunction(uint64_t key)
{
    auto it = m_Cache.find(key);
    if (it != m_Cache.end())
        return it->second.function;
    // Counts attempts, not successes: a failed key is not cached, so each new request for it
    // compiles and counts again.
    ++m_Compiles;
    auto library = CompileMetalLibrary(*m_Device, m_Source, true, key);
    if (!library)
        return nullptr;
    auto function = library->newFunctionWithName(m_Entry);
    if (!function)
    {
        ConsolePrintf("Metal: Failed to get shader entry point '%s'\n", m_Entry.c_str());
        return nullptr;
    }
    m_Cache[key] = {library, function};
    return function;
}

namespace
{
// A number of the source's declarations (digits only, by the patterns
// that found it): -1 past `max`, so no later use overflows or shifts out.
int SourceNumber(const std::string& digits, int max)
{
    // Nine digits reach at most 999999999, which fits an int, so stoi cannot throw for range.
    // Leading zeros count as digits: "0000000001" has ten and gives -1.
    if (digits.empty() || digits.size() > 9)
        return -1;
    const int n = std::stoi(digits);
    return n <= max ? n : -1;
}
} // namespace

void GpuProgramMetal::Reflect()
{
    if (!AreFastPropertyNamesInitialized())
        InitFastPropertyNames();
    // Blocks as the data tools write them: "uniform VGlobals" / "uniform
    // FGlobals", then one member per line ("highp TYPE NAME[N];"), closed by
    // "}". Per-instance blocks ("uniform OrvexInstancing... {") are laid out
    // alike, each at the buffer index its orvex_buffer line gives.
    std::istringstream in(m_Source);
    int stage = -1;
    int block = -1; // the per-instance block being read
    uint32_t offset = 0;
    uint32_t sizes[2] = {0, 0};
    // Filled by the orvex_buffer lines, which must therefore come before the per-instance block
    // they name; a block without an entry here is not opened.
    std::unordered_map<std::string, uint32_t> blockIndices;
    struct Found
    {
        int32_t nameId;
        int32_t constantBuffer;
        Value value;
    };
    std::vector<Found> found;
    static const std::regex instancingRe(R"(^uniform\s+(OrvexInstancing\w*)\s*(\{|$))");
    static const std::regex memberRe(R"(^\s*(?:(?:lowp|mediump|highp)\s+)?(\w+)\s+(\w+)\s*(?:\[\s*(\d+)\s*\])?\s*;)");
    static const std::regex textureRe(R"(^#pragma orvex_texture (\w+) (\d+))");
    static const std::regex attributeRe(R"(^layout\(location = (\d+)\) in )");
    static const std::regex bufferRe(R"(^#pragma orvex_buffer (\w+) (\d+))");
    bool fragmentSection = false;
    for (std::string line; std::getline(in, line);)
    {
        std::smatch m;
        if (line.rfind("#pragma orvex_function fragment", 0) == 0)
            fragmentSection = true;
        if (line.rfind("uniform VGlobals", 0) == 0 || line.rfind("uniform FGlobals", 0) == 0)
        {
            // "uniform " is eight characters long, so character 8 is the V or F of the block name.
            stage = line[8] == 'V' ? 0 : 1;
            block = -1;
            offset = 0;
            continue;
        }
        if (std::regex_search(line, m, instancingRe))
        {
            const std::string blockName = m[1];
            auto at = blockIndices.find(blockName);
            if (at != blockIndices.end())
            {
                stage = fragmentSection ? 1 : 0;
                block = int(m_InstancingBlocks.size());
                m_InstancingBlocks.push_back({stage, at->second, {}});
                GpuProgramParameters::ConstantBufferInfo info;
                info.nameId = FastPropertyName(blockName.c_str()).index;
                info.kind = GpuProgramParameters::ConstantBufferKindOf(blockName.c_str());
                m_Params.AddConstantBuffer(info);
                offset = 0;
                continue;
            }
        }
        if (stage >= 0)
        {
            if (line.find('}') != std::string::npos)
            {
                // Rounds the block up to a multiple of 16 bytes: members ending at byte 20 give a
                // size of 32, and an empty block stays 0.
                const uint32_t size = (offset + 15) / 16 * 16;
                if (block >= 0)
                    m_InstancingBlocks[size_t(block)].size = size;
                else
                    sizes[stage] = size;
                stage = -1;
                block = -1;
                continue;
            }
            if (!std::regex_search(line, m, memberRe))
                continue;
            const std::string type = m[1], n = m[2];
            const int count = m[3].matched ? SourceNumber(m[3].str(), 1 << 20) : 1;
            if (count <= 0)
                continue;
            // These defaults describe a vec4, and a type not named below is laid out the same way.
            int cols = 4, align = 16, bytes = 16;
            bool matrix = false;
            if (type == "float" || type == "int" || type == "bool")
                cols = 1, align = 4, bytes = 4;
            else if (type == "vec2")
                cols = 2, align = 8, bytes = 8;
            else if (type == "vec3")
                cols = 3, align = 16, bytes = 12;
            else if (type == "mat4")
                matrix = true, bytes = 64;
            // Rounds up to the member's alignment. A vec3 at 0 takes 12 bytes, so a float after it
            // lands at 12, while a vec2 after a float at 0 moves from 4 to 8.
            offset = (offset + uint32_t(align) - 1) / uint32_t(align) * uint32_t(align);
            const int32_t valueType = type == "int"    ? GpuProgramParameters::kValueInt
                                      : type == "bool" ? GpuProgramParameters::kValueBool
                                                       : GpuProgramParameters::kValueFloat;
            // The block being read is the one added last, so its index in m_Params is the count
            // less one. This is a different numbering from `block`, which indexes
            // m_InstancingBlocks.
            const int32_t constantBuffer = block >= 0 ? int32_t(m_Params.GetConstantBuffers().size()) - 1 : -1;
            const Value value{stage, offset, type == "int" ? 1 : type == "bool" ? 2 : 0, cols, matrix, count, block};
            int32_t slot = -1;
            if (FindBuiltinMatrixSlot(n.c_str(), &slot))
            {
                m_UsesBuiltins = true;
                m_SlotValues[slot] = value;
            }
            // By name: a per-instance block's member joins that block's list.
            if (matrix)
                m_Params.AddMatrixParam(n.c_str(), int32_t(offset), count, valueType, 4, 4, constantBuffer);
            else
                m_Params.AddVectorParam(n.c_str(), int32_t(offset), count, valueType, cols, constantBuffer);
            // The object-to-world pair is in none of the lists walked at the end, so it is kept
            // out here too; such values are reached through m_SlotValues only. For an ordinary
            // name `slot` is still -1 and the value is recorded.
            if (slot != kBuiltinObjectToWorld && slot != kBuiltinWorldToObject)
                found.push_back({FastPropertyName(n.c_str()).index, constantBuffer, value});
            offset += uint32_t(count > 1 ? (matrix ? 64 : 16) * count : bytes);
            continue;
        }
        if (std::regex_search(line, m, bufferRe))
        {
            // The limit of 30 matches the 31 addresses of ConstantTargets.
            const int index = SourceNumber(m[2].str(), 30);
            if (index < 0)
                continue;
            // The kind of the name is tested first, then the names known here; what remains counts
            // only if the source declares a storage block of that name. The name is made of word
            // characters, so it can go into the pattern unescaped. That search looks through the
            // whole source and takes no match object, which leaves `m` valid for the lines after
            // it.
            if (GpuProgramParameters::ConstantBufferKindOf(m[1].str().c_str()) ==
                GpuProgramParameters::kConstantBufferPerInstance)
                blockIndices[m[1]] = uint32_t(index);
            else if (m[1] == kStereoGlobalsName)
                m_StereoGlobalsIndex = index;
            else if (m[1] == kStereoEyeIndexName)
                m_StereoEyeIndexIndex = index;
            else if (m[1] == "OrvexDrawCallInfo")
                m_DrawCallInfoIndex = index;
            else if (fragmentSection &&
                     std::regex_search(
                         m_Source,
                         std::regex(
                             R"((^|\n)[ \t]*(?:(?:readonly|writeonly|coherent|restrict|volatile)\s+)*buffer\s+)" +
                             m[1].str() + R"(\b)")))
            {
                // A storage block of the fragment function reads a buffer property.
                GpuProgramParameters::BufferParameter b;
                b.nameId = FastPropertyName(m[1].str().c_str()).index;
                b.binding = index;
                m_Params.AddBufferParameter(b);
            }
            continue;
        }
        if (fragmentSection && std::regex_search(line, m, textureRe))
        {
            GpuProgramParameters::TextureParameter t;
            t.nameId = FastPropertyName(m[1].str().c_str()).index;
            t.unit = SourceNumber(m[2].str(), 30);
            t.dimension = kTexDim2D;
            m_Params.AddTextureParameter(t);
        }
        else if (!fragmentSection && std::regex_search(line, m, attributeRe))
        {
            // The limit of 31 keeps the shift within the 32-bit mask; location 3 sets bit 0x8.
            if (const int channel = SourceNumber(m[1].str(), 31); channel >= 0)
                m_ChannelMask |= 1u << channel;
        }
    }
    m_ConstantsSize[0] = sizes[0];
    m_ConstantsSize[1] = sizes[1];
    // The values in the order the sorted lists give them (a value is known
    // by its name, offset and block; the sort keeps equal ones in order).
    m_Params.CalculateBufferSize();
    // m_Values must run parallel to the lists, since WriteValue gets a list position and uses it
    // as an index here. A list entry without a partner would shift every value after it.
    m_Values.clear();
    // Each found value is used once. If VGlobals and FGlobals both hold a name at the same offset,
    // the first list entry takes the one declared first and the second takes the other.
    std::vector<bool> taken(found.size(), false);
    const size_t valueCount = m_Params.GetValueCountInAllLists();
    for (size_t position = 0; position < valueCount; ++position)
    {
        const GpuProgramParameters::ValueParameter& v = m_Params.GetValueInAllLists(position);
        for (size_t f = 0; f < found.size(); ++f)
            if (!taken[f] && found[f].nameId == v.nameId && found[f].constantBuffer == v.constantBuffer &&
                int32_t(found[f].value.offset) == v.index)
            {
                taken[f] = true;
                m_Values.push_back(found[f].value);
                break;
            }
    }
}

// Null means there is nothing to write: the value belongs to the other stage, or its buffer has no
// address in `targets`. Callers may use `size` only when the result is not null.
uint8_t* GpuProgramMetal::TargetOf(const Value& v, const ConstantTargets& targets, size_t* size) const
{
    // A program reads its own stage's buffers only.
    if (v.stage != (m_StageKind == 2 ? 1 : 0))
        return nullptr;
    // Index 0 is the stage's own block; a per-instance block brings its own index and size.
    uint32_t index = 0;
    *size = m_ConstantsSize[v.stage];
    if (v.block >= 0)
    {
        if (size_t(v.block) >= m_InstancingBlocks.size())
            return nullptr;
        index = m_InstancingBlocks[size_t(v.block)].index;
        *size = m_InstancingBlocks[size_t(v.block)].size;
    }
    return index < 31 ? targets.at[index] : nullptr;
}

void GpuProgramMetal::ApplyBuiltinSlots(const float matrices[kBuiltinMatrixSlotCount][16],
                                        const ConstantTargets& targets) const
{
    // Each builtin matrix where its slot says (the object-to-world pair is
    // in no list; the others replace what the list's entry received).
    for (int32_t slot = 0; slot < kBuiltinMatrixSlotCount; ++slot)
    {
        // A negative index marks a builtin the program does not declare, whose m_SlotValues entry
        // was never filled in.
        if (m_Params.GetBuiltinMatrixParam(slot).index < 0)
            continue;
        const Value& v = m_SlotValues[slot];
        size_t size = 0;
        if (uint8_t* dst = TargetOf(v, targets, &size))
            WriteMetalConstantValue(v, matrices[slot], 16, dst, size);
    }
}

size_t MetalConvertedSize(int type)
{
    // These sizes must agree with the bytes each case of WriteMetalConstantValue copies; an
    // unknown type takes 4, as its default case stores an int32.
    return type == 2 ? 1 : type == 3 || type == 4 ? 2 : 4;
}

namespace
{
// Out-of-range floats saturate and NaN gives 0: a C++ conversion of either
// would be undefined, and a shader reading the value gets the nearest it can hold.
template <typename T> T TruncateToward0(float f)
{
    if (std::isnan(f))
        return 0;
    // The limits are compared as doubles because a float cannot hold 2147483647 exactly. For
    // int16, 40000 gives 32767 and -2.7 gives -2.
    const double t = std::trunc(double(f));
    if (t <= double(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (t >= double(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return T(t);
}
} // namespace

size_t WriteMetalConstantValue(const GpuProgramMetal::Value& v, const float* values, int32_t floats, uint8_t* dst,
                               size_t dstSize)
{
    if (!values || floats <= 0 || !dst)
        return 0;
    // Stream elements are four floats wide (sixteen for a matrix); each
    // element gives its components, converted, one after the other: the
    // destination packs them as Metal lays the type out.
    const int perElement = v.matrix ? 16 : 4;
    const int components = v.matrix ? 16 : std::clamp(v.cols, 1, 4);
    // A three-component element takes the room of four: the second half3 of an array starts 8
    // bytes after the first, not 6.
    const int slots = v.matrix ? 16 : components == 3 ? 4 : components;
    const size_t size = MetalConvertedSize(v.type);
    // Rounds up so that a partly supplied last element still counts: six floats for a vec4 array
    // make two elements, and the inner loop stops after two components of the second.
    const int elements = std::min(v.arraySize, (floats + perElement - 1) / perElement);
    size_t written = 0;
    for (int e = 0; e < elements; ++e)
        for (int k = 0; k < components && e * perElement + k < floats; ++k)
        {
            const size_t at = size_t(v.offset) + (size_t(e) * size_t(slots) + size_t(k)) * size;
            // Positions only grow, so the first component that does not fit ends the work. A
            // component is written whole or not at all.
            if (at + size > dstSize)
                return written;
            const float f = values[e * perElement + k];
            uint8_t* out = dst + at;
            switch (v.type)
            {
            case 0:
                std::memcpy(out, &f, 4);
                break;
            case 2:
                *out = f != 0.0f ? 1 : 0;
                break;
            case 3:
            {
                const uint16_t h = FloatToHalf(f);
                std::memcpy(out, &h, 2);
                break;
            }
            case 4:
            {
                const int16_t s = TruncateToward0<int16_t>(f);
                std::memcpy(out, &s, 2);
                break;
            }
            default:
            {
                const int32_t i = TruncateToward0<int32_t>(f);
                std::memcpy(out, &i, 4);
                break;
            }
            }
            written += size;
        }
    // Counts converted components only, not the gaps: two float3 elements return 24, though they
    // span 28 bytes.
    return written;
}

// A position past the table and a value of the other stage are both skipped without a report, so
// one stream can be applied whichever stage this program is.
void GpuProgramMetal::WriteValue(size_t index, const float* values, int32_t floats,
                                 const ConstantTargets& targets) const
{
    if (index >= m_Values.size())
        return;
    const Value& v = m_Values[index];
    size_t size = 0;
    if (uint8_t* dst = TargetOf(v, targets, &size))
        WriteMetalConstantValue(v, values, floats, dst, size);
}

bool GpuProgramMetal::ApplyParameters(const uint8_t* stream, size_t size, const ConstantTargets& targets,
                                      GpuProgramParameters::StreamContents& contents, bool builtinsOnly)
{
    // The callback receives a count of elements, while WriteValue wants floats: 16 for each matrix
    // and 4 for each vector, however few components the vector declares.
    return m_Params.ReadValueStream(
        stream, size, contents, builtinsOnly,
        [&](size_t position, const GpuProgramParameters::ValueParameter& p, const float* values, int32_t elements)
        { WriteValue(position, values, elements * (p.IsMatrix() ? 16 : 4), targets); });
}
