/*
 * Binds paths to file-system handlers and forwards file operations to them. FileEntry::Set asks
 * the virtual file system which handler owns a path, and AttachEntry fills in the entry's handler
 * pointers. FileAccessor keeps its own copy of an entry and passes reads, writes and seeks to that
 * copy's accessor handler. The open handle travels in m_Handle, which copying an entry leaves
 * null, so a handle stays with one holder. IFileAdapter stands in for a file-system handler to
 * serve a single IFile, and deletes itself when closed.
 */
#include <cerrno>
#include <cstring>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/text/StringCompare.h"
#include "engine/files/FileSystemHandler.h"
#include "engine/files/VirtualFileSystem.h"

FileErrorCode FileErrorFromErrno(int err)
{
    switch (err)
    {
    case 0:
        return kFileErrorNone;
    case EPERM:
    case EACCES:
        return kFileErrorAccessDenied;
    case ENOENT:
        return kFileErrorNotFound;
    case EXDEV:
        return kFileErrorCrossDevice;
    default:
        return kFileErrorOther;
    }
}

void ReleaseFileView(FileView& view)
{
    if (view.data != nullptr && view.release != nullptr)
        view.release(view.data, view.size);
    // Emptying the view makes a second release of it do nothing.
    view = FileView();
}

// Each drop bit is tested on its own and the first match drops the item. With filter 6 (2 | 4), a
// directory named .git is hidden and matches bit 4, while a.txt is visible, matches neither bit
// and is kept.
bool EnumerationFilterDrops(uint32_t filter, const char* name, bool isDirectory)
{
    if (filter == 0)
        return false;
    bool hidden = name[0] == '.';
    if (!isDirectory && hidden && (filter & kEnumDropHiddenFiles))
        return true;
    if (isDirectory && hidden && (filter & kEnumDropHiddenDirectories))
        return true;
    if (!isDirectory && !hidden && (filter & kEnumDropVisibleFiles))
        return true;
    if (isDirectory && !hidden && (filter & kEnumDropVisibleDirectories))
        return true;
    // This bit ignores the item's kind: files and directories alike go when the name starts with a
    // dot, is cvs in any letter case, or ends in a tilde.
    if (filter & kEnumDropDotCvsBackup)
    {
        if (hidden || CompareStringsNoCase(name, "cvs") == 0 || EndsWith(name, "~"))
            return true;
    }
    // Only files are matched here, so a directory whose name ends in .tmp is kept.
    if ((filter & kEnumDropTmpFiles) && !isDirectory && EndsWithNoCase(name, ".tmp"))
        return true;
    return false;
}

// --- FileEntry ---------------------------------------------------------------

FileEntry::FileEntry()
{
    m_Path[0] = 0;
}

FileEntry::FileEntry(const char* path)
{
    m_Path[0] = 0;
    Set(path);
}

FileEntry::FileEntry(const FileEntry& other)
{
    m_Path[0] = 0;
    *this = other;
}

FileEntry& FileEntry::operator=(const FileEntry& other)
{
    if (this == &other)
        return *this;
    // The old handler must see the entry before its path and handler pointers are overwritten
    // below.
    Detach();
    memcpy(m_Path, other.m_Path, sizeof(m_Path));
    m_Handler = other.m_Handler;
    m_AccessorHandler = other.m_AccessorHandler;
    m_Reserved = 0;
    // The handle stays with the source entry; a copy starts with no open file and no error.
    m_Handle = nullptr;
    m_Error = 0;
    // Lets the handler set up the copy as it would a fresh entry. An entry from MakeEntryForFile
    // has no m_Handler, so it skips this and keeps the accessor handler copied above.
    if (m_Handler)
        m_Handler->AttachEntry(*this);
    return *this;
}

FileEntry::~FileEntry()
{
    Detach();
}

void FileEntry::Detach()
{
    if (m_Handler)
        m_Handler->DetachEntry(*this);
}

