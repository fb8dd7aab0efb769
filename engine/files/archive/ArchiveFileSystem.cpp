/*
 * Serves files out of mounted archives and opens them for reading only. MountArchive opens a
 * reader and merges its nodes into m_Nodes, a list sorted by full name, in which a later archive
 * replaces equal names of an earlier one. Lookups turn a path into such a name and find it by
 * binary search, and Open wraps the node in an ArchiveReadFile that the entry holds until Close.
 * Readers are reference counted: this object holds one reference per mounted archive and each open
 * file another, so a file's node pointer stays valid while it is open.
 */
#include "engine/files/archive/ArchiveFileSystem.h"

#include <algorithm>
#include <cstring>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/text/PathText.h"
#include "engine/files/LocalFileSystem.h"
#include "engine/files/VirtualFileSystem.h"
#include "engine/files/archive/ArchiveStorageReader.h"

// Sections: 1. ArchiveReadFile  2. mounting and name lookup  3. handler operations

namespace
{
bool BeginsWith(const char* text, size_t textLength, const CoreString& prefix)
{
    return textLength >= prefix.size() && memcmp(text, prefix.data(), prefix.size()) == 0;
}

// Bytewise order, shorter first on a common prefix.
int CompareNames(const char* a, size_t aLength, const char* b, size_t bLength)
{
    const int c = memcmp(a, b, std::min(aLength, bLength));
    if (c != 0)
        return c;
    return aLength < bLength ? -1 : (aLength > bLength ? 1 : 0);
}
} // namespace

// ---------------------------------------------------------------------------
// 1. ArchiveReadFile
ArchiveReadFile::ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNode* node) : m_Reader(reader), m_Node(node)
{
    // This reference keeps the reader, and with it the node that m_Node points to, alive for as
    // long as the file is open.
    if (m_Reader)
        m_Reader->AddRef();
}

ArchiveReadFile::~ArchiveReadFile()
{
    Close();
}

bool ArchiveReadFile::Close()
{
    // Undoes the constructor's AddRef and the AcquireFile made in ArchiveFileSystem::Open.
    // Clearing m_Reader makes a second call, such as the one from the destructor, do nothing.
    if (m_Reader != nullptr)
    {
        m_Reader->ReleaseFile();
        m_Reader->Release();
        m_Reader = nullptr;
    }
    return true;
}

bool ArchiveReadFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* read)
{
    *read = 0;
    if (m_Reader == nullptr || position > m_Node->size)
        return false;
    // Cuts the read at the end of the node: at position 90 of 100 bytes, a request for 20 gives
    // 10. At position 100 it gives 0, which counts as success.
    const uint64_t n = std::min(size, m_Node->size - position);
    if (n == 0)
    {
        m_Position = position;
        return true;
    }
    const bool ok = m_Reader->Read(m_Node->offset + position, n, buffer, read);
    m_Position = position + (ok ? *read : 0);
    return ok;
}

bool ArchiveReadFile::Read(uint64_t size, void* buffer, uint64_t* read)
{
    return ReadAt(m_Position, size, buffer, read);
}

bool ArchiveReadFile::Seek(int64_t offset, SeekOrigin origin)
{
    // Arithmetic in unsigned: a negative target wraps to a huge value and is
    // refused by the size check like any other out-of-range target.
    uint64_t target;
    // An end offset counts backwards: in a 100-byte file 10 leads to 90, while 0 leads to 100,
    // which the check below refuses.
    if (origin == kSeekEnd)
        target = m_Node->size - static_cast<uint64_t>(offset);
    else if (origin == kSeekCurrent)
        target = m_Position + static_cast<uint64_t>(offset);
    else
        target = static_cast<uint64_t>(offset);
    if (target >= m_Node->size)
        return false;
    m_Position = target;
    return true;
}

uint64_t ArchiveReadFile::Size()
{
    return m_Node->size;
}

// ---------------------------------------------------------------------------
// 2. Mounting and name lookup
ArchiveFileSystem::ArchiveFileSystem(const char* root)
    : m_Root(root ? root : "", kMemFile), m_Readers(kMemFile), m_Nodes(kMemFile)
{
    while (!m_Root.empty() && m_Root[m_Root.size() - 1] == '/')
        m_Root.pop_back();
}

ArchiveFileSystem::~ArchiveFileSystem()
{
    // The nodes point into the readers' own lists, so they go before the references are dropped.
    m_Nodes.clear();
    for (ArchiveStorageReader* reader : m_Readers)
        reader->Release();
}

