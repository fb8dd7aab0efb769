#pragma once
// The sandbox: the user-domain folders under the host's home, app-group
// containers, and the "do not back up" file attribute.
#include <string>

namespace plat::ns
{
enum class SearchPath
{
    Documents, // home/Documents
    Library,   // home/Library
    Caches,    // home/Library/Caches
};

class FileManager
{
public:
    // The folder for `which` under the configured home, created when missing.
    static std::string UserDomainPath(SearchPath which);

    // home/AppGroups/<id>, created, when the main bundle's Info.plist lists
    // `id` under "OrvexStandInAppGroups" (on a device the signing entitlement
    // decides); empty otherwise.
    static std::string ContainerForSecurityApplicationGroup(const std::string& id);

    static bool FileExists(const std::string& path, bool* isDirectory = nullptr);
    // Creates the folder and the missing folders above it.
    static bool CreateDirectories(const std::string& path);
    static bool RemoveItem(const std::string& path);

    // Saves `bytes` as `path` so that a crash or power loss leaves the old
    // file or the new one: writes "<path>.tmp", flushes it and its folder to
    // the disk, renames it over `path` and flushes the folder again. False
    // with the reason (the step and the system's message) when any step
    // fails; the temporary file is removed then and `path` is untouched.
    static bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error);

    // Marks a file to be left out of backups. Uses a user extended attribute;
    // on file systems that refuse those, a side file "<dir>/.<name>.xattr-MobileBackup"
    // holds the flag instead. Clearing removes the mark and answers false when
    // the file had none.
    static bool SetExcludedFromBackup(const std::string& path, bool excluded);
    static bool IsExcludedFromBackup(const std::string& path);
};

extern const char* const kBackupAttributeName; // "user.com.apple.MobileBackup"
} // namespace plat::ns
