/*
 * Declares the handler that reaches real files, in three layers. The abstract class adds folder
 * queries to the general handler interface, the POSIX class implements both, and the phone class
 * overrides a few folder queries and the attribute call. Folder queries call one another
 * virtually, so replacing the application or library path also moves the folders derived from it.
 * An entry must be opened before its stream calls do anything, while path calls work on a closed
 * one.
 */
#pragma once
// The device's own file system behind the handler interface: every operation
// is a C library call on the entry's path; the open stream is the entry's
// handle. LocalFileSystemiPhone replaces the folder queries with the shell's
// folders where the platform layer provides them.
#include "engine/files/FileSystemHandler.h"

// Adds the queries that only a handler with real folders can answer, so code that needs them can
// hold this type without knowing the platform.
class LocalFileSystemHandler : public FileSystemHandler
{
public:
    virtual CoreString GetApplicationPath() = 0;
    virtual CoreString GetApplicationContentsPath() = 0;
    virtual CoreString GetManagedPath() = 0;
    virtual CoreString GetDataPath() = 0;
    virtual CoreString GetBaseApplicationPath() = 0;
    virtual CoreString GetCachesPath() = 0;
    virtual CoreString GetLibraryPath() = 0;
    virtual CoreString GetUserConfigPath() = 0;
    virtual CoreString GetLastErrorText() = 0;
    virtual uint32_t ReservedValue() { return 0; }
    virtual bool GetAvailableDiskSpace(const char* path, uint64_t* bytes) = 0;
};

class LocalFileSystemPosix : public LocalFileSystemHandler
{
public:
    // The process-wide application path (the player's bundle option sets it on
    // this machine; tests set it directly).
    static void SetApplicationPath(const char* path);

    bool Open(FileEntry& entry, FilePermission permission, uint32_t options) override;
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* read) override;
    bool ReadAtIfResident(FileEntry& entry, uint64_t position, uint64_t size, void* buffer) override;
    bool MapIfResident(FileEntry& entry, uint64_t size, FileView& view) override;
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* read) override;
    bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* written) override;
    bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* written) override;
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, int64_t offset, SeekOrigin origin) override;
    uint64_t Position(FileEntry& entry) override;
    bool SetLength(FileEntry& entry, uint64_t length) override;
    uint64_t Size(FileEntry& entry) override;

    // Accepts any path, so in a chain this member ends the search; handlers meant to choose first
    // must be added after it.
    bool HandlesPath(const char*) override { return true; }
    CoreString ToLocalPath(const char* path) override;
    // Tolerates null, which ToLocalPath relies on when it is given no path.
    bool IsAbsolutePath(const char* path) override { return path != nullptr && path[0] == '/'; }
    const char* GetName() const override { return "Local"; }
    bool GetParentDirectory(const char* path, CoreString& out) override;
    const char* GetFileName(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    bool IsFlagged(FileEntry&) override { return false; }
    bool IsSymbolicLink(FileEntry& entry) override;
    bool IsReadOnly(FileEntry& entry) override;
    DateTime GetLastModified(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    // Reports success without doing anything, so in a chain the members added earlier are not
    // asked.
    bool SetAttributes(FileEntry&, uint32_t, uint32_t) override { return true; }
    bool CreateFile(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    bool ResolveRealPath(const char* path, FileEntry& out) override;
    bool Lock(FileEntry& entry, int mode) override;
    bool SetReadOnly(FileEntry& entry, bool readOnly) override;
    bool Copy(FileEntry& from, FileEntry& to) override;
    bool Move(FileEntry& from, FileEntry& to) override;
    bool Probe(const char* path, uint32_t options) override;
    bool Enumerate(FileEntry& entry, dynamic_array<DirectoryEntry>& out, bool recursive, uint32_t userWord,
                   uint32_t filter) override;
    bool Touch(FileEntry& entry) override;
    bool Exists(FileEntry& entry) override;
    bool MapsToLocalPaths(const char*) override { return true; }

    CoreString GetApplicationPath() override;
    CoreString GetApplicationContentsPath() override;
    CoreString GetManagedPath() override;
    CoreString GetDataPath() override;
    // Goes through the virtual call, so the phone handler returns its bundle path here.
    CoreString GetBaseApplicationPath() override { return GetApplicationPath(); }
    CoreString GetCachesPath() override;
    // There is no separate library folder here. The call may create the config folder, and it
    // returns an empty string when HOME is not set.
    CoreString GetLibraryPath() override { return GetUserConfigPath(); }
    CoreString GetUserConfigPath() override;
    CoreString GetLastErrorText() override { return CoreString(); }
    bool GetAvailableDiskSpace(const char* path, uint64_t* bytes) override;

private:
    // Filled by the first ToLocalPath call that meets a leading ~.
    CoreString m_HomeFolder;
    // Kept apart from the string because an empty home folder is a valid outcome of the lookup and
    // must not cause it to be repeated.
    bool m_HomeFolderKnown = false;
};

// The shell's folders and its backup-exclusion switch. The platform layer
// installs them; without them the phone handler answers like the POSIX one.
struct LocalFileSystemShellHooks
{
    // Each hook is tested for null by itself, so a platform may install only some of them.
    CoreString (*bundlePath)() = nullptr;
    CoreString (*cachesPath)() = nullptr;
    CoreString (*libraryPath)() = nullptr;
    // Called with true to keep the path out of backups and false to let it back in; its result
    // becomes that of SetAttributes. When null, such a request fails.
    bool (*setExcludeFromBackup)(const char* path, bool exclude) = nullptr;
};
// Copies the set for the whole process. Passing a default-constructed set brings back the POSIX
// answers.
void SetLocalFileSystemShellHooks(const LocalFileSystemShellHooks& hooks);

class LocalFileSystemiPhone : public LocalFileSystemPosix
{
public:
    CoreString GetApplicationPath() override;
    // The bundle itself holds the contents, so Data lies directly inside it, where the POSIX
    // version starts from the parent of the application path.
    CoreString GetApplicationContentsPath() override { return GetApplicationPath(); }
    CoreString GetCachesPath() override;
    CoreString GetLibraryPath() override;
    bool SetAttributes(FileEntry& entry, uint32_t mask, uint32_t value) override;
};