bool ArchiveFileSystem::MountArchive(const char* archivePath, const char* namePrefix)
{
    // Building the entry from a path looks up its handler, so code that runs under the virtual
    // file system's write lock must use the other overload.
    return MountArchive(FileEntry(archivePath), namePrefix);
}

bool ArchiveFileSystem::MountArchive(const FileEntry& entry, const char* namePrefix)
{
    ArchiveStorageReader* reader = NewWithLabel(ArchiveStorageReader, kMemFile, kMemFile);
    if (reader->Open(entry, 0, true) != 0)
    {
        reader->Release();
        return false;
    }
    reader->SetNamePrefix(namePrefix);
    {
        MutexLockGuard guard(m_Mutex);
        for (ArchiveStorageReader* mounted : m_Readers)
        {
            // Archives are told apart by path text alone; a repeated one gives back both its open
            // file and its reference.
            if (strcmp(mounted->GetArchivePath(), reader->GetArchivePath()) == 0)
            {
                reader->ReleaseFile();
                reader->Release();
                return false;
            }
        }
        // The folder is set before the reader joins m_Readers, because RelativeName and
        // IsAbsolutePath compare paths with the folders of the readers in that list.
        reader->SetFolder(ParentDirectory(CoreString(reader->GetArchivePath())));
        m_Readers.push_back(reader);

        // Old entries first, then the new archive's in directory order; after a
        // stable order by name the last of equal names wins.
        struct Pending
        {
            NamedNode entry;
            size_t sequence;
        };
        dynamic_array<Pending> all(kMemFile);
        all.reserve(m_Nodes.size() + reader->GetNodes().size());
        size_t sequence = 0;
        for (NamedNode& n : m_Nodes)
            all.push_back(Pending{std::move(n), sequence++});
        for (const ArchiveNode& node : reader->GetNodes())
        {
            CoreString name(reader->GetNamePrefix(), kMemFile);
            name.append(node.path.data(), node.path.size());
            all.push_back(Pending{NamedNode{std::move(name), reader, &node}, sequence++});
        }
        std::sort(all.begin(), all.end(),
                  [](const Pending& a, const Pending& b)
                  {
                      const int c = CompareNames(a.entry.name.data(), a.entry.name.size(), b.entry.name.data(),
                                                 b.entry.name.size());
                      // std::sort does not keep the order of equal names, so the sequence number
                      // decides between them.
                      return c != 0 ? c < 0 : a.sequence < b.sequence;
                  });
        m_Nodes.clear();
        m_Nodes.reserve(all.size());
        for (size_t i = 0; i < all.size(); ++i)
        {
            // Of a run of equal names only the last is kept: old "a", "b" and new "b", "c" give
            // "a", the new "b" and "c". The test looks ahead, so it never reads a name already
            // moved out.
            if (i + 1 < all.size() && all[i].entry.name == all[i + 1].entry.name)
                continue;
            m_Nodes.push_back(std::move(all[i].entry));
        }
    }
    reader->ReleaseFile();
    return true;
}

CoreString ArchiveFileSystem::RelativeName(const char* path)
{
    const size_t length = strlen(path);
    const char* rest = path;
    // The root wins over the archive folders, and of those the first mounted match is used. With
    // root "/data", "/data/a/b" becomes "a/b"; a path matching none is taken as already relative.
    if (BeginsWith(path, length, m_Root))
    {
        rest = path + m_Root.size();
    }
    else
    {
        for (ArchiveStorageReader* reader : m_Readers)
        {
            if (BeginsWith(path, length, reader->GetFolder()))
            {
                rest = path + reader->GetFolder().size();
                break;
            }
        }
    }
    if (*rest == '/')
        ++rest;
    return CoreString(rest, kMemFile);
}

intptr_t ArchiveFileSystem::FindNode(const CoreString& name) const
{
    const NamedNode* begin = m_Nodes.begin();
    const NamedNode* end = m_Nodes.end();
    // m_Nodes must be sorted by this same comparison. lower_bound gives the first name not less
    // than the key, which may be a different name, hence the equality test after it.
    const NamedNode* it =
        std::lower_bound(begin, end, name,
                         [](const NamedNode& n, const CoreString& key)
                         { return CompareNames(n.name.data(), n.name.size(), key.data(), key.size()) < 0; });
    if (it == end || !(it->name == name))
        return -1;
    return it - begin;
}

