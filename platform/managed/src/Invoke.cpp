// Invocation across the runtime boundary, the shadow stack, and the
// constructor and exception-by-name services.

#include <cstring>
#include <vector>

#include "System/Exception.h"
#include "zaltro/box.h"
#include "zaltro/gc.h"
#include "zaltro/invoke.h"
#include "zaltro/metadata.h"
#include "zaltro/stacktrace.h"
#include "zaltro/thread.h"

namespace zaltro
{
// ---- shadow stack ----------------------------------------------------------
namespace
{
// Plain pointers to metadata records: a thread_local is fine here.
thread_local std::vector<const Method*> t_frames;
} // namespace

// Frames nest with C++ scopes, so the last element of t_frames is the innermost running method.
// The destructor pops what this constructor pushed, on return and on unwinding alike.
ShadowFrame::ShadowFrame(const Method* m)
{
    t_frames.push_back(m);
}
ShadowFrame::~ShadowFrame()
{
    t_frames.pop_back();
}

std::vector<const Method*> CurrentStackTrace()
{
    return t_frames;
}

// Walks from the innermost frame outwards and drops the first skip frames it meets: for frames {A,
// B, C} and skip 1 the text lists B, then A. A skip beyond the frame count gives an empty string.
std::string FormatStackTrace(const std::vector<const Method*>& frames, size_t skip)
{
    std::string out;
    for (size_t i = frames.size(); i-- > 0;)
    {
        if (skip > 0)
        {
            --skip;
            continue;
        }
        const Method* m = frames[i];
        out += m->parent->FullName() + ":" + m->name + "(";
        for (size_t p = 0; p < m->parameters.size(); ++p)
            out += (p ? "," : "") + TypeName(m->parameters[p]);
        out += ")\n";
    }
    return out;
}

// ---- invocation ------------------------------------------------------------
System::Object* RuntimeInvoke(const Method* m, void* self, void** args, System::Object** exc)
{
    // Cleared first, so that a null result with a null slot can only mean the method itself
    // returned null.
    if (exc)
        *exc = nullptr;
    try
    {
        if (!m)
            ThrowNullReference();
        detail::EnsureThreadAttached();
        // The frame is popped during unwinding, before the catch block below runs, so a trace
        // taken in that handler no longer lists m.
        ShadowFrame frame(m);
        if (!m->invoker)
            ThrowExecutionEngine("Attempting to call method '" + m->FullName() +
                                 "' for which no ahead of time (AOT) code was generated.");
        if (!m->IsStatic() && !self)
            ThrowNullReference();
        return m->invoker(m, self, args);
    }
    catch (...)
    {
        // Nothing escapes into the native caller: the exception goes to the slot.
        System::Exception* ex = CurrentExceptionAsManaged();
        // Without a slot the exception is dropped and the caller sees only null.
        if (exc)
            *exc = ex;
        return nullptr;
    }
}

System::Object* RuntimeInvokeConvertArgs(const Method* m, void* self, System::Object** args, int32_t argCount,
                                         System::Object** exc)
{
    if (exc)
        *exc = nullptr;
    RootVector<void*> slots; // may hold the only reference to a fresh zero box
    try
    {
        // Tested here as well, because m->parameters is read before RuntimeInvoke gets to look at
        // m.
        if (!m)
            ThrowNullReference();
        if (argCount != static_cast<int32_t>(m->parameters.size()))
            Throw<System::ArgumentException>(u"Parameter count mismatch.");
        slots.resize(m->parameters.size());
        for (size_t i = 0; i < m->parameters.size(); ++i)
        {
            const Type* t = m->parameters[i];
            System::Object* a = args[i];
            // A by-reference parameter skips both the unboxing and the class check; args[i] goes
            // into the slot as it came.
            if (t->klass->IsValueType() && !t->byRef)
            {
                // Value parameters arrive boxed; null gives the zero value.
                if (!a)
                {
                    EnsureClass(t->klass);
                    a = t->klass->rawConstruct(t->klass);
                }
                slots[i] = UnboxChecked(a, t->klass);
            }
            else if (a && !t->byRef && !ClassIsAssignableTo(a->klass, t->klass))
                ThrowInvalidCast(a->klass, t->klass);
            else
                slots[i] = a;
        }
    }
    catch (...)
    {
        if (exc)
            *exc = CurrentExceptionAsManaged();
        return nullptr;
    }
    return RuntimeInvoke(m, self, slots.data(), exc);
}

// Allocates without invoking the managed ".ctor"; that is RuntimeObjectInit's part. Null stands
// both for a class without instances and for a failure.
System::Object* ObjectNew(Class* k)
{
    try
    {
        EnsureClass(k);
        if (!k->rawConstruct)
            return nullptr; // abstract classes and interfaces have no instances
        return k->rawConstruct(k);
    }
    catch (...)
    {
        return nullptr;
    }
}

void RuntimeObjectInit(System::Object* obj, System::Object** exc)
{
    if (exc)
        *exc = nullptr;
    if (!obj)
        return;
    // Only the object's own class is searched, not its bases. EnsureClass gives a constructor to a
    // class that declares none, so the missing case is left mainly to value types and to classes
    // whose constructors all take parameters.
    Method* ctor = ClassFindMethod(obj->klass, ".ctor", 0, kMethodThisClassOnly);
    if (!ctor)
    {
        if (exc)
        {
            // Thrown and caught on the spot, to turn the C++ throw into a managed object for the
            // slot.
            try
            {
                ThrowMissingMethod(obj->klass->FullName() + "::.ctor()");
            }
            catch (...)
            {
                *exc = CurrentExceptionAsManaged();
            }
        }
        return;
    }
    RuntimeInvoke(ctor, obj, nullptr, exc);
}

System::Exception* ExceptionFromNameMessage(Image* image, std::string_view ns, std::string_view name,
                                            std::string_view message)
{
    Class* k = ClassFromName(image, ns, name);
    if (!k || !ClassHasParent(k, System::Exception::StaticClass()))
        return nullptr;
    // Messages are cut at 5119 bytes, backing off to a whole UTF-8 character.
    if (message.size() > kMaxExceptionMessageBytes)
    {
        size_t cut = kMaxExceptionMessageBytes;
        // message[cut] is the first byte dropped. With a three-byte character at 5118 to 5120,
        // byte 5119 is a continuation byte, so cut falls to 5118 and the character goes as a
        // whole.
        while (cut > 0 && (static_cast<unsigned char>(message[cut]) & 0xc0) == 0x80)
            --cut;
        message = message.substr(0, cut);
    }
    auto* ex = static_cast<System::Exception*>(ObjectNew(k));
    if (!ex)
        return nullptr;
    Ref<System::String> text = System::String::FromUtf8(message);
    Method* ctor = nullptr;
    for (Method* m : EnsureClass(k)->methods)
        if (m->name == ".ctor" && m->parameters.size() == 1 && m->parameters[0]->klass == System::String::StaticClass())
            ctor = m;
    // If the constructor throws, its exception is returned in place of ex. When no such
    // constructor can be invoked, the fallback runs only the System::Exception part on the object.
    if (ctor && ctor->invoker)
    {
        void* args[1] = {text.get()};
        System::Object* exc = nullptr;
        RuntimeInvoke(ctor, ex, args, &exc);
        if (exc)
            return static_cast<System::Exception*>(exc);
    }
    else
        ex->System::Exception::ctor(text);
    return ex;
}

System::Exception* ExceptionArgumentNull(std::string_view paramName)
{
    try
    {
        ThrowArgumentNull(paramName);
    }
    catch (...)
    {
        return CurrentExceptionAsManaged();
    }
}
} // namespace zaltro
