#pragma once
// The one virtual file system: every path is bound to the mounted handler that
// claims it (asked from the last mounted), else to the default handler (the
// local file system, or a chain of the player data archive and the local file
// system once that archive is installed). The handler list and the default
// handler change only under the write side of the lock.
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"
#include "engine/files/FileSystemHandler.h"
#include "engine/files/ReadWriteLock.h"

class LocalFileSystemPosix;
class HandlerChain;

// The archive subsystem installs this: given the data folder and the archive
// path it creates the archive handler (under "File") rooted at the folder and
// mounts the archive into it; `mounted` tells whether the mount worked. The
// handler is returned even when mounting failed so that the chain stays.
typedef FileSystemHandler* (*PlayerDataArchiveFactory)(const char* dataFolder, const char* archivePath, bool* mounted);
void SetPlayerDataArchiveFactory(PlayerDataArchiveFactory factory);

class VirtualFileSystem
{
public:
    VirtualFileSystem();
    ~VirtualFileSystem();
    VirtualFileSystem(const VirtualFileSystem&) = delete;
    VirtualFileSystem& operator=(const VirtualFileSystem&) = delete;

    FileSystemHandler* FindHandler(const char* path);
    bool Mount(FileSystemHandler* handler);
    bool Unmount(FileSystemHandler* handler);
    CoreString ToLocalPath(const char* path);
    bool IsAbsolutePath(const char* path);
    bool Delete(const char* path, bool recursive);
    bool Enumerate(const char* path, dynamic_array<DirectoryEntry>& out, bool recursive, uint32_t filter);
    CoreString SetCurrentDirectory(const char* path);
    CoreString GetCurrentDirectory();
    CoreString GetApplicationContentsPath();
    CoreString GetLastErrorText();
    bool MountPlayerDataArchive(const char* dataFolder, const char* archivePath);

    LocalFileSystemPosix* GetLocalHandler() { return m_LocalHandler; }
    FileSystemHandler* GetDefaultHandler() { return m_DefaultHandler; }
    // The in-memory file system ("mem:/"): owned, created with the virtual file
    // system, and not part of path lookup unless someone mounts it.
    void SetMemoryFileSystem(FileSystemHandler* handler);
    FileSystemHandler* GetMemoryFileSystem() { return m_MemoryFileSystem; }

private:
    FileSystemHandler* m_DefaultHandler;
    LocalFileSystemPosix* m_LocalHandler;
    FileSystemHandler* m_DataArchive = nullptr;
    HandlerChain* m_DataArchiveChain = nullptr;
    FileSystemHandler* m_MemoryFileSystem = nullptr;
    dynamic_array<FileSystemHandler*> m_Mounted;
    ReadWriteLock m_Lock;
};

VirtualFileSystem& GetVirtualFileSystem();
VirtualFileSystem* GetVirtualFileSystemIfExists();
void CreateVirtualFileSystem();
void DestroyVirtualFileSystem();
