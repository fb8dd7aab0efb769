/*
 * Drives text fields, text views and toolbars through the Keyboard calls under a headless host.
 * The fixture builds a visible window with a root view for the tests to hang their inputs on, and
 * an observer that logs keyboard notifications. Typing and bar presses reach whichever input is
 * first responder, so a test first adds its input to the root view and makes it first responder,
 * then types and compares text, selection and hook arguments. Screens, application, first
 * responder and notification centre are shared state, which is why set-up resets and tear-down
 * cleans them.
 */
#include "platform/core/HostConfig.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/TextView.h"
#include "platform/uikit/Toolbar.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"

#include <gtest/gtest.h>

using namespace plat;
using namespace plat::ui;

namespace
{
class Keys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The host configuration and the screen reset come first because the window below takes
        // its size from the main screen.
        HostConfig::SetCurrent(HostConfig::Headless());
        Screen::ResetScreens();
        Application::Shared().reset();
        root = std::make_shared<ViewController>();
        window = std::make_shared<Window>(Screen::Main()->bounds());
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        ns::NotificationCenter::Default().addObserver(
            this, "", nullptr,
            [this](const ns::Notification& n)
            {
                // The name is tested before the frame is read: at() and any_cast both throw when
                // the key is missing or holds another type. Just the top edge is logged, cut to an
                // int.
                if (n.name.find("Keyboard") != std::string::npos)
                    posted.push_back(
                        n.name + " " +
                        std::to_string(
                            int(std::any_cast<cg::Rect>(n.userInfo.at(kKeyboardFrameEndUserInfoKey)).origin.y)));
            });
    }
    void TearDown() override
    {
        // The first responder is global, so one left behind would carry over into the next test.
        // Resigning comes before the observer is removed, while the log is still there to take any
        // posts this causes.
        if (TextInput* f = TextInput::CurrentFirstResponder())
            f->resignFirstResponder();
        // The observer captured this, so it has to go before the fixture is destroyed.
        ns::NotificationCenter::Default().removeObserver(this);
        Application::Shared().reset();
    }
    std::shared_ptr<ViewController> root;
    std::shared_ptr<Window> window;
    std::vector<std::string> posted;
};
} // namespace

TEST_F(Keys, EditsReplaceTheSelectionCountedInUtf16Units)
{
    const std::string grin = "\xF0\x9F\x98\x80"; // one code point, two UTF-16 units
    struct Case
    {
        std::string text;
        TextRange selection;
        std::string typed; // empty: backspace
        std::string result;
        TextRange asked; // the range offered to the hook
        // The selection once the edit is done, in UTF-16 units like the other ranges.
        TextRange after;
    };
    // Ranges count neither bytes nor code points. In the third case {1, 2} covers both halves of
    // the emoji, so typing "-" gives "a-b" with the caret at 2. Backspace after the emoji offers
    // {1, 2}, the whole pair, while the two-byte é is one unit and gives {1, 1}.
    const Case cases[] = {
        {"abc", {3, 0}, "d", "abcd", {3, 0}, {4, 0}},
        {"abc", {1, 1}, "XY", "aXYc", {1, 1}, {3, 0}},
        {"a" + grin + "b", {1, 2}, "-", "a-b", {1, 2}, {2, 0}},
        {"a" + grin, {3, 0}, "", "a", {1, 2}, {1, 0}},
        {"h\xC3\xA9", {2, 0}, "", "h", {1, 1}, {1, 0}},
        {"abc", {1, 2}, "", "a", {1, 2}, {1, 0}},
        {"", {0, 0}, "", "", {0, 0}, {0, 0}},
        {"abc", {9, 9}, "!", "abc!", {3, 0}, {4, 0}}, // a selection past the end is clamped
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text + " / " + c.typed);
        auto field = std::make_shared<TextField>(cg::MakeRect(0, 0, 100, 30));
        root->view()->addSubview(field);
        // No case expects {99, 99}, so the comparison below fails if the hook did not run.
        TextRange asked{99, 99};
        field->shouldChangeCharacters = [&](size_t loc, size_t len, const std::string&)
        {
            asked = {loc, len};
            return true;
        };
        field->setText(c.text);
        EXPECT_EQ(field->selectedRange(), (TextRange{Utf16Length(c.text), 0})) << "the caret starts at the end";
        // Has to follow setText, which moves the caret to the end and would undo it.
        field->setSelectedRange(c.selection);
        ASSERT_TRUE(field->becomeFirstResponder());
        if (c.typed.empty())
            Keyboard::Backspace();
        else
            Keyboard::Type(c.typed);
        EXPECT_EQ(field->text(), c.result);
        // Backspace in an empty field has nothing to remove, so the range offered to the hook is
        // not compared there.
        if (!(c.text.empty() && c.typed.empty()))
        {
            EXPECT_EQ(asked, c.asked);
        }
        EXPECT_EQ(field->selectedRange(), c.after);
        // The root view serves every case, so each field is taken out before the next is added.
        field->removeFromSuperview();
    }
}

