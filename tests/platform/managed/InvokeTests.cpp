// Invocation across the runtime boundary, constructors and exceptions by name,
// internal calls.

#include <gtest/gtest.h>

#include <stdexcept>

#include "Fixtures.h"
#include "zaltro/api.h"
#include "zaltro/icall.h"
#include "zaltro/invoke.h"
#include "zaltro/register.h"

using namespace fixtures;

namespace
{
// Receiver for the invocation tests. Its methods cover argument passing, by-reference results,
// value results and several ways to fail.
class CallTarget : public System::Object
{
    ZALTRO_DECLARE(CallTarget)
    int32_t calls;

    // Joins one printable fact per argument with "|", in parameter order, so a single string
    // comparison shows a misplaced or truncated argument. For the object, point and array it
    // prints the class name, the tag and the length.
    Ref<System::String> AllKinds(bool b, int32_t i, float f, double d, Ref<System::String> s, Ref<System::Object> o,
                                 Point p, Ref<zaltro::Array<int32_t>> a, Colour e, int64_t l, void* ptr, uint64_t u)
    {
        ++calls;
        std::string out = std::to_string(b) + "|" + std::to_string(i) + "|" + std::to_string(f) + "|" +
                          std::to_string(d) + "|" + zaltro::ToUtf8(s) + "|" + o->klass->name + "|" +
                          std::to_string(p.tag) + "|" + std::to_string(a->length) + "|" + std::to_string(int(e)) + "|" +
                          std::to_string(l) + "|" + std::to_string(reinterpret_cast<uintptr_t>(ptr)) + "|" +
                          std::to_string(u);
        return System::String::FromUtf8(out);
    }
    // One parameter is overwritten and the other is added to, so the test sees that the caller's
    // old value was readable as well as that the new one arrived.
    void Out(Ref<System::String>& result, int32_t& counter)
    {
        result = ZSTR(u"written");
        counter += 10;
    }
    void Fail() { zaltro::Throw<System::InvalidOperationException>(u"failed on purpose"); }
    // This and the next method throw plain C++ exceptions, which the runtime has to turn into
    // managed ones before they reach the caller's slot.
    void FailNative() { throw std::runtime_error("native failure"); }
    void FailAlloc() { throw std::bad_alloc(); }
    Point MakePoint(int32_t tag) { return Point{1, 2, tag}; }
    // Throws every time, so the tests obtain a usable target through `AllocRaw` and keep this
    // constructor for the test of failing ones.
    void ctor() { zaltro::Throw<System::FormatException>(u"constructor failed"); }
};
} // namespace

ZALTRO_CLASS(CallTarget, "Fixtures", "Fixtures.dll", zaltro::TypeAttr::Public)
{
    c.Field("calls", &CallTarget::calls);
    c.Method<&CallTarget::AllKinds>("AllKinds");
    c.Method<&CallTarget::Out>("Out");
    c.Method<&CallTarget::Fail>("Fail");
    c.Method<&CallTarget::FailNative>("FailNative");
    c.Method<&CallTarget::FailAlloc>("FailAlloc");
    c.Method<&CallTarget::MakePoint>("MakePoint");
    c.Ctor<&CallTarget::ctor>();
    // Registers a signature with no function behind it. The lookup succeeds and it is the call
    // that raises ExecutionEngineException.
    c.MethodWithoutCode<void (CallTarget::*)(int32_t)>("NoCode");
}

namespace
{
// Passes -1 as the argument count, so methods with and without parameters are found by name alone.
// It can't choose between overloads such as Animal's two `Describe` methods.
const zaltro::Method* M(zaltro::Class* k, const char* name)
{
    return zaltro::ClassFindMethod(k, name, -1, 0);
}

// Runs a call that is expected to fail and flattens the exception to "Class: message", or "none"
// if the slot stayed empty. It also expects a null result, so it doesn't suit calls that succeed
// with a value.
std::string InvokeError(const zaltro::Method* m, void* self, void** args = nullptr)
{
    System::Object* exc = nullptr;
    System::Object* result = zaltro::RuntimeInvoke(m, self, args, &exc);
    EXPECT_EQ(result, nullptr);
    if (!exc)
        return "none";
    return exc->klass->FullName() + ": " + zaltro::ToUtf8(static_cast<System::Exception*>(exc)->get_Message());
}
} // namespace

