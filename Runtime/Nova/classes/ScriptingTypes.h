#pragma once
// The runtime's handles as the engine sees them: opaque pointers, null for none.

#include <cstdint>

namespace System
{
class Object;
class String;
class Array;
} // namespace System
namespace zaltro
{
struct Class;
struct Method;
struct Field;
struct Type;
struct Image;
struct Domain;
} // namespace zaltro

typedef zaltro::Class* ScriptingClassPtr;
typedef const zaltro::Method* ScriptingMethodPtr;
typedef zaltro::Field* ScriptingFieldPtr;
typedef const zaltro::Type* ScriptingTypePtr;
typedef zaltro::Image* ScriptingImagePtr;
typedef zaltro::Domain* ScriptingDomainPtr;
typedef System::Object* ScriptingObjectPtr;
typedef System::String* ScriptingStringPtr;
typedef System::Array* ScriptingArrayPtr;
typedef System::Object* ScriptingExceptionPtr;
