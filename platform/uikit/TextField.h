#pragma once
// A one-line text field over the system keyboard model. Becoming first
// responder shows the keyboard (will/did show, with its frame: the bottom
// 216 points of the key window); typing comes from the host through
// Keyboard and is offered to the delegate first; resigning hides the
// keyboard and posts the end-editing notification.
#include "platform/uikit/View.h"

#include <functional>
#include <string>

namespace plat::ui
{
extern const char* const kKeyboardWillShowNotification;  // "UIKeyboardWillShowNotification"
extern const char* const kKeyboardDidShowNotification;   // "UIKeyboardDidShowNotification"
extern const char* const kKeyboardWillHideNotification;  // "UIKeyboardWillHideNotification"
extern const char* const kKeyboardDidHideNotification;   // "UIKeyboardDidHideNotification"
extern const char* const kKeyboardFrameEndUserInfoKey;   // "UIKeyboardFrameEndUserInfoKey" (cg::Rect)
extern const char* const kTextFieldTextDidEndEditingNotification;  // "UITextFieldTextDidEndEditingNotification"
constexpr double kKeyboardHeight = 216;

class TextField : public View
{
public:
    using View::View;
    std::string className() const override { return "UITextField"; }

    const std::string& text() const { return m_Text; }
    void setText(const std::string& t) { m_Text = t; }
    std::string placeholder;
    bool secureTextEntry = false;
    int keyboardType = 0;
    int returnKeyType = 0;

    // Asked before each edit with the byte range replaced and the new text;
    // false rejects the edit.
    std::function<bool(size_t location, size_t length, const std::string& replacement)> shouldChangeCharacters;
    // Asked when return is pressed; true ends editing.
    std::function<bool()> shouldReturn;

    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;

    // Keyboard model input (host side).
    void insertText(const std::string& s);
    void deleteBackward();
    void pressReturn();

    static TextField* FirstResponder();

private:
    std::string m_Text;
};

// The system keyboard as the host drives it.
namespace Keyboard
{
bool IsVisible();
cg::Rect Frame();
// Types into the first responder; false when there is none.
bool Type(const std::string& text);
bool Backspace();
bool Return();
}
}
