// The immediate-mode GUI through its script classes: a script's OnGUI runs
// a button that the dispatch's layout and input passes find again, and the
// managed event, style and copy-buffer calls behave as the bindings say.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "System/Reflection/MethodInfo.h"
#include "core/objects/GameObject.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/objects/GameObject.h"
#include "engine/shaders/materials/Material.h"
#include "engine/text-and-canvas/gui/GUIBindings.h"
#include "engine/text-and-canvas/gui/GUIManager.h"
#include "engine/textures/Texture2D.h"
#include "graphics/GeometryUtility.h"
#include "graphics/SendMouseEvents.h"
#include "imgui/GUI.h"
#include "imgui/TextEditor.h"
#include "tests/physics2d/module/Physics2DTestSupport.h"
#include "tests/scripting-api-graphics/GraphicsApiSupport.h"
#include "tests/support/LogCapture.h"
#include "zaltro/icall.h"
#include "zaltro/metadata.h"

namespace GraphicsApiTests
{
std::vector<std::string>& GUIHeard()
{
    static std::vector<std::string> heard;
    return heard;
}

// Writes down the type of every event its OnGUI sees and every click of its button.
class GUIProbe : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(GUIProbe)
public:
    void OnGUI()
    {
        Ref<OrvexEngine::Event> e = OrvexEngine::Event::get_current();
        GUIHeard().push_back(std::to_string(e->get_type()));
        if (OrvexEngine::GUI::Button(OrvexEngine::Rect{0, 0, 100, 40}, System::String::FromUtf8("Go")))
            GUIHeard().push_back("click");
    }
};

// What each texture draw handed to the engine.
struct DrawnTexture
{
    OrvexEngine::Rect screen, source;
    uint8_t color[4];
    float borderWidths[4];
    float radius;
    int32_t pass;
    void* texture;
    void* material;
};
std::vector<DrawnTexture>& Drawn()
{
    static std::vector<DrawnTexture> drawn;
    return drawn;
}
Ref<OrvexEngine::Texture>& ProbeTexture()
{
    static Ref<OrvexEngine::Texture> texture;
    return texture;
}

// Draws the probe texture (64 x 64) over a 100 x 50 position in each scale
// mode, opaque, rounded, and a null texture.
class GUIDrawProbe : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(GUIDrawProbe)
public:
    void OnGUI()
    {
        using OrvexEngine::GUI;
        const OrvexEngine::Rect position{10, 20, 100, 50};
        GUI::DrawTexture(position, ProbeTexture());
        GUI::DrawTexture(position, ProbeTexture(), 1);
        GUI::DrawTexture(position, ProbeTexture(), 2);
        GUI::DrawTexture(position, ProbeTexture(), 0, false);
        GUI::DrawTexture(position, ProbeTexture(), 0, true, 0.0f, OrvexEngine::Color{1, 0.5f, 0, 1}, 0.0f, 2.0f);
        GUI::DrawTexture(position, nullptr);
    }
};
} // namespace GraphicsApiTests

ZALTRO_CLASS_NAMED(GraphicsApiTests::GUIDrawProbe, "GraphicsApiTests", "GUIDrawProbe", "GraphicsApiTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&GraphicsApiTests::GUIDrawProbe::OnGUI>("OnGUI");
}

