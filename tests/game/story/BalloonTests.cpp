// The title balloon's typing times, the idle hints' texts by game speed and
// chatter preference, the button binder's spot sounds and the debug buttons'
// rectangles and texts. Times follow from the delays by hand (delay 0.3: a
// character takes 0.01 s, an at sign 0.3 s more, the close 1.2 s).

#include <gtest/gtest.h>

#include "audio/Audio.h"
#include "core/objects/Transform.h"
#include "engine/text-and-canvas/gui/GUIBindings.h"
#include "engine/text-and-canvas/gui/GUIManager.h"
#include "engine/text-and-canvas/gui/GUIState.h"
#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/texts/BalloonTexts.h"
#include "game/menus/windows/UIManager.h"
#include "game/scene/GameSystem.h"
#include "game/scene/SoundPlayer.h"
#include "game/scene/effects/DebugButtons.h"
#include "game/story/HintsAndBinders.h"
#include "game/story/SpeechBubble.h"
#include "game/story/StoryEventPlayer.h"
#include "game/story/TypedBalloon.h"
#include "graphics/SendMouseEvents.h"
#include "tests/support/LogCapture.h"
#include "tests/support/game/StageFixture.h"
#include "ui-library/controls/Button.h"
#include "ui-library/text/UIText.h"

namespace balloontest
{
// Takes the debug buttons' two messages and writes down what came.
class DebugReceiver final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(DebugReceiver)
    void OnNumber(int32_t n) { Heard().push_back("number " + std::to_string(n)); }
    void OnText(Ref<System::String> text) { Heard().push_back("text " + text->ToUtf8()); }
    static std::vector<std::string>& Heard()
    {
        static std::vector<std::string> heard;
        return heard;
    }
};
} // namespace balloontest

ZALTRO_CLASS_NAMED(balloontest::DebugReceiver, "BalloonTests", "DebugReceiver", "GameFieldTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&balloontest::DebugReceiver::OnNumber>("OnDebugNumber");
    c.Method<&balloontest::DebugReceiver::OnText>("OnDebugText");
}

namespace
{
using namespace stagetest;
using fieldtest::S;
using fieldtest::U;
using OrvexEngine::Vector3;

class Balloons : public StageFixture
{
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        BuildField();
    }
    static std::string LabelOf(Ref<OrvexEngine::GameObject> balloon)
    {
        return U(
            balloon->GetComponent<BalloonContent>()->textObject->GetComponent<OrvexEngine::UI::UIText>()->GetText());
    }
};

TEST_F(Balloons, TheTitleBalloonTypesAtAThirtiethOfItsDelay)
{
    Ref<OrvexEngine::GameObject> host = Make("Title");
    host->get_transform()->set_position(Vector3{5, 5, 0});
    Ref<TypedBalloon> typed = host->AddComponent<TypedBalloon>();
    typed->balloonPrefab = MakeBalloon();
    Ref<OrvexEngine::GameObject> parent = Make("Canvas");
    Sounds().floatPrefs[PrefKeys::kEffectsVolume] = 0.25f;
    fieldtest::DeltaTime() = 0.0025f;
    typed->Show(S("a<color=#0f0>b</color>@c"), true, parent, 0.3f);
    Ref<OrvexEngine::GameObject> first = typed->balloon;
    EXPECT_EQ(first->get_transform()->get_parent().get(), parent->get_transform().get());
    EXPECT_EQ(first->get_transform()->get_position(), (Vector3{5, 35, 0}));
    EXPECT_EQ(LabelOf(first), "a");
    // a at 0, b at 0.01, the at sign at 0.02 holds 0.3 s more, c at 0.33,
    // and the balloon closes 1.2 s later, at 1.53.
    const struct
    {
        double at;
        const char* shown;
        bool alive;
    } steps[] = {{0.015, "a<color=#0f0>b</color>", true},
                 {0.32, "a<color=#0f0>b</color>", true},
                 {0.34, "a<color=#0f0>b</color>c", true},
                 {1.52, "a<color=#0f0>b</color>c", true},
                 {1.545, nullptr, false}};
    double now = 0;
    for (const auto& step : steps)
    {
        RunFor(step.at - now);
        now = step.at;
        ASSERT_EQ(OrvexEngine::Object::IsAlive(first), step.alive) << "at " << step.at;
        if (step.shown != nullptr)
        {
            EXPECT_EQ(LabelOf(first), step.shown) << "at " << step.at;
        }
    }
    EXPECT_EQ(int(Played().size()), 3) << "a tick per printed character, none for tags or the at sign";
    EXPECT_TRUE(typed->done);
}

