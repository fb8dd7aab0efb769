#pragma once
// Writes the scripts' metadata file: the class registry compiled into this
// tool, which must link the same script assemblies as the player that reads
// the data (the one CMake list of script assemblies sees to that). The
// layout is described in zaltro/global_metadata.h.
#include <cstdint>
#include <string>
#include <vector>

#include "zaltro/global_metadata.h"

// Inside a bundle's "Data" folder.
extern const char* const kGlobalMetadataBundlePath; // "Managed/Metadata/global-metadata.dat"

// The file's bytes for a dump (header, digest and the classes in the dump's
// order): the same dump always gives the same bytes.
std::vector<uint8_t> EncodeGlobalMetadata(const zaltro::MetadataDump& dump);

// Describes the compiled registry and writes it to `path`, making folders.
bool WriteGlobalMetadataFile(const std::string& path, std::string& error);
