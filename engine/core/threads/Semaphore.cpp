#include "engine/core/threads/Semaphore.h"

#include <cerrno>

void Semaphore::Create()
{
    if (m_Created)
        return;
    sem_init(&m_Semaphore, 0, 0);
    m_Created = true;
}

void Semaphore::Destroy()
{
    if (!m_Created)
        return;
    sem_destroy(&m_Semaphore);
    m_Created = false;
}

void Semaphore::Signal()
{
    sem_post(&m_Semaphore);
}

void Semaphore::WaitForSignal()
{
    while (sem_wait(&m_Semaphore) != 0 && errno == EINTR)
    {
    }
}

void Semaphore::Reset()
{
    // Draining in place (rather than destroying and re-creating) keeps a thread
    // that is blocked on the semaphore safe.
    while (sem_trywait(&m_Semaphore) == 0)
    {
    }
}
