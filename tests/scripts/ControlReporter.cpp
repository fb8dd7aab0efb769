/*
 * Prints a "ui: ..." line for what the user does to a set of UI controls, so that a reader of the
 * output can follow it. Start attaches a listener to each control that is present, and from then
 * on the controls' own events drive the printing. Selection and the dropdown's open list are
 * instead watched by LateUpdate, which compares them with the values kept from the frame before
 * and prints the differences. Lines are flushed as they are written, so they appear in the order
 * the events came.
 */
#include "tests/scripts/ControlReporter.h"

#include <cstdio>

#include "core/objects/GameObject.h"
#include "ui-library/events/EventSystem.h"
#include "ui-library/layout/RectGeometry.h"
#include "zaltro/metadata.h"

namespace SampleScripts
{
using namespace OrvexEngine::UI;
using OrvexEngine::Events::ActionCallback;

namespace
{
void Say(const char* line)
{
    std::printf("ui: %s\n", line);
    std::fflush(stdout);
}

// Toggles that differ only in name share this function instead of having a method each. The
// listener keeps the pointer to the name, not a copy of its text, so the name must outlive the
// toggle's event; the callers pass string literals, which do.
void ReportToggle(const Ref<UIToggle>& toggle, const char* name)
{
    if (!OrvexEngine::Object::IsAlive(toggle))
        return;
    toggle->GetValueChanged()->AddListener(zaltro::BindLambda<ActionCallback<bool>>(
        [name](bool on)
        {
            std::printf("ui: toggle %s %s\n", name, on ? "on" : "off");
            std::fflush(stdout);
        }));
}

void ReportField(const Ref<UIInputField>& field, const char* name)
{
    if (!OrvexEngine::Object::IsAlive(field))
        return;
    using TextCallback = ActionCallback<Ref<System::String>>;
    // The two events are reported apart: "changed" carries the text as it is altered, "ended" the
    // text when editing finishes. As with the toggles, only the pointer to the name is captured.
    field->GetOnValueChanged()->AddListener(zaltro::BindLambda<TextCallback>(
        [name](Ref<System::String> text)
        {
            std::printf("ui: field %s changed: %s\n", name, zaltro::ToUtf8(text).c_str());
            std::fflush(stdout);
        }));
    field->GetOnEndEdit()->AddListener(zaltro::BindLambda<TextCallback>(
        [name](Ref<System::String> text)
        {
            std::printf("ui: field %s ended: %s\n", name, zaltro::ToUtf8(text).c_str());
            std::fflush(stdout);
        }));
}
} // namespace

void ControlReporter::Start()
{
    // The bound listeners are made from this reference and call back into this same object.
    Ref<ControlReporter> self(this);
    // A scene may leave controls out: one that is null or destroyed gets no listener, and the rest
    // are still connected.
    if (OrvexEngine::Object::IsAlive(playButton))
        playButton->GetOnClick()->AddListener(zaltro::Bind<ActionCallback<>, &ControlReporter::PlayClicked>(self));
    if (OrvexEngine::Object::IsAlive(quitButton))
        quitButton->GetOnClick()->AddListener(zaltro::Bind<ActionCallback<>, &ControlReporter::QuitClicked>(self));
    if (OrvexEngine::Object::IsAlive(soundToggle))
        soundToggle->GetValueChanged()->AddListener(
            zaltro::Bind<ActionCallback<bool>, &ControlReporter::SoundChanged>(self));
    if (OrvexEngine::Object::IsAlive(volumeSlider))
        volumeSlider->GetValueChanged()->AddListener(
            zaltro::Bind<ActionCallback<float>, &ControlReporter::VolumeChanged>(self));
    if (OrvexEngine::Object::IsAlive(speedDropdown))
    {
        // The options are the script's: the scene stores the list's shape only.
        Ref<UIDropdown::StringList> labels = zaltro::New<UIDropdown::StringList>();
        for (const char* label : {"slow", "normal", "fast"})
            labels->Add(System::String::FromUtf8(label));
        // The entries go in before the listener is attached, so filling the list cannot be
        // reported as a choice. Their order fixes the printed index: 0 is slow, 1 normal, 2 fast.
        speedDropdown->AddEntries(labels);
        speedDropdown->GetOnValueChanged()->AddListener(
            zaltro::Bind<ActionCallback<int32_t>, &ControlReporter::SpeedChosen>(self));
    }
    ReportToggle(easyToggle, "Easy");
    ReportToggle(normalToggle, "Normal");
    ReportToggle(hardToggle, "Hard");
    if (OrvexEngine::Object::IsAlive(listView))
        listView->GetPositionChanged()->AddListener(
            zaltro::Bind<ActionCallback<OrvexEngine::Vector2>, &ControlReporter::ListMoved>(self));
    ReportField(ageField, "Age");
    ReportField(priceField, "Price");
    ReportField(mailField, "Mail");
    ReportField(secretField, "Secret");
    ReportField(codeField, "Code");
    // Printed last, so once this line is out the listeners are in place and input sent after it is
    // reported.
    Say("ready");
}

void ControlReporter::LateUpdate()
{
    // Without a current event system the selection counts as nothing, the same as an event system
    // with no object selected.
    Ref<OrvexEngine::EventSystems::EventSystem> es = OrvexEngine::EventSystems::EventSystem::get_Current();
    Ref<OrvexEngine::GameObject> selected = es != nullptr ? es->get_currentSelection() : nullptr;
    // The flag makes the first frame print even when nothing is selected: both pointers are null
    // then, and the comparison alone would stay silent. After that a line comes only when a
    // different object is selected; two objects of the same name still count as different.
    if (!selectionPrinted || selected.get() != lastSelection.get())
    {
        selectionPrinted = true;
        lastSelection = selected;
        std::printf("ui: selected %s\n", selected != nullptr ? selected->get_name()->ToUtf8().c_str() : "nothing");
        std::fflush(stdout);
    }
    if (OrvexEngine::Object::IsAlive(speedDropdown))
    {
        // The list counts as open while the dropdown holds a list object. It is sampled once a
        // frame, so a list opened and closed again between two samples leaves no line.
        const bool open = speedDropdown->listObject != nullptr;
        if (open != listWasOpen)
            Say(open ? "dropdown list open" : "dropdown list closed");
        listWasOpen = open;
    }
}

void ControlReporter::PlayClicked()
{
    Say("button Play clicked");
}
void ControlReporter::QuitClicked()
{
    Say("button Quit clicked");
}
void ControlReporter::SoundChanged(bool on)
{
    Say(on ? "toggle Sound on" : "toggle Sound off");
}
void ControlReporter::VolumeChanged(float value)
{
    std::printf("ui: slider Volume %.3f\n", double(value));
    std::fflush(stdout);
}
void ControlReporter::SpeedChosen(int32_t index)
{
    std::printf("ui: dropdown Speed chose %d\n", int(index));
    std::fflush(stdout);
}
// Runs only as a listener of listView, so the list is there to be asked for its content and
// velocity.
void ControlReporter::ListMoved(OrvexEngine::Vector2 normalised)
{
    // The content's place and speed after this frame's motion.
    const OrvexEngine::Vector2 at = RectGeometry::AnchoredPosition(listView->GetContent());
    // Only the vertical parts are printed: the content's anchored y, its speed, and the normalised
    // position the event passed in. The last has four decimals, as it spans a much smaller range
    // than the other two.
    std::printf("ui: list y %.3f speed %.3f at %.4f\n", double(at.y), double(listView->GetVelocity().y),
                double(normalised.y));
    std::fflush(stdout);
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::ControlReporter, "SampleScripts", "ControlReporter", "Assembly-Tests.dll",
                   zaltro::TypeAttr::Public)
{
    using SampleScripts::ControlReporter;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("playButton", &ControlReporter::playButton);
    c.Field("quitButton", &ControlReporter::quitButton);
    c.Field("soundToggle", &ControlReporter::soundToggle);
    c.Field("volumeSlider", &ControlReporter::volumeSlider);
    c.Field("speedDropdown", &ControlReporter::speedDropdown);
    c.Field("easyToggle", &ControlReporter::easyToggle);
    c.Field("normalToggle", &ControlReporter::normalToggle);
    c.Field("hardToggle", &ControlReporter::hardToggle);
    c.Field("listView", &ControlReporter::listView);
    c.Field("ageField", &ControlReporter::ageField);
    c.Field("priceField", &ControlReporter::priceField);
    c.Field("mailField", &ControlReporter::mailField);
    c.Field("secretField", &ControlReporter::secretField);
    c.Field("codeField", &ControlReporter::codeField);
    // These three are the memory LateUpdate compares with and are kept out of the stored data; the
    // fields above are the links to the controls.
    c.Field("lastSelection", &ControlReporter::lastSelection).Private().NotSerialized();
    c.Field("selectionPrinted", &ControlReporter::selectionPrinted).Private().NotSerialized();
    c.Field("listWasOpen", &ControlReporter::listWasOpen).Private().NotSerialized();
    c.Method<&ControlReporter::Start>("Start").Private();
    c.Method<&ControlReporter::LateUpdate>("LateUpdate").Private();
    c.Method<&ControlReporter::PlayClicked>("PlayClicked");
    c.Method<&ControlReporter::QuitClicked>("QuitClicked");
    c.Method<&ControlReporter::SoundChanged>("SoundChanged");
    c.Method<&ControlReporter::VolumeChanged>("VolumeChanged");
    c.Method<&ControlReporter::SpeedChosen>("SpeedChosen");
    c.Method<&ControlReporter::ListMoved>("ListMoved");
}
