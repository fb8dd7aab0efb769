/*
 * Keeps pointers to start-up and shut-down records in a fixed array and runs their callbacks,
 * forwards for start-up and backwards for shut-down. m_Initialized links the two passes: the first
 * sets it, the second acts just on records that have it and clears it, so a later start-up pass
 * can run them again. No lock guards the array or the flags, so callers must not register or run
 * passes from several threads at once.
 */
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/core/log/LogReport.h"

RuntimeInitializeAndCleanupList& GetRuntimeInitializeAndCleanupList()
{
    // Built on the first call, so static records in other files can register whatever order those
    // files are initialised in.
    static RuntimeInitializeAndCleanupList s_List;
    return s_List;
}

RegisterRuntimeInitializeAndCleanup::RegisterRuntimeInitializeAndCleanup(CallbackFunction init,
                                                                         CallbackFunction cleanup, int order,
                                                                         void* userData)
    : RegisterRuntimeInitializeAndCleanup(GetRuntimeInitializeAndCleanupList(), init, cleanup, order, userData)
{
}

RegisterRuntimeInitializeAndCleanup::RegisterRuntimeInitializeAndCleanup(RuntimeInitializeAndCleanupList& list,
                                                                         CallbackFunction init,
                                                                         CallbackFunction cleanup, int order,
                                                                         void* userData)
    : m_Init(init), m_Cleanup(cleanup), m_Order(order), m_UserData(userData)
{
    // The list keeps the address, not a copy, so the record must stay alive as long as passes may
    // run.
    list.Register(this);
}

void RegisterRuntimeInitializeAndCleanup::Register(RegisterRuntimeInitializeAndCleanup* record)
{
    GetRuntimeInitializeAndCleanupList().Register(record);
}

void RegisterRuntimeInitializeAndCleanup::ExecuteInitializations()
{
    GetRuntimeInitializeAndCleanupList().ExecuteInitializations();
}

void RegisterRuntimeInitializeAndCleanup::ExecuteCleanups()
{
    GetRuntimeInitializeAndCleanupList().ExecuteCleanups();
}

void RuntimeInitializeAndCleanupList::Register(RegisterRuntimeInitializeAndCleanup* record)
{
    // With 499 records held the 500th still fits; the next one finds m_Count at 500 and is
    // reported as 501.
    if (m_Count >= RegisterRuntimeInitializeAndCleanup::kMaxRecords)
    {
        char message[160];
        std::snprintf(message, sizeof(message),
                      "RegisterRuntimeInitializeAndCleanup::Register has reached the limit %d MaxLimit %d", m_Count + 1,
                      RegisterRuntimeInitializeAndCleanup::kMaxRecords);
        LogReport(message, 0, "", __LINE__, kLogModeError);
        std::fflush(stdout);
        std::abort();
    }
    m_Records[m_Count++] = record;
    m_Sorted = false;
}

void RuntimeInitializeAndCleanupList::ExecuteInitializations()
{
    if (!m_Sorted)
    {
        // Orders 5, 0, 5 become 0, 5, 5 with the two fives in registration order.
        std::stable_sort(m_Records, m_Records + m_Count,
                         [](const RegisterRuntimeInitializeAndCleanup* a, const RegisterRuntimeInitializeAndCleanup* b)
                         { return a->m_Order < b->m_Order; });
        m_Sorted = true;
    }
    // Records that an init registers wait for the next call.
    const int count = m_Count;
    for (int i = 0; i < count; ++i)
    {
        RegisterRuntimeInitializeAndCleanup* record = m_Records[i];
        if (record->m_Initialized)
            continue;
        // Set before the callback, so a nested pass started from it skips this record instead of
        // recursing.
        record->m_Initialized = true;
        if (record->m_Init != nullptr)
            record->m_Init(record->m_UserData);
    }
}

void RuntimeInitializeAndCleanupList::ExecuteCleanups()
{
    // No sort is needed here: records added since the last start-up pass sit at the end with their
    // flag clear and are skipped.
    for (int i = m_Count - 1; i >= 0; --i)
    {
        RegisterRuntimeInitializeAndCleanup* record = m_Records[i];
        if (!record->m_Initialized)
            continue;
        record->m_Initialized = false;
        if (record->m_Cleanup != nullptr)
            record->m_Cleanup(record->m_UserData);
    }
}
