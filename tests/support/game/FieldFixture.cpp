/*
 * Runs the field's behaviours on a clock that moves only when a test runs a frame.
 * RegisterStandIns points the engine's time, input, ray, screen and audio calls at functions here,
 * which mostly answer from the file's static state and the shared Input object. SetUp resets that
 * state, builds the core objects and publishes them through GameState, where the game's code finds
 * them. Frame then moves the clock, runs the listed updates and the delayed calls, and drops the
 * input that lasts one frame. TearDown destroys what the test made and clears the GameState
 * pointers.
 */
#include "tests/support/game/FieldFixture.h"

#include <cmath>

#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "core/math/Geometry.h"
#include "core/objects/Transform.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteRenderer.h"
#include "game/core/GameState.h"
#include "game/core/platform/PlatformServices.h"
#include "graphics/Camera.h"
#include "physics2d/Physics2D.h"
#include "zaltro/icall.h"
#include "zaltro/register.h"

namespace fieldtest
{
namespace
{
float s_TimeScale = 1.0f;
float s_DeltaTime = 1.0f / 60.0f;
// The fixture's game clock, as the engine's scaled time reads it.
double s_GameTime = 0;
int s_Sounds = 0;
std::vector<OrvexEngine::AudioSource*> s_SourcesPlayed;

float UnscaledDeltaTimeStandIn()
{
    return s_DeltaTime;
}
// With a frame time of 1/60 and a scale of 0.5 this gives 1/120, while the unscaled call still
// gives 1/60.
float DeltaTimeStandIn()
{
    return s_DeltaTime * s_TimeScale;
}
float TimeStandIn()
{
    return float(s_GameTime);
}
float TimeScaleStandIn()
{
    return s_TimeScale;
}
void SetTimeScaleStandIn(float v)
{
    s_TimeScale = v;
}
bool KeyDownInt(int32_t key)
{
    return Input().keysDown.count(key) != 0;
}
bool KeyDownString(System::String* name)
{
    return Input().namedKeysDown.count(zaltro::ToUtf8(Ref<System::String>(name))) != 0;
}
bool ButtonDown(int32_t b)
{
    return Input().buttonsDown.count(b) != 0;
}
bool ButtonHeld(int32_t b)
{
    return Input().buttonsHeld.count(b) != 0;
}
bool ButtonUp(int32_t b)
{
    return Input().buttonsUp.count(b) != 0;
}
void MousePosition(OrvexEngine::Vector3* out)
{
    *out = Input().mouse;
}
int32_t TouchCount()
{
    return int32_t(Input().touches.size());
}
// The at call throws for an index outside the scripted touches, so a touch count and its reads
// must agree.
void TouchAt(int32_t index, OrvexEngine::Touch* out)
{
    *out = Input().touches.at(size_t(index));
}
// The camera is ignored and pixels serve as world units: the point (100, 50) gives a ray from
// (100, 50, -10) along +z. That is why RayIntersection can compare the origin with pixel boxes
// directly.
void RayThroughScreenPoint(OrvexEngine::Camera*, OrvexEngine::Vector3* point, OrvexEngine::Ray* out)
{
    *out = OrvexEngine::Ray{};
    out->m_Origin = OrvexEngine::Vector3{point->x, point->y, -10};
    out->m_Direction = OrvexEngine::Vector3{0, 0, 1};
}
// The first matching body in the list wins, so list order decides between overlapping boxes. Left
// and bottom edges count as inside, right and top do not: a box from 0 to 10 holds x = 0 but not x
// = 10. The float and integer arguments have no effect, and a miss leaves the hit in its default
// state.
void RayIntersection(OrvexEngine::Ray* ray, float, int32_t, OrvexEngine::RaycastHit2D* hit)
{
    *hit = OrvexEngine::RaycastHit2D{};
    for (const ScriptedInput::Body& body : Input().bodies)
        if (ray->m_Origin.x >= body.left && ray->m_Origin.x < body.right && ray->m_Origin.y >= body.bottom &&
            ray->m_Origin.y < body.top)
        {
            // The cast only relabels the pointer, so a test may supply any component. Code that
            // receives it can rely on what Component offers, not on Collider2D's own data.
            hit->m_Collider =
                Ref<OrvexEngine::Collider2D>(reinterpret_cast<OrvexEngine::Collider2D*>(body.collider.get()));
            return;
        }
}
// Every float preference reads as 1, whatever the key or fallback.
float GetFloat(System::String*, float)
{
    return 1.0f;
}
void Play(OrvexEngine::AudioSource* source, uint64_t)
{
    ++s_Sounds;
    s_SourcesPlayed.push_back(source);
}
void SetVolume(OrvexEngine::AudioSource*, float) {}
int s_ScreenWidth = 1334;
int s_ScreenHeight = 750;
int32_t ScreenWidthStandIn()
{
    return s_ScreenWidth;
}
int32_t ScreenHeightStandIn()
{
    return s_ScreenHeight;
}
int32_t Platform()
{
    return 8; // the phone
}

// Returns the managed wrapper of a native object, making one if it has none yet. The cast is
// unchecked, so Managed must be the type that matches the native class.
template <class Managed> Ref<Managed> Wrap(Object* native)
{
    return Ref<Managed>(reinterpret_cast<Managed*>(GetOrCreateScriptingWrapper(native)));
}
} // namespace

ScriptedInput& Input()
{
    static ScriptedInput input;
    return input;
}
float& TimeScale()
{
    return s_TimeScale;
}
float& DeltaTime()
{
    return s_DeltaTime;
}
int& SoundsPlayed()
{
    return s_Sounds;
}
std::vector<OrvexEngine::AudioSource*>& SourcesPlayed()
{
    return s_SourcesPlayed;
}
int& ScreenWidth()
{
    return s_ScreenWidth;
}
int& ScreenHeight()
{
    return s_ScreenHeight;
}

void RegisterStandIns()
{
    auto add = [](const char* name, auto fn) { zaltro::AddInternalCall(name, reinterpret_cast<void*>(fn)); };
    add("OrvexEngine.Time::get_deltaTime", &DeltaTimeStandIn);
    add("OrvexEngine.Time::get_unscaledDeltaTime", &UnscaledDeltaTimeStandIn);
    add("OrvexEngine.Time::get_time", &TimeStandIn);
    add("OrvexEngine.Time::get_timeScale", &TimeScaleStandIn);
    add("OrvexEngine.Time::set_timeScale", &SetTimeScaleStandIn);
    add("OrvexEngine.Input::GetKeyDownInt", &KeyDownInt);
    add("OrvexEngine.Input::GetKeyDownString", &KeyDownString);
    add("OrvexEngine.Input::GetMouseButtonDown", &ButtonDown);
    add("OrvexEngine.Input::GetMouseButton", &ButtonHeld);
    add("OrvexEngine.Input::GetMouseButtonUp", &ButtonUp);
    add("OrvexEngine.Input::INTERNAL_get_mousePosition", &MousePosition);
    add("OrvexEngine.Input::get_touchCount", &TouchCount);
    add("OrvexEngine.Input::INTERNAL_CALL_GetTouch", &TouchAt);
    add("OrvexEngine.Camera::INTERNAL_CALL_ScreenPointToRay", &RayThroughScreenPoint);
    add("OrvexEngine.Physics2D::INTERNAL_CALL_Internal_GetRayIntersection", &RayIntersection);
    add("OrvexEngine.PlayerPrefs::GetFloat", &GetFloat);
    add("OrvexEngine.Application::get_platform", &Platform);
    add("OrvexEngine.Screen::get_width", &ScreenWidthStandIn);
    add("OrvexEngine.Screen::get_height", &ScreenHeightStandIn);
    // Sounds are counted, not mixed.
    add("OrvexEngine.AudioSource::Play", &Play);
    add("OrvexEngine.AudioSource::set_volume", &SetVolume);
}

Ref<System::String> S(const char* utf8)
{
    return System::String::FromUtf8(utf8);
}

// Null gets its own text, so a test can tell it from an empty string.
std::string U(Ref<System::String> text)
{
    return text == nullptr ? std::string("<null>") : zaltro::ToUtf8(text);
}

void FieldFixture::SetUp()
{
    GameplayFixture::SetUp();
    // Calls left in the queue were timed on an earlier clock, so they go before the clock returns
    // to zero.
    GetDelayedCallManager().ClearAll();
    Input() = ScriptedInput{};
    s_TimeScale = 1.0f;
    s_DeltaTime = 1.0f / 60.0f;
    s_Sounds = 0;
    s_SourcesPlayed.clear();
    s_ScreenWidth = 1334;
    s_ScreenHeight = 750;
    gameTime = 0;
    // The member and the static hold the same time: tests read gameTime, the engine's get_time
    // reads this one. Frame keeps them equal, and so must any other code that moves the clock.
    s_GameTime = 0;
    frame = 0;
    GetDelayedCallManager().SetClocks(gameTime, gameTime, gameTime, frame);
    texture_ = CreateObjectFromCode<Texture2D>();
    texture_->InitTexture(64, 64, kTexFormatRGBA32, 0, 1, 1);
    Ref<GameObject> core = Make("Core");
    system = core->AddComponent<GameSystem>();
    system->set_enabled(false); // its set-up needs the whole scene
    switches = core->AddComponent<FieldSwitches>();
    // ShowPage and PagesOpened use this list without a null check, so it must exist before the
    // game can open a page.
    switches->pages = zaltro::New<System::Collections::Generic::List<int32_t>>();
    system->popupWindow = switches;
    GameState::gameSystem = system;
    story = core->AddComponent<StoryEventPlayer>();
    GameState::storyPlayer = story;
}

void FieldSwitches::ShowPage(int32_t page)
{
    pages->Add(page);
}

std::vector<int> FieldFixture::PagesOpened()
{
    std::vector<int> pages;
    for (int32_t i = 0; i < switches->pages->Count(); ++i)
        pages.push_back((*switches->pages)[i]);
    return pages;
}

void FieldFixture::TearDown()
{
    // The updates and queued calls go first, so that none of them can run against the objects
    // destroyed below.
    updates.clear();
    GetDelayedCallManager().ClearAll();
    // Going backwards destroys later objects, such as children, before the ones they were built
    // on. The alive check skips those that the test or a destroyed parent has already taken down.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
        if (OrvexEngine::Object::IsAlive(*it))
            OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(it->get()));
    made_.clear();
    Object::DestroyObject(texture_);
    // These statics outlive the fixture, so they are cleared to keep the next test from reaching
    // destroyed objects.
    GameState::uiManager = nullptr;
    GameState::gameSystem = nullptr;
    GameState::storyPlayer = nullptr;
    GameState::menuCollapsed = GameState::battleMode = GameState::initialised = false;
    PlatformServices::Instance = nullptr;
    GameplayFixture::TearDown();
}

