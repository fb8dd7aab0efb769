/*
 * Keeps files and folders in memory as one sorted map from path to node, where a node without
 * contents is a folder. Paths are cut to the part below the root and lower-cased into a key, so
 * lookups ignore ASCII case and everything below a folder sits in one run of neighbouring keys.
 * Opening a file creates an object that shares the node's contents by reference, and reads and
 * writes go through the entry's handle straight to that object. The file system's mutex guards the
 * map and the nodes, while the contents guard their own bytes.
 */
#include "engine/files/MemoryFileSystem.h"

#include <algorithm>
#include <cstring>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/text/PathText.h"
#include "engine/files/MemoryFile.h"
#include "engine/files/MemoryFileData.h"

// Sections: 1. keys and nodes  2. open files  3. path queries
//           4. creating, deleting, copying and moving  5. enumeration

namespace
{
// `key` lies below the folder `folder`: every key lies below the root (empty
// key) but the root itself; otherwise the folder's key and a '/' begin it,
// so "dir-2" and "dir.txt" are not below "dir".
bool IsBelow(const CoreString& key, const CoreString& folder)
{
    if (folder.empty())
        return !key.empty();
    return key.size() > folder.size() && key[folder.size()] == '/' &&
           memcmp(key.data(), folder.data(), folder.size()) == 0;
}

MemoryFile* OpenFile(FileEntry& entry)
{
    return static_cast<MemoryFile*>(entry.m_Handle);
}
} // namespace

// ---------------------------------------------------------------------------
// 1. Keys and nodes
MemoryFileSystem::MemoryFileSystem(const char* root) : m_Root(root ? root : "", kMemFile)
{
    // The root is kept without its final slash, since RelativePath skips the slashes that follow
    // it in a path.
    if (!m_Root.empty() && m_Root[m_Root.size() - 1] == '/')
        m_Root.pop_back();
    // The empty key stands for the root folder; without this node, listing the root would fail as
    // a missing path.
    m_Nodes.emplace(CoreString(kMemFile), NewWithLabel(Node, kMemFile));
}

MemoryFileSystem::~MemoryFileSystem()
{
    for (auto& item : m_Nodes)
        FreeNode(item.second);
    m_Nodes.clear();
}

// Drops only the node's own reference on the contents. The map entry still points to the freed
// node until the caller erases it.
void MemoryFileSystem::FreeNode(Node* node)
{
    if (node->contents != nullptr)
        node->contents->Release();
    DeleteWithLabel(node, kMemFile);
}

// Finds the root anywhere in the path and keeps what follows, less leading slashes and one
// trailing slash. A path that does not contain the root is taken as already relative. With the
// root "mem:", both "mem:/Dir/a.txt" and "/Dir/a.txt" give "Dir/a.txt".
CoreString MemoryFileSystem::RelativePath(const char* path) const
{
    const char* rest = path;
    if (!m_Root.empty())
    {
        if (const char* at = strstr(path, m_Root.c_str()))
            rest = at + m_Root.size();
    }
    while (*rest == '/')
        ++rest;
    size_t length = strlen(rest);
    if (length > 0 && rest[length - 1] == '/')
        --length;
    return CoreString(rest, length, kMemFile);
}

