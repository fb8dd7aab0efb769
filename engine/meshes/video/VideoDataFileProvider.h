#pragma once
// Bytes of a video stored as a range of a file (for example inside the
// application's data): reads are relative to the range and never pass its end.
#include "engine/core/strings/CoreString.h"

#include <cstdint>

class FileAccessor;

class VideoDataProvider
{
public:
    virtual ~VideoDataProvider() = default;
    virtual bool Init(const char* path, uint64_t offset, uint64_t size) = 0;
    virtual uint64_t Read(uint64_t bytes, void* destination) = 0;
    virtual uint64_t ReadAt(uint64_t position, void* destination, uint64_t bytes) = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t GetSize() const = 0;
    virtual uint64_t GetPosition() const = 0;
};

class VideoDataFileProvider final : public VideoDataProvider
{
public:
    VideoDataFileProvider();
    ~VideoDataFileProvider() override;
    // Opens the file; the size is `size`, or the file's size after `offset`
    // when 0. False when the file cannot be opened or the range is outside it.
    bool Init(const char* path, uint64_t offset, uint64_t size) override;
    uint64_t Read(uint64_t bytes, void* destination) override;
    uint64_t ReadAt(uint64_t position, void* destination, uint64_t bytes) override;
    bool Seek(uint64_t position) override;
    uint64_t GetSize() const override { return m_Size; }
    uint64_t GetPosition() const override;

private:
    void Close();
    FileAccessor* m_File = nullptr;
    CoreString m_Path;
    uint64_t m_Size = 0;
    uint64_t m_Offset = 0;
};