// Replaces the columns and rows of both tables with predictable text, so an expected value can be
// worked out from its position: text 12 in column l3 reads "T12L3". Text ids run from 0 to 369.
void FieldFixture::AddMasterRows(std::vector<masterdb::Table>& tables)
{
    masterdb::Table* texts = gametest::FindTable(tables, "texts");
    texts->columns = {"id", "l0", "l1", "l2", "l3"};
    texts->rows.clear();
    for (int id = 0; id < 370; ++id)
    {
        std::vector<std::string> row = {std::to_string(id)};
        for (int l = 0; l < 4; ++l)
            row.push_back("T" + std::to_string(id) + "L" + std::to_string(l));
        texts->rows.push_back(row);
    }
    masterdb::Table* characters = gametest::FindTable(tables, "characters");
    characters->columns = {"id"};
    for (int c = 0; c < 22; ++c)
        characters->columns.push_back("c" + std::to_string(c));
    characters->rows.clear();
    // Only these three characters exist. Their columns c0 to c9 hold "x" and c10 to c21 hold
    // lines, such as "Line5-10" for character 5 in c10.
    for (int id : {0, 1, 5})
    {
        std::vector<std::string> row = {std::to_string(id)};
        for (int c = 0; c < 22; ++c)
            row.push_back(c >= 10 ? "Line" + std::to_string(id) + "-" + std::to_string(c) : "x");
        characters->rows.push_back(row);
    }
}

