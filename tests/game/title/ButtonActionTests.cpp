// The actions the title's and new game's buttons run: a game object shown or
// hidden, a behaviour's operation with no argument or an int, a static one,
// nothing for a missing target and an error for an operation the target's
// class lacks; each action bound once to its button. And every operation the
// game's scenes and prefabs give their buttons, resolved as a tap would.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/title/ButtonAction.h"
#include "tests/support/BuildTreePath.h"
#include "tests/support/TempDir.h"
#include "tests/support/game/FakeEngine.h"
#include "tests/support/game/GameWorld.h"
#include "tools/datagen/DescriptionIncludes.h"
#include "tools/datagen/JsonText.h"
#include "ui-library/controls/Button.h"
#include "ui-library/controls/Dropdown.h"
#include "zaltro/metadata.h"
#include "zaltro/register.h"

namespace actiontest
{
// A behaviour whose operations record their calls.
class Recorder final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(Recorder)
    void Open() { Calls().push_back("Open"); }
    void Pick(int32_t n) { Calls().push_back("Pick " + std::to_string(n)); }
    static void Leave() { Calls().push_back("Leave"); }
    static std::vector<std::string>& Calls()
    {
        static std::vector<std::string> calls;
        return calls;
    }
};
} // namespace actiontest

ZALTRO_CLASS_NAMED(actiontest::Recorder, "ActionTests", "Recorder", "GameTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&actiontest::Recorder::Open>("Open");
    c.Method<&actiontest::Recorder::Pick>("Pick");
    c.StaticMethod<&actiontest::Recorder::Leave>("Leave");
}

