/*
 * Turns a shader's stored, compressed program slices into records for single programs.
 * SelectPlatformBlob picks the slice, DecompressPlatformBlob unpacks it, and
 * GetShaderProgramBlobEntry then yields the byte range that the type reader and the parser take.
 * Those ranges point into the blob's own storage, so the blob must stay alive and unresized while
 * they are used. Parsing walks the entry strictly forward through EntryReader, and the first
 * failed read abandons the whole record.
 */
#include "engine/shaders/ShaderProgramBlob.h"

#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/files/archive/Compression.h"
#include "engine/shaders/SerializedShader.h"

namespace
{
// Indexed by renderer id, with 20 meaning no platform. Two renderers may share one: ids 2 and 18
// both give 4.
const uint32_t kPlatformOfRenderer[24] = {20, 1,  4,  20, 20, 20, 20, 20, 5,  20, 20, 9,
                                          10, 11, 12, 20, 14, 15, 4,  16, 17, 18, 19, 0};

// Sequential little-endian reads within [position, end).
class EntryReader
{
public:
    EntryReader(const uint8_t* start, const uint8_t* end) : m_Start(start), m_Pos(start), m_End(end) {}
    bool Word(uint32_t& out)
    {
        // Reads advance only after a check like this one, so m_Pos does not pass m_End and the
        // unsigned difference cannot wrap.
        if (size_t(m_End - m_Pos) < 4)
            return false;
        // Copied rather than read through a cast pointer, because the position need not be aligned
        // for a 32-bit load.
        std::memcpy(&out, m_Pos, 4);
        m_Pos += 4;
        return true;
    }
    bool Int(int32_t& out)
    {
        uint32_t w;
        if (!Word(w))
            return false;
        out = int32_t(w);
        return true;
    }
    // A count, the bytes, padding to a multiple of 4 from the entry's start.
    bool String(CoreString& out)
    {
        uint32_t count;
        if (!Word(count))
            return false;
        // Widened to 64 bits before rounding: in 32 bits a count of 0xFFFFFFFF would wrap and
        // round to 0, passing the bounds check below. A count of 5 gives 8. Unlike in Bytes, the
        // padding must be fully present.
        const uint64_t padded = (uint64_t(count) + 3) & ~uint64_t(3);
        if (uint64_t(m_End - m_Pos) < padded)
            return false;
        out.assign(reinterpret_cast<const char*>(m_Pos), count);
        m_Pos += padded;
        return true;
    }
    bool Bytes(dynamic_array<uint8_t>& out)
    {
        uint32_t count;
        if (!Word(count) || uint64_t(m_End - m_Pos) < count)
            return false;
        out.assign(m_Pos, m_Pos + count);
        m_Pos += count;
        // The padding after the code may be cut short by the entry's end.
        const size_t offset = size_t(m_Pos - m_Start);
        // At offset 13 this skips 3 bytes, at offset 16 none. Measuring from the entry's start
        // keeps the following words on the entry's own 4-byte grid, wherever the entry lies in the
        // blob.
        const size_t pad = (4 - (offset & 3)) & 3;
        m_Pos += std::min<size_t>(pad, size_t(m_End - m_Pos));
        return true;
    }

private:
    const uint8_t* m_Start;
    const uint8_t* m_Pos;
    const uint8_t* m_End;
};

uint32_t ReadWord(const uint8_t* p)
{
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// Writes into the record as it reads, so after a false return the record is partly filled and has
// to be discarded.
bool ParseEntry(EntryReader& r, SerializedSubProgram& sp)
{
    uint32_t magic, word;
    int32_t type;
    if (!r.Word(magic) || magic != kShaderProgramBlobMagic || !r.Int(type))
        return false;
    sp.m_GpuProgramType = type;
    // The reserved words are read only to move past them.
    for (int i = 0; i < 4; ++i)
        if (!r.Word(word))
            return false;
    uint32_t keywordCount;
    if (!r.Word(keywordCount))
        return false;
    CoreString text(kMemShader);
    for (uint32_t i = 0; i < keywordCount; ++i)
    {
        if (!r.String(text))
            return false;
        sp.m_KeywordSet.Enable(GetOrCreateShaderKeyword(text.c_str()));
    }
    if (!r.Bytes(sp.m_Code))
        return false;
    uint32_t sourceBits, channelCount;
    if (!r.Word(sourceBits) || !r.Word(channelCount))
        return false;
    for (uint32_t i = 0; i < channelCount; ++i)
    {
        uint32_t source, target;
        if (!r.Word(source) || !r.Word(target))
            return false;
        sp.m_Channels.Bind(int32_t(source), target == 0xFFFFFFFFu ? -1 : int32_t(target));
    }
    // Merged with OR, so bits already present in the map survive.
    sp.m_Channels.m_SourceMap |= int32_t(sourceBits);
    uint32_t bufferCount;
    if (!r.Word(bufferCount))
        return false;
    for (uint32_t j = 0; j < bufferCount; ++j)
    {
        int32_t size;
        uint32_t paramCount;
        if (!r.String(text) || !r.Int(size) || !r.Word(paramCount))
            return false;
        // The first record opens no constant buffer. Its name and size are read to keep the
        // position right, and its parameters are added before the first AddConstantBuffer call.
        if (j > 0)
            sp.AddConstantBuffer(text, size);
        for (uint32_t k = 0; k < paramCount; ++k)
        {
            CoreString name(kMemShader);
            // Matrices pass on the row count v[1] and vectors the column count v[2]; the other of
            // the two is dropped.
            int32_t v[6];
            if (!r.String(name))
                return false;
            for (int32_t& x : v)
                if (!r.Int(x))
                    return false;
            // value type, rows, columns, matrix flag, array size, index
            if (v[3] != 0)
                sp.AddMatrixParam(name, v[5], v[4], v[0], v[1]);
            else
                sp.AddVectorParam(name, v[5], v[4], v[0], v[2]);
        }
    }
    uint32_t bindingCount;
    if (!r.Word(bindingCount))
        return false;
    for (uint32_t j = 0; j < bindingCount; ++j)
    {
        CoreString name(kMemShader);
        uint32_t kind, index, extra;
        if (!r.String(name) || !r.Word(kind) || !r.Word(index) || !r.Word(extra))
            return false;
        switch (kind)
        {
        case 0:
            // Two values share the extra word: the low byte and the 24 bits above it. 0x0302
            // yields 3 and 2, while upper bits that are all ones yield -1.
            sp.AddTextureParam(name, int32_t(index), extra >= 0xFFFFFF00u ? -1 : int32_t(extra >> 8),
                               int32_t(extra & 0xFF));
            break;
        case 1:
            sp.AddConstantBufferBinding(name, int32_t(index));
            break;
        case 2:
            sp.AddBufferParam(name, int32_t(index));
            break;
        case 3:
            sp.AddUAVParam(name, int32_t(index), int32_t(extra));
            break;
        case 4:
            // Here the extra word comes first and the index second; the name is read but not used.
            sp.AddSampler(extra, int32_t(index));
            break;
        // An unknown kind is skipped without failing the entry. Its record has the same layout as
        // the others, so the reader already stands at the next one.
        default:
            break;
        }
    }
    return true;
}
} // namespace

uint32_t GetShaderCompilerPlatform(int32_t renderer)
{
    return renderer >= 0 && renderer < 24 ? kPlatformOfRenderer[renderer] : 20u;
}

uint32_t SelectPlatformBlob(const dynamic_array<uint32_t>& platforms)
{
    // The null device answers renderer 0 here; both it and "no device yet"
    // stand for the no-device renderer, which takes the first slice.
    const int renderer = IsGfxDeviceCreated() ? GetRealGfxDevice().GetRenderer() : 4;
    if (renderer == 4 || renderer == 0)
        return 0;
    // If the platform is listed twice, the first position wins.
    const uint32_t wanted = GetShaderCompilerPlatform(renderer);
    for (size_t i = 0; i < platforms.size(); ++i)
        if (platforms[i] == wanted)
            return uint32_t(i);
    char message[128];
    std::snprintf(message, sizeof message, "Desired shader compiler platform %u is not available in shader blob",
                  wanted);
    LogReport(message, 0, "", 0, kLogModeError);
    return 0;
}

void DecompressPlatformBlob(IDecompressor* decompressor, const dynamic_array<uint8_t>& compressedBlob,
                            dynamic_array<uint8_t>& programBlob, uint32_t decompressedLength, uint32_t compressedLength,
                            uint32_t offset)
{
    if (compressedLength == 0 || decompressedLength == 0 || decompressor == nullptr)
        return;
    // The sum is formed in 64 bits, since offset plus length could wrap in 32 and appear to lie
    // inside the blob.
    if (uint64_t(offset) + compressedLength > compressedBlob.size())
        return;
    if (compressedLength > 0x7FFFFFFEu || decompressedLength > 0x7FFFFFFEu)
        return;
    // One LZ4 block cannot grow by more than 255 times its input: a larger
    // claim is corrupt and must not size an allocation.
    if (uint64_t(decompressedLength) > uint64_t(compressedLength) * 255 + 16)
        return;
    // For 100 compressed bytes the limit above admits at most 25516. From here on the previous
    // contents are lost, which is why a failure below clears the blob instead of leaving it.
    programBlob.resize_uninitialized(decompressedLength);
    size_t sourceSize = compressedLength;
    // Goes in as the room available and is compared afterwards with the promised length, so a
    // short result counts as failure.
    size_t produced = decompressedLength;
    const bool ok =
        decompressor->Decompress(compressedBlob.data() + offset, &sourceSize, programBlob.data(), &produced);
    // A slice that does not decode to the promised length holds no usable
    // entries: keep nothing rather than undefined bytes.
    if (!ok || produced != decompressedLength)
        programBlob.clear();
}

uint32_t GetShaderProgramBlobEntryCount(const dynamic_array<uint8_t>& blob)
{
    if (blob.size() < 4)
        return 0;
    // Three entries need 3 * 8 + 4 = 28 bytes; a blob of 27 bytes claiming three reports 0, and
    // then no index is accepted.
    const uint32_t count = ReadWord(blob.data());
    // The table itself must fit.
    if ((uint64_t(count) * 8 + 4) > blob.size())
        return 0;
    return count;
}

bool GetShaderProgramBlobEntry(const dynamic_array<uint8_t>& blob, uint32_t index, const uint8_t** start,
                               const uint8_t** end)
{
    if (index >= GetShaderProgramBlobEntryCount(blob))
        return false;
    // Pairs start after the count word: entry 2 has its offset at byte 20 and its length at byte
    // 24. Offsets count from the blob's start, not from the end of the table.
    const uint32_t offset = ReadWord(blob.data() + 4 + 8 * size_t(index));
    const uint32_t length = ReadWord(blob.data() + 8 + 8 * size_t(index));
    if (uint64_t(offset) + length > blob.size())
        return false;
    *start = blob.data() + offset;
    *end = *start + length;
    return true;
}

int32_t ReadShaderProgramBlobEntryType(const uint8_t* start, const uint8_t* end)
{
    if (end - start < 8 || ReadWord(start) != kShaderProgramBlobMagic)
        return 0;
    return int32_t(ReadWord(start + 4));
}

// The caller owns the returned record and releases it with the same label. Bytes left after the
// last binding are ignored.
SerializedSubProgram* ParseShaderProgramBlobEntry(const uint8_t* start, const uint8_t* end)
{
    SerializedSubProgram* sp = NewWithLabel(SerializedSubProgram, kMemShader);
    EntryReader reader(start, end);
    if (!ParseEntry(reader, *sp))
    {
        DeleteWithLabel(sp, kMemShader);
        return nullptr;
    }
    return sp;
}
