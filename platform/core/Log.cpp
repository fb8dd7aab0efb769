/*
 * Sends each line either to the installed sink or to stderr. The formatting functions build the
 * whole string first and end in LogLine, and one mutex guards both the sink and the stderr write.
 */
#include "platform/core/Log.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace plat
{
namespace
{
std::mutex g_Mutex;
LogSink& Sink()
{
    static LogSink sink;
    return sink;
}
} // namespace

void LogLine(const std::string& line)
{
    // The sink is copied under the lock and called outside it, so a sink that calls SetLogSink
    // does not deadlock on the non-recursive mutex.
    LogSink sink;
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        sink = Sink();
    }
    if (sink)
    {
        sink(line);
        return;
    }
    std::lock_guard<std::mutex> lock(g_Mutex);
    std::fprintf(stderr, "orvex-player: %s\n", line.c_str());
    std::fflush(stderr);
}

void LogFormatV(const char* format, va_list args)
{
    va_list copy;
    // The measuring pass uses up its va_list, so it gets a copy and the second pass reads args.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0)
    {
        // When formatting fails, the raw format string is still logged.
        LogLine(format);
        return;
    }
    std::vector<char> buffer(static_cast<size_t>(n) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    std::string line(buffer.data(), static_cast<size_t>(n));
    // One line per call: a trailing newline is the caller's habit, not content.
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    LogLine(line);
}

void LogFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogFormatV(format, args);
    va_end(args);
}

LogSink SetLogSink(LogSink sink)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    LogSink previous = std::move(Sink());
    Sink() = std::move(sink);
    return previous;
}
} // namespace plat
