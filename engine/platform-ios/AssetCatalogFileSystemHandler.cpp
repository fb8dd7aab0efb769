/*
 * Serves asset catalog entries through the virtual file system's handler interface. Open looks the
 * asset up by name and hangs a heap record on the entry's m_Handle; the reads, Seek and Position
 * work on that record until Close frees it. Size and Exists also work on an entry that is not
 * open, by looking the asset up again. A single handler is created and mounted by
 * MountAssetCatalogFileSystem and destroyed by its counterpart.
 */
#include "engine/platform-ios/AssetCatalogFileSystemHandler.h"

#include <cstring>
#include <memory>

#include "engine/core/log/Console.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/text/PathText.h"
#include "engine/files/VirtualFileSystem.h"
#include "platform/uikit/DataAsset.h"

namespace
{
// What an open entry carries: the asset (holding its bytes), its length and
// the read position.
struct OpenAsset
{
    // The shared pointer keeps the bytes alive while the entry is open, so reads need no further
    // lookup.
    std::shared_ptr<plat::ui::DataAsset> asset;
    uint64_t length = 0;
    uint64_t position = 0;
};

OpenAsset* Record(FileEntry& entry)
{
    return static_cast<OpenAsset*>(entry.m_Handle);
}

// Sets the error code and returns false in one step, so an operation the catalog cannot offer can
// be told from a plain "no".
bool Refuse(FileEntry& entry)
{
    entry.m_Error = kFileErrorNotSupported;
    return false;
}

// Owned by the mount and unmount functions below; null while nothing is mounted.
AssetCatalogFileSystemHandler* s_Mounted = nullptr;
} // namespace

AssetCatalogFileSystemHandler::AssetCatalogFileSystemHandler(const char* prefix) : m_Prefix(prefix ? prefix : "") {}

AssetCatalogFileSystemHandler::~AssetCatalogFileSystemHandler() = default;

CoreString AssetCatalogFileSystemHandler::AssetName(const char* path) const
{
    if (path == nullptr)
        return CoreString();
    const size_t prefixLength = m_Prefix.size();
    size_t skip = 0;
    while (skip < prefixLength && path[skip] != '\0' && path[skip] == m_Prefix.c_str()[skip])
        ++skip;
    while (path[skip] == '/')
        ++skip;
    return CoreString(path + skip);
}

namespace
{
std::shared_ptr<plat::ui::DataAsset> LookUpAsset(const AssetCatalogFileSystemHandler& handler, const char* path)
{
    // The class has to be checked before use, because the system has data assets only from iOS 9
    // on. Open then fails and Exists answers false.
    if (!plat::ui::DataAsset::ClassAvailable())
    {
        ConsolePrintf("Asset catalog file system is since iOS9 (path: \"%s\")", path ? path : "");
        return nullptr;
    }
    return plat::ui::DataAsset::WithName(handler.AssetName(path).c_str());
}
} // namespace

bool AssetCatalogFileSystemHandler::Open(FileEntry& entry, FilePermission permission, uint32_t)
{
    if (permission != kFileRead)
        return false;
    // The lookup comes before the old record is released: if the asset is not found, an entry that
    // was already open keeps its record and position.
    std::shared_ptr<plat::ui::DataAsset> asset = LookUpAsset(*this, entry.GetPath());
    if (!asset)
        return false;
    // An entry opened again without a Close still holds its former record, which would leak once
    // m_Handle is overwritten.
    if (OpenAsset* previous = Record(entry))
        DeleteWithLabel(previous, kMemFile);
    OpenAsset* record = NewWithLabel(OpenAsset, kMemFile);
    record->asset = std::move(asset);
    record->length = record->asset->data().size();
    entry.m_Handle = record;
    AttachEntry(entry);
    return true;
}

bool AssetCatalogFileSystemHandler::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer,
                                           uint64_t* read)
{
    OpenAsset* record = Record(entry);
    if (record == nullptr)
        return false;
    uint64_t count = 0;
    // Clamps the read to what is left: with length 10, position 8 and size 5 the count is 2.
    // Comparing size with the remainder avoids the sum position + size, which could overflow, and
    // the outer test keeps the subtraction from wrapping.
    if (position < record->length)
        count = size < record->length - position ? size : record->length - position;
    if (count > 0 && (buffer == nullptr || !record->asset->getBytes(buffer, position, count)))
        count = 0;
    // A positioned read moves the read position too, and Read relies on this to advance.
    record->position = position + count;
    if (read)
        *read = count;
    // Reading at the end is a success with a count of 0, so callers must look at *read to notice
    // it.
    return true;
}

bool AssetCatalogFileSystemHandler::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* read)
{
    OpenAsset* record = Record(entry);
    if (record == nullptr)
        return false;
    return ReadAt(entry, record->position, size, buffer, read);
}

bool AssetCatalogFileSystemHandler::WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t*)
{
    return false;
}

bool AssetCatalogFileSystemHandler::Write(FileEntry&, uint64_t, const void*, uint64_t*)
{
    return false;
}

bool AssetCatalogFileSystemHandler::Close(FileEntry& entry)
{
    OpenAsset* record = Record(entry);
    // The handle is cleared before the record is freed, so a second Close finds null and returns
    // false instead of freeing twice.
    entry.m_Handle = nullptr;
    entry.m_Error = kFileErrorNone;
    if (record == nullptr)
        return false;
    DeleteWithLabel(record, kMemFile);
    return true;
}

