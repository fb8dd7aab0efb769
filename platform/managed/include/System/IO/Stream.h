#pragma once
// System.IO.Stream and its two kinds here: MemoryStream over a managed byte
// array, FileStream over a POSIX descriptor.

#include "System/Exception.h"
#include "zaltro/array.h"
#include "zaltro/string.h"

namespace System
{
ZALTRO_SIMPLE_EXCEPTION(UnauthorizedAccessException, SystemException)
ZALTRO_SIMPLE_EXCEPTION(ObjectDisposedException, InvalidOperationException)
} // namespace System

namespace System::IO
{
enum class SeekOrigin : int32_t
{
    Begin = 0,
    Current = 1,
    End = 2,
};
ZALTRO_DECLARE_ENUM(SeekOrigin)

enum class FileMode : int32_t
{
    CreateNew = 1,
    Create = 2,
    Open = 3,
    OpenOrCreate = 4,
    Truncate = 5,
    Append = 6,
};
ZALTRO_DECLARE_ENUM(FileMode)

enum class FileAccess : int32_t
{
    Read = 1,
    Write = 2,
    ReadWrite = 3,
};
ZALTRO_DECLARE_ENUM(FileAccess)

// Sharing is not enforced: POSIX has no mandatory file locks.
enum class FileShare : int32_t
{
    None = 0,
    Read = 1,
    Write = 2,
    ReadWrite = 3,
    Delete = 4,
};
ZALTRO_DECLARE_ENUM(FileShare)

using Bytes = zaltro::Array<uint8_t>;

ZALTRO_SIMPLE_EXCEPTION(DirectoryNotFoundException, IOException)
ZALTRO_SIMPLE_EXCEPTION(EndOfStreamException, IOException)

class Stream : public Object
{
    ZALTRO_DECLARE(Stream)

    virtual bool get_CanRead() = 0;
    virtual bool get_CanWrite() = 0;
    virtual bool get_CanSeek() = 0;
    virtual int64_t get_Length() = 0;
    virtual int64_t get_Position() = 0;
    virtual void set_Position(int64_t value) = 0;
    // Reads up to `count` bytes into buffer[offset..]; 0 at the end.
    virtual int32_t Read(Ref<Bytes> buffer, int32_t offset, int32_t count) = 0;
    virtual void Write(Ref<Bytes> buffer, int32_t offset, int32_t count) = 0;
    virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
    virtual void SetLength(int64_t value) = 0;
    virtual void Flush() {}
    virtual void Close() {}
    void Dispose() { Close(); }

    // -1 at the end.
    int32_t ReadByte();
    void WriteByte(uint8_t value);

    // The same as Read and Write for the runtime's own native buffers (the
    // serializer's): a stream over a file moves the bytes straight between
    // the file and the buffer, with no managed copy of them. Otherwise they
    // pass through a small managed buffer in pieces.
    virtual int32_t ReadInto(uint8_t* destination, int32_t count);
    virtual void WriteFrom(const uint8_t* source, size_t count);

protected:
    // Raises the argument exceptions of Read/Write for a bad range.
    static void CheckRange(const Ref<Bytes>& buffer, int32_t offset, int32_t count);
};

class MemoryStream final : public Stream
{
    ZALTRO_DECLARE(MemoryStream)

    Ref<Bytes> _buffer;
    int32_t _length;
    int32_t _position;
    bool _expandable;
    bool _writable;
    bool _closed;

    // An expandable, writable stream.
    void ctor();
    // A fixed-size stream over the bytes, writable in place.
    void ctor(Ref<Bytes> buffer);
    void ctor(Ref<Bytes> buffer, bool writable);

    bool get_CanRead() override { return !_closed; }
    bool get_CanWrite() override { return !_closed && _writable; }
    bool get_CanSeek() override { return !_closed; }
    int64_t get_Length() override;
    int64_t get_Position() override;
    void set_Position(int64_t value) override;
    int32_t Read(Ref<Bytes> buffer, int32_t offset, int32_t count) override;
    void Write(Ref<Bytes> buffer, int32_t offset, int32_t count) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    void SetLength(int64_t value) override;
    void Close() override { _closed = true; }
    // A copy of the bytes written, whatever the position.
    Ref<Bytes> ToArray();

private:
    void CheckOpen();
    void EnsureCapacity(int64_t n);
};

class FileStream final : public Stream
{
    ZALTRO_DECLARE(FileStream)

    int32_t _fd; // descriptor + 1, so that the zero value means closed
    bool _canRead;
    bool _canWrite;
    Ref<String> _name;

    // Raises FileNotFoundException, DirectoryNotFoundException,
    // UnauthorizedAccessException or IOException as the failure says.
    void ctor(Ref<String> path, FileMode mode, FileAccess access, FileShare share);
    void ctor(Ref<String> path, FileMode mode);

    Ref<String> get_Name() { return _name; }
    bool get_CanRead() override { return _fd != 0 && _canRead; }
    bool get_CanWrite() override { return _fd != 0 && _canWrite; }
    bool get_CanSeek() override { return _fd != 0; }
    int64_t get_Length() override;
    int64_t get_Position() override;
    void set_Position(int64_t value) override;
    int32_t Read(Ref<Bytes> buffer, int32_t offset, int32_t count) override;
    void Write(Ref<Bytes> buffer, int32_t offset, int32_t count) override;
    int32_t ReadInto(uint8_t* destination, int32_t count) override;
    void WriteFrom(const uint8_t* source, size_t count) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    void SetLength(int64_t value) override;
    // Syncs the file to the disk; a failure raises IOException.
    void Flush() override;
    void Close() override;
    // An unreachable stream releases its descriptor.
    void Finalize() override;

private:
    int Fd();
};
} // namespace System::IO
