/*
 * Wraps LZ4 and LZMA behind the engine's compressor and decompressor interfaces, with a factory
 * that picks a decoder from a compression type. Whole-buffer calls take the capacity in *dstSize
 * and hand back the bytes produced. LZMA can also run piecewise: CreateStreamState prepares a
 * state, repeated DecompressStream calls carry the decoder's position in it, and
 * DestroyStreamState frees it. The stream's first call also consumes the properties and allocates
 * the decoder's tables.
 */
#include "engine/files/archive/Compression.h"

#include <cstring>
#include <lz4.h>

extern "C"
{
#include <lzma/LzmaDec.h>
}

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/text/FormatString.h"

namespace
{
// LZ4 takes its sizes as int, so this bound keeps the casts below from turning negative.
constexpr size_t kLz4MaxSize = 0x7FFFFFFE;
constexpr unsigned kLzmaPropsSize = LZMA_PROPS_SIZE;
// Largest dictionary a stream may make us allocate: the largest block an archive may hold.
constexpr uint32_t kMaxLzmaDictionarySize = 256u * 1024u * 1024u;

// Every table the decoder allocates is attributed to file loading.
void* LzmaAlloc(void*, size_t size)
{
    // The LZMA library accepts null for a zero-size request, so nothing is allocated then.
    return size == 0 ? nullptr : AllocateWithLabel(size, 16, kMemFile, 0, __FILE__, __LINE__);
}
void LzmaFree(void*, void* address)
{
    FreeWithLabel(address, kMemFile);
}
ISzAlloc g_LzmaAllocator = {LzmaAlloc, LzmaFree};

struct LzmaStreamState
{
    CLzmaDec decoder;
    // True while the decoder owns tables that LzmaDec_Free must release.
    bool initialized;
};
} // namespace

bool Lz4Decompressor::Decompress(const void* src, size_t* srcSize, void* dst, size_t* dstSize)
{
    if (*srcSize > kLz4MaxSize || *dstSize > kLz4MaxSize)
        return false;
    const int produced = LZ4_decompress_safe(static_cast<const char*>(src), static_cast<char*>(dst),
                                             static_cast<int>(*srcSize), static_cast<int>(*dstSize));
    *dstSize = produced > 0 ? static_cast<size_t>(produced) : 0;
    // LZ4 returns a negative value for malformed input or a full destination. A block that decodes
    // to zero bytes also counts as failure.
    return produced > 0;
}

bool LzmaDecompressor::Decompress(const void* src, size_t* srcSize, void* dst, size_t* dstSize)
{
    if (*srcSize < kLzmaPropsSize)
        return false;
    const Byte* bytes = static_cast<const Byte*>(src);
    SizeT inLen = *srcSize - kLzmaPropsSize;
    SizeT outLen = *dstSize;
    ELzmaStatus status;
    // The five property bytes lead the source and the compressed data follows. LZMA_FINISH_ANY
    // accepts a stream that fills the output without an end mark. The caller's sizes change only
    // on success.
    const SRes res = LzmaDecode(static_cast<Byte*>(dst), &outLen, bytes + kLzmaPropsSize, &inLen, bytes, kLzmaPropsSize,
                                LZMA_FINISH_ANY, &status, &g_LzmaAllocator);
    if (res != SZ_OK)
        return false;
    *srcSize = inLen + kLzmaPropsSize;
    *dstSize = outLen;
    return true;
}

// Accepts null to allocate a new state, or an earlier state to reuse for another stream.
bool LzmaDecompressor::CreateStreamState(void** state)
{
    LzmaStreamState* s = static_cast<LzmaStreamState*>(*state);
    if (s == nullptr)
    {
        s = static_cast<LzmaStreamState*>(ORVEX_MALLOC(kMemFile, sizeof(LzmaStreamState)));
        if (s == nullptr)
            return false;
        *state = s;
    }
    else if (s->initialized)
    {
        LzmaDec_Free(&s->decoder, &g_LzmaAllocator);
    }
    s->initialized = false;
    // The state is raw memory, and LzmaDec_Allocate inspects these pointers to decide what to keep
    // or free, so they must start null.
    s->decoder.dic = nullptr;
    s->decoder.probs = nullptr;
    return true;
}

void LzmaDecompressor::DestroyStreamState(void* state)
{
    LzmaStreamState* s = static_cast<LzmaStreamState*>(state);
    if (s == nullptr)
        return;
    if (s->initialized)
        LzmaDec_Free(&s->decoder, &g_LzmaAllocator);
    ORVEX_FREE(kMemFile, s);
}