Ref<OrvexEngine::GameObject> FieldFixture::Make(const char* name, Ref<GameObject> parent)
{
    Ref<GameObject> go = zaltro::New<GameObject>(S(name));
    if (parent != nullptr)
        go->get_transform()->SetParent(parent->get_transform(), false);
    made_.push_back(go);
    return go;
}

// Cuts 8 by 8 pixel cells from the 64 by 64 texture, eight to a row: sprite 10 starts at (16, 8).
// The texture holds 64 cells, so count must not exceed 64.
Ref<FieldFixture::Sprites> FieldFixture::SpriteList(int count)
{
    Ref<Sprites> list = zaltro::New<Sprites>();
    for (int i = 0; i < count; ++i)
    {
        OrvexEngine::Rect r{};
        r.ctor(float(i % 8) * 8, float(i / 8) * 8, 8, 8);
        list->Add(OrvexEngine::Sprite::Create(Wrap<OrvexEngine::Texture2D>(texture_), r, {0.5f, 0.5f}));
    }
    return list;
}

// Compares the native sprites' instance IDs, not the managed wrappers. If a sprite is listed
// twice, the lower index is returned.
int FieldFixture::Shown(Ref<OrvexEngine::SpriteRenderer> renderer, Ref<Sprites> frames)
{
    auto* native = reinterpret_cast<SpriteRenderer*>(
        GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(renderer.get())));
    for (int i = 0; i < frames->Count(); ++i)
    {
        auto* sprite = reinterpret_cast<::Sprite*>(
            GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>((*frames)[i].get())));
        if (native->GetSpriteID() == sprite->GetInstanceID())
            return i;
    }
    return -1;
}

