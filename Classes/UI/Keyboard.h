#pragma once
// The on-screen keyboard the engine asks for: one object owns a hidden
// one-line text field inside a toolbar and a multi-line text view with its
// own toolbar, places the one in use just above the system keyboard, follows
// the keyboard's show, hide and frame-change notifications, refuses emoji,
// and answers the engine's queries for text, selection and status.
// Main thread only.
#include "platform/coregraphics/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace plat::ns
{
struct Notification;
}
namespace plat::ui
{
class BarButtonItem;
class TextField;
class TextInput;
class TextView;
class Toolbar;
class View;
} // namespace plat::ui

// One keyboard request in platform values.
struct KeyboardShowParam
{
    const char* text;        // null: empty
    const char* placeholder; // null: none
    int64_t keyboardType;
    int64_t autocorrectionType;
    int64_t keyboardAppearance;
    bool multiline;
    bool secure;
};

// Whether UTF-8 text holds an emoji, walked by composed character sequences.
bool KeyboardTextContainsEmoji(const std::string& utf8);

class KeyboardDelegate
{
public:
    enum Status : int32_t
    {
        kEditing = 0,
        kDone = 1,
        kCanceled = 2,
        kLostFocus = 3,
    };

    // Creates the instance; a second call is a precondition failure.
    static void Initialize();
    // The instance, created on first use.
    static KeyboardDelegate* Instance();
    // The instance when it exists, else null.
    static KeyboardDelegate* InstanceIfCreated();
    static void StartReorientation();
    static void FinishReorientation();
    // Drops the instance (tests).
    static void DestroyForTests();
    // The screen's dots per inch decide the multi-line editor's height. A
    // provider of the screen's DPI may be installed; without one it is
    // taken from the main screen's scale (163 per point scale, 132 on a pad).
    using ScreenDPIProvider = float (*)();
    static void SetScreenDPIProvider(ScreenDPIProvider provider);

    KeyboardDelegate();
    ~KeyboardDelegate();
    KeyboardDelegate(const KeyboardDelegate&) = delete;
    KeyboardDelegate& operator=(const KeyboardDelegate&) = delete;

    void setKeyboardParams(const KeyboardShowParam& param);
    void show();
    void hide();
    void textInputDone();
    void textInputCancel();
    void textInputLostFocus();
    void updateInputHidden();
    void shouldHideInput(bool hide);
    void positionInput(const plat::cg::Rect& keyboardRect, double x, double y);
    plat::cg::Rect queryArea() const;
    std::pair<int32_t, int32_t> querySelection() const;
    std::string getText() const;
    void setText(const std::string& text);

    bool active() const { return _active; }
    int32_t status() const { return _status; }
    bool multiline() const { return _multiline; }
    bool inputHidden() const { return _inputHidden; }
    int64_t keyboardType() const { return keyboardType_; }

    // ---- views (for the host and tests)
    const std::shared_ptr<plat::ui::TextView>& textView() const { return textView_; }
    const std::shared_ptr<plat::ui::TextField>& textField() const { return textField_; }
    const std::shared_ptr<plat::ui::Toolbar>& viewToolbar() const { return viewToolbar_; }
    const std::shared_ptr<plat::ui::Toolbar>& fieldToolbar() const { return fieldToolbar_; }
    const std::shared_ptr<plat::ui::View>& editView() const { return editView_; }
    plat::ui::TextInput* inputView() const { return inputView_; }

private:
    std::pair<std::shared_ptr<plat::ui::Toolbar>, std::vector<std::shared_ptr<plat::ui::BarButtonItem>>>
    createToolbarWithView(const std::shared_ptr<plat::ui::View>& view);
    void setTextInputTraits(plat::ui::TextInput& input, const KeyboardShowParam& param, int capitalization);
    void showUI();
    void hideUI();
    void systemHideKeyboard();
    void keyboardDidShow(const plat::ns::Notification& n);
    void keyboardWillHide(const plat::ns::Notification& n);
    void keyboardDidChangeFrame(const plat::ns::Notification& n);
    bool keyboardRectInMainView(const plat::ns::Notification& n, plat::cg::Rect* out) const;
    bool editViewIsFirstResponder() const;

    std::shared_ptr<plat::ui::TextView> textView_;
    std::shared_ptr<plat::ui::Toolbar> viewToolbar_;
    std::vector<std::shared_ptr<plat::ui::BarButtonItem>> viewToolbarItems_;
    std::shared_ptr<plat::ui::TextField> textField_;
    std::shared_ptr<plat::ui::Toolbar> fieldToolbar_;
    std::vector<std::shared_ptr<plat::ui::BarButtonItem>> fieldToolbarItems_;
    plat::ui::TextInput* inputView_ = nullptr;
    std::shared_ptr<plat::ui::View> editView_;
    plat::cg::Rect _area{};
    std::string initialText_;
    int64_t keyboardType_ = 0;
    bool _multiline = false;
    bool _inputHidden = false;
    bool _active = false;
    int32_t _status = kEditing;
    bool _rotating = false;
};
