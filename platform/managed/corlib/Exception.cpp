// System.Exception and the runtime's own exception classes.

#include "System/Exception.h"

#include "zaltro/register.h"

namespace System
{
namespace
{
// Implements the message handling that the managed exceptions share and registers each class with
// its constructors and base. A constructor stores a message, get_Message falls back on
// DefaultMessage when none is stored, and ToString builds the full report from class name,
// message, inner exceptions and stack trace. ArgumentException adds a parameter name, which is
// joined to the message when it is read. The remaining classes differ only in default text and
// base, so two macros produce them: one defines DefaultMessage, the other writes the registration
// block.
Ref<String> Concat(std::u16string_view a, const Ref<String>& b, std::u16string_view c = {})
{
    std::u16string s(a);
    if (b.get())
        s += b.get()->View();
    s += c;
    return String::FromUtf16(s);
}
} // namespace

// The ctor functions are ordinary methods run on an object that already exists. Its klass must be
// set by then, because Exception::DefaultMessage reads the class name from it. The default text is
// stored, so get_Message later finds it in the field.
void Exception::ctor()
{
    _message = DefaultMessage();
}
// A null message is accepted and stored as it is; get_Message then supplies the default text on
// each read. This holds for the overload with an inner exception too.
void Exception::ctor(Ref<String> message)
{
    _message = message;
}
void Exception::ctor(Ref<String> message, Ref<Exception> innerException)
{
    _message = message;
    _innerException = innerException;
}

Ref<String> Exception::DefaultMessage()
{
    // The name comes from the object's own class, so a derived class that has no text of its own
    // is still reported under its own name.
    return String::FromUtf8("Exception of type '" + klass->FullName() + "' was thrown.");
}

Ref<String> Exception::get_Message()
{
    // Only null triggers the default. An empty string counts as a message and is returned, which
    // ToString shows as a class name with nothing after it.
    return _message.get() ? _message : DefaultMessage();
}
Ref<String> Exception::get_StackTrace()
{
    return _stackTraceString;
}

// Produces "Class: message ---> Inner: message", followed by the stack trace on a new line. The
// inner exception is formatted by its own ToString, so a chain of causes unrolls by recursion, and
// an inner stack trace appears ahead of the outer one. The chain must therefore not lead back to
// an exception already in it.
Ref<String> Exception::ToString()
{
    std::u16string s = zaltro::Utf8ToUtf16(klass->FullName());
    // Read through get_Message rather than from _message, so that the default text is used when no
    // message was stored.
    Ref<String> message = get_Message();
    if (message.get() && message.get()->length > 0)
        s += u": " + std::u16string(message.get()->View());
    if (_innerException.get())
    {
        Ref<String> inner = _innerException->ToString();
        s += u" ---> " + std::u16string(inner.get()->View());
    }
    if (_stackTraceString.get() && _stackTraceString.get()->length > 0)
        s += u"\n" + std::u16string(_stackTraceString.get()->View());
    return String::FromUtf16(s);
}

void ArgumentException::ctor(Ref<String> message, Ref<String> paramName)
{
    // The base part has to be called by name, since ctor is a plain method and C++ does not chain
    // it the way it chains real constructors.
    Exception::ctor(message);
    _paramName = paramName;
}

// Adds the parameter name on a second line, for example "Bad value" with "count" gives "Bad
// value\nParameter name: count". The text is put together on each call and _message stays
// untouched, so the name can be set after construction, as ThrowArgumentOutOfRange does, and
// repeated reads do not add it twice. A null or empty name leaves the message as it is.
Ref<String> ArgumentException::get_Message()
{
    Ref<String> m = Exception::get_Message();
    if (!_paramName.get() || _paramName.get()->length == 0)
        return m;
    std::u16string head(m.get() ? m.get()->View() : std::u16string_view());
    return Concat(head + u"\nParameter name: ", _paramName);
}

Ref<String> ArgumentException::DefaultMessage()
{
    return ZSTR(u"Value does not fall within the expected range.");
}

// Defines one class's DefaultMessage. It has to be used inside the namespace of that class or one
// enclosing it, as C++ requires for a member defined outside its class, and String must resolve
// there; the nested namespaces below find it in System. The text is handed to ZSTR, so it is
// written as a u"" literal.
#define ZALTRO_DEFAULT_MESSAGE(Class, text)                                                                            \
    Ref<String> Class::DefaultMessage()                                                                                \
    {                                                                                                                  \
        return ZSTR(text);                                                                                             \
    }

ZALTRO_DEFAULT_MESSAGE(SystemException, u"System error.")
ZALTRO_DEFAULT_MESSAGE(ArgumentNullException, u"Value cannot be null.")
ZALTRO_DEFAULT_MESSAGE(ArgumentOutOfRangeException, u"Specified argument was out of the range of valid values.")
ZALTRO_DEFAULT_MESSAGE(NullReferenceException, u"Object reference not set to an instance of an object.")
ZALTRO_DEFAULT_MESSAGE(IndexOutOfRangeException, u"Index was outside the bounds of the array.")
ZALTRO_DEFAULT_MESSAGE(InvalidCastException, u"Specified cast is not valid.")
ZALTRO_DEFAULT_MESSAGE(InvalidOperationException, u"Operation is not valid due to the current state of the object.")
ZALTRO_DEFAULT_MESSAGE(NotSupportedException, u"Specified method is not supported.")
ZALTRO_DEFAULT_MESSAGE(NotImplementedException, u"The method or operation is not implemented.")
ZALTRO_DEFAULT_MESSAGE(FormatException, u"One of the identified items was in an invalid format.")
ZALTRO_DEFAULT_MESSAGE(ArithmeticException, u"Overflow or underflow in the arithmetic operation.")
ZALTRO_DEFAULT_MESSAGE(OverflowException, u"Arithmetic operation resulted in an overflow.")
ZALTRO_DEFAULT_MESSAGE(DivideByZeroException, u"Attempted to divide by zero.")
ZALTRO_DEFAULT_MESSAGE(MemberAccessException, u"Cannot access member.")
ZALTRO_DEFAULT_MESSAGE(MissingMemberException, u"Cannot find member.")
ZALTRO_DEFAULT_MESSAGE(MissingMethodException, u"Cannot find method.")
ZALTRO_DEFAULT_MESSAGE(ExecutionEngineException, u"Internal error in the runtime.")
ZALTRO_DEFAULT_MESSAGE(OutOfMemoryException, u"Insufficient memory to continue the execution of the program.")
ZALTRO_DEFAULT_MESSAGE(TypeInitializationException, u"The type initializer threw an exception.")
} // namespace System

