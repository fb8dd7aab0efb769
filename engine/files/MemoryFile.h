#pragma once
// An open in-memory file: a position and an open mode over shared contents.
#include <cstdint>

#include "engine/files/FileSystemHandler.h"

class MemoryFileData;

class MemoryFile : public IFile
{
public:
    // Takes a reference on `contents`; without contents it makes empty block
    // contents of its own under `label`.
    MemoryFile(MemoryLabel label, MemoryFileData* contents, FilePermission mode);
    ~MemoryFile() override;

    bool IsValid() override { return m_Contents != nullptr; }
    bool Close() override;
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* read) override;
    bool Read(uint64_t size, void* buffer, uint64_t* read) override;
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* written) override;
    bool Write(uint64_t size, const void* data, uint64_t* written) override;
    bool Seek(int64_t offset, SeekOrigin origin) override;
    uint64_t Position() override { return m_Position; }
    bool SetLength(uint64_t length) override;
    uint64_t Size() override;

    MemoryFileData* GetContents() const { return m_Contents; }

private:
    MemoryFileData* m_Contents;
    FilePermission m_Mode;
    MemoryLabel m_Label;
    uint64_t m_Position = 0;
};

// An entry whose accessor serves `buffer` as a read-only (mode 0) or writable
// single-array file; a FileAccessor opened on it frees the file when closed.
// Without takeOwnership the buffer stays the caller's and must outlive it.
FileEntry MakeMemoryFileEntry(MemoryLabel label, FilePermission mode, void* buffer, uint64_t length,
                              bool takeOwnership);