// On success *srcSize becomes the bytes consumed, and the caller must offer the rest again. The
// first call needs all five property bytes in one piece.
bool LzmaDecompressor::DecompressStream(void* state, const void* src, size_t* srcSize, void* dst, size_t* dstSize,
                                        bool finish)
{
    LzmaStreamState* s = static_cast<LzmaStreamState*>(state);
    if (s == nullptr)
        return false;
    const Byte* in = static_cast<const Byte*>(src);
    size_t inLeft = *srcSize;
    size_t consumed = 0;
    if (!s->initialized)
    {
        if (inLeft < kLzmaPropsSize)
            return false;
        // The dictionary size comes from the stream and may claim up to 4 GB. No block
        // decodes to more than the archive's block cap, and matches never reach further
        // back than the output so far, so a dictionary of that cap decodes every valid
        // block while a hostile header cannot make us reserve gigabytes.
        Byte props[kLzmaPropsSize];
        memcpy(props, in, kLzmaPropsSize);
        // The size is little-endian: bytes 00 00 00 20 hex give 512 MB, which is over the cap and
        // is rewritten as 00 00 00 10, or 256 MB.
        const uint32_t dictionary =
            uint32_t(props[1]) | uint32_t(props[2]) << 8 | uint32_t(props[3]) << 16 | uint32_t(props[4]) << 24;
        if (dictionary > kMaxLzmaDictionarySize)
        {
            props[1] = Byte(kMaxLzmaDictionarySize);
            props[2] = Byte(kMaxLzmaDictionarySize >> 8);
            props[3] = Byte(kMaxLzmaDictionarySize >> 16);
            props[4] = Byte(kMaxLzmaDictionarySize >> 24);
        }
        if (LzmaDec_Allocate(&s->decoder, props, kLzmaPropsSize, &g_LzmaAllocator) != SZ_OK)
            return false;
        LzmaDec_Init(&s->decoder);
        s->initialized = true;
        consumed = kLzmaPropsSize;
        inLeft -= kLzmaPropsSize;
    }
    Byte* out = static_cast<Byte*>(dst);
    size_t produced = 0;
    const size_t outCapacity = *dstSize;
    while (produced < outCapacity)
    {
        SizeT outLen = outCapacity - produced;
        SizeT inLen = inLeft;
        ELzmaStatus status;
        const SRes res = LzmaDec_DecodeToBuf(&s->decoder, out + produced, &outLen, in + consumed, &inLen,
                                             finish ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status);
        if (res != SZ_OK)
            return false;
        consumed += inLen;
        inLeft -= inLen;
        produced += outLen;
        // Running out of input still returns true, so callers detect a short result from *dstSize.
        if (status == LZMA_STATUS_FINISHED_WITH_MARK || status == LZMA_STATUS_NEEDS_MORE_INPUT)
            break;
        // A pass that moves nothing would spin forever on a truncated stream.
        if (inLen == 0 && outLen == 0)
            break;
    }
    *srcSize = consumed;
    *dstSize = produced;
    return true;
}

uint32_t Lz4Compressor::GetMaxCompressedSize(uint32_t inputSize) const
{
    if (inputSize > 0x7E000000u)
        return 0;
    // Worst-case growth for incompressible data: 65536 bytes need 65536 + 257 + 16 = 65809. Zero
    // means the input is too large for LZ4.
    return inputSize + inputSize / 255 + 16;
}

bool Lz4Compressor::Compress(const void* src, size_t srcSize, void* dst, size_t* dstSize)
{
    if (srcSize > kLz4MaxSize || *dstSize > kLz4MaxSize)
        return false;
    const int produced = LZ4_compress_default(static_cast<const char*>(src), static_cast<char*>(dst),
                                              static_cast<int>(srcSize), static_cast<int>(*dstSize));
    *dstSize = produced > 0 ? static_cast<size_t>(produced) : 0;
    // LZ4 returns 0 when the result does not fit the destination.
    return produced > 0;
}

IDecompressor* CreateDecompressor(int32_t compressionType, MemoryLabel label)
{
    switch (compressionType)
    {
    case kCompressionNone:
        // Null without a log entry means stored data; an unknown type also gives null but logs an
        // error.
        return nullptr;
    case kCompressionLzma:
        return NewWithLabel(LzmaDecompressor, label);
    case kCompressionLz4:
    // LZ4HC differs only in how it compresses, so both types share one decoder.
    case kCompressionLz4HC:
        return NewWithLabel(Lz4Decompressor, label);
    default:
    {
        CoreString message =
            FormatString("Decompressing this format (%d) is not supported on this platform.", compressionType);
        ErrorString(message.c_str());
        return nullptr;
    }
    }
}
