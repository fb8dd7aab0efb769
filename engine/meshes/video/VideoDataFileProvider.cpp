/*
 * Presents a byte range of a file as if it were a whole file starting at position 0. Init opens
 * the file and fixes the range; the other calls add or subtract m_Offset and clamp to m_Size. Read
 * continues from the file's own position, which Seek sets, while ReadAt is given its position.
 * Without a successful Init there is no open file, and reads answer 0.
 */
#include "engine/meshes/video/VideoDataFileProvider.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/files/FileSystemHandler.h"

#include <algorithm>

VideoDataFileProvider::VideoDataFileProvider() : m_Path(kMemVideo) {}

VideoDataFileProvider::~VideoDataFileProvider()
{
    Close();
}

void VideoDataFileProvider::Close()
{
    if (m_File != nullptr)
    {
        // Also reached when Open failed, to delete the accessor. Clearing the pointer makes a
        // second Close harmless.
        m_File->Close();
        DeleteWithLabel(m_File, kMemVideo);
        m_File = nullptr;
    }
}

bool VideoDataFileProvider::Init(const char* path, uint64_t offset, uint64_t size)
{
    // The previous file goes first, so a failed Init leaves the provider empty instead of on the
    // old video.
    Close();
    m_Size = m_Offset = 0;
    if (path == nullptr || *path == 0)
        return false;
    m_File = NewWithLabel(FileAccessor, kMemVideo);
    if (m_File == nullptr || !m_File->Open(path, kFileRead))
    {
        Close();
        return false;
    }
    const uint64_t fileSize = m_File->Size();
    // A range outside the file would read bytes that are not there.
    if (offset > fileSize || (size != 0 && size > fileSize - offset))
    {
        Close();
        return false;
    }
    // With a 100-byte file and offset 60, size 0 becomes 40. An offset equal to the file size
    // gives an empty range, which still succeeds.
    m_Size = size != 0 ? size : fileSize - offset;
    m_Offset = offset;
    m_Path = path;
    // Moves to the start of the range; otherwise the first Read could return bytes that lie before
    // it.
    Seek(0);
    return true;
}

uint64_t VideoDataFileProvider::Read(uint64_t bytes, void* destination)
{
    const uint64_t position = GetPosition();
    if (m_File == nullptr || position >= m_Size)
        return 0;
    uint64_t got = 0;
    if (!m_File->Read(std::min(bytes, m_Size - position), destination, &got))
        return 0;
    return got;
}

uint64_t VideoDataFileProvider::ReadAt(uint64_t position, void* destination, uint64_t bytes)
{
    if (m_File == nullptr || position >= m_Size)
        return 0;
    uint64_t got = 0;
    if (!m_File->ReadAt(m_Offset + position, std::min(bytes, m_Size - position), destination, &got))
        return 0;
    return got;
}

bool VideoDataFileProvider::Seek(uint64_t position)
{
    if (m_File == nullptr)
        return false;
    // A position past the end lands on the end, where the next Read answers 0.
    return m_File->Seek(static_cast<int64_t>(m_Offset + std::min(position, m_Size)), kSeekBegin);
}

uint64_t VideoDataFileProvider::GetPosition() const
{
    if (m_File == nullptr)
        return 0;
    const uint64_t p = m_File->Position();
    return p > m_Offset ? p - m_Offset : 0;
}
