/*
 * Replaces the engine calls an input field makes (on-screen keyboard, clipboard, clock, platform
 * number) with functions over two plain shared records, and builds the scene the field tests run
 * in. A test writes a record to play the user or the device, drives the field, then reads the same
 * record to see what the field did. The records outlive a test, so SetUp installs the replacements
 * and resets both records before building the event system. Fields made afterwards report their
 * events into the fixture's own lists.
 */
#include "tests/ui-library/canvas/InputFieldTestSupport.h"

#include "zaltro/register.h"

ZALTRO_CLASS_NAMED(inputfieldtest::QuietInput, "UiTests", "QuietInput", "GraphicsApiTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::EventSystems::InputSource>();
    c.Field("imeMode", &inputfieldtest::QuietInput::imeMode);
}

namespace inputfieldtest
{
using OrvexEngine::TouchScreenKeyboard;
using OrvexEngine::UI::UIInputField;

// One instance serves the whole process: the registered functions are plain pointers with no
// fixture to reach, so they and the tests must meet here.
Keyboard& TheKeyboard()
{
    static Keyboard keyboard;
    return keyboard;
}
Services& TheServices()
{
    static Services services;
    return services;
}

namespace
{
// InstallStandIns casts Open so that the engine's own argument struct arrives as this one. The
// order and width of these five members must therefore match that struct; nothing checks it at
// compile time.
struct Arguments
{
    uint32_t keyboardType, autocorrection, multiline, secure, alert;
};
// A null string reads as empty, and the result is a copy that does not depend on the managed
// string afterwards.
std::u16string View(System::String* s)
{
    return s != nullptr ? std::u16string(s->View()) : std::u16string();
}

void Open(TouchScreenKeyboard* self, Arguments* args, System::String* text, System::String*)
{
    Keyboard& k = TheKeyboard();
    // Opening starts from a blank record, so a hideInput value, a done flag or texts recorded
    // before this call are lost.
    k = Keyboard{};
    k.open = k.active = true;
    k.type = int32_t(args->keyboardType);
    k.autocorrection = args->autocorrection != 0;
    k.multiline = args->multiline != 0;
    k.secure = args->secure != 0;
    k.text = View(text);
    // Just a non-zero mark that the keyboard exists, not an address; no function here follows it,
    // and Destroy puts it back to 0.
    self->m_Ptr = 1;
}
void Destroy(TouchScreenKeyboard* self)
{
    self->m_Ptr = 0;
}
System::String* GetText(TouchScreenKeyboard*)
{
    return System::String::FromUtf16(TheKeyboard().text).get();
}
void SetText(TouchScreenKeyboard*, System::String* text)
{
    TheKeyboard().text = View(text);
    // Keeps the history of what the field sent. A test that assigns the text member directly, as
    // if the user typed, leaves no entry here.
    TheKeyboard().textsSetByField.push_back(View(text));
}
void SetHideInput(bool hidden)
{
    TheKeyboard().hideInput = hidden;
}
bool GetActive(TouchScreenKeyboard*)
{
    return TheKeyboard().active;
}
void SetActive(TouchScreenKeyboard*, bool active)
{
    TheKeyboard().active = active;
}
bool GetDone(TouchScreenKeyboard*)
{
    return TheKeyboard().done;
}
bool GetCanceled(TouchScreenKeyboard*)
{
    return TheKeyboard().canceled;
}
bool GetCanGetSelection(TouchScreenKeyboard*)
{
    return TheKeyboard().canGetSelection;
}
int32_t Platform()
{
    return TheServices().platform;
}
float Now()
{
    // Time stands still at 0 after SetUp unless a test assigns a new value.
    return TheServices().now;
}
int32_t Zero()
{
    return 0;
}
System::String* GetClipboard()
{
    return System::String::FromUtf16(TheServices().clipboard).get();
}
void SetClipboard(System::String* text)
{
    TheServices().clipboard = View(text);
}

// Registers the stand-in under the call site's own name and drops the site's
// cached resolution, so that a real service another suite resolved first is
// replaced.
template <zaltro::FixedName Name, class Fn> void Override(Fn fn)
{
    zaltro::AddInternalCall(Name.View(), reinterpret_cast<void*>(fn));
    // The slot belongs to the pair of name and function type, so Fn must also match the call site
    // exactly; a different type would clear another slot and leave the cached function in use.
    zaltro::ICall<Name, Fn>::slot.store(nullptr);
}
} // namespace

void InstallStandIns()
{
    using K = TouchScreenKeyboard;
    using S = System::String;
    Override<zaltro::FixedName("OrvexEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper("
                               "OrvexEngine.TouchScreenKeyboard_InternalConstructorHelperArguments&,System.String,"
                               "System.String)"),
             void (*)(K*, OrvexEngine::TouchScreenKeyboard_InternalConstructorHelperArguments*, S*, S*)>(
        reinterpret_cast<void (*)(K*, OrvexEngine::TouchScreenKeyboard_InternalConstructorHelperArguments*, S*, S*)>(
            &Open));
    Override<zaltro::FixedName("OrvexEngine.TouchScreenKeyboard::Destroy()"), void (*)(K*)>(&Destroy);
    Override<zaltro::FixedName("OrvexEngine.TouchScreenKeyboard::get_text()"), S* (*)(K*)>(&GetText);
    Override<zaltro::FixedName("OrvexEngine.TouchScreenKeyboard::set_text(System.String)"), void (*)(K*, S*)>(&SetText);
    Override<zaltro::FixedName("OrvexEngine.TouchScreenKeyboard::set_hideInput(System.Boolean)"), void (*)(bool)>(
        &SetHideInput);
    Override<zaltro::FixedName("OrvexEngine.TouchScreenKeyboard::get_active()"), bool (*)(K*)>(&GetActive);
    Override<zaltro::FixedName("OrvexEngine.TouchScreenKeyboard::set_active(System.Boolean)"), void (*)(K*, bool)>(
        &SetActive);
    Override<zaltro::FixedName("OrvexEngine.TouchScreenKeyboard::get_done()"), bool (*)(K*)>(&GetDone);
    Override<zaltro::FixedName("OrvexEngine.TouchScreenKeyboard::get_wasCanceled()"), bool (*)(K*)>(&GetCanceled);
    Override<zaltro::FixedName("OrvexEngine.TouchScreenKeyboard::get_canGetSelection()"), bool (*)(K*)>(
        &GetCanGetSelection);
    Override<zaltro::FixedName("OrvexEngine.Application::get_platform()"), int32_t (*)()>(&Platform);
    Override<zaltro::FixedName("OrvexEngine.Time::get_unscaledTime()"), float (*)()>(&Now);
    Override<zaltro::FixedName("OrvexEngine.SystemInfo::get_operatingSystemFamily()"), int32_t (*)()>(&Zero);
    Override<zaltro::FixedName("OrvexEngine.GUIUtility::get_systemCopyBuffer()"), S* (*)()>(&GetClipboard);
    Override<zaltro::FixedName("OrvexEngine.GUIUtility::set_systemCopyBuffer(System.String)"), void (*)(S*)>(
        &SetClipboard);
}

void FieldFixture::SetUp()
{
    // Static, so the IMGUI calls are registered once per process, not once per test.
    static bool s_GuiCalls = false;
    if (!s_GuiCalls)
        RegisterIMGUIInternalCalls();
    s_GuiCalls = true;
    InitializeIMGUIModule();
    InstallStandIns();
    // Clears what the previous test left behind: no keyboard open, platform 2, an empty clipboard.
    TheKeyboard() = Keyboard{};
    TheServices() = Services{};
    native = uicanvastest::MakeGridFont(uicanvastest::GridGlyphs());
    font = graphicsapitest::Wrap<OrvexEngine::Font>(native);
    systemObject = graphicsapitest::Wrap<OrvexEngine::GameObject>(CreateGameObject("Events", "Transform", nullptr));
    system = systemObject->AddComponent<OrvexEngine::EventSystems::EventSystem>();
    OrvexEngine::EventSystems::EventSystem::set_Current(system);
    input = systemObject->AddComponent<QuietInput>();
    module = systemObject->AddComponent<OrvexEngine::EventSystems::StandaloneInputModule>();
    // Set before the first update below, so the module already has the silent source then.
    module->substituteInput = Ref<OrvexEngine::EventSystems::InputSource>(input.get());
    module->forceModuleActive = true;
    system->Update();
}

// Takes things down in order of use: the canvas with its fields first, then the current event
// system is unset before its object is destroyed, and the font goes last because the labels used
// it.
void FieldFixture::TearDown()
{
    canvas.Destroy();
    OrvexEngine::EventSystems::EventSystem::set_Current(nullptr);
    DestroyObjectWithChecks(reinterpret_cast<GameObject*>(
        GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(systemObject.get()))));
    DestroyObjectWithChecks(native);
}

