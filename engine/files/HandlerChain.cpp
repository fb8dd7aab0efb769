/*
 * Answers file questions by asking a list of member handlers, starting with the last one added.
 * Yes-or-no calls stop at the first member that returns true, so false means "ask the next one"
 * whatever its cause. Size, date and kind queries first find the member that holds the file
 * through FirstExisting, then take its answer as final even when it is zero or false. Enumerate
 * differs: it asks every member and merges what they append.
 */
#include "engine/files/HandlerChain.h"

#include <cstring>

// Every "first member that answers true" operation goes through this.
#define CHAIN_ANY(call)                                                                                                \
    for (size_t i = m_Handlers.size(); i-- > 0;)                                                                       \
        if (m_Handlers[i]->call)                                                                                       \
            return true;                                                                                               \
    return false;

// The macro forms the whole body, its last return false included, so nothing placed after it would
// run. An empty chain answers false.
bool HandlerChain::Open(FileEntry& entry, FilePermission permission, uint32_t options)
{
    // The member that opens the file binds the entry to itself, so later
    // open-file operations go straight to it.
    CHAIN_ANY(Open(entry, permission, options))
}
bool HandlerChain::HandlesPath(const char* path)
{
    CHAIN_ANY(HandlesPath(path))
}
bool HandlerChain::IsAbsolutePath(const char* path)
{
    CHAIN_ANY(IsAbsolutePath(path))
}
bool HandlerChain::GetParentDirectory(const char* path, CoreString& out)
{
    CHAIN_ANY(GetParentDirectory(path, out))
}
bool HandlerChain::IsLocked(FileEntry& entry)
{
    CHAIN_ANY(IsLocked(entry))
}
bool HandlerChain::ReservedQuery(FileEntry& entry, uint32_t word)
{
    CHAIN_ANY(ReservedQuery(entry, word))
}
bool HandlerChain::SetAttributes(FileEntry& entry, uint32_t mask, uint32_t value)
{
    CHAIN_ANY(SetAttributes(entry, mask, value))
}
bool HandlerChain::CreateFile(FileEntry& entry)
{
    CHAIN_ANY(CreateFile(entry))
}
bool HandlerChain::CreateDirectory(FileEntry& entry)
{
    CHAIN_ANY(CreateDirectory(entry))
}
// Stops at the first member that reports success. If another member also holds the path, its file
// stays, and Exists still answers true.
bool HandlerChain::Delete(FileEntry& entry, bool recursive)
{
    CHAIN_ANY(Delete(entry, recursive))
}
bool HandlerChain::ResolveRealPath(const char* path, FileEntry& out)
{
    CHAIN_ANY(ResolveRealPath(path, out))
}
bool HandlerChain::Lock(FileEntry& entry, int mode)
{
    CHAIN_ANY(Lock(entry, mode))
}
bool HandlerChain::Copy(FileEntry& from, FileEntry& to)
{
    CHAIN_ANY(Copy(from, to))
}
bool HandlerChain::Move(FileEntry& from, FileEntry& to)
{
    CHAIN_ANY(Move(from, to))
}
bool HandlerChain::Probe(const char* path, uint32_t options)
{
    CHAIN_ANY(Probe(path, options))
}
bool HandlerChain::Exists(FileEntry& entry){CHAIN_ANY(Exists(entry))}

FileSystemHandler* HandlerChain::FirstExisting(FileEntry& entry)
{
    // The index is tested before it is decremented, so the unsigned counter cannot wrap inside the
    // loop: two members give 1, then 0.
    for (size_t i = m_Handlers.size(); i-- > 0;)
        if (m_Handlers[i]->Exists(entry))
            return m_Handlers[i];
    return nullptr;
}

uint64_t HandlerChain::Size(FileEntry& entry)
{
    FileSystemHandler* h = FirstExisting(entry);
    return h ? h->Size(entry) : 0;
}
bool HandlerChain::IsDirectory(FileEntry& entry)
{
    FileSystemHandler* h = FirstExisting(entry);
    return h && h->IsDirectory(entry);
}
bool HandlerChain::IsFlagged(FileEntry& entry)
{
    FileSystemHandler* h = FirstExisting(entry);
    return h && h->IsFlagged(entry);
}
bool HandlerChain::IsSymbolicLink(FileEntry& entry)
{
    FileSystemHandler* h = FirstExisting(entry);
    return h && h->IsSymbolicLink(entry);
}
DateTime HandlerChain::GetLastModified(FileEntry& entry)
{
    FileSystemHandler* h = FirstExisting(entry);
    return h ? h->GetLastModified(entry) : DateTime();
}

CoreString HandlerChain::ToLocalPath(const char* path)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        CoreString local = m_Handlers[i]->ToLocalPath(path);
        // An unchanged path counts as "not translated", so the search goes on.
        if (!(local == path))
            return local;
    }
    return CoreString(path);
}

const char* HandlerChain::GetFileName(const char* path)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
        if (const char* name = m_Handlers[i]->GetFileName(path))
            return name;
    return nullptr;
}

std::pair<uint64_t, uint64_t> HandlerChain::ReservedInfo(FileEntry& entry)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        auto info = m_Handlers[i]->ReservedInfo(entry);
        // Either half being nonzero makes this an answer, so {0, 5} ends the search and {0, 0}
        // does not.
        if (info.first || info.second)
            return info;
    }
    return {0, 0};
}

bool HandlerChain::Enumerate(FileEntry& entry, dynamic_array<DirectoryEntry>& out, bool recursive, uint32_t userWord,
                             uint32_t filter)
{
    bool any = false;
    // The |= calls every member even after one succeeded. A name held by two members can be listed
    // twice, as nothing here removes repeats.
    for (size_t i = m_Handlers.size(); i-- > 0;)
        any |= m_Handlers[i]->Enumerate(entry, out, recursive, userWord, filter);
    return any;
}
