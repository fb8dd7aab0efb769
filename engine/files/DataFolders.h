#pragma once
// The folders the engine reads its data from and writes its caches to.
#include "engine/core/strings/CoreString.h"

CoreString GetDataFolderPath();
CoreString GetStreamingAssetsFolderPath();
CoreString GetSharedFolderPath();
// Created with missing parents when absent; empty when the shell names no
// folder or it cannot be created.
CoreString GetDocumentsFolderPath();
CoreString GetCachesFolderPath();

// The shell's Documents and Caches folders (set by the platform layer).
struct DataFolderShellHooks
{
    CoreString (*documentsPath)() = nullptr;
    CoreString (*cachesPath)() = nullptr;
};
void SetDataFolderShellHooks(const DataFolderShellHooks& hooks);
