// The player's calls for scripts through the managed API: keys, mouse
// buttons and axes of the frame's input, touches, and the time scale's range.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Runtime/Nova/NovaManager.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "System/Exception.h"
#include "core/app/Application.h"
#include "core/app/Time.h"
#include "engine/core/registration/FrameStepServices.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/player/input/InputManager.h"
#include "engine/player/input/Touch.h"
#include "engine/player/scripting/PlayerScriptBindings.h"
#include "engine/player/settings/ResourceManager.h"
#include "engine/player/time/TimeManager.h"
#include "engine/textures/procedural/ProceduralMaterial.h"
#include "engine/textures/procedural/ProceduralTexture.h"
#include "engine/textures/procedural/SubstanceArchive.h"
#include "engine/textures/procedural/SubstanceSystem.h"
#include "platform/proceduralkit/ProceduralKit.h"
#include "tests/player/PlayerTestSupport.h"
#include "zaltro/delegate.h"
#include "zaltro/exception.h"

namespace
{
// Runs the call and turns a managed exception into "Class: message", so a table row can state both
// in one string. A call that returns normally gives a text no row expects, so a missing refusal
// fails the comparison. Other C++ exceptions are not caught and reach the test framework.
std::string Raised(const std::function<void()>& fn)
{
    try
    {
        fn();
    }
    catch (const zaltro::ManagedException& e)
    {
        // The name comes from the object's own class, not from the type it is viewed as, so an
        // ArgumentException is reported under its own name.
        auto* ex = e.As<System::Exception>().get();
        return ex->klass->name + ": " + ex->get_Message()->ToUtf8();
    }
    return "nothing raised";
}

// Two touches in the frame's snapshot.
uint32_t TwoTouches()
{
    return 2;
}
// Index 0 gives id 4 at x 10 and index 1 gives id 5 at x 20, both at y 20, so a mixed-up index
// shows in id and position alike.
bool TouchAt(uint32_t index, Touch* out)
{
    if (index >= 2)
        return false;
    *out = Touch{};
    out->id = static_cast<int32_t>(index) + 4;
    out->position = Vector2f(10.0f * float(index + 1), 20.0f);
    out->phase = kTouchMoved;
    return true;
}

// Gives each test its own input and time manager and a fixed pair of touches, while the scripting
// runtime is started once and shared by the tests.
class ScriptBindings : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterPlayerTestClasses();
        // The dispatcher and the bindings are set up for the first test only. The runtime has its
        // own check, since another fixture in the same program may have started it already.
        static bool s_Started = false;
        if (!s_Started)
        {
            s_Started = true;
            MessageDispatcher::Initialize();
            RegisterPlayerScriptBindings();
            if (!IsScriptingRuntimeInitialized())
            {
                const char* argv[] = {""};
                ASSERT_TRUE(InitializeScriptingRuntime(CoreString("Managed"), CoreString("Managed"), 1, argv));
            }
        }
        // The managers are reset before they are registered, so a script call made through the
        // manager table finds their default state and nothing from an earlier test.
        input = CreateObjectFromCode<InputManager>();
        input->Reset();
        SetGameManager(kManagerInputManager, input);
        time = CreateObjectFromCode<TimeManager>();
        time->Reset();
        SetGameManager(kManagerTimeManager, time);
        // Static, so the pointer handed over stays valid after SetUp returns. TwoTouches answers
        // both for the total and for the active count, as both touches are in the moved phase.
        static const TouchSnapshotSource source{&TwoTouches, &TouchAt, &TwoTouches};
        SetTouchSnapshotSource(&source);
    }
    // The managers are taken out of the table before they are destroyed, so the table does not
    // point at dead objects in between.
    void TearDown() override
    {
        SetTouchSnapshotSource(nullptr);
        SetGameManager(kManagerInputManager, nullptr);
        SetGameManager(kManagerTimeManager, nullptr);
        Object::DestroyObject(input);
        Object::DestroyObject(time);
    }
    InputManager* input = nullptr;
    TimeManager* time = nullptr;
};

