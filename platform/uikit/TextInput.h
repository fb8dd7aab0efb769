#pragma once
// Editable text over the system keyboard model, shared by the one-line
// field and the multi-line view. Becoming first responder shows the
// keyboard (will/did show, with its frame: the bottom 216 points of the key
// window); typing comes from the host through Keyboard and is offered to
// the delegate hook first, with the range it replaces in UTF-16 units as
// the platform counts them; resigning hides the keyboard.
#include "platform/uikit/View.h"

#include <functional>
#include <memory>
#include <string>

namespace plat::ui
{
extern const char* const kKeyboardWillShowNotification;       // "UIKeyboardWillShowNotification"
extern const char* const kKeyboardDidShowNotification;        // "UIKeyboardDidShowNotification"
extern const char* const kKeyboardWillHideNotification;       // "UIKeyboardWillHideNotification"
extern const char* const kKeyboardDidHideNotification;        // "UIKeyboardDidHideNotification"
extern const char* const kKeyboardDidChangeFrameNotification; // "UIKeyboardDidChangeFrameNotification"
extern const char* const kKeyboardFrameEndUserInfoKey;        // "UIKeyboardFrameEndUserInfoKey" (cg::Rect)
constexpr double kKeyboardHeight = 216;

// A range of text in UTF-16 units.
struct TextRange
{
    size_t location = 0;
    size_t length = 0;
    bool operator==(const TextRange&) const = default;
};

// Length of UTF-8 text in UTF-16 units (malformed bytes count one each).
size_t Utf16Length(const std::string& utf8);

class TextInput : public View
{
public:
    using View::View;
    // An input destroyed while first responder takes the keyboard down with it.
    ~TextInput() override;

    const std::string& text() const { return m_Text; }
    // Replaces the text; the caret goes to the end.
    void setText(const std::string& t);

    // Input traits (platform numbering).
    int keyboardType = 0;
    int autocorrectionType = 0;
    int autocapitalizationType = 0;
    int keyboardAppearance = 0;
    int returnKeyType = 0;
    bool secureTextEntry = false;
    double fontSize = 17;
    // Shown above the keyboard while this input is first responder.
    std::shared_ptr<View> inputAccessoryView;

    // The selection in UTF-16 units, clamped to the text.
    TextRange selectedRange() const { return m_Selection; }
    void setSelectedRange(TextRange r);

    // Asked before editing starts; false keeps the keyboard down.
    std::function<bool()> shouldBeginEditing;
    // Asked before each edit with the UTF-16 range replaced and the new
    // text; false rejects the edit.
    std::function<bool(size_t location, size_t length, const std::string& replacement)> shouldChangeCharacters;

    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;
    static TextInput* CurrentFirstResponder();

    // Keyboard model input (host side): replaces the selection, deletes the
    // selection or the character before the caret, presses return.
    void insertText(const std::string& s);
    void deleteBackward();
    virtual void pressReturn() = 0;

protected:
    // After the keyboard went down for this input.
    virtual void didEndEditing() {}
    void replaceSelection(const std::string& s);

private:
    std::string m_Text;
    TextRange m_Selection;
};

// The system keyboard as the host drives it.
namespace Keyboard
{
bool IsVisible();
// In key-window coordinates; the last frame shown or moved to.
cg::Rect Frame();
// Types into the first responder; false when there is none.
bool Type(const std::string& text);
bool Backspace();
bool Return();
// Presses a system item (Done, Cancel) of the bar that belongs to the first
// responder: its input accessory view, else a toolbar holding it. False
// when there is none.
bool PressToolbarItem(int systemItem);
// Moves the keyboard (posts "did change frame"); a frame whose top is at or
// below the window's bottom leaves it hidden. False without a first responder.
bool MoveTo(const cg::Rect& frame);
} // namespace Keyboard
} // namespace plat::ui
