#pragma once
// The system log: one line per call, to stderr, with a process prefix as the
// device's log shows it. A sink can be installed to capture the lines (tests,
// the trace); the sink sees each line without prefix or newline.
#include <cstdarg>
#include <functional>
#include <string>

namespace plat
{
using LogSink = std::function<void(const std::string& line)>;

void LogLine(const std::string& line);
void LogFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogFormatV(const char* format, va_list args);

// Replaces the sink; returns the previous one. An empty sink writes to stderr.
LogSink SetLogSink(LogSink sink);
} // namespace plat
