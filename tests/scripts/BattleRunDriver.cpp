#include "tests/scripts/BattleRunDriver.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "System/Type.h"
#include "core/app/Time.h"
#include "core/objects/GameObject.h"
#include "ui-library/text/UIText.h"
#include "zaltro/api.h"
#include "zaltro/exception.h"
#include "zaltro/metadata.h"

// The engine's seeding of the scripts' random numbers (what the player's
// "-randomSeed" start-up option calls). The scripting API has no seeding of
// its own and test scripts stay above the engine's headers, so this test-only
// driver declares the one function it needs; the player links it.
void SeedGlobalRandom(uint32_t seed);

namespace SampleScripts
{
namespace
{
Ref<System::String> Lit(const std::string& text)
{
    return System::String::FromUtf8(text.c_str());
}

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The game's behaviour of that class on the object of that name; null when
// either is missing.
Ref<OrvexEngine::Component> GameBehaviour(const std::string& objectName, const char* className)
{
    Ref<OrvexEngine::GameObject> go = OrvexEngine::GameObject::Find(Lit(objectName));
    Ref<System::Type> type = System::Type::GetType(Lit(std::string(className) + ", Game"));
    if (!OrvexEngine::Object::IsAlive(go) || type == nullptr)
        return nullptr;
    return go->GetComponent(type);
}

char* FieldAt(const Ref<OrvexEngine::Component>& owner, const char* name, zaltro::Class* expected)
{
    System::Object* o = zaltro::ToObject(owner.get());
    if (o == nullptr)
        return nullptr;
    zaltro::Field* f = zaltro::ClassGetField(o->klass, name);
    if (f == nullptr || (f->flags & zaltro::FieldAttr::Static) != 0 || f->type == nullptr || f->type->klass != expected)
        return nullptr;
    return reinterpret_cast<char*>(o) + f->offset;
}

bool SetInt(const Ref<OrvexEngine::Component>& owner, const char* name, int32_t value)
{
    char* at = FieldAt(owner, name, zaltro::ClassOf<int32_t>());
    if (at == nullptr)
        return false;
    *reinterpret_cast<int32_t*>(at) = value;
    return true;
}

int32_t GetInt(const Ref<OrvexEngine::Component>& owner, const char* name)
{
    char* at = FieldAt(owner, name, zaltro::ClassOf<int32_t>());
    return at != nullptr ? *reinterpret_cast<int32_t*>(at) : -1;
}

// Element i of a bool array field of the panel, as 0 or 1 (-1 when there is none).
int32_t Flag(const Ref<OrvexEngine::Component>& owner, const char* name, int32_t i)
{
    System::Object* o = zaltro::ToObject(owner.get());
    if (o == nullptr)
        return -1;
    zaltro::Field* f = zaltro::ClassGetField(o->klass, name);
    if (f == nullptr || (f->flags & zaltro::FieldAttr::Static) != 0)
        return -1;
    auto* flags = *reinterpret_cast<zaltro::Array<bool>**>(reinterpret_cast<char*>(o) + f->offset);
    if (flags == nullptr || i < 0 || i >= flags->get_Length())
        return -1;
    return flags->Data()[i] ? 1 : 0;
}

// Runs a method without arguments; false when there is none or it failed.
bool Call(const Ref<OrvexEngine::Component>& owner, const char* method)
{
    System::Object* o = zaltro::ToObject(owner.get());
    if (o == nullptr)
        return false;
    const zaltro::Method* m = zaltro::ClassFindMethod(o->klass, method, 0, zaltro::kMethodInstanceOnly);
    if (m == nullptr)
    {
        Say(std::string("battle driver: no method ") + method);
        return false;
    }
    ZaltroObject* exception = nullptr;
    ZaltroRuntimeInvoke(m, o, nullptr, &exception);
    if (exception != nullptr)
    {
        auto* e = reinterpret_cast<System::Exception*>(exception);
        Say(std::string("battle driver: ") + method + " failed: " + e->klass->FullName() + " " +
            zaltro::ToUtf8(e->get_Message()) + "\n" + zaltro::ToUtf8(e->get_StackTrace()));
    }
    return exception == nullptr;
}

std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = '|';
    return text;
}
} // namespace