TEST(Invoke, EveryArgumentKind)
{
    CallTarget* target = zaltro::AllocRaw<CallTarget>();
    // The argument block as a native caller builds it: values in slots with
    // pointers to them, references as the pointers themselves.
    bool b = true;
    int32_t i = -7;
    float f = 2.5f;
    double d = 0.25;
    Ref<System::String> s = System::String::FromUtf8("text");
    Ref<System::Object> o = zaltro::New<Animal>();
    Point p{0, 0, 33};
    auto a = zaltro::Array<int32_t>::New(4);
    Colour e = Colour::Blue;
    // 2 to the power 40 doesn't fit in 32 bits, so a cut to `int32_t` would show up in the text as
    // 0.
    int64_t l = int64_t{1} << 40;
    void* ptr = reinterpret_cast<void*>(uintptr_t{0x1234});
    uint64_t u = ~uint64_t{0};
    // The order must follow the parameters of `CallTarget::AllKinds`. A `void*` parameter counts
    // as a value, so `&ptr` is passed and not `ptr` itself.
    void* args[] = {&b, &i, &f, &d, s.get(), o.get(), &p, a.get(), &e, &l, &ptr, &u};
    System::Object* exc = nullptr;
    System::Object* result = zaltro::RuntimeInvoke(M(CallTarget::StaticClass(), "AllKinds"), target, args, &exc);
    ASSERT_EQ(exc, nullptr);
    // `true` prints as 1 and `std::to_string` gives floating-point numbers six decimals. Both 4s
    // are expected: the first is the array length and the second is Blue. 0x1234 is 4660 in
    // decimal, and the last number is 64 set bits.
    EXPECT_EQ(zaltro::ToUtf8(static_cast<System::String*>(result)),
              "1|-7|2.500000|0.250000|text|Animal|33|4|4|1099511627776|4660|18446744073709551615");

    // Out and by-reference parameters receive the caller's variables.
    Ref<System::String> out;
    int32_t counter = 1;
    // For the reference parameter the slot holds the address of the `Ref` variable, not the string
    // pointer, so the callee can replace what it refers to.
    void* outArgs[] = {&out, &counter};
    zaltro::RuntimeInvoke(M(CallTarget::StaticClass(), "Out"), target, outArgs, &exc);
    EXPECT_EQ(zaltro::ToUtf8(out), "written");
    EXPECT_EQ(counter, 11);
    EXPECT_EQ(zaltro::ClassFindMethod(CallTarget::StaticClass(), "Out", -1, 0)->parameters[0]->byRef, true);

    // Value results come back boxed; static methods take no receiver.
    int32_t x = 2, y = 3;
    void* countArgs[] = {&x, &y};
    System::Object* sum = zaltro::RuntimeInvoke(M(Animal::StaticClass(), "Count"), nullptr, countArgs, &exc);
    EXPECT_EQ(zaltro::Unbox<int32_t>(sum), 5);
    int32_t tag = 8;
    void* tagArgs[] = {&tag};
    System::Object* point = zaltro::RuntimeInvoke(M(CallTarget::StaticClass(), "MakePoint"), target, tagArgs, &exc);
    EXPECT_EQ(zaltro::Unbox<Point>(point).tag, 8);
}

