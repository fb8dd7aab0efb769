#pragma once
// Text comparison with numeric search, as version texts are compared: runs of
// digits compare by value ("9.10" > "9.9"), everything else character by
// character.
#include <string>

namespace plat::ns
{
// -1, 0 or 1 as a compares with b.
int CompareNumeric(const std::string& a, const std::string& b);
} // namespace plat::ns
