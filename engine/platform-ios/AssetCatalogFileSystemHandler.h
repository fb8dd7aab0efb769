#pragma once
// Reads the data assets of the application's asset catalog as read-only
// files under a path prefix ("res:"): "res:icons/a" and "res:/icons/a" both
// open the asset "icons/a". Every operation that would change something is
// refused with error code 15.
#include "engine/files/FileSystemHandler.h"

class AssetCatalogFileSystemHandler : public FileSystemHandler
{
public:
    explicit AssetCatalogFileSystemHandler(const char* prefix);
    ~AssetCatalogFileSystemHandler() override;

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
    const char* GetName() const override { return "AssetCatalog"; }
    bool GetParentDirectory(const char* path, CoreString& out) override { return false; }
    const char* GetFileName(const char* path) override { return nullptr; }
    bool IsDirectory(FileEntry& entry) override { return false; }
    bool IsFlagged(FileEntry& entry) override;
    bool IsSymbolicLink(FileEntry& entry) override;
    bool IsReadOnly(FileEntry& entry) override;
    DateTime GetLastModified(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool SetAttributes(FileEntry& entry, uint32_t mask, uint32_t value) override { return false; }
    bool CreateFile(FileEntry& entry) override;
    bool CreateDirectory(FileEntry& entry) override;
    bool Delete(FileEntry& entry, bool recursive) override;
    bool ResolveRealPath(const char* path, FileEntry& out) override;
    bool Lock(FileEntry& entry, int mode) override;
    bool SetReadOnly(FileEntry& entry, bool readOnly) override;
    bool Copy(FileEntry& from, FileEntry& to) override;
    bool Move(FileEntry& from, FileEntry& to) override;
    bool Touch(FileEntry& entry) override;
    bool Exists(FileEntry& entry) override;

    // The asset name of a path: the prefix and any "/" after it removed.
    CoreString AssetName(const char* path) const;

private:
    CoreString m_Prefix;
};

// The handler mounted for "res:" during the player's life; null otherwise.
AssetCatalogFileSystemHandler* GetAssetCatalogFileSystemHandler();
// Creates and mounts it (before the handlers mounted earlier).
void MountAssetCatalogFileSystem();
// Unmounts and destroys it.
void UnmountAssetCatalogFileSystem();
