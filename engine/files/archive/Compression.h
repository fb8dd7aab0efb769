#pragma once
// Block decompressors and compressors behind two small interfaces, and the
// factory that maps a compression id (low six bits of an archive's or a
// block's flags) to a decompressor.
#include <cstddef>
#include <cstdint>

#include "engine/core/memory/MemoryLabel.h"

enum CompressionType : int32_t
{
    kCompressionNone = 0,
    kCompressionLzma = 1,
    kCompressionLz4 = 2,
    kCompressionLz4HC = 3,
};

class IDecompressor
{
public:
    virtual ~IDecompressor() = default;
    virtual int32_t GetCompressionType() const = 0;
    // One-shot decoding of a whole block. Sizes: in = input length and output
    // capacity, out = bytes consumed and produced.
    virtual bool Decompress(const void* src, size_t* srcSize, void* dst, size_t* dstSize) = 0;
    virtual bool CreateStreamState(void** state) = 0;
    virtual void DestroyStreamState(void* state) = 0;
    // Incremental decoding that keeps its progress in the state.
    virtual bool DecompressStream(void* state, const void* src, size_t* srcSize, void* dst, size_t* dstSize,
                                  bool finish) = 0;
};

class ICompressor
{
public:
    virtual ~ICompressor() = default;
    virtual int32_t GetCompressionType() const = 0;
    virtual uint32_t GetMaxCompressedSize(uint32_t inputSize) const = 0;
    virtual bool Compress(const void* src, size_t srcSize, void* dst, size_t* dstSize) = 0;
    virtual bool CreateStreamState(void** state) { return false; }
    virtual void DestroyStreamState(void* state) {}
    virtual bool CompressStream(void* state, const void* src, size_t* srcSize, void* dst, size_t* dstSize, bool finish)
    {
        return false;
    }
};

class Lz4Decompressor : public IDecompressor
{
public:
    int32_t GetCompressionType() const override { return kCompressionLz4; }
    bool Decompress(const void* src, size_t* srcSize, void* dst, size_t* dstSize) override;
    bool CreateStreamState(void** state) override { return false; }
    void DestroyStreamState(void* state) override {}
    bool DecompressStream(void* state, const void* src, size_t* srcSize, void* dst, size_t* dstSize,
                          bool finish) override
    {
        return false;
    }
};

// Blocks are 5 property bytes followed by the raw stream.
class LzmaDecompressor : public IDecompressor
{
public:
    int32_t GetCompressionType() const override { return kCompressionLzma; }
    bool Decompress(const void* src, size_t* srcSize, void* dst, size_t* dstSize) override;
    bool CreateStreamState(void** state) override;
    void DestroyStreamState(void* state) override;
    bool DecompressStream(void* state, const void* src, size_t* srcSize, void* dst, size_t* dstSize,
                          bool finish) override;
};

class Lz4Compressor : public ICompressor
{
public:
    int32_t GetCompressionType() const override { return kCompressionLz4; }
    uint32_t GetMaxCompressedSize(uint32_t inputSize) const override;
    bool Compress(const void* src, size_t srcSize, void* dst, size_t* dstSize) override;
};

// null for id 0 (stored data needs none); an unsupported id is reported once
// per request and gives null. The result is freed by its owner under `label`.
IDecompressor* CreateDecompressor(int32_t compressionType, MemoryLabel label);
