#pragma once
// The field's behaviours over the engine, on a virtual clock: a test builds
// its objects, then runs frames. A frame advances the scaled game clock by
// the frame time times the time scale, runs the per-frame calls the test
// listed (the engine's Update messages), then the coroutine passes. Keys and
// pointer buttons are scripted per frame; sprites are real sprite assets
// whose index in a frame list a test reads back from the renderer.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/app/Time.h"
#include "core/math/Vector.h"
#include "core/objects/GameObject.h"
#include "engine/textures/Texture2D.h"
#include "game/scene/GameSystem.h"
#include "game/story/GuidePager.h"
#include "game/story/StoryEventPlayer.h"
#include "graphics/Sprite.h"
#include "tests/support/game/GameplayFixture.h"
#include "zaltro/gc.h"

namespace fieldtest
{
struct ScriptedInput
{
    std::set<int> keysDown;
    std::set<std::string> namedKeysDown;
    std::set<int> buttonsDown;
    std::set<int> buttonsHeld;
    std::set<int> buttonsUp;
    OrvexEngine::Vector3 mouse{0, 0, 0};
    // The frame's touches as the touch tracker reports them.
    std::vector<OrvexEngine::Touch> touches;
    // What a ray from the main camera meets: the screen box (pixels) of a
    // body and the component that stands for its collider. The camera's
    // rays go straight into the screen from the point they are cast at.
    struct Body
    {
        float left, bottom, right, top;
        Ref<OrvexEngine::Component> collider;
    };
    std::vector<Body> bodies;
};
ScriptedInput& Input();
float& TimeScale();
float& DeltaTime();
// Blips and other sounds played through an audio source.
int& SoundsPlayed();
// The sources those sounds were played on, in order.
std::vector<OrvexEngine::AudioSource*>& SourcesPlayed();
// The screen the engine reports, in pixels.
int& ScreenWidth();
int& ScreenHeight();
void RegisterStandIns();

Ref<System::String> S(const char* utf8);

// The guide window as the field sees it: whether the guide is off and the
// pages opened (a world without the label table).
class FieldSwitches final : public GuidePager
{
    ZALTRO_DECLARE(FieldSwitches)
    Ref<System::Collections::Generic::List<int32_t>> pages;
    void ShowPage(int32_t page) override;
};
std::string U(Ref<System::String> text);

class FieldFixture : public gametest::GameplayFixture
{
protected:
    using GameObject = OrvexEngine::GameObject;
    using Sprites = System::Collections::Generic::List<Ref<OrvexEngine::Sprite>>;

    void SetUp() override;
    void TearDown() override;
    void AddMasterRows(std::vector<masterdb::Table>& tables) override;

    Ref<GameObject> Make(const char* name, Ref<GameObject> parent = nullptr);
    void SetStoryRunning(bool on) { story->running = on; }
    void SetGuideOff(bool on) { switches->guideOff = on; }
    // The guide pages opened, in order.
    std::vector<int> PagesOpened();
    // A list of `count` distinct sprites.
    Ref<Sprites> SpriteList(int count);
    // The index in `frames` of the renderer's sprite, -1 for none of them.
    int Shown(Ref<OrvexEngine::SpriteRenderer> renderer, Ref<Sprites> frames);

    // One frame of `DeltaTime()` real seconds.
    void Frame();
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    // Frames until `seconds` of scaled game time have passed (to the frame).
    void RunFor(double seconds);

    double gameTime = 0;
    int64_t frame = 0;
    std::vector<std::function<void()>> updates;
    Ref<FieldSwitches> switches;
    // The story player: only its running flag is read by the field.
    Ref<StoryEventPlayer> story;
    Ref<GameSystem> system;

private:
    zaltro::RootVector<Ref<GameObject>> made_;
    Texture2D* texture_ = nullptr;
};
} // namespace fieldtest
