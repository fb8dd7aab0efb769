#pragma once
// The handler interface of the virtual file system and the two values every
// file operation goes through: a FileEntry (a path bound to the handler that
// owns it, with the last error) and a FileAccessor (an open file).
//
// Sections: 1. codes and small records  2. FileEntry  3. handler interfaces
//           4. FileAccessor  5. IFile and its adapter
#include <cstddef>
#include <cstdint>
#include <utility>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/memory/MemoryLabel.h"
#include "engine/core/strings/CoreString.h"
#include "engine/core/time/DateTime.h"

// ---------------------------------------------------------------------------
// 1. Codes and small records
enum FileErrorCode : uint32_t
{
    kFileErrorNone = 0,
    kFileErrorNotFound = 1,
    kFileErrorAccessDenied = 9,
    kFileErrorCrossDevice = 10,
    kFileErrorOther = 14,
    kFileErrorNotSupported = 15,
};
// Maps a system error number to the code stored in entries.
FileErrorCode FileErrorFromErrno(int err);

// A read-only view of the first `size` bytes of a file, in memory the system's
// file cache shares (no copy); `release` gives it back. An empty view holds
// nothing.
struct FileView
{
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    void (*release)(const uint8_t* data, uint64_t size) = nullptr;
};
// Gives the view back (nothing for an empty one) and empties it.
void ReleaseFileView(FileView& view);

enum FilePermission : int32_t
{
    kFileRead = 0,
    kFileWrite = 1,     // create or truncate
    kFileReadWrite = 2, // existing file, created when missing
    kFileAppend = 3,
};

enum SeekOrigin : int32_t
{
    kSeekBegin = 1,
    kSeekCurrent = 2,
    kSeekEnd = 3,
};

enum EnumerationFilter : uint32_t
{
    kEnumKeepAll = 0,
    kEnumDropHiddenFiles = 2,
    kEnumDropHiddenDirectories = 4,
    kEnumDropVisibleFiles = 8,
    kEnumDropVisibleDirectories = 16,
    kEnumDropDotCvsBackup = 0x20,
    kEnumDropTmpFiles = 0x40,
};

constexpr size_t kFileEntryPathSize = 1040;

struct DirectoryEntry
{
    char path[kFileEntryPathSize];
    DateTime lastModified;
    bool isDirectory;
    bool isSymbolicLink;
    bool isHidden;
};
// Whether the filter drops an item with this name and kind.
bool EnumerationFilterDrops(uint32_t filter, const char* name, bool isDirectory);

class FileAccessorHandler;
class FileSystemHandler;
class FileAccessor;

// ---------------------------------------------------------------------------
// 2. FileEntry
class FileEntry
{
public:
    FileEntry();
    explicit FileEntry(const char* path);
    FileEntry(const FileEntry& other);
    FileEntry& operator=(const FileEntry& other);
    ~FileEntry();

    // Binds the path (cut to 1039 bytes, backslashes turned into '/') to the
    // handler that owns it.
    void Set(const char* path);
    const char* GetPath() const { return m_Path; }

    bool Exists();
    bool IsDirectory();
    bool IsExistingDirectory();
    bool CreateFile();
    bool CreateDirectory();
    bool SetAttributes(uint32_t mask, uint32_t value);
    bool IsLocked();
    bool Delete(bool recursive);
    uint64_t Size();
    // On success with an accessor given, the accessor takes over the lock's handle.
    bool Lock(int mode, FileAccessor* accessor = nullptr);

    // Raw fields for handlers.
    char m_Path[kFileEntryPathSize];
    FileSystemHandler* m_Handler = nullptr;
    FileAccessorHandler* m_AccessorHandler = nullptr;
    uint64_t m_Reserved = 0;
    void* m_Handle = nullptr;
    uint32_t m_Error = 0;

private:
    void Detach();
};

// ---------------------------------------------------------------------------
// 3. Handler interfaces
class FileAccessorHandler
{
public:
    FileAccessorHandler() = default;
    FileAccessorHandler(const FileAccessorHandler&) = delete;
    FileAccessorHandler& operator=(const FileAccessorHandler&) = delete;
    virtual ~FileAccessorHandler() = default;

    virtual bool Open(FileEntry& entry, FilePermission permission, uint32_t options) = 0;
    virtual bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* read) = 0;
    virtual bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* read) = 0;
    virtual bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* written) = 0;
    virtual bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* written) = 0;
    virtual bool Close(FileEntry& entry) = 0;
    virtual bool Seek(FileEntry& entry, int64_t offset, SeekOrigin origin) = 0;
    virtual uint64_t Position(FileEntry& entry) = 0;
    virtual bool SetLength(FileEntry& entry, uint64_t length) = 0;
    virtual uint64_t Size(FileEntry& entry) = 0;
    // Reads all of [position, position + size) of a file opened for reading
    // only when the bytes are already in memory and the read cannot wait on
    // the device; false otherwise (the buffer's contents are then unspecified
    // and the caller reads the ordinary way). Handlers that cannot tell
    // answer false.
    virtual bool ReadAtIfResident(FileEntry& entry, uint64_t position, uint64_t size, void* buffer) { return false; }
    // Maps the first `size` bytes of a file opened for reading into `view`
    // when all of them are in memory already, so that reading them can
    // neither wait on the device nor need a copy; false otherwise (the view
    // stays empty and the caller reads the ordinary way). Handlers that
    // cannot map answer false.
    virtual bool MapIfResident(FileEntry& entry, uint64_t size, FileView& view) { return false; }
};

