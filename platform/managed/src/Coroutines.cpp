// Coroutine frames in the collected heap and the enumerator that steps them.

#include "System/Exception.h"
#include "zaltro/iterator.h"
#include "zaltro/register.h"

namespace zaltro
{
using Handle = std::coroutine_handle<Iterator::promise_type>;

// Runs a C++ coroutine as a managed enumerator. Creating the coroutine allocates its frame in the
// collected heap and a CoroutineEnumerator that points to it; Iterator is a handle on that
// enumerator. Each MoveNext resumes the body, and get_Current reads what the body left in the
// promise. An exception in the body is parked in the promise and raised again by MoveNext.
System::Object* Iterator::ZaltroToObject() const
{
    return enumerator_;
}
Ref<System::Collections::IEnumerator> Iterator::AsEnumerator() const
{
    return enumerator_;
}
CoroutineEnumerator* Iterator::operator->() const
{
    // Turns use of an empty Iterator into a managed exception.
    if (!enumerator_)
        ThrowNullReference();
    return enumerator_;
}

// The size covers the whole frame, locals included. Scanned memory lets the collector find objects
// that only a suspended body refers to.
void* Iterator::promise_type::operator new(size_t size)
{
    return AllocScanned(size);
}

Iterator Iterator::promise_type::get_return_object()
{
    auto* e = AllocRaw<CoroutineEnumerator>();
    e->frame = Handle::from_promise(*this).address();
    return Iterator(e);
}

void Iterator::promise_type::unhandled_exception()
{
    // Only stored here; the body then counts as finished, and MoveNext raises the exception in its
    // caller.
    error = CurrentExceptionAsManaged();
}

bool CoroutineEnumerator::MoveNext()
{
    if (disposed || !frame)
        return false;
    Handle h = Handle::from_address(frame);
    if (h.done())
        return false;
    // Catches a body that calls MoveNext on its own enumerator, since resuming a coroutine that is
    // not suspended is undefined.
    if (running)
        Throw<System::InvalidOperationException>(u"The enumerator is already running.");
    running = true;
    h.resume();
    // Cleared before any exception is raised below, otherwise the enumerator would look busy for
    // good.
    running = false;
    if (System::Exception* ex = h.promise().error)
    {
        // Cleared so that the exception is raised once; the next MoveNext finds the body done and
        // returns false.
        h.promise().error = nullptr;
        Raise(ex);
    }
    // True when the body stopped at another yield, false when it ran to its end.
    return !h.done();
}

Ref<System::Object> CoroutineEnumerator::get_Current()
{
    if (!frame)
        return nullptr;
    return Handle::from_address(frame).promise().current;
}

void CoroutineEnumerator::Reset()
{
    ThrowNotSupported();
}
void CoroutineEnumerator::Dispose()
{
    // Only sets the flag: MoveNext returns false from now on, while get_Current still gives the
    // last value.
    disposed = true;
}
} // namespace zaltro

ZALTRO_INTERFACE(System::IDisposable, "System", "IDisposable", "mscorlib.dll")
{
    c.Method<&System::IDisposable::Dispose>("Dispose");
}

ZALTRO_INTERFACE(System::Collections::IEnumerator, "System.Collections", "IEnumerator", "mscorlib.dll")
{
    c.Method<&System::Collections::IEnumerator::MoveNext>("MoveNext");
    c.Method<&System::Collections::IEnumerator::get_Current>("get_Current");
    c.Method<&System::Collections::IEnumerator::Reset>("Reset");
}

ZALTRO_INTERFACE(System::Collections::IEnumerable, "System.Collections", "IEnumerable", "mscorlib.dll")
{
    c.Method<&System::Collections::IEnumerable::GetEnumerator>("GetEnumerator");
}

ZALTRO_CLASS_NAMED(zaltro::CoroutineEnumerator, "Zaltro", "CoroutineEnumerator", "mscorlib.dll",
                   zaltro::TypeAttr::NotPublic | zaltro::TypeAttr::Sealed)
{
    c.Implements<System::Collections::IEnumerator>();
    c.Implements<System::IDisposable>();
    c.Unreflected(&zaltro::CoroutineEnumerator::frame);
    c.Unreflected(&zaltro::CoroutineEnumerator::disposed);
    c.Unreflected(&zaltro::CoroutineEnumerator::running);
    c.Method<&zaltro::CoroutineEnumerator::MoveNext>("MoveNext").Virtual();
    c.Method<&zaltro::CoroutineEnumerator::get_Current>("get_Current").Virtual();
    c.Method<&zaltro::CoroutineEnumerator::Reset>("Reset").Virtual();
    c.Method<&zaltro::CoroutineEnumerator::Dispose>("Dispose").Virtual();
}
