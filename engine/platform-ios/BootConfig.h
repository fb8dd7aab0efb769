#pragma once
// The start-up options: "key=value" lines of the bundle's boot.config, then
// the command line's "-key value" pairs, which win over the file.
#include <string>
#include <vector>

// Reads `path` (null: none) and the command-line arguments (without the
// program name). False when the file was asked for and could not be read;
// the arguments are taken in any case.
bool ReadBootConfig(const char* path, const std::vector<std::string>& arguments);
// Adds the "key=value" lines of a boot.config text (later keys win).
void ParseBootConfigText(const std::string& text);
// The value of `key`, or null.
const char* GetBootConfigValue(const char* key);
void ClearBootConfig();
