/*
 * Does the sandbox's file work with POSIX calls: creating, saving and removing items, finding the
 * home folders and marking files as excluded from backup. FileExists and CreateDirectories are the
 * base for the other methods, and failures come back as false or an empty string. An app-group
 * container also depends on the main bundle's Info.plist. The backup mark can live in an extended
 * attribute or in a side file, so setting, clearing and reading it deal with both.
 */
#include "platform/foundation/FileManager.h"

#include "platform/core/HostConfig.h"
#include "platform/foundation/Bundle.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace plat::ns
{
const char* const kBackupAttributeName = "user.com.apple.MobileBackup";

namespace
{
// "/a/b.txt" gives "/a/.b.txt.xattr-MobileBackup"; a bare "b.txt" is taken from the current
// folder, giving "./.b.txt.xattr-MobileBackup".
std::string SideFile(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return dir + "/." + name + ".xattr-MobileBackup";
}

// The id becomes a single folder name under AppGroups, so anything that would name another level
// is refused, as is a NUL, which would cut the path short in the system calls.
bool ValidGroupId(const std::string& id)
{
    if (id.empty() || id == "." || id == "..")
        return false;
    for (char c : id)
        if (c == '/' || c == '\0')
            return false;
    return true;
}
} // namespace

bool FileManager::FileExists(const std::string& path, bool* isDirectory)
{
    struct stat st
    {
    };
    // stat follows symbolic links, so a link whose target is gone counts as missing. *isDirectory
    // is written only on success, which is why callers initialise it.
    if (path.empty() || stat(path.c_str(), &st) != 0)
        return false;
    if (isDirectory)
        *isDirectory = S_ISDIR(st.st_mode);
    return true;
}

bool FileManager::CreateDirectories(const std::string& path)
{
    if (path.empty())
        return false;
    std::string partial;
    size_t pos = 0;
    // Makes each prefix in turn: for "/a/b" the first is empty and skipped, then come "/a" and
    // "/a/b".
    while (pos <= path.size())
    {
        size_t slash = path.find('/', pos);
        if (slash == std::string::npos)
            slash = path.size();
        partial = path.substr(0, slash);
        pos = slash + 1;
        if (partial.empty())
            continue;
        if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    // EEXIST is also what mkdir reports when a plain file has the name, so the final path is
    // checked to be a folder.
    bool dir = false;
    return FileExists(path, &dir) && dir;
}

namespace
{
// Syncing a file does not ensure that its entry in the folder has reached the disk; that takes an
// fsync of the folder itself. "x" syncs "." and "/x" syncs "/".
bool SyncFolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}
} // namespace

bool FileManager::WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error)
{
    // Kept beside the target because rename works only within one file system.
    const std::string tmp = path + ".tmp";
    // The error code is passed in because close() and unlink() may change errno. The first letter
    // of the step picks the file named in the message: only "replace" starts with 'r' and names
    // the target, so a new step's wording matters.
    auto fail = [&](const char* step, int code)
    {
        if (error)
            *error = std::string("cannot ") + step + " " + (step[0] == 'r' ? path : tmp) + ": " + strerror(code);
        unlink(tmp.c_str());
        return false;
    };
    const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail("create", errno);
    // write() may take only part of the data, so the loop goes on from what is done. Empty input
    // skips it and saves an empty file.
    for (size_t done = 0; done < bytes.size();)
    {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // A write that returns 0 sets no errno, so it is reported as a full disk.
            const int code = n < 0 ? errno : ENOSPC;
            close(fd);
            return fail("write", code);
        }
        done += size_t(n);
    }
    // Devices that take no sync (a character device standing for a full
    // disk) have failed the write already; EINVAL from them is not a loss.
    if (fsync(fd) != 0 && errno != EINVAL)
    {
        const int code = errno;
        close(fd);
        return fail("flush", code);
    }
    if (close(fd) != 0)
        return fail("close", errno);
    // The data and the temporary name must be on disk before the rename; otherwise a crash could
    // leave the new name on incomplete contents.
    if (!SyncFolderOf(tmp))
        return fail("flush the folder of", errno);
    if (rename(tmp.c_str(), path.c_str()) != 0)
        return fail("replace", errno);
    if (!SyncFolderOf(path))
    {
        // The new file is in place; only its durability is in doubt.
        if (error)
            *error = "cannot flush the folder of " + path + ": " + strerror(errno);
        return false;
    }
    return true;
}

bool FileManager::RemoveItem(const std::string& path)
{
    bool dir = false;
    if (!FileExists(path, &dir))
        return false;
    if (!dir)
        return unlink(path.c_str()) == 0;
    // FTW_DEPTH visits contents before their folder, since remove() needs a folder to be empty,
    // and FTW_PHYS removes links without entering their targets. The first failure stops the walk,
    // leaving the tree partly removed.
    return nftw(
               path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p); }, 16,
               FTW_DEPTH | FTW_PHYS) == 0;
}

std::string FileManager::UserDomainPath(SearchPath which)
{
    std::string home = HostConfig::Current().home;
    std::string p;
    switch (which)
    {
    case SearchPath::Documents:
        p = home + "/Documents";
        break;
    case SearchPath::Library:
        p = home + "/Library";
        break;
    case SearchPath::Caches:
        p = home + "/Library/Caches";
        break;
    }
    CreateDirectories(p);
    return p;
}

std::string FileManager::ContainerForSecurityApplicationGroup(const std::string& id)
{
    if (!ValidGroupId(id))
        return {};
    const PlistValue* groups = Bundle::Main()->objectForInfoDictionaryKey("OrvexStandInAppGroups");
    if (!groups)
        return {};
    bool listed = false;
    // Entries that are not strings are passed over, and the match must be exact.
    for (const PlistValue& g : groups->asArray())
        if (g.kind() == PlistValue::Kind::String && g.asString() == id)
            listed = true;
    if (!listed)
        return {};
    std::string p = HostConfig::Current().home + "/AppGroups/" + id;
    return CreateDirectories(p) ? p : std::string();
}

bool FileManager::SetExcludedFromBackup(const std::string& path, bool excluded)
{
    if (!FileExists(path))
        return false;
    std::string side = SideFile(path);
    if (!excluded)
    {
        // Removing the attribute: as the system call, this fails when the
        // file has none (neither the attribute nor the side file).
        const bool removedAttribute = removexattr(path.c_str(), kBackupAttributeName) == 0;
        const bool removedSide = std::remove(side.c_str()) == 0;
        return removedAttribute || removedSide;
    }
    uint8_t value = 1;
    if (setxattr(path.c_str(), kBackupAttributeName, &value, 1, 0) == 0)
    {
        // The attribute now carries the mark, so a side file left from an earlier fallback is
        // dropped; clearing the attribute alone would otherwise leave the file marked.
        std::remove(side.c_str());
        return true;
    }
    FILE* f = std::fopen(side.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fputc(1, f) != EOF;
    // The byte may still be buffered, so a failed write can first show up in fclose().
    return (std::fclose(f) == 0) && ok;
}

bool FileManager::IsExcludedFromBackup(const std::string& path)
{
    uint8_t value = 0;
    ssize_t n = getxattr(path.c_str(), kBackupAttributeName, &value, 1);
    // The attribute decides whenever it can be read as one byte; the side file counts only
    // otherwise.
    if (n == 1)
        return value != 0;
    return FileExists(SideFile(path));
}
} // namespace plat::ns