bool AssetCatalogFileSystemHandler::Seek(FileEntry& entry, int64_t offset, SeekOrigin origin)
{
    OpenAsset* record = Record(entry);
    if (record == nullptr)
        return false;
    // Computed in signed 64 bits: a position before the start is refused too.
    int64_t target;
    const int64_t length = int64_t(record->length);
    switch (origin)
    {
    case kSeekBegin:
        target = offset;
        break;
    case kSeekCurrent:
        target = int64_t(record->position) + offset;
        break;
    case kSeekEnd:
        // The offset counts backwards from the end: length 100 and offset 10 give position 90, and
        // a negative offset lands past the end and is refused.
        target = length - offset;
        break;
    default:
        // An unknown origin rewinds to the start and counts as success.
        record->position = 0;
        return true;
    }
    // A target equal to the length is allowed; the next Read there returns 0 bytes. A refused seek
    // leaves the position as it was.
    if (target < 0 || target > length)
        return false;
    record->position = uint64_t(target);
    return true;
}

uint64_t AssetCatalogFileSystemHandler::Position(FileEntry& entry)
{
    OpenAsset* record = Record(entry);
    return record ? record->position : 0;
}

bool AssetCatalogFileSystemHandler::SetLength(FileEntry&, uint64_t)
{
    return false;
}

uint64_t AssetCatalogFileSystemHandler::Size(FileEntry& entry)
{
    if (OpenAsset* record = Record(entry))
        return record->length;
    // For an entry that is not open the asset is looked up just for its size; an unknown asset
    // gives 0.
    std::shared_ptr<plat::ui::DataAsset> asset = LookUpAsset(*this, entry.GetPath());
    return asset ? asset->data().size() : 0;
}

bool AssetCatalogFileSystemHandler::HandlesPath(const char* path)
{
    // The comparison is case-sensitive and looks at the prefix only, so a match does not mean that
    // the asset exists.
    return path != nullptr && std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

CoreString AssetCatalogFileSystemHandler::ToLocalPath(const char* path)
{
    return JoinPath(m_Prefix, CoreString(path ? path : ""));
}

bool AssetCatalogFileSystemHandler::IsAbsolutePath(const char* path)
{
    return HandlesPath(path);
}

bool AssetCatalogFileSystemHandler::IsFlagged(FileEntry& entry)
{
    return Refuse(entry);
}
bool AssetCatalogFileSystemHandler::IsSymbolicLink(FileEntry& entry)
{
    return Refuse(entry);
}
bool AssetCatalogFileSystemHandler::IsReadOnly(FileEntry& entry)
{
    return Refuse(entry);
}
DateTime AssetCatalogFileSystemHandler::GetLastModified(FileEntry& entry)
{
    // Cannot go through Refuse because of the return type: the error code tells the caller that
    // the default date is not a real one.
    entry.m_Error = kFileErrorNotSupported;
    return DateTime();
}
bool AssetCatalogFileSystemHandler::IsLocked(FileEntry& entry)
{
    return Refuse(entry);
}
bool AssetCatalogFileSystemHandler::CreateFile(FileEntry& entry)
{
    return Refuse(entry);
}
bool AssetCatalogFileSystemHandler::CreateDirectory(FileEntry& entry)
{
    return Refuse(entry);
}
bool AssetCatalogFileSystemHandler::Delete(FileEntry& entry, bool)
{
    return Refuse(entry);
}
bool AssetCatalogFileSystemHandler::ResolveRealPath(const char*, FileEntry& out)
{
    return Refuse(out);
}
bool AssetCatalogFileSystemHandler::Lock(FileEntry& entry, int)
{
    return Refuse(entry);
}
bool AssetCatalogFileSystemHandler::SetReadOnly(FileEntry& entry, bool)
{
    return Refuse(entry);
}
bool AssetCatalogFileSystemHandler::Copy(FileEntry& from, FileEntry&)
{
    // The error goes on the source entry; the destination is left untouched.
    return Refuse(from);
}
bool AssetCatalogFileSystemHandler::Move(FileEntry& from, FileEntry&)
{
    return Refuse(from);
}
bool AssetCatalogFileSystemHandler::Touch(FileEntry& entry)
{
    return Refuse(entry);
}

bool AssetCatalogFileSystemHandler::Exists(FileEntry& entry)
{
    return LookUpAsset(*this, entry.GetPath()) != nullptr;
}

AssetCatalogFileSystemHandler* GetAssetCatalogFileSystemHandler()
{
    return s_Mounted;
}

void MountAssetCatalogFileSystem()
{
    // A second call keeps the handler already mounted.
    if (s_Mounted != nullptr)
        return;
    // The file system has to exist before the handler can be mounted into it.
    CreateVirtualFileSystem();
    s_Mounted = NewWithLabel(AssetCatalogFileSystemHandler, kMemPermanent, "res:");
    GetVirtualFileSystem().Mount(s_Mounted);
}

void UnmountAssetCatalogFileSystem()
{
    if (s_Mounted == nullptr)
        return;
    // Asks for the file system without creating it, as it may already be gone at shut-down.
    // Unmounting comes before the delete so that it is not left with a pointer to a destroyed
    // handler.
    if (VirtualFileSystem* vfs = GetVirtualFileSystemIfExists())
        vfs->Unmount(s_Mounted);
    DeleteWithLabel(s_Mounted, kMemPermanent);
    s_Mounted = nullptr;
}
