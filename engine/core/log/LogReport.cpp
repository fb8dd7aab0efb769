// Provisional report path: classification and a plain console line.
#include "engine/core/log/LogReport.h"

#include <cstdio>

LogType LogTypeFromMode(int32_t mode)
{
    if (mode & 0x20000) return kLogTypeException;
    if (mode & 0x102951) return kLogTypeError;
    if (mode & 0x200002) return kLogTypeAssert;
    if (mode & 0x1280) return kLogTypeWarning;
    return kLogTypeLog;
}

void LogReport(const char* message, int32_t, const char* file, int32_t line, int32_t, int32_t, int32_t, Object*)
{
    std::fprintf(stderr, "%s (Filename: %s Line: %i)\n", message ? message : "", file ? file : "", line);
}
