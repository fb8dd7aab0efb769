#pragma once
// A one-line text field over the system keyboard model (TextInput). Return
// asks the delegate hook and, when it agrees, ends editing; resigning posts
// the end-editing notification.
#include "platform/uikit/TextInput.h"

#include <functional>
#include <string>

namespace plat::ui
{
extern const char* const kTextFieldTextDidEndEditingNotification; // "UITextFieldTextDidEndEditingNotification"

class TextField : public TextInput
{
public:
    enum BorderStyle : int
    {
        kBorderNone = 0,
        kBorderLine = 1,
        kBorderBezel = 2,
        kBorderRoundedRect = 3,
    };
    enum ViewMode : int
    {
        kViewModeNever = 0,
        kViewModeWhileEditing = 1,
        kViewModeUnlessEditing = 2,
        kViewModeAlways = 3,
    };

    using TextInput::TextInput;
    std::string className() const override { return "UITextField"; }

    std::string placeholder;
    int borderStyle = kBorderNone;
    int clearButtonMode = kViewModeNever;

    // Asked when return is pressed; true ends editing.
    std::function<bool()> shouldReturn;

    void pressReturn() override;

    // The first responder when it is a text field.
    static TextField* FirstResponder();

protected:
    void didEndEditing() override;
};
} // namespace plat::ui
