#include "platform/uikit/TextField.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Window.h"

namespace plat::ui
{
const char* const kKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
const char* const kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
const char* const kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
const char* const kKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
const char* const kKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
const char* const kTextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

namespace
{
std::weak_ptr<View> g_First;
bool g_Visible = false;
cg::Rect g_Frame;

cg::Rect KeyboardFrame()
{
    auto w = Application::Shared().keyWindow();
    cg::Rect b = w ? w->bounds() : cg::Rect{};
    return cg::MakeRect(0, b.size.height - kKeyboardHeight, b.size.width, kKeyboardHeight);
}
}

TextField* TextField::FirstResponder()
{
    return static_cast<TextField*>(g_First.lock().get());
}

bool TextField::isFirstResponder() const
{
    return FirstResponder() == this;
}

bool TextField::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    if (TextField* other = FirstResponder())
        other->resignFirstResponder();
    g_First = weak_from_this();
    auto& nc = ns::NotificationCenter::Default();
    g_Frame = KeyboardFrame();
    nc.post(kKeyboardWillShowNotification, nullptr, {{kKeyboardFrameEndUserInfoKey, g_Frame}});
    g_Visible = true;
    nc.post(kKeyboardDidShowNotification, nullptr, {{kKeyboardFrameEndUserInfoKey, g_Frame}});
    return true;
}

bool TextField::resignFirstResponder()
{
    if (!isFirstResponder())
        return false;
    g_First.reset();
    auto& nc = ns::NotificationCenter::Default();
    cg::Rect hidden = g_Frame;
    hidden.origin.y += kKeyboardHeight;
    nc.post(kKeyboardWillHideNotification, nullptr, {{kKeyboardFrameEndUserInfoKey, hidden}});
    g_Visible = false;
    nc.post(kKeyboardDidHideNotification, nullptr, {{kKeyboardFrameEndUserInfoKey, hidden}});
    nc.post(kTextFieldTextDidEndEditingNotification, this);
    return true;
}

void TextField::insertText(const std::string& s)
{
    if (shouldChangeCharacters && !shouldChangeCharacters(m_Text.size(), 0, s))
        return;
    m_Text += s;
}

void TextField::deleteBackward()
{
    if (m_Text.empty())
        return;
    // Remove one whole UTF-8 character, not one byte of it.
    size_t start = m_Text.size() - 1;
    while (start > 0 && (uint8_t(m_Text[start]) & 0xC0) == 0x80)
        --start;
    if (shouldChangeCharacters && !shouldChangeCharacters(start, m_Text.size() - start, ""))
        return;
    m_Text.erase(start);
}

void TextField::pressReturn()
{
    if (!shouldReturn || shouldReturn())
        resignFirstResponder();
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
    TextField* f = TextField::FirstResponder();
    if (!f)
        return false;
    f->insertText(text);
    return true;
}

bool Backspace()
{
    TextField* f = TextField::FirstResponder();
    if (!f)
        return false;
    f->deleteBackward();
    return true;
}

bool Return()
{
    TextField* f = TextField::FirstResponder();
    if (!f)
        return false;
    f->pressReturn();
    return true;
}
}
}
