#pragma once
// Calling managed methods from native code, and creating objects and
// exceptions by name. These are the boundaries: nothing managed escapes them.

#include <string_view>

#include "zaltro/object.h"

namespace System
{
class Exception;
}

namespace zaltro
{
constexpr size_t kMaxExceptionMessageBytes = 5119;

// Calls `m` on `self` (an object, the address of a value for value-type
// methods, null for static methods). Each args[i] is the address of a value
// argument, or the object pointer of a reference argument, or for an out
// reference the address of the caller's variable. Returns the result (boxed
// for values, null for none); an escaping exception goes to *exc and the
// result is null.
System::Object* RuntimeInvoke(const Method* m, void* self, void** args, System::Object** exc);
// As RuntimeInvoke, with every argument an object: value parameters are
// unboxed (null gives the zero value), reference parameters are type-checked.
System::Object* RuntimeInvokeConvertArgs(const Method* m, void* self, System::Object** args, int32_t argCount,
                                         System::Object** exc);
// A zeroed instance without running a constructor; null on failure.
System::Object* ObjectNew(Class* k);
// Runs the class's own parameterless constructor; its exception goes to *exc.
void RuntimeObjectInit(System::Object* obj, System::Object** exc);
// An exception of the named class constructed with the message (cut at 5119
// bytes); null when there is no such exception class.
System::Exception* ExceptionFromNameMessage(Image* image, std::string_view ns, std::string_view name,
                                            std::string_view message);
System::Exception* ExceptionArgumentNull(std::string_view paramName);
} // namespace zaltro
