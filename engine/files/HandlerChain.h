/*
 * Presents an ordered list of borrowed handlers as one handler. An entry attached to the chain is
 * not yet open; a successful Open is done by a member, which then serves the stream calls itself.
 * The chain therefore has no stream of its own, and its read, write and seek calls just refuse.
 * Path-based calls go on to the members each time.
 */
#pragma once
// A handler made of other handlers, asked from the last added to the first:
// the data archive placed after the local file system answers first, and
// whatever it does not hold (and every write) falls through to the device.
#include "engine/core/containers/dynamic_array.h"
#include "engine/files/FileSystemHandler.h"

class HandlerChain : public FileSystemHandler
{
public:
    HandlerChain() : m_Handlers(kMemFile) {}
    // The order of Add calls is the order of priority, the latest being asked first. The pointer
    // is stored unowned: it must not be null and must outlive the chain.
    void Add(FileSystemHandler* handler) { m_Handlers.push_back(handler); }

    bool Open(FileEntry& entry, FilePermission permission, uint32_t options) override;
    bool ReadAt(FileEntry&, uint64_t, uint64_t, void*, uint64_t*) override { return false; }
    bool Read(FileEntry&, uint64_t, void*, uint64_t*) override { return false; }
    bool WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    // With no stream held by the chain there is nothing to close, so this counts as done.
    bool Close(FileEntry&) override { return true; }
    bool Seek(FileEntry&, int64_t, SeekOrigin) override { return false; }
    uint64_t Position(FileEntry&) override { return 0; }
    bool SetLength(FileEntry&, uint64_t) override { return false; }
    uint64_t Size(FileEntry& entry) override;

    bool HandlesPath(const char* path) override;
    CoreString ToLocalPath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    // Points both handler fields at the chain, so operations on the entry are offered to the
    // members until an Open rebinds it.
    void AttachEntry(FileEntry& entry) override
    {
        entry.m_Handler = this;
        entry.m_AccessorHandler = this;
    }
    const char* GetName() const override { return "Chain"; }
    bool GetParentDirectory(const char* path, CoreString& out) override;
    const char* GetFileName(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    bool IsFlagged(FileEntry& entry) override;
    bool IsSymbolicLink(FileEntry& entry) override;
    DateTime GetLastModified(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool ReservedQuery(FileEntry& entry, uint32_t word) override;
    bool SetAttributes(FileEntry& entry, uint32_t mask, uint32_t value) override;
    bool CreateFile(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    bool DeleteRecursive(FileEntry& entry) override { return Delete(entry, true); }
    bool ResolveRealPath(const char* path, FileEntry& out) override;
    bool Lock(FileEntry& entry, int mode) override;
    bool Copy(FileEntry& from, FileEntry& to) override;
    bool Move(FileEntry& from, FileEntry& to) override;
    std::pair<uint64_t, uint64_t> ReservedInfo(FileEntry& entry) override;
    bool Probe(const char* path, uint32_t options) override;
    bool Enumerate(FileEntry& entry, dynamic_array<DirectoryEntry>& out, bool recursive, uint32_t userWord,
                   uint32_t filter) override;
    bool Touch(FileEntry&) override { return false; }
    bool Exists(FileEntry& entry) override;

private:
    // The member that holds the entry's file (asked from the last), or null.
    FileSystemHandler* FirstExisting(FileEntry& entry);
    // Not owned; the chain never deletes its members. Position is priority, with the highest index
    // asked first.
    dynamic_array<FileSystemHandler*> m_Handlers;
};