// A character takes 1/30 of the delay in time, whatever the frame rate: at
// frames a shade under 1/30 s (0.0333 s, as a real clock's run about it) a
// wait of 1/30 s ends only on the frame after its due one, and a line typed
// a wait a character took twice its time (the opening's lines stood cut
// when the next came 2 s on). Thirty characters, character n due at n/30 s:
// RunFor(0.5) runs 16 frames (to 0.5328 s), where the sixteen due at 0 to
// 15/30 s stand (16/30 = 0.5333 is not yet); 16 frames more (to 1.0656 s)
// show the whole line, its last due at 29/30 s.
TEST_F(Balloons, TheTitleBalloonKeepsItsPaceAtThirtyFramesASecond)
{
    Ref<OrvexEngine::GameObject> host = Make("Title");
    Ref<TypedBalloon> typed = host->AddComponent<TypedBalloon>();
    typed->balloonPrefab = MakeBalloon();
    Ref<OrvexEngine::GameObject> parent = Make("Canvas");
    fieldtest::DeltaTime() = 0.0333f;
    typed->Show(S("abcdefghijklmnopqrstuvwxyz0123"), true, parent, 1.0f);
    RunFor(0.5);
    EXPECT_EQ(LabelOf(typed->balloon), "abcdefghijklmnop");
    RunFor(0.5);
    EXPECT_EQ(LabelOf(typed->balloon), "abcdefghijklmnopqrstuvwxyz0123");
}

TEST_F(Balloons, TwoShowsLeaveTwoBalloonsAndToggleViewCompletesTheLast)
{
    Ref<TypedBalloon> typed = Make("Title")->AddComponent<TypedBalloon>();
    typed->balloonPrefab = MakeBalloon();
    Ref<OrvexEngine::GameObject> parent = Make("Canvas");
    fieldtest::DeltaTime() = 0.01f;
    typed->Show(S("first line"), true, parent, 1.0f);
    Ref<OrvexEngine::GameObject> one = typed->balloon;
    typed->Show(S("second|part"), true, parent, 1.0f);
    Ref<OrvexEngine::GameObject> two = typed->balloon;
    RunFor(0.1);
    EXPECT_TRUE(OrvexEngine::Object::IsAlive(one));
    EXPECT_NE(LabelOf(one), "f") << "the first still types";
    typed->ToggleView();
    EXPECT_EQ(LabelOf(two), "secondpart" + std::string(BalloonTexts::kTextWrapPoint));
    EXPECT_TRUE(typed->done);
    RunFor(10.0);
    EXPECT_TRUE(OrvexEngine::Object::IsAlive(two)) << "a completed balloon stays";
}

