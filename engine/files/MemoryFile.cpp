/*
 * Gives a byte store a current position and an open mode, so that it can be used like a file on
 * disk. Sequential calls go through the positioned ones, which check the mode, let the shared
 * contents do the copying and then move the position. Each file holds one reference on its
 * contents from construction until Close; after that, reads, writes and length changes fail.
 */
#include "engine/files/MemoryFile.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/files/MemoryFileData.h"

MemoryFile::MemoryFile(MemoryLabel label, MemoryFileData* contents, FilePermission mode)
    : m_Contents(contents), m_Mode(mode), m_Label(label)
{
    // New contents start with one reference, which becomes this file's own, so only contents
    // passed in need AddRef.
    if (m_Contents != nullptr)
        m_Contents->AddRef();
    else
        m_Contents = NewWithLabel(MultiBlocksMemoryFileData, label, label);
}

MemoryFile::~MemoryFile()
{
    Close();
}

bool MemoryFile::Close()
{
    if (m_Contents != nullptr)
    {
        m_Contents->Release();
        m_Contents = nullptr;
    }
    return true;
}

bool MemoryFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* read)
{
    if (m_Contents == nullptr || m_Mode == kFileWrite || m_Mode == kFileAppend)
        return false;
    *read = 0;
    if (position >= m_Contents->Size())
        return true;
    const uint64_t n = m_Contents->Read(position, size, buffer);
    // Positioned reads move the position too: 20 bytes read at 10 leave it at 30, where the next
    // Read starts.
    m_Position = position + n;
    *read = n;
    return true;
}

bool MemoryFile::Read(uint64_t size, void* buffer, uint64_t* read)
{
    return ReadAt(m_Position, size, buffer, read);
}

bool MemoryFile::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* written)
{
    if (m_Contents == nullptr || m_Mode == kFileRead)
        return false;
    const uint64_t n = m_Contents->Write(position, size, data);
    m_Position = position + n;
    *written = n;
    return true;
}

bool MemoryFile::Write(uint64_t size, const void* data, uint64_t* written)
{
    return WriteAt(m_Position, size, data, written);
}

bool MemoryFile::Seek(int64_t offset, SeekOrigin origin)
{
    const uint64_t size = Size();
    // Unsigned arithmetic: a target before the start wraps past the size and
    // is refused with the other out-of-range targets.
    uint64_t target;
    // The offset counts back from the end: with 100 bytes, 10 gives 90, and -10 gives 110, which
    // is refused.
    if (origin == kSeekEnd)
        target = size - static_cast<uint64_t>(offset);
    else if (origin == kSeekCurrent)
        target = m_Position + static_cast<uint64_t>(offset);
    else
        target = static_cast<uint64_t>(offset);
    if (target > size)
        return false;
    m_Position = target;
    return true;
}

bool MemoryFile::SetLength(uint64_t length)
{
    if (m_Contents == nullptr || m_Mode == kFileRead)
        return false;
    m_Contents->SetSize(length);
    return true;
}

uint64_t MemoryFile::Size()
{
    return m_Contents != nullptr ? m_Contents->Size() : 0;
}

FileEntry MakeMemoryFileEntry(MemoryLabel label, FilePermission mode, void* buffer, uint64_t length, bool takeOwnership)
{
    MemoryFileData* contents = NewWithLabel(SingleBlockMemoryFileData, label, label, buffer, length, takeOwnership);
    MemoryFile* file = NewWithLabel(MemoryFile, label, label, contents, mode);
    // The file has taken its own reference by now, so dropping the creator's leaves the file as
    // the only holder.
    contents->Release();
    return MakeEntryForFile(label, file, true);
}
