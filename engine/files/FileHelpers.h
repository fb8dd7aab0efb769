#pragma once
// The engine's file utilities; each goes through the virtual file system, so
// archived and mounted files answer like the device's own.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"
#include "engine/files/FileSystemHandler.h"

CoreString ResolvePath(const char* path);
bool FileExists(const char* path);      // exists and is not a directory
bool DirectoryExists(const char* path); // exists and is a directory
// Logs "CreateDirectory '%s' failed: %s (current dir: %s)\n" on failure.
bool CreateDirectoryAt(const char* path);
bool CreateDirectoryRecursive(const char* path);
// True when the path is an existing directory or could be made (its missing
// parents too only with `withParents`).
bool EnsureDirectoryExists(const char* path, bool withParents);
// True when the path names an existing file (not a directory), or when an
// empty file could be made there.
bool EnsureFileExists(const char* path);
// False for an empty path; true when it names an existing directory.
bool PathIsDirectory(const char* path);
uint64_t GetFileLength(const char* path);
bool SetFileAttributes(const char* path, uint32_t mask, uint32_t value);
bool DeletePathRecursive(const char* path);
bool IsPathLocked(const char* path);
// Reads `size` bytes at `position` into `buffer`; false unless all were read.
bool ReadFileRange(const char* path, uint64_t position, uint64_t size, void* buffer);
// The whole file as text; false when it cannot be read.
bool ReadTextFile(const char* path, CoreString& out);
// Items under a folder. Flag bit 0 recurses; the other bits are the
// enumeration filter's drop bits.
bool EnumerateDirectory(const char* path, dynamic_array<DirectoryEntry>& out, uint32_t flags);

// An open file. Behaviour bit 2 retries a failing open 5 times, 0.2 s apart.
class File
{
public:
    static constexpr uint32_t kRetryOpen = 2;
    File() = default;
    ~File() { Close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Open(const char* path, FilePermission permission, uint32_t behaviour = 0);
    bool IsOpen() const { return m_Accessor.IsOpen(); }
    // Bytes read at a position (0 on failure).
    uint64_t Read(uint64_t position, void* buffer, uint64_t size);
    // All `size` bytes at `position` when they can be had from memory without
    // waiting on the device; false otherwise (then read them with Read).
    bool ReadIfResident(uint64_t position, void* buffer, uint64_t size);
    // The first `size` bytes mapped read-only when all of them are in memory
    // (see FileAccessorHandler::MapIfResident); the view outlives the file's
    // closing and is given back with ReleaseFileView.
    bool MapIfResident(uint64_t size, FileView& view);
    // Bytes read at the current position.
    uint64_t ReadNext(void* buffer, uint64_t size);
    bool Write(const void* data, uint64_t size);
    bool Write(uint64_t position, const void* data, uint64_t size);
    uint64_t GetLength();
    bool Close();
    const CoreString& GetPath() const { return m_Path; }

private:
    FileAccessor m_Accessor;
    CoreString m_Path;
};
