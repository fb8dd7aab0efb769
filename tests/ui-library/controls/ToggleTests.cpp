// Toggles alone and in groups: flips by click and submit, the group's rule of
// at most one on (and one kept on unless all may be off), membership while
// enabled, moving between groups, and one value-changed event per change in
// the order the changes happen.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "System/Exception.h"
#include "tests/ui-library/UiTestSupport.h"
#include "ui-library/controls/ToggleGroup.h"
#include "ui-library/events/EventSystem.h"
#include "zaltro/exception.h"

namespace
{
using namespace OrvexEngine::UI;
using namespace OrvexEngine::EventSystems;
using UiTests::DestroyNow;
using UiTests::Heard;
using UiTests::MakeObject;

class Toggles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Heard().clear();
        root = MakeObject("toggles");
        group = root->AddComponent<UIToggleGroup>();
    }
    void TearDown() override { DestroyNow(root); }

    // A toggle whose value-changed event writes "name:on" or "name:off".
    Ref<UIToggle> Toggle(const char* name, Ref<UIToggleGroup> in)
    {
        Ref<UIToggle> t = MakeObject(name, root)->AddComponent<UIToggle>();
        const char* label = name; // literals only
        t->GetValueChanged()->AddListener(zaltro::BindLambda<OrvexEngine::Events::ActionCallback<bool>>(
            [label](bool on) { Heard().push_back(std::string(label) + (on ? ":on" : ":off")); }));
        if (in != nullptr)
            t->SetGroup(in);
        return t;
    }
    static std::string States(std::initializer_list<Ref<UIToggle>> toggles)
    {
        std::string s;
        for (const Ref<UIToggle>& t : toggles)
            s += t->IsOn() ? '1' : '0';
        return s;
    }
    static std::vector<std::string> Take()
    {
        std::vector<std::string> h = Heard();
        Heard().clear();
        return h;
    }

    Ref<OrvexEngine::GameObject> root;
    Ref<UIToggleGroup> group;
};

TEST_F(Toggles, AGroupKeepsAtMostOneOnAndOneOnUnlessAllMayBeOff)
{
    Ref<UIToggle> a = Toggle("a", group), b = Toggle("b", group), c = Toggle("c", group);
    EXPECT_EQ(group->members->get_Count(), 3);

    a->SetIsOn(true);
    EXPECT_EQ(States({a, b, c}), "100");
    EXPECT_EQ(Take(), std::vector<std::string>{"a:on"});

    // Switching b on turns a off first; then b reports.
    b->SetIsOn(true);
    EXPECT_EQ(States({a, b, c}), "010");
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:off", "b:on"}));

    // The same value again: nothing at all.
    b->SetIsOn(true);
    EXPECT_TRUE(Take().empty());

    // The last one on stays on, and still reports its (unchanged) state.
    b->SetIsOn(false);
    EXPECT_EQ(States({a, b, c}), "010");
    EXPECT_EQ(Take(), std::vector<std::string>{"b:on"});

    group->SetAllowAllOff(true);
    b->SetIsOn(false);
    EXPECT_EQ(States({a, b, c}), "000");
    EXPECT_EQ(Take(), std::vector<std::string>{"b:off"});

    // Switching all off works without the setting, which stays as it was.
    group->SetAllowAllOff(false);
    c->SetIsOn(true);
    Take();
    group->SwitchAllOff();
    EXPECT_EQ(States({a, b, c}), "000");
    EXPECT_FALSE(group->GetAllowAllOff());
    EXPECT_EQ(Take(), std::vector<std::string>{"c:off"});
    EXPECT_FALSE(group->AnyOn());
}

TEST_F(Toggles, ActiveTogglesListsTheMembersThatAreOn)
{
    Ref<UIToggle> a = Toggle("a", group), b = Toggle("b", group);
    group->SetAllowAllOff(true);
    b->SetIsOn(true);
    std::vector<std::string> on;
    zaltro::Iterator seq = group->ActiveToggles();
    while (seq->MoveNext())
        on.push_back(zaltro::Cast<UIToggle>(seq->get_Current())->get_gameObject()->get_name()->ToUtf8());
    EXPECT_EQ(on, std::vector<std::string>{"b"});
    (void)a;
}

TEST_F(Toggles, MembershipFollowsEnablingAndMovingBetweenGroups)
{
    Ref<UIToggle> a = Toggle("a", group), b = Toggle("b", group);
    a->SetIsOn(true);

    // A disabled toggle leaves the group but keeps it for its next enable.
    b->set_enabled(false);
    EXPECT_FALSE(group->members->Contains(b));
    EXPECT_EQ(b->GetGroup().get(), group.get());
    b->Set(true, false); // not a member now: nothing turns a off
    EXPECT_EQ(States({a, b}), "11");
    // Enabling it passes its own group, which counts as unchanged: both stay on.
    b->set_enabled(true);
    EXPECT_TRUE(group->members->Contains(b));
    EXPECT_EQ(States({a, b}), "11");

    // Moving an on toggle into another group turns that group's others off.
    Ref<UIToggleGroup> other = MakeObject("other", root)->AddComponent<UIToggleGroup>();
    Ref<UIToggle> c = Toggle("c", other);
    c->SetIsOn(true);
    Take();
    a->SetGroup(other);
    EXPECT_FALSE(group->members->Contains(a));
    EXPECT_TRUE(other->members->Contains(a));
    EXPECT_EQ(States({a, c}), "10");
    EXPECT_EQ(Take(), std::vector<std::string>{"c:off"});
}

TEST_F(Toggles, ClicksAndSubmitsFlipOnlyAnInteractableToggle)
{
    Ref<UIToggle> t = Toggle("t", nullptr);
    Ref<PointerEventRecord> click = zaltro::New<PointerEventRecord>(nullptr);
    struct Case
    {
        PointerButton button;
        bool interactable;
        bool flips;
    };
    const Case cases[] = {
        {PointerButton::Left, true, true},
        {PointerButton::Right, true, false},
        {PointerButton::Middle, true, false},
        {PointerButton::Left, false, false},
    };
    for (const Case& c : cases)
    {
        t->SetInteractable(c.interactable);
        click->pointerButton = c.button;
        const bool before = t->IsOn();
        t->HandleClick(click);
        EXPECT_EQ(t->IsOn(), c.flips ? !before : before) << int(c.button) << c.interactable;
    }
    t->SetInteractable(true);
    Take();
    t->HandleSubmit(zaltro::New<EventDataBase>(nullptr));
    EXPECT_EQ(Take(), std::vector<std::string>{"t:off"}); // the first case left it on
}

TEST_F(Toggles, ANonMemberCannotBeReportedToAGroup)
{
    Ref<UIToggle> a = Toggle("a", group);
    Ref<UIToggle> stranger = Toggle("stranger", nullptr);
    a->SetIsOn(true);
    bool raised = false;
    try
    {
        group->NotifySwitchedOn(stranger);
    }
    catch (const zaltro::ManagedException& e)
    {
        raised = e.As<System::ArgumentException>().get() != nullptr;
    }
    EXPECT_TRUE(raised);
    EXPECT_TRUE(a->IsOn()); // nothing changed
}
} // namespace
