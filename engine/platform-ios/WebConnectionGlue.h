#pragma once
// The phone transport's platform side: header dictionaries for new
// connections, and the shell's web-connection functions handed to the
// web-request module at start-up.
#include <cstddef>

void* CreateHeaderDictionary(size_t capacity);
void AddHeaderToDictionary(void* dictionary, const char* name, const char* value);
void InstallShellWebConnections();
