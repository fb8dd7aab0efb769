/*
 * Declares the script's keyboard handle, the keyboard kinds and the argument block used to open
 * one. A script normally starts with a static Open, reads or changes the keyboard through the
 * instance methods, and ends with Destroy or leaves that to the finaliser. The instance holds only
 * a native pointer, so its accessors ask the engine each time.
 */
#pragma once
// OrvexEngine.TouchScreenKeyboard: a handle on the system's on-screen
// keyboard; the engine's keyboard record lives behind the native pointer
// until Destroy or the finaliser.

#include <cstdint>

#include "core/math/Geometry.h"
#include "zaltro/object.h"
#include "zaltro/string.h"

namespace OrvexEngine
{
enum class TouchScreenKeyboardType : int32_t
{
    Default = 0,
    ASCIICapable = 1,
    NumbersAndPunctuation = 2,
    URL = 3,
    NumberPad = 4,
    PhonePad = 5,
    NamePhonePad = 6,
    EmailAddress = 7,
};
ZALTRO_DECLARE_ENUM(TouchScreenKeyboardType)

struct TouchScreenKeyboard_InternalConstructorHelperArguments
{
    ZALTRO_DECLARE(TouchScreenKeyboard_InternalConstructorHelperArguments)
    uint32_t keyboardType;
    // This and the flags below hold 0 or 1 in a full 32 bits. The block is passed to native code
    // by address, so the order and width of its fields must not change.
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};

class TouchScreenKeyboard final : public System::Object
{
    ZALTRO_DECLARE(TouchScreenKeyboard)
    intptr_t m_Ptr;

    void ctor(Ref<System::String> text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline,
              bool secure, bool alert, Ref<System::String> textPlaceholder);
    static Ref<TouchScreenKeyboard> Open(Ref<System::String> text, TouchScreenKeyboardType keyboardType,
                                         bool autocorrection, bool multiline, bool secure, bool alert,
                                         Ref<System::String> textPlaceholder);
    static Ref<TouchScreenKeyboard> Open(Ref<System::String> text, TouchScreenKeyboardType keyboardType,
                                         bool autocorrection, bool multiline, bool secure);
    static Ref<TouchScreenKeyboard> Open(Ref<System::String> text, TouchScreenKeyboardType keyboardType,
                                         bool autocorrection, bool multiline);
    // Static, so it can be asked before any keyboard is opened.
    static bool get_isSupported();
    void Finalize() override;
    void Destroy();
    Ref<System::String> get_text();
    void set_text(Ref<System::String> value);
    // Static as well: it takes effect without a keyboard object, unlike set_active.
    static void set_hideInput(bool value);
    bool get_active();
    void set_active(bool value);
    bool get_done();
    bool get_wasCanceled();
    bool get_canGetSelection();
    // Start and length, in that order, fetched by one native call.
    IntSpan get_selection();
};
} // namespace OrvexEngine
