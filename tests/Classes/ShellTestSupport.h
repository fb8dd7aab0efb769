#pragma once
// In-process runs of the shell over the recording engine fake.
#include "platform/core/HostConfig.h"
#include "platform/foundation/PlistValue.h"

#include <memory>
#include <string>
#include <vector>

namespace plat::host
{
class HeadlessHost;
}

// A headless host on `model` with every shell and stand-in state reset;
// launching the delegate is left to the test.
std::unique_ptr<plat::host::HeadlessHost> MakeShellHost(const std::string& model = "iPhone9,1",
                                                        plat::GlMode gl = plat::GlMode::Egl,
                                                        const std::string& bundle = "/nonexistent-bundle",
                                                        const std::string& systemVersion = "");
// A bundle folder named after the running test with this Info.plist and
// empty files at the given relative paths; answers its path.
std::string WriteTestBundle(const plat::ns::PlistValue& info, const std::vector<std::string>& files = {});
// Forgets the shell's process-wide state (flags, API choice, displays).
void ResetShellState();
