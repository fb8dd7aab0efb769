/*
 * Turns a command line into either a packed archive or a printed listing. For packing, the options
 * are gathered into one ArchiveWriterOptions, the folder is read into memory as a list of files,
 * and BuildArchive makes from both the bytes that are then written in one go. Listing goes the
 * other way: it opens an archive with ArchiveStorageReader and reads the contents back. Messages
 * are appended to the caller's string, and failures travel up as false or as a nonzero status.
 */
#include "tools/datagen/ArchivePackCommand.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/text/FormatString.h"
#include "engine/files/VirtualFileSystem.h"
#include "engine/files/archive/ArchiveStorageReader.h"

namespace
{
const char kUsage[] =
    "usage: archivepack pack [options] FOLDER ARCHIVE\n"
    "       archivepack list ARCHIVE\n"
    "options:\n"
    "  --format=fs|web6|web|raw|archive   layout (default fs)\n"
    "  --blocks=ID[,ID...]                block codecs used in turn: stored, lzma, lz4, lz4hc (default lz4)\n"
    "  --block-size=BYTES                 uncompressed bytes per block (default 131072)\n"
    "  --stream                           mark stored and LZMA blocks for piecewise decoding\n"
    "  --info=stored|lzma|lz4             codec of the blocks info (default lz4)\n"
    "  --info-at-end                      put the blocks info after the data\n"
    "  --version=N                        format version written (older layouts: 1 to 5)\n";

// `id` is written only on a match, so an unknown name leaves the caller's value alone. The numbers
// must stay the ones CompressArchiveBlock tests for; they also go into the archive's block tables.
bool ParseCodec(const std::string& name, int& id)
{
    static const struct
    {
        const char* name;
        int id;
    } codecs[] = {{"stored", 0}, {"lzma", 1}, {"lz4", 2}, {"lz4hc", 3}};
    for (const auto& c : codecs)
    {
        if (name == c.name)
        {
            id = c.id;
            return true;
        }
    }
    return false;
}

// Handles one argument and changes `o` at once, so arguments take effect from left to right:
// `--version=2 --format=web` ends with version 3, the reverse order with version 2. The failure
// returns use the comma operator to set `error` and still yield false.
bool ParseOption(const std::string& arg, ArchiveWriterOptions& o, std::string& error)
{
    // Yields the text behind `key`, or null when the argument does not start with it. The pointer
    // leads into `arg` and lives no longer than that string.
    auto value = [&](const char* key) -> const char*
    {
        const size_t n = strlen(key);
        return arg.compare(0, n, key) == 0 ? arg.c_str() + n : nullptr;
    };
    if (const char* v = value("--format="))
    {
        const std::string f = v;
        if (f == "fs")
            o.format = ArchivePackFormat::kCurrent;
        else if (f == "web6")
            o.format = ArchivePackFormat::kCurrent, o.webSignature = true;
        else if (f == "web")
            o.format = ArchivePackFormat::kLegacyWeb, o.formatVersion = 3;
        else if (f == "raw")
            o.format = ArchivePackFormat::kLegacyRaw, o.formatVersion = 3;
        else if (f == "archive")
            o.format = ArchivePackFormat::kLegacyArchive;
        else
            return error = "unknown format '" + f + "'", false;
        return true;
    }
    if (const char* v = value("--blocks="))
    {
        o.blockCompression.clear();
        std::string list = v;
        // The `<=` lets an empty last item reach ParseCodec, so `lz4,` and an empty list are
        // refused. For `lz4,stored` start goes 0, 4, 11 and the loop ends past size 10. Success
        // thus leaves at least one codec, which the packer's modulo needs.
        for (size_t start = 0; start <= list.size();)
        {
            const size_t comma = std::min(list.find(',', start), list.size());
            int id = 0;
            if (!ParseCodec(list.substr(start, comma - start), id))
                return error = "unknown block codec in '" + list + "'", false;
            o.blockCompression.push_back(id);
            start = comma + 1;
        }
        return true;
    }
    if (const char* v = value("--block-size="))
    {
        char* end = nullptr;
        const unsigned long n = strtoul(v, &end, 10);
        // Zero is refused because the packer's block loops advance by this size and would never
        // end. A suffix, as in `64k`, fails on `*end`.
        if (*v == 0 || *end != 0 || n == 0 || n > 0x10000000ul)
            return error = std::string("bad block size '") + v + "'", false;
        o.blockSize = uint32_t(n);
        return true;
    }
    if (const char* v = value("--info="))
    {
        // ParseCodec also knows lz4hc, so its id 3 has to be turned away separately here.
        if (!ParseCodec(v, o.blocksInfoCompression) || o.blocksInfoCompression == 3)
            return error = std::string("unknown blocks-info codec '") + v + "'", false;
        return true;
    }
    if (const char* v = value("--version="))
    {
        char* end = nullptr;
        const unsigned long n = strtoul(v, &end, 10);
        if (*v == 0 || *end != 0 || n > 6)
            return error = std::string("bad version '") + v + "'", false;
        o.formatVersion = uint32_t(n);
        return true;
    }
    // The value of the assignment, true, doubles as the success result.
    if (arg == "--stream")
        return o.streamBlocks = true;
    if (arg == "--info-at-end")
        return o.blocksInfoAtEnd = true;
    error = "unknown option '" + arg + "'";
    return false;
}

int List(const char* path, std::string& out)
{
    // A file system is created only when the process has none; the flag makes sure that only that
    // one is destroyed at the end.
    const bool ownVfs = GetVirtualFileSystemIfExists() == nullptr;
    if (ownVfs)
        CreateVirtualFileSystem();
    int status = 0;
    ArchiveStorageReader* reader = NewWithLabel(ArchiveStorageReader, kMemFile, kMemFile);
    if (reader->Open(FileEntry(path), 0, true) != kArchiveOk)
    {
        out += FormatString("archivepack: %s is not an archive the loader reads\n", path).c_str();
        status = 1;
    }
    else
    {
        const ArchiveHeader& h = reader->GetHeader();
        out += FormatString("%s version %u, player %s, engine %s, %u blocks, %llu bytes of data\n", h.signature.c_str(),
                            h.formatVersion, h.playerVersion.c_str(), h.engineVersion.c_str(),
                            unsigned(reader->GetBlocks().size()),
                            static_cast<unsigned long long>(reader->GetStreamLength()))
                   .c_str();
        // Every file is read through the reader, so a listing also checks
        // that each block decodes.
        std::vector<uint8_t> buffer(1 << 16);
        for (const ArchiveNode& n : reader->GetNodes())
        {
            bool ok = true;
            // Reads at most 65536 bytes at a time, so 150000 bytes take 65536, 65536 and 18928
            // when each read is filled. A read that succeeds with zero bytes counts as a failure,
            // since `at` would otherwise stand still. An empty file passes without a read.
            for (uint64_t at = 0; at < n.size && ok;)
            {
                uint64_t got = 0;
                ok = reader->Read(n.offset + at, std::min<uint64_t>(buffer.size(), n.size - at), buffer.data(), &got) &&
                     got > 0;
                at += got;
            }
            out +=
                FormatString("%10llu %c%c %s%s\n", static_cast<unsigned long long>(n.size), (n.flags & 1) ? 'd' : '-',
                             (n.flags & 4) ? 's' : '-', n.path.c_str(), ok ? "" : "  <unreadable>")
                    .c_str();
            if (!ok)
                status = 1;
        }
        reader->ReleaseFile();
    }
    // Teardown reverses the setup: the reader goes first, then the file system if this call
    // created it.
    reader->Release();
    if (ownVfs)
        DestroyVirtualFileSystem();
    return status;
}
} // namespace

