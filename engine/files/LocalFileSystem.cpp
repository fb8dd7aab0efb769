/*
 * Carries out file operations with C stream and POSIX calls. Open stores a FILE pointer in the
 * entry's handle and binds the entry to this handler; reads, writes, seeks and locks use that
 * stream until Close clears it. Queries such as Exists and IsDirectory need only the entry's path.
 * Size and SetLength work on the path too, but flush an open stream first so that the file on disk
 * includes what was written. The application path and the shell hooks are shared by the whole
 * process, and the folder queries build on them through virtual calls.
 */
#include "engine/files/LocalFileSystem.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utime.h>

#include "engine/core/log/Console.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/text/PathText.h"
#include "engine/files/FileHelpers.h"
#include "engine/files/VirtualFileSystem.h"

namespace
{
// One value for all handler instances; setting a null path empties it.
CoreString s_ApplicationPath;
// All hooks start null, which selects the POSIX answers. Installing a set replaces all four
// together.
LocalFileSystemShellHooks s_ShellHooks;

inline FILE* Stream(FileEntry& entry)
{
    return static_cast<FILE*>(entry.m_Handle);
}

// Release function for views made by MapIfResident. It needs the same base and size that were
// mapped; the cast is there because munmap takes a non-const pointer.
void UnmapView(const uint8_t* data, uint64_t size)
{
    munmap(const_cast<uint8_t*>(data), static_cast<size_t>(size));
}
} // namespace

void LocalFileSystemPosix::SetApplicationPath(const char* path)
{
    s_ApplicationPath = path ? path : "";
}
void SetLocalFileSystemShellHooks(const LocalFileSystemShellHooks& hooks)
{
    s_ShellHooks = hooks;
}

// --- open files ------------------------------------------------------------------

bool LocalFileSystemPosix::Open(FileEntry& entry, FilePermission permission, uint32_t)
{
    // The permission's number is the index, so this order must follow the enum's values. A number
    // outside 0 to 3 falls back to reading.
    static const char* const kModes[] = {"rb", "wb", "r+b", "ab"};
    const char* mode = kModes[permission >= 0 && permission <= 3 ? permission : 0];
    errno = 0;
    FILE* f = fopen(entry.m_Path, mode);
    // "r+b" keeps the contents but needs an existing file. "w+b" creates one but would empty a
    // file already there, so it is only the second try.
    if (f == nullptr && permission == kFileReadWrite)
    {
        errno = 0;
        f = fopen(entry.m_Path, "w+b");
    }
    // errno was cleared before fopen, so a zero after a failure means no reason was given. EINVAL
    // then keeps the failure from being recorded as success.
    int err = f ? 0 : (errno ? errno : EINVAL);
    // C leaves the starting position of an append stream to the library; seeking makes Position
    // report the end from the start.
    if (f && permission == kFileAppend)
        fseek(f, 0, SEEK_END);
    // Written after a failure as well: the handle becomes null, which the stream calls below treat
    // as "not open".
    entry.m_Handle = f;
    entry.m_Handler = this;
    entry.m_AccessorHandler = this;
    entry.m_Error = FileErrorFromErrno(err);
    return entry.m_Error == kFileErrorNone;
}

// Reaching the end of the file is not an error here: asking for 4 bytes at position 8 of a 10-byte
// file returns true with *read set to 2. Callers must check the count.
bool LocalFileSystemPosix::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* read)
{
    FILE* f = Stream(entry);
    if (!f)
        return false;
    if (fseeko(f, static_cast<off_t>(position), SEEK_SET) != 0)
    {
        entry.m_Error = FileErrorFromErrno(errno);
        return false;
    }
    size_t n = fread(buffer, 1, size, f);
    if (read)
        *read = n;
    entry.m_Error = ferror(f) ? FileErrorFromErrno(errno ? errno : EIO) : kFileErrorNone;
    // Clears the error and end-of-file flags, so that the next call's ferror test sees only its
    // own result.
    clearerr(f);
    return entry.m_Error == kFileErrorNone;
}

