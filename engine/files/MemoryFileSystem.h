#pragma once
// Files and folders that exist only in memory, behind the ordinary handler
// interface. Paths are keyed without the root text, without leading slashes
// or one trailing slash, and in ASCII lower case, so "mem:/Data/A.bin",
// "Data/A.bin" and "data/a.bin/" name the same node. A folder is a node
// without contents; nodes need no parent nodes.
#include <cstdint>
#include <map>

#include "engine/core/strings/CoreString.h"
#include "engine/core/threads/Mutex.h"
#include "engine/core/time/DateTime.h"
#include "engine/files/FileSystemHandler.h"

class MemoryFileData;

class MemoryFileSystem : public FileSystemHandler
{
public:
    enum NodeState : uint32_t
    {
        kNodeReading = 1,
        kNodeWriting = 2,
        kNodeIdle = 8,
    };

    explicit MemoryFileSystem(const char* root);
    ~MemoryFileSystem() override;

    bool Open(FileEntry& entry, FilePermission permission, uint32_t options) override;
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* read) override;
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* read) override;
    bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* written) override;
    bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* written) override;
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, int64_t offset, SeekOrigin origin) override;
    uint64_t Position(FileEntry& entry) override;
    bool SetLength(FileEntry& entry, uint64_t length) override;
    uint64_t Size(FileEntry& entry) override;

    bool HandlesPath(const char* path) override;
    CoreString ToLocalPath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    const char* GetName() const override { return "Memory"; }
    bool GetParentDirectory(const char* path, CoreString& out) override;
    const char* GetFileName(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    bool IsFlagged(FileEntry& entry) override;
    DateTime GetLastModified(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool SetAttributes(FileEntry& entry, uint32_t mask, uint32_t value) override;
    bool CreateFile(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    bool DeleteRecursive(FileEntry& entry) override { return false; }
    bool Lock(FileEntry& entry, int mode) override;
    bool Copy(FileEntry& from, FileEntry& to) override;
    bool Move(FileEntry& from, FileEntry& to) override;
    bool Enumerate(FileEntry& entry, dynamic_array<DirectoryEntry>& out, bool recursive, uint32_t userWord,
                   uint32_t filter) override;
    bool Touch(FileEntry& entry) override;
    bool Exists(FileEntry& entry) override;

    // The node's open state (idle when there is no node).
    uint32_t GetNodeState(const char* path);
    const CoreString& GetRoot() const { return m_Root; }

private:
    struct Node
    {
        MemoryFileData* contents = nullptr; // null for a folder
        DateTime lastModified;
        uint32_t state = kNodeIdle;
        uint32_t attributes = 0;
        bool copyOnWrite = false;
        CoreString givenPath{kMemFile}; // the creator's spelling when it differs from the key
    };
    typedef std::map<CoreString, Node*> NodeMap;

    // The path without the root text and surrounding slashes, letter case kept.
    CoreString RelativePath(const char* path) const;
    CoreString Key(const char* path) const;
    Node* FindNode(const char* path);
    Node* FindOrCreateNode(const char* path, bool asDirectory);
    void FreeNode(Node* node);
    // Nodes below the folder key, in key order.
    void CollectBelow(const CoreString& key, dynamic_array<NodeMap::iterator>& out);

    NodeMap m_Nodes;
    Mutex m_Mutex;
    CoreString m_Root;
};
