#pragma once
// XML property lists: reading and writing. Input is untrusted (bundle files,
// preference files, provisioning profiles): the reader checks every bound,
// limits nesting, and answers false with a message for anything malformed.
#include "platform/foundation/PlistValue.h"

#include <string>
#include <string_view>

namespace plat::ns
{
// Deepest nesting of arrays and dictionaries the reader accepts.
constexpr int kPlistMaxDepth = 256;
// Largest property-list file the file reader accepts.
constexpr long long kPlistMaxFileBytes = 64LL << 20;

bool ReadPropertyList(std::string_view xml, PlistValue* out, std::string* error = nullptr);
std::string WritePropertyList(const PlistValue& value);

// The entries of the root dictionary that were read whole before the text
// went wrong (all of them when only what follows the root is damaged): what
// a damaged file still holds. Empty when the root is not a dictionary.
PlistValue::Dictionary SalvagePropertyListDictionary(std::string_view xml);

bool ReadPropertyListFile(const std::string& path, PlistValue* out, std::string* error = nullptr);
// Writes to "<path>.tmp", flushes it to the disk, then renames over `path`
// (FileManager::WriteFileAtomically), so a crash leaves the old file or the
// new one, never half of one. False with the reason when it cannot.
bool WritePropertyListFile(const std::string& path, const PlistValue& value, std::string* error = nullptr);

// Base64 as property lists use it (whitespace ignored when decoding).
std::string EncodeBase64(const std::vector<uint8_t>& bytes);
bool DecodeBase64(std::string_view text, std::vector<uint8_t>* out);
} // namespace plat::ns