namespace System::Collections::Generic
{
// The same sentence is passed explicitly by ThrowKeyNotFound in Collections.cpp, so change both
// together if the two are to read alike.
ZALTRO_DEFAULT_MESSAGE(KeyNotFoundException, u"The given key was not present in the dictionary.")
}
namespace System::IO
{
ZALTRO_DEFAULT_MESSAGE(IOException, u"I/O error occurred.")
ZALTRO_DEFAULT_MESSAGE(FileNotFoundException, u"Unable to find the specified file.")
} // namespace System::IO
namespace System::Runtime::Serialization
{
ZALTRO_DEFAULT_MESSAGE(SerializationException, u"Serialization error.")
}
namespace System::Runtime::InteropServices
{
ZALTRO_DEFAULT_MESSAGE(MarshalDirectiveException, u"Marshaling directives are invalid.")
}

using ExceptionCtor0 = void (System::Exception::*)();
using ExceptionCtor1 = void (System::Exception::*)(Ref<System::String>);
using ExceptionCtor2 = void (System::Exception::*)(Ref<System::String>, Ref<System::Exception>);

ZALTRO_CLASS_NAMED(System::Exception, "System", "Exception", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    c.Field("_className", &System::Exception::_className).Private();
    c.Field("_message", &System::Exception::_message).Private();
    c.Field("_innerException", &System::Exception::_innerException).Private();
    c.Field("_stackTraceString", &System::Exception::_stackTraceString).Private();
    c.Field("_source", &System::Exception::_source).Private();
    c.Field("_HResult", &System::Exception::_HResult).Private();
    // Exception::ctor has three overloads, and its bare address would be ambiguous as a template
    // argument. The cast to one of the pointer types above picks the overload.
    c.Ctor<static_cast<ExceptionCtor0>(&System::Exception::ctor)>();
    c.Ctor<static_cast<ExceptionCtor1>(&System::Exception::ctor)>();
    c.Ctor<static_cast<ExceptionCtor2>(&System::Exception::ctor)>();
    c.Method<&System::Exception::get_Message>("get_Message").Virtual();
    c.Method<&System::Exception::get_StackTrace>("get_StackTrace").Virtual();
    c.Method<&System::Exception::get_InnerException>("get_InnerException");
    c.Method<&System::Exception::ToString>("ToString").Virtual();
}

ZALTRO_CLASS_NAMED(System::ArgumentException, "System", "ArgumentException", "mscorlib.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    c.Base<System::SystemException>();
    c.Field("_paramName", &System::ArgumentException::_paramName).Private();
    // The first two constructors are the inherited ones, so they are named through Exception. The
    // third takes a message and a parameter name and exists only in ArgumentException, which is
    // why its cast spells out a member pointer of that class instead of using an alias.
    c.Ctor<static_cast<ExceptionCtor0>(&System::Exception::ctor)>();
    c.Ctor<static_cast<ExceptionCtor1>(&System::Exception::ctor)>();
    c.Ctor<static_cast<void (System::ArgumentException::*)(Ref<System::String>, Ref<System::String>)>(
        &System::ArgumentException::ctor)>();
}

