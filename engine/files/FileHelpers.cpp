/*
 * Answers questions about paths and does whole-file work on top of FileEntry and File. The helpers
 * build a short-lived entry or file per call and keep nothing between calls; path resolving and
 * enumeration ask the virtual file system directly. File wraps one FileAccessor and closes it
 * before opening another path. Failure is reported through the return value, and CreateDirectoryAt
 * also logs it.
 */
#include "engine/files/FileHelpers.h"

#include <cstring>

#include "engine/core/log/LogReport.h"
#include "engine/core/text/FormatString.h"
#include "engine/core/text/PathText.h"
#include "engine/core/threads/Thread.h"
#include "engine/files/VirtualFileSystem.h"

CoreString ResolvePath(const char* path)
{
    VirtualFileSystem* vfs = GetVirtualFileSystemIfExists();
    // With no virtual file system the path comes back unchanged.
    return vfs ? vfs->ToLocalPath(path) : CoreString(path);
}

bool FileExists(const char* path)
{
    FileEntry entry(path);
    return entry.Exists() && !entry.IsDirectory();
}

bool DirectoryExists(const char* path)
{
    FileEntry entry(path);
    return entry.IsExistingDirectory();
}

bool CreateDirectoryAt(const char* path)
{
    FileEntry entry(path);
    if (entry.IsExistingDirectory())
        return true;
    if (entry.CreateDirectory())
        return true;
    VirtualFileSystem* vfs = GetVirtualFileSystemIfExists();
    CoreString current = vfs ? vfs->GetCurrentDirectory() : CoreString();
    CoreString message = FormatString("CreateDirectory '%s' failed: %s (current dir: %s)\n", path,
                                      entry.m_Error == kFileErrorNotFound ? "not found" : "error", current.c_str());
    LogReport(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
    return false;
}

bool CreateDirectoryRecursive(const char* path)
{
    if (path == nullptr || path[0] == 0)
        return false;
    if (DirectoryExists(path))
        return true;
    CoreString parent = ParentDirectory(CoreString(path));
    // Works upwards until an existing parent is found: if only a exists, a/b/c first recurses to
    // make a/b, then makes c. An empty parent, or one equal to the path itself, ends the
    // recursion.
    if (!parent.empty() && !(parent == path) && !DirectoryExists(parent.c_str()))
        if (!CreateDirectoryRecursive(parent.c_str()))
            return false;
    FileEntry entry(path);
    // The second test accepts a directory that something else created in the meantime.
    return entry.CreateDirectory() || entry.IsExistingDirectory();
}

bool EnsureDirectoryExists(const char* path, bool withParents)
{
    if (path == nullptr || path[0] == 0)
        return false;
    if (DirectoryExists(path))
        return true;
    if (withParents)
        return CreateDirectoryRecursive(path);
    FileEntry entry(path);
    return entry.CreateDirectory() || entry.IsExistingDirectory();
}

bool EnsureFileExists(const char* path)
{
    if (path == nullptr || path[0] == 0)
        return false;
    // Has to come before the open below, since kFileWrite truncates and would wipe an existing
    // file.
    if (FileExists(path))
        return true;
    if (DirectoryExists(path))
        return false;
    FileAccessor create;
    if (!create.Open(path, kFileWrite, 0))
        return false;
    create.Close();
    return true;
}

bool PathIsDirectory(const char* path)
{
    return path != nullptr && path[0] != 0 && DirectoryExists(path);
}

uint64_t GetFileLength(const char* path)
{
    FileEntry entry(path);
    return entry.Size();
}

bool SetFileAttributes(const char* path, uint32_t mask, uint32_t value)
{
    FileEntry entry(path);
    return entry.SetAttributes(mask, value);
}

bool DeletePathRecursive(const char* path)
{
    FileEntry entry(path);
    return entry.Delete(true);
}

bool IsPathLocked(const char* path)
{
    FileEntry entry(path);
    return entry.IsLocked();
}

bool ReadFileRange(const char* path, uint64_t position, uint64_t size, void* buffer)
{
    File file;
    if (!file.Open(path, kFileRead))
        return false;
    // A short read is a failure: asking for 100 bytes where 60 remain returns false.
    return file.Read(position, buffer, size) == size;
}

bool ReadTextFile(const char* path, CoreString& out)
{
    File file;
    if (!file.Open(path, kFileRead))
        return false;
    uint64_t length = file.GetLength();
    // Sized first so that data() has room for the whole file. An empty file reads 0 of 0 bytes and
    // counts as success; after a failed read the string keeps its new length.
    out.resize(static_cast<size_t>(length));
    return file.Read(0, out.data(), length) == length;
}

bool EnumerateDirectory(const char* path, dynamic_array<DirectoryEntry>& out, uint32_t flags)
{
    VirtualFileSystem* vfs = GetVirtualFileSystemIfExists();
    // Bit 0 is split off before filtering: flags 3 recurses and passes filter 2, which drops
    // hidden files.
    return vfs && vfs->Enumerate(path, out, (flags & 1) != 0, flags & ~1u);
}

bool File::Open(const char* path, FilePermission permission, uint32_t behaviour)
{
    Close();
    m_Path = path;
    int tries = (behaviour & kRetryOpen) ? 5 : 1;
    for (int i = 0; i < tries; ++i)
    {
        if (m_Accessor.Open(path, permission, 0))
            return true;
        // A failed open leaves the accessor marked open, so it is closed before the next try and
        // before returning false.
        m_Accessor.Close();
        // No wait follows the last try, so five tries sleep four times, 0.8 s in total.
        if (i + 1 < tries)
            ThreadSleep(0.2);
    }
    return false;
}

uint64_t File::Read(uint64_t position, void* buffer, uint64_t size)
{
    uint64_t read = 0;
    if (!m_Accessor.IsOpen() || !m_Accessor.ReadAt(position, size, buffer, &read))
        return 0;
    return read;
}

bool File::ReadIfResident(uint64_t position, void* buffer, uint64_t size)
{
    // Zero bytes always succeed, even with no file open.
    return size == 0 || m_Accessor.ReadAtIfResident(position, size, buffer);
}

bool File::MapIfResident(uint64_t size, FileView& view)
{
    // Unlike ReadIfResident, a zero size is refused, as there would be nothing to map.
    return size != 0 && m_Accessor.MapIfResident(size, view);
}

uint64_t File::ReadNext(void* buffer, uint64_t size)
{
    uint64_t read = 0;
    if (!m_Accessor.IsOpen())
        return 0;
    // The result is ignored on purpose of the count: whatever number of bytes the handler reported
    // is returned, 0 if it set none.
    m_Accessor.Read(size, buffer, &read);
    return read;
}

bool File::Write(const void* data, uint64_t size)
{
    uint64_t written = 0;
    // Writing fewer bytes than asked counts as failure, though those bytes may already be in the
    // file.
    return m_Accessor.IsOpen() && m_Accessor.Write(size, data, &written) && written == size;
}

bool File::Write(uint64_t position, const void* data, uint64_t size)
{
    uint64_t written = 0;
    return m_Accessor.IsOpen() && m_Accessor.WriteAt(position, size, data, &written) && written == size;
}

uint64_t File::GetLength()
{
    return m_Accessor.IsOpen() ? m_Accessor.Size() : 0;
}

bool File::Close()
{
    return m_Accessor.Close();
}