void FileEntry::Set(const char* path)
{
    // Must run first, while m_Handler still names the handler of the old path.
    Detach();
    // A null path counts as empty. For a path of 2000 bytes n is 1039, so the terminator lands in
    // the last element of the 1040-byte array.
    size_t n = path ? strnlen(path, kFileEntryPathSize - 1) : 0;
    memcpy(m_Path, path ? path : "", n);
    m_Path[n] = 0;
    for (size_t i = 0; i < n; ++i)
        if (m_Path[i] == '\\')
            m_Path[i] = '/';
    m_Handle = nullptr;
    m_Error = 0;
    m_Handler = nullptr;
    m_AccessorHandler = nullptr;
    // Without a file system or an owning handler both pointers stay null, and the queries below
    // then answer false or 0.
    VirtualFileSystem* vfs = GetVirtualFileSystemIfExists();
    FileSystemHandler* handler = vfs ? vfs->FindHandler(m_Path) : nullptr;
    if (handler)
        handler->AttachEntry(*this);
}

bool FileEntry::Exists()
{
    return m_Handler && m_Handler->Exists(*this);
}
bool FileEntry::IsDirectory()
{
    return m_Handler && m_Handler->IsDirectory(*this);
}
bool FileEntry::IsExistingDirectory()
{
    return IsDirectory() && Exists();
}
bool FileEntry::CreateFile()
{
    return m_Handler && m_Handler->CreateFile(*this);
}
bool FileEntry::CreateDirectory()
{
    return m_Handler && m_Handler->CreateDirectory(*this);
}
bool FileEntry::SetAttributes(uint32_t mask, uint32_t value)
{
    return m_Handler && m_Handler->SetAttributes(*this, mask, value);
}
bool FileEntry::IsLocked()
{
    return m_Handler && m_Handler->IsLocked(*this);
}
bool FileEntry::Delete(bool recursive)
{
    return m_Handler && m_Handler->Delete(*this, recursive);
}
uint64_t FileEntry::Size()
{
    return m_AccessorHandler ? m_AccessorHandler->Size(*this) : 0;
}

bool FileEntry::Lock(int mode, FileAccessor* accessor)
{
    if (!m_Handler || !m_Handler->Lock(*this, mode))
        return false;
    if (accessor)
    {
        // The copy resets the accessor's handle to null, so the handle has to be passed over after
        // this line. Clearing our own m_Handle afterwards leaves the accessor as its one holder.
        // With no accessor given, the handle stays in this entry.
        accessor->m_Entry = *this;
        accessor->m_Entry.m_Handle = m_Handle;
        accessor->m_Open = m_Handle != nullptr;
        m_Handle = nullptr;
    }
    return true;
}

// --- FileAccessor --------------------------------------------------------------

FileAccessor::~FileAccessor()
{
    // Close clears m_Open, so an accessor closed by hand is not closed again here.
    if (m_Open && m_Entry.m_AccessorHandler)
        m_Entry.m_AccessorHandler->Close(m_Entry);
}

bool FileAccessor::Open(const FileEntry& entry, FilePermission permission, uint32_t options)
{
    m_Entry = entry;
    m_Entry.m_Handle = nullptr;
    // Set before the handler is asked, so IsOpen stays true after a failed open until Close is
    // called.
    m_Open = true;
    if (!m_Entry.m_AccessorHandler)
        return false;
    return m_Entry.m_AccessorHandler->Open(m_Entry, permission, options);
}

bool FileAccessor::Open(const char* path, FilePermission permission, uint32_t options)
{
    // The temporary entry may go away on return, because the accessor works on its own copy.
    FileEntry entry(path);
    return Open(entry, permission, options);
}

bool FileAccessor::Read(uint64_t size, void* buffer, uint64_t* read)
{
    return m_Entry.m_AccessorHandler && m_Entry.m_AccessorHandler->Read(m_Entry, size, buffer, read);
}
bool FileAccessor::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* read)
{
    return m_Entry.m_AccessorHandler && m_Entry.m_AccessorHandler->ReadAt(m_Entry, position, size, buffer, read);
}

