#pragma once
// Script enumerators as C++20 coroutines.
//
//   zaltro::Iterator Walker::Route()
//   {
//       co_yield New<WaitForSeconds>(2.5f);
//       co_yield SubRoute(); // a nested enumerator, waited for by the stepper
//   }
//
// The frame lives in the collected heap (so the collector scans `this`, the
// arguments and the locals) behind a CoroutineEnumerator, a managed object
// implementing IEnumerator and IDisposable. Nothing runs before the first
// MoveNext. Locals follow the managed-class rule: trivially destructible only,
// since frames are reclaimed by the collector without running destructors.

#include <coroutine>

#include "System/Collections/IEnumerator.h"
#include "zaltro/object.h"

namespace System
{
class Exception;
}

namespace zaltro
{
class CoroutineEnumerator;

class Iterator
{
public:
    struct promise_type;
    using ZaltroEnumeratorType = System::Collections::IEnumerator;

    Iterator() = default;
    explicit Iterator(CoroutineEnumerator* e) : enumerator_(e) {}

    System::Object* ZaltroToObject() const;
    Ref<System::Collections::IEnumerator> AsEnumerator() const;
    CoroutineEnumerator* get() const { return enumerator_; }
    CoroutineEnumerator* operator->() const;

private:
    CoroutineEnumerator* enumerator_ = nullptr;
};

struct Iterator::promise_type
{
    Ref<System::Object> current;
    System::Exception* error;

    static void* operator new(size_t size);
    // Frames are reclaimed by the collector.
    static void operator delete(void*) noexcept {}

    Iterator get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    template <class T> std::suspend_always yield_value(const Ref<T>& value)
    {
        current = Ref<System::Object>(ToObject(value.get()));
        return {};
    }
    std::suspend_always yield_value(std::nullptr_t)
    {
        current = nullptr;
        return {};
    }
    std::suspend_always yield_value(const Iterator& nested)
    {
        current = Ref<System::Object>(nested.ZaltroToObject());
        return {};
    }
    void return_void() {}
    void unhandled_exception();
};

class CoroutineEnumerator final : public System::Object,
                                  public System::Collections::IEnumerator,
                                  public System::IDisposable
{
    ZALTRO_DECLARE(CoroutineEnumerator)

    void* frame;
    bool disposed;
    bool running;

    // False once the sequence has finished or was disposed; an exception
    // raised by a step propagates from here and ends the sequence.
    bool MoveNext() override;
    Ref<System::Object> get_Current() override;
    // Raises NotSupportedException.
    void Reset() override;
    // The sequence finishes at its next step.
    void Dispose() override;
};
} // namespace zaltro
