/*
 * Opens and drives the system's on-screen keyboard through native calls. The Open overloads fill
 * in defaults and lead to the constructor, which packs the options into one struct and hands it to
 * the engine together with the object. From then on the accessors that work on one keyboard pass
 * the object itself, and no state is cached on this side. Destroy releases the engine's record,
 * and the finaliser calls it too.
 */
#include "core/app/Keyboard.h"

#include "core/app/Application.h"
#include "zaltro/icall.h"
#include "zaltro/register.h"

namespace OrvexEngine
{
void TouchScreenKeyboard::ctor(Ref<System::String> text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                               bool multiline, bool secure, bool alert, Ref<System::String> textPlaceholder)
{
    // Each bool is widened to a uint32_t of 0 or 1 to fit the struct's 32-bit fields. For example,
    // multiline alone set gives 0, 1, 0, 0 after the keyboard type.
    TouchScreenKeyboard_InternalConstructorHelperArguments args{static_cast<uint32_t>(keyboardType),
                                                                autocorrection ? 1u : 0u, multiline ? 1u : 0u,
                                                                secure ? 1u : 0u, alert ? 1u : 0u};
    // The struct goes by address and lives on this stack frame, so it is valid only during the
    // call. The constructor does not set m_Ptr itself; it passes `this` along for the engine to
    // work on.
    ZALTRO_ICALL("OrvexEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper("
                 "OrvexEngine.TouchScreenKeyboard_InternalConstructorHelperArguments&,System.String,System.String)",
                 void (*)(TouchScreenKeyboard*, TouchScreenKeyboard_InternalConstructorHelperArguments*,
                          System::String*, System::String*))
    (this, &args, text.get(), textPlaceholder.get());
}

// The other overloads end here, so a keyboard opened through any of them gets its options in one
// place.
Ref<TouchScreenKeyboard> TouchScreenKeyboard::Open(Ref<System::String> text, TouchScreenKeyboardType keyboardType,
                                                   bool autocorrection, bool multiline, bool secure, bool alert,
                                                   Ref<System::String> textPlaceholder)
{
    return zaltro::New<TouchScreenKeyboard>(text, keyboardType, autocorrection, multiline, secure, alert,
                                            textPlaceholder);
}
Ref<TouchScreenKeyboard> TouchScreenKeyboard::Open(Ref<System::String> text, TouchScreenKeyboardType keyboardType,
                                                   bool autocorrection, bool multiline, bool secure)
{
    // Without these arguments the keyboard is no alert and has an empty placeholder, which is an
    // empty string and not null.
    return Open(text, keyboardType, autocorrection, multiline, secure, false, System::String::Empty());
}
Ref<TouchScreenKeyboard> TouchScreenKeyboard::Open(Ref<System::String> text, TouchScreenKeyboardType keyboardType,
                                                   bool autocorrection, bool multiline)
{
    return Open(text, keyboardType, autocorrection, multiline, false, false, System::String::Empty());
}

// The answer depends on the platform number alone, and a number not listed counts as unsupported.
// A platform that gains a keyboard has to be added here.
bool TouchScreenKeyboard::get_isSupported()
{
    switch (Application::get_platform())
    {
    case 8:
    case 11:
    case 23:
    case 26:
    case 30:
    case 31:
    case 32:
        return true;
    default:
        return false;
    }
}

void TouchScreenKeyboard::Finalize()
{
    // The destructor of this local runs the base finaliser when the scope ends, after Destroy has
    // returned or while its exception unwinds. It has to be declared before the Destroy call for
    // that to hold.
    struct Base
    {
        TouchScreenKeyboard* self;
        // The qualified name bypasses virtual dispatch; a plain Finalize() would come back into
        // this override and recurse.
        ~Base() { self->System::Object::Finalize(); }
    } base{this};
    Destroy();
}

// The method name is also pasted into the lookup string, so get_done asks for
// "OrvexEngine.TouchScreenKeyboard::get_done()". Renaming a getter therefore changes which native
// function is looked up.
#define ORVEX_KEYBOARD_GETTER(Type, name)                                                                              \
    Type TouchScreenKeyboard::name()                                                                                   \
    {                                                                                                                  \
        return ZALTRO_ICALL("OrvexEngine.TouchScreenKeyboard::" #name "()", Type(*)(TouchScreenKeyboard*))(this);      \
    }
ORVEX_KEYBOARD_GETTER(bool, get_active)
ORVEX_KEYBOARD_GETTER(bool, get_done)
ORVEX_KEYBOARD_GETTER(bool, get_wasCanceled)
ORVEX_KEYBOARD_GETTER(bool, get_canGetSelection)
#undef ORVEX_KEYBOARD_GETTER

void TouchScreenKeyboard::Destroy()
{
    ZALTRO_ICALL("OrvexEngine.TouchScreenKeyboard::Destroy()", void (*)(TouchScreenKeyboard*))(this);
}
Ref<System::String> TouchScreenKeyboard::get_text()
{
    return ZALTRO_ICALL("OrvexEngine.TouchScreenKeyboard::get_text()",
                        System::String * (*)(TouchScreenKeyboard*))(this);
}
void TouchScreenKeyboard::set_text(Ref<System::String> value)
{
    ZALTRO_ICALL("OrvexEngine.TouchScreenKeyboard::set_text(System.String)",
                 void (*)(TouchScreenKeyboard*, System::String*))
    (this, value.get());
}
void TouchScreenKeyboard::set_hideInput(bool value)
{
    // No object is passed, so the setting is not tied to one keyboard.
    ZALTRO_ICALL("OrvexEngine.TouchScreenKeyboard::set_hideInput(System.Boolean)", void (*)(bool))(value);
}
void TouchScreenKeyboard::set_active(bool value)
{
    ZALTRO_ICALL("OrvexEngine.TouchScreenKeyboard::set_active(System.Boolean)", void (*)(TouchScreenKeyboard*, bool))
    (this, value);
}
IntSpan TouchScreenKeyboard::get_selection()
{
    // The engine writes both results through pointers; starting from zero gives an empty span at 0
    // if it writes nothing.
    int32_t start = 0, length = 0;
    ZALTRO_ICALL("OrvexEngine.TouchScreenKeyboard::GetSelectionInternal(System.Int32&,System.Int32&)",
                 void (*)(TouchScreenKeyboard*, int32_t*, int32_t*))
    (this, &start, &length);
    return IntSpan{start, length};
}

// The numbers have to match the C++ enum, since the constructor sends the value to the engine as
// an integer.
ZALTRO_ENUM(TouchScreenKeyboardType, "OrvexEngine", "TouchScreenKeyboardType", "OrvexEngine.CoreModule.dll")
{
    c.Value("Default", 0);
    c.Value("ASCIICapable", 1);
    c.Value("NumbersAndPunctuation", 2);
    c.Value("URL", 3);
    c.Value("NumberPad", 4);
    c.Value("PhonePad", 5);
    c.Value("NamePhonePad", 6);
    c.Value("EmailAddress", 7);
}
} // namespace OrvexEngine

using namespace OrvexEngine;
// The struct is registered as a value type, with its fields listed in the order in which they are
// declared.
ZALTRO_VALUE(TouchScreenKeyboard_InternalConstructorHelperArguments, "OrvexEngine",
             "TouchScreenKeyboard_InternalConstructorHelperArguments", "OrvexEngine.CoreModule.dll",
             zaltro::TypeAttr::Public)
{
    using A = TouchScreenKeyboard_InternalConstructorHelperArguments;
    c.Field("keyboardType", &A::keyboardType);
    c.Field("autocorrection", &A::autocorrection);
    c.Field("multiline", &A::multiline);
    c.Field("secure", &A::secure);
    c.Field("alert", &A::alert);
}
ZALTRO_CLASS_NAMED(TouchScreenKeyboard, "OrvexEngine", "TouchScreenKeyboard", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Field("m_Ptr", &TouchScreenKeyboard::m_Ptr).Private();
}