TEST_F(Keys, TextViewsToolbarsAndKeyboardMoves)
{
    // A multi-line view with a Done/Cancel bar as its accessory, as the shell builds it.
    auto view = std::make_shared<TextView>(cg::MakeRect(0, 480, 480, 30));
    std::vector<std::string> actions;
    auto bar = std::make_shared<Toolbar>(cg::MakeRect(0, 160, 320, 40));
    bar->setItems(
        {BarButtonItem::WithSystemItem(BarButtonItem::kSystemItemDone, [&] { actions.push_back("done"); }),
         BarButtonItem::WithSystemItem(BarButtonItem::kSystemItemCancel, [&] { actions.push_back("cancel"); })});
    // Captured by reference, so flipping it changes the hook's next answer without a new hook.
    bool allow = false;
    view->shouldBeginEditing = [&]
    {
        // The bar is attached only while editing is about to begin, so the Cancel press further
        // down works just when the accessory is looked up after this hook has run.
        view->inputAccessoryView = bar;
        return allow;
    };
    root->view()->addSubview(view);
    EXPECT_FALSE(view->becomeFirstResponder()) << "the hook said no";
    EXPECT_FALSE(Keyboard::IsVisible());
    allow = true;
    ASSERT_TRUE(view->becomeFirstResponder());
    Keyboard::Type("one");
    Keyboard::Return();
    Keyboard::Type("two");
    EXPECT_EQ(view->text(), "one\ntwo") << "return breaks the line in a text view";
    EXPECT_TRUE(Keyboard::PressToolbarItem(BarButtonItem::kSystemItemCancel));
    // The bar holds no such item, so the press reports false and runs no action.
    EXPECT_FALSE(Keyboard::PressToolbarItem(BarButtonItem::kSystemItemFlexibleSpace));

    // A field carried by a bar: the bar that holds it is the one pressed.
    auto field = std::make_shared<TextField>(cg::MakeRect(0, 0, 120, 30));
    auto fieldBar = std::make_shared<Toolbar>(cg::MakeRect(0, 160, 320, 40));
    fieldBar->setItems(
        {BarButtonItem::WithCustomView(field), BarButtonItem::WithSystemItem(BarButtonItem::kSystemItemDone,
                                                                             [&]
                                                                             {
                                                                                 actions.push_back("field done");
                                                                                 field->resignFirstResponder();
                                                                             })});
    // Giving an item a custom view makes the bar that view's parent; the press below relies on it
    // to find the right bar.
    EXPECT_EQ(field->superview(), fieldBar.get());
    root->view()->addSubview(fieldBar);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(Keyboard::PressToolbarItem(BarButtonItem::kSystemItemDone));
    // The text view's own bar also has a Done item. Its "done" is absent here, which shows that
    // the press went to the bar holding the field.
    EXPECT_EQ(actions, (std::vector<std::string>{"cancel", "field done"}));
    EXPECT_FALSE(field->isFirstResponder());

    // The host moves the keyboard; below the window it counts as hidden.
    posted.clear();
    // Refused without a post: the list at the end starts with the show that follows.
    EXPECT_FALSE(Keyboard::MoveTo(cg::MakeRect(0, 300, 375, 216))) << "no first responder";
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(Keyboard::MoveTo(cg::MakeRect(0, 300, 375, 216)));
    EXPECT_TRUE(Keyboard::IsVisible());
    // A top edge of 667 puts the whole keyboard below the window. The shown position agrees with
    // that height: 667 - 216 = 451.
    EXPECT_TRUE(Keyboard::MoveTo(cg::MakeRect(0, 667, 375, 216)));
    EXPECT_FALSE(Keyboard::IsVisible());
    // Becoming first responder posts the will-show and did-show pair. Each move then posts one
    // frame change, and the move out of sight posts no hide notification.
    EXPECT_EQ(posted, (std::vector<std::string>{
                          "UIKeyboardWillShowNotification 451", "UIKeyboardDidShowNotification 451",
                          "UIKeyboardDidChangeFrameNotification 300", "UIKeyboardDidChangeFrameNotification 667"}));
}
