#pragma once
// Presents the files of one or more mounted archives as read-only files under
// a root folder. Nodes of all archives share one name-ordered table; an
// archive mounted later replaces nodes of the same name.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"
#include "engine/core/threads/Mutex.h"
#include "engine/files/FileSystemHandler.h"

class ArchiveStorageReader;
struct ArchiveNode;

// One file inside an archive: a byte range of the archive's data stream.
class ArchiveReadFile : public IFile
{
public:
    // Takes a reference on the reader.
    ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNode* node);
    ~ArchiveReadFile() override;

    bool IsValid() override { return m_Reader != nullptr; }
    bool Close() override;
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* read) override;
    bool Read(uint64_t size, void* buffer, uint64_t* read) override;
    bool WriteAt(uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(uint64_t, const void*, uint64_t*) override { return false; }
    bool Seek(int64_t offset, SeekOrigin origin) override;
    uint64_t Position() override { return m_Position; }
    bool SetLength(uint64_t) override { return false; }
    uint64_t Size() override;

private:
    ArchiveStorageReader* m_Reader;
    const ArchiveNode* m_Node;
    uint64_t m_Position = 0;
};

class ArchiveFileSystem : public FileSystemHandler
{
public:
    explicit ArchiveFileSystem(const char* root);
    ~ArchiveFileSystem() override;

    // false when the archive cannot be read (the reader says why) or the
    // path is mounted already.
    bool MountArchive(const char* archivePath, const char* namePrefix);
    // The same for an entry already bound to the handler that holds the
    // archive file (used while the virtual file system is being changed and
    // cannot look paths up).
    bool MountArchive(const FileEntry& archive, const char* namePrefix);

    bool Open(FileEntry& entry, FilePermission permission, uint32_t options) override;
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* read) override;
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* read) override;
    bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* written) override;
    bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* written) override;
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, int64_t offset, SeekOrigin origin) override;
    uint64_t Position(FileEntry& entry) override;
    bool SetLength(FileEntry& entry, uint64_t length) override { return false; }
    uint64_t Size(FileEntry& entry) override;

    bool HandlesPath(const char* path) override { return IsAbsolutePath(path); }
    CoreString ToLocalPath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    const char* GetName() const override { return "Archive"; }
    bool GetParentDirectory(const char* path, CoreString& out) override;
    const char* GetFileName(const char* path) override { return path; }
    bool IsDirectory(FileEntry& entry) override;
    bool SetAttributes(FileEntry&, uint32_t, uint32_t) override { return false; }
    bool CreateFile(FileEntry&) override { return false; }
    bool CreateDirectory(FileEntry&) override { return false; }
    bool Delete(FileEntry&, bool) override { return false; }
    bool DeleteRecursive(FileEntry&) override { return false; }
    bool Enumerate(FileEntry& entry, dynamic_array<DirectoryEntry>& out, bool recursive, uint32_t userWord,
                   uint32_t filter) override;
    bool Exists(FileEntry& entry) override;

    const CoreString& GetRoot() const { return m_Root; }

private:
    struct NamedNode
    {
        CoreString name;
        ArchiveStorageReader* reader;
        const ArchiveNode* node;
    };

    CoreString RelativeName(const char* path);
    // Index into m_Nodes or -1; the caller holds the mutex.
    intptr_t FindNode(const CoreString& name) const;
    const NamedNode* FindNodeForPath(const char* path);

    CoreString m_Root;
    dynamic_array<ArchiveStorageReader*> m_Readers;
    dynamic_array<NamedNode> m_Nodes; // ordered by name, bytewise
    Mutex m_Mutex;
};

// Lets the virtual file system create the player data archive's handler.
void InstallArchiveFileSystemFactory();