bool LocalFileSystemPosix::ReadAtIfResident(FileEntry& entry, uint64_t position, uint64_t size, void* buffer)
{
#if defined(RWF_NOWAIT)
    // A positioned read that refuses to wait for the device: it leaves the
    // stream's own position and buffer alone, which the positioned stream
    // reads above re-seek past anyway. Streams opened for reading only, so
    // there are no buffered writes it could miss.
    FILE* f = Stream(entry);
    if (!f)
        return false;
    int fd = fileno(f);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    // Short results are continued: if 10000 bytes are wanted and 4096 arrive, the next call asks
    // for 5904 at position + 4096. When a later part fails, the buffer is partly filled and the
    // caller must read the whole range again.
    uint64_t done = 0;
    while (done < size)
    {
        iovec part{out + done, static_cast<size_t>(size - done)};
        ssize_t n = preadv2(fd, &part, 1, static_cast<off_t>(position + done), RWF_NOWAIT);
        // Not resident (EAGAIN), unsupported, an error or the end of the
        // file: the ordinary read decides and reports.
        if (n <= 0)
            return false;
        done += static_cast<uint64_t>(n);
    }
    return true;
#else
    // Without RWF_NOWAIT there is no such read, so the caller always takes the ordinary path.
    return false;
#endif
}

bool LocalFileSystemPosix::MapIfResident(FileEntry& entry, uint64_t size, FileView& view)
{
    FILE* f = Stream(entry);
    // mmap rejects a length of zero, and a size above SIZE_MAX would be cut short by the cast to
    // size_t.
    if (!f || size == 0 || size > static_cast<uint64_t>(SIZE_MAX))
        return false;
    // Only a regular file that holds all the bytes asked for: a mapping past
    // the end of the file has no bytes to show.
    int fd = fileno(f);
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<uint64_t>(info.st_size) < size)
        return false;
    // A stream opened for writing only cannot be mapped for reading: the
    // mapping fails and the caller reads the ordinary way.
    void* base = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (base == MAP_FAILED)
        return false;
    // Every page must be in memory now, else touching the view would wait on
    // the device on the reading thread, where a read handed to the read
    // thread would not.
    const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages: with 4096-byte pages, 10000 bytes give 14095 / 4096 = 3 pages.
    const uint64_t pages = (size + page - 1) / page;
    unsigned char states[1024];
    // mincore writes one byte per page, so a fixed array of 1024 covers the mapping in steps, 4
    // MiB at a time with 4096-byte pages.
    for (uint64_t first = 0; first < pages; first += sizeof(states))
    {
        uint64_t count = pages - first < sizeof(states) ? pages - first : sizeof(states);
        bool resident =
            mincore(static_cast<uint8_t*>(base) + first * page, static_cast<size_t>(count * page), states) == 0;
        // Only the lowest bit of each byte says whether the page is in memory; the other bits are
        // not defined for this use.
        for (uint64_t i = 0; resident && i < count; ++i)
            resident = (states[i] & 1) != 0;
        if (!resident)
        {
            munmap(base, static_cast<size_t>(size));
            return false;
        }
    }
    // The mapping now belongs to the view and lasts until release is called with this data and
    // size. Closing the stream does not end it.
    view.data = static_cast<const uint8_t*>(base);
    view.size = size;
    view.release = &UnmapView;
    return true;
}

// Reads from the current position. Unlike ReadAt, it returns false when no bytes arrive, so the
// end of the file gives false with m_Error at kFileErrorNone, while a device error sets m_Error.
bool LocalFileSystemPosix::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* read)
{
    FILE* f = Stream(entry);
    if (!f)
        return false;
    size_t n = fread(buffer, 1, size, f);
    if (read)
        *read = n;
    if (ferror(f))
    {
        entry.m_Error = FileErrorFromErrno(errno ? errno : EIO);
        clearerr(f);
        return false;
    }
    clearerr(f);
    entry.m_Error = kFileErrorNone;
    return n > 0;
}