namespace GraphicsApiTests
{
// OnGUI with and without a display mask; the second has no OnGUI at all.
class GUIOnDisplays : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(GUIOnDisplays)
public:
    void OnGUI() {}
};
class GUIOnAnyDisplay : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(GUIOnAnyDisplay)
public:
    void OnGUI() {}
};
class GUIWithoutOnGUI : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(GUIWithoutOnGUI)
};
} // namespace GraphicsApiTests
ZALTRO_CLASS_NAMED(GraphicsApiTests::GUIOnDisplays, "GraphicsApiTests", "GUIOnDisplays", "GraphicsApiTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&GraphicsApiTests::GUIOnDisplays::OnGUI>("OnGUI").Attr<OrvexEngine::GUITargetAttribute>(int32_t(0b101));
}
ZALTRO_CLASS_NAMED(GraphicsApiTests::GUIOnAnyDisplay, "GraphicsApiTests", "GUIOnAnyDisplay", "GraphicsApiTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&GraphicsApiTests::GUIOnAnyDisplay::OnGUI>("OnGUI");
}
ZALTRO_CLASS_NAMED(GraphicsApiTests::GUIWithoutOnGUI, "GraphicsApiTests", "GUIWithoutOnGUI", "GraphicsApiTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
}

ZALTRO_CLASS_NAMED(GraphicsApiTests::GUIProbe, "GraphicsApiTests", "GUIProbe", "GraphicsApiTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&GraphicsApiTests::GUIProbe::OnGUI>("OnGUI");
}

namespace
{
using graphicsapitest::Wrap;
using Heard = std::vector<std::string>;

template <class F> std::string Raised(F fn)
{
    try
    {
        fn();
    }
    catch (const zaltro::ManagedException& e)
    {
        auto* ex = e.As<System::Exception>().get();
        return ex->klass->name + ": " + ex->get_Message()->ToUtf8();
    }
    return "nothing raised";
}

std::vector<InputEvent> g_Queue;
bool PopQueued(InputEvent& out)
{
    if (g_Queue.empty())
        return false;
    out = g_Queue.front();
    g_Queue.erase(g_Queue.begin());
    return true;
}

class GUIApi : public physics2dtest::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        static bool s_Registered = false;
        if (!s_Registered)
            RegisterIMGUIInternalCalls();
        s_Registered = true;
        InitializeIMGUIModule();
        GetIMGUIHostServices().popEvent = &PopQueued;
        GetGUIUtilityState().hotControl = 0;
        g_Queue.clear();
        GraphicsApiTests::GUIHeard().clear();
    }
    void TearDown() override
    {
        GetIMGUIHostServices() = IMGUIHostServices{};
        // A button that used the mouse told the mouse messages so; later tests start afresh.
        OrvexEngine::SendMouseEvents::S().mouseUsed = false;
        SceneFixture::TearDown();
        CleanupIMGUIModule();
    }
    static int32_t Deliver(int32_t type, float x, float y)
    {
        InputEvent e(0);
        e.type = type;
        e.mousePosition = Vector2f(x, y);
        DoGUIEvent(e, type != InputEvent::kRepaint);
        return e.type;
    }
};
} // namespace

// The display mask of a behaviour's OnGUI comes from its target attribute
// (the behaviour or its type may be asked); no attribute or no method: -1.
TEST_F(GUIApi, TheTargetAttributeOfOnGUIGivesItsDisplays)
{
    using OrvexEngine::GUITargetAttribute;
    Ref<System::String> onGUI = System::String::FromUtf8("OnGUI");
    Ref<OrvexEngine::GameObject> go = zaltro::New<OrvexEngine::GameObject>(System::String::FromUtf8("displays"));
    Ref<GraphicsApiTests::GUIOnDisplays> masked = go->AddComponent<GraphicsApiTests::GUIOnDisplays>();
    Ref<GraphicsApiTests::GUIOnAnyDisplay> plain = go->AddComponent<GraphicsApiTests::GUIOnAnyDisplay>();
    Ref<GraphicsApiTests::GUIWithoutOnGUI> none = go->AddComponent<GraphicsApiTests::GUIWithoutOnGUI>();
    EXPECT_EQ(GUITargetAttribute::GetGUITargetAttrValue(Ref<System::Object>(masked.get()), onGUI), 0b101);
    EXPECT_EQ(GUITargetAttribute::GetGUITargetAttrValue(
                  Ref<System::Object>(System::Type::GetTypeFromClass(masked->klass).get()), onGUI),
              0b101);
    EXPECT_EQ(GUITargetAttribute::GetGUITargetAttrValue(Ref<System::Object>(plain.get()), onGUI), -1);
    EXPECT_EQ(GUITargetAttribute::GetGUITargetAttrValue(Ref<System::Object>(none.get()), onGUI), -1);
    OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(go.get()));
}

