/*
 * Fires two one-time actions off a clock and records how the screen answers. Start stores the
 * unscaled time, and every Update measures from it: first the sale message, then the battle view
 * message, then a comparison of two UI texts with the last ones kept. Start has to run before
 * Update, since both delays and all the printed times but Start's own are counted from startTime.
 * The sold and viewOpened flags keep each action from being repeated.
 */
#include "tests/scripts/StageRunDriver.h"

#include <cstdio>
#include <string>

#include "core/app/Time.h"
#include "core/objects/GameObject.h"
#include "ui-library/text/UIText.h"
#include "zaltro/register.h"

namespace SampleScripts
{
namespace
{
Ref<System::String> Lit(const char* text)
{
    return System::String::FromUtf8(text);
}

// The text of the UI text on the object of that name; null when missing.
Ref<System::String> TextOf(const char* objectName)
{
    // The object is looked up by name on every call, so nothing here keeps hold of a text whose
    // object has since been destroyed.
    Ref<OrvexEngine::GameObject> go = OrvexEngine::GameObject::Find(Lit(objectName));
    if (!OrvexEngine::Object::IsAlive(go))
        return nullptr;
    Ref<OrvexEngine::UI::UIText> text = go->GetComponent<OrvexEngine::UI::UIText>();
    return text == nullptr ? nullptr : text->GetText();
}

bool Same(const Ref<System::String>& a, const Ref<System::String>& b)
{
    // Compares contents, not references, and takes two nulls as equal, so a text that stays
    // missing does not print a line every frame.
    return (a == nullptr && b == nullptr) || (a != nullptr && b != nullptr && System::String::Equals(a, b));
}

std::string Utf8(const Ref<System::String>& s)
{
    return s == nullptr ? std::string("(none)") : s->ToUtf8();
}
} // namespace

void StageRunDriver::Start()
{
    startTime = OrvexEngine::Time::get_unscaledTime();
    // Where the game scene starts on the run's clock, which the mix follows.
    std::printf("stage trace scene starts at %.3f\n", double(startTime));
}

void StageRunDriver::Update()
{
    const float now = OrvexEngine::Time::get_unscaledTime();
    if (!sold && now - startTime >= saleAfter)
    {
        // Set before the stage is looked up, so the sale is tried once: with no living stage the
        // trace line still prints, but no message goes out.
        sold = true;
        Ref<OrvexEngine::GameObject> stage = OrvexEngine::GameObject::Find(Lit("Story Stage"));
        std::printf("stage trace sale %d at %.2f\n", saleValue, double(now - startTime));
        if (OrvexEngine::Object::IsAlive(stage))
            stage->SendMessage(Lit("Spawn"), zaltro::Box<int32_t>(saleValue), 0);
    }
    // This delay also counts from startTime, not from the sale: with saleAfter 2 and viewAfter 5
    // the view opens three seconds after the sale.
    if (!viewOpened && now - startTime >= viewAfter)
    {
        viewOpened = true;
        Ref<OrvexEngine::GameObject> windows = OrvexEngine::GameObject::Find(Lit("Window Stack"));
        std::printf("stage trace battle view at %.2f\n", double(now - startTime));
        if (OrvexEngine::Object::IsAlive(windows))
            windows->SendMessage(Lit("OpenBattleView"), nullptr, 0);
    }
    const Ref<System::String> money = TextOf("Money"), log = TextOf("Log");
    if (!Same(money, lastMoney) || !Same(log, lastLog))
    {
        lastMoney = money;
        lastLog = log;
        std::printf("stage trace at %.2f money %s log %s\n", double(now - startTime), Utf8(money).c_str(),
                    Utf8(log).c_str());
    }
    std::fflush(stdout);
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::StageRunDriver, "SampleScripts", "StageRunDriver", "Assembly-Tests.dll",
                   zaltro::TypeAttr::Public)
{
    using SampleScripts::StageRunDriver;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("saleValue", &StageRunDriver::saleValue);
    c.Field("saleAfter", &StageRunDriver::saleAfter);
    c.Field("viewAfter", &StageRunDriver::viewAfter);
    c.Field("startTime", &StageRunDriver::startTime).Private().NotSerialized();
    c.Field("sold", &StageRunDriver::sold).Private().NotSerialized();
    c.Field("viewOpened", &StageRunDriver::viewOpened).Private().NotSerialized();
    c.Field("lastMoney", &StageRunDriver::lastMoney).Private().NotSerialized();
    c.Field("lastLog", &StageRunDriver::lastLog).Private().NotSerialized();
    c.Method<&StageRunDriver::Start>("Start").Private();
    c.Method<&StageRunDriver::Update>("Update").Private();
}
