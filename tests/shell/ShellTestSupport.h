#pragma once
// In-process runs of the shell over the recording engine fake.
#include "platform/core/HostConfig.h"

#include <memory>
#include <string>

namespace plat::host
{
class HeadlessHost;
}

// A headless host on `model` with every shell and stand-in state reset;
// launching the delegate is left to the test.
std::unique_ptr<plat::host::HeadlessHost> MakeShellHost(const std::string& model = "iPhone9,1",
                                                        plat::GlMode gl = plat::GlMode::Egl);
// Forgets the shell's process-wide state (flags, API choice, displays).
void ResetShellState();
