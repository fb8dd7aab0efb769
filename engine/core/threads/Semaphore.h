#pragma once
// Counting semaphore starting at 0; waits have no time-out.
#include <semaphore.h>

class Semaphore
{
public:
    Semaphore() { Create(); }
    ~Semaphore() { Destroy(); }
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // (Re)creates the semaphore with count 0; creating a live one does nothing.
    void Create();
    // Releases it; later calls do nothing until Create.
    void Destroy();
    // Adds one: wakes one waiter or lets the next wait pass.
    void Signal();
    // Blocks until a count is available and takes it.
    void WaitForSignal();
    // Drops every pending signal: the count returns to 0. Waiters stay blocked.
    void Reset();

private:
    sem_t m_Semaphore;
    bool m_Created = false;
};