TEST(Invoke, ExceptionsStayInTheSlot)
{
    CallTarget* target = zaltro::AllocRaw<CallTarget>();
    zaltro::Class* k = CallTarget::StaticClass();
    // `nullReceiver` makes the loop pass null in place of the target; `expected` is the whole text
    // built by `InvokeError`.
    struct Case
    {
        const char* method;
        bool nullReceiver;
        std::string expected;
    };
    const Case cases[] = {
        {"Fail", false, "System.InvalidOperationException: failed on purpose"},
        {"FailNative", false, "System.Exception: native failure"},
        {"FailAlloc", false,
         "System.OutOfMemoryException: Insufficient memory to continue the execution of the program."},
        {"Fail", true, "System.NullReferenceException: Object reference not set to an instance of an object."},
        {"NoCode", false,
         "System.ExecutionEngineException: Attempting to call method 'Fixtures.CallTarget::NoCode(System.Int32)' for "
         "which no ahead of time (AOT) code was generated."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InvokeError(M(k, c.method), c.nullReceiver ? nullptr : target), c.expected) << c.method;

    // The stack trace names the frame the exception left.
    System::Object* exc = nullptr;
    zaltro::RuntimeInvoke(M(k, "Fail"), target, nullptr, &exc);
    // The trace writes a single colon between class and method, where the NoCode message above has
    // two.
    EXPECT_NE(zaltro::ToUtf8(static_cast<System::Exception*>(exc)->get_StackTrace()).find("Fixtures.CallTarget:Fail()"),
              std::string::npos);
}

TEST(Invoke, VirtualResolutionAndValueReceivers)
{
    Ref<Dog> dog = zaltro::New<Dog>();
    // The method is looked up on Animal but invoked on a Dog. "Woof" instead of "..." proves that
    // the invocation dispatches on the receiver's class.
    const zaltro::Method* speak = M(Animal::StaticClass(), "Speak");
    System::Object* exc = nullptr;
    EXPECT_EQ(zaltro::ToUtf8(static_cast<System::String*>(zaltro::RuntimeInvoke(speak, dog.get(), nullptr, &exc))),
              "Woof");
    EXPECT_EQ(zaltro::ObjectGetVirtualMethod(dog.get(), speak), M(Dog::StaticClass(), "Speak"));

    // An interface method resolves to the implementing class's method.
    Ref<Parrot> parrot = zaltro::New<Parrot>();
    const zaltro::Method* say = M(ISpeaker::StaticClass(), "Say");
    // Parrot registers its method as "Fixtures.ISpeaker.Say", so the match can't come from the
    // plain name "Say". The loop then invokes both the interface method and the resolved one with
    // the same Parrot pointer.
    const zaltro::Method* impl = zaltro::ObjectGetVirtualMethod(parrot.get(), say);
    EXPECT_EQ(impl->parent, Parrot::StaticClass());
    for (const zaltro::Method* m : {say, impl})
        EXPECT_EQ(zaltro::ToUtf8(static_cast<System::String*>(zaltro::RuntimeInvoke(m, parrot.get(), nullptr, &exc))),
                  "Hello");
    // A value-type method takes the value's address as its receiver.
    Point p{1.5f, 2.0f, 0};
    System::Object* sum = zaltro::RuntimeInvoke(M(Point::StaticClass(), "Sum"), &p, nullptr, &exc);
    EXPECT_EQ(zaltro::Unbox<float>(sum), 3.5f);
    // Dog doesn't implement ISpeaker, so the call ends in a cast error before any `Say` could run.
    EXPECT_EQ(InvokeError(say, dog.get()),
              "System.InvalidCastException: Unable to cast object of type 'Fixtures.Dog' to type 'Fixtures.ISpeaker'.");
}

TEST(Invoke, ConvertingForm)
{
    const zaltro::Method* count = M(Animal::StaticClass(), "Count");
    System::Object* exc = nullptr;
    // In this form every argument is an object, and value-type parameters are unboxed from it.
    System::Object* args[] = {zaltro::Box(int32_t{4}).get(), zaltro::Box(int32_t{5}).get()};
    EXPECT_EQ(zaltro::Unbox<int32_t>(zaltro::RuntimeInvokeConvertArgs(count, nullptr, args, 2, &exc)), 9);
    // A null for a value-type parameter counts as zero: 0 + 5 = 5.
    System::Object* nullArgs[] = {nullptr, zaltro::Box(int32_t{5}).get()};
    EXPECT_EQ(zaltro::Unbox<int32_t>(zaltro::RuntimeInvokeConvertArgs(count, nullptr, nullArgs, 2, &exc)), 5);
    // A boxed float is not converted to `int32_t`, even though 1.0 would fit; the box must hold
    // the parameter's type.
    System::Object* wrong[] = {zaltro::Box(1.0f).get(), zaltro::Box(int32_t{5}).get()};
    EXPECT_EQ(zaltro::RuntimeInvokeConvertArgs(count, nullptr, wrong, 2, &exc), nullptr);
    ASSERT_NE(exc, nullptr);
    EXPECT_EQ(exc->klass, System::InvalidCastException::StaticClass());
    // One argument is offered for two parameters. `exc` still holds the cast exception from the
    // call before, so seeing ArgumentException also proves that the slot was overwritten.
    zaltro::RuntimeInvokeConvertArgs(count, nullptr, args, 1, &exc);
    EXPECT_EQ(exc->klass, System::ArgumentException::StaticClass());
}

TEST(Invoke, ParameterlessConstructors)
{
    System::Object* exc = nullptr;
    // A declared constructor, and a generated one that runs the base's.
    for (zaltro::Class* k : {Animal::StaticClass(), Dog::StaticClass()})
    {
        auto* obj = static_cast<Animal*>(zaltro::ObjectNew(k));
        // `ObjectNew` allocates without running a constructor, so the field is still zero;
        // `RuntimeObjectInit` is the separate step that runs it.
        ASSERT_EQ(obj->legs, 0);
        zaltro::RuntimeObjectInit(obj, &exc);
        EXPECT_EQ(exc, nullptr);
        EXPECT_EQ(obj->legs, 4) << k->name;
    }
    zaltro::RuntimeObjectInit(zaltro::ObjectNew(CallTarget::StaticClass()), &exc);
    ASSERT_NE(exc, nullptr);
    EXPECT_EQ(exc->klass, System::FormatException::StaticClass());
    // An interface has no instances, and the refusal is a null result rather than an exception.
    EXPECT_EQ(zaltro::ObjectNew(ISpeaker::StaticClass()), nullptr);
}

TEST(Invoke, ExceptionsByName)
{
    struct Case
    {
        const char* ns;
        const char* name;
        std::string message;
        // Null here means that the lookup should return null; the loop then skips the message
        // checks, which would dereference it.
        const char* expectedClass; // null: no exception
        size_t expectedLength;
    };
    std::string longText(6000, 'x');
    // Messages are cut to at most 5119 bytes. Here 5118 letters come first and the next character
    // takes bytes 5119 and 5120, so keeping 5119 would split it. The whole character is dropped
    // and 5118 bytes remain, while the plain 6000-letter text keeps 5119.
    std::string multiByteAtCut(5118, 'y');
    multiByteAtCut.append("\xc3\xa9tail"); // a 2-byte character across the cut
    const Case cases[] = {
        {"System", "ArgumentException", "bad value", "System.ArgumentException", 9},
        {"System", "InvalidOperationException", longText, "System.InvalidOperationException", 5119},
        {"System", "NotSupportedException", multiByteAtCut, "System.NotSupportedException", 5118},
        {"System.Runtime.InteropServices", "MarshalDirectiveException", "m",
         "System.Runtime.InteropServices.MarshalDirectiveException", 1},
        {"System", "NoSuchException", "x", nullptr, 0},
        {"System", "String", "x", nullptr, 0}, // not an exception class
    };
    for (const Case& c : cases)
    {
        System::Exception* ex = zaltro::ExceptionFromNameMessage(zaltro::Corlib(), c.ns, c.name, c.message);
        if (!c.expectedClass)
        {
            EXPECT_EQ(ex, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(ex, nullptr) << c.name;
        EXPECT_EQ(ex->klass->FullName(), c.expectedClass);
        std::string text = zaltro::ToUtf8(ex->get_Message());
        EXPECT_EQ(text.size(), c.expectedLength) << c.name;
        // The kept part must be an unchanged prefix of the input, with nothing added to mark the
        // cut.
        EXPECT_EQ(text, c.message.substr(0, c.expectedLength));
    }
    System::Exception* argNull = ZaltroGetArgumentNullException("target");
    EXPECT_EQ(argNull->klass, System::ArgumentNullException::StaticClass());
    EXPECT_EQ(zaltro::ToUtf8(argNull->get_Message()), "Value cannot be null.\nParameter name: target");
}

// ---- internal calls ----

namespace
{
// The three functions return different numbers, so a result tells which one was resolved.
int FirstFn()
{
    return 1;
}
int SecondFn()
{
    return 2;
}
int ThirdFn()
{
    return 3;
}

// The call sits in a function of its own so that repeated calls pass through the same
// `ZALTRO_ICALL` site. The parameter list in the string serves the name lookup; the function
// pointer type decides how the target is called.
int CallCached()
{
    return ZALTRO_ICALL("Fixtures.ICallTest::Cached(System.Int32)", int (*)())();
}
int CallMissing()
{
    return ZALTRO_ICALL("Fixtures.ICallTest::Missing(System.String)", int (*)())();
}
} // namespace

TEST(InternalCalls, Lookup)
{
    zaltro::AddInternalCall("Fixtures.Behaviour::set_enabled", reinterpret_cast<void*>(&FirstFn));
    zaltro::AddInternalCall("Fixtures.Behaviour::get_enabled", reinterpret_cast<void*>(&FirstFn));
    zaltro::AddInternalCall("Fixtures.Behaviour::get_enabled", reinterpret_cast<void*>(&SecondFn)); // replaces
    struct Case
    {
        const char* name;
        void* expected;
    };
    // Names are registered without parameter lists, and a lookup ignores everything from "(" on.
    // So "(System.String,System.Int32)" finds the same function as "(System.Boolean)", while a
    // space before the bracket becomes part of the name and fails.
    const Case cases[] = {
        {"Fixtures.Behaviour::set_enabled(System.Boolean)", reinterpret_cast<void*>(&FirstFn)},
        {"Fixtures.Behaviour::set_enabled", reinterpret_cast<void*>(&FirstFn)},
        {"Fixtures.Behaviour::set_enabled(System.String,System.Int32)", reinterpret_cast<void*>(&FirstFn)},
        {"Fixtures.Behaviour::get_enabled()", reinterpret_cast<void*>(&SecondFn)},
        {"Fixtures.Behaviour::get_visible(System.Boolean)", nullptr},
        {"Fixtures.Behaviour::get_visible", nullptr},
        {"Fixtures.Behaviour::set_enabled (System.Boolean)", nullptr}, // the text before "(" must match exactly
        {"", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zaltro::ResolveInternalCall(c.name), c.expected) << c.name;
}

TEST(InternalCalls, ThunksResolveOnceAndRetryWhenMissing)
{
    zaltro::AddInternalCall("Fixtures.ICallTest::Cached", reinterpret_cast<void*>(&FirstFn));
    EXPECT_EQ(CallCached(), 1);
    // Replaces the table entry after the first call; the thunk still returns 1 because it kept the
    // pointer it had already resolved.
    zaltro::AddInternalCall("Fixtures.ICallTest::Cached", reinterpret_cast<void*>(&SecondFn));
    EXPECT_EQ(CallCached(), 1); // resolved once, not looked up again

    // The second round shows that a failed lookup raises the same exception again. The message
    // repeats the requested name with its parameter list.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        try
        {
            CallMissing();
            FAIL();
        }
        catch (const zaltro::ManagedException& e)
        {
            ASSERT_TRUE(e.As<System::MissingMethodException>());
            EXPECT_EQ(zaltro::ToUtf8(e.Object()->get_Message()), "Fixtures.ICallTest::Missing(System.String)");
        }
    }
    // Has to follow the loop, which needs the name to be unregistered. The same call site now
    // finds the function.
    zaltro::AddInternalCall("Fixtures.ICallTest::Missing", reinterpret_cast<void*>(&ThirdFn));
    EXPECT_EQ(CallMissing(), 3); // failures are not cached
}
