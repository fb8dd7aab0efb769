// Managed exceptions as C++ exceptions, the raise helpers, and the managed
// arithmetic rules.

#include <cmath>
#include <limits>

#include "System/Exception.h"
#include "zaltro/gc.h"
#include "zaltro/metadata.h"
#include "zaltro/stacktrace.h"

namespace zaltro
{
// The handle keeps the managed object alive while the C++ exception is in flight, in memory the
// collector need not scan. The text is built once, here: the class name alone when the message is
// null, otherwise name, colon and message. `ex` must not be null.
ManagedException::ManagedException(System::Exception* ex) : handle_(GCHandleNew(ex, false))
{
    text_ = ex->klass->FullName();
    Ref<System::String> message = ex->get_Message();
    if (message.get())
        text_ += ": " + message.get()->ToUtf8();
}

// A copy takes a handle of its own, so that two destructors do not free the same id.
ManagedException::ManagedException(const ManagedException& other)
    : std::exception(other), handle_(GCHandleNew(other.Object(), false)), text_(other.text_)
{
}

ManagedException& ManagedException::operator=(const ManagedException& other)
{
    if (this != &other)
    {
        // The new handle is taken before the old one goes: GCHandleNew can throw when the table is
        // full, and this object then still owns its old handle.
        uint64_t h = GCHandleNew(other.Object(), false);
        GCHandleFree(handle_);
        handle_ = h;
        text_ = other.text_;
    }
    return *this;
}

ManagedException::~ManagedException()
{
    GCHandleFree(handle_);
}

System::Exception* ManagedException::Object() const
{
    return static_cast<System::Exception*>(GCHandleTarget(handle_));
}

void Raise(System::Exception* ex)
{
    if (!ex)
        ThrowNullReference(); // raising null raises the null-reference exception
    // A trace already present stays, so raising the same object again keeps the place of its first
    // raise.
    if (!ex->_stackTraceString.get())
        ex->_stackTraceString = System::String::FromUtf8(FormatStackTrace(CurrentStackTrace(), 0));
    throw ManagedException(ex);
}

System::Exception* MakeException(Class* k, std::u16string_view message)
{
    EnsureClass(k);
    auto* ex = static_cast<System::Exception*>(k->rawConstruct(k));
    ex->ctor(System::String::FromUtf16(message));
    return ex;
}

void ThrowNullReference()
{
    Raise(New<System::NullReferenceException>().get());
}
void ThrowIndexOutOfRange()
{
    Raise(New<System::IndexOutOfRangeException>().get());
}
void ThrowOverflow()
{
    Raise(New<System::OverflowException>().get());
}
void ThrowNotSupported()
{
    Raise(New<System::NotSupportedException>().get());
}

void ThrowInvalidCast(const Class* from, const Class* to)
{
    std::string text = "Unable to cast object of type '" + from->FullName() + "' to type '" + to->FullName() + "'.";
    Throw<System::InvalidCastException>(Utf8ToUtf16(text));
}

void ThrowMissingMethod(std::string_view fullName)
{
    Throw<System::MissingMethodException>(Utf8ToUtf16(fullName));
}

void ThrowExecutionEngine(std::string_view what)
{
    Throw<System::ExecutionEngineException>(Utf8ToUtf16(what));
}

void ThrowArgumentNull(std::string_view paramName)
{
    Ref<System::ArgumentNullException> ex = New<System::ArgumentNullException>();
    // Set before Raise, because the ManagedException built there reads the message once and keeps
    // the text.
    ex->_paramName = System::String::FromUtf8(paramName);
    Raise(ex);
}

// Rethrows the exception being handled to sort it by type, so call it inside a catch block: with
// none active, `throw;` ends the process. ManagedException and std::bad_alloc derive from
// std::exception, so their handlers must stay ahead of the general one.
System::Exception* CurrentExceptionAsManaged()
{
    try
    {
        throw;
    }
    catch (const ManagedException& e)
    {
        return e.Object();
    }
    catch (const std::bad_alloc&)
    {
        return New<System::OutOfMemoryException>().get();
    }
    catch (const std::exception& e)
    {
        return MakeException(System::Exception::StaticClass(), Utf8ToUtf16(e.what()));
    }
    catch (...)
    {
        return New<System::ExecutionEngineException>().get();
    }
}

namespace
{
template <class F> int32_t TruncToInt32(F v)
{
    // Out of range and NaN give the minimum, as the managed conversion does on
    // this platform; C++ leaves the conversion undefined.
    if (!(v > F(-2147483649.0) && v < F(2147483648.0)))
        return std::numeric_limits<int32_t>::min();
    // The cast drops the fraction: -1.5 gives -1. For float the lower bound rounds to -2147483648,
    // so exactly that value takes the branch above, which returns the same number.
    return static_cast<int32_t>(v);
}
} // namespace

int32_t ToInt32(float v)
{
    return TruncToInt32(v);
}
int32_t ToInt32(double v)
{
    return TruncToInt32(v);
}

int32_t Div(int32_t a, int32_t b)
{
    if (b == 0)
        Raise(New<System::DivideByZeroException>().get());
    // The quotient 2147483648 does not fit an int32_t, and the C++ division would be undefined.
    if (a == std::numeric_limits<int32_t>::min() && b == -1)
        ThrowOverflow();
    return a / b;
}
int32_t Rem(int32_t a, int32_t b)
{
    if (b == 0)
        Raise(New<System::DivideByZeroException>().get());
    // The remainder by -1 is 0 whatever `a` is; computing it for the minimum would be undefined,
    // as the quotient overflows.
    if (b == -1)
        return 0;
    return a % b;
}
int64_t Div(int64_t a, int64_t b)
{
    if (b == 0)
        Raise(New<System::DivideByZeroException>().get());
    if (a == std::numeric_limits<int64_t>::min() && b == -1)
        ThrowOverflow();
    return a / b;
}
int64_t Rem(int64_t a, int64_t b)
{
    if (b == 0)
        Raise(New<System::DivideByZeroException>().get());
    if (b == -1)
        return 0;
    return a % b;
}
} // namespace zaltro
