// The on-screen keyboard: requests, typing, status, selection, placing.
#include "Classes/ShellApi.h"
#include "Classes/UI/Keyboard.h"
#include "platform/core/AssertionHandler.h"
#include "platform/host/HeadlessHost.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/TextView.h"
#include "platform/uikit/Toolbar.h"
#include "tests/Classes/ShellTestSupport.h"
#include "tests/support/fakes/engine_fake_c_api/FakeEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ui = plat::ui;
namespace cg = plat::cg;

namespace
{
// Opens keyboard requests through the ShellKeyboard calls, plays the user through ui::Keyboard,
// and checks the outcome both through those calls and on the KeyboardDelegate's own views. The
// fixture launches a headless application, which creates the single delegate that the shell calls
// and the tests share, and terminates it after the test. A request gets its parameters before it
// is shown and ends by done, return, cancel or hide. Two tests run without the fixture: the emoji
// check, which works on plain text, and the queries made while no keyboard exists.
constexpr double kW = 375, kH = 667; // the main view of iPhone9,1 in points

class KeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host = MakeShellHost();
        ASSERT_TRUE(host->launch("OrvexAppController"));
        // A fatal failure here makes the test framework skip the test body, so the tests use k
        // without checking it.
        ASSERT_TRUE(ShellKeyboardIsCreated());
        k = KeyboardDelegate::Instance();
    }
    void TearDown() override
    {
        // The provider is set on the class, not on an instance, so it is cleared here to keep one
        // test's density out of the next.
        KeyboardDelegate::SetScreenDPIProvider(nullptr);
        host->terminate();
    }
    // A single-line request with the default keyboard, shown.
    void Open(const char* text = "", unsigned type = 0, int multiline = 0)
    {
        // The arguments are keyboard type, autocorrection, multiline, secure entry, alert look,
        // initial text and placeholder.
        ShellKeyboardSetParams(type, 1, multiline, 0, 0, text, "name");
        ShellKeyboardShow();
    }
    std::unique_ptr<plat::host::HeadlessHost> host;
    // Borrowed from Instance() and not deleted here; it is null until SetUp has launched the
    // application.
    KeyboardDelegate* k = nullptr;
};