void BattleRunDriver::Start()
{
    started = false;
    frame = 0;
    lastLines = zaltro::Array<Ref<System::String>>::New(4);
}

void BattleRunDriver::Update()
{
    if (!started)
    {
        if (!OrvexEngine::Input::GetKeyDown(startKey))
            return;
        started = true;
        // The game scene's loading ends at a tick that follows the machine,
        // and with it the draws made before the runs: the runs draw from here.
        SeedGlobalRandom(uint32_t(seed));
        StartRuns();
        return;
    }
    ++frame;
    TraceLanes();
}

void BattleRunDriver::StartRuns()
{
    if (!Call(GameBehaviour("Window Stack", "UIManager"), "OpenBattleView"))
        Say("battle driver: the window stack does not open the battle view");
    for (int32_t i = 0; areas != nullptr && i < areas->get_Length() && i < 4; ++i)
    {
        const int32_t area = areas->Data()[i];
        if (area < 0)
            continue;
        const std::string slot = "Battle Slot " + std::to_string(i);
        Ref<OrvexEngine::Component> grid = GameBehaviour(slot, "SlotGridController");
        Ref<OrvexEngine::Component> battle = GameBehaviour(slot, "BattleController");
        const int32_t member = members != nullptr && i < members->get_Length() ? members->Data()[i] : 0;
        if (!SetInt(grid, "workerIndex", member) || !SetInt(battle, "areaId", area))
        {
            Say("battle driver: lane " + std::to_string(i) + " has no work slot or battle controller");
            continue;
        }
        const bool ran = Call(battle, "Setup");
        Say("battle driver: lane " + std::to_string(i) + " member " + std::to_string(member) + " area " +
            std::to_string(area) + (ran ? " started" : " failed to start"));
    }
}

void BattleRunDriver::TraceLanes()
{
    Ref<OrvexEngine::Component> panel = GameBehaviour("Battle Area", "BattleSlotPanel");
    for (int32_t i = 0; i < 4; ++i)
    {
        Ref<OrvexEngine::GameObject> label = OrvexEngine::GameObject::Find(Lit("Message " + std::to_string(i)));
        if (!OrvexEngine::Object::IsAlive(label))
            continue;
        Ref<OrvexEngine::UI::UIText> text = label->GetComponent<OrvexEngine::UI::UIText>();
        Ref<System::String> line = text != nullptr ? text->GetText() : nullptr;
        const int32_t position =
            GetInt(GameBehaviour("Battle Slot " + std::to_string(i), "BattleController"), "position");
        const std::string state =
            OneLine(line != nullptr ? line->ToUtf8() : std::string()) + " @" + std::to_string(position) + " finished " +
            std::to_string(Flag(panel, "isFinished", i)) + " result " + std::to_string(Flag(panel, "showResult", i));
        Ref<System::String> key = Lit(state);
        if (lastLines->Data()[i] != nullptr && System::String::Equals(lastLines->Data()[i], key))
            continue;
        lastLines->Data()[i] = key;
        Say("battle trace frame " + std::to_string(frame) + " lane " + std::to_string(i) + ": " + state);
    }
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::BattleRunDriver, "SampleScripts", "BattleRunDriver", "Assembly-Tests.dll",
                   zaltro::TypeAttr::Public)
{
    using SampleScripts::BattleRunDriver;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("areas", &BattleRunDriver::areas);
    c.Field("members", &BattleRunDriver::members);
    c.Field("startKey", &BattleRunDriver::startKey);
    c.Field("seed", &BattleRunDriver::seed);
    c.Field("started", &BattleRunDriver::started).Private().NotSerialized();
    c.Field("frame", &BattleRunDriver::frame).Private().NotSerialized();
    c.Field("lastLines", &BattleRunDriver::lastLines).Private().NotSerialized();
    c.Method<&BattleRunDriver::Start>("Start").Private();
    c.Method<&BattleRunDriver::Update>("Update").Private();
}