// A plain global, because the listener is bound to a function known at compile time and cannot
// carry state of its own.
int s_BeforeRenderCalls = 0;
void CountBeforeRender()
{
    ++s_BeforeRenderCalls;
}

TEST_F(ScriptBindings, TheBeforeRenderStepReachesTheScriptsListeners)
{
    // The engine's managed assemblies, where the step finds the listeners' list.
    ASSERT_EQ(GetNovaManagerIfLoaded(), nullptr);
    NovaManager* manager = CreateObjectFromCode<NovaManager>();
    manager->SetAssemblies({CoreString("OrvexEngine.dll"), CoreString("OrvexEngine.CoreModule.dll")},
                           dynamic_array<int32_t>(2, 0, kMemDynamicArray));
    // The assembly names must be set by now, as waking the manager is what acts on them.
    manager->AwakeAfterLoad(kAwakeLoadedFromFile);
    // Fetched from the service table rather than called by name, so the test also covers the
    // registration of the step.
    void (*step)() = GetFrameStepServices().invokeOnBeforeRender;
    ASSERT_NE(step, nullptr);
    s_BeforeRenderCalls = 0;
    // With no listener the step must simply return. Only the two calls after the subscription
    // count, which gives the 2 expected below.
    step(); // no listener yet
    auto listener = zaltro::BindStatic<System::Action<>, &CountBeforeRender>();
    OrvexEngine::Application::add_onBeforeRender(listener);
    step();
    step();
    EXPECT_EQ(s_BeforeRenderCalls, 2);
    Object::DestroyObject(manager);
}

TEST_F(ScriptBindings, KeysButtonsAndTheirRefusals)
{
    using OrvexEngine::Input;
    input->SetKeyState(97, true); // "a" went down this frame
    // Mouse button 1 is key 324: set here as a key, it is read back below through
    // GetMouseButton(1).
    input->SetKeyState(323 + 1, true);
    EXPECT_TRUE(Input::GetKeyDown(97));
    EXPECT_FALSE(Input::GetKeyDown(0));
    EXPECT_TRUE(Input::GetKeyDown(System::String::FromUtf8("a")));
    EXPECT_TRUE(Input::GetMouseButton(1));
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_FALSE(Input::GetMouseButtonUp(1));
    // Each row names a call that must be refused and the exact text Raised returns for it, so both
    // the exception's class and its message are checked.
    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* expected;
    };
    const Case cases[] = {
        {"key 670", [] { Input::GetKeyDown(670); }, "ArgumentException: Invalid KeyCode enum."},
        {"key -1", [] { Input::GetKeyDown(-1); }, "ArgumentException: Invalid KeyCode enum."},
        {"key name", [] { Input::GetKeyDown(System::String::FromUtf8("no such key")); },
         "ArgumentException: Input Key named: no such key is unknown"},
        {"button -1", [] { Input::GetMouseButton(-1); }, "ArgumentException: Invalid mouse button index."},
        {"button 7", [] { Input::GetMouseButtonDown(7); }, "ArgumentException: Invalid mouse button index."},
        {"touch 2", [] { Input::GetTouch(2); }, "ArgumentException: Index out of bounds."},
        {"touch -1", [] { Input::GetTouch(-1); }, "ArgumentException: Index out of bounds."},
    };
    // The touch rows sit on both edges of the range: the snapshot holds indices 0 and 1, so 2 is
    // the first refused above and -1 the first below.
    for (const Case& c : cases)
        EXPECT_EQ(Raised(c.call), c.expected) << c.what;
}

// Two axes share a name. The second wins because 0.8 is larger than 0.5, and its sign is kept, so
// the result is -0.8 and not 0.8.
TEST_F(ScriptBindings, AxesTakeTheLargestMagnitude)
{
    InputAxis first("Horizontal"), second("Horizontal"), other("Vertical");
    first.m_RawValue = 0.5f;
    second.m_RawValue = -0.8f;
    // Larger than both others, so it would win if the name were not compared. A name without an
    // axis gives 0 and raises nothing.
    other.m_RawValue = 1.0f;
    input->GetAxes() = {first, second, other};
    EXPECT_FLOAT_EQ(OrvexEngine::Input::GetAxisRaw(System::String::FromUtf8("Horizontal")), -0.8f);
    EXPECT_EQ(OrvexEngine::Input::GetAxisRaw(System::String::FromUtf8("Nothing")), 0.0f);
}

