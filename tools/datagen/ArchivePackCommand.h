#pragma once
// The archivepack tool's work: packs a folder into an archive in any layout
// the loader reads, or lists an archive through the engine's own reader.
#include <string>
#include <vector>

#include "tools/datagen/ArchivePacker.h"

// Every regular file below `folder`, with paths relative to it ('/'
// separated, sorted), as files of an archive; serialized files are those
// without an extension or with "assets" / "sharedAssets". False when the
// folder cannot be read.
bool CollectArchiveFiles(const std::string& folder, std::vector<ArchiveWriterFile>& out, std::string& error);

// argv[0] is the tool's name. Messages go to `out`; the result is the
// process exit code (0 done, 1 failed, 2 bad usage).
int RunArchivePackCommand(int argc, const char* const* argv, std::string& out);
