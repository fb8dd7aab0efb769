#include "Runtime/Nova/ScriptingThreadContext.h"

#include <pthread.h>

namespace
{
// Made before main runs and deleted at exit; a key that could not be made
// leaves every thread's value null.
struct ThreadContextKey
{
    pthread_key_t key{};
    bool valid = false;
    ThreadContextKey() { valid = pthread_key_create(&key, nullptr) == 0; }
    ~ThreadContextKey()
    {
        if (valid)
            pthread_key_delete(key);
        valid = false;
    }
};

ThreadContextKey& Key()
{
    static ThreadContextKey s_Key;
    return s_Key;
}

// Creates the key while the program starts, before any thread can ask.
const bool s_KeyMadeAtStart = Key().valid;
} // namespace

void* GetScriptingThreadContext()
{
    ThreadContextKey& k = Key();
    return k.valid ? pthread_getspecific(k.key) : nullptr;
}

void SetScriptingThreadContext(void* value)
{
    ThreadContextKey& k = Key();
    if (k.valid)
        pthread_setspecific(k.key, value);
}

void* ExchangeScriptingThreadContext(void* value)
{
    void* previous = GetScriptingThreadContext();
    SetScriptingThreadContext(value);
    return previous;
}