// The expected values follow from TouchAt for index 1: id 1 + 4 = 5 and x 10 * 2 = 20.
TEST_F(ScriptBindings, TouchesAreCopiedFromTheSnapshot)
{
    EXPECT_EQ(OrvexEngine::Input::get_touchCount(), 2);
    const OrvexEngine::Touch second = OrvexEngine::Input::GetTouch(1);
    EXPECT_EQ(second.get_fingerId(), 5);
    EXPECT_EQ(second.get_position().x, 20.0f);
    EXPECT_EQ(second.get_phase(), 1);
}

// Both ends of the range, 0 and 100, are accepted. A value outside is neither clamped nor raised
// as an exception: 100.5 leaves the earlier 0 in place and logs a message.
TEST_F(ScriptBindings, TimeScaleKeepsItsRange)
{
    using OrvexEngine::Time;
    Time::set_timeScale(100.0f);
    EXPECT_EQ(Time::get_timeScale(), 100.0f);
    Time::set_timeScale(0.0f);
    EXPECT_EQ(Time::get_timeScale(), 0.0f);
    // Created only now, so the text searched below comes from the refused value and not from the
    // accepted ones.
    ConsoleCapture console;
    Time::set_timeScale(100.5f);
    EXPECT_EQ(Time::get_timeScale(), 0.0f);
    EXPECT_NE(console.text.find("Time.timeScale is out of range. Needs to be between 0 and 100."), std::string::npos);
}
} // namespace

#include "core/app/Application.h"