// On a stream opened for appending the position has no effect, since C sends each write to the end
// of the file.
bool LocalFileSystemPosix::WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data,
                                   uint64_t* written)
{
    FILE* f = Stream(entry);
    if (!f)
        return false;
    if (fseeko(f, static_cast<off_t>(position), SEEK_SET) != 0)
        return false;
    return Write(entry, size, data, written);
}

// Success means that the stream took the bytes. They may still sit in its buffer, so a full disk
// can show up only in a later flush or in Close.
bool LocalFileSystemPosix::Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* written)
{
    FILE* f = Stream(entry);
    if (!f)
        return false;
    size_t n = fwrite(data, 1, size, f);
    if (written)
        *written = n;
    entry.m_Error = ferror(f) ? FileErrorFromErrno(errno ? errno : EIO) : kFileErrorNone;
    clearerr(f);
    return entry.m_Error == kFileErrorNone;
}

bool LocalFileSystemPosix::Close(FileEntry& entry)
{
    FILE* f = Stream(entry);
    if (!f)
        return true;
    entry.m_Error = kFileErrorNone;
    // Cleared before fclose, because the stream is gone even when fclose reports an error. A
    // second Close then finds null and returns true.
    entry.m_Handle = nullptr;
    if (fclose(f) != 0)
    {
        entry.m_Error = FileErrorFromErrno(errno);
        return false;
    }
    return true;
}

bool LocalFileSystemPosix::Seek(FileEntry& entry, int64_t offset, SeekOrigin origin)
{
    FILE* f = Stream(entry);
    if (!f)
        return false;
    // An origin other than current or end counts from the start of the file.
    int whence = origin == kSeekCurrent ? SEEK_CUR : origin == kSeekEnd ? SEEK_END : SEEK_SET;
    return fseeko(f, static_cast<off_t>(offset), whence) == 0;
}

uint64_t LocalFileSystemPosix::Position(FileEntry& entry)
{
    FILE* f = Stream(entry);
    if (!f)
        return 0;
    off_t p = ftello(f);
    return p < 0 ? 0 : static_cast<uint64_t>(p);
}

bool LocalFileSystemPosix::SetLength(FileEntry& entry, uint64_t length)
{
    // Buffered bytes must reach the file before it is cut; flushed later, they could make it grow
    // again.
    if (FILE* f = Stream(entry))
        fflush(f);
    return truncate(entry.m_Path, static_cast<off_t>(length)) == 0;
}

uint64_t LocalFileSystemPosix::Size(FileEntry& entry)
{
    // stat sees only what has reached the file, so pending writes are flushed first. A path that
    // cannot be read gives 0, the same as an empty file.
    if (FILE* f = Stream(entry))
        fflush(f);
    struct stat st;
    if (stat(entry.m_Path, &st) != 0)
        return 0;
    return static_cast<uint64_t>(st.st_size);
}

// --- paths and queries ---------------------------------------------------------------

CoreString LocalFileSystemPosix::ToLocalPath(const char* path)
{
    // Three cases: an absolute path is returned unchanged, a leading ~ is replaced by the home
    // folder, and the rest is joined to the virtual file system's current directory. A null path
    // fails both tests and is treated as empty.
    if (IsAbsolutePath(path))
        return CoreString(path);
    if (path && path[0] == '~')
    {
        // Looked up once per handler, so a later change of HOME is not seen. The password database
        // is used only when HOME is not set.
        if (!m_HomeFolderKnown)
        {
            const char* home = getenv("HOME");
            if (home == nullptr)
            {
                struct passwd* pw = getpwuid(getuid());
                home = pw ? pw->pw_dir : nullptr;
            }
            m_HomeFolder = home ? home : "";
            m_HomeFolderKnown = true;
        }
        return m_HomeFolder + CoreString(path + 1);
    }
    VirtualFileSystem* vfs = GetVirtualFileSystemIfExists();
    CoreString current = vfs ? vfs->GetCurrentDirectory() : CoreString();
    return JoinPath(current, CoreString(path ? path : ""));
}

