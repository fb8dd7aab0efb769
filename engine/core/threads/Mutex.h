#pragma once
// Recursive mutual-exclusion lock: the owner may take it again while holding it.
#include <pthread.h>

class Mutex
{
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    // Answers at once whether the lock was taken.
    bool TryLock();

private:
    pthread_mutex_t m_Mutex;
};

class MutexLockGuard
{
public:
    explicit MutexLockGuard(Mutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
    ~MutexLockGuard() { m_Mutex.Unlock(); }
    MutexLockGuard(const MutexLockGuard&) = delete;
    MutexLockGuard& operator=(const MutexLockGuard&) = delete;

private:
    Mutex& m_Mutex;
};
