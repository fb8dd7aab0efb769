// The actions the title's and new game's buttons run: a game object shown or
// hidden, a behaviour's operation with no argument or an int, a static one,
// nothing for a missing target and an error for an operation the target's
// class lacks; each action bound once to its button.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/title/ButtonAction.h"
#include "tests/support/game/FakeEngine.h"
#include "tests/support/game/GameWorld.h"
#include "ui-library/controls/Button.h"
#include "ui-library/controls/Dropdown.h"
#include "zaltro/register.h"

namespace actiontest
{
// A behaviour whose operations record their calls.
class Recorder final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(Recorder)
    void Open() { Calls().push_back("Open"); }
    void Pick(int32_t n) { Calls().push_back("Pick " + std::to_string(n)); }
    static void Leave() { Calls().push_back("Leave"); }
    static std::vector<std::string>& Calls()
    {
        static std::vector<std::string> calls;
        return calls;
    }
};
} // namespace actiontest

ZALTRO_CLASS_NAMED(actiontest::Recorder, "ActionTests", "Recorder", "GameTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&actiontest::Recorder::Open>("Open");
    c.Method<&actiontest::Recorder::Pick>("Pick");
    c.StaticMethod<&actiontest::Recorder::Leave>("Leave");
}

namespace
{
using actiontest::Recorder;
using gameworld::S;

class ButtonActions : public gameworld::GameWorld
{
protected:
    void SetUp() override
    {
        GameWorld::SetUp();
        Recorder::Calls().clear();
        recorder = Make("Recorder")->AddComponent<Recorder>();
    }
    // A button with the action, woken as a scene's start wakes it.
    Ref<OrvexEngine::UI::UIButton> Button(const char* method, int32_t kind, int32_t argument)
    {
        Ref<GameObject> go = Make("Button");
        go->SetActive(false);
        Ref<OrvexEngine::UI::UIButton> button = go->AddComponent<OrvexEngine::UI::UIButton>();
        Ref<ButtonAction> action = go->AddComponent<ButtonAction>();
        action->target = recorder;
        action->method = S(method);
        action->argumentKind = kind;
        action->intArgument = argument;
        go->SetActive(true);
        return button;
    }
    Ref<Recorder> recorder;
};

TEST_F(ButtonActions, AClickRunsTheNamedOperationOnceAndAMissingOneIsAnError)
{
    // A name the scene gives that the class lacks is the scene's fault: an
    // error naming the class, the operation and the button's object.
    const struct
    {
        const char* method;
        int32_t kind, argument;
        std::vector<std::string> calls;
        const char* error;
    } cases[] = {
        {"Open", 0, 7, {"Open"}, nullptr},   // no argument: the int is not passed
        {"Pick", 1, 2, {"Pick 2"}, nullptr}, // the slot or tab number
        {"Leave", 0, 0, {"Leave"}, nullptr}, // an operation the class has as a static one
        {"Missing",
         0,
         0,
         {},
         "ActionTests.Recorder.Missing taking nothing, which the button action on \"Button\" names"},
        {"Pick", 0, 2, {}, "ActionTests.Recorder.Pick taking nothing"}, // Pick takes an int
        {"Open", 1, 2, {}, "ActionTests.Recorder.Open taking an int"},  // Open takes nothing
    };
    for (const auto& c : cases)
    {
        Recorder::Calls().clear();
        gametest::FakeEngine::log.clear();
        Button(c.method, c.kind, c.argument)->GetOnClick()->Invoke();
        EXPECT_EQ(Recorder::Calls(), c.calls) << c.method << " kind " << c.kind;
        if (c.error != nullptr)
            EXPECT_TRUE(gametest::FakeEngine::Logged(c.error, 0)) << c.method << " kind " << c.kind;
        else
            EXPECT_FALSE(gametest::FakeEngine::Logged("does not exist")) << c.method;
    }
}

TEST_F(ButtonActions, AGameObjectTargetIsShownOrHidden)
{
    Ref<GameObject> panel = Make("Panel");
    Ref<GameObject> go = Make("Two Actions");
    go->SetActive(false);
    Ref<OrvexEngine::UI::UIButton> button = go->AddComponent<OrvexEngine::UI::UIButton>();
    Ref<ButtonAction> hide = go->AddComponent<ButtonAction>();
    hide->target = panel;
    hide->show = false;
    go->SetActive(true);
    button->GetOnClick()->Invoke();
    EXPECT_FALSE(panel->get_activeSelf());
    hide->show = true;
    button->GetOnClick()->Invoke();
    EXPECT_TRUE(panel->get_activeSelf());
    // Woken again (hidden and shown), the action is still bound once.
    go->SetActive(false);
    go->SetActive(true);
    hide->show = false;
    button->GetOnClick()->Invoke();
    EXPECT_FALSE(panel->get_activeSelf());
}

TEST_F(ButtonActions, ADropDownRunsItsActionOnEachChangeAndAMissingTargetNothing)
{
    Ref<GameObject> go = Make("Drop-down");
    go->SetActive(false);
    Ref<OrvexEngine::UI::UIDropdown> dropdown = go->AddComponent<OrvexEngine::UI::UIDropdown>();
    Ref<ButtonAction> action = go->AddComponent<ButtonAction>();
    action->target = recorder;
    action->method = S("Open");
    go->SetActive(true);
    dropdown->GetOnValueChanged()->Invoke(2);
    dropdown->GetOnValueChanged()->Invoke(0);
    EXPECT_EQ(Recorder::Calls(), (std::vector<std::string>{"Open", "Open"}));
    action->target = nullptr;
    dropdown->GetOnValueChanged()->Invoke(1);
    EXPECT_EQ(Recorder::Calls().size(), 2u);
}
// An action on an object of its own listens to the button it names, not to
// one on its own object.
TEST_F(ButtonActions, AnActionNamingAButtonListensToThatOne)
{
    Ref<GameObject> target = Make("Named Button");
    Ref<OrvexEngine::UI::UIButton> named = target->AddComponent<OrvexEngine::UI::UIButton>();
    Ref<GameObject> go = Make("Actions");
    go->SetActive(false);
    Ref<OrvexEngine::UI::UIButton> own = go->AddComponent<OrvexEngine::UI::UIButton>();
    Ref<ButtonAction> action = go->AddComponent<ButtonAction>();
    action->target = recorder;
    action->method = S("Pick");
    action->argumentKind = 1;
    action->intArgument = 3;
    action->button = named;
    go->SetActive(true);
    own->GetOnClick()->Invoke();
    EXPECT_TRUE(Recorder::Calls().empty());
    named->GetOnClick()->Invoke();
    EXPECT_EQ(Recorder::Calls(), std::vector<std::string>{"Pick 3"});
}
} // namespace
