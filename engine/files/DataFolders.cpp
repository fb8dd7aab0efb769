/*
 * Builds the engine's folder paths. The data folder comes from the virtual file system's contents
 * path, while the documents and caches folders come from shell hooks and are created on request.
 * Until SetDataFolderShellHooks has run, both hooks are null and those two paths come back empty.
 */
#include "engine/files/DataFolders.h"

#include "engine/core/text/PathText.h"
#include "engine/files/FileHelpers.h"
#include "engine/files/VirtualFileSystem.h"

namespace
{
DataFolderShellHooks s_Hooks;

// Hands the path back only once the directory is there, so a caller that gets a non-empty string
// needs no check of its own.
CoreString EnsureFolder(CoreString folder)
{
    if (folder.empty())
        return folder;
    if (DirectoryExists(folder.c_str()))
        return folder;
    if (CreateDirectoryRecursive(folder.c_str()))
        return folder;
    return CoreString();
}
} // namespace

void SetDataFolderShellHooks(const DataFolderShellHooks& hooks)
{
    s_Hooks = hooks;
}

CoreString GetDataFolderPath()
{
    VirtualFileSystem* vfs = GetVirtualFileSystemIfExists();
    CoreString contents = vfs ? vfs->GetApplicationContentsPath() : CoreString();
    return JoinPath(contents, CoreString("Data"));
}

CoreString GetStreamingAssetsFolderPath()
{
    return JoinPath(GetDataFolderPath(), CoreString("Raw"));
}
CoreString GetSharedFolderPath()
{
    return CoreString("Shared");
}
CoreString GetDocumentsFolderPath()
{
    return EnsureFolder(s_Hooks.documentsPath ? s_Hooks.documentsPath() : CoreString());
}
CoreString GetCachesFolderPath()
{
    return EnsureFolder(s_Hooks.cachesPath ? s_Hooks.cachesPath() : CoreString());
}
