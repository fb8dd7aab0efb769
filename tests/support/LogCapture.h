#pragma once
// Collects the messages the engine reports while a test step runs. Reports
// reach it from whichever thread makes them (a read thread, a job worker), so
// adding one is locked; read the messages once those threads are done.
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/log/LogReport.h"

class LogCapture
{
public:
    LogCapture() { RegisterLogEntryCallback(&LogCapture::OnEntry, this); }
    ~LogCapture() { UnregisterLogEntryCallback(&LogCapture::OnEntry, this); }
    // Every message reported so far, one per line.
    std::string Take() const
    {
        std::lock_guard<std::mutex> hold(lock);
        std::string all;
        for (const std::string& m : messages)
            all += m + "\n";
        return all;
    }
    std::vector<std::string> messages;

private:
    static void OnEntry(void* self, const LogEntry& entry, LogType, bool)
    {
        LogCapture& capture = *static_cast<LogCapture*>(self);
        std::lock_guard<std::mutex> hold(capture.lock);
        capture.messages.push_back(entry.message);
    }
    mutable std::mutex lock;
};