namespace
{
using actiontest::Recorder;
using gameworld::S;

class ButtonActions : public gameworld::GameWorld
{
protected:
    void SetUp() override
    {
        GameWorld::SetUp();
        Recorder::Calls().clear();
        recorder = Make("Recorder")->AddComponent<Recorder>();
    }
    // A button with the action, woken as a scene's start wakes it.
    Ref<OrvexEngine::UI::UIButton> Button(const char* method, int32_t kind, int32_t argument)
    {
        Ref<GameObject> go = Make("Button");
        go->SetActive(false);
        Ref<OrvexEngine::UI::UIButton> button = go->AddComponent<OrvexEngine::UI::UIButton>();
        Ref<ButtonAction> action = go->AddComponent<ButtonAction>();
        action->target = recorder;
        action->method = S(method);
        action->argumentKind = kind;
        action->intArgument = argument;
        go->SetActive(true);
        return button;
    }
    Ref<Recorder> recorder;
};

TEST_F(ButtonActions, AClickRunsTheNamedOperationOnceAndAMissingOneIsAnError)
{
    // A name the scene gives that the class lacks is the scene's fault: an
    // error naming the class, the operation and the button's object.
    const struct
    {
        const char* method;
        int32_t kind, argument;
        std::vector<std::string> calls;
        const char* error;
    } cases[] = {
        {"Open", 0, 7, {"Open"}, nullptr},   // no argument: the int is not passed
        {"Pick", 1, 2, {"Pick 2"}, nullptr}, // the slot or tab number
        {"Leave", 0, 0, {"Leave"}, nullptr}, // an operation the class has as a static one
        {"Missing",
         0,
         0,
         {},
         "ActionTests.Recorder.Missing taking nothing, which the button action on \"Button\" names"},
        {"Pick", 0, 2, {}, "ActionTests.Recorder.Pick taking nothing"}, // Pick takes an int
        {"Open", 1, 2, {}, "ActionTests.Recorder.Open taking an int"},  // Open takes nothing
    };
    for (const auto& c : cases)
    {
        Recorder::Calls().clear();
        gametest::FakeEngine::log.clear();
        Button(c.method, c.kind, c.argument)->GetOnClick()->Invoke();
        EXPECT_EQ(Recorder::Calls(), c.calls) << c.method << " kind " << c.kind;
        if (c.error != nullptr)
            EXPECT_TRUE(gametest::FakeEngine::Logged(c.error, 0)) << c.method << " kind " << c.kind;
        else
            EXPECT_FALSE(gametest::FakeEngine::Logged("does not exist")) << c.method;
    }
}

TEST_F(ButtonActions, AGameObjectTargetIsShownOrHidden)
{
    Ref<GameObject> panel = Make("Panel");
    Ref<GameObject> go = Make("Two Actions");
    go->SetActive(false);
    Ref<OrvexEngine::UI::UIButton> button = go->AddComponent<OrvexEngine::UI::UIButton>();
    Ref<ButtonAction> hide = go->AddComponent<ButtonAction>();
    hide->target = panel;
    hide->show = false;
    go->SetActive(true);
    button->GetOnClick()->Invoke();
    EXPECT_FALSE(panel->get_activeSelf());
    hide->show = true;
    button->GetOnClick()->Invoke();
    EXPECT_TRUE(panel->get_activeSelf());
    // Woken again (hidden and shown), the action is still bound once.
    go->SetActive(false);
    go->SetActive(true);
    hide->show = false;
    button->GetOnClick()->Invoke();
    EXPECT_FALSE(panel->get_activeSelf());
}

TEST_F(ButtonActions, ADropDownRunsItsActionOnEachChangeAndAMissingTargetNothing)
{
    Ref<GameObject> go = Make("Drop-down");
    go->SetActive(false);
    Ref<OrvexEngine::UI::UIDropdown> dropdown = go->AddComponent<OrvexEngine::UI::UIDropdown>();
    Ref<ButtonAction> action = go->AddComponent<ButtonAction>();
    action->target = recorder;
    action->method = S("Open");
    go->SetActive(true);
    dropdown->GetOnValueChanged()->Invoke(2);
    dropdown->GetOnValueChanged()->Invoke(0);
    EXPECT_EQ(Recorder::Calls(), (std::vector<std::string>{"Open", "Open"}));
    action->target = nullptr;
    dropdown->GetOnValueChanged()->Invoke(1);
    EXPECT_EQ(Recorder::Calls().size(), 2u);
}
// An action on an object of its own listens to the button it names, not to
// one on its own object.
TEST_F(ButtonActions, AnActionNamingAButtonListensToThatOne)
{
    Ref<GameObject> target = Make("Named Button");
    Ref<OrvexEngine::UI::UIButton> named = target->AddComponent<OrvexEngine::UI::UIButton>();
    Ref<GameObject> go = Make("Actions");
    go->SetActive(false);
    Ref<OrvexEngine::UI::UIButton> own = go->AddComponent<OrvexEngine::UI::UIButton>();
    Ref<ButtonAction> action = go->AddComponent<ButtonAction>();
    action->target = recorder;
    action->method = S("Pick");
    action->argumentKind = 1;
    action->intArgument = 3;
    action->button = named;
    go->SetActive(true);
    own->GetOnClick()->Invoke();
    EXPECT_TRUE(Recorder::Calls().empty());
    named->GetOnClick()->Invoke();
    EXPECT_EQ(Recorder::Calls(), std::vector<std::string>{"Pick 3"});
}

// ---------------------------------------------------------------------------
// The operations the scenes name

// What a look through a bundle description's button actions found: every
// operation it resolved ("Class.operation") and every fault, each naming the
// scene or prefab, the button's object and the operation.
struct OperationScan
{
    std::set<std::string> resolved;
    std::vector<std::string> faults;
};

bool ReadJsonFile(const std::string& path, JsonNode& out, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return error = "cannot read " + path, false;
    std::stringstream text;
    text << in.rdbuf();
    if (!ParseJsonText(text.str(), out, error))
        return error = path + ": " + error, false;
    return true;
}

// Where a value was read: "FILE: line N" for one from an included file, else "line N".
std::string Where(const JsonNode& node)
{
    std::string at = SourceAt(node);
    return at.size() >= 2 && at.compare(at.size() - 2, 2, ": ") == 0 ? at.substr(0, at.size() - 2) : at;
}

std::string Text(const JsonNode* node)
{
    return node != nullptr && node->kind == JsonNode::Kind::String ? node->text : std::string();
}

class OperationScanner
{
public:
    explicit OperationScanner(OperationScan& scan) : m_Scan(scan) {}

