#pragma once
// The start-up options: "key=value" lines of the bundle's boot.config, then
// the command line's "-key value" pairs, which win over the file.
#include <cstddef>
#include <string>
#include <vector>

// Reads `path` (null: none) and the command-line arguments (without the
// program name). False when the file was asked for and could not be read or
// was refused (then none of its lines count and `error` says why); the
// arguments are taken in any case.
bool ReadBootConfig(const char* path, const std::vector<std::string>& arguments, std::string* error = nullptr);
// Takes a whole boot.config text: refused (false, nothing taken, `error`
// set) when it is larger than 64 KiB or is not text (holds a NUL byte);
// otherwise its "key=value" lines are added as ParseBootConfigText does.
constexpr size_t kMaxBootConfigBytes = 64 * 1024;
bool LoadBootConfigText(const std::string& text, std::string* error);
// Adds the "key=value" lines of a boot.config text (later keys win).
void ParseBootConfigText(const std::string& text);
// The value of `key`, or null.
const char* GetBootConfigValue(const char* key);
void ClearBootConfig();