// Works on the text alone. "a\b\" becomes "a/b" and gives "a"; "/file" gives an empty parent and
// true; "file" and "/" have no slash left, so they return false and leave out untouched.
bool LocalFileSystemPosix::GetParentDirectory(const char* path, CoreString& out)
{
    CoreString p(path ? path : "");
    for (size_t i = 0; i < p.size(); ++i)
        if (p[i] == '\\')
            p[i] = '/';
    while (!p.empty() && (p.back() == '/' || p.back() == '\\'))
        p.pop_back();
    size_t slash = p.rfind('/');
    if (slash == CoreString::npos)
        return false;
    out = p.substr(0, slash);
    return true;
}

// The result points into the caller's path, so it lives only as long as that does. A backslash
// separates only when there is no forward slash: "a/b\c" gives "b\c".
const char* LocalFileSystemPosix::GetFileName(const char* path)
{
    if (const char* s = strrchr(path, '/'))
        return s + 1;
    if (const char* s = strrchr(path, '\\'))
        return s + 1;
    return path;
}

bool LocalFileSystemPosix::IsDirectory(FileEntry& entry)
{
    struct stat st;
    // stat follows links, so a link to a directory counts as one; IsSymbolicLink uses lstat to see
    // the link itself.
    return stat(entry.m_Path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool LocalFileSystemPosix::IsSymbolicLink(FileEntry& entry)
{
    struct stat st;
    return lstat(entry.m_Path, &st) == 0 && S_ISLNK(st.st_mode);
}

bool LocalFileSystemPosix::IsReadOnly(FileEntry& entry)
{
    struct stat st;
    // Looks only at the owner's write bit. A file writable by its group alone counts as read-only.
    return lstat(entry.m_Path, &st) == 0 && (st.st_mode & 0200) == 0;
}

DateTime LocalFileSystemPosix::GetLastModified(FileEntry& entry)
{
    struct stat st;
    if (stat(entry.m_Path, &st) != 0)
        return DateTime();
    return DateTime::FromUnixTime(st.st_mtime);
}

// A directory is locked as soon as one item in it is, at any depth. A file is tested by trying to
// lock it, and a path that is neither gives false.
bool LocalFileSystemPosix::IsLocked(FileEntry& entry)
{
    if (DirectoryExists(entry.m_Path))
    {
        DIR* dir = opendir(entry.m_Path);
        if (!dir)
            return false;
        bool locked = false;
        while (struct dirent* d = readdir(dir))
        {
            if (strcmp(d->d_name, ".") == 0 || strcmp(d->d_name, "..") == 0)
                continue;
            FileEntry item(JoinPath(CoreString(entry.m_Path), CoreString(d->d_name)).c_str());
            if (item.IsLocked())
            {
                locked = true;
                break;
            }
        }
        closedir(dir);
        return locked;
    }
    if (FileExists(entry.m_Path))
    {
        // Opens a copy of the entry, because Open overwrites the handle and would lose a stream
        // the caller has open.
        FileEntry scratch(entry);
        // A file that cannot be opened for reading is reported as locked.
        if (!Open(scratch, kFileRead, 0))
            return true;
        int fd = fileno(Stream(scratch));
        // flock locks belong to the open stream, not the process, so a lock held through another
        // stream of this same program is noticed too. LOCK_NB makes the test return at once.
        bool failed = flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (!failed)
            flock(fd, LOCK_UN);
        Close(scratch);
        return failed;
    }
    return false;
}

bool LocalFileSystemPosix::CreateFile(FileEntry& entry)
{
    // Opening with "w" would empty an existing file, so an existing path is refused first; in that
    // case m_Error is not changed.
    if (access(entry.m_Path, F_OK) == 0)
        return false;
    FILE* f = fopen(entry.m_Path, "w");
    if (!f)
    {
        entry.m_Error = FileErrorFromErrno(errno);
        return false;
    }
    fclose(f);
    return true;
}

bool LocalFileSystemPosix::CreateDirectory(FileEntry& entry)
{
    // Makes one level only: the parent must exist, and a directory that is already there is a
    // failure.
    if (mkdir(entry.m_Path, 0755) != 0)
    {
        entry.m_Error = FileErrorFromErrno(errno);
        return false;
    }
    return true;
}

bool LocalFileSystemPosix::Delete(FileEntry& entry, bool recursive)
{
    struct stat st;
    // The link test comes first so that a link to a directory is itself unlinked; otherwise the
    // contents of its target would be deleted.
    bool isLink = lstat(entry.m_Path, &st) == 0 && S_ISLNK(st.st_mode);
    if (!isLink && IsDirectory(entry))
    {
        if (recursive)
        {
            dynamic_array<DirectoryEntry> items(kMemTempAlloc);
            // The listing is complete and its directory closed before anything is removed. Only
            // direct children are asked for, as Delete goes down the levels itself.
            Enumerate(entry, items, false, 0, 0);
            for (DirectoryEntry& item : items)
            {
                FileEntry child(item.path);
                // The result is not needed here: a child that stays makes rmdir fail below, and
                // that error is the one reported.
                Delete(child, true);
            }
        }
        if (rmdir(entry.m_Path) != 0)
        {
            entry.m_Error = FileErrorFromErrno(errno);
            return false;
        }
        return true;
    }
    if (unlink(entry.m_Path) != 0)
    {
        entry.m_Error = FileErrorFromErrno(errno);
        return false;
    }
    return true;
}

bool LocalFileSystemPosix::ResolveRealPath(const char* path, FileEntry& out)
{
    // realpath needs room for PATH_MAX bytes. On failure out keeps its old value.
    char buffer[PATH_MAX > 1024 ? PATH_MAX : 1024];
    if (realpath(path, buffer) == nullptr)
        return false;
    out.Set(buffer);
    return true;
}

// Mode 8 unlocks and also closes the stream, mode 2 takes an exclusive lock, and other modes take
// a shared one.
bool LocalFileSystemPosix::Lock(FileEntry& entry, int mode)
{
    if (mode == 8)
    {
        FILE* f = Stream(entry);
        if (!f)
            return false;
        flock(fileno(f), LOCK_UN);
        return Close(entry);
    }
    // Opening for read and write creates a missing file, so locking a path can bring it into
    // being.
    if (!Stream(entry) && !Open(entry, kFileReadWrite, 0))
        return false;
    int op = (mode == 2 ? LOCK_EX : LOCK_SH) | LOCK_NB;
    if (flock(fileno(Stream(entry)), op) == 0)
        return true;
    // A refused lock leaves the entry closed, whether or not this call opened it.
    Close(entry);
    return false;
}

bool LocalFileSystemPosix::SetReadOnly(FileEntry& entry, bool readOnly)
{
    struct stat st;
    if (lstat(entry.m_Path, &st) != 0)
        return false;
    // Clears write access for everyone but gives it back to the owner only: 0666 becomes 0444, and
    // then 0644.
    mode_t m = readOnly ? (st.st_mode & ~0222) : (st.st_mode | 0200);
    return chmod(entry.m_Path, m & 07777) == 0;
}

bool LocalFileSystemPosix::Copy(FileEntry& from, FileEntry& to)
{
    FileAccessor source;
    FileAccessor target;
    if (!source.Open(from, kFileRead) || !target.Open(to, kFileWrite))
        return false;
    uint64_t size = source.Size();
    if (size != 0)
    {
        // 65536 is the largest step: 150000 bytes are copied as 65536, 65536 and 18928. An empty
        // source skips the loop, and opening the target has already made the empty file.
        uint64_t chunk = size < 65536 ? size : 65536;
        char* buffer = static_cast<char*>(ORVEX_MALLOC(kMemTempAlloc, chunk));
        uint64_t total = 0;
        bool ok = true;
        while (total < size)
        {
            uint64_t got = 0;
            // Zero bytes before the expected size means the source became shorter; stopping here
            // also prevents an endless loop.
            if (!source.Read(chunk, buffer, &got) || got == 0)
            {
                ok = false;
                break;
            }
            uint64_t put = 0;
            if (!target.Write(got, buffer, &put) || put != got)
            {
                ok = false;
                break;
            }
            total += put;
        }
        ORVEX_FREE(kMemTempAlloc, buffer);
        if (!ok)
            return false;
    }
    // The close writes out what is still buffered, so its result decides whether the copy
    // succeeded.
    return target.Close();
}

bool LocalFileSystemPosix::Move(FileEntry& from, FileEntry& to)
{
    // Resolves ~ and relative names before renaming. rename replaces an existing target file and
    // fails between different file systems; the error is recorded in from only.
    CoreString a = ToLocalPath(from.m_Path);
    CoreString b = ToLocalPath(to.m_Path);
    int err = rename(a.c_str(), b.c_str()) == 0 ? 0 : errno;
    from.m_Error = FileErrorFromErrno(err);
    return err == 0;
}

bool LocalFileSystemPosix::Probe(const char* path, uint32_t options)
{
    if (options & 1)
        return false;
    FileEntry entry;
    // Copies at most kFileEntryPathSize bytes. For a longer path the last of them is not a
    // terminator, so the next line writes one and the path is cut.
    memcpy(entry.m_Path, path, strnlen(path, kFileEntryPathSize - 1) + 1);
    entry.m_Path[kFileEntryPathSize - 1] = 0;
    return Exists(entry);
}

// Appends to out without clearing it and lists a directory before its contents. When a
// subdirectory cannot be opened, the walk stops with false and the items found so far remain.
bool LocalFileSystemPosix::Enumerate(FileEntry& entry, dynamic_array<DirectoryEntry>& out, bool recursive,
                                     uint32_t userWord, uint32_t filter)
{
    DIR* dir = opendir(entry.m_Path[0] ? entry.m_Path : "/");
    if (!dir)
        return false;
    CoreString prefix(entry.m_Path);
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';
    bool ok = true;
    while (struct dirent* d = readdir(dir))
    {
        if (strcmp(d->d_name, ".") == 0 || strcmp(d->d_name, "..") == 0)
            continue;
        CoreString full = prefix + CoreString(d->d_name);
        DirectoryEntry item{};
        size_t n = full.size() < kFileEntryPathSize - 1 ? full.size() : kFileEntryPathSize - 1;
        memcpy(item.path, full.c_str(), n);
        item.path[n] = 0;
        struct stat st;
        // For a link whose target is gone, stat fails and the item keeps the zeroed fields; the
        // lstat below still marks it as a link.
        if (stat(item.path, &st) == 0)
        {
            item.isDirectory = S_ISDIR(st.st_mode);
            item.lastModified = DateTime::FromUnixTime(st.st_mtime);
        }
        struct stat lst;
        item.isSymbolicLink = lstat(item.path, &lst) == 0 && S_ISLNK(lst.st_mode);
        item.isHidden = d->d_name[0] == '.';
        // Comes before the descent, so a directory that the filter drops hides everything below it
        // as well.
        if (EnumerationFilterDrops(filter, d->d_name, item.isDirectory))
            continue;
        out.push_back(item);
        if (recursive && item.isDirectory)
        {
            FileEntry child(item.path);
            if (!Enumerate(child, out, true, userWord, filter))
            {
                ok = false;
                break;
            }
        }
    }
    closedir(dir);
    return ok;
}

bool LocalFileSystemPosix::Touch(FileEntry& entry)
{
    // A null time means now. A missing file is not created and gives false.
    return utime(entry.m_Path, nullptr) == 0;
}
bool LocalFileSystemPosix::Exists(FileEntry& entry)
{
    // access follows links, so a link without its target does not exist here, though
    // IsSymbolicLink answers true.
    return access(entry.m_Path, F_OK) == 0;
}

// --- folders ----------------------------------------------------------------------------

CoreString LocalFileSystemPosix::GetApplicationPath()
{
    return s_ApplicationPath;
}
CoreString LocalFileSystemPosix::GetApplicationContentsPath()
{
    return ParentDirectory(GetApplicationPath());
}
CoreString LocalFileSystemPosix::GetManagedPath()
{
    return JoinPath(GetDataPath(), CoreString("Managed"));
}
CoreString LocalFileSystemPosix::GetDataPath()
{
    return JoinPath(GetApplicationContentsPath(), CoreString("Data"));
}

CoreString LocalFileSystemPosix::GetCachesPath()
{
    CoreString library = GetLibraryPath();
    // An empty library path means no home folder is known; joining to it would create a Caches
    // folder at an unintended place.
    if (library.empty())
        return library;
    CoreString caches = JoinPath(library, CoreString("Caches"));
    CreateDirectoryAt(caches.c_str());
    return caches;
}

CoreString LocalFileSystemPosix::GetUserConfigPath()
{
    const char* home = getenv("HOME");
    if (home == nullptr || home[0] == 0)
        return CoreString();
    CoreString folder = JoinPath(CoreString(home), CoreString(".config/orvexhub"));
    struct stat st;
    if (stat(folder.c_str(), &st) != 0)
    {
        ConsolePrintf("Creating user config folder: %s\n", folder.c_str());
        CoreString config = JoinPath(CoreString(home), CoreString(".config"));
        // mkdir makes one level at a time, so the outer folder comes first; if it already exists,
        // this call fails without effect. Mode 0700 keeps both private to the user.
        mkdir(config.c_str(), 0700);
        mkdir(folder.c_str(), 0700);
    }
    return folder;
}

// Counts the blocks open to ordinary users, not those reserved for the system, and widens to 64
// bits before multiplying. On failure *bytes is not written.
bool LocalFileSystemPosix::GetAvailableDiskSpace(const char* path, uint64_t* bytes)
{
    struct statvfs s;
    if (statvfs(path, &s) != 0)
    {
        ConsolePrintf("statvfs failed with errno=%d; path was %s\n", errno, path);
        return false;
    }
    *bytes = static_cast<uint64_t>(s.f_bavail) * s.f_frsize;
    return true;
}

// --- the phone's handler ---------------------------------------------------------------

CoreString LocalFileSystemiPhone::GetApplicationPath()
{
    return s_ShellHooks.bundlePath ? s_ShellHooks.bundlePath() : LocalFileSystemPosix::GetApplicationPath();
}
CoreString LocalFileSystemiPhone::GetCachesPath()
{
    // The POSIX fallback calls the virtual GetLibraryPath, so an installed libraryPath hook still
    // decides where Caches goes.
    return s_ShellHooks.cachesPath ? s_ShellHooks.cachesPath() : LocalFileSystemPosix::GetCachesPath();
}
CoreString LocalFileSystemiPhone::GetLibraryPath()
{
    return s_ShellHooks.libraryPath ? s_ShellHooks.libraryPath() : LocalFileSystemPosix::GetLibraryPath();
}

bool LocalFileSystemiPhone::SetAttributes(FileEntry& entry, uint32_t mask, uint32_t value)
{
    const uint32_t kBackupBits = 1 | 8;
    // The hook runs when a backup bit is set in value, or when bit 8 is in mask. Mask 1 with value
    // 1 excludes, mask 8 with value 0 includes again, and mask 1 with value 0 changes nothing and
    // returns true.
    if ((mask & kBackupBits) && ((value & kBackupBits) || (mask & 8)))
    {
        if (!s_ShellHooks.setExcludeFromBackup)
            return false;
        return s_ShellHooks.setExcludeFromBackup(entry.m_Path, (value & kBackupBits) != 0);
    }
    return true;
}
