#pragma once
// Shared pieces of the player tests: class registration, a virtual engine
// clock, records of the shell's present calls, console capture and owned
// managers in the manager table.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/objects/GameManager.h"

// Registers the object system's and the player's classes once per process.
// (The device's shell hooks, recording into GetShellCalls, and the null
// device factory are installed when the test program starts.)
void RegisterPlayerTestClasses();

class GfxDevice;
// The player's tests draw nothing: the device factory they install makes the null device.
GfxDevice* MakeNullGfxDevice();

// The engine clock driven by the test: starts at 0 and moves only by Advance.
class VirtualClock
{
public:
    VirtualClock();
    ~VirtualClock();
    void Advance(double seconds);

private:
    static uint64_t Read();
    // Read by the preload thread too.
    static std::atomic<uint64_t> s_Nanoseconds;
};

// What the shell's present and graphics-initialised functions received.
struct ShellCallRecord
{
    int presents = 0;
    int gfxInited = 0;
    const void* lastStats = nullptr;
    int renderingAPI = 3; // what the shell answers as its selected API
};
ShellCallRecord& GetShellCalls();

// Console text printed while the capture lives.
class ConsoleCapture
{
public:
    ConsoleCapture();
    ~ConsoleCapture();
    std::string text;
};

// Creates a manager from code and puts it into its table entry; the entry is
// cleared and the manager destroyed with the holder.
template <typename T> class ScopedManager
{
public:
    explicit ScopedManager(int index) : m_Index(index)
    {
        m_Manager = CreateObjectFromCode<T>();
        SetGameManager(index, m_Manager);
    }
    ~ScopedManager()
    {
        SetGameManager(m_Index, nullptr);
        Object::DestroyObject(m_Manager);
    }
    ScopedManager(const ScopedManager&) = delete;
    ScopedManager& operator=(const ScopedManager&) = delete;
    T* operator->() const { return m_Manager; }
    T& operator*() const { return *m_Manager; }

private:
    int m_Index;
    T* m_Manager;
};
