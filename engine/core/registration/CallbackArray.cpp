/*
 * Keeps the entries packed in slots 0 to m_Count - 1 in registration order, which the search,
 * removal and Invoke loops rely on. Duplicates are accepted, and each needs its own removal.
 */
#include "engine/core/registration/CallbackArray.h"

#include "engine/core/log/LogReport.h"

bool CallbackArray::RegisterErased(ErasedFunction function, void* userData, bool hasUserData)
{
    if (m_Count >= kMaxCallback)
    {
        LogReport("Callback registration failed. Increase kMaxCallback.", 0, "", __LINE__, kLogModeError);
        return false;
    }
    m_Entries[m_Count++] = Entry{function, userData, hasUserData};
    return true;
}

int CallbackArray::IndexOf(ErasedFunction function, void* userData) const
{
    for (int i = 0; i < m_Count; ++i)
        if (m_Entries[i].function == function && m_Entries[i].userData == userData)
            return i;
    return -1;
}

void CallbackArray::UnregisterErased(ErasedFunction function, void* userData)
{
    const int index = IndexOf(function, userData);
    if (index < 0)
        return;
    // Shifting rather than swapping in the last entry keeps the order, and lets Invoke notice that
    // the entry at its index changed.
    for (int i = index + 1; i < m_Count; ++i)
        m_Entries[i - 1] = m_Entries[i];
    --m_Count;
    m_Entries[m_Count] = Entry{};
}

void CallbackArray::Clear()
{
    for (int i = 0; i < m_Count; ++i)
        m_Entries[i] = Entry{};
    m_Count = 0;
}