TEST_F(Balloons, HintsFollowTheGameSpeedAndTheChatterPreference)
{
    Ref<OrvexEngine::GameObject> lead = MakeFigure("Lead");
    Ref<RandomHintSpawner> hints = lead->AddComponent<RandomHintSpawner>();
    Ref<SpeechBubble> bubble = lead->GetComponent<SpeechBubble>();
    Ref<StoryEventPlayer> story = Make("Stage")->AddComponent<StoryEventPlayer>();
    story->set_enabled(false);
    GameState::storyPlayer = story;
    fieldtest::DeltaTime() = 0.5f;
    Frame(); // the engine's own start of the hints; each case starts them afresh
    struct Case
    {
        float scale;
        bool chatter, storyRuns;
        std::pair<int, int> textBounds; // {0, 0}: no hint
        bool windowOpen = false;        // a window over the yard, opened before the hint's time
    };
    const Case cases[] = {
        {1, true, false, {334, 338}}, {2, true, false, {336, 340}}, {3, true, false, {336, 340}},
        {1, false, false, {0, 0}},    {1, true, true, {0, 0}},      {1, true, false, {0, 0}, true},
    };
    Ref<OrvexEngine::GameObject> window = Make("Member Window");
    ui->windows = zaltro::New<UIManager::Objects>();
    ui->windows->Add(window);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " chatter " << c.chatter << " story " << c.storyRuns
                                        << " window " << c.windowOpen);
        hints->StopAllCoroutines();
        bubble->Close();
        bubble->text = nullptr;
        gametest::FakeEngine::prefs[PrefKeys::kToggleC] = c.chatter ? 1 : 0;
        story->running = c.storyRuns;
        window->SetActive(c.windowOpen);
        fieldtest::TimeScale() = c.scale;
        Draw({20, 335, 40});
        Sounds().draws.clear();
        hints->Setup();
        RunFor(21.5); // game time: the wait of 20 s, then the hint and its second

        ASSERT_GE(Sounds().draws.size(), 1u);
        EXPECT_EQ(Sounds().draws[0], (std::pair<int, int>{15, 100}));
        if (c.textBounds.first == 0)
        {
            EXPECT_EQ(bubble->text, nullptr);
            ASSERT_GE(Sounds().draws.size(), 2u) << "the routine restarts";
            EXPECT_EQ(Sounds().draws[1], (std::pair<int, int>{15, 100}));
        }
        else
        {
            EXPECT_EQ(U(bubble->text), "T335L0");
            EXPECT_EQ(Sounds().draws[1], c.textBounds);
        }
        story->running = false;
    }
    ui->windows = nullptr;
    fieldtest::TimeScale() = 1;
}

TEST_F(Balloons, ABinderPlaysItsSpotSoundAtItsButton)
{
    Ref<SoundPlayer> music = Make("Music")->AddComponent<SoundPlayer>();
    music->set_enabled(false);
    music->spotSounds = zaltro::New<SoundPlayer::Sources>();
    music->spotSounds->Add(Source("spot0"));
    music->spotSounds->Add(Source("spot1"));
    GameState::soundPlayer = music;
    for (int index : {0, 1, 2})
    {
        Sounds().events.clear();
        Ref<OrvexEngine::GameObject> button = Make("Button");
        button->get_transform()->set_position(Vector3{float(index), 9, 0});
        button->AddComponent<OrvexEngine::UI::UIButton>();
        Ref<ButtonListenerBinder> binder = button->AddComponent<ButtonListenerBinder>();
        binder->soundIndex = index;
        binder->Setup();
        button->GetComponent<OrvexEngine::UI::UIButton>()->onClick->Invoke();
        if (index < 2)
        {
            Ref<OrvexEngine::AudioSource> spot = (*music->spotSounds)[index];
            EXPECT_EQ(Played(), std::vector<const void*>{spot.get()});
            EXPECT_EQ(spot->get_transform()->get_position(), (Vector3{float(index), 9, 0}));
        }
        else
            EXPECT_TRUE(Played().empty()) << "sound index 2 plays nothing";
    }
}

TEST_F(Balloons, TheDebugButtonsRectanglesAndTexts)
{
    const float* rects[] = {DebugMessageButtons::kButton1, DebugMessageButtons::kButton2, DebugLogButton::kLogButton};
    const float expected[3][4] = {{10, 10, 150, 40}, {10, 60, 150, 40}, {10, 70, 200, 70}};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(rects[r][k], expected[r][k]);
    EXPECT_EQ(U(DebugMessageButtons::JoinedText()), "left, right");
    EXPECT_STREQ(DebugLogButton::kMsgDebugLog, "OnDebugLog");
    gametest::FakeEngine::log.clear();
    Ref<OrvexEngine::GameObject> go = Make("Debug");
    go->AddComponent<DebugLogButton>();
    go->SendMessage(S(DebugLogButton::kMsgDebugLog));
    bool logged = false;
    for (const auto& line : gametest::FakeEngine::log)
        logged = logged || line.text == DebugLogButton::kTextDebugLog1;
    EXPECT_TRUE(logged) << "the log button's message reaches its own receiver";
}