Ref<UIInputField> FieldFixture::Field(float width, float height)
{
    using namespace OrvexEngine::UI;
    // Half the size to the left and up centres the element: 100 x 20 starts at (-50, 10). The
    // label gets the same rectangle before it is moved under the field.
    Ref<OrvexEngine::GameObject> g = canvas.Element("Field", -width / 2, height / 2, width, height);
    Ref<OrvexEngine::GameObject> label = canvas.Element("Label", -width / 2, height / 2, width, height);
    label->get_transform()->SetParent(g->get_transform(), true);
    Ref<UIText> text = label->AddComponent<UIText>();
    text->SetFont(font);
    // Size 10 makes each grid glyph 10 wide, so a 100-wide field shows ten characters; of a
    // 16-character text with the caret at the end, those from 6 up to 16.
    text->SetFontSize(10);
    Ref<UIInputField> field = g->AddComponent<UIInputField>();
    field->SetTextComponent(text);
    // The listeners hold the fixture itself, and all fields of one test append to the same lists,
    // so clear them between steps that are checked separately.
    field->GetOnValueChanged()->AddListener(
        zaltro::BindLambda<OrvexEngine::Events::ActionCallback<Ref<System::String>>>(
            [this](Ref<System::String> s) { changes.push_back(s->ToUtf8()); }));
    field->GetOnEndEdit()->AddListener(zaltro::BindLambda<OrvexEngine::Events::ActionCallback<Ref<System::String>>>(
        [this](Ref<System::String> s) { ends.push_back(s->ToUtf8()); }));
    return field;
}

