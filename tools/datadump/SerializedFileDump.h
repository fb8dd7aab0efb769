#pragma once
// Prints a serialized file: its header, its tables and every object as JSON,
// read through the object's stored type tree alone (no class code is asked,
// so files of classes this build does not know print as well). The file is
// opened by the engine's reader, so whatever it refuses is refused here too.
// Needs the virtual file system and the async read manager.
#include <string>

// False when the file cannot be read or is refused; `out` then ends with the
// reason.
bool DumpSerializedFile(const char* path, std::string& out);

// One object's bytes as JSON by a stored tree (exposed for tests).
#include "engine/transfer/TypeTree.h"
bool DumpStoredObject(const TypeTree& tree, const uint8_t* bytes, size_t size, std::string& out, std::string* error);