// A click, as the immediate-mode GUI sees one: a press and a release at the
// same point, each event delivered through the layout and input passes.
std::vector<InputEvent>& QueuedEvents()
{
    static std::vector<InputEvent> queue;
    return queue;
}
bool PopQueuedEvent(InputEvent& out)
{
    if (QueuedEvents().empty())
        return false;
    out = QueuedEvents().front();
    QueuedEvents().erase(QueuedEvents().begin());
    return true;
}
void ClickAt(float x, float y)
{
    for (int32_t type : {int32_t(InputEvent::kMouseDown), int32_t(InputEvent::kMouseUp)})
    {
        InputEvent e(0);
        e.type = type;
        e.mousePosition = Vector2f(x, y);
        DoGUIEvent(e, true);
    }
}

// The immediate-mode GUI fed from the queue above, for one test.
void StartImmediateGUI()
{
    static bool s_Registered = false;
    if (!s_Registered)
        RegisterIMGUIInternalCalls();
    s_Registered = true;
    InitializeIMGUIModule();
    GetIMGUIHostServices().popEvent = &PopQueuedEvent;
    GetGUIUtilityState().hotControl = 0;
}
void StopImmediateGUI()
{
    GetIMGUIHostServices() = IMGUIHostServices{};
    OrvexEngine::SendMouseEvents::S().mouseUsed = false;
    CleanupIMGUIModule();
}

TEST_F(Balloons, TheDebugMessageButtonsSendTheirMessagesOnEachClick)
{
    StartImmediateGUI();
    balloontest::DebugReceiver::Heard().clear();
    Ref<OrvexEngine::GameObject> go = Make("Debug Buttons");
    go->AddComponent<balloontest::DebugReceiver>();
    go->AddComponent<DebugMessageButtons>();
    Frame();
    // A point inside each button's rectangle, clicked twice: each click sends
    // its message once more.
    const struct
    {
        float x, y;
        const char* heard;
    } cases[] = {
        {20, 20, "number 100"},
        {20, 20, "number 100"},
        {100, 90, "text left, right"},
        {100, 90, "text left, right"},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases)
    {
        ClickAt(c.x, c.y);
        expected.push_back(c.heard);
        EXPECT_EQ(balloontest::DebugReceiver::Heard(), expected) << c.x << ", " << c.y;
    }
    StopImmediateGUI();
}

// Nobody on the object takes the messages: each send is reported once, naming
// the message, and the buttons keep working, so a receiver added later hears
// the next click.
TEST_F(Balloons, AMessageNobodyTakesIsReportedAndTheButtonStillWorks)
{
    StartImmediateGUI();
    balloontest::DebugReceiver::Heard().clear();
    auto reportsOf = [](const LogCapture& capture, const std::string& message)
    {
        int n = 0;
        for (const std::string& m : capture.messages)
            n += m.find("'" + message + "'") != std::string::npos && m.find("no receiver") != std::string::npos;
        return n;
    };
    Ref<OrvexEngine::GameObject> go = Make("Lonely Debug Buttons");
    {
        LogCapture capture;
        go->AddComponent<DebugMessageButtons>();
        Frame();
        EXPECT_EQ(reportsOf(capture, DebugMessageButtons::kMsgDebugStart), 1) << capture.Take();
    }
    for (int click = 1; click <= 2; ++click)
    {
        LogCapture capture;
        ClickAt(20, 20);
        EXPECT_EQ(reportsOf(capture, DebugMessageButtons::kMsgDebugNumber), 1) << "click " << click << "\n"
                                                                               << capture.Take();
    }
    {
        LogCapture capture;
        ClickAt(100, 90);
        EXPECT_EQ(reportsOf(capture, DebugMessageButtons::kMsgDebugText), 1) << capture.Take();
    }
    go->AddComponent<balloontest::DebugReceiver>();
    {
        LogCapture capture;
        ClickAt(20, 20);
        EXPECT_EQ(balloontest::DebugReceiver::Heard(), std::vector<std::string>{"number 100"});
        EXPECT_EQ(reportsOf(capture, DebugMessageButtons::kMsgDebugNumber), 0) << capture.Take();
    }
    StopImmediateGUI();
}
} // namespace
