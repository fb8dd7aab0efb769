#include "tests/scripts/SoakProbe.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include "platform/core/ScriptBoard.h"

#include "core/app/Application.h"
#include "core/app/Debug.h"
#include "core/app/Time.h"
#include "core/objects/GameObject.h"
#include "game/battle/BattleController.h"
#include "game/battle/view/BattleSlotPanel.h"
#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/FieldTexts.h"
#include "game/core/texts/WorkshopTexts.h"
#include "game/menus/windows/UIManager.h"
#include "game/scene/GameSystem.h"
#include "game/title/SceneLoader.h"
#include "game/yard/FieldDragController.h"
#include "game/yard/SlotGridController.h"
#include "graphics/Camera.h"
#include "tests/scripts/ScreenBox.h"
#include "ui-library/controls/Selectable.h"
#include "ui-library/events/EventRecords.h"
#include "ui-library/events/EventSystem.h"
#include "ui-library/layout/RectGeometry.h"
#include "ui-library/text/UIText.h"
#include "ui/Canvas.h"
#include "zaltro/delegate.h"
#include "zaltro/metadata.h"

namespace SampleScripts
{
namespace
{
using OrvexEngine::GameObject;
using OrvexEngine::Object;

// One probe runs per process; managed objects do not run the constructors
// of native members, so its memory lives here.
struct Memory
{
    std::map<std::string, std::string> seen;
    // Game scenes entered in this process (a Title -> Play makes the second).
    int gameScenes = 0;
    std::string scene;
    // The slot file: its path once the game scene has a slot, and what it
    // was when last looked at.
    std::string slotPath;
    int64_t slotStamp = -1;
    bool loadedPrinted = false;
    // Taps and what the screen showed: a frame's picture of the shown
    // buttons and texts, the frame it last changed and the taps on a
    // button's point since.
    size_t screenPrint = 0;
    int32_t screenChanged = 0;
    int tapsOnButtons = 0;
    std::set<std::string> tappedNames;
    bool stuckPrinted = false;
    std::vector<std::pair<double, double>> buttonPoints;
    std::vector<std::string> buttonNames;
    std::string anywhere;
    // Text paths of the first game scene: frames shown, frames with text.
    std::map<std::string, std::pair<int, int>> firstTexts;
    std::map<std::string, int> emptyFor;
    std::set<std::string> lostPrinted;
};
Memory& M()
{
    static Memory m;
    return m;
}

std::string Text(const Ref<System::String>& s)
{
    return s.get() ? zaltro::ToUtf8(s) : std::string("(none)");
}

std::string OneLine(std::string s)
{
    for (char& c : s)
        if (c == '\n' || c == '\r')
            c = '|';
    return s;
}

int32_t frameNow = 0;

void Say(const std::string& what)
{
    std::printf("soak %d (%.3f s): %s\n", frameNow, double(OrvexEngine::Time::get_time()), what.c_str());
    std::fflush(stdout);
}

void Watch(const std::string& name, const std::string& value)
{
    auto it = M().seen.find(name);
    if (it != M().seen.end() && it->second == value)
        return;
    M().seen[name] = value;
    Say(name + " = " + value);
}

// Every error, assertion and exception the log receives, from any thread.
void OnLog(Ref<System::String> message, Ref<System::String>, OrvexEngine::LogType type)
{
    using T = OrvexEngine::LogType;
    if (type != T::Error && type != T::Assert && type != T::Exception)
        return;
    Say(std::string(type == T::Exception ? "fault exception: " : "fault error: ") + OneLine(Text(message)));
}

template <class T> std::vector<Ref<T>> All()
{
    std::vector<Ref<T>> out;
    Ref<zaltro::Array<Ref<Object>>> found = Object::FindObjectsOfType(System::Type::GetTypeFromClass(T::StaticClass()));
    for (int32_t i = 0; found.get() && i < found->get_Length(); ++i)
        if (Ref<T> t = zaltro::Cast<T>((*found)[i]); t.get() && t->get_isActiveAndEnabled())
            out.push_back(t);
    return out;
}

std::string PathOf(Ref<OrvexEngine::Transform> t)
{
    std::string path;
    for (int depth = 0; t.get() && depth < 32; ++depth, t = t->get_parent())
        path = zaltro::ToUtf8(t->get_name()) + (path.empty() ? "" : "/") + path;
    return path;
}

// Screen pixels (from the bottom left) to view points (half of them, from
// the top left), as the input script's touches are given.
bool ViewPoint(float px, float py, double* x, double* y)
{
    const int32_t w = OrvexEngine::Screen::get_width(), h = OrvexEngine::Screen::get_height();
    if (!(px >= 0.f && py >= 0.f && px < float(w) && py < float(h)))
        return false;
    *x = std::floor(double(px) / 2.0);
    *y = std::floor(double(h - py) / 2.0);
    return true;
}

// The middle of a rectangle on a canvas, on the screen (pixels from the
// bottom left in `sx`, `sy`; view points in `x`, `y`).
bool CentreOf(const Ref<OrvexEngine::Component>& c, double* x, double* y, float* screenX, float* screenY)
{
    OrvexEngine::Vector3 corners[4];
    if (!screenbox::ScreenCorners(c->get_gameObject()->GetComponentInParent<OrvexEngine::Canvas>(), c->get_transform(),
                                  corners))
        return false;
    float sx = 0.f, sy = 0.f;
    for (const OrvexEngine::Vector3& p : corners)
        sx += p.x / 4.f, sy += p.y / 4.f;
    *screenX = sx, *screenY = sy;
    return ViewPoint(sx, sy, x, y);
}

bool WorldPoint(const OrvexEngine::Vector3& p, double* x, double* y)
{
    Ref<OrvexEngine::Camera> camera = OrvexEngine::Camera::get_main();
    if (!camera.get())
        return false;
    const OrvexEngine::Vector3 s = camera->WorldToScreenPoint(p);
    return ViewPoint(s.x, s.y, x, y);
}

// Whether a tap at the screen point reaches the selectable: the event
// system's first hit there is the selectable or lies inside it (a window
// in front, a modal's blocker, take the tap instead).
struct Caster
{
    Ref<OrvexEngine::EventSystems::EventSystem> system;
    Ref<OrvexEngine::EventSystems::PointerEventRecord> record;
    Ref<OrvexEngine::EventSystems::RaycastResultListOf> hits;
};

bool Reaches(Caster& c, const Ref<OrvexEngine::UI::UISelectable>& target, float sx, float sy)
{
    using namespace OrvexEngine::EventSystems;
    if (!Object::IsAlive(c.system))
        return true;
    if (!c.record.get())
    {
        c.record = zaltro::New<PointerEventRecord>(c.system);
        c.hits = zaltro::New<RaycastResultListOf>();
    }
    Ref<EventSystem> system = c.system;
    Ref<PointerEventRecord> record = c.record;
    Ref<RaycastResultListOf> hits = c.hits;
    record->pointerPosition = OrvexEngine::Vector2{sx, sy};
    system->CollectPointerHits(record, hits);
    Ref<GameObject> first;
    for (int32_t i = 0; i < hits->get_Count() && !first.get(); ++i)
        first = hits->get_Item(i).m_GameObject;
    hits->Clear();
    if (!first.get())
        return false;
    Ref<OrvexEngine::Transform> own = target->get_transform();
    for (Ref<OrvexEngine::Transform> t = first->get_transform(); t.get(); t = t->get_parent())
        if (t == own)
            return true;
    return false;
}

std::string PointText(double x, double y)
{
    char at[40];
    std::snprintf(at, sizeof at, "%.0f %.0f", x, y);
    return at;
}

// FNV-1a of a file's bytes, "none" without the file.
std::string FileHash(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "none";
    uint64_t h = 1469598103934665603ull;
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it)
        h = (h ^ uint8_t(*it)) * 1099511628211ull;
    char out[24];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

int64_t FileStamp(const std::string& path)
{
    struct stat st
    {
    };
    if (stat(path.c_str(), &st) != 0)
        return 0;
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec + int64_t(st.st_size) * 7;
}

bool Loading()
{
    if (M().scene == SceneNames::kStartup || M().scene.empty())
        return true;
    for (const Ref<SceneLoader>& loader : All<SceneLoader>())
        if (loader->loadingStarted)
            return true;
    return false;
}
} // namespace

void SoakProbe::Awake()
{
    Object::DontDestroyOnLoad(get_gameObject());
    OrvexEngine::Application::add_logMessageReceivedThreaded(
        zaltro::BindStatic<OrvexEngine::Application::LogCallback, &OnLog>());
}

void SoakProbe::Start()
{
    OrvexEngine::SceneManagement::SceneManager::LoadScene(System::String::FromUtf8(SceneNames::kStartup));
}

// Where the screen can be tapped, for the script's board touches.
void SoakProbe::Post()
{
    Memory& m = M();
    std::string buttons;
    std::map<std::string, std::string> named;
    m.buttonPoints.clear();
    m.buttonNames.clear();
    Caster caster{OrvexEngine::EventSystems::EventSystem::get_Current(), nullptr, nullptr};
    for (const Ref<OrvexEngine::UI::UISelectable>& b : All<OrvexEngine::UI::UISelectable>())
    {
        double x, y;
        float sx, sy;
        if (!b->interactable || !b->get_gameObject()->get_activeInHierarchy() || !CentreOf(b, &x, &y, &sx, &sy) ||
            !Reaches(caster, b, sx, sy))
            continue;
        const std::string at = PointText(x, y);
        buttons += (buttons.empty() ? "" : ";") + at;
        named.emplace(Text(b->get_gameObject()->get_name()), at);
        m.buttonPoints.emplace_back(x, y);
        m.buttonNames.push_back(Text(b->get_gameObject()->get_name()));
    }
    plat::SetBoardValue("soak buttons", buttons);
    Watch("buttons", std::to_string(m.buttonPoints.size()));
    for (const auto& [name, at] : named)
        plat::SetBoardValue("soak at " + name, at);
    // A named button that went keeps no point: its flow step touches nothing.
    for (const auto& [name, value] : m.seen)
        if (name.rfind("at ", 0) == 0 && !named.count(name.substr(3)))
            plat::SetBoardValue("soak " + name, "");
    for (const auto& [name, at] : named)
        m.seen["at " + name] = at;
    for (auto it = m.seen.begin(); it != m.seen.end();)
        it = it->first.rfind("at ", 0) == 0 && !named.count(it->first.substr(3)) ? m.seen.erase(it) : std::next(it);

    std::string workers, places;
    if (m.scene == SceneNames::kGame && GameState::initialised)
    {
        for (const Ref<FieldDragController>& w : All<FieldDragController>())
        {
            double x, y;
            if (w->canDrag && WorldPoint(w->get_transform()->get_position(), &x, &y))
                workers += (workers.empty() ? "" : ";") + PointText(x, y);
        }
        for (const char* tag : {WorkshopTexts::kTagWorkSlot, FieldTexts::kTagWorkSlot4})
        {
            Ref<zaltro::Array<Ref<GameObject>>> slots =
                GameObject::FindGameObjectsWithTag(System::String::FromUtf8(tag));
            for (int32_t i = 0; slots.get() && i < slots->get_Length(); ++i)
            {
                double x, y;
                if ((*slots)[i]->get_activeInHierarchy() &&
                    WorldPoint(FieldDragController::StandPoint((*slots)[i]), &x, &y))
                    places += (places.empty() ? "" : ";") + PointText(x, y);
            }
        }
    }
    // Anywhere on the screen: a grid of points every 16 view points.
    if (m.anywhere.empty())
    {
        const int32_t w = OrvexEngine::Screen::get_width() / 2, h = OrvexEngine::Screen::get_height() / 2;
        for (int32_t y = 4; y < h; y += 16)
            for (int32_t x = 4; x < w; x += 16)
                m.anywhere += (m.anywhere.empty() ? "" : ";") + PointText(x, y);
        plat::SetBoardValue("soak anywhere", m.anywhere);
    }
    plat::SetBoardValue("soak workers", workers);
    plat::SetBoardValue("soak places", places);
}

// What the checker judges.
void SoakProbe::Judge()
{
    Memory& m = M();
    // Taps: the primary pointer's press, where it lands and whether on a
    // button's point.
    if (OrvexEngine::Input::GetMouseButtonDown(0))
    {
        const OrvexEngine::Vector3 p = OrvexEngine::Input::get_mousePosition();
        double x = 0, y = 0;
        ViewPoint(p.x, p.y, &x, &y);
        std::string on;
        for (size_t i = 0; i < m.buttonPoints.size(); ++i)
            if (std::fabs(m.buttonPoints[i].first - x) <= 1.0 && std::fabs(m.buttonPoints[i].second - y) <= 1.0)
            {
                ++m.tapsOnButtons;
                m.tappedNames.insert(m.buttonNames[i]);
                on = " on " + m.buttonNames[i];
                break;
            }
        Say("tap " + PointText(x, y) + on);
    }
    // A screen that takes no input: for ten seconds nothing shown changed
    // (the buttons that take taps, every shown text), taps on buttons came
    // and nothing loads.
    if (frameNow % 10 == 0)
    {
        std::hash<std::string> hash;
        size_t print = hash(m.scene);
        for (const auto& [bx, by] : m.buttonPoints)
            print = print * 31 + size_t(bx * 1000 + by);
        const bool game = m.scene == SceneNames::kGame && GameState::initialised;
        for (const Ref<OrvexEngine::UI::UIText>& t : All<OrvexEngine::UI::UIText>())
        {
            if (!t->get_gameObject()->get_activeInHierarchy())
                continue;
            const std::string text = Text(t->GetText());
            print = print * 131 + hash(text);
            // Rows' texts: learnt in the first game scene, judged in later ones.
            if (!game || m.gameScenes < 1)
                continue;
            const std::string path = PathOf(t->get_transform());
            if (m.gameScenes == 1)
            {
                auto& [shown, withText] = m.firstTexts[path];
                ++shown;
                withText += text.empty() ? 0 : 1;
                continue;
            }
            auto first = m.firstTexts.find(path);
            if (first == m.firstTexts.end() || first->second.first < 6 || first->second.second != first->second.first)
                continue;
            int& empty = m.emptyFor[path];
            empty = text.empty() ? empty + 1 : 0;
            if (empty >= 6 && m.lostPrinted.insert(path).second)
                Say("fault text lost: " + path + " showed its text in the first game scene and stands empty");
        }
        if (print != m.screenPrint || Loading())
        {
            m.screenPrint = print;
            m.screenChanged = frameNow;
            m.tapsOnButtons = 0;
            m.tappedNames.clear();
            m.stuckPrinted = false;
        }
        // A button may refuse a tap (a confirm before its field is filled):
        // taps on three different buttons (or on all the screen shows)
        // that change nothing are a screen that takes no input.
        else if (frameNow - m.screenChanged >= 300 && m.tapsOnButtons >= 5 &&
                 m.tappedNames.size() >= std::min<size_t>(3, m.buttonPoints.size()) && !m.stuckPrinted)
        {
            m.stuckPrinted = true;
            std::string names;
            for (const std::string& n : m.tappedNames)
                names += (names.empty() ? "" : ", ") + n;
            Say("fault no input: " + std::to_string(m.tapsOnButtons) + " taps on buttons in " +
                std::to_string(frameNow - m.screenChanged) + " frames changed nothing on the " + m.scene +
                " screen (taps on " + names + ")");
        }
    }

    if (m.scene != SceneNames::kGame || !GameState::initialised || GameState::saveSlot.get() == nullptr ||
        !Object::IsAlive(GameState::uiManager) || !Object::IsAlive(GameState::gameSystem))
        return;
    Ref<GameSystem> system = GameState::gameSystem;
    if (m.slotPath.empty())
        m.slotPath = Text(GameState::saveSlot->SlotFilePath());
    if (!m.loadedPrinted)
    {
        m.loadedPrinted = true;
        m.slotStamp = FileStamp(m.slotPath);
        Say("loaded " + FileHash(m.slotPath) + " of " + m.slotPath + " money " + std::to_string(SaveTables::Money()) +
            " step " + std::to_string(SaveTables::StoryProgress()));
    }
    if (frameNow % 5 == 0)
        if (const int64_t stamp = FileStamp(m.slotPath); stamp != m.slotStamp)
        {
            m.slotStamp = stamp;
            Say("slot " + FileHash(m.slotPath) + " of " + m.slotPath);
        }
    if (system->logLines.get() && system->logLines->Count() > 0)
        Watch("log", OneLine(Text((*system->logLines)[system->logLines->Count() - 1])) + " #" +
                         std::to_string(system->logLines->Count()));
    // The message window, and what it says: a new message may come while
    // the last one still stands open.
    if (Object::IsAlive(system->messageWindow))
    {
        std::string said;
        if (Ref<MessageWindow> message = system->messageWindow->GetComponent<MessageWindow>(); message != nullptr)
            for (const Ref<OrvexEngine::UI::UIText>& t : {message->titleText, message->bodyText})
                if (Object::IsAlive(t))
                    said += " | " + OneLine(Text(t->GetText()));
        Watch("message", system->messageWindow->get_activeSelf() ? "open" + said : "closed");
    }
    Watch("money", std::to_string(SaveTables::Money()));
    char scale[32];
    std::snprintf(scale, sizeof scale, "%.1f", double(OrvexEngine::Time::get_timeScale()));
    Watch("time scale", scale);
    Ref<UIManager> ui = GameState::uiManager;
    if (Object::IsAlive(ui->battleArea))
        if (Ref<BattleSlotPanel> panel = ui->battleArea->GetComponent<BattleSlotPanel>();
            panel != nullptr && panel->battleSlots.get())
            for (int32_t i = 0; i < panel->battleSlots->Count() && i < 4; ++i)
            {
                Ref<BattleController> run = (*panel->battleSlots)[i];
                if (!Object::IsAlive(run) || run->slot.get() == nullptr)
                    continue;
                Watch("lane " + std::to_string(i),
                      std::to_string(run->memberIndex) + " in " + std::to_string(run->areaId) +
                          (run->slot->busy ? " busy at " : " idle at ") + std::to_string(run->position));
            }
}

void SoakProbe::LateUpdate()
{
    ++frame;
    frameNow = frame;
    Memory& m = M();
    const std::string scene = Text(OrvexEngine::SceneManagement::SceneManager::GetActiveScene().get_name());
    if (scene != m.scene)
    {
        m.scene = scene;
        Say("scene = " + scene);
        if (scene == SceneNames::kGame)
        {
            ++m.gameScenes;
            m.loadedPrinted = m.gameScenes > 1;
            m.slotPath.clear();
            m.emptyFor.clear();
        }
        for (auto it = m.seen.begin(); it != m.seen.end();)
            it = it->first.rfind("at ", 0) == 0 ? std::next(it) : m.seen.erase(it);
    }
    if (frame % 30 == 0)
        Say("time");
    // The taps of this frame were made on the points posted in the last.
    Judge();
    Post();
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::SoakProbe, "SampleScripts", "SoakProbe", "Assembly-Tests.dll",
                   zaltro::TypeAttr::Public)
{
    using SampleScripts::SoakProbe;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&SoakProbe::Awake>("Awake").Private();
    c.Method<&SoakProbe::Start>("Start").Private();
    c.Method<&SoakProbe::LateUpdate>("LateUpdate").Private();
}