bool FileAccessor::ReadAtIfResident(uint64_t position, uint64_t size, void* buffer)
{
    // Tests m_Open here because File::ReadIfResident and File::MapIfResident call in without
    // checking IsOpen.
    return m_Open && m_Entry.m_AccessorHandler &&
           m_Entry.m_AccessorHandler->ReadAtIfResident(m_Entry, position, size, buffer);
}
bool FileAccessor::MapIfResident(uint64_t size, FileView& view)
{
    return m_Open && m_Entry.m_AccessorHandler && m_Entry.m_AccessorHandler->MapIfResident(m_Entry, size, view);
}
bool FileAccessor::Write(uint64_t size, const void* data, uint64_t* written)
{
    return m_Entry.m_AccessorHandler && m_Entry.m_AccessorHandler->Write(m_Entry, size, data, written);
}
bool FileAccessor::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* written)
{
    return m_Entry.m_AccessorHandler && m_Entry.m_AccessorHandler->WriteAt(m_Entry, position, size, data, written);
}
bool FileAccessor::Seek(int64_t offset, SeekOrigin origin)
{
    return m_Entry.m_AccessorHandler && m_Entry.m_AccessorHandler->Seek(m_Entry, offset, origin);
}
uint64_t FileAccessor::Position()
{
    return m_Entry.m_AccessorHandler ? m_Entry.m_AccessorHandler->Position(m_Entry) : 0;
}
uint64_t FileAccessor::Size()
{
    return m_Entry.m_AccessorHandler ? m_Entry.m_AccessorHandler->Size(m_Entry) : 0;
}

bool FileAccessor::Close()
{
    if (!m_Open)
        return true;
    // Cleared before the handler runs, so even a failed close is not tried twice; later calls
    // return true at once.
    m_Open = false;
    if (!m_Entry.m_AccessorHandler)
        return true;
    return m_Entry.m_AccessorHandler->Close(m_Entry);
}

// --- IFileAdapter ----------------------------------------------------------------

bool IFileAdapter::Open(FileEntry& entry, FilePermission, uint32_t)
{
    // Permission and options are ignored; the adapter only publishes the file it was built with.
    // The forwarding methods below use m_File and never look at the entry.
    entry.m_Handle = m_File;
    entry.m_AccessorHandler = this;
    return true;
}
bool IFileAdapter::ReadAt(FileEntry&, uint64_t position, uint64_t size, void* buffer, uint64_t* read)
{
    return m_File->ReadAt(position, size, buffer, read);
}
bool IFileAdapter::Read(FileEntry&, uint64_t size, void* buffer, uint64_t* read)
{
    return m_File->Read(size, buffer, read);
}
bool IFileAdapter::WriteAt(FileEntry&, uint64_t position, uint64_t size, const void* data, uint64_t* written)
{
    return m_File->WriteAt(position, size, data, written);
}
bool IFileAdapter::Write(FileEntry&, uint64_t size, const void* data, uint64_t* written)
{
    return m_File->Write(size, data, written);
}
bool IFileAdapter::Seek(FileEntry&, int64_t offset, SeekOrigin origin)
{
    return m_File->Seek(offset, origin);
}
uint64_t IFileAdapter::Position(FileEntry&)
{
    return m_File->Position();
}
bool IFileAdapter::SetLength(FileEntry&, uint64_t length)
{
    return m_File->SetLength(length);
}
uint64_t IFileAdapter::Size(FileEntry&)
{
    return m_File->Size();
}

bool IFileAdapter::Close(FileEntry& entry)
{
    bool result = true;
    // Copied to a local because the label is still needed to free this object, whose own members
    // end with it.
    MemoryLabel label = m_Label;
    // A file that is not owned is neither closed nor deleted, and stays with whoever supplied it.
    if (m_OwnsFile)
    {
        result = m_File->Close();
        DeleteWithLabel(m_File, label);
    }
    // The adapter is about to vanish, so the entry must not keep pointing at it. FileAccessor
    // calls made after this find a null handler and return false or 0.
    entry.m_Handle = nullptr;
    entry.m_AccessorHandler = nullptr;
    DeleteWithLabel(this, label);
    return result;
}

// The adapter allocated here is freed by its Close, reached through the accessor that opened the
// entry. Copies of the entry share that one adapter, so it serves a single open and close.
FileEntry MakeEntryForFile(MemoryLabel label, IFile* file, bool owns)
{
    FileEntry entry;
    entry.m_AccessorHandler = NewWithLabel(IFileAdapter, label, file, label, owns);
    return entry;
}
