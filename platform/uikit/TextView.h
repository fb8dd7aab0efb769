#pragma once
// A multi-line text editor: return inserts a line break.
#include "platform/uikit/TextInput.h"

namespace plat::ui
{
class TextView : public TextInput
{
public:
    using TextInput::TextInput;
    std::string className() const override { return "UITextView"; }
    void pressReturn() override { insertText("\n"); }
};
} // namespace plat::ui
