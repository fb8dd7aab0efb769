#pragma once
// Captures what the engine reports while a test step runs.
#include <gtest/gtest.h>

#include <string>

class LogCapture
{
public:
    LogCapture() { testing::internal::CaptureStderr(); }
    ~LogCapture()
    {
        if (!m_Done)
            testing::internal::GetCapturedStderr();
    }
    // Ends the capture and returns everything reported.
    std::string Take()
    {
        m_Done = true;
        return testing::internal::GetCapturedStderr();
    }

private:
    bool m_Done = false;
};
