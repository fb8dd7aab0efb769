/*
 * Adds the one-line field's return key and end-of-editing behaviour to TextInput, whose
 * resignFirstResponder calls didEndEditing once the keyboard is down.
 */
#include "platform/uikit/TextField.h"

#include "platform/foundation/NotificationCenter.h"

namespace plat::ui
{
const char* const kTextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

TextField* TextField::FirstResponder()
{
    // Null both when nothing is being edited and when the first responder is another kind of
    // input.
    return dynamic_cast<TextField*>(TextInput::CurrentFirstResponder());
}

void TextField::pressReturn()
{
    if (!shouldReturn || shouldReturn())
        resignFirstResponder();
}

void TextField::didEndEditing()
{
    ns::NotificationCenter::Default().post(kTextFieldTextDidEndEditingNotification, this);
}
} // namespace plat::ui