// The simple classes: their base and the constructors every exception has.
#define ZALTRO_REGISTER_EXCEPTION(T, NS, NAME, BASE)                                                                   \
    ZALTRO_CLASS_NAMED(T, NS, NAME, "mscorlib.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)         \
    {                                                                                                                  \
        c.Base<BASE>();                                                                                                \
        c.Ctor<static_cast<ExceptionCtor0>(&System::Exception::ctor)>();                                               \
        c.Ctor<static_cast<ExceptionCtor1>(&System::Exception::ctor)>();                                               \
        c.Ctor<static_cast<ExceptionCtor2>(&System::Exception::ctor)>();                                               \
    }

// Each line names just the direct base, and longer chains arise from several lines:
// OverflowException leads to ArithmeticException, then SystemException, then Exception. When
// adding a class, choose the nearest base, as FileNotFoundException does with IOException. The
// managed namespace and name are strings separate from the C++ type, so renaming the type does not
// change them. A new class also needs its default text from the other macro if its header declares
// DefaultMessage.
ZALTRO_REGISTER_EXCEPTION(System::SystemException, "System", "SystemException", System::Exception)
ZALTRO_REGISTER_EXCEPTION(System::ArgumentNullException, "System", "ArgumentNullException", System::ArgumentException)
ZALTRO_REGISTER_EXCEPTION(System::ArgumentOutOfRangeException, "System", "ArgumentOutOfRangeException",
                          System::ArgumentException)
ZALTRO_REGISTER_EXCEPTION(System::NullReferenceException, "System", "NullReferenceException", System::SystemException)
ZALTRO_REGISTER_EXCEPTION(System::IndexOutOfRangeException, "System", "IndexOutOfRangeException",
                          System::SystemException)
ZALTRO_REGISTER_EXCEPTION(System::InvalidCastException, "System", "InvalidCastException", System::SystemException)
ZALTRO_REGISTER_EXCEPTION(System::InvalidOperationException, "System", "InvalidOperationException",
                          System::SystemException)
ZALTRO_REGISTER_EXCEPTION(System::NotSupportedException, "System", "NotSupportedException", System::SystemException)
ZALTRO_REGISTER_EXCEPTION(System::NotImplementedException, "System", "NotImplementedException", System::SystemException)
ZALTRO_REGISTER_EXCEPTION(System::FormatException, "System", "FormatException", System::SystemException)
ZALTRO_REGISTER_EXCEPTION(System::ArithmeticException, "System", "ArithmeticException", System::SystemException)
ZALTRO_REGISTER_EXCEPTION(System::OverflowException, "System", "OverflowException", System::ArithmeticException)
ZALTRO_REGISTER_EXCEPTION(System::DivideByZeroException, "System", "DivideByZeroException", System::ArithmeticException)
ZALTRO_REGISTER_EXCEPTION(System::MemberAccessException, "System", "MemberAccessException", System::SystemException)
ZALTRO_REGISTER_EXCEPTION(System::MissingMemberException, "System", "MissingMemberException",
                          System::MemberAccessException)
ZALTRO_REGISTER_EXCEPTION(System::MissingMethodException, "System", "MissingMethodException",
                          System::MissingMemberException)
ZALTRO_REGISTER_EXCEPTION(System::ExecutionEngineException, "System", "ExecutionEngineException",
                          System::SystemException)
ZALTRO_REGISTER_EXCEPTION(System::OutOfMemoryException, "System", "OutOfMemoryException", System::SystemException)
ZALTRO_REGISTER_EXCEPTION(System::TypeInitializationException, "System", "TypeInitializationException",
                          System::SystemException)
ZALTRO_REGISTER_EXCEPTION(System::Collections::Generic::KeyNotFoundException, "System.Collections.Generic",
                          "KeyNotFoundException", System::SystemException)
ZALTRO_REGISTER_EXCEPTION(System::IO::IOException, "System.IO", "IOException", System::SystemException)
ZALTRO_REGISTER_EXCEPTION(System::IO::FileNotFoundException, "System.IO", "FileNotFoundException",
                          System::IO::IOException)
ZALTRO_REGISTER_EXCEPTION(System::Runtime::Serialization::SerializationException, "System.Runtime.Serialization",
                          "SerializationException", System::SystemException)
ZALTRO_REGISTER_EXCEPTION(System::Runtime::InteropServices::MarshalDirectiveException, "System.Runtime.InteropServices",
                          "MarshalDirectiveException", System::SystemException)