// Appends to `out` without clearing it, and a failure midway leaves the files read so far in it.
bool CollectArchiveFiles(const std::string& folder, std::vector<ArchiveWriterFile>& out, std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
    {
        error = "'" + folder + "' is not a folder";
        return false;
    }
    std::vector<std::string> names;
    // The error_code overloads report trouble through `ec` instead of throwing. A folder that
    // cannot be opened or advanced ends the loop, and the check after it tells that from a normal
    // end.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        if (it->is_regular_file(ec))
            names.push_back(fs::relative(it->path(), folder, ec).generic_string());
    }
    if (ec)
    {
        error = "cannot read '" + folder + "': " + ec.message();
        return false;
    }
    // Directory iteration has no specified order; sorting gives the same file order for the same
    // folder contents.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
    {
        std::ifstream in(folder + "/" + name, std::ios::binary);
        if (!in)
        {
            error = "cannot read '" + name + "'";
            return false;
        }
        ArchiveWriterFile f;
        f.path = name;
        f.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        const size_t slash = name.rfind('/');
        const size_t dot = name.rfind('.');
        // A dot before the last slash belongs to a folder name: `v1.2/data` has no extension and
        // gets flag 4, while `v1.2/data.bin` yields `bin` and gets 0.
        const std::string extension = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                                          ? std::string()
                                          : name.substr(dot + 1);
        f.flags = extension.empty() || extension == "assets" || extension == "sharedAssets" ? 4 : 0;
        out.push_back(std::move(f));
    }
    return true;
}

int RunArchivePackCommand(int argc, const char* const* argv, std::string& out)
{
    if (argc == 3 && strcmp(argv[1], "list") == 0)
        return List(argv[2], out);
    if (argc < 4 || strcmp(argv[1], "pack") != 0)
    {
        out += kUsage;
        return 2;
    }
    ArchiveWriterOptions options;
    std::string error;
    // The last two arguments are the folder and the archive, so options end at argc - 3. With
    // `archivepack pack --stream in out` argc is 5 and only index 2 is parsed.
    for (int i = 2; i < argc - 2; ++i)
    {
        if (!ParseOption(argv[i], options, error))
        {
            out += "archivepack: " + error + "\n" + kUsage;
            return 2;
        }
    }
    std::vector<ArchiveWriterFile> files;
    if (!CollectArchiveFiles(argv[argc - 2], files, error))
    {
        out += "archivepack: " + error + "\n";
        return 1;
    }
    // The folder has been read completely by now, so an archive written into that same folder does
    // not pick up its own new bytes. An empty result is how BuildArchive reports failure.
    const std::vector<uint8_t> archive = BuildArchive(files, options);
    if (archive.empty() || !WriteArchiveBytes(argv[argc - 1], archive))
    {
        out += std::string("archivepack: cannot write '") + argv[argc - 1] + "'\n";
        return 1;
    }
    out += FormatString("archivepack: %u files, %llu bytes written to %s\n", unsigned(files.size()),
                        static_cast<unsigned long long>(archive.size()), argv[argc - 1])
               .c_str();
    return 0;
}
