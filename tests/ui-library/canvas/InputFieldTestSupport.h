#pragma once
// Stand-ins for the engine services the input field reaches: the platform
// number (8 has an on-screen keyboard, 2 has none), a scripted on-screen
// keyboard, the clipboard and the clock; and the field fixture: an overlay
// canvas with a field whose text element uses the grid font, under an event
// system whose input source composes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/core/input/InputEvent.h"
#include "engine/text-and-canvas/gui/GUIBindings.h"
#include "engine/text-and-canvas/gui/GUIManager.h"
#include "tests/ui-library/canvas/UiCanvasFixture.h"
#include "ui-library/events/EventSystem.h"
#include "ui-library/events/StandaloneInputModule.h"
#include "ui-library/input/UIInputField.h"
#include "zaltro/icall.h"

namespace inputfieldtest
{
struct Keyboard
{
    bool open = false;
    bool active = false;
    bool done = false;
    bool canceled = false;
    bool canGetSelection = false;
    bool hideInput = false;
    int32_t type = -1;
    bool autocorrection = false, multiline = false, secure = false;
    std::u16string text;
    std::vector<std::u16string> textsSetByField;
};
Keyboard& TheKeyboard();
struct Services
{
    int32_t platform = 2;
    float now = 0;
    std::u16string clipboard;
};
Services& TheServices();
void InstallStandIns();

// Queues nothing; the key tests hand events to the field directly.
class QuietInput : public OrvexEngine::EventSystems::InputSource
{
    ZALTRO_DECLARE(QuietInput)
public:
    int32_t imeMode;
    Ref<System::String> CompositionText() override { return System::String::Empty(); }
    int32_t get_ImeMode() override { return imeMode; }
    void set_ImeMode(int32_t mode) override { imeMode = mode; }
    OrvexEngine::Vector2 get_CompositionCursor() override { return OrvexEngine::Vector2{0, 0}; }
    void set_CompositionCursor(OrvexEngine::Vector2) override {}
    bool MousePresent() override { return false; }
    bool TouchSupported() override { return true; }
    bool MouseButtonHeld(int32_t) override { return false; }
    int32_t TouchCount() override { return 0; }
    float AxisRaw(Ref<System::String>) override { return 0; }
    bool ButtonDown(Ref<System::String>) override { return false; }
    bool MouseButtonDown(int32_t) override { return false; }
    bool MouseButtonUp(int32_t) override { return false; }
    OrvexEngine::Vector2 MousePosition() override { return OrvexEngine::Vector2{0, 0}; }
    OrvexEngine::Vector2 ScrollDelta() override { return OrvexEngine::Vector2{0, 0}; }
};

class FieldFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A field 100 x 20 at the canvas centre with its text element over it.
    Ref<OrvexEngine::UI::UIInputField> Field(float width = 100, float height = 20);
    // A key-down event as the platform queues it.
    Ref<OrvexEngine::Event> Key(int32_t keyCode, char16_t character = 0, int32_t modifiers = 0);
    // Types each character as a key event with that character.
    void Type(const Ref<OrvexEngine::UI::UIInputField>& field, const std::u16string& text);
    std::string TextOf(const Ref<OrvexEngine::UI::UIInputField>& field);
    std::string LabelOf(const Ref<OrvexEngine::UI::UIInputField>& field);

    uicanvastest::OverlayCanvas canvas;
    TextRendering::Font* native = nullptr;
    Ref<OrvexEngine::Font> font;
    Ref<OrvexEngine::GameObject> systemObject;
    Ref<OrvexEngine::EventSystems::EventSystem> system;
    Ref<OrvexEngine::EventSystems::StandaloneInputModule> module;
    Ref<QuietInput> input;
    std::vector<std::string> changes;
    std::vector<std::string> ends;
};
} // namespace inputfieldtest
