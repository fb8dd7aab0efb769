/*
 * Runs the scripting API from inside a scene and prints each result as a line starting with "api".
 * Start makes the calls that answer at once, and leaves a clone marked for destruction and an
 * asynchronous resource request behind. Update picks those up, then works by its own update count
 * through time, touch and scene loading. The step field carries the scene part: 1 while running in
 * the first scene, 2 while Field loads, 3 while scene index 0 loads, and 0 when finished.
 */
#include "tests/scripts/ApiExercise.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "System/Exception.h"
#include "core/app/Application.h"
#include "core/app/Debug.h"
#include "core/app/Time.h"
#include "core/objects/GameObject.h"
#include "core/objects/Transform.h"
#include "zaltro/exception.h"

namespace SampleScripts
{
using namespace OrvexEngine;
using SceneManagement::SceneManager;

namespace
{
void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...)
{
    // vsnprintf cuts a longer message to 511 characters plus the terminator.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    std::printf("api %s\n", text);
    // Flushed line by line, so that what was printed is not lost if the process ends abruptly.
    std::fflush(stdout);
}

Ref<System::String> S(const char* text)
{
    return System::String::FromUtf8(text);
}

// A null object gives the text "null", so lookups that find nothing can be printed without a
// check.
std::string Name(Ref<OrvexEngine::Object> o)
{
    return o ? o->get_name()->ToUtf8() : std::string("null");
}

std::string Text(Vector3 v)
{
    char text[96];
    std::snprintf(text, sizeof(text), "(%.2f, %.2f, %.2f)", double(v.x), double(v.y), double(v.z));
    return text;
}

// Only the first exercise runs: a scene loaded again brings a second one.
bool s_Running = false;

// Calls itself down to depth 0 before throwing, so the exception rises through nested calls:
// Fail(2) calls Fail(1), which calls Fail(0), and that one throws.
[[noreturn]] void Fail(int depth)
{
    if (depth == 0)
        zaltro::Throw<System::InvalidOperationException>(u"the party has no leader");
    Fail(depth - 1);
}
} // namespace

void ApiProbe::Awake()
{
    Say("probe awake on %s", get_gameObject()->get_name()->ToUtf8().c_str());
}

void ApiExercise::Start()
{
    // The flag is not reset anywhere, so a later instance leaves here with its step untouched, and
    // Update does nothing for an instance whose step is 0.
    if (s_Running)
        return;
    s_Running = true;
    step = 1;
    Lookups();
    Transforms();
    Logs();
    Preferences();
    RandomNumbers();
    Resource();
    SystemFacts();
}

void ApiExercise::Lookups()
{
    Say("found self %s", FindObjectOfType<ApiExercise>() == Ref<ApiExercise>(this) ? "yes" : "no");
    Ref<OrvexEngine::GameObject> hero = OrvexEngine::GameObject::Find(S("World/Party/Hero"));
    Say("find World/Party/Hero -> %s", Name(hero.get()).c_str());
    Ref<OrvexEngine::GameObject> spawned = zaltro::New<OrvexEngine::GameObject>(S("Spawned"));
    Ref<ApiProbe> probe = spawned->AddComponent<ApiProbe>();
    Say("GetComponent finds the probe %s", spawned->GetComponent<ApiProbe>() == probe ? "yes" : "no");
    Say("GetComponentInChildren from World finds %s",
        Name(get_gameObject()->GetComponentInChildren<Transform>().get()).c_str());
    Ref<OrvexEngine::GameObject> copy = OrvexEngine::Instantiate(spawned);
    Say("instantiated %s", Name(copy.get()).c_str());
    // The reference is tested straight after the request, and the first counted Update searches
    // for "Spawned(Clone)" by name, so the output shows both moments.
    OrvexEngine::Object::Destroy(Ref<OrvexEngine::Object>(copy.get()));
    Say("clone alive right after Destroy: %s", copy ? "yes" : "no");
}