class FileSystemHandler : public FileAccessorHandler
{
public:
    virtual bool HandlesPath(const char* path) = 0;
    virtual CoreString ToLocalPath(const char* path) = 0;
    virtual bool IsAbsolutePath(const char* path) = 0;
    virtual void AttachEntry(FileEntry& entry)
    {
        entry.m_Handler = this;
        entry.m_AccessorHandler = this;
    }
    virtual void DetachEntry(FileEntry& entry) {}
    virtual const char* GetName() const = 0;
    virtual bool GetParentDirectory(const char* path, CoreString& out) = 0;
    virtual const char* GetFileName(const char* path) = 0;
    virtual bool IsDirectory(FileEntry& entry) = 0;
    virtual bool IsFlagged(FileEntry& entry) { return false; }
    virtual bool IsSymbolicLink(FileEntry& entry) { return false; }
    virtual bool IsReadOnly(FileEntry& entry)
    {
        entry.m_Error = kFileErrorNotSupported;
        return false;
    }
    virtual DateTime GetLastModified(FileEntry& entry) { return DateTime(); }
    virtual bool IsLocked(FileEntry& entry) { return false; }
    virtual bool ReservedQuery(FileEntry& entry, uint32_t word) { return false; }
    virtual bool SetAttributes(FileEntry& entry, uint32_t mask, uint32_t value) { return true; }
    virtual bool CreateFile(FileEntry& entry) = 0;
    virtual bool CreateDirectory(FileEntry& entry) = 0;
    virtual bool Delete(FileEntry& entry, bool recursive) = 0;
    virtual bool DeleteRecursive(FileEntry& entry)
    {
        Delete(entry, true);
        return true;
    }
    virtual bool ResolveRealPath(const char* path, FileEntry& out) { return false; }
    virtual bool Lock(FileEntry& entry, int mode) { return false; }
    virtual bool SetReadOnly(FileEntry& entry, bool readOnly)
    {
        entry.m_Error = kFileErrorNotSupported;
        return false;
    }
    virtual bool Copy(FileEntry& from, FileEntry& to) { return false; }
    virtual bool Move(FileEntry& from, FileEntry& to)
    {
        from.m_Error = kFileErrorNotSupported;
        return false;
    }
    virtual std::pair<uint64_t, uint64_t> ReservedInfo(FileEntry& entry) { return {0, 0}; }
    virtual bool Probe(const char* path, uint32_t options) { return false; }
    virtual bool Enumerate(FileEntry& entry, dynamic_array<DirectoryEntry>& out, bool recursive, uint32_t userWord,
                           uint32_t filter)
    {
        return false;
    }
    virtual bool Touch(FileEntry& entry) { return false; }
    virtual bool Exists(FileEntry& entry) = 0;
    virtual bool ReservedOperation(FileEntry& entry)
    {
        entry.m_Error = kFileErrorNotSupported;
        return false;
    }
    virtual bool MapsToLocalPaths(const char* path) { return false; }
};

// ---------------------------------------------------------------------------
// 4. FileAccessor
class FileAccessor
{
public:
    FileAccessor() = default;
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;
    virtual ~FileAccessor();

    bool Open(const FileEntry& entry, FilePermission permission, uint32_t options = 0);
    bool Open(const char* path, FilePermission permission, uint32_t options = 0);
    bool Read(uint64_t size, void* buffer, uint64_t* read);
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* read);
    bool ReadAtIfResident(uint64_t position, uint64_t size, void* buffer);
    bool MapIfResident(uint64_t size, FileView& view);
    bool Write(uint64_t size, const void* data, uint64_t* written);
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* written);
    bool Seek(int64_t offset, SeekOrigin origin);
    uint64_t Position();
    uint64_t Size();
    bool Close();
    bool IsOpen() const { return m_Open; }
    FileEntry& GetEntry() { return m_Entry; }

private:
    friend class FileEntry;
    FileEntry m_Entry;
    bool m_Open = false;
};

// ---------------------------------------------------------------------------
// 5. IFile and its adapter
class IFile
{
public:
    virtual ~IFile() = default;
    virtual bool IsValid() = 0;
    virtual bool Close() = 0;
    virtual bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* read) = 0;
    virtual bool Read(uint64_t size, void* buffer, uint64_t* read) = 0;
    virtual bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* written) = 0;
    virtual bool Write(uint64_t size, const void* data, uint64_t* written) = 0;
    virtual bool Seek(int64_t offset, SeekOrigin origin) = 0;
    virtual uint64_t Position() = 0;
    virtual bool SetLength(uint64_t length) = 0;
    virtual uint64_t Size() = 0;
    virtual bool ReservedFlag() { return true; }
};

// Serves one IFile to a FileAccessor without a file-system handler. Closing
// the accessor frees the adapter (and the file when the adapter owns it).
class IFileAdapter : public FileAccessorHandler
{
public:
    IFileAdapter(IFile* file, MemoryLabel label, bool ownsFile) : m_File(file), m_Label(label), m_OwnsFile(ownsFile) {}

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

private:
    IFile* m_File;
    MemoryLabel m_Label;
    bool m_OwnsFile;
};

// An entry with no path and no handler whose accessor handler serves the file
// (the file must have been allocated under `label` when `owns` is set).
FileEntry MakeEntryForFile(MemoryLabel label, IFile* file, bool owns);