// A skin that becomes current tells the skin-changed subscriber; a skin
// without a live engine object given to the GUI makes the default skin
// current instead.
TEST_F(GUIApi, SkinChangesAreToldAndADestroyedSkinGivesTheDefault)
{
    using OrvexEngine::GUI;
    using OrvexEngine::GUISkin;
    int told = 0;
    GUISkin::S().skinChanged = zaltro::BindLambda<GUISkin::SkinChangedDelegate>([&told] { ++told; });
    GUISkin* gone = zaltro::AllocRaw<GUISkin>(); // its engine pointer is 0
    GUI::DoSetSkin(Ref<GUISkin>(gone));
    Ref<GUISkin> fallback = OrvexEngine::GUIUtility::GetDefaultSkin();
    EXPECT_EQ(GUI::S().skin.get(), fallback.get());
    EXPECT_EQ(GUISkin::S().current.get(), fallback.get());
    EXPECT_EQ(told, 1);
    GUI::DoSetSkin(fallback);
    EXPECT_EQ(told, 2);
    GUISkin::S().skinChanged = nullptr;
    GUI::DoSetSkin(fallback);
    EXPECT_EQ(told, 2);
    GUI::S().skin = nullptr;
}

// An exit raised inside reflected calls still ends the GUI callback quietly.
TEST_F(GUIApi, AnExitWrappedByReflectedCallsIsStillAnExit)
{
    using OrvexEngine::GUIUtility;
    Ref<System::Exception> exit = zaltro::New<OrvexEngine::ExitGUIException>();
    auto wrap = [](Ref<System::Exception> inner)
    {
        return Ref<System::Exception>(
            zaltro::New<System::Reflection::TargetInvocationException>(System::String::FromUtf8("call"), inner).get());
    };
    EXPECT_TRUE(GUIUtility::IsExitGUIException(exit));
    EXPECT_TRUE(GUIUtility::IsExitGUIException(wrap(wrap(exit))));
    EXPECT_FALSE(GUIUtility::IsExitGUIException(wrap(zaltro::New<System::Exception>())));
    EXPECT_FALSE(GUIUtility::IsExitGUIException(wrap(nullptr)));
    EXPECT_FALSE(GUIUtility::IsExitGUIException(nullptr));
    EXPECT_TRUE(GUIUtility::EndGUIFromException(wrap(exit)));
}

TEST_F(GUIApi, ScriptButtonClicksThroughLayoutAndInputPasses)
{
    GameObject* go = MakeObject("Panel", {0, 0, 0}, false, false);
    Wrap<OrvexEngine::GameObject>(go)->AddComponent<GraphicsApiTests::GUIProbe>();
    ASSERT_EQ(GetGUIManager().CountBehaviours(), 1u);

    // Down and up inside: the layout pass comes first each time, the button
    // takes both events (type 12 afterwards) and clicks on the release.
    EXPECT_EQ(Deliver(InputEvent::kMouseDown, 10, 10), InputEvent::kUsed);
    EXPECT_EQ(Deliver(InputEvent::kMouseUp, 12, 12), InputEvent::kUsed);
    EXPECT_EQ(GraphicsApiTests::GUIHeard(), (Heard{"8", "0", "8", "1", "click"}));

    // Down inside, up outside: no click, and the up is still the button's.
    GraphicsApiTests::GUIHeard().clear();
    Deliver(InputEvent::kMouseDown, 10, 10);
    EXPECT_EQ(Deliver(InputEvent::kMouseUp, 300, 300), InputEvent::kUsed);
    EXPECT_EQ(GraphicsApiTests::GUIHeard(), (Heard{"8", "0", "8", "1"}));

    // A mouse down elsewhere is nobody's.
    EXPECT_EQ(Deliver(InputEvent::kMouseDown, 300, 300), InputEvent::kMouseDown);
}

