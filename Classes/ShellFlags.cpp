/*
 * Holds the shell's one shared flag record and fills its version flags from a text.
 */
#include "Classes/ShellFlags.h"

#include "platform/foundation/NumericCompare.h"

ShellFlags g_ShellFlags;

void ComputeSystemVersionFlags(const char* systemVersion)
{
    const std::string v = systemVersion ? systemVersion : "";
    // Numeric comparison is needed because, as plain text, "10.3" sorts before "9.0".
    auto atLeast = [&](const char* release) { return plat::ns::CompareNumeric(v, release) >= 0; };
    g_ShellFlags.ios70OrNewer = atLeast("7.0");
    g_ShellFlags.ios80OrNewer = atLeast("8.0");
    g_ShellFlags.ios90OrNewer = atLeast("9.0");
    g_ShellFlags.ios91OrNewer = atLeast("9.1");
    g_ShellFlags.ios100OrNewer = atLeast("10.0");
}
