#pragma once
// System.Exception and the exception classes the runtime raises itself.

#include "zaltro/exception.h"
#include "zaltro/string.h"

// Exception classes that add nothing but their class and default message.
#define ZALTRO_SIMPLE_EXCEPTION(Name, Base)                                                                            \
    class Name : public Base                                                                                           \
    {                                                                                                                  \
        ZALTRO_DECLARE(Name)                                                                                           \
        using Base::ctor;                                                                                              \
                                                                                                                       \
    protected:                                                                                                         \
        Ref<String> DefaultMessage() override;                                                                         \
    };

namespace System
{
class Exception : public Object
{
    ZALTRO_DECLARE(Exception)

    Ref<String> _className;
    Ref<String> _message;
    Ref<Exception> _innerException;
    Ref<String> _stackTraceString;
    Ref<String> _source;
    int32_t _HResult;

    void ctor();
    void ctor(Ref<String> message);
    void ctor(Ref<String> message, Ref<Exception> innerException);

    virtual Ref<String> get_Message();
    virtual Ref<String> get_StackTrace();
    Ref<Exception> get_InnerException() { return _innerException; }
    int32_t get_HResult() { return _HResult; }
    Ref<String> ToString() override;

protected:
    // The message a parameterless constructor gives.
    virtual Ref<String> DefaultMessage();
};

ZALTRO_SIMPLE_EXCEPTION(SystemException, Exception)

class ArgumentException : public SystemException
{
    ZALTRO_DECLARE(ArgumentException)

    Ref<String> _paramName;

    using Exception::ctor;
    void ctor(Ref<String> message, Ref<String> paramName);
    Ref<String> get_ParamName() { return _paramName; }
    Ref<String> get_Message() override;

protected:
    Ref<String> DefaultMessage() override;
};
} // namespace System

namespace System
{
ZALTRO_SIMPLE_EXCEPTION(ArgumentNullException, ArgumentException)
ZALTRO_SIMPLE_EXCEPTION(ArgumentOutOfRangeException, ArgumentException)
ZALTRO_SIMPLE_EXCEPTION(NullReferenceException, SystemException)
ZALTRO_SIMPLE_EXCEPTION(IndexOutOfRangeException, SystemException)
ZALTRO_SIMPLE_EXCEPTION(InvalidCastException, SystemException)
ZALTRO_SIMPLE_EXCEPTION(InvalidOperationException, SystemException)
ZALTRO_SIMPLE_EXCEPTION(NotSupportedException, SystemException)
ZALTRO_SIMPLE_EXCEPTION(NotImplementedException, SystemException)
ZALTRO_SIMPLE_EXCEPTION(FormatException, SystemException)
ZALTRO_SIMPLE_EXCEPTION(ArithmeticException, SystemException)
ZALTRO_SIMPLE_EXCEPTION(OverflowException, ArithmeticException)
ZALTRO_SIMPLE_EXCEPTION(DivideByZeroException, ArithmeticException)
ZALTRO_SIMPLE_EXCEPTION(MemberAccessException, SystemException)
ZALTRO_SIMPLE_EXCEPTION(MissingMemberException, MemberAccessException)
ZALTRO_SIMPLE_EXCEPTION(MissingMethodException, MissingMemberException)
ZALTRO_SIMPLE_EXCEPTION(ExecutionEngineException, SystemException)
ZALTRO_SIMPLE_EXCEPTION(OutOfMemoryException, SystemException)
ZALTRO_SIMPLE_EXCEPTION(TypeInitializationException, SystemException)
} // namespace System

namespace System::Collections::Generic
{
ZALTRO_SIMPLE_EXCEPTION(KeyNotFoundException, System::SystemException)
}
namespace System::IO
{
ZALTRO_SIMPLE_EXCEPTION(IOException, System::SystemException)
ZALTRO_SIMPLE_EXCEPTION(FileNotFoundException, IOException)
} // namespace System::IO
namespace System::Runtime::Serialization
{
ZALTRO_SIMPLE_EXCEPTION(SerializationException, System::SystemException)
}
namespace System::Runtime::InteropServices
{
ZALTRO_SIMPLE_EXCEPTION(MarshalDirectiveException, System::SystemException)
}