TEST_F(GUIApi, EventTypeFollowsTheGUIEnabledFlagAndRawTypeDoesNot)
{
    Ref<OrvexEngine::Event> e = zaltro::New<OrvexEngine::Event>(0);
    GetHandleNativePtr<InputEvent>(reinterpret_cast<ScriptingObjectPtr>(e.get()))->type = InputEvent::kKeyDown;
    GUIState& state = GetGUIState(0);
    state.enabled = 0;
    EXPECT_EQ(e->get_type(), InputEvent::kNone);
    EXPECT_EQ(e->get_rawType(), InputEvent::kKeyDown);
    state.enabled = 1;
    EXPECT_EQ(e->get_type(), InputEvent::kKeyDown);
}

TEST_F(GUIApi, PopEventMovesTheFirstQueuedEventAndLeavesTheTargetOnAnEmptyQueue)
{
    Ref<OrvexEngine::Event> e = zaltro::New<OrvexEngine::Event>(0);
    InputEvent* record = GetHandleNativePtr<InputEvent>(reinterpret_cast<ScriptingObjectPtr>(e.get()));
    record->keyCode = 99;
    EXPECT_FALSE(OrvexEngine::Event::PopEvent(e));
    EXPECT_EQ(record->keyCode, 99);

    InputEvent queued(0);
    queued.type = InputEvent::kKeyDown;
    queued.keyCode = 13;
    queued.SetCommandName("Copy");
    g_Queue = {queued};
    EXPECT_TRUE(OrvexEngine::Event::PopEvent(e));
    EXPECT_EQ(e->get_keyCode(), 13);
    EXPECT_EQ(e->get_commandName()->ToUtf8(), "Copy");
    EXPECT_TRUE(g_Queue.empty());
}

TEST_F(GUIApi, MasterEventBecomesTheStatesEventOnce)
{
    OrvexEngine::Event::Internal_MakeMasterEventCurrent(0);
    Ref<OrvexEngine::Event> master = OrvexEngine::Event::get_current();
    InputEvent* record = GetHandleNativePtr<InputEvent>(reinterpret_cast<ScriptingObjectPtr>(master.get()));
    EXPECT_EQ(&GetGUIState(0).GetCurrentEvent(), record);
    // Making it current again changes nothing.
    OrvexEngine::Event::Internal_MakeMasterEventCurrent(0);
    EXPECT_EQ(OrvexEngine::Event::get_current().get(), master.get());
    EXPECT_EQ(&GetGUIState(0).GetCurrentEvent(), record);
}

TEST_F(GUIApi, StyleCallsAfterCleanupRaiseGetRef)
{
    Ref<OrvexEngine::GUIStyle> style = zaltro::New<OrvexEngine::GUIStyle>();
    EXPECT_EQ(style->get_stretchWidth(), true);
    style->set_stretchWidth(false);
    EXPECT_EQ(style->get_stretchWidth(), false);
    style->Finalize();
    EXPECT_EQ(Raised([&] { style->get_name(); }), "NullReferenceException: GetRef");
    EXPECT_EQ(Raised([&] { style->get_fixedWidth(); }), "NullReferenceException: GetRef");
}

