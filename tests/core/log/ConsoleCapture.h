#pragma once
// Captures console output through the console hook for the length of a test.
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/log/Console.h"

class ConsoleCapture
{
public:
    ConsoleCapture() { SetConsolePrintHook(&ConsoleCapture::Hook, this); }
    ~ConsoleCapture() { SetConsolePrintHook(nullptr, nullptr); }

    std::string Text() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::string all;
        for (const std::string& piece : m_Pieces)
            all += piece;
        return all;
    }
    std::vector<std::string> Pieces() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Pieces;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Pieces.clear();
    }

    // For death tests: the child's console goes to stderr, where the matcher looks.
    static void ToStderr(void*, const char* text, size_t length) { fwrite(text, 1, length, stderr); }

private:
    static void Hook(void* self, const char* text, size_t length)
    {
        ConsoleCapture* capture = static_cast<ConsoleCapture*>(self);
        std::lock_guard<std::mutex> lock(capture->m_Mutex);
        capture->m_Pieces.emplace_back(text, length);
    }

    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Pieces;
};