void ApiExercise::Transforms()
{
    Ref<Transform> party = OrvexEngine::GameObject::Find(S("World/Party"))->get_transform();
    Ref<Transform> hero = party->Find(S("Hero"));
    Ref<Transform> companion = party->Find(S("Companion"));
    Say("hero world %s local %s", Text(hero->get_position()).c_str(), Text(hero->get_localPosition()).c_str());
    // A quarter turn about z takes an offset (x, y) from the party to (-y, x): a companion at (1,
    // 0) would move to (0, 1), given unit scale.
    party->set_rotation(Quaternion::FromEulerDegrees(0, 0, 90));
    Say("companion world after turning the party %s", Text(companion->get_position()).c_str());
    // The hero is detached with true and attached again with false, so the printed positions cover
    // both values of the second argument.
    hero->SetParent(nullptr, true);
    Say("hero detached: parent %s, local %s", Name(hero->get_parent().get()).c_str(),
        Text(hero->get_localPosition()).c_str());
    hero->SetParent(party, false);
    Say("hero back under %s, world %s", Name(hero->get_parent().get()).c_str(), Text(hero->get_position()).c_str());
    Say("party children %d", party->get_childCount());
}

void ApiExercise::Logs()
{
    Debug::Log(S("api log: a plain message"));
    Debug::LogError(S("api log: an error"), Ref<OrvexEngine::Object>(this));
    try
    {
        Fail(2);
    }
    catch (const zaltro::ManagedException& e)
    {
        // Caught and logged here, so that the remaining exercises in Start still run.
        Debug::LogException(e.As<System::Exception>());
    }
}

void ApiExercise::Preferences()
{
    // Read before it is written, so the count rises by one on each run that finds the stored
    // value.
    const int32_t visits = PlayerPrefs::GetInt(S("visits")) + 1;
    PlayerPrefs::SetInt(S("visits"), visits);
    // Stored as a float, then read below both as a float and as an integer with -1 for default, to
    // show what a mismatched type gives.
    PlayerPrefs::SetFloat(S("volume"), 0.75f);
    Say("prefs visits=%d volume=%.2f volume as int=%d missing=\"%s\"", visits,
        double(PlayerPrefs::GetFloat(S("volume"))), PlayerPrefs::GetInt(S("volume"), -1),
        PlayerPrefs::GetString(S("missing"))->ToUtf8().c_str());
}

void ApiExercise::RandomNumbers()
{
    // Drawn into locals one at a time, because C++ does not fix the order in which function
    // arguments are evaluated.
    const int32_t a = Random::RangeInteger(0, 100);
    const int32_t b = Random::RangeInteger(0, 100);
    const float c = Random::Range(0.0f, 1.0f);
    Say("random %d %d %.6f", a, b, double(c));
}

void ApiExercise::Resource()
{
    // The literal holds a single backslash. The second lookup differs in both slash and case, and
    // the two results are compared as references.
    Ref<OrvexEngine::Object> crate = Resources::Load(S("Props\\Crate"));
    Say("resource Props\\Crate -> %s", Name(crate).c_str());
    Ref<OrvexEngine::Object> again = Resources::Load(S("props/crate"));
    Say("same entry by another spelling %s", again == crate ? "yes" : "no");
    Say("missing resource -> %s", Name(Resources::Load(S("props/none"))).c_str());
    // Kept in a field because the request is polled from Update.
    resourceLoading = Resources::LoadAsync(S("Props\\Crate"));
}

void ApiExercise::SystemFacts()
{
    const std::string renderer = SystemInfo::get_graphicsDeviceName()->ToUtf8();
    // A name that starts with llvmpipe is cut down to that word, so details after it don't vary
    // the output.
    Say("system graphics device %s, shader level %d, ids %d %d, device type %d",
        renderer.rfind("llvmpipe", 0) == 0 ? "llvmpipe" : renderer.c_str(), SystemInfo::get_graphicsShaderLevel(),
        SystemInfo::get_graphicsDeviceID(), SystemInfo::get_graphicsDeviceVendorID(), SystemInfo::get_deviceType());
    Application::OpenURL(S("https://example.invalid/news?from=api"));
}

