#pragma once
// System fonts by family name, through the machine's font configuration.
// The family is the one mandatory attribute: a match from another family
// (the configuration's fallback) counts as no match.
#include <string>

namespace plat::services
{
struct SystemFont
{
    bool found = false;
    std::string path; // font file
    std::string name; // PostScript name, else full name
    std::string family;
    std::string style;
    bool bold = false;
    bool italic = false;
};

SystemFont FindSystemFont(const std::string& family, bool bold, bool italic);

// Reading the machine's font configuration (a few dozen files, and the font
// caches) is the larger part of the first lookup: this begins it on a thread
// of its own, so that a first lookup later finds it read or waits only for
// the rest. Once per process; later calls do nothing.
void LoadSystemFontsAhead();
} // namespace plat::services
