#pragma once
// Start/stop capture of console output, for tests that check one report at a time.
#include <memory>
#include <string>

#include "tests/core/log/ConsoleCapture.h"

inline std::unique_ptr<ConsoleCapture>& ActiveConsoleCapture()
{
    static std::unique_ptr<ConsoleCapture> capture;
    return capture;
}

inline void StartConsoleCapture()
{
    ActiveConsoleCapture() = std::make_unique<ConsoleCapture>();
}

inline std::string StopConsoleCapture()
{
    std::string text = ActiveConsoleCapture() ? ActiveConsoleCapture()->Text() : std::string();
    ActiveConsoleCapture().reset();
    return text;
}