// Replaces letters one for one, so a key is exactly as long as its RelativePath. Move relies on
// this when it uses a key's length to cut the original spelling.
CoreString MemoryFileSystem::Key(const char* path) const
{
    CoreString key = RelativePath(path);
    for (size_t i = 0; i < key.size(); ++i)
    {
        const char c = key[i];
        if (c >= 'A' && c <= 'Z')
            key[i] = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

MemoryFileSystem::Node* MemoryFileSystem::FindNode(const char* path)
{
    auto it = m_Nodes.find(Key(path));
    return it == m_Nodes.end() ? nullptr : it->second;
}

// `asDirectory` matters only when the node has to be made; an existing node comes back as it is,
// file or folder. Copy and Move pass true even for files, to get a node without contents to which
// they attach existing ones. Only the named node is made, not its parent folders.
MemoryFileSystem::Node* MemoryFileSystem::FindOrCreateNode(const char* path, bool asDirectory)
{
    CoreString key = Key(path);
    auto it = m_Nodes.find(key);
    if (it != m_Nodes.end())
        return it->second;
    Node* node = NewWithLabel(Node, kMemFile);
    if (!asDirectory)
        node->contents = NewWithLabel(MultiBlocksMemoryFileData, kMemFile, kMemFile);
    CoreString given = RelativePath(path);
    // An empty givenPath tells Move and Enumerate to use the key as the spelling. The comparison
    // has to come before the key is moved into the map.
    if (!(given == key))
        node->givenPath = given;
    m_Nodes.emplace(std::move(key), node);
    return node;
}

void MemoryFileSystem::CollectBelow(const CoreString& key, dynamic_array<NodeMap::iterator>& out)
{
    // Keys below "dir" begin with "dir/"; siblings such as "dir-2" or
    // "dir.txt" sort between "dir" and "dir/" and are stepped over.
    CoreString start(key);
    if (!start.empty())
        start.append("/", 1);
    // For the root, upper_bound steps over the root's own empty key. Stopping at the first key
    // that is not below the folder is right only because the map is sorted.
    auto it = key.empty() ? m_Nodes.upper_bound(start) : m_Nodes.lower_bound(start);
    for (; it != m_Nodes.end() && IsBelow(it->first, key); ++it)
        out.push_back(it);
}

uint32_t MemoryFileSystem::GetNodeState(const char* path)
{
    MutexLockGuard guard(m_Mutex);
    Node* node = FindNode(path);
    return node ? node->state : uint32_t(kNodeIdle);
}

// ---------------------------------------------------------------------------
// 2. Open files
bool MemoryFileSystem::Open(FileEntry& entry, FilePermission permission, uint32_t options)
{
    if (static_cast<uint32_t>(permission) > kFileAppend)
        return false;
    MemoryFile* file = nullptr;
    {
        // The state is checked and set under one lock, so two threads cannot both get the same
        // node for writing.
        MutexLockGuard guard(m_Mutex);
        if (permission == kFileRead)
        {
            Node* node = FindNode(entry.m_Path);
            if (node == nullptr || (node->contents != nullptr && node->state == kNodeWriting))
                return false;
            node->state = kNodeReading;
            file = NewWithLabel(MemoryFile, kMemFile, kMemFile, node->contents, kFileRead);
        }
        else
        {
            Node* node = FindOrCreateNode(entry.m_Path, false);
            if (node->contents == nullptr || node->state == kNodeWriting)
                return false;
            if (node->copyOnWrite)
            {
                // The clone comes with one reference, which becomes the node's. It has to be made
                // before the truncation below, which would otherwise empty the bytes shared with
                // the file copied from.
                MemoryFileData* own = node->contents->Clone();
                node->contents->Release();
                node->contents = own;
                node->copyOnWrite = false;
            }
            node->state = kNodeWriting;
            file = NewWithLabel(MemoryFile, kMemFile, kMemFile, node->contents, permission);
            bool ok = true;
            // Write mode starts from an empty file, and append mode keeps the bytes and starts at
            // their end. The remaining mode keeps the bytes and starts at 0.
            if (permission == kFileWrite)
                ok = file->SetLength(0);
            else if (permission == kFileAppend)
                ok = file->Seek(0, kSeekEnd);
            if (!ok)
                file->Close();
        }
    }
    if (!file->IsValid())
    {
        DeleteWithLabel(file, kMemFile);
        entry.m_Error = kFileErrorOther;
        return false;
    }
    entry.m_Handle = file;
    entry.m_Handler = this;
    entry.m_AccessorHandler = this;
    return true;
}

bool MemoryFileSystem::Close(FileEntry& entry)
{
    if (MemoryFile* file = OpenFile(entry))
    {
        // Deleting the file drops its reference, which has to happen before the count is read
        // below: contents held by just the node and this file go from 2 to 1, and the node becomes
        // idle. With a second reader still open the count stays at 2 and the state is left alone.
        DeleteWithLabel(file, kMemFile);
        entry.m_Handle = nullptr;
        entry.m_Error = kFileErrorNone;
    }
    MutexLockGuard guard(m_Mutex);
    if (Node* node = FindNode(entry.m_Path))
    {
        if (node->contents == nullptr || node->contents->GetRefCount() == 1)
            node->state = kNodeIdle;
    }
    return true;
}

bool MemoryFileSystem::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* read)
{
    MemoryFile* file = OpenFile(entry);
    return file != nullptr && file->ReadAt(position, size, buffer, read);
}

bool MemoryFileSystem::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* read)
{
    MemoryFile* file = OpenFile(entry);
    return file != nullptr && file->Read(size, buffer, read);
}