namespace
{
TEST_F(ScriptBindings, BuiltinResourcesNeedATypeAndAnEntry)
{
    using OrvexEngine::Resources;
    // The name is a usable one, so the refusal can only come from the missing type.
    EXPECT_EQ(Raised([] { Resources::GetBuiltinResource(nullptr, System::String::FromUtf8("x")); }),
              "NullReferenceException: (null)");
    // Both casts are needed: a string literal and a bare nullptr have different types, and the
    // list could not be deduced from them.
    for (const char* empty : {static_cast<const char*>(""), static_cast<const char*>(nullptr)})
        EXPECT_EQ(Raised(
                      [empty]
                      {
                          Resources::GetBuiltinResource(
                              System::Type::GetTypeFromClass(OrvexEngine::Object::StaticClass()),
                              empty ? System::String::FromUtf8(empty) : Ref<System::String>());
                      }),
                  "ArgumentException: Invalid path")
            << (empty ? "empty" : "null");
    // A proper name that matches no entry gives null and no exception, unlike an empty name.
    EXPECT_TRUE(Resources::GetBuiltinResource(System::Type::GetTypeFromClass(OrvexEngine::Object::StaticClass()),
                                              System::String::FromUtf8("nothing.png")) == nullptr);
}

// A procedural material found by its resource path has its outputs on its
// textures when the call returns: the upload happens only on the main
// thread, in the system's step, which nothing but the call ran. The output
// is a gradient red to blue across 4 texels, t = (x + 0.5) / 4: texel 0 red
// 0.875 -> 223, blue 0.125 -> 32; texel 3 the other way round.
TEST_F(ScriptBindings, LoadingAProceduralResourceWaitsForItsOutputs)
{
    namespace pk = proceduralkit;
    // The material's generation runs through this system, so it has to exist before the material
    // wakes.
    SubstanceSystem* system = CreateProceduralMaterialManager();
    pk::Graph g;
    // The first four numbers are opaque red and the next four opaque blue, the two ends of the
    // gradient.
    g.nodes.push_back({pk::kOpGradient, {}, {1, 0, 0, 1, 0, 0, 1, 1, 0}});
    // The identifier 100 links three places: this output, the upper half of the texture's UID, and
    // the list of outputs the size input alters.
    g.outputs.push_back({100, 0, "gradient"});
    // The size is given as powers of two: 2 and 2 mean 4 by 4 texels, which is why 16 pixels are
    // read back.
    g.inputs.push_back({30, pk::kInputInt2, "$outputsize", {2, 2, 0, 0}, false});
    auto* package = CreateObjectFromCode<SubstanceArchive>();
    package->SetAssembly(pk::WriteAssembly(g));
    auto* texture = CreateObjectFromCode<ProceduralTexture>();
    TextureOutputRecord& record = texture->GetOutputRecordForWrite();
    record.format = 1;
    record.alphaSourceIsGrayscale = false;
    // The output's identifier sits in the upper 32 bits. The cast has to come before the shift,
    // since shifting a 32-bit int by 32 is undefined.
    record.substanceTextureUID = uint64_t(100) << 32;
    auto* material = CreateObjectStorage<ProceduralMaterial>(kMemBaseObject, kCreateObjectDefault);
    // The storage is created without an id, so one is assigned before the texture refers to the
    // material by it.
    Object::AssignNewInstanceID(material);
    material->Reset();
    material->SetName("Tiles");
    material->SetPackage(package);
    // The link is made in both directions by instance id: the material lists the texture and the
    // texture names its owner.
    material->GetTextures().push_back({texture->GetInstanceID()});
    texture->SetOwnerMaterial(material->GetInstanceID());
    // Matches the graph's input in name, type, identifier 30 and value.
    SubstanceInput size;
    size.name = "$outputsize";
    size.internalType = pk::kInputInt2;
    size.internalIdentifier = 30;
    size.value.scalar[0] = size.value.scalar[1] = 2;
    size.alteredTexturesUID.Insert(100);
    material->GetData().inputs = {size};
    material->GetData().flags = kProcReadable;
    // Has to follow the package, texture and input set-up, since the generation works from them.
    material->AwakeAfterLoad(kAwakeDefault); // queues the generation
    auto* resources = CreateObjectFromCode<ResourceManager>();
    // Stored in lower case and loaded below as "Procedural/Tiles", so the lookup must ignore case.
    resources->AddResource("procedural/tiles", material->GetInstanceID());
    SetGameManager(kManagerResourceManager, resources);
    // The engine classes' script classes, so that the material gets its wrapper.
    auto* scripts = CreateObjectFromCode<NovaManager>();
    scripts->SetAssemblies({CoreString("OrvexEngine.dll"), CoreString("OrvexEngine.CoreModule.dll")},
                           dynamic_array<int32_t>(2, 0, kMemDynamicArray));
    scripts->AwakeAfterLoad(kAwakeLoadedFromFile);

    Ref<OrvexEngine::Object> loaded = OrvexEngine::Resources::Load(System::String::FromUtf8("Procedural/Tiles"));
    EXPECT_TRUE(loaded);
    // Nothing here steps the system, so an idle system means that Load itself finished the work.
    EXPECT_FALSE(system->IsBusy());
    EXPECT_EQ(texture->GetOutputRecord().uploadState, 4);
    ColorRGBA32 pixels[16];
    // Stops the test on failure, as the array would otherwise be compared uninitialised.
    ASSERT_TRUE(texture->GetPixels32(pixels));
    // The blue of texel 0 is 0.125 * 255 = 31.875 and must become 32, so values are rounded and
    // not cut off.
    EXPECT_EQ((std::vector<int>{pixels[0].r, pixels[0].b, pixels[3].r, pixels[3].b}),
              (std::vector<int>{223, 32, 32, 223}));

    SetGameManager(kManagerResourceManager, nullptr);
    // The material goes before the texture and package it refers to. The casts give the list one
    // element type.
    for (Object* o : {static_cast<Object*>(scripts), static_cast<Object*>(resources), static_cast<Object*>(material),
                      static_cast<Object*>(texture), static_cast<Object*>(package)})
        Object::DestroyObject(o);
    DestroyProceduralMaterialManager();
}
} // namespace
