#pragma once
// System.IO.File, Path and Directory over POSIX paths.
//
// Paths are used as given: callers that build one from outside input check it
// with Path.IsUnder before use.

#include "System/DateTime.h"
#include "System/IO/Stream.h"

namespace System::IO
{
struct File
{
    static bool Exists(Ref<String> path);
    static Ref<FileStream> Open(Ref<String> path, FileMode mode, FileAccess access, FileShare share);
    static Ref<FileStream> Open(Ref<String> path, FileMode mode);
    static Ref<FileStream> Create(Ref<String> path);
    static Ref<FileStream> OpenRead(Ref<String> path);
    // A missing file is fine; a missing directory raises DirectoryNotFoundException.
    static void Delete(Ref<String> path);
    // Never overwrites: an existing destination raises IOException. Returns
    // once the move is on the disk (the folders are synced).
    static void Move(Ref<String> source, Ref<String> destination);
    // Local time; 1601-01-01 for a missing file, as the managed library gives.
    static DateTime GetLastWriteTime(Ref<String> path);
    static Ref<Bytes> ReadAllBytes(Ref<String> path);
    static void WriteAllBytes(Ref<String> path, Ref<Bytes> bytes);
    static Ref<String> ReadAllText(Ref<String> path);
    static void WriteAllText(Ref<String> path, Ref<String> text);
};

struct Path
{
    static constexpr char16_t DirectorySeparatorChar = u'/';
    // The second part when it is rooted, else the two joined by one separator.
    static Ref<String> Combine(Ref<String> a, Ref<String> b);
    static Ref<String> GetFileName(Ref<String> path);
    static Ref<String> GetDirectoryName(Ref<String> path);
    static Ref<String> GetExtension(Ref<String> path);
    static bool IsPathRooted(Ref<String> path);
    // Whether `path`, with "." and ".." resolved lexically, stays inside `root`.
    static bool IsUnder(Ref<String> path, Ref<String> root);
};

struct Directory
{
    static bool Exists(Ref<String> path);
    // Creates every missing level; an existing directory is fine.
    static void CreateDirectory(Ref<String> path);
};
} // namespace System::IO