bool MemoryFileSystem::WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* written)
{
    MemoryFile* file = OpenFile(entry);
    return file != nullptr && file->WriteAt(position, size, data, written);
}

bool MemoryFileSystem::Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* written)
{
    MemoryFile* file = OpenFile(entry);
    return file != nullptr && file->Write(size, data, written);
}

bool MemoryFileSystem::Seek(FileEntry& entry, int64_t offset, SeekOrigin origin)
{
    MemoryFile* file = OpenFile(entry);
    return file != nullptr && file->Seek(offset, origin);
}

uint64_t MemoryFileSystem::Position(FileEntry& entry)
{
    MemoryFile* file = OpenFile(entry);
    return file != nullptr ? file->Position() : 0;
}

bool MemoryFileSystem::SetLength(FileEntry& entry, uint64_t length)
{
    MemoryFile* file = OpenFile(entry);
    return file != nullptr && file->SetLength(length);
}

uint64_t MemoryFileSystem::Size(FileEntry& entry)
{
    if (MemoryFile* file = OpenFile(entry))
        return file->Size();
    MutexLockGuard guard(m_Mutex);
    Node* node = FindNode(entry.m_Path);
    return node != nullptr && node->contents != nullptr ? node->contents->Size() : 0;
}

// ---------------------------------------------------------------------------
// 3. Path queries
bool MemoryFileSystem::HandlesPath(const char* path)
{
    // Accepts the root anywhere in the path, as RelativePath does, whereas IsAbsolutePath wants it
    // at the start. Without a root both answer false.
    return !m_Root.empty() && strstr(path, m_Root.c_str());
}

CoreString MemoryFileSystem::ToLocalPath(const char* path)
{
    return JoinPath(m_Root, CoreString(path, kMemFile));
}

