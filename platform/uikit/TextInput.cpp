/*
 * Models text editing and the system keyboard as one piece of shared state: the current first
 * responder, the keyboard's frame and whether it is visible. Host input enters through the
 * Keyboard functions, which pass it to the first responder and return false without one. Edits are
 * offered to the delegate hook and then go through replaceSelection. Text is stored as UTF-8 while
 * selections count UTF-16 units, so offsets are converted before the string is touched.
 */
#include "platform/uikit/TextInput.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Toolbar.h"
#include "platform/uikit/Window.h"

#include <algorithm>

namespace plat::ui
{
const char* const kKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
const char* const kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
const char* const kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
const char* const kKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
const char* const kKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
const char* const kKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";

namespace
{
// Weak, so holding the keyboard does not keep a view alive. It is set only from a TextInput, which
// the static_cast in CurrentFirstResponder relies on.
std::weak_ptr<View> g_First;
const void* g_FirstRaw = nullptr; // identifies the first responder while it is being destroyed
bool g_Visible = false;
cg::Rect g_Frame;

cg::Rect WindowBounds()
{
    auto w = Application::Shared().keyWindow();
    return w ? w->bounds() : cg::Rect{};
}

// A 375 by 667 window gives a frame at y = 451, 216 points high.
cg::Rect KeyboardFrame()
{
    cg::Rect b = WindowBounds();
    return cg::MakeRect(0, b.size.height - kKeyboardHeight, b.size.width, kKeyboardHeight);
}

// Byte length of the UTF-8 sequence starting with `lead` (1 for a stray byte).
size_t SequenceLength(uint8_t lead)
{
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    if (lead >= 0xE0)
        return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// Bytes of the code point at `i`: a malformed or cut sequence counts as one
// byte, so every input walks to its end.
size_t CodePointBytes(const std::string& s, size_t i)
{
    size_t n = SequenceLength(uint8_t(s[i]));
    // Checked before the continuation bytes are read, so a sequence cut off by the end of the
    // string is not read past it.
    if (i + n > s.size())
        return 1;
    for (size_t k = 1; k < n; ++k)
        if ((uint8_t(s[i + k]) & 0xC0) != 0x80)
            return 1;
    return n;
}

// The byte offset of a UTF-16 offset, clamped to the end; an offset inside
// a surrogate pair rounds up to the pair's end.
size_t ByteOffset(const std::string& s, size_t utf16)
{
    size_t i = 0, units = 0;
    while (i < s.size() && units < utf16)
    {
        size_t n = CodePointBytes(s, i);
        units += n == 4 ? 2 : 1;
        i += n;
    }
    return i;
}
} // namespace

size_t Utf16Length(const std::string& s)
{
    size_t units = 0;
    // Only four-byte sequences need a surrogate pair: one-, two- and four-byte characters in a row
    // make 7 bytes but 1 + 1 + 2 = 4 units.
    for (size_t i = 0; i < s.size(); i += CodePointBytes(s, i))
        units += CodePointBytes(s, i) == 4 ? 2 : 1;
    return units;
}

TextInput::~TextInput()
{
    // By now the weak pointer has expired and can no longer identify this object, so the raw
    // pointer is compared instead. The state is cleared without posting hide notifications or
    // calling didEndEditing.
    if (g_FirstRaw == this)
    {
        g_First.reset();
        g_FirstRaw = nullptr;
        g_Visible = false;
    }
}

// Does not ask shouldChangeCharacters, which covers only insertText and deleteBackward.
void TextInput::setText(const std::string& t)
{
    m_Text = t;
    m_Selection = {Utf16Length(m_Text), 0};
}

void TextInput::setSelectedRange(TextRange r)
{
    size_t n = Utf16Length(m_Text);
    // The location is clamped first so that n - r.location cannot wrap. In a text of 5 units, {3,
    // 10} becomes {3, 2} and {9, 1} becomes {5, 0}.
    r.location = std::min(r.location, n);
    r.length = std::min(r.length, n - r.location);
    m_Selection = r;
}

TextInput* TextInput::CurrentFirstResponder()
{
    return static_cast<TextInput*>(g_First.lock().get());
}

bool TextInput::isFirstResponder() const
{
    return CurrentFirstResponder() == this;
}

bool TextInput::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    // Asked before the other input resigns, so a refusal leaves that input and its keyboard as
    // they were.
    if (shouldBeginEditing && !shouldBeginEditing())
        return false;
    if (TextInput* other = CurrentFirstResponder())
        other->resignFirstResponder();
    // Needs an input owned by a shared_ptr, or the weak pointer stays empty. Set before the posts
    // so that observers already find the new first responder.
    g_First = weak_from_this();
    g_FirstRaw = this;
    auto& nc = ns::NotificationCenter::Default();
    g_Frame = KeyboardFrame();
    nc.post(kKeyboardWillShowNotification, nullptr, {{kKeyboardFrameEndUserInfoKey, g_Frame}});
    g_Visible = true;
    nc.post(kKeyboardDidShowNotification, nullptr, {{kKeyboardFrameEndUserInfoKey, g_Frame}});
    return true;
}

bool TextInput::resignFirstResponder()
{
    if (!isFirstResponder())
        return false;
    // Cleared before the posts, so a nested resign from an observer returns false and does not
    // post a second time.
    g_First.reset();
    g_FirstRaw = nullptr;
    auto& nc = ns::NotificationCenter::Default();
    cg::Rect hidden = g_Frame;
    // The hidden frame starts at or below the window's bottom even if the keyboard was moved up:
    // in a window 667 high, a top of 300 gives max(516, 667) = 667. g_Frame keeps the last shown
    // frame.
    hidden.origin.y = std::max(hidden.origin.y + kKeyboardHeight, WindowBounds().size.height);
    nc.post(kKeyboardWillHideNotification, nullptr, {{kKeyboardFrameEndUserInfoKey, hidden}});
    g_Visible = false;
    nc.post(kKeyboardDidHideNotification, nullptr, {{kKeyboardFrameEndUserInfoKey, hidden}});
    didEndEditing();
    return true;
}

void TextInput::replaceSelection(const std::string& s)
{
    // Both offsets are taken before the text changes. With a four-byte character between "a" and
    // "b" and the selection {1, 2}, bytes 1 to 5 are replaced; inserting "x" leaves the caret at
    // 2.
    size_t from = ByteOffset(m_Text, m_Selection.location);
    size_t to = ByteOffset(m_Text, m_Selection.location + m_Selection.length);
    m_Text.replace(from, to - from, s);
    m_Selection = {m_Selection.location + Utf16Length(s), 0};
}

void TextInput::insertText(const std::string& s)
{
    if (shouldChangeCharacters && !shouldChangeCharacters(m_Selection.location, m_Selection.length, s))
        return;
    replaceSelection(s);
}

void TextInput::deleteBackward()
{
    TextRange r = m_Selection;
    if (r.length == 0)
    {
        if (r.location == 0)
            return;
        // The whole character before the caret: one or two UTF-16 units.
        size_t caretByte = ByteOffset(m_Text, r.location);
        size_t start = caretByte - 1;
        // Steps back over continuation bytes to the lead byte. With the caret at unit 3, after "a"
        // and a four-byte character, start goes from 4 to 1 and r becomes {1, 2}.
        while (start > 0 && (uint8_t(m_Text[start]) & 0xC0) == 0x80)
            --start;
        size_t units = Utf16Length(m_Text.substr(start, caretByte - start));
        r = {r.location - std::min(units, r.location), std::min(units, r.location)};
    }
    if (shouldChangeCharacters && !shouldChangeCharacters(r.location, r.length, ""))
        return;
    // Selected only once the hook has agreed, so a refused delete leaves the caret in place.
    m_Selection = r;
    replaceSelection("");
}

namespace Keyboard
{
bool IsVisible()
{
    return g_Visible;
}

cg::Rect Frame()
{
    return g_Frame;
}

bool Type(const std::string& text)
{
    TextInput* f = TextInput::CurrentFirstResponder();
    if (!f)
        return false;
    f->insertText(text);
    return true;
}

bool Backspace()
{
    TextInput* f = TextInput::CurrentFirstResponder();
    if (!f)
        return false;
    f->deleteBackward();
    return true;
}

bool Return()
{
    TextInput* f = TextInput::CurrentFirstResponder();
    if (!f)
        return false;
    f->pressReturn();
    return true;
}

bool PressToolbarItem(int systemItem)
{
    TextInput* f = TextInput::CurrentFirstResponder();
    if (!f)
        return false;
    // Held: the item's action may resign the input and drop the bar.
    std::shared_ptr<View> keep = f->shared_from_this();
    // An accessory toolbar settles the result even if it lacks the item; the superviews are
    // searched only when the accessory is absent or not a toolbar.
    if (auto bar = std::dynamic_pointer_cast<Toolbar>(f->inputAccessoryView))
        return bar->pressItem(systemItem);
    for (View* v = f->superview(); v; v = v->superview())
        if (auto* bar = dynamic_cast<Toolbar*>(v))
        {
            std::shared_ptr<View> keepBar = bar->shared_from_this();
            return bar->pressItem(systemItem);
        }
    return false;
}

bool MoveTo(const cg::Rect& frame)
{
    if (!TextInput::CurrentFirstResponder())
        return false;
    g_Frame = frame;
    // Only visibility changes here. The input stays first responder, so typing still reaches it
    // while the keyboard is off the window.
    g_Visible = frame.origin.y < WindowBounds().size.height;
    ns::NotificationCenter::Default().post(kKeyboardDidChangeFrameNotification, nullptr,
                                           {{kKeyboardFrameEndUserInfoKey, g_Frame}});
    return true;
}
} // namespace Keyboard
} // namespace plat::ui
