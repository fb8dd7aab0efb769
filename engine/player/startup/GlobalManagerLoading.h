#pragma once
// Loading the project-wide managers from the global-managers file: each entry
// of the manager table is stored at local id = index + 1.
#include "engine/core/strings/CoreString.h"

// The settings managers (entries 0, 1, 10, 6, 11, 18, in that order). Empty
// text on success, else the reason.
core::string LoadGlobalGameManagerSettings(const char* path);
// Every other manager whose class is registered, then the assets file the
// managers reference. Empty text on success.
core::string LoadGlobalGameManagers(const char* path, const char* assetsPath);
