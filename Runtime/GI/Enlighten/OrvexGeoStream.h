#pragma once
// The stream through which the GI kit reads a GI data file: reads that fit
// one 4096-byte aligned block of the file go through a cache of that block;
// larger ones go straight to the file (and mark the stream as having
// bypassed the cache). A failed transfer clears the ok flag, which the kit's
// readers test at the end; nothing here throws.
#include <cstdint>

#include "engine/files/FileSystemHandler.h"
#include "platform/gikit/GIKitFiles.h"

class OrvexGeoStream : public Geo::IGeoStream
{
public:
    static constexpr uint64_t kCacheSize = 4096;
    // Reads that go straight to the file are split into pieces of this size.
    static constexpr uint64_t kMaxPiece = 0x20000000;

    explicit OrvexGeoStream(FileAccessor& file) : m_File(file) {}
    ~OrvexGeoStream() override {}

    size_t Read(void* buffer, size_t itemSize, size_t itemCount) override;
    uint64_t Tell() override { return m_Position; }
    bool Seek(uint64_t position) override
    {
        m_Position = position;
        return true;
    }
    bool BypassedCache() override { return m_Bypassed; }
    bool IsOk() override { return m_Ok; }
    // GI files are only read; a write fails and clears the ok flag.
    size_t Write(const void* buffer, size_t itemSize, size_t itemCount) override;

private:
    FileAccessor& m_File;
    bool m_Ok = true;
    bool m_Bypassed = false;
    uint64_t m_Position = 0;
    uint64_t m_CacheStart = 0;
    uint64_t m_CacheLength = 0;
    uint8_t m_Cache[kCacheSize];
};
