#pragma once
// Static registration of a module's start-up and shut-down steps:
//
//   static RegisterRuntimeInitializeAndCleanup s_Register(InitFoo, CleanupFoo, 0, nullptr);
//
// ExecuteInitializations sorts the records by order (ties keep registration
// order) and runs each init once; records registered later run at the next
// call. ExecuteCleanups runs the clean-ups of the initialised records in the
// reverse of that order, once. More than kMaxRecords registrations end the
// process: a module that silently missed its start-up would fail far later.
#include <cstdint>

class RuntimeInitializeAndCleanupList;

class RegisterRuntimeInitializeAndCleanup
{
public:
    typedef void (*CallbackFunction)(void* userData);

    static constexpr int kMaxRecords = 500;

    // Registers into the engine-wide list. init may be null.
    RegisterRuntimeInitializeAndCleanup(CallbackFunction init, CallbackFunction cleanup, int order = 0,
                                        void* userData = nullptr);
    // Registers into a given list (tests, tools).
    RegisterRuntimeInitializeAndCleanup(RuntimeInitializeAndCleanupList& list, CallbackFunction init,
                                        CallbackFunction cleanup, int order = 0, void* userData = nullptr);

    static void Register(RegisterRuntimeInitializeAndCleanup* record);
    static void ExecuteInitializations();
    static void ExecuteCleanups();

    CallbackFunction m_Init;
    CallbackFunction m_Cleanup;
    int m_Order;
    void* m_UserData;
    bool m_Initialized = false;
};

// The records of one list; the engine has one (GetRuntimeInitializeAndCleanupList).
class RuntimeInitializeAndCleanupList
{
public:
    void Register(RegisterRuntimeInitializeAndCleanup* record);
    void ExecuteInitializations();
    void ExecuteCleanups();
    int GetCount() const { return m_Count; }

private:
    RegisterRuntimeInitializeAndCleanup* m_Records[RegisterRuntimeInitializeAndCleanup::kMaxRecords] = {};
    int m_Count = 0;
    bool m_Sorted = true;
};

RuntimeInitializeAndCleanupList& GetRuntimeInitializeAndCleanupList();