bool MemoryFileSystem::IsAbsolutePath(const char* path)
{
    return !m_Root.empty() && strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

bool MemoryFileSystem::GetParentDirectory(const char* path, CoreString& out)
{
    out = ParentDirectory(CoreString(path, kMemFile));
    MutexLockGuard guard(m_Mutex);
    return FindNode(out.c_str()) != nullptr;
}

const char* MemoryFileSystem::GetFileName(const char* path)
{
    // A backslash counts only when the path has no '/'. The result points into `path`, so it lives
    // no longer than that string.
    if (const char* slash = strrchr(path, '/'))
        return slash + 1;
    if (const char* backslash = strrchr(path, '\\'))
        return backslash + 1;
    return path;
}

bool MemoryFileSystem::IsDirectory(FileEntry& entry)
{
    MutexLockGuard guard(m_Mutex);
    Node* node = FindNode(entry.m_Path);
    return node != nullptr && node->contents == nullptr;
}

bool MemoryFileSystem::IsFlagged(FileEntry& entry)
{
    MutexLockGuard guard(m_Mutex);
    Node* node = FindNode(entry.m_Path);
    return node != nullptr && (node->attributes & 4) != 0;
}

DateTime MemoryFileSystem::GetLastModified(FileEntry& entry)
{
    MutexLockGuard guard(m_Mutex);
    Node* node = FindNode(entry.m_Path);
    return node != nullptr ? node->lastModified : DateTime();
}

bool MemoryFileSystem::IsLocked(FileEntry& entry)
{
    MutexLockGuard guard(m_Mutex);
    Node* node = FindNode(entry.m_Path);
    return node != nullptr && node->contents != nullptr && node->state == kNodeWriting;
}

bool MemoryFileSystem::SetAttributes(FileEntry& entry, uint32_t mask, uint32_t value)
{
    MutexLockGuard guard(m_Mutex);
    Node* node = FindNode(entry.m_Path);
    if (node == nullptr)
        return false;
    // Bits in `mask` are cleared before `value` is added: attributes 5 with mask 1 and value 0
    // become 4.
    node->attributes = (node->attributes & ~mask) | value;
    return true;
}

bool MemoryFileSystem::Lock(FileEntry&, int)
{
    MutexLockGuard guard(m_Mutex);
    return false;
}

bool MemoryFileSystem::Touch(FileEntry&)
{
    MutexLockGuard guard(m_Mutex);
    return false;
}

bool MemoryFileSystem::Exists(FileEntry& entry)
{
    MutexLockGuard guard(m_Mutex);
    return FindNode(entry.m_Path) != nullptr;
}

// ---------------------------------------------------------------------------
// 4. Creating, deleting, copying and moving
bool MemoryFileSystem::CreateFile(FileEntry& entry)
{
    MutexLockGuard guard(m_Mutex);
    if (FindNode(entry.m_Path) != nullptr)
        return false;
    FindOrCreateNode(entry.m_Path, false);
    return true;
}

bool MemoryFileSystem::CreateDirectory(FileEntry& entry)
{
    MutexLockGuard guard(m_Mutex);
    if (FindNode(entry.m_Path) != nullptr)
        return false;
    FindOrCreateNode(entry.m_Path, true);
    return true;
}

bool MemoryFileSystem::Delete(FileEntry& entry, bool recursive)
{
    const CoreString key = Key(entry.m_Path);
    if (key.empty())
        return false;
    MutexLockGuard guard(m_Mutex);
    auto it = m_Nodes.find(key);
    if (it == m_Nodes.end())
        return false;
    if (it->second->contents == nullptr)
    {
        // The children are collected before one is erased. Each erase has to leave the other saved
        // iterators valid, including `it`, which is used after the loop.
        dynamic_array<NodeMap::iterator> below(kMemTempAlloc);
        CollectBelow(key, below);
        if (!below.empty() && !recursive)
            return false;
        // Open files keep their own references and stay usable.
        for (NodeMap::iterator& child : below)
        {
            FreeNode(child->second);
            m_Nodes.erase(child);
        }
    }
    FreeNode(it->second);
    m_Nodes.erase(it);
    return true;
}

bool MemoryFileSystem::Copy(FileEntry& from, FileEntry& to)
{
    MutexLockGuard guard(m_Mutex);
    Node* source = FindNode(from.m_Path);
    if (source == nullptr || source->contents == nullptr || source->state == kNodeWriting)
        return false;
    Node* target = FindOrCreateNode(to.m_Path, true);
    // Going on would mark the file as a copy of itself, and the next writer would clone the bytes
    // for nothing.
    if (target == source)
        return true;
    source->contents->AddRef();
    if (target->contents != nullptr)
        target->contents->Release();
    target->contents = source->contents;
    // The first open of the copy for writing gives it bytes of its own.
    target->copyOnWrite = true;
    return true;
}

bool MemoryFileSystem::Move(FileEntry& from, FileEntry& to)
{
    const CoreString fromKey = Key(from.m_Path);
    if (fromKey.empty())
        return false;
    MutexLockGuard guard(m_Mutex);
    auto source = m_Nodes.find(fromKey);
    if (source == m_Nodes.end())
        return false;
    // A move may replace a file, but not a folder or a file being written. A new name that differs
    // only in case has the same key, so it finds the source itself and is refused.
    if (Node* existing = FindNode(to.m_Path))
    {
        if (existing->contents == nullptr || existing == source->second || existing->state == kNodeWriting)
            return false;
    }
    // A folder cannot move into itself: its children would be moved onto
    // paths below the folder that is being emptied.
    const CoreString toKey = Key(to.m_Path);
    if (IsBelow(toKey, fromKey))
        return false;

    // The list is complete before a node is added, so nodes made at the destination are not picked
    // up and moved again.
    dynamic_array<NodeMap::iterator> moving(kMemTempAlloc);
    moving.push_back(source);
    if (source->second->contents == nullptr)
        CollectBelow(fromKey, moving);
    // These checks come before the first change, so a move refused because of a file being written
    // leaves the whole folder as it was.
    for (NodeMap::iterator& it : moving)
        if (it->second->contents != nullptr && it->second->state == kNodeWriting)
            return false;

    const CoreString toPath = RelativePath(to.m_Path);
    for (NodeMap::iterator& it : moving)
    {
        Node* moved = it->second;
        const CoreString& spelled = moved->givenPath.empty() ? it->first : moved->givenPath;
        CoreString destination(toPath);
        // What follows the source's own path is carried over in its original spelling: moving
        // "Dir" to "New" turns "Dir/Sub/a.txt" into "New/Sub/a.txt", and the source itself gets
        // nothing appended. `spelled` refers to the node or its map key, so it must not be used
        // once they are gone.
        destination.append(spelled.data() + fromKey.size(), spelled.size() - fromKey.size());
        Node* target = FindOrCreateNode(destination.c_str(), true);
        if (target->contents != nullptr)
            target->contents->Release();
        target->contents = moved->contents;
        target->lastModified = moved->lastModified;
        target->attributes = moved->attributes;
        target->copyOnWrite = moved->copyOnWrite;
        // The reference has passed to the target without an AddRef, so the pointer is cleared to
        // keep FreeNode from releasing it.
        moved->contents = nullptr;
        FreeNode(moved);
        m_Nodes.erase(it);
    }
    return true;
}

// ---------------------------------------------------------------------------
// 5. Enumeration
bool MemoryFileSystem::Enumerate(FileEntry& entry, dynamic_array<DirectoryEntry>& out, bool recursive,
                                 uint32_t userWord, uint32_t filter)
{
    const CoreString key = Key(entry.m_Path);
    const bool absolute = IsAbsolutePath(entry.m_Path);
    MutexLockGuard guard(m_Mutex);
    auto folder = m_Nodes.find(key);
    if (folder == m_Nodes.end())
        return false;
    if (folder->second->contents != nullptr)
        return true;
    dynamic_array<NodeMap::iterator> below(kMemTempAlloc);
    CollectBelow(key, below);
    // Covers the folder's key and its slash, so that only the rest of a name is searched for '/'.
    // Below "dir" the search starts at 4: "dir/sub/a.txt" still has a slash and is left out of a
    // non-recursive listing, while "dir/sub" is kept.
    const size_t skip = key.empty() ? 0 : key.size() + 1;
    for (NodeMap::iterator& it : below)
    {
        const CoreString& name = it->first;
        if (!recursive && memchr(name.data() + skip, '/', name.size() - skip) != nullptr)
            continue;
        const Node* node = it->second;
        const CoreString& spelled = node->givenPath.empty() ? name : node->givenPath;
        // Results follow the form of the request: an absolute folder path gives entries with the
        // root in front, a relative one gives paths below the root.
        CoreString full = absolute ? JoinNonEmpty(m_Root, CoreString("/", kMemFile), spelled) : spelled;
        const char* slash = strrchr(full.c_str(), '/');
        const bool isDirectory = node->contents == nullptr;
        if (EnumerationFilterDrops(filter, slash ? slash + 1 : full.c_str(), isDirectory))
            continue;
        DirectoryEntry item = {};
        // A longer path is cut to fit. One byte is left over, and as the entry started zeroed,
        // that byte ends the string.
        const size_t length = std::min(full.size(), kFileEntryPathSize - 1);
        memcpy(item.path, full.data(), length);
        item.lastModified = node->lastModified;
        item.isDirectory = isDirectory;
        out.push_back(item);
    }
    return true;
}
