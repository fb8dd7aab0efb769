#pragma once
// A headless run can pretend that its OpenGL ES driver reports another
// context version (--gl-version=M.N), so that start-up on drivers this
// machine does not have can be tried: the version queries answer the
// pretended numbers, every other call reaches the real driver.

namespace plat::host
{
// Installs the pretence (a negative major removes it).
void PretendGlVersion(int major, int minor);
} // namespace plat::host
