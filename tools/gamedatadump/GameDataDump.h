#pragma once
// Prints a file written by the binary object serializer (a save slot, the
// master-data cache) as indented text: every object's class and fields by
// name, arrays with their length and their present entries.

#include <string>

namespace gamedatadump
{
// False with a message in `out` when the file cannot be read or parsed.
bool DumpFile(const std::string& path, std::string& out);
} // namespace gamedatadump
