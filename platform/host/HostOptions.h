#pragma once
// The player's host options: "--name=value" switches that configure the
// host, stripped from the command line; everything else (the engine's own
// single-dash switches, unknown arguments) passes on unchanged and in order.
// "--" ends the host options; what follows passes on as it stands.
#include "platform/core/HostConfig.h"

#include <string>
#include <vector>

namespace plat::host
{
enum class ParseResult
{
    Ok,
    Help,  // --help: print HelpText() and exit 0
    Error, // *error says why: exit 1
};

ParseResult ParseHostOptions(int argc, const char* const* argv, HostConfig* config, std::vector<std::string>* rest,
                             std::string* error);
std::string HelpText();
} // namespace plat::host