// The clock moves before the updates run, so they see the new time, and the delayed calls follow
// the updates. At a time scale of 0 the frame number still rises while gameTime stands still.
void FieldFixture::Frame()
{
    ++frame;
    gameTime += double(s_DeltaTime) * double(s_TimeScale);
    s_GameTime = gameTime;
    GetDelayedCallManager().SetClocks(gameTime, gameTime, gameTime, frame);
    for (const auto& update : updates)
        update();
    GetDelayedCallManager().Update(kDelayedCallFrameClock);
    GetDelayedCallManager().Update(kDelayedCallEndOfFrame);
    // Presses and releases last one frame. Held buttons, the mouse position, touches and bodies
    // stay until the test changes them.
    Input().keysDown.clear();
    Input().namedKeysDown.clear();
    Input().buttonsDown.clear();
    Input().buttonsUp.clear();
}

void FieldFixture::RunFor(double seconds)
{
    // Stopping a nanosecond early keeps a sum that rounding left just short of the end from
    // costing another frame; 0.05 seconds at 1/60 takes three. The loop ends only if game time
    // advances, so the time scale must be above 0 or be raised by an update.
    const double end = gameTime + seconds - 1e-9;
    while (gameTime < end)
        Frame();
}
} // namespace fieldtest

// The assembly name must match the one FieldTestEnvironment passes to StartGameEngine.
ZALTRO_CLASS_NAMED(fieldtest::FieldSwitches, "FieldTests", "FieldSwitches", "GameFieldTests.dll",
                   zaltro::TypeAttr::Public)
{
    using T = fieldtest::FieldSwitches;
    c.Base<GuidePager>();
    c.Field("pages", &T::pages);
}