    // The description's script table: a component's script name to its class.
    void ReadScripts(const JsonNode* scripts)
    {
        if (scripts != nullptr)
            for (const JsonNode& s : scripts->items)
                m_Scripts[Text(s.Find("name"))] = {Text(s.Find("assembly")), Text(s.Find("namespace")),
                                                   Text(s.Find("class"))};
    }

    // Every button action of a game-object tree; `where` names its scene or prefab.
    void Walk(const JsonNode& go, const std::string& where, const std::string& parent)
    {
        if (go.kind != JsonNode::Kind::Object)
            return;
        const std::string path = parent.empty() ? Text(go.Find("name")) : parent + "/" + Text(go.Find("name"));
        if (const JsonNode* components = go.Find("components"))
            for (const JsonNode& c : components->items)
                if (Text(c.Find("script")) == "ButtonAction")
                    Check(c, where, path);
        if (const JsonNode* children = go.Find("children"))
            for (const JsonNode& child : children->items)
                Walk(child, where, path);
    }

private:
    struct ScriptClass
    {
        std::string assembly, ns, name;
    };

    void Check(const JsonNode& component, const std::string& where, const std::string& button)
    {
        const JsonNode* fields = component.Find("fields");
        const JsonNode* target = fields != nullptr ? fields->Find("target") : nullptr;
        const std::string script = target != nullptr ? Text(target->Find("component")) : std::string();
        // A game object as target is shown or hidden; no operation runs.
        if (script.empty())
            return;
        const std::string method = Text(fields->Find("method"));
        const JsonNode* kind = fields->Find("argumentKind");
        const int32_t argumentKind = kind != nullptr && kind->integral ? int32_t(kind->integer) : 0;
        const std::string at = where + ", button \"" + button + "\" (" + Where(component) + "): ";
        auto found = m_Scripts.find(script);
        zaltro::Image* image = found != m_Scripts.end() ? zaltro::FindImage(found->second.assembly) : nullptr;
        zaltro::Class* klass =
            image != nullptr ? zaltro::ClassFromName(image, found->second.ns, found->second.name) : nullptr;
        if (klass == nullptr)
        {
            m_Scan.faults.push_back(at + "the target's script \"" + script + "\" is no class of the game");
            return;
        }
        bool isStatic = false;
        if (method.empty() || ButtonAction::FindOperation(klass, method, argumentKind, isStatic) == nullptr)
            m_Scan.faults.push_back(at + klass->FullName() + "." + method +
                                    (argumentKind == 1 ? " taking an int" : " taking nothing") + " does not exist");
        else
            m_Scan.resolved.insert(klass->FullName() + "." + method);
    }