const ArchiveFileSystem::NamedNode* ArchiveFileSystem::FindNodeForPath(const char* path)
{
    // The returned pointer is good only until the next mount rebuilds m_Nodes, so callers hold
    // m_Mutex while they use it.
    const intptr_t i = FindNode(RelativeName(path));
    return i < 0 ? nullptr : &m_Nodes[static_cast<size_t>(i)];
}

// ---------------------------------------------------------------------------
// 3. Handler operations
bool ArchiveFileSystem::Open(FileEntry& entry, FilePermission permission, uint32_t options)
{
    if (permission != kFileRead)
        return false;
    ArchiveReadFile* file;
    {
        MutexLockGuard guard(m_Mutex);
        const NamedNode* found = FindNodeForPath(entry.m_Path);
        if (found == nullptr)
            return false;
        // Created before AcquireFile so that deleting it also undoes the acquire, whether that
        // succeeded or not.
        file = NewWithLabel(ArchiveReadFile, kMemFile, found->reader, found->node);
        if (!found->reader->AcquireFile())
        {
            // The reader counted this user even though the open failed.
            DeleteWithLabel(file, kMemFile);
            entry.m_Error = kFileErrorOther;
            return false;
        }
    }
    if (!file->IsValid())
    {
        DeleteWithLabel(file, kMemFile);
        entry.m_Error = kFileErrorOther;
        return false;
    }
    // The entry now holds the file through m_Handle; reads and seeks use that object without
    // looking up the path again.
    entry.m_Handler = this;
    entry.m_AccessorHandler = this;
    entry.m_Handle = file;
    return true;
}

bool ArchiveFileSystem::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* read)
{
    IFile* file = static_cast<IFile*>(entry.m_Handle);
    return file != nullptr && file->ReadAt(position, size, buffer, read);
}

bool ArchiveFileSystem::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* read)
{
    IFile* file = static_cast<IFile*>(entry.m_Handle);
    return file != nullptr && file->Read(size, buffer, read);
}

bool ArchiveFileSystem::WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* written)
{
    IFile* file = static_cast<IFile*>(entry.m_Handle);
    return file != nullptr && file->WriteAt(position, size, data, written);
}

bool ArchiveFileSystem::Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* written)
{
    IFile* file = static_cast<IFile*>(entry.m_Handle);
    return file != nullptr && file->Write(size, data, written);
}

bool ArchiveFileSystem::Close(FileEntry& entry)
{
    ArchiveReadFile* file = static_cast<ArchiveReadFile*>(entry.m_Handle);
    if (file == nullptr)
        return false;
    // The destructor closes the file and gives up its share of the reader. The cleared handle
    // makes a second Close return false.
    DeleteWithLabel(file, kMemFile);
    entry.m_Handle = nullptr;
    entry.m_Error = kFileErrorNone;
    return true;
}

bool ArchiveFileSystem::Seek(FileEntry& entry, int64_t offset, SeekOrigin origin)
{
    IFile* file = static_cast<IFile*>(entry.m_Handle);
    return file != nullptr && file->Seek(offset, origin);
}

uint64_t ArchiveFileSystem::Position(FileEntry& entry)
{
    IFile* file = static_cast<IFile*>(entry.m_Handle);
    return file != nullptr ? file->Position() : 0;
}

uint64_t ArchiveFileSystem::Size(FileEntry& entry)
{
    // An open file answers without the mutex; otherwise the path is looked up, and a missing name
    // gives 0 just like an empty file.
    if (IFile* file = static_cast<IFile*>(entry.m_Handle))
        return file->Size();
    MutexLockGuard guard(m_Mutex);
    const NamedNode* found = FindNodeForPath(entry.m_Path);
    return found ? found->node->size : 0;
}

CoreString ArchiveFileSystem::ToLocalPath(const char* path)
{
    return JoinPath(m_Root, CoreString(path));
}

bool ArchiveFileSystem::IsAbsolutePath(const char* path)
{
    const size_t length = strlen(path);
    if (BeginsWith(path, length, m_Root))
        return true;
    MutexLockGuard guard(m_Mutex);
    for (ArchiveStorageReader* reader : m_Readers)
    {
        if (BeginsWith(path, length, reader->GetFolder()))
            return true;
    }
    return false;
}