void ApiExercise::Update()
{
    if (!s_Running || step == 0)
        return;
    // Counting starts at 1, so the first call that passes the guard is update 1.
    ++updates;
    if (updates == 1)
        Say("clone found after a frame: %s", OrvexEngine::GameObject::Find(S("Spawned(Clone)")) ? "yes" : "no");
    if (resourceLoading && resourceLoading->get_isDone())
    {
        Ref<ResourceRequest> request = zaltro::Cast<ResourceRequest>(resourceLoading);
        Say("async resource %s progress %.2f", Name(request->get_asset()).c_str(), double(request->get_progress()));
        // Dropping the reference makes this report appear once.
        resourceLoading = nullptr;
    }
    if (updates <= 3)
        Say("time update %d delta %.4f time %.4f", updates, double(Time::get_deltaTime()), double(Time::get_time()));
    if (updates == 3)
    {
        // Two scales are set in a row, and update 4 prints the one in effect before putting it
        // back to 1.
        Time::set_timeScale(0.5f);
        Time::set_timeScale(200.0f);
    }
    if (updates == 4)
    {
        Say("time scale %.2f delta %.4f unscaled %.4f", double(Time::get_timeScale()), double(Time::get_deltaTime()),
            double(Time::get_unscaledDeltaTime()));
        Time::set_timeScale(1.0f);
    }
    const int32_t touches = Input::get_touchCount();
    for (int32_t i = 0; i < touches; ++i)
    {
        const Touch t = Input::GetTouch(i);
        Say("touch update %d finger %d phase %d at (%.0f, %.0f)", updates, t.get_fingerId(), t.get_phase(),
            double(t.get_position().x), double(t.get_position().y));
    }
    if (updates == 7)
    {
        try
        {
            // Valid indices end at touches - 1, so this asks for one past the last; with no
            // touches it is index 0.
            Input::GetTouch(touches);
        }
        catch (const zaltro::ManagedException& e)
        {
            Say("touch past the count: %s", e.As<System::Exception>()->get_Message()->ToUtf8().c_str());
        }
    }
    if (updates == 8)
    {
        // Has to come before the load: this object must outlive its scene, or no Update would be
        // left to follow the loading.
        DontDestroyOnLoad(Ref<OrvexEngine::Object>(get_gameObject().get()));
        loading = SceneManager::LoadSceneAsync(S("Field"));
        Say("load Field by name started: %s", loading ? "yes" : "no");
        step = 2;
        return;
    }
    // Both loads share this polling. Each update prints the progress and returns until the load is
    // done, and step then tells whether to start the second load or finish.
    if ((step == 2 || step == 3) && loading)
    {
        Say("scene progress %.2f done %s", double(loading->get_progress()), loading->get_isDone() ? "yes" : "no");
        if (!loading->get_isDone())
            return;
        Say("active scene %s", SceneManager::GetActiveScene().get_name()->ToUtf8().c_str());
        Say("field object %s", Name(OrvexEngine::GameObject::Find(S("Field/Signpost")).get()).c_str());
        if (step == 2)
        {
            // The finished request is replaced by the one for scene index 0, and the return leaves
            // its first progress line to the next update.
            loading = SceneManager::LoadSceneAsync(0);
            Say("load index 0 started: %s", loading ? "yes" : "no");
            step = 3;
            return;
        }
        Say("done");
        step = 0;
    }
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::ApiExercise, "SampleScripts", "ApiExercise", "Assembly-Tests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("updates", &SampleScripts::ApiExercise::updates).Private();
    c.Field("step", &SampleScripts::ApiExercise::step).Private();
    c.Field("loading", &SampleScripts::ApiExercise::loading).Private();
    c.Field("resourceLoading", &SampleScripts::ApiExercise::resourceLoading).Private();
    c.Method<&SampleScripts::ApiExercise::Start>("Start");
    c.Method<&SampleScripts::ApiExercise::Update>("Update");
}

ZALTRO_CLASS_NAMED(SampleScripts::ApiProbe, "SampleScripts", "ApiProbe", "Assembly-Tests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&SampleScripts::ApiProbe::Awake>("Awake");
}
