// Class constructors: run once, before the first use of a class's statics.

#include <mutex>
#include <thread>

#include "System/Exception.h"
#include "zaltro/gc.h"
#include "zaltro/metadata.h"

namespace zaltro
{
namespace
{
// One lock for all class constructors: a constructor that touches another
// class's statics runs that one inside it, on the same thread.
std::recursive_mutex g_cctorLock;

uint64_t ThreadToken()
{
    return std::hash<std::thread::id>{}(std::this_thread::get_id()) | 1;
}
} // namespace

void RunClassConstructor(Class* k)
{
    if (k->cctorState.load(std::memory_order_acquire) == 2)
        return;
    EnsureClass(k);
    std::lock_guard lock(g_cctorLock);
    switch (k->cctorState.load(std::memory_order_relaxed))
    {
    case 2:
        return;
    case 1:
        return; // requested again from inside its own constructor
    case 3:
        Raise(static_cast<System::Exception*>(GCHandleTarget(k->cctorError)));
    default:
        break;
    }
    if (!k->cctor)
    {
        k->cctorState.store(2, std::memory_order_release);
        return;
    }
    k->cctorThread.store(ThreadToken(), std::memory_order_relaxed);
    k->cctorState.store(1, std::memory_order_relaxed);
    try
    {
        k->cctor();
        k->cctorState.store(2, std::memory_order_release);
    }
    catch (...)
    {
        // The class stays unusable: every later use raises the same exception.
        System::Exception* inner = CurrentExceptionAsManaged();
        Ref<System::TypeInitializationException> ex = New<System::TypeInitializationException>(
            System::String::FromUtf8("The type initializer for '" + k->FullName() + "' threw an exception."),
            Ref<System::Exception>(inner));
        k->cctorError = GCHandleNew(ex.get(), false);
        k->cctorState.store(3, std::memory_order_release);
        Raise(ex);
    }
}
} // namespace zaltro
