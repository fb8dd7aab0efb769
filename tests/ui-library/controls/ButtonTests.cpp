// A button runs its click listeners for a left click or a submit while it
// takes input, and records a profiler marker with itself before they run.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui-library/UiTestSupport.h"
#include "ui-library/controls/Button.h"
#include "ui-library/events/EventSystem.h"

namespace
{
using namespace OrvexEngine::UI;
using namespace OrvexEngine::EventSystems;
using UiTests::DestroyNow;
using UiTests::MakeObject;
using UiTests::ProfilerMarkers;

TEST(UiButton, AClickOrSubmitThatTheButtonTakesMarksItselfThenRunsTheListeners)
{
    Ref<OrvexEngine::GameObject> go = MakeObject("ok button");
    Ref<UIButton> button = go->AddComponent<UIButton>();
    // No flash to wait for: the submit's look comes back within the call.
    SelectableColors colors = button->GetColors();
    colors.fadeSeconds = 0;
    button->SetColors(colors);
    // Each listener call notes how many markers were recorded before it.
    std::vector<size_t> heard;
    std::vector<size_t>* calls = &heard;
    button->GetOnClick()->AddListener(zaltro::BindLambda<OrvexEngine::Events::ActionCallback<>>(
        [calls]() { calls->push_back(ProfilerMarkers().size()); }));

    enum class Via
    {
        Click,
        Submit
    };
    struct Case
    {
        const char* what;
        Via via;
        PointerButton pointer;
        bool interactable;
        bool runs;
    };
    const Case cases[] = {
        {"left click", Via::Click, PointerButton::Left, true, true},
        {"right click", Via::Click, PointerButton::Right, true, false},
        {"middle click", Via::Click, PointerButton::Middle, true, false},
        {"left click, not interactable", Via::Click, PointerButton::Left, false, false},
        {"submit", Via::Submit, PointerButton::Left, true, true},
        {"submit, not interactable", Via::Submit, PointerButton::Left, false, false},
    };
    Ref<PointerEventRecord> click = zaltro::New<PointerEventRecord>(nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProfilerMarkers().clear();
        calls->clear();
        button->SetInteractable(c.interactable);
        click->pointerButton = c.pointer;
        if (c.via == Via::Click)
            button->HandleClick(click);
        else
            button->HandleSubmit(zaltro::New<EventDataBase>(nullptr));
        if (c.runs)
        {
            EXPECT_EQ(ProfilerMarkers(), std::vector<std::string>{"Button.onClick ok button"});
            EXPECT_EQ(*calls, std::vector<size_t>{1});
        }
        else
        {
            EXPECT_TRUE(ProfilerMarkers().empty());
            EXPECT_TRUE(calls->empty());
        }
    }
    button->GetOnClick()->RemoveAllListeners();
    DestroyNow(go);
}
} // namespace
