/*
 * Binds paths to file handlers and owns the built-in ones: local, in-memory and, once installed,
 * the data archive with its chain. Delete and Enumerate build a FileEntry for the path and pass
 * the call to the handler it is bound to, while the path queries ask the mounted handlers first
 * and fall back to the local one. CreateVirtualFileSystem must run before GetVirtualFileSystem,
 * and the archive factory must be set before MountPlayerDataArchive. Mounted handlers are not
 * deleted here.
 */
#include "engine/files/VirtualFileSystem.h"

#include <cstring>

#include "engine/core/log/Console.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/files/HandlerChain.h"
#include "engine/files/LocalFileSystem.h"
#include "engine/files/MemoryFileSystem.h"

namespace
{
VirtualFileSystem* s_VirtualFileSystem = nullptr;
char s_CurrentDirectory[kFileEntryPathSize] = {};
PlayerDataArchiveFactory s_ArchiveFactory = nullptr;
} // namespace

void SetPlayerDataArchiveFactory(PlayerDataArchiveFactory factory)
{
    s_ArchiveFactory = factory;
}

VirtualFileSystem::VirtualFileSystem() : m_Mounted(kMemFile)
{
    m_LocalHandler = NewWithLabel(LocalFileSystemiPhone, kMemFile);
    m_DefaultHandler = m_LocalHandler;
    m_MemoryFileSystem = NewWithLabel(MemoryFileSystem, kMemFile, "mem:/");
}

VirtualFileSystem::~VirtualFileSystem()
{
    DeleteWithLabel(m_MemoryFileSystem, kMemFile);
    DeleteWithLabel(m_DataArchive, kMemFile);
    DeleteWithLabel(m_LocalHandler, kMemFile);
    DeleteWithLabel(m_DataArchiveChain, kMemFile);
}

void VirtualFileSystem::SetMemoryFileSystem(FileSystemHandler* handler)
{
    // The destructor deletes whatever is stored here, so the new handler passes into this object's
    // ownership.
    DeleteWithLabel(m_MemoryFileSystem, kMemFile);
    m_MemoryFileSystem = handler;
}

FileSystemHandler* VirtualFileSystem::FindHandler(const char* path)
{
    ReadWriteLock::ReadGuard guard(m_Lock);
    // Counting down lets a later mount override an earlier one, and the test before the decrement
    // ends the loop at once when the list is empty.
    for (size_t i = m_Mounted.size(); i-- > 0;)
        if (m_Mounted[i]->HandlesPath(path))
            return m_Mounted[i];
    return m_DefaultHandler;
}

bool VirtualFileSystem::Mount(FileSystemHandler* handler)
{
    if (handler == nullptr)
        return false;
    ReadWriteLock::WriteGuard guard(m_Lock);
    for (FileSystemHandler* h : m_Mounted)
        if (h == handler)
            return false;
    m_Mounted.push_back(handler);
    return true;
}

bool VirtualFileSystem::Unmount(FileSystemHandler* handler)
{
    ReadWriteLock::WriteGuard guard(m_Lock);
    for (size_t i = 0; i < m_Mounted.size(); ++i)
    {
        if (m_Mounted[i] == handler)
        {
            // erase closes the gap without reordering, so the remaining handlers keep their lookup
            // priority.
            m_Mounted.erase(m_Mounted.begin() + i);
            return true;
        }
    }
    return false;
}

CoreString VirtualFileSystem::ToLocalPath(const char* path)
{
    {
        ReadWriteLock::ReadGuard guard(m_Lock);
        for (size_t i = m_Mounted.size(); i-- > 0;)
        {
            // An absolute path comes back unchanged; this test has to precede the next one, or a
            // handler that maps paths would convert it.
            if (m_Mounted[i]->IsAbsolutePath(path))
                return CoreString(path);
            if (m_Mounted[i]->MapsToLocalPaths(path))
                return m_Mounted[i]->ToLocalPath(path);
        }
    }
    return m_LocalHandler->ToLocalPath(path);
}

bool VirtualFileSystem::IsAbsolutePath(const char* path)
{
    {
        ReadWriteLock::ReadGuard guard(m_Lock);
        for (FileSystemHandler* h : m_Mounted)
            if (h->IsAbsolutePath(path))
                return true;
    }
    return m_LocalHandler->IsAbsolutePath(path);
}

bool VirtualFileSystem::Delete(const char* path, bool recursive)
{
    FileEntry entry(path);
    return entry.m_Handler && entry.m_Handler->Delete(entry, recursive);
}

bool VirtualFileSystem::Enumerate(const char* path, dynamic_array<DirectoryEntry>& out, bool recursive, uint32_t filter)
{
    FileEntry entry(path);
    return entry.m_Handler && entry.m_Handler->Enumerate(entry, out, recursive, 0, filter);
}

CoreString VirtualFileSystem::SetCurrentDirectory(const char* path)
{
    CoreString previous(s_CurrentDirectory);
    // A null path clears the directory, and a longer one is cut to kFileEntryPathSize - 1
    // characters to leave room for the terminator.
    size_t n = path ? strnlen(path, kFileEntryPathSize - 1) : 0;
    memcpy(s_CurrentDirectory, path ? path : "", n);
    s_CurrentDirectory[n] = 0;
    return previous;
}

CoreString VirtualFileSystem::GetCurrentDirectory()
{
    return CoreString(s_CurrentDirectory);
}
CoreString VirtualFileSystem::GetApplicationContentsPath()
{
    return m_LocalHandler->GetApplicationContentsPath();
}
CoreString VirtualFileSystem::GetLastErrorText()
{
    return m_LocalHandler->GetLastErrorText();
}

bool VirtualFileSystem::MountPlayerDataArchive(const char* dataFolder, const char* archivePath)
{
    // The entry is bound before the write lock is taken, because a path lookup takes the read side
    // of the same lock and would wait forever for its own thread.
    FileEntry entry(archivePath);
    if (entry.m_Handler == nullptr || !entry.m_Handler->Exists(entry))
    {
        ConsolePrintf("Player data archive not found at `%s`, using local filesystem\n", archivePath);
        return false;
    }
    bool mounted = false;
    {
        ReadWriteLock::WriteGuard guard(m_Lock);
        // A second call finds m_DataArchive set, skips the block and returns false, as does a call
        // without a factory.
        if (m_DataArchive == nullptr && s_ArchiveFactory)
        {
            m_DataArchive = s_ArchiveFactory(dataFolder, archivePath, &mounted);
            if (m_DataArchive)
            {
                // The chain becomes the default handler even when the factory reports a failed
                // mount; the function then still returns false.
                m_DataArchiveChain = NewWithLabel(HandlerChain, kMemFile);
                m_DataArchiveChain->Add(m_LocalHandler);
                m_DataArchiveChain->Add(m_DataArchive);
                m_DefaultHandler = m_DataArchiveChain;
            }
        }
    }
    if (!mounted)
    {
        ConsolePrintf("Failed to install Player data archive: %s!", archivePath);
        return false;
    }
    return true;
}

VirtualFileSystem& GetVirtualFileSystem()
{
    return *s_VirtualFileSystem;
}
VirtualFileSystem* GetVirtualFileSystemIfExists()
{
    return s_VirtualFileSystem;
}

void CreateVirtualFileSystem()
{
    if (s_VirtualFileSystem == nullptr)
        s_VirtualFileSystem = NewWithLabel(VirtualFileSystem, kMemFile);
}

void DestroyVirtualFileSystem()
{
    DeleteWithLabel(s_VirtualFileSystem, kMemFile);
    s_VirtualFileSystem = nullptr;
}
