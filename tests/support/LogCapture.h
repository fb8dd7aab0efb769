#pragma once
// Collects the messages the engine reports while a test step runs.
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
        std::string all;
        for (const std::string& m : messages)
            all += m + "\n";
        return all;
    }
    std::vector<std::string> messages;

private:
    static void OnEntry(void* self, const LogEntry& entry, LogType, bool)
    {
        static_cast<LogCapture*>(self)->messages.push_back(entry.message);
    }
};
