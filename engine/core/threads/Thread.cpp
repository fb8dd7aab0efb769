#include "engine/core/threads/Thread.h"

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

Thread::Thread()
    : m_Thread(), m_Joinable(false), m_QuitRequested(false), m_Running(false), m_Priority(kPriorityNormal),
      m_SystemThreadId(0), m_QoSClass(QualityOfServiceClass(kPriorityNormal)), m_ScratchSize(kThreadDefaultScratchSize),
      m_Entry(nullptr), m_UserData(nullptr), m_Name(nullptr)
{
}

Thread::~Thread()
{
    if (m_Joinable && !IsCurrentThread())
        WaitForExit(true);
    FreeWithLabel(m_Name, kMemThread);
}

void Thread::SetName(const char* name)
{
    FreeWithLabel(m_Name, kMemThread);
    m_Name = nullptr;
    if (name == nullptr)
        return;
    size_t len = std::strlen(name);
    m_Name = static_cast<char*>(ORVEX_MALLOC(kMemThread, len + 1));
    std::memcpy(m_Name, name, len + 1);
}

int Thread::QualityOfServiceClass(int priority)
{
    static const int kClasses[6] = {9, 17, 21, 21, 25, 33};
    if (priority < 0 || priority > 5)
        return kClasses[0];
    return kClasses[priority];
}

int Thread::NiceValueForPriority(int priority)
{
    // 4 and 5 ask for the maximum, 2 for the default, 1 lies half-way between
    // the minimum and the default; anything else (3 included) gets the minimum.
    switch (priority)
    {
    case 4:
    case 5:
        return -20;
    case 2:
        return 0;
    case 1:
        return 10;
    default:
        return 19;
    }
}

void Thread::Run(EntryFunc entry, void* userData, uint32_t stackSize, int64_t processorMask)
{
    if (m_Joinable)
    {
        LogReport("Thread::Run called on a thread that is already started", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    m_Entry = entry;
    m_UserData = userData;
    m_QuitRequested.store(false, std::memory_order_relaxed);
    m_QoSClass = QualityOfServiceClass(GetPriority());
    m_Running.store(true, std::memory_order_release);

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (stackSize != 0)
    {
        size_t size = stackSize < PTHREAD_STACK_MIN ? PTHREAD_STACK_MIN : stackSize;
        pthread_attr_setstacksize(&attr, size);
    }
    bool affinity = false;
    if (processorMask != kAnyProcessor && processorMask != 0)
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int i = 0; i < 64; ++i)
            if (processorMask & (int64_t(1) << i))
                CPU_SET(i, &set);
        affinity = pthread_attr_setaffinity_np(&attr, sizeof(set), &set) == 0;
    }
    int err = pthread_create(&m_Thread, &attr, &Thread::ThreadEntry, this);
    if (err != 0 && affinity)
    {
        // A mask naming no processor we may use is a request we cannot honour;
        // run anywhere rather than not at all.
        pthread_attr_destroy(&attr);
        pthread_attr_init(&attr);
        if (stackSize != 0)
            pthread_attr_setstacksize(&attr, stackSize < PTHREAD_STACK_MIN ? PTHREAD_STACK_MIN : stackSize);
        err = pthread_create(&m_Thread, &attr, &Thread::ThreadEntry, this);
    }
    pthread_attr_destroy(&attr);
    if (err != 0)
    {
        m_Running.store(false, std::memory_order_release);
        char msg[256];
        std::snprintf(msg, sizeof(msg), "Failed to create thread '%s' (error %d)", m_Name ? m_Name : "", err);
        LogReport(msg, 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    m_Joinable = true;
}

void* Thread::ThreadEntry(void* param)
{
    Thread* self = static_cast<Thread*>(param);
    self->m_SystemThreadId.store(static_cast<int>(syscall(SYS_gettid)), std::memory_order_release);
    InitializeCurrentThreadScratch(self->m_ScratchSize);
    if (self->m_Name != nullptr)
    {
        char osName[kMaxOSNameLength + 1];
        std::strncpy(osName, self->m_Name, kMaxOSNameLength);
        osName[kMaxOSNameLength] = '\0';
        pthread_setname_np(pthread_self(), osName);
    }
    self->ApplyPriority();
    void* result = self->m_Entry(self->m_UserData);
    ReleaseCurrentThreadAllocators();
    self->m_Running.store(false, std::memory_order_release);
    return result;
}

void Thread::ApplyPriority()
{
    int tid = m_SystemThreadId.load(std::memory_order_acquire);
    if (tid == 0)
        return;
    int nice = NiceValueForPriority(GetPriority());
    // Raising priority needs privileges this process usually lacks; going as far
    // as allowed is all we ask, so failures are ignored.
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) != 0 && nice < 0)
    {
        struct rlimit lim;
        if (getrlimit(RLIMIT_NICE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY)
        {
            int floorNice = 20 - static_cast<int>(lim.rlim_cur);
            if (floorNice < 0)
                setpriority(PRIO_PROCESS, static_cast<id_t>(tid), floorNice);
        }
    }
}

void Thread::SetPriority(int priority)
{
    m_Priority.store(priority, std::memory_order_relaxed);
    if (IsRunning())
        ApplyPriority();
}

void Thread::SignalQuit()
{
    m_QuitRequested.store(true, std::memory_order_seq_cst);
}

bool Thread::IsCurrentThread() const
{
    return m_Joinable && pthread_equal(m_Thread, pthread_self());
}

void Thread::WaitForExit(bool signalQuit)
{
    if (signalQuit)
        SignalQuit();
    if (!m_Joinable)
        return;
    if (IsCurrentThread())
    {
        char msg[512];
        std::snprintf(msg, sizeof(msg), "***Thread '%s' tried to join itself!***", m_Name ? m_Name : "");
        LogReport(msg, 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    pthread_join(m_Thread, nullptr);
    m_Joinable = false;
    m_SystemThreadId.store(0, std::memory_order_relaxed);
    m_Running.store(false, std::memory_order_release);
}

void ThreadYield()
{
    sched_yield();
}

int GetProcessorCount()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
    {
        int n = CPU_COUNT(&set);
        if (n > 0)
            return n;
    }
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}