Ref<OrvexEngine::Event> FieldFixture::Key(int32_t keyCode, char16_t character, int32_t modifiers)
{
    Ref<OrvexEngine::Event> e = zaltro::New<OrvexEngine::Event>(0);
    // Fills the native record behind the managed event, since the field reads its key, character
    // and modifiers from there.
    InputEvent* record = GetHandleNativePtr<InputEvent>(reinterpret_cast<ScriptingObjectPtr>(e.get()));
    record->type = InputEvent::kKeyDown;
    record->keyCode = uint16_t(keyCode);
    record->character = character;
    record->modifiers = modifiers;
    return e;
}

// Key code 0 makes the character alone count. The result of HandleKey is ignored, so a key that
// ends the edit does not stop the remaining characters from being sent.
void FieldFixture::Type(const Ref<UIInputField>& field, const std::u16string& text)
{
    for (char16_t c : text)
        field->HandleKey(Key(0, c));
    // The selected object's key handling refreshes the label after its events.
    field->RefreshLabel();
}

std::string FieldFixture::TextOf(const Ref<UIInputField>& field)
{
    return field->GetText()->ToUtf8();
}
// Gives what is shown, not what is stored: hidden "1234" reads "****", and a scrolled field gives
// just its visible part. The field must still have its text element.
std::string FieldFixture::LabelOf(const Ref<UIInputField>& field)
{
    return field->GetTextComponent()->GetText()->ToUtf8();
}
} // namespace inputfieldtest