    OperationScan& m_Scan;
    std::map<std::string, ScriptClass> m_Scripts;
};

// Reads the description at `path` with its scene files and includes, as the
// data builder does, and resolves every button action of its scenes and prefabs.
OperationScan ScanOperations(const std::string& path)
{
    OperationScan scan;
    const std::string folder = std::filesystem::path(path).parent_path().string();
    JsonNode root;
    std::string error;
    if (!ReadJsonFile(path, root, error))
        return scan.faults.push_back(error), scan;
    OperationScanner scanner(scan);
    scanner.ReadScripts(root.Find("scripts"));
    if (const JsonNode* scenes = root.Find("scenes"))
        for (const JsonNode& entry : scenes->items)
        {
            JsonNode scene = entry;
            std::string where = "the description's scene";
            if (const JsonNode* file = entry.Find("file"))
            {
                where = file->text;
                if (!ReadJsonFile(folder + "/" + file->text, scene, error))
                {
                    scan.faults.push_back(error);
                    continue;
                }
            }
            where = "scene \"" + Text(scene.Find("path")) + "\" (" + where + ")";
            for (JsonMember& m : scene.members)
                if (m.first == "gameObjects")
                {
                    if (!ExpandGameObjectIncludes(m.second, folder, error))
                        scan.faults.push_back(where + ": " + error);
                    for (const JsonNode& go : m.second.items)
                        scanner.Walk(go, where, "");
                }
        }
    for (JsonMember& m : root.members)
        if (m.first == "prefabs" || m.first == "resources")
        {
            if (!ExpandPrefabIncludes(m.second, folder, error))
                scan.faults.push_back(m.first + ": " + error);
            for (const JsonNode& entry : m.second.items)
                if (const JsonNode* go = entry.Find("gameObject"))
                    scanner.Walk(*go, "prefab \"" + Text(entry.Find("path")) + "\"", "");
        }
    return scan;
}

std::string Lines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

TEST(SceneOperations, EveryOperationASceneNamesIsOneItsClassHas)
{
    const OperationScan scan = ScanOperations(std::string(ORVEX_SOURCE_DIR) + "/data/GameBundle.json");
    EXPECT_TRUE(scan.faults.empty()) << Lines(scan.faults);
    // The scan reaches the scenes' own files, the files they include and the prefabs.
    for (const char* operation :
         {"SettingsManager.ShowExtraPanel", "UIManager.ToggleMenuCollapse", "ListRowButton.Choose"})
        EXPECT_EQ(scan.resolved.count(operation), 1u) << operation;
}

TEST(SceneOperations, EveryOperationASceneNamesIsCheckedAndAMisspelledOneIsNamed)
{
    // A small description: a scene in a file of its own that includes a
    // panel from another, and a prefab; its buttons name operations of the
    // recorder above rightly and wrongly.
    TempDir dir;
    std::filesystem::create_directories(dir.path + "/scenes");
    auto action = [](const char* component, const char* method, int kind)
    {
        return std::string(
                   R"({"script": "ButtonAction", "fields": {"target": {"gameObject": "Recorder", "component": ")") +
               component + R"("}, "method": ")" + method + R"(", "argumentKind": )" + std::to_string(kind) + "}}";
    };
    auto button = [](const char* name, const std::string& action)
    { return std::string(R"({"name": ")") + name + R"(", "components": [)" + action + "]}"; };
    dir.write(
        "Bundle.json",
        R"({"scripts": [{"name": "ButtonAction", "assembly": "Game.dll", "namespace": "", "class": "ButtonAction"},
                              {"name": "Recorder", "assembly": "GameTests.dll", "namespace": "ActionTests", "class": "Recorder"}],
                  "scenes": [{"file": "scenes/Fixture.json"}],
                  "prefabs": [{"path": "fixture/row", "gameObject": )" +
            button("Row", action("Recorder", "Pik", 1)) + "}]}");
    dir.write("scenes/Fixture.json",
              R"({"path": "Assets/Scenes/Fixture.orvex", "gameObjects": [{"name": "Panel", "children": [)" +
                  button("Open", action("Recorder", "Open", 0)) + "," + button("Pick", action("Recorder", "Pick", 1)) +
                  "," + button("Leave", action("Recorder", "Leave", 0)) + "," +
                  button("Typo", action("Recorder", "Opne", 0)) + "," +
                  button("Show", R"({"script": "ButtonAction", "fields": {"target": {"gameObject": "Panel"}}})") +
                  R"(, {"include": "scenes/Menu.json"}]}]})");
    dir.write("scenes/Menu.json", button("Menu", action("Recorder", "Open", 1) + "," + action("Nobody", "Open", 0)));

    const OperationScan scan = ScanOperations(dir.path + "/Bundle.json");
    EXPECT_EQ(scan.resolved, (std::set<std::string>{"ActionTests.Recorder.Open", "ActionTests.Recorder.Pick",
                                                    "ActionTests.Recorder.Leave"}));
    const std::string scene = "scene \"Assets/Scenes/Fixture.orvex\" (scenes/Fixture.json), button ";
    const std::vector<std::string> expected = {
        scene + "\"Panel/Typo\" (line 1): ActionTests.Recorder.Opne taking nothing does not exist",
        scene + "\"Panel/Menu\" (scenes/Menu.json: line 1): ActionTests.Recorder.Open taking an int does not exist",
        scene + "\"Panel/Menu\" (scenes/Menu.json: line 1): the target's script \"Nobody\" is no class of the game",
        "prefab \"fixture/row\", button \"Row\" (line 4): ActionTests.Recorder.Pik taking an int does not exist",
    };
    EXPECT_EQ(scan.faults, expected) << Lines(scan.faults);
}
} // namespace
