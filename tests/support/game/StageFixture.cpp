#include "tests/support/game/StageFixture.h"

#include "animation/Animator.h"
#include "core/objects/Transform.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/texts/BalloonTexts.h"
#include "game/menus/windows/UIManager.h"
#include "game/scene/GameSystem.h"
#include "game/scene/effects/EffectAnimator.h"
#include "game/scene/effects/OrbitMover.h"
#include "game/story/SpeechBubble.h"
#include "game/story/StoryEventPlayer.h"
#include "tests/support/game/FakeEngine.h"
#include "ui-library/text/UIText.h"
#include "zaltro/icall.h"

namespace stagetest
{
namespace
{
void Play(OrvexEngine::AudioSource* s, uint64_t)
{
    Sounds().events.push_back({s, 'p'});
    ++fieldtest::SoundsPlayed();
}
void Pause(OrvexEngine::AudioSource* s)
{
    Sounds().events.push_back({s, 'z'});
}
// Keeps the last volume per source and adds no event, so volume changes cannot be ordered against
// plays and pauses.
void SetVolume(OrvexEngine::AudioSource* s, float v)
{
    Sounds().volumes[s] = v;
}
// A key that the test has not put into floatPrefs answers with the caller's fallback. The lookup
// uses find, so reading a preference does not create it.
float GetFloat(System::String* key, float fallback)
{
    auto it = Sounds().floatPrefs.find(zaltro::ToUtf8(Ref<System::String>(key)));
    return it == Sounds().floatPrefs.end() ? fallback : it->second;
}
// Read at call time, so a test can change Sounds().screenWidth after SetUp and the next query sees
// it.
int32_t ScreenWidth()
{
    return Sounds().screenWidth;
}
int32_t ScreenHeight()
{
    return Sounds().screenHeight;
}
void Log(int32_t type, System::String* text, System::Object*)
{
    gametest::FakeEngine::log.push_back({type, zaltro::ToUtf8(Ref<System::String>(text))});
}
// Takes the next scripted number from FakeEngine::ints, or min when none is left. The number is
// not clamped to the bounds: with {5} queued, a draw of (0, 3) returns 5 and the next draw of (0,
// 3) returns 0. The bounds are logged in both cases.
int32_t RandomRangeInt(int32_t min, int32_t max)
{
    Sounds().draws.push_back({min, max});
    auto& ints = gametest::FakeEngine::ints;
    if (ints.empty())
        return min;
    const int v = ints.front();
    ints.pop_front();
    return v;
}
int32_t Platform()
{
    return 0; // a desktop: no platform withholds an achievement
}
} // namespace

SoundLog& Sounds()
{
    static SoundLog log;
    return log;
}

void StageFixture::SetUp()
{
    FieldFixture::SetUp();
    auto add = [](const char* name, auto fn) { zaltro::AddInternalCall(name, reinterpret_cast<void*>(fn)); };
    add("OrvexEngine.AudioSource::Play", &Play);
    add("OrvexEngine.AudioSource::INTERNAL_CALL_Pause", &Pause);
    add("OrvexEngine.AudioSource::set_volume", &SetVolume);
    add("OrvexEngine.PlayerPrefs::GetFloat", &GetFloat);
    add("OrvexEngine.Screen::get_width", &ScreenWidth);
    add("OrvexEngine.Screen::get_height", &ScreenHeight);
    add("OrvexEngine.Application::get_platform", &Platform);
    add("OrvexEngine.Random::RandomRangeInt", &RandomRangeInt);
    // The engine registers the log under its whole signature, which wins
    // over a shorter name: the suite's log takes the same one.
    add("OrvexEngine.DebugLogHandler::Internal_Log(OrvexEngine.LogType,System.String,OrvexEngine.Object)", &Log);
    // The log outlives each test, so it is replaced whole: events, volumes, preferences and draws
    // go, and the screen returns to 1334 by 750. Sources are keyed by address, and a stale entry
    // could match a new object that reuses the address.
    Sounds() = SoundLog{};
    GameState::battleMode = false;
}

void StageFixture::BuildField()
{
    // Set before anything else because MakeFigure hands this list to its animators; a figure made
    // before BuildField would get whatever figureFrames held until then.
    figureFrames = SpriteList(4);
    Ref<OrvexEngine::GameObject> windows = Make("Windows");
    ui = windows->AddComponent<UIManager>();
    ui->set_enabled(false); // its scene set-up is not these tests' business
    windows->AddComponent<OrvexEngine::Animator>();
    tapMark = Make(StoryEventPlayer::kChildEventTapMark, windows);
    ui->balloonList = zaltro::New<UIManager::Objects>();
    ui->balloonPrefab = MakeBalloon();
    GameState::uiManager = ui;
    GameState::uiManager = ui;
    Ref<OrvexEngine::GameObject> core = Make("Core");
    system = core->AddComponent<GameSystem>();
    system->set_enabled(false);
    assets = core->AddComponent<SceneAssets>();
    assets->set_enabled(false);
    assets->characterPrefabs = zaltro::New<SceneAssets::Objects>();
    GameState::gameSystem = system;
    GameState::assets = assets;
}

// The text child carries both the text and the audio source, and BalloonContent on the root points
// to that child. The second child is found by its constant name, so the hierarchy matters as much
// as the components.
Ref<OrvexEngine::GameObject> StageFixture::MakeBalloon()
{
    Ref<OrvexEngine::GameObject> balloon = Make("Balloon");
    Ref<OrvexEngine::GameObject> text = Make("Text", balloon);
    text->AddComponent<OrvexEngine::UI::UIText>();
    text->AddComponent<OrvexEngine::AudioSource>();
    Make(BalloonTexts::kChildBalloonNext, balloon);
    balloon->AddComponent<BalloonContent>()->textObject = text;
    return balloon;
}

Ref<OrvexEngine::GameObject> StageFixture::MakeFigure(const char* name)
{
    Ref<OrvexEngine::GameObject> go = Make(name);
    Ref<OrvexEngine::SpriteRenderer> renderer = go->AddComponent<OrvexEngine::SpriteRenderer>();
    Ref<EffectAnimator> animator = go->AddComponent<EffectAnimator>();
    animator->spriteRenderer = renderer;
    animator->sortedRenderers = zaltro::New<System::Collections::Generic::List<Ref<OrvexEngine::Renderer>>>();
    // All thirteen lists are given the same figureFrames reference, so a figure shows the same
    // frames for each direction, pose and gesture.
    for (auto* list : {&animator->framesDown, &animator->framesUp, &animator->framesLeft, &animator->framesRight,
                       &animator->framesPose, &animator->framesGestureA, &animator->framesGestureB,
                       &animator->framesGestureC, &animator->framesSpecial, &animator->framesExtra1,
                       &animator->framesExtra2, &animator->framesExtra3, &animator->framesExtra4})
        *list = figureFrames;
    animator->timeScale = 1.0f;
    go->AddComponent<SpeechBubble>();
    go->AddComponent<OrbitMover>();
    return go;
}

// storyPlayer and soundPlayer are not set by this fixture, but they are cleared with the rest so
// that a test which publishes one does not leave it to the next test.
void StageFixture::TearDown()
{
    GameState::battleMode = false;
    GameState::uiManager = nullptr;
    GameState::gameSystem = nullptr;
    GameState::assets = nullptr;
    GameState::storyPlayer = nullptr;
    GameState::soundPlayer = nullptr;
    FieldFixture::TearDown();
}

Ref<OrvexEngine::AudioSource> StageFixture::Source(const char* name)
{
    return Make(name)->AddComponent<OrvexEngine::AudioSource>();
}

// Returns raw addresses in call order, to be compared with Ref::get(). A source played twice
// appears twice.
std::vector<const void*> StageFixture::Played() const
{
    std::vector<const void*> out;
    for (const SoundEvent& e : Sounds().events)
        if (e.what == 'p')
            out.push_back(e.source);
    return out;
}

// True once the source has been paused at any time since the log was emptied, even if it was
// played again afterwards.
bool StageFixture::Paused(const Ref<OrvexEngine::AudioSource>& s) const
{
    for (const SoundEvent& e : Sounds().events)
        if (e.source == s.get() && e.what == 'z')
            return true;
    return false;
}

// Returns -1 when no volume was set on the source, which keeps "never set" apart from a volume of
// 0.
float StageFixture::Volume(const Ref<OrvexEngine::AudioSource>& s) const
{
    auto it = Sounds().volumes.find(s.get());
    return it == Sounds().volumes.end() ? -1.0f : it->second;
}
} // namespace stagetest