// The first ending decides the status and later ones do not change it: cancel followed by done
// stays 2, and return followed by the engine's hide stays 1.
TEST_F(KeyboardTest, EndingARequestSetsTheStatusOnce)
{
    struct Case
    {
        const char* name;
        std::vector<std::function<void()>> actions;
        // done says only that the request has ended, so it is true after a cancel or a hide as
        // well; canceled tells the cancel apart.
        bool done, canceled;
        int status;
    } cases[] = {
        {"done button", {[] { ui::Keyboard::PressToolbarItem(ui::BarButtonItem::kSystemItemDone); }}, true, false, 1},
        {"return key", {[] { ui::Keyboard::Return(); }}, true, false, 1},
        {"cancel", {[] { ui::Keyboard::PressToolbarItem(ui::BarButtonItem::kSystemItemCancel); }}, true, true, 2},
        {"hidden by the engine", {[] { ShellKeyboardHide(); }}, true, false, 3},
        {"done after cancel keeps cancel",
         {[] { ui::Keyboard::PressToolbarItem(ui::BarButtonItem::kSystemItemCancel); },
          [] { KeyboardDelegate::Instance()->textInputDone(); }},
         true,
         true,
         2},
        {"lost focus after done keeps done",
         {[] { ui::Keyboard::Return(); }, [] { ShellKeyboardHide(); }},
         true,
         false,
         1},
        {"still editing", {}, false, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Opening again must take the status back to 0. The last row depends on it: it performs no
        // action after a row that ended with 1, and still expects 0.
        Open("x");
        EXPECT_TRUE(ShellKeyboardIsActive());
        for (const auto& a : c.actions)
            a();
        EXPECT_EQ(ShellKeyboardIsDone(), c.done);
        EXPECT_EQ(ShellKeyboardWasCanceled(), c.canceled);
        EXPECT_EQ(k->status(), c.status);
        if (c.status != 0)
        {
            EXPECT_FALSE(ShellKeyboardIsActive());
            EXPECT_FALSE(ui::Keyboard::IsVisible());
        }
        // Ends the request that the "still editing" row leaves open; for the other rows it repeats
        // a hide after the end.
        ShellKeyboardHide();
    }
}

TEST_F(KeyboardTest, TypingRefusesEmojiAndCancelRestoresTheInitialText)
{
    Open("hi ");
    struct Typed
    {
        const char* text;
        // The whole text after the step, not just the added part. The rows build on each other, so
        // their order matters.
        const char* after;
    } typing[] = {
        {"abc", "hi abc"},
        {"\xE2\x9D\xA4", "hi abc"},                                     // U+2764 heavy heart
        {"1\xE2\x83\xA3", "hi abc"},                                    // digit + enclosing keycap
        {"\xF0\x9F\x98\x80", "hi abc"},                                 // U+1F600
        {"\xE6\xBC\xA2\xE5\xAD\x97", "hi abc\xE6\xBC\xA2\xE5\xAD\x97"}, // CJK is text
        {"\xC2\xA9", "hi abc\xE6\xBC\xA2\xE5\xAD\x97"},                 // U+00A9
    };
    for (const Typed& t : typing)
    {
        // Type returns true for refused text too, so only the text read back shows a refusal.
        // Input is refused as a whole: the digit before the keycap is not kept either.
        ASSERT_TRUE(ui::Keyboard::Type(t.text));
        EXPECT_EQ(std::string(ShellKeyboardGetText()), t.after) << t.text;
    }
    ui::Keyboard::PressToolbarItem(ui::BarButtonItem::kSystemItemCancel);
    EXPECT_EQ(std::string(ShellKeyboardGetText()), "hi ");
}

// Close code points pin the range edges: U+2194 counts as emoji, U+219A does not. A combining mark
// alone is not enough: "#" with the keycap counts, "e" with the accent does not.
TEST(KeyboardEmoji, ComposedSequences)
{
    struct Case
    {
        const char* text;
        bool emoji;
    } cases[] = {
        {"", false},
        {"plain text", false},
        {"#\xE2\x83\xA3", true},
        {"\xE2\x84\xA2", true},      // U+2122
        {"\xE2\x86\x94", true},      // U+2194
        {"\xE2\x86\x9A", false},     // U+219A, just past the arrows
        {"\xF0\x9D\x80\x80", true},  // U+1D000
        {"\xF0\x9F\xA8\x80", false}, // U+1FA00
        {"e\xCC\x81", false},        // e + combining acute
        {"\xE3\x80\xBD", true},      // U+303D
        {"\xFF\xFE", false},         // malformed bytes are not emoji
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyboardTextContainsEmoji(c.text), c.emoji) << c.text;
}

TEST_F(KeyboardTest, SelectionAndSetText)
{
    Open("hello world");
    // Starting from -1 makes an output that was never written fail the checks, since 0 is a valid
    // answer.
    int location = -1, length = -1;
    ShellKeyboardGetSelection(&location, &length);
    EXPECT_EQ(location, 11);
    EXPECT_EQ(length, 0);
    k->textField()->setSelectedRange({5, 0});
    ShellKeyboardGetSelection(&location, &length);
    EXPECT_EQ(location, 5);
    EXPECT_EQ(length, 0);
    // Selects the five characters from index 6, "world", so typing replaces them instead of
    // inserting: "hello " plus "there".
    k->textField()->setSelectedRange({6, 5});
    ASSERT_TRUE(ui::Keyboard::Type("there"));
    EXPECT_EQ(std::string(ShellKeyboardGetText()), "hello there");
    ShellKeyboardSetText("replaced");
    EXPECT_EQ(std::string(ShellKeyboardGetText()), "replaced");
}

// The editor's bottom edge touches the keyboard's top at 667 - 216 = 451. A single line therefore
// starts at 451 - 40 = 411, and a multiline editor at 376 with 326 dpi or at 351 with 163 dpi.
TEST_F(KeyboardTest, PlacesTheEditorAboveTheKeyboard)
{
    struct Case
    {
        int multiline;
        float dpi;
        cg::Rect editor;
    } cases[] = {
        {0, 326, cg::MakeRect(0, kH - 216 - 40, kW, 40)},
        {1, 326, cg::MakeRect(0, kH - 216 - 75, kW, 75)},
        {1, 163, cg::MakeRect(0, kH - 216 - 100, kW, 100)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.multiline);
        // Static, so that the lambda can read it without a capture and it still exists if the
        // provider is called after this iteration.
        static float s_Dpi;
        s_Dpi = c.dpi;
        KeyboardDelegate::SetScreenDPIProvider([] { return s_Dpi; });
        Open("", 0, c.multiline);
        EXPECT_EQ(k->editView()->frame(), c.editor);
        EXPECT_EQ(k->editView()->superview(), ShellGetMainView());
        const cg::Rect keyboard = cg::MakeRect(0, kH - 216, kW, 216);
        const cg::Rect area = k->queryArea();
        // The area spans editor and keyboard together: for a single line it starts at 411 and is
        // 216 + 40 = 256 high, ending at the view's bottom, 667.
        EXPECT_EQ(area, cg::MakeRect(0, c.editor.origin.y, kW, 216 + c.editor.size.height));
        if (!c.multiline)
        {
            EXPECT_EQ(k->textField()->frame().size.width, kW - 154);
        }
        // Moving the keyboard below the view hides the editor and clears the area.
        ASSERT_TRUE(ui::Keyboard::MoveTo(cg::MakeRect(0, kH, kW, 216)));
        EXPECT_TRUE(k->editView()->isHidden());
        EXPECT_EQ(k->queryArea(), cg::Rect{});
        EXPECT_EQ(ShellKeyboardIsActive(), c.multiline == 1); // the text view itself is first responder
        // The editor returns with the keyboard, without another ShellKeyboardShow, even for the
        // single line that is no longer active.
        ASSERT_TRUE(ui::Keyboard::MoveTo(keyboard));
        EXPECT_FALSE(k->editView()->isHidden());
        ShellKeyboardHide();
    }
}

TEST_F(KeyboardTest, RotationKeepsTheRequestAcrossKeyboardHides)
{
    Open("abc");
    KeyboardDelegate::StartReorientation();
    const cg::Rect before = k->queryArea();
    // During a reorientation the same move off the view must neither clear the area nor end the
    // request.
    ASSERT_TRUE(ui::Keyboard::MoveTo(cg::MakeRect(0, kH, kW, 216)));
    EXPECT_EQ(k->queryArea(), before);
    EXPECT_TRUE(ShellKeyboardIsActive());
    KeyboardDelegate::FinishReorientation();
    // The keyboard already has this frame, so what clears the area now is that the reorientation
    // has finished.
    ASSERT_TRUE(ui::Keyboard::MoveTo(cg::MakeRect(0, kH, kW, 216)));
    EXPECT_EQ(k->queryArea(), cg::Rect{});
}

TEST_F(KeyboardTest, ParametersAndHiddenInput)
{
    struct Case
    {
        unsigned engineType;
        int autocorrection;
        int alert;
        bool hideInput;
        int keyboardType, autocorrectionType, appearance, capitalization;
        // The outcome, as opposed to the wish in hideInput: type 4 with hideInput set still gives
        // false, and its return key stays 0.
        bool inputHidden;
        int returnKey;
    } cases[] = {
        {0, 1, 0, false, 0, 0, 0, 2, false, 0},
        {3, 0, 1, false, 3, 1, 1, 0, false, 0}, // URL: no capitals, no autocorrection, alert look
        {8, 1, 0, false, 0, 0, 0, 2, false, 0}, // 8 has no platform keyboard: the default one
        {0, 1, 0, true, 0, 0, 0, 2, true, 9},   // hidden input: return key becomes Done
        {4, 1, 0, true, 4, 0, 0, 2, false, 0},  // a number pad keeps its field visible
        {10, 1, 0, true, 10, 0, 0, 0, true, 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.engineType);
        ShellKeyboardSetInputHidden(c.hideInput ? 1 : 0);
        // Secure entry is on for each row, and the null initial text must read back as an empty
        // string.
        ShellKeyboardSetParams(c.engineType, c.autocorrection, 0, 1, c.alert, nullptr, "p");
        ShellKeyboardShow();
        const ui::TextField& f = *k->textField();
        EXPECT_EQ(f.keyboardType, c.keyboardType);
        EXPECT_EQ(f.autocorrectionType, c.autocorrectionType);
        EXPECT_EQ(f.keyboardAppearance, c.appearance);
        EXPECT_EQ(f.autocapitalizationType, c.capitalization);
        EXPECT_TRUE(f.secureTextEntry);
        EXPECT_EQ(f.placeholder, "p");
        EXPECT_EQ(f.text(), "");
        EXPECT_EQ(k->inputHidden(), c.inputHidden);
        EXPECT_EQ(f.returnKeyType, c.returnKey);
        EXPECT_EQ(f.isHidden(), c.inputHidden);
        ShellKeyboardHide();
    }
    // This setting is made apart from the request's parameters, so it is put back explicitly after
    // the last row.
    ShellKeyboardSetInputHidden(0);
}

TEST_F(KeyboardTest, OneInstanceOnly)
{
    try
    {
        KeyboardDelegate::Initialize();
        ADD_FAILURE() << "a second Initialize must fail";
    }
    catch (const plat::AssertionFailed& e)
    {
        EXPECT_STREQ(e.what(), "[KeyboardDelegate Initialize] called after creating keyboard");
    }
    try
    {
        // The constructor makes its own check, with a message different from Initialize's. As it
        // throws, no second object comes to life and no destructor runs for it.
        KeyboardDelegate second;
        ADD_FAILURE() << "a second instance must fail";
    }
    catch (const plat::AssertionFailed& e)
    {
        EXPECT_STREQ(e.what(), "You can have only one instance of KeyboardDelegate");
    }
    // The bars never hand touches to the engine.
    EXPECT_TRUE(k->fieldToolbar() && k->viewToolbar());
}

TEST(KeyboardWithoutInstance, QueriesAnswerNothing)
{
    ResetShellState();
    EXPECT_FALSE(ShellKeyboardIsCreated());
    EXPECT_FALSE(ShellKeyboardIsActive());
    EXPECT_FALSE(ShellKeyboardIsDone());
    EXPECT_FALSE(ShellKeyboardWasCanceled());
    // Nonzero starting values prove that the call writes zeros even without a keyboard; untouched,
    // the sum would be 14.
    int l = 7, n = 7;
    ShellKeyboardGetSelection(&l, &n);
    EXPECT_EQ(l + n, 0);
    // Without an instance, show and hide must do nothing, and above all not create one.
    ShellKeyboardShow();
    ShellKeyboardHide();
    EXPECT_FALSE(ShellKeyboardIsCreated());
}
} // namespace
