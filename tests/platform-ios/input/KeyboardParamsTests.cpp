// The engine side of the on-screen keyboard: requests go to the shell and
// the keyboard comes up at the next repaint, once.
#include "engine/platform-ios/EngineShellApi.h"
#include "engine/platform-ios/input/KeyboardParams.h"
#include "tests/support/fakes/shell_fake_c_api/FakeShell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
// Compares whole recorded strings, so a call recorded with arguments is counted only when those
// arguments are part of the name passed in.
size_t CountCalls(const std::string& name)
{
    const auto& calls = fake_shell::Calls();
    return size_t(std::count(calls.begin(), calls.end(), name));
}

TEST(KeyboardParams, RequestsReachTheShellAndShowAtTheNextRepaint)
{
    struct Case
    {
        // The type as the caller gives it. Types 11 and -1 reach the shell as 0, while the params
        // keep the number that was asked for.
        int32_t type;
        bool autocorrection, multiline, secure, alert;
        const char* text;
        const char* placeholder;
        // The one shell call expected, flags written as 0 or 1. A null text arrives as "null" and
        // an empty one as nothing, while a null placeholder looks the same as an empty one.
        const char* call;
    } cases[] = {
        {0, true, false, false, false, "Hi", "name", "ShellKeyboardSetParams(0,1,0,0,0,Hi,name)"},
        {4, false, true, true, true, nullptr, nullptr, "ShellKeyboardSetParams(4,0,1,1,1,null,)"},
        {11, true, false, false, false, "", "", "ShellKeyboardSetParams(0,1,0,0,0,,)"},
        {-1, true, false, false, false, "x", "p", "ShellKeyboardSetParams(0,1,0,0,0,x,p)"},
    };
    for (const Case& c : cases)
    {
        // The call list has to start empty for each row, because the size check below expects
        // exactly one call.
        fake_shell::Reset();
        KeyboardParams params;
        KeyboardParams::Set(params, c.text, c.type, c.autocorrection, c.multiline, c.secure, c.alert, c.placeholder);
        EXPECT_EQ(params.keyboardType, c.type);
        EXPECT_EQ(params.placeholder, CoreString(c.placeholder ? c.placeholder : ""));
        // Stops the test here if the list is empty, since the next line indexes it. One entry also
        // shows that setting the params does not yet show the keyboard.
        ASSERT_EQ(fake_shell::Calls().size(), 1u);
        EXPECT_EQ(fake_shell::Calls()[0], c.call);
        EXPECT_TRUE(IsKeyboardShowRequested());
        // The first repaint uses up the request and the second finds none, so the show call is
        // counted once and not twice.
        EngineBeforeRepaint();
        EngineBeforeRepaint();
        EXPECT_EQ(CountCalls("ShellKeyboardShow"), 1u);
        EXPECT_FALSE(IsKeyboardShowRequested());
    }
}

TEST(KeyboardParams, QueriesForwardToTheShell)
{
    fake_shell::Reset();
    EXPECT_FALSE(KeyboardIsCreated());
    fake_shell::Get().keyboardCreated = true;
    fake_shell::Get().keyboardDone = true;
    fake_shell::Get().keyboardCanceled = true;
    fake_shell::Get().keyboardText = "typed";
    fake_shell::Get().selectionLocation = 3;
    fake_shell::Get().selectionLength = 2;
    EXPECT_TRUE(KeyboardIsCreated());
    EXPECT_TRUE(KeyboardIsDone());
    EXPECT_TRUE(KeyboardWasCanceled());
    // Created, done and cancelled are all set by now, yet active stays false: it is a separate
    // answer and is not derived from the others.
    EXPECT_FALSE(KeyboardIsActive());
    EXPECT_EQ(KeyboardGetText(), CoreString("typed"));
    int32_t start = 0, length = 0;
    KeyboardGetSelection(&start, &length);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(length, 2);
    KeyboardSetVisible(true);
    // Making the keyboard invisible and hiding it end in the same shell call, which is why
    // ShellKeyboardHide stands twice in the list below.
    KeyboardSetVisible(false);
    KeyboardHide();
    KeyboardSetInputHidden(true);
    KeyboardSetText("new");
    // The list is compared whole, so it also shows that the queries made since the reset left no
    // entries of their own.
    EXPECT_EQ(fake_shell::Calls(),
              (std::vector<std::string>{"ShellKeyboardShow", "ShellKeyboardHide", "ShellKeyboardHide",
                                        "ShellKeyboardSetInputHidden(1)", "ShellKeyboardSetText(new)"}));
}
} // namespace

#include "Runtime/Nova/ScriptingRuntime.h"
#include "core/app/Keyboard.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/platform-ios/input/KeyboardBindings.h"

namespace
{
// Brings up the type registry, the messages, the keyboard's internal calls and the scripting
// runtime. This is state of the whole process, so the static flag turns later calls into no-ops.
void StartRuntimeOnce()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    // Another test in the same process may have registered the classes already. Finding the root
    // class is taken as a sign of that, and registration is then left out.
    if (TypeRegistry::FindByClassID(kClassID_Object) == nullptr)
        RegisterAllNativeClasses();
    TypeRegistry::BuildRuntimeTypeIndices();
    MessageDispatcher::Initialize();
    RegisterKeyboardInternalCalls();
    if (!IsScriptingRuntimeInitialized())
    {
        const char* argv[] = {""};
        InitializeScriptingRuntime(CoreString("Managed"), CoreString("Managed"), 1, argv);
    }
}

TEST(ScriptKeyboard, OpensForwardsAndAnswersNothingOnceDestroyed)
{
    StartRuntimeOnce();
    fake_shell::Reset();
    using OrvexEngine::TouchScreenKeyboard;
    // NumberPad reaches the shell as 4, and the two flags after it are autocorrection and
    // multiline.
    Ref<TouchScreenKeyboard> keyboard = TouchScreenKeyboard::Open(
        System::String::FromUtf8("hi"), OrvexEngine::TouchScreenKeyboardType::NumberPad, true, false);
    ASSERT_FALSE(fake_shell::Calls().empty());
    // Secure and alert off, an empty placeholder.
    EXPECT_EQ(fake_shell::Calls()[0], "ShellKeyboardSetParams(4,1,0,0,0,hi,)");
    fake_shell::Get().keyboardCreated = true;
    fake_shell::Get().keyboardText = "typed";
    fake_shell::Get().selectionLocation = 1;
    fake_shell::Get().selectionLength = 4;
    EXPECT_EQ(keyboard->get_text()->ToUtf8(), "typed");
    EXPECT_TRUE(keyboard->get_canGetSelection());
    const OrvexEngine::IntSpan selection = keyboard->get_selection();
    EXPECT_EQ(selection.start, 1);
    EXPECT_EQ(selection.length, 4);
    // The fake still holds a created keyboard with the text "typed", so the empty answers below
    // come from the cleared pointer and not from the shell.
    keyboard->Destroy();
    EXPECT_EQ(keyboard->m_Ptr, 0);
    EXPECT_EQ(keyboard->get_text()->ToUtf8(), "");
    EXPECT_FALSE(keyboard->get_active());
    // Clears the calls recorded so far, so that the empty list below proves the setter on a
    // destroyed keyboard did not reach the shell.
    fake_shell::Reset();
    keyboard->set_text(System::String::FromUtf8("ignored"));
    EXPECT_TRUE(fake_shell::Calls().empty());
}
} // namespace
