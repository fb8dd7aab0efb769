// Streams, files, paths, directories, text writers and the console.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "System/IO/File.h"
#include "System/IO/TextWriter.h"
#include "zaltro/exception.h"
#include "zaltro/gc.h"
#include "zaltro/register.h"

namespace System::IO
{
namespace
{
// Turns a managed path into the UTF-8 text the system calls take. A null path is reported under
// `param`, so File::Move can name the right argument. A path holding a NUL is refused because
// c_str() would end there: "a\0b" would reach the system as "a".
std::string PathText(const Ref<String>& path, const char* param = "path")
{
    if (!path.get())
        zaltro::ThrowArgumentNull(param);
    std::string p = path.get()->ToUtf8();
    if (p.empty() || p.find('\0') != std::string::npos)
        zaltro::Throw<ArgumentException>(u"The path is not of a legal form.");
    return p;
}

// Turns an errno value into the managed exception for it. ENOENT means a missing file here, so
// callers that know the folder is what is missing pass ENOTDIR instead. The cases need no break
// because each Throw leaves the function.
[[noreturn]] void ThrowErrno(int err, const std::string& path)
{
    std::u16string p = zaltro::Utf8ToUtf16(path);
    switch (err)
    {
    case ENOENT:
        zaltro::Throw<FileNotFoundException>(u"Could not find file \"" + p + u"\"");
    case ENOTDIR:
        zaltro::Throw<DirectoryNotFoundException>(u"Could not find a part of the path \"" + p + u"\".");
    case EACCES:
    case EPERM:
    case EROFS:
        zaltro::Throw<UnauthorizedAccessException>(u"Access to the path \"" + p + u"\" is denied.");
    default:
        zaltro::Throw<IOException>(zaltro::Utf8ToUtf16(std::strerror(err)) + u" : \"" + p + u"\"");
    }
}

// Tells a missing file from a missing folder, since the system reports ENOENT for both. For
// "a/b/c.txt" it checks "a/b". "c.txt" and "/c.txt" are answered without a lookup, as the current
// folder or the root holds them.
bool ParentExists(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return true;
    struct stat st;
    return ::stat(path.substr(0, slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Registered threads receive the collector's signals: retry interrupted calls.
template <class F> auto Retry(F f)
{
    // `f` must report failure as a negative result with the reason in errno, as system calls do.
    // Errors other than EINTR come back to the caller with errno untouched.
    decltype(f()) r;
    do
        r = f();
    while (r < 0 && errno == EINTR);
    return r;
}

// Puts what was written to `fd` on the disk. A descriptor that cannot be
// synced (a pipe, a file system without the call) has nothing to make durable.
void SyncToDisk(int fd, const std::string& path)
{
    if (Retry([&] { return ::fsync(fd); }) != 0 && errno != EINVAL && errno != EROFS)
        ThrowErrno(errno, path);
}

// A move is on the disk once the folder that holds the new name is: without
// this a power cut can undo a move that has returned, and a caller that
// deletes its fallback copy next (the save's backup) could lose both.
void SyncFolderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    // A bare name lives in the current folder and "/x" in the root. Without the two special cases
    // the folder text would be wrong or empty.
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd = Retry([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0)
        ThrowErrno(errno, folder);
    // The error is kept before close(), which may set errno itself, and the throw waits until the
    // descriptor has been closed.
    int err = Retry([&] { return ::fsync(fd); }) != 0 ? errno : 0;
    ::close(fd);
    if (err != 0 && err != EINVAL && err != EROFS)
        ThrowErrno(err, folder);
}

[[noreturn]] void ThrowClosed()
{
    zaltro::Throw<ObjectDisposedException>(u"Cannot access a closed Stream.");
}
[[noreturn]] void ThrowNotSupported(const char16_t* what)
{
    zaltro::Throw<NotSupportedException>(what);
}
} // namespace

// ---- Stream --------------------------------------------------------------------
void Stream::CheckRange(const Ref<Bytes>& buffer, int32_t offset, int32_t count)
{
    if (!buffer.get())
        zaltro::ThrowArgumentNull("buffer");
    if (offset < 0 || count < 0)
        zaltro::Throw<ArgumentOutOfRangeException>(u"Non-negative number required.");
    // Written as a subtraction because offset + count could overflow 32 bits. With length 10,
    // offset 8 and count 3, 2 < 3 throws. An offset equal to the length passes only with a count
    // of 0.
    if (buffer.get()->get_Length() - offset < count)
        zaltro::Throw<ArgumentException>(u"Offset and length were out of bounds for the array or count is greater "
                                         u"than the number of elements from index to the end of the source "
                                         u"collection.");
}
int32_t Stream::ReadByte()
{
    auto one = Bytes::New(1);
    // The result is an int so that -1, for the end of the stream, stays distinct from the byte
    // values 0 to 255.
    return Read(one, 0, 1) == 1 ? one->Data()[0] : -1;
}
void Stream::WriteByte(uint8_t value)
{
    auto one = Bytes::New(1);
    one->Data()[0] = value;
    Write(one, 0, 1);
}
// Pieces of at most 64 kB: a whole save or cache copied into the collected
// heap would only add to the collector's work.
constexpr int32_t kNativePiece = 64 * 1024;
// Reads into native memory by way of a managed array and Read. One call delivers at most one
// piece, so a caller that needs all of `count` must loop until it has it or gets 0.
int32_t Stream::ReadInto(uint8_t* destination, int32_t count)
{
    if (count <= 0)
        return 0;
    auto buffer = Bytes::New(std::min(count, kNativePiece));
    int32_t n = Read(buffer, 0, buffer->get_Length());
    if (n > 0)
        std::memcpy(destination, buffer->Data(), static_cast<size_t>(n));
    return n;
}
void Stream::WriteFrom(const uint8_t* source, size_t count)
{
    if (count == 0)
        return;
    auto buffer = Bytes::New(static_cast<int64_t>(std::min(count, size_t(kNativePiece))));
    // One array serves all the pieces: 150,000 bytes go out as 65,536, 65,536 and 18,928. An
    // implementation of Write must therefore be done with the array's contents when it returns,
    // because the next piece overwrites them.
    for (size_t at = 0; at < count; at += kNativePiece)
    {
        const size_t n = std::min(size_t(kNativePiece), count - at);
        std::memcpy(buffer->Data(), source + at, n);
        Write(buffer, 0, static_cast<int32_t>(n));
    }
}

// ---- MemoryStream --------------------------------------------------------------
void MemoryStream::ctor()
{
    _expandable = true;
    _writable = true;
}
void MemoryStream::ctor(Ref<Bytes> buffer)
{
    ctor(buffer, true);
}
// Works directly on the caller's array instead of a copy, and its whole length counts as content
// from the start. It does not turn on _expandable, which EnsureCapacity requires before it
// replaces the array.
void MemoryStream::ctor(Ref<Bytes> buffer, bool writable)
{
    if (!buffer.get())
        zaltro::ThrowArgumentNull("buffer");
    _buffer = buffer;
    _length = buffer.get()->get_Length();
    _writable = writable;
}
void MemoryStream::CheckOpen()
{
    if (_closed)
        ThrowClosed();
}
int64_t MemoryStream::get_Length()
{
    CheckOpen();
    return _length;
}
int64_t MemoryStream::get_Position()
{
    CheckOpen();
    return _position;
}
// A position beyond the end is allowed. Nothing grows until a Write there, which fills the gap
// with zeros.
void MemoryStream::set_Position(int64_t value)
{
    CheckOpen();
    if (value < 0 || value > INT32_MAX)
        zaltro::Throw<ArgumentOutOfRangeException>(u"Stream length must be non-negative and less than 2^31 - 1 - "
                                                   u"origin.");
    _position = static_cast<int32_t>(value);
}
int32_t MemoryStream::Read(Ref<Bytes> buffer, int32_t offset, int32_t count)
{
    CheckRange(buffer, offset, count);
    CheckOpen();
    // With length 10 and position 8, a request for 5 gives 2. With position 12 the difference is
    // negative and max turns it into 0, the end of the stream. The copy is skipped for 0 because
    // _buffer may still be null.
    int32_t n = std::max(0, std::min(count, _length - _position));
    if (n > 0)
        std::memcpy(buffer.get()->Data() + offset, _buffer.get()->Data() + _position, static_cast<size_t>(n));
    _position += n;
    return n;
}
// Makes room for `n` bytes in total, not `n` more. It changes neither _length nor _position, and
// the bytes it adds past _length are for the caller to fill.
void MemoryStream::EnsureCapacity(int64_t n)
{
    int64_t cap = _buffer.get() ? _buffer.get()->length : 0;
    if (n <= cap)
        return;
    if (!_expandable)
        ThrowNotSupported(u"Memory stream is not expandable.");
    if (n > INT32_MAX)
        zaltro::Throw<IOException>(u"Stream was too long.");
    // Doubling keeps a run of small writes from copying the content each time. Needing 10 bytes
    // with no array gives 256, needing 300 with 256 gives 512, and needing 2,000 with 512 gives
    // 2,000. The cap keeps the size within the 32-bit length and position.
    int64_t grown = std::min<int64_t>(std::max<int64_t>({n, 256, cap * 2}), INT32_MAX);
    auto next = Bytes::New(grown);
    if (_length > 0)
        std::memcpy(next->Data(), _buffer.get()->Data(), static_cast<size_t>(_length));
    _buffer = next;
}
void MemoryStream::Write(Ref<Bytes> buffer, int32_t offset, int32_t count)
{
    CheckRange(buffer, offset, count);
    CheckOpen();
    if (!_writable)
        ThrowNotSupported(u"Stream does not support writing.");
    // Added in 64 bits so that a sum past INT32_MAX reaches the check in EnsureCapacity instead of
    // wrapping to a negative number.
    int64_t end = int64_t(_position) + count;
    EnsureCapacity(end);
    // Fills the gap left by a position beyond the end: with length 4 and position 10, bytes 4 to 9
    // become zero. The array may hold old content there after SetLength shortened the stream.
    if (_position > _length)
        std::memset(_buffer.get()->Data() + _length, 0, static_cast<size_t>(_position - _length));
    // memmove, since `buffer` may be the very array this stream works on, with the two ranges
    // overlapping.
    if (count > 0)
        std::memmove(_buffer.get()->Data() + _position, buffer.get()->Data() + offset, static_cast<size_t>(count));
    _position = static_cast<int32_t>(end);
    _length = std::max(_length, _position);
}
int64_t MemoryStream::Seek(int64_t offset, SeekOrigin origin)
{
    CheckOpen();
    int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? _position : _length;
    int64_t target = base + offset;
    if (target < 0)
        zaltro::Throw<IOException>(u"An attempt was made to move the position before the beginning of the stream.");
    // The upper limit is checked by set_Position, so only a negative target needs its own error
    // here.
    set_Position(target);
    return _position;
}
void MemoryStream::SetLength(int64_t value)
{
    CheckOpen();
    if (!_writable)
        ThrowNotSupported(u"Stream does not support writing.");
    if (value < 0 || value > INT32_MAX)
        zaltro::Throw<ArgumentOutOfRangeException>(u"Stream length must be non-negative.");
    EnsureCapacity(value);
    // Growing clears the new part, which may still hold bytes from before an earlier shortening.
    // Shrinking keeps the array and only lowers _length.
    if (value > _length)
        std::memset(_buffer.get()->Data() + _length, 0, static_cast<size_t>(value - _length));
    _length = static_cast<int32_t>(value);
    // A position beyond the new end is pulled back to it. FileStream::SetLength leaves its
    // position alone.
    _position = std::min(_position, _length);
}
// Returns a copy of the content up to _length, without the spare capacity. It does not call
// CheckOpen, so the content can still be fetched after the stream is closed.
Ref<Bytes> MemoryStream::ToArray()
{
    auto out = Bytes::New(_length);
    if (_length > 0)
        std::memcpy(out->Data(), _buffer.get()->Data(), static_cast<size_t>(_length));
    return out;
}

// ---- FileStream ----------------------------------------------------------------
void FileStream::ctor(Ref<String> path, FileMode mode)
{
    // Append asks for write access only; the other modes get both reading and writing.
    ctor(path, mode, mode == FileMode::Append ? FileAccess::Write : FileAccess::ReadWrite, FileShare::Read);
}
void FileStream::ctor(Ref<String> path, FileMode mode, FileAccess access, FileShare)
{
    std::string p = PathText(path);
    int flags = O_CLOEXEC;
    switch (access)
    {
    case FileAccess::Read:
        flags |= O_RDONLY;
        break;
    case FileAccess::Write:
        flags |= O_WRONLY;
        break;
    case FileAccess::ReadWrite:
        flags |= O_RDWR;
        break;
    default:
        zaltro::Throw<ArgumentOutOfRangeException>(u"Enum value was out of legal range.");
    }
    // Open adds no flag, so a missing file is an error, and Truncate likewise does not create one.
    // O_EXCL makes CreateNew fail with EEXIST if the name is taken. O_APPEND sends each write to
    // the end of the file, wherever the position was set.
    switch (mode)
    {
    case FileMode::CreateNew:
        flags |= O_CREAT | O_EXCL;
        break;
    case FileMode::Create:
        flags |= O_CREAT | O_TRUNC;
        break;
    case FileMode::Open:
        break;
    case FileMode::OpenOrCreate:
        flags |= O_CREAT;
        break;
    case FileMode::Truncate:
        flags |= O_TRUNC;
        break;
    case FileMode::Append:
        flags |= O_CREAT | O_APPEND;
        break;
    default:
        zaltro::Throw<ArgumentOutOfRangeException>(u"Enum value was out of legal range.");
    }
    // The refused modes create a new file, empty one or add to one, none of which makes sense
    // without write access. The test comes before open() so that a rejected call leaves the disk
    // untouched.
    if (access == FileAccess::Read && mode != FileMode::Open && mode != FileMode::OpenOrCreate)
        zaltro::Throw<ArgumentException>(u"Combining FileMode and FileAccess is invalid.");
    int fd = Retry([&] { return ::open(p.c_str(), flags, 0644); });
    if (fd < 0)
    {
        // errno is saved first because the stat() inside ParentExists can overwrite it.
        int err = errno;
        if (err == ENOENT && !ParentExists(p))
            err = ENOTDIR;
        if (err == EEXIST)
            zaltro::Throw<IOException>(u"The file \"" + zaltro::Utf8ToUtf16(p) + u"\" already exists.");
        ThrowErrno(err, p);
    }
    struct stat st;
    // open() accepts a folder for reading, so it has to be caught here; it is reported as access
    // denied. The descriptor is closed by hand because _fd is not set yet and Close would not know
    // of it.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
    {
        ::close(fd);
        ThrowErrno(EACCES, p);
    }
    // Stored one higher so that 0 can mean closed: descriptor 0 is kept as 1, descriptor 5 as 6.
    // Code that uses _fd directly must subtract the one, as Fd() does.
    _fd = fd + 1;
    _canRead = access != FileAccess::Write;
    _canWrite = access != FileAccess::Read;
    _name = path;
}
// Gives the real descriptor and doubles as the check that the stream is open, so methods call it
// before they touch the file.
int FileStream::Fd()
{
    if (_fd == 0)
        ThrowClosed();
    return _fd - 1;
}
int64_t FileStream::get_Length()
{
    struct stat st;
    if (::fstat(Fd(), &st) != 0)
        ThrowErrno(errno, zaltro::ToUtf8(_name));
    return st.st_size;
}
int64_t FileStream::get_Position()
{
    return Seek(0, SeekOrigin::Current);
}
void FileStream::set_Position(int64_t value)
{
    if (value < 0)
        zaltro::Throw<ArgumentOutOfRangeException>(u"Non-negative number required.");
    Seek(value, SeekOrigin::Begin);
}
// Makes one system read, so fewer bytes than asked for can arrive before the end of the file. A
// result of 0 for a positive count means the end.
int32_t FileStream::Read(Ref<Bytes> buffer, int32_t offset, int32_t count)
{
    CheckRange(buffer, offset, count);
    int fd = Fd();
    if (!_canRead)
        ThrowNotSupported(u"Stream does not support reading.");
    ssize_t n = Retry([&] { return ::read(fd, buffer.get()->Data() + offset, static_cast<size_t>(count)); });
    if (n < 0)
        ThrowErrno(errno, zaltro::ToUtf8(_name));
    return static_cast<int32_t>(n);
}
// Reads straight into native memory, without the managed array and the 64 kB limit of the base
// version. It can still return fewer bytes than asked for.
int32_t FileStream::ReadInto(uint8_t* destination, int32_t count)
{
    int fd = Fd();
    if (!_canRead)
        ThrowNotSupported(u"Stream does not support reading.");
    if (count <= 0)
        return 0;
    ssize_t n = Retry([&] { return ::read(fd, destination, static_cast<size_t>(count)); });
    if (n < 0)
        ThrowErrno(errno, zaltro::ToUtf8(_name));
    return static_cast<int32_t>(n);
}
void FileStream::Write(Ref<Bytes> buffer, int32_t offset, int32_t count)
{
    CheckRange(buffer, offset, count);
    // The open and write-access checks are left to WriteFrom. CheckRange has to come first,
    // because the pointer is computed from `buffer` before that call.
    WriteFrom(buffer.get()->Data() + offset, static_cast<size_t>(count));
}
void FileStream::WriteFrom(const uint8_t* source, size_t count)
{
    int fd = Fd();
    if (!_canWrite)
        ThrowNotSupported(u"Stream does not support writing.");
    const uint8_t* p = source;
    size_t left = count;
    // write() may accept only part of the data. If 60 of 100 bytes are taken, the pointer moves on
    // by 60 and the next round offers the other 40. When a later round fails, the bytes already
    // accepted stay in the file.
    while (left > 0)
    {
        ssize_t n = Retry([&] { return ::write(fd, p, left); });
        if (n < 0)
            ThrowErrno(errno, zaltro::ToUtf8(_name));
        p += n;
        left -= static_cast<size_t>(n);
    }
}
// The position lives in the system's descriptor, not in a field, so reads, writes and seeks all
// share it. Seeking past the end is allowed, and the file grows only when something is written
// there.
int64_t FileStream::Seek(int64_t offset, SeekOrigin origin)
{
    int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(Fd(), static_cast<off_t>(offset), whence);
    if (r < 0)
    {
        if (errno == EINVAL)
            zaltro::Throw<IOException>(u"An attempt was made to move the position before the beginning of the "
                                       u"stream.");
        ThrowErrno(errno, zaltro::ToUtf8(_name));
    }
    return r;
}
void FileStream::SetLength(int64_t value)
{
    if (value < 0)
        zaltro::Throw<ArgumentOutOfRangeException>(u"Non-negative number required.");
    // Cuts the file or extends it with zero bytes. The position is not moved, even when it now
    // lies beyond the end.
    if (Retry([&] { return ::ftruncate(Fd(), static_cast<off_t>(value)); }) != 0)
        ThrowErrno(errno, zaltro::ToUtf8(_name));
}
void FileStream::Flush()
{
    // Flushed means on the disk: callers flush before a rename makes the file
    // the one that counts, and a failure must reach them.
    if (_fd != 0)
        SyncToDisk(_fd - 1, zaltro::ToUtf8(_name));
}
// Can be called again without harm. Clearing _fd matters because the system reuses descriptor
// numbers, and a second close could hit a file opened since. Nothing is forced to the disk here;
// that is Flush's work.
void FileStream::Close()
{
    if (_fd != 0)
        ::close(_fd - 1);
    _fd = 0;
}
// Releases the descriptor of a stream that was dropped without Close. After an explicit Close
// there is nothing left to release.
void FileStream::Finalize()
{
    Close();
    Stream::Finalize();
}

// ---- File ------------------------------------------------------------------------
bool File::Exists(Ref<String> path)
{
    if (!path.get() || path.get()->length == 0)
        return false;
    struct stat st;
    return ::stat(path.get()->ToUtf8().c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
Ref<FileStream> File::Open(Ref<String> path, FileMode mode, FileAccess access, FileShare share)
{
    return zaltro::New<FileStream>(path, mode, access, share);
}
Ref<FileStream> File::Open(Ref<String> path, FileMode mode)
{
    return zaltro::New<FileStream>(path, mode);
}
// An existing file is emptied as soon as it is opened, before anything is written.
Ref<FileStream> File::Create(Ref<String> path)
{
    return zaltro::New<FileStream>(path, FileMode::Create, FileAccess::ReadWrite, FileShare::None);
}
Ref<FileStream> File::OpenRead(Ref<String> path)
{
    return zaltro::New<FileStream>(path, FileMode::Open, FileAccess::Read, FileShare::Read);
}
void File::Delete(Ref<String> path)
{
    std::string p = PathText(path);
    if (::unlink(p.c_str()) == 0)
        return;
    int err = errno;
    // Deleting a file that is not there counts as success, provided its folder exists. A missing
    // folder is reported as ENOTDIR, which becomes DirectoryNotFoundException.
    if (err == ENOENT && ParentExists(p))
        return;
    ThrowErrno(err == ENOENT ? ENOTDIR : err, p);
}
namespace
{
// Both names of a move on the disk: the new one, and the old one's removal
// when it lived in another folder.
void SyncFolders(const std::string& from, const std::string& to)
{
    SyncFolderOf(to);
    // The folders are compared as text. Moving "save/a" to "save/b" gives "save" twice and needs
    // one sync; "a/x" to "b/x" needs two. Different spellings of one folder only cost an extra
    // sync.
    size_t a = from.find_last_of('/'), b = to.find_last_of('/');
    std::string fromFolder = a == std::string::npos ? "." : from.substr(0, a);
    std::string toFolder = b == std::string::npos ? "." : to.substr(0, b);
    if (fromFolder != toFolder)
        SyncFolderOf(from);
}
} // namespace

void File::Move(Ref<String> source, Ref<String> destination)
{
    std::string from = PathText(source, "sourceFileName");
    std::string to = PathText(destination, "destFileName");
    // Exists accepts regular files only, so an attempt to move a folder ends here as a file that
    // was not found.
    if (!Exists(source))
        ThrowErrno(ENOENT, from);
    // link + unlink fails instead of replacing an existing destination, with
    // no window in which another writer's file could be overwritten.
    if (::link(from.c_str(), to.c_str()) != 0)
    {
        int err = errno;
        if (err == EEXIST)
            zaltro::Throw<IOException>(u"Cannot create a file when that file already exists.");
        // link() cannot cross file systems (EXDEV), and some file systems have no hard links
        // (EPERM), so rename() is tried instead. Since rename() replaces an existing destination
        // without complaint, the name is looked up first.
        if (err == EXDEV || err == EPERM)
        {
            struct stat st;
            if (::stat(to.c_str(), &st) == 0)
                zaltro::Throw<IOException>(u"Cannot create a file when that file already exists.");
            if (::rename(from.c_str(), to.c_str()) != 0)
                ThrowErrno(errno, to);
            SyncFolders(from, to);
            return;
        }
        // The source was found above, so ENOENT at this point is taken to mean that the
        // destination's folder is missing.
        ThrowErrno(err == ENOENT ? ENOTDIR : err, to);
    }
    ::unlink(from.c_str());
    // Has to follow the unlink, so that the sync covers the removal of the old name as well as the
    // new one.
    SyncFolders(from, to);
}
DateTime File::GetLastWriteTime(Ref<String> path)
{
    std::string p = PathText(path);
    struct stat st;
    // A file that cannot be examined gives the start of 1601 in local time instead of an
    // exception, so callers must not take the result as proof that the file exists.
    if (::stat(p.c_str(), &st) != 0)
        return DateTime::New(1601, 1, 1, 0, 0, 0, DateTimeKind::Utc).ToLocalTime();
    DateTime utc = DateTime::FromUnixSeconds(st.st_mtim.tv_sec);
    // A tick is 100 nanoseconds, so 1,500 ns adds 15 ticks. This keeps the part of the time below
    // one second.
    utc._ticks += st.st_mtim.tv_nsec / 100;
    return utc.ToLocalTime();
}
Ref<Bytes> File::ReadAllBytes(Ref<String> path)
{
    auto fs = OpenRead(path);
    int64_t length = fs->get_Length();
    if (length > INT32_MAX)
        zaltro::Throw<IOException>(u"The file is too long.");
    auto out = Bytes::New(length);
    int32_t at = 0;
    // Read may deliver less than asked for, so it is repeated until the array is full. A 0 before
    // that means the file became shorter after its length was taken, and the result is then cut to
    // what was read.
    while (at < length)
    {
        int32_t n = fs->Read(out, at, static_cast<int32_t>(length) - at);
        if (n == 0)
            break;
        at += n;
    }
    fs->Close();
    if (at == length)
        return out;
    auto shorter = Bytes::New(at);
    std::memcpy(shorter->Data(), out->Data(), static_cast<size_t>(at));
    return shorter;
}
void File::WriteAllBytes(Ref<String> path, Ref<Bytes> bytes)
{
    // Checked before Create, which empties an existing file: a null argument must not cost the
    // caller the old content.
    if (!bytes.get())
        zaltro::ThrowArgumentNull("bytes");
    auto fs = Create(path);
    fs->Write(bytes, 0, bytes.get()->get_Length());
    fs->Close();
}
Ref<String> File::ReadAllText(Ref<String> path)
{
    auto bytes = ReadAllBytes(path);
    std::string_view text(reinterpret_cast<const char*>(bytes->Data()), static_cast<size_t>(bytes->length));
    // Drops a leading UTF-8 byte order mark, which would otherwise become the first character of
    // the string. WriteAllText does not write one.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    return String::FromUtf8(text);
}
void File::WriteAllText(Ref<String> path, Ref<String> text)
{
    std::string utf8 = zaltro::ToUtf8(text);
    auto bytes = Bytes::New(static_cast<int64_t>(utf8.size()));
    std::memcpy(bytes->Data(), utf8.data(), utf8.size());
    WriteAllBytes(path, bytes);
}

// ---- Path and Directory ----------------------------------------------------------
Ref<String> Path::Combine(Ref<String> a, Ref<String> b)
{
    if (!a.get())
        zaltro::ThrowArgumentNull("path1");
    if (!b.get())
        zaltro::ThrowArgumentNull("path2");
    if (b.get()->length == 0)
        return a;
    if (a.get()->length == 0 || IsPathRooted(b))
        return b;
    std::u16string s(a.get()->View());
    if (s.back() != u'/')
        s += u'/';
    s += b.get()->View();
    return String::FromUtf16(s);
}
Ref<String> Path::GetFileName(Ref<String> path)
{
    if (!path.get())
        return path;
    std::u16string_view v = path.get()->View();
    size_t slash = v.find_last_of(u'/');
    // A path without a slash is returned as it is, and one ending in a slash gives an empty name.
    return slash == std::u16string_view::npos ? path : String::FromUtf16(v.substr(slash + 1));
}
// Null and empty are different answers: "/" has no parent and gives null, while "a" has no folder
// part and gives the empty string. "/a" gives "/" and "a/b/" gives "a/b".
Ref<String> Path::GetDirectoryName(Ref<String> path)
{
    if (!path.get() || path.get()->length == 0)
        return Ref<String>();
    std::u16string_view v = path.get()->View();
    size_t slash = v.find_last_of(u'/');
    if (slash == std::u16string_view::npos)
        return String::Empty();
    if (slash == 0)
        return v.size() == 1 ? Ref<String>() : String::FromUtf16(u"/");
    return String::FromUtf16(v.substr(0, slash));
}
Ref<String> Path::GetExtension(Ref<String> path)
{
    if (!path.get())
        return path;
    std::u16string_view v = path.get()->View();
    size_t dot = v.find_last_of(u'.');
    size_t slash = v.find_last_of(u'/');
    // A dot before the last slash belongs to a folder, so "a.b/c" has no extension, and neither
    // does "x." with nothing after the dot. "a/b.tar.gz" gives ".gz", the dot included.
    if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash) || dot + 1 == v.size())
        return String::Empty();
    return String::FromUtf16(v.substr(dot));
}
bool Path::IsPathRooted(Ref<String> path)
{
    return path.get() && path.get()->length > 0 && path.get()->View()[0] == u'/';
}
// Decides by text alone whether `path` is `root` or lies below it; links on the disk are not
// followed. Relative paths are taken from `root`. With root "/data", "sub/../x" becomes "/data/x"
// and passes, while "../etc" becomes "/etc" and does not.
bool Path::IsUnder(Ref<String> path, Ref<String> root)
{
    if (!path.get() || !root.get())
        return false;
    auto normalise = [](std::u16string_view v, bool& escaped)
    {
        std::vector<std::u16string_view> parts;
        bool rooted = !v.empty() && v[0] == u'/';
        size_t i = 0;
        // The bound includes v.size() so that the piece after the last slash is handled. Empty
        // pieces from doubled or trailing slashes and "." are dropped.
        while (i <= v.size())
        {
            size_t j = v.find(u'/', i);
            if (j == std::u16string_view::npos)
                j = v.size();
            std::u16string_view part = v.substr(i, j - i);
            if (part == u"..")
            {
                // There is no piece left to remove, so the path climbs above its starting point.
                // The flag is shared by both calls below, and either one setting it makes the
                // answer false.
                if (parts.empty())
                    escaped = true;
                else
                    parts.pop_back();
            }
            else if (!part.empty() && part != u".")
                parts.push_back(part);
            i = j + 1;
        }
        std::u16string out = rooted ? u"/" : u"";
        for (size_t k = 0; k < parts.size(); ++k)
            out += (k ? u"/" : u"") + std::u16string(parts[k]);
        return out;
    };
    bool escaped = false;
    std::u16string r = normalise(root.get()->View(), escaped);
    std::u16string p = normalise(IsPathRooted(path) ? path.get()->View() : Combine(root, path).get()->View(), escaped);
    if (escaped)
        return false;
    if (p == r)
        return true;
    // The closing slash makes the match end at a whole name: without it "/database" would count as
    // lying under "/data". The root "/" already ends in one and gets no second.
    std::u16string prefix = r.empty() || r.back() == u'/' ? r : r + u"/";
    return p.size() > prefix.size() && p.compare(0, prefix.size(), prefix) == 0;
}
bool Directory::Exists(Ref<String> path)
{
    if (!path.get() || path.get()->length == 0)
        return false;
    struct stat st;
    return ::stat(path.get()->ToUtf8().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
void Directory::CreateDirectory(Ref<String> path)
{
    std::string p = PathText(path);
    // Creates one level at a time, from the top down: "/a/b" makes "/a" and then "/a/b". Starting
    // at 1 skips the leading slash, which would give an empty name. A level that exists already is
    // accepted.
    for (size_t i = 1; i <= p.size(); ++i)
    {
        if (i != p.size() && p[i] != '/')
            continue;
        std::string level = p.substr(0, i);
        if (::mkdir(level.c_str(), 0755) != 0 && errno != EEXIST)
            ThrowErrno(errno, level);
    }
    // mkdir() reports EEXIST for a plain file too, so the last level is checked to be a folder
    // before the call counts as a success.
    struct stat st;
    if (::stat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        zaltro::Throw<IOException>(u"Cannot create \"" + zaltro::Utf8ToUtf16(p) +
                                   u"\" because a file with the same "
                                   u"name already exists.");
}

// ---- writers ---------------------------------------------------------------------
void TextWriter::WriteLine(Ref<String> value)
{
    Write(value);
    Write(get_NewLine());
}
Ref<String> TextWriter::get_NewLine()
{
    return ZSTR(u"\n");
}
void StringWriter::ctor()
{
    _sb = zaltro::New<Text::StringBuilder>();
}
void StringWriter::Write(Ref<String> value)
{
    _sb->Append(value);
}
Ref<String> StringWriter::ToString()
{
    return _sb->ToString();
}

namespace
{
// Standard output as a writer.
class ConsoleWriter final : public TextWriter
{
    ZALTRO_DECLARE(ConsoleWriter)
    void Write(Ref<String> value) override
    {
        std::string s = zaltro::ToUtf8(value);
        // Goes through the C library's buffer, so the text may not appear until Flush or until the
        // library empties the buffer itself.
        std::fwrite(s.data(), 1, s.size(), stdout);
    }
    void Flush() override { std::fflush(stdout); }
};

// Guards g_consoleOut, both its first creation and its replacement. It is released before the
// writer is used, so it does not order the output of different threads.
std::mutex g_consoleLock;
uint64_t g_consoleOut; // strong handle on the current writer
} // namespace
} // namespace System::IO

namespace System
{
Ref<IO::TextWriter> Console::get_Out()
{
    std::lock_guard<std::mutex> lock(IO::g_consoleLock);
    // The standard writer is made on first use; 0 means that none has been chosen yet. A writer
    // given to SetOut beforehand prevents its creation.
    if (!IO::g_consoleOut)
        IO::g_consoleOut = zaltro::GCHandleNew(zaltro::AllocRaw<IO::ConsoleWriter>(), false);
    return Ref<IO::TextWriter>(static_cast<IO::TextWriter*>(zaltro::GCHandleTarget(IO::g_consoleOut)));
}
void Console::SetOut(Ref<IO::TextWriter> writer)
{
    if (!writer.get())
        zaltro::ThrowArgumentNull("newOut");
    // The new handle is made before the lock is taken, so the lock covers just the swap. The old
    // handle is freed there because a strong handle would keep the replaced writer alive for good.
    uint64_t next = zaltro::GCHandleNew(writer.get(), false);
    std::lock_guard<std::mutex> lock(IO::g_consoleLock);
    if (IO::g_consoleOut)
        zaltro::GCHandleFree(IO::g_consoleOut);
    IO::g_consoleOut = next;
}
void Console::WriteLine(Ref<String> value)
{
    get_Out()->WriteLine(value);
}
void Console::Write(Ref<String> value)
{
    get_Out()->Write(value);
}
} // namespace System

namespace System::IO
{
ZALTRO_ENUM(SeekOrigin, "System.IO", "SeekOrigin", "mscorlib.dll")
{
    c.Value("Begin", 0);
    c.Value("Current", 1);
    c.Value("End", 2);
}
// The numbers are written out by hand, and nothing here ties them to the C++ enumerators, so a
// change to one needs the same change to the other. This holds for the other enums registered here
// too.
ZALTRO_ENUM(FileMode, "System.IO", "FileMode", "mscorlib.dll")
{
    c.Value("CreateNew", 1);
    c.Value("Create", 2);
    c.Value("Open", 3);
    c.Value("OpenOrCreate", 4);
    c.Value("Truncate", 5);
    c.Value("Append", 6);
}
ZALTRO_ENUM(FileAccess, "System.IO", "FileAccess", "mscorlib.dll")
{
    c.Value("Read", 1);
    c.Value("Write", 2);
    c.Value("ReadWrite", 3);
}
ZALTRO_ENUM(FileShare, "System.IO", "FileShare", "mscorlib.dll")
{
    c.Value("None", 0);
    c.Value("Read", 1);
    c.Value("Write", 2);
    c.Value("ReadWrite", 3);
    c.Value("Delete", 4);
}
} // namespace System::IO

ZALTRO_CLASS_NAMED(System::IO::Stream, "System.IO", "Stream", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract | zaltro::TypeAttr::Serializable)
{
}
ZALTRO_CLASS_NAMED(System::IO::MemoryStream, "System.IO", "MemoryStream", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    using M = System::IO::MemoryStream;
    c.Base<System::IO::Stream>();
    c.Field("_buffer", &M::_buffer).Private();
    c.Field("_length", &M::_length).Private();
    c.Field("_position", &M::_position).Private();
    c.Field("_expandable", &M::_expandable).Private();
    c.Field("_writable", &M::_writable).Private();
    c.Field("_isOpen", &M::_closed).Private();
    // The cast picks the constructor without parameters; the name alone is ambiguous because ctor
    // is overloaded.
    c.Ctor<static_cast<void (M::*)()>(&M::ctor)>();
}
ZALTRO_CLASS_NAMED(System::IO::FileStream, "System.IO", "FileStream", "mscorlib.dll", zaltro::TypeAttr::Public)
{
    using F = System::IO::FileStream;
    c.Base<System::IO::Stream>();
    c.Unreflected(&F::_fd);
    c.Field("_canRead", &F::_canRead).Private();
    c.Field("_canWrite", &F::_canWrite).Private();
    c.Field("_fileName", &F::_name).Private();
}
ZALTRO_CLASS_NAMED(System::IO::TextWriter, "System.IO", "TextWriter", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Abstract | zaltro::TypeAttr::Serializable)
{
    c.Method<&System::IO::TextWriter::Write>("Write").Virtual().Abstract();
    c.Method<&System::IO::TextWriter::WriteLine>("WriteLine").Virtual();
}
ZALTRO_CLASS_NAMED(System::IO::StringWriter, "System.IO", "StringWriter", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    c.Base<System::IO::TextWriter>();
    c.Field("_sb", &System::IO::StringWriter::_sb).Private();
    c.Ctor<&System::IO::StringWriter::ctor>();
}
ZALTRO_CLASS_NAMED(System::IO::ConsoleWriter, "System.IO", "ConsoleWriter", "mscorlib.dll", zaltro::TypeAttr::NotPublic)
{
    c.Base<System::IO::TextWriter>();
}

using ExceptionCtor0 = void (System::Exception::*)();
using ExceptionCtor1 = void (System::Exception::*)(Ref<System::String>);
using ExceptionCtor2 = void (System::Exception::*)(Ref<System::String>, Ref<System::Exception>);
// Defines an exception's default message and registers its type with the three constructors
// inherited from Exception. The member pointer aliases above select the overloads. BASE decides
// which handlers catch it: DirectoryNotFoundException is caught as an IOException, but
// UnauthorizedAccessException is not, so code calling into ThrowErrno may need to handle both.
#define ZALTRO_IO_EXCEPTION(T, NS, NAME, BASE, TEXT)                                                                   \
    Ref<System::String> T::DefaultMessage()                                                                            \
    {                                                                                                                  \
        return ZSTR(TEXT);                                                                                             \
    }                                                                                                                  \
    ZALTRO_CLASS_NAMED(T, NS, NAME, "mscorlib.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)         \
    {                                                                                                                  \
        c.Base<BASE>();                                                                                                \
        c.Ctor<static_cast<ExceptionCtor0>(&System::Exception::ctor)>();                                               \
        c.Ctor<static_cast<ExceptionCtor1>(&System::Exception::ctor)>();                                               \
        c.Ctor<static_cast<ExceptionCtor2>(&System::Exception::ctor)>();                                               \
    }
ZALTRO_IO_EXCEPTION(System::IO::DirectoryNotFoundException, "System.IO", "DirectoryNotFoundException",
                    System::IO::IOException, u"Attempted to access a path that is not on the disk.")
ZALTRO_IO_EXCEPTION(System::IO::EndOfStreamException, "System.IO", "EndOfStreamException", System::IO::IOException,
                    u"Attempted to read past the end of the stream.")
ZALTRO_IO_EXCEPTION(System::UnauthorizedAccessException, "System", "UnauthorizedAccessException",
                    System::SystemException, u"Attempted to perform an unauthorized operation.")
ZALTRO_IO_EXCEPTION(System::ObjectDisposedException, "System", "ObjectDisposedException",
                    System::InvalidOperationException, u"Cannot access a disposed object.")
