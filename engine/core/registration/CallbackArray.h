#pragma once
// A fixed list of callbacks run in registration order. Lists are filled at
// start-up and emptied at shut-down on the main thread and invoked by the code
// that owns the event; no lock is taken here.
//
// An entry is either a plain function of the list's arguments or a function
// that receives a user-data pointer first. The list stores the function
// erased; the owner invokes with the argument types spelt out
// (list.Invoke<bool>(paused)), and every registered function must have exactly
// those parameter types.
#include <cstdint>
#include <type_traits>

class CallbackArray
{
public:
    static constexpr int kMaxCallback = 65;

    typedef void (*ErasedFunction)();

    struct Entry
    {
        ErasedFunction function;
        void* userData;
        bool hasUserData;
    };

    // Appends a plain entry; a full list reports and refuses (false).
    template <typename... Args> bool Register(void (*function)(Args...))
    {
        return RegisterErased(reinterpret_cast<ErasedFunction>(function), nullptr, false);
    }

    // Appends an entry whose function receives userData first.
    template <typename... Args> bool Register(void (*function)(void*, Args...), void* userData)
    {
        return RegisterErased(reinterpret_cast<ErasedFunction>(function), userData, true);
    }

    // Removes the first entry holding (function, userData) and moves the later
    // entries down by one; nothing happens when there is none. Plain entries
    // match with userData null.
    template <typename F> void Unregister(F* function, void* userData = nullptr)
    {
        UnregisterErased(reinterpret_cast<ErasedFunction>(function), userData);
    }

    // True when an entry holds (function, userData); callers that must not
    // register twice ask first.
    template <typename F> bool Contains(F* function, void* userData = nullptr) const
    {
        return IndexOf(reinterpret_cast<ErasedFunction>(function), userData) >= 0;
    }

    // Calls every entry in registration order. The argument types are given
    // explicitly so that they match the registered functions exactly. An entry
    // that unregisters itself while running does not make the next one skip:
    // the index is held back when the entry at it changed.
    template <typename... Args> void Invoke(std::type_identity_t<Args>... args) const
    {
        for (int i = 0; i < m_Count; ++i)
        {
            const Entry entry = m_Entries[i];
            if (entry.hasUserData)
                reinterpret_cast<void (*)(void*, Args...)>(entry.function)(entry.userData, args...);
            else
                reinterpret_cast<void (*)(Args...)>(entry.function)(args...);
            if (i < m_Count && (m_Entries[i].function != entry.function || m_Entries[i].userData != entry.userData))
                --i;
        }
    }

    int GetCount() const { return m_Count; }
    const Entry& GetEntry(int index) const { return m_Entries[index]; }
    void Clear();

    bool RegisterErased(ErasedFunction function, void* userData, bool hasUserData);
    void UnregisterErased(ErasedFunction function, void* userData);
    int IndexOf(ErasedFunction function, void* userData) const;

private:
    Entry m_Entries[kMaxCallback] = {};
    int m_Count = 0;
};