bool ArchiveFileSystem::GetParentDirectory(const char* path, CoreString& out)
{
    // The parent path is written to out even when the result is false, which means that the parent
    // has no node of its own.
    out = ParentDirectory(CoreString(path));
    MutexLockGuard guard(m_Mutex);
    return FindNodeForPath(out.c_str()) != nullptr;
}

bool ArchiveFileSystem::IsDirectory(FileEntry& entry)
{
    MutexLockGuard guard(m_Mutex);
    const NamedNode* found = FindNodeForPath(entry.m_Path);
    return found != nullptr && (found->node->flags & kArchiveNodeDirectory) != 0;
}

bool ArchiveFileSystem::Exists(FileEntry& entry)
{
    MutexLockGuard guard(m_Mutex);
    return FindNodeForPath(entry.m_Path) != nullptr;
}

bool ArchiveFileSystem::Enumerate(FileEntry& entry, dynamic_array<DirectoryEntry>& out, bool recursive,
                                  uint32_t userWord, uint32_t filter)
{
    CoreString name = RelativeName(entry.m_Path);
    // FindNode compares whole names, so "Data/" has to become "Data" to match.
    while (!name.empty() && name[name.size() - 1] == '/')
        name.pop_back();
    // IsAbsolutePath locks m_Mutex itself, so calling it ahead of the guard avoids locking twice
    // from one thread.
    const bool absolute = IsAbsolutePath(entry.m_Path);

    MutexLockGuard guard(m_Mutex);
    size_t i = 0;
    if (!name.empty())
    {
        const intptr_t at = FindNode(name);
        // A folder needs its own node to be listed. One with nothing below it returns true and
        // adds nothing.
        if (at < 0)
            return false;
        i = static_cast<size_t>(at) + 1;
    }
    else if (m_Nodes.empty())
    {
        return false;
    }
    for (; i < m_Nodes.size(); ++i)
    {
        const NamedNode& n = m_Nodes[i];
        if (!BeginsWith(n.name.data(), n.name.size(), name))
            break;
        // Direct children have no '/' after the folder name and its separator.
        const size_t skip = name.empty() ? 0 : name.size() + 1;
        // Siblings may sort between a folder and its contents: "a-b" lies between "a" and "a/c"
        // because '-' is below '/'. They are passed over rather than ending the loop.
        if (!name.empty() && (n.name.size() <= name.size() || n.name[name.size()] != '/'))
            continue;
        // For "Data" skip is 5: "Data/x" has no further slash and stays, while "Data/x/y" is
        // dropped.
        if (!recursive && skip <= n.name.size() && memchr(n.name.data() + skip, '/', n.name.size() - skip) != nullptr)
            continue;
        // An absolute request gives absolute results, built on the folder of the archive that
        // supplied the node, not on m_Root.
        CoreString full = absolute ? JoinNonEmpty(n.reader->GetFolder(), CoreString("/"), n.name) : n.name;
        const char* slash = strrchr(full.c_str(), '/');
        const char* leaf = slash ? slash + 1 : full.c_str();
        const bool isDirectory = (n.node->flags & kArchiveNodeDirectory) != 0;
        if (EnumerationFilterDrops(filter, leaf, isDirectory))
            continue;
        DirectoryEntry item = {};
        const size_t length = std::min(full.size(), kFileEntryPathSize - 1);
        memcpy(item.path, full.data(), length);
        item.path[length] = 0;
        item.isDirectory = isDirectory;
        out.push_back(item);
    }
    return true;
}

namespace
{
FileSystemHandler* CreatePlayerDataArchive(const char* dataFolder, const char* archivePath, bool* mounted)
{
    // Called while the virtual file system holds its handler lock, so the
    // archive file is bound to the local file system directly instead of
    // being looked up.
    ArchiveFileSystem* fs = NewWithLabel(ArchiveFileSystem, kMemFile, dataFolder);
    FileEntry entry;
    const size_t length = strnlen(archivePath, kFileEntryPathSize - 1);
    memcpy(entry.m_Path, archivePath, length);
    entry.m_Path[length] = 0;
    FileSystemHandler* local = GetVirtualFileSystem().GetLocalHandler();
    local->AttachEntry(entry);
    *mounted = fs->MountArchive(entry, nullptr);
    // Ownership passes to the virtual file system, which deletes the archive handler in its
    // destructor.
    return fs;
}
} // namespace

void InstallArchiveFileSystemFactory()
{
    SetPlayerDataArchiveFactory(&CreatePlayerDataArchive);
}