// The runtime's shut-down finalises the GUI's objects after the GUI module
// is gone: their records are freed, and neither the GUI states nor the
// built-in styles are made again for it.
TEST_F(GUIApi, RecordsReleasedAfterTheModuleShutDownMakeNothingAgain)
{
    Ref<OrvexEngine::Event> event = zaltro::New<OrvexEngine::Event>();
    Ref<OrvexEngine::GUIStyle> style = zaltro::New<OrvexEngine::GUIStyle>();
    CleanupIMGUIModule();
    const MemoryLabelStatistics before = MemoryManagerInstance().GetLabelStatistics(kMemEditorGui);
    event->Finalize();
    style->Finalize();
    const MemoryLabelStatistics after = MemoryManagerInstance().GetLabelStatistics(kMemEditorGui);
    // The two records, and nothing made in their place.
    EXPECT_EQ(after.count, before.count - 2);
    EXPECT_LT(after.bytes, before.bytes);
    EXPECT_FALSE(IsIMGUIModuleInitialized());
}

TEST_F(GUIApi, CopyBufferKeepsItsText)
{
    OrvexEngine::GUIUtility::set_systemCopyBuffer(System::String::FromUtf8("carried"));
    EXPECT_EQ(OrvexEngine::GUIUtility::get_systemCopyBuffer()->ToUtf8(), "carried");
}

TEST_F(GUIApi, TextEditorCopiesItsSelection)
{
    using OrvexEngine::GUIUtility;
    auto copied = [] { return GUIUtility::get_systemCopyBuffer()->ToUtf8(); };
    auto editor = [](const char* text)
    {
        Ref<OrvexEngine::TextEditor> e = zaltro::New<OrvexEngine::TextEditor>();
        e->set_text(System::String::FromUtf8(text));
        return e;
    };
    struct Case
    {
        const char* name;
        const char* text;
        bool password;
        const char* expected;
    };
    const Case cases[] = {
        {"everything", "abc", false, "abc"},
        {"an empty text copies nothing", "", false, "untouched"},
        {"a password field copies nothing", "secret", true, "untouched"},
    };
    for (const Case& c : cases)
    {
        GUIUtility::set_systemCopyBuffer(System::String::FromUtf8("untouched"));
        Ref<OrvexEngine::TextEditor> e = editor(c.text);
        e->isPasswordField = c.password;
        e->SelectAll();
        e->Copy();
        EXPECT_EQ(copied(), c.expected) << c.name;
    }

    // A part of the text, the selection running backwards.
    Ref<OrvexEngine::TextEditor> e = editor("hello world");
    e->set_cursorIndex(11);
    e->set_selectIndex(6);
    e->Copy();
    EXPECT_EQ(copied(), "world");

    // A shorter text pulls both indices back; a negative cursor becomes 0.
    e->set_text(System::String::FromUtf8("hi"));
    EXPECT_EQ(e->get_cursorIndex(), 2);
    EXPECT_EQ(e->get_selectIndex(), 2);
    Ref<OrvexEngine::TextEditor> fresh = editor("abc");
    fresh->set_cursorIndex(-5);
    EXPECT_EQ(fresh->get_cursorIndex(), 0);
    EXPECT_FALSE(fresh->get_revealCursor()); // unchanged: no reveal
    fresh->set_cursorIndex(2);
    EXPECT_TRUE(fresh->get_revealCursor());
}

TEST_F(GUIApi, EventEqualityByTypeModifiersAndKeyOrPosition)
{
    auto make = [](int32_t type, int32_t modifiers, uint16_t keyCode, float x)
    {
        Ref<OrvexEngine::Event> e = zaltro::New<OrvexEngine::Event>(0);
        InputEvent* r = GetHandleNativePtr<InputEvent>(reinterpret_cast<ScriptingObjectPtr>(e.get()));
        r->type = type;
        r->modifiers = modifiers;
        r->keyCode = keyCode;
        r->mousePosition = Vector2f(x, 5.0f);
        return e;
    };
    // Mouse and key events are compared inside the clip: put the mouse there.
    GetGUIState(0).clipState.mouseInClip = -1;
    struct Case
    {
        const char* name;
        int32_t typeA, modsA, keyA;
        float xA;
        int32_t typeB, modsB, keyB;
        float xB;
        bool equal;
    };
    const Case cases[] = {
        {"same key, modifiers differing in bit 0x20 only", 4, 0x20, 65, 0, 4, 0, 65, 9, true},
        {"different key codes", 4, 0, 65, 0, 4, 0, 66, 0, false},
        {"different modifiers", 4, 1, 65, 0, 4, 0, 65, 0, false},
        {"mouse at the same place", 0, 0, 0, 3, 0, 0, 1, 3, true},
        {"mouse elsewhere", 0, 0, 0, 3, 0, 0, 0, 4, false},
        {"two layout events", 8, 0, 0, 0, 8, 0, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        Ref<OrvexEngine::Event> a = make(c.typeA, c.modsA, uint16_t(c.keyA), c.xA);
        Ref<OrvexEngine::Event> b = make(c.typeB, c.modsB, uint16_t(c.keyB), c.xB);
        EXPECT_EQ(a->Equals(b.get()), c.equal) << c.name;
        EXPECT_TRUE(a->Equals(a.get())) << c.name;
        if (c.equal && c.typeA == 4 && c.modsA == c.modsB)
        {
            EXPECT_EQ(a->GetHashCode(), b->GetHashCode()) << c.name;
        }
    }
    EXPECT_FALSE(make(4, 0, 65, 0)->Equals(nullptr));
    // (65 * 37) | 1
    EXPECT_EQ(make(4, 1, 65, 0)->GetHashCode(), (65 * 37) | 1);
    GetGUIState(0).clipState.mouseInClip = 0;
}

namespace
{
void RecordDrawTexture(OrvexEngine::Internal_DrawTextureArguments* args)
{
    GraphicsApiTests::DrawnTexture d{};
    d.screen = args->screenRect;
    d.source = args->sourceRect;
    d.color[0] = args->color.r, d.color[1] = args->color.g, d.color[2] = args->color.b, d.color[3] = args->color.a;
    d.borderWidths[0] = args->borderWidths.x, d.borderWidths[1] = args->borderWidths.y;
    d.borderWidths[2] = args->borderWidths.z, d.borderWidths[3] = args->borderWidths.w;
    d.radius = args->cornerRadius;
    d.pass = args->pass;
    d.texture = args->texture.get();
    d.material = args->mat.get();
    GraphicsApiTests::Drawn().push_back(d);
}
Material* s_GUIMaterials[3];
ScriptingObjectPtr GUIMaterial(int i)
{
    return GetOrCreateScriptingWrapper(s_GUIMaterials[i]);
}
} // namespace

// In the repaint pass each draw hands over its rectangles: the 64 x 64
// image (aspect 1) over 100 x 50 (aspect 2): mode 0 stretches (source 0, 0,
// 1, 1); mode 1 crops, s = 1 / 2, source (0, 0.25, 1, 0.5); mode 2 fits,
// s = 1 / 2, screen (10 + 100 x 0.25, 20, 50, 50) = (35, 20, 50, 50). Alpha
// blending takes the blend material, no blending the blit material, a
// radius the rounded-rectangle one. A null image warns. The layout pass
// draws nothing and warns of nothing.
TEST_F(GUIApi, DrawTextureHandsItsRectanglesColourAndMaterialToTheEngine)
{
    for (Material*& m : s_GUIMaterials)
        m = Material::CreateMaterial(nullptr, 0);
    zaltro::AddInternalCall("OrvexEngine.Graphics::Internal_DrawTexture", reinterpret_cast<void*>(&RecordDrawTexture));
    zaltro::AddInternalCall("OrvexEngine.GUI::get_blendMaterial",
                            reinterpret_cast<void*>(+[]() { return GUIMaterial(0); }));
    zaltro::AddInternalCall("OrvexEngine.GUI::get_blitMaterial",
                            reinterpret_cast<void*>(+[]() { return GUIMaterial(1); }));
    zaltro::AddInternalCall("OrvexEngine.GUI::get_roundedRectMaterial",
                            reinterpret_cast<void*>(+[]() { return GUIMaterial(2); }));
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    texture->InitTexture(64, 64, kTexFormatRGBA32, 0, 1, 1);
    GraphicsApiTests::ProbeTexture() = Wrap<OrvexEngine::Texture>(texture);
    GraphicsApiTests::Drawn().clear();
    GameObject* go = MakeObject("Painter", {0, 0, 0}, false, false);
    Wrap<OrvexEngine::GameObject>(go)->AddComponent<GraphicsApiTests::GUIDrawProbe>();

    LogCapture log;
    Deliver(InputEvent::kMouseMove, 0, 0); // layout and mouse passes: nothing drawn
    EXPECT_TRUE(GraphicsApiTests::Drawn().empty());
    EXPECT_EQ(log.Take().find("null texture"), std::string::npos);
    Deliver(InputEvent::kRepaint, 0, 0);
    const auto& drawn = GraphicsApiTests::Drawn();
    ASSERT_EQ(drawn.size(), 5u);
    EXPECT_NE(log.Take().find("null texture passed to GUI.DrawTexture"), std::string::npos);
    struct Case
    {
        const char* what;
        float screen[4], source[4];
        Material* material;
    } cases[] = {
        {"stretch", {10, 20, 100, 50}, {0, 0, 1, 1}, s_GUIMaterials[0]},
        {"scale and crop", {10, 20, 100, 50}, {0, 0.25f, 1, 0.5f}, s_GUIMaterials[0]},
        {"scale to fit", {35, 20, 50, 50}, {0, 0, 1, 1}, s_GUIMaterials[0]},
        {"opaque", {10, 20, 100, 50}, {0, 0, 1, 1}, s_GUIMaterials[1]},
        {"rounded", {10, 20, 100, 50}, {0, 0, 1, 1}, s_GUIMaterials[2]},
    };
    for (size_t i = 0; i < 5; ++i)
    {
        const GraphicsApiTests::DrawnTexture& d = drawn[i];
        const Case& c = cases[i];
        const float screen[4] = {d.screen.m_XMin, d.screen.m_YMin, d.screen.m_Width, d.screen.m_Height};
        const float source[4] = {d.source.m_XMin, d.source.m_YMin, d.source.m_Width, d.source.m_Height};
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_FLOAT_EQ(screen[k], c.screen[k]) << c.what << " screen " << k;
            EXPECT_FLOAT_EQ(source[k], c.source[k]) << c.what << " source " << k;
        }
        EXPECT_EQ(d.material, static_cast<void*>(GetOrCreateScriptingWrapper(c.material))) << c.what;
        EXPECT_EQ(d.texture, GraphicsApiTests::ProbeTexture().get()) << c.what;
        EXPECT_EQ(d.pass, -1) << c.what;
    }
    // The colour travels as 8 bits a channel (0.5 truncates to 127); the
    // radius and the border widths as given.
    EXPECT_EQ(drawn[4].color[0], 255);
    EXPECT_EQ(drawn[4].color[1], 127);
    EXPECT_EQ(drawn[4].color[2], 0);
    EXPECT_EQ(drawn[4].radius, 2.0f);
    EXPECT_EQ(drawn[4].borderWidths[3], 0.0f);

    // Unknown scale modes report false and leave the rectangles alone.
    OrvexEngine::Rect screen{1, 2, 3, 4}, source{5, 6, 7, 8};
    EXPECT_FALSE(
        OrvexEngine::GUI::CalculateScaledTextureRects(OrvexEngine::Rect{0, 0, 10, 10}, 3, 1.0f, screen, source));
    EXPECT_EQ(screen.m_XMin, 1.0f);
    EXPECT_EQ(source.m_Height, 8.0f);
    GraphicsApiTests::ProbeTexture() = nullptr;
    Object::DestroyObject(texture);
    for (Material* m : s_GUIMaterials)
        Object::DestroyObject(m);
}
