#include "tests/scripts/GuideFollower.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/ScriptBoard.h"

#include "core/app/Application.h"
#include "core/app/Time.h"
#include "core/objects/GameObject.h"
#include "game/core/GameState.h"
#include "game/menus/lists/InventoryViews.h"
#include "game/menus/windows/UIManager.h"
#include "game/menus/workshop/MenuScreen.h"
#include "game/scene/GameSystem.h"
#include "game/story/GuidePager.h"
#include "game/story/StoryEventPlayer.h"
#include "game/yard/SlotGridController.h"
#include "graphics/Camera.h"
#include "graphics/Renderer.h"
#include "graphics/Sprite.h"
#include "tests/scripts/ScreenBox.h"
#include "ui-library/controls/Button.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/layout/RectGeometry.h"
#include "ui-library/text/UIText.h"
#include "zaltro/metadata.h"

namespace SampleScripts
{
namespace
{
using OrvexEngine::GameObject;
using OrvexEngine::Object;
using OrvexEngine::Transform;
using OrvexEngine::UI::UIButton;
using OrvexEngine::UI::UIDrawable;
using OrvexEngine::UI::UIImage;
using OrvexEngine::UI::UIText;

template <class T> std::vector<Ref<T>> All()
{
    std::vector<Ref<T>> out;
    Ref<zaltro::Array<Ref<Object>>> found = Object::FindObjectsOfType(System::Type::GetTypeFromClass(T::StaticClass()));
    for (int32_t i = 0; found.get() && i < found->get_Length(); ++i)
        if (Ref<T> t = zaltro::Cast<T>((*found)[i]); t.get() && t->get_isActiveAndEnabled())
            out.push_back(t);
    return out;
}

std::string PathOf(Ref<Transform> t)
{
    std::string path;
    for (int depth = 0; t.get() && depth < 32; ++depth, t = t->get_parent())
        path = zaltro::ToUtf8(t->get_name()) + (path.empty() ? "" : "/") + path;
    return path;
}

// The text as read: markup tags and line breaks taken out.
std::string Words(const Ref<UIText>& text)
{
    Ref<System::String> s = text.get() ? text->GetText() : nullptr;
    const std::string raw = s.get() ? zaltro::ToUtf8(s) : std::string();
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i)
    {
        if (raw[i] == '<')
        {
            const size_t end = raw.find('>', i);
            if (end != std::string::npos)
            {
                i = end;
                continue;
            }
        }
        out += raw[i] == '\n' ? ' ' : raw[i];
    }
    // The wrapping broke lines at spaces or inside words: one space each.
    std::string squeezed;
    for (char c : out)
        if (!(c == ' ' && !squeezed.empty() && squeezed.back() == ' '))
            squeezed += c;
    return squeezed;
}

using Box = screenbox::Box;

float Overlap(const Box& a, const Box& b)
{
    return std::max(0.f, std::min(a.x1, b.x1) - std::max(a.x0, b.x0)) *
           std::max(0.f, std::min(a.y1, b.y1) - std::max(a.y0, b.y0));
}

// The screen box (pixels from the bottom left) of a drawable's rectangle;
// false where no camera draws its canvas.
bool BoxOf(const Ref<UIDrawable>& d, Box& out)
{
    if (!screenbox::ScreenBox(d->GetCanvas(), d->get_transform(), out))
        return false;
    const float x0 = out.x0, y0 = out.y0, x1 = out.x1, y1 = out.y1;
    const float w = float(OrvexEngine::Screen::get_width()), h = float(OrvexEngine::Screen::get_height());
    return x1 > 1.f && y1 > 1.f && x0 < w - 1.f && y0 < h - 1.f;
}

// Where a drawable draws among the others (later draws over earlier): the
// screen overlay last, then the sorting layer, the canvas's order, the
// canvas's render order and the place in the hierarchy.
std::vector<int32_t> DrawOrder(const Ref<UIDrawable>& d)
{
    std::vector<int32_t> order;
    for (Ref<Transform> t = d->get_transform(); t.get();)
    {
        Ref<Transform> parent = t->get_parent();
        int32_t index = 0;
        if (parent.get())
            for (int32_t i = 0; i < parent->get_childCount(); ++i)
                if (parent->GetChild(i).get() == t.get())
                    index = i;
        order.insert(order.begin(), index);
        t = parent;
    }
    Ref<OrvexEngine::Canvas> canvas = d->GetCanvas();
    Ref<OrvexEngine::Canvas> root = canvas.get() ? canvas->get_rootCanvas() : nullptr;
    Ref<OrvexEngine::Canvas> sorter = root;
    for (Ref<OrvexEngine::Canvas> c = canvas; c.get() && c.get() != root.get();)
    {
        if (c->get_overrideSorting())
        {
            sorter = c;
            break;
        }
        Ref<Transform> up = c->get_transform()->get_parent();
        c = up.get() ? up->get_gameObject()->GetComponentInParent<OrvexEngine::Canvas>() : nullptr;
    }
    order.insert(order.begin(), root.get() ? root->get_renderOrder() : 0);
    order.insert(order.begin(), sorter.get() ? sorter->get_sortingOrder() : 0);
    order.insert(order.begin(),
                 sorter.get() ? OrvexEngine::SortingLayer::GetLayerValueFromID(sorter->get_sortingLayerID()) : 0);
    order.insert(order.begin(), root.get() && root->get_renderMode() == 0 ? 1 : 0);
    return order;
}

bool Under(Ref<Transform> t, const Ref<Transform>& ancestor)
{
    for (; t.get(); t = t->get_parent())
        if (t.get() == ancestor.get())
            return true;
    return false;
}

bool Open(const Ref<GameObject>& go)
{
    return Object::IsAlive(go) && go->get_activeInHierarchy();
}

// The first drawable over the box (more than `part` of it) drawn after
// `self` and not inside `own`: what hides it from the player.
std::string CoveredBy(const Ref<UIDrawable>& self, const Box& box, const Ref<Transform>& own, float part)
{
    const std::vector<int32_t> mine = DrawOrder(self);
    for (const Ref<UIImage>& image : All<UIImage>())
    {
        if (Under(image->get_transform(), own) || image->GetColor().a < 0.5f)
            continue;
        Box b;
        if (!BoxOf(image, b) || Overlap(b, box) <= part * box.Area())
            continue;
        if (DrawOrder(image) > mine)
            return PathOf(image->get_transform());
    }
    return {};
}

// A tap at a screen point (pixels from the bottom left): its place in view
// points (half the screen's pixels, from the top left) goes on the script
// board under "follow-tap", where the run's script takes it for its next tap
// ("touch down 0 @follow-tap 0", "touch up 0 @ 0"). The list is emptied once the
// touch has come in, so the script's later taps touch nothing.
bool tapWaiting = false;

void Tap(float sx, float sy, const std::string& what)
{
    tapWaiting = true;
    const float scale = float(OrvexEngine::Screen::get_width()) / 667.f;
    const float x = sx / scale, y = (float(OrvexEngine::Screen::get_height()) - sy) / scale;
    std::printf("follow tap %d %d %s\n", int(x), int(y), what.c_str());
    std::fflush(stdout);
    plat::SetBoardValue("follow-tap", std::to_string(x) + " " + std::to_string(y));
}

void Fault(const std::string& why)
{
    std::printf("follow fault: %s\n", why.c_str());
    std::fflush(stdout);
}

// What a page's words ask, one act at a time.
enum class Act
{
    Marked,    // the marked button; `what` names the window it opens
    Label,     // the button showing `what`, in a row that shows `row`
    Known,     // the menu button a marker showed before for the window `what` names
    Field,     // the workshop of category `category` on the field
    FirstKind, // the first piece of the open workshop's list, on the left
    CloseOpen  // the close ("Close" or "x") of the window that is up, if one is
};
struct Step
{
    Act act;
    const char* what;
    const char* row;
    int32_t category;
};
struct PageWords
{
    const char* words; // a part of the page's English text that names what to do
    std::vector<Step> steps;
    int32_t waitFrames; // how long the page may take to change once its steps are done
    bool last;          // the end of the table
};

const std::vector<PageWords>& Table()
{
    static const std::vector<PageWords> table = {
        {"Open the shop with the marked button.", {{Act::Marked, "shop", "", 0}}, 600, false},
        {"Buy the Workbench: it is the offer open now.", {{Act::Label, "Buy", "Workbench", 0}}, 600, false},
        {"Next buy the storehouse: it keeps your stock.", {{Act::Label, "Buy", "Storehouse", 0}}, 600, false},
        {"Open the members list with the marked button.", {{Act::Marked, "members", "", 0}}, 600, false},
        {"Tap Work: the member takes the workbench.", {{Act::Label, "Work", "Free", 0}}, 600, false},
        {"Close the list and tap the workbench on the field.",
         {{Act::Label, "Close", "", 0}, {Act::Field, "workbench", "", 2}},
         600,
         false},
        {"Tap a piece on the left once to see it, again to make it.",
         {{Act::FirstKind, "", "", 0}, {Act::FirstKind, "", "", 0}},
         600,
         false},
        {"A job costs a small fee and its materials.", {}, 1800, false},
        {"The job runs: the bar over the bench fills up.", {}, 1800, false},
        {"Keep building: the workshop grows with you.", {}, 1800, false},
        {"Your first piece is made!", {}, 900, false},
        {"Open the task list: hand in the news, then the order for your blade.",
         {{Act::Marked, "task list", "", 0}, {Act::Label, "Do it", "News", 0}, {Act::Label, "Do it", "Order", 0}},
         600,
         false},
        {"Tasks pay well. Buy the Gate in the shop",
         {{Act::CloseOpen, "", "", 0}, {Act::Known, "shop", "", 0}, {Act::Label, "Buy", "Gate", 0}},
         600,
         false},
        {"Fold the menu bar with the marked arrow", {}, 0, true},
    };
    return table;
}

// Another order a player may take: a second piece made at the workbench
// before the tasks are handed in, or after them and before the gate. The
// steps go before the page's own.
const std::vector<Step>& SecondPiece()
{
    static const std::vector<Step> steps = {{Act::CloseOpen, "", "", 0},
                                            {Act::Field, "workbench", "", 2},
                                            {Act::FirstKind, "", "", 0},
                                            {Act::FirstKind, "", "", 0},
                                            {Act::Label, "x", "", 0}};
    return steps;
}

const char* SecondPieceBefore(int32_t order)
{
    return order == 1   ? "Open the task list: hand in the news"
           : order == 2 ? "Tasks pay well. Buy the Gate in the shop"
                        : nullptr;
}

const PageWords* Find(const std::string& words)
{
    for (const PageWords& p : Table())
        if (words.find(p.words) != std::string::npos)
            return &p;
    return nullptr;
}

// The shown button whose label reads `label`, in a row (a text on the
// button's height) that holds `row`; the topmost of them.
Ref<UIButton> ButtonShowing(const std::string& label, const std::string& row, Box& box)
{
    Ref<UIButton> best;
    const std::vector<Ref<UIText>> texts = All<UIText>();
    for (const Ref<UIButton>& button : All<UIButton>())
    {
        Ref<UIText> text = button->get_gameObject()->GetComponentInChildren<UIText>();
        Ref<UIImage> face = button->get_gameObject()->GetComponent<UIImage>();
        Box b;
        if (!text.get() || !face.get() || Words(text) != label || !button->GetInteractable() || !BoxOf(face, b))
            continue;
        // The row as the screen shows it: a text on the button's height.
        bool inRow = row.empty();
        for (size_t i = 0; !inRow && i < texts.size(); ++i)
        {
            Box t;
            if (!BoxOf(texts[i], t))
                continue;
            const float mid = (t.y0 + t.y1) / 2;
            inRow = mid >= b.y0 && mid <= b.y1 && Words(texts[i]).find(row) != std::string::npos;
        }
        if (inRow && (!best.get() || b.y1 > box.y1))
            best = button, box = b;
    }
    return best;
}
} // namespace

void GuideFollower::Awake()
{
    Object::DontDestroyOnLoad(get_gameObject());
    const char* wanted = std::getenv("ORVEX_FOLLOW_GUIDE");
    on = wanted != nullptr;
    const std::string named = wanted ? wanted : "";
    order = named == "piece-before-tasks" ? 1 : named == "piece-after-tasks" ? 2 : 0;
}

void GuideFollower::Stop()
{
    stopped = true;
    // The run's script waits for this to end the run.
    plat::SetBoardValue("follow", "stopped");
}

void GuideFollower::LateUpdate()
{
    if (!on || stopped)
        return;
    ++frame;
    // A posted tap stands until its touch has come in; nothing else is done meanwhile.
    if (tapWaiting)
    {
        if (OrvexEngine::Input::get_touchCount() == 0 && !OrvexEngine::Input::GetMouseButton(0))
            return;
        plat::SetBoardValue("follow-tap", "");
        tapWaiting = false;
    }
    Ref<UIManager> ui = GameState::uiManager;
    if (!Object::IsAlive(ui) || !Object::IsAlive(GameState::gameSystem) || frame < waitUntil)
        return;
    if (pendingWindow != 0)
    {
        static const char* kNames[] = {"", "shop", "members list", "task list"};
        const bool open = pendingWindow == 1   ? Open(ui->shopWindow)
                          : pendingWindow == 2 ? Open(ui->rosterWindow)
                                               : GameObject::Find(ZSTR(u"Entry List")).get() != nullptr;
        if (!open)
        {
            Fault(std::string("the marked button did not open the ") + kNames[pendingWindow] + " the words of page " +
                  std::to_string(page) + " name");
            Stop();
            return;
        }
        pendingWindow = 0;
    }
    const float midX = float(OrvexEngine::Screen::get_width()) / 2, midY = float(OrvexEngine::Screen::get_height()) / 2;
    // A story event's balloons and a message ("Tap to close") each wait for a tap.
    if (StoryEventPlayer::EventPlaying())
    {
        Tap(midX, midY, "the story's balloon");
        waitUntil = frame + 30;
        return;
    }
    for (const Ref<GameObject>& message : {GameState::gameSystem->messageWindow, ui->rewardWindow})
        if (Open(message))
        {
            Box b;
            Ref<UIImage> face = message->GetComponent<UIImage>();
            if (face.get() && BoxOf(face, b))
                Tap((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, "the message " + PathOf(message->get_transform()));
            else
                Tap(midX, midY, "the message " + PathOf(message->get_transform()));
            waitUntil = frame + 30;
            return;
        }
    Ref<GuidePager> pager = GameState::gameSystem->popupWindow;
    if (!Object::IsAlive(pager) || !pager->get_gameObject()->get_activeInHierarchy())
        return;
    const std::string words = Words(pager->bodyText);
    // The band's page must be readable whatever is open.
    Box band;
    if (!BoxOf(pager->bodyText, band))
    {
        Fault("the page is off the screen: " + words);
        Stop();
        return;
    }
    if (std::string over = CoveredBy(pager->bodyText, band, pager->get_transform(), 0.1f); !over.empty())
    {
        Fault("the page \"" + words + "\" is covered by " + over);
        Stop();
        return;
    }
    if (pager->currentPage != page)
    {
        page = pager->currentPage;
        step = 0;
        pageSince = frame;
        std::printf("follow page %d: %s\n", page, words.c_str());
        std::fflush(stdout);
    }
    const PageWords* p = Find(words);
    if (!p)
    {
        Fault("no words of the table on page " + std::to_string(page) + ": " + words);
        Stop();
        return;
    }
    if (p->last)
    {
        std::printf("follow reached page %d\n", page);
        std::fflush(stdout);
        Stop();
        return;
    }
    std::vector<Step> steps = p->steps;
    if (const char* at = SecondPieceBefore(order); at && words.find(at) != std::string::npos)
        steps.insert(steps.begin(), SecondPiece().begin(), SecondPiece().end());
    if (step >= int32_t(steps.size()))
    {
        if (frame - pageSince > p->waitFrames + 60 * int32_t(steps.size()))
        {
            Fault("the words of page " + std::to_string(page) + " do not lead on: " + words);
            Stop();
        }
        return;
    }
    const Step s = steps[size_t(step)];
    ++step;
    waitUntil = frame + 40;
    switch (s.act)
    {
    case Act::Marked:
    {
        std::vector<Ref<GameObject>> markers;
        for (const Ref<GameObject>& m : {ui->guideMarker1, ui->guideMarker2, ui->guideMarker3, ui->guideMarker4,
                                         ui->guideMarker5, ui->guideMarker6})
            if (Open(m))
                markers.push_back(m);
        if (markers.size() != 1)
        {
            Fault(std::to_string(markers.size()) + " markers on page " + std::to_string(page) + ", which names one");
            Stop();
            return;
        }
        Ref<UIImage> arrow = markers[0]->GetComponent<UIImage>();
        Box at;
        if (!arrow.get() || !BoxOf(arrow, at))
        {
            Fault("the marker of page " + std::to_string(page) + " is not on the screen");
            Stop();
            return;
        }
        // The arrow points down at its button: the button under its tip.
        const float tipX = (at.x0 + at.x1) / 2, tipY = at.y0 - 4;
        Ref<UIButton> marked;
        Box b;
        for (const Ref<UIButton>& button : All<UIButton>())
            if (Ref<UIImage> face = button->get_gameObject()->GetComponent<UIImage>();
                face.get() && BoxOf(face, b) && b.Holds(tipX, tipY - (b.y1 - b.y0) / 2))
            {
                marked = button;
                break;
            }
        if (!marked.get())
        {
            Fault("no button under the marker of page " + std::to_string(page));
            Stop();
            return;
        }
        Tap((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, "the marked " + PathOf(marked->get_transform()));
        // What it opens must be what the words name; looked at once the tap is in.
        pendingWindow = std::string(s.what) == "shop" ? 1 : std::string(s.what) == "members" ? 2 : 3;
        (pendingWindow == 1 ? shopButton : pendingWindow == 2 ? membersButton : tasksButton) = marked->get_gameObject();
        pendingFrame = frame + 30;
        break;
    }
    case Act::Label:
    {
        Box b;
        Ref<UIButton> button = ButtonShowing(s.what, s.row, b);
        if (!button.get())
        {
            Fault(std::string("no \"") + s.what + "\" button" + (*s.row ? std::string(" by \"") + s.row + "\"" : "") +
                  " on the screen for page " + std::to_string(page));
            Stop();
            return;
        }
        const float x = (b.x0 + b.x1) / 2, y = (b.y0 + b.y1) / 2;
        if (std::string over = CoveredBy(button->get_gameObject()->GetComponent<UIImage>(),
                                         {x - 2, y - 2, x + 2, y + 2}, button->get_transform(), 0.5f);
            !over.empty())
        {
            Fault(std::string("the \"") + s.what + "\" button lies under " + over);
            Stop();
            return;
        }
        Tap(x, y, std::string("\"") + s.what + "\" " + PathOf(button->get_transform()));
        break;
    }
    case Act::CloseOpen:
    {
        Box b;
        Ref<UIButton> button = ButtonShowing("Close", "", b);
        if (!button.get())
            button = ButtonShowing("x", "", b);
        if (button.get())
            Tap((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2,
                "\"" + Words(button->get_gameObject()->GetComponentInChildren<UIText>()) + "\" " +
                    PathOf(button->get_transform()));
        else
            waitUntil = frame + 1; // nothing is up: on at once
        break;
    }
    case Act::Known:
    {
        const Ref<GameObject> known = std::string(s.what) == "shop" ? shopButton : tasksButton;
        Ref<UIImage> face = known.get() ? known->GetComponent<UIImage>() : Ref<UIImage>();
        Box b;
        if (!face.get() || !Open(known) || !BoxOf(face, b))
        {
            Fault(std::string("the ") + s.what + "'s button, marked before, is not on the screen for page " +
                  std::to_string(page));
            Stop();
            return;
        }
        if (std::string over = CoveredBy(
                face, {(b.x0 + b.x1) / 2 - 2, (b.y0 + b.y1) / 2 - 2, (b.x0 + b.x1) / 2 + 2, (b.y0 + b.y1) / 2 + 2},
                known->get_transform(), 0.5f);
            !over.empty())
        {
            Fault(std::string("the ") + s.what + "'s button lies under " + over);
            Stop();
            return;
        }
        Tap((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, std::string("the ") + s.what + "'s button, as marked before");
        break;
    }
    case Act::Field:
    {
        Ref<OrvexEngine::Camera> camera = OrvexEngine::Camera::get_main();
        for (const Ref<SlotGridController>& slot : All<SlotGridController>())
            if (slot->category == s.category && camera.get())
                if (Ref<OrvexEngine::SpriteRenderer> r =
                        slot->get_gameObject()->GetComponent<OrvexEngine::SpriteRenderer>();
                    r.get())
                {
                    const OrvexEngine::Vector3 at = camera->WorldToScreenPoint(r->get_bounds().m_Center);
                    Tap(at.x, at.y, std::string("the ") + s.what + " on the field");
                    return;
                }
        Fault(std::string("no ") + s.what + " on the field for page " + std::to_string(page));
        Stop();
        break;
    }
    case Act::FirstKind:
    {
        Ref<MenuScreen> menu =
            Open(ui->menuWindow) ? ui->menuWindow->GetComponentInChildren<MenuScreen>() : Ref<MenuScreen>();
        Ref<GameObject> list =
            menu.get() && menu->inventoryView.get() ? menu->inventoryView->get_gameObject() : Ref<GameObject>();
        Ref<UIImage> first;
        Box best, b;
        if (list.get())
        {
            auto buttons = list->GetComponentsInChildren<UIButton>();
            for (int32_t i = 0; buttons.get() && i < buttons->get_Length(); ++i)
                if (Ref<UIImage> face = (*buttons)[i]->get_gameObject()->GetComponent<UIImage>();
                    face.get() && BoxOf(face, b) &&
                    (!first.get() || b.y1 > best.y1 || (b.y1 == best.y1 && b.x0 < best.x0)))
                    first = face, best = b;
        }
        if (!first.get())
        {
            Fault("no piece on the left of an open workshop for page " + std::to_string(page));
            Stop();
            return;
        }
        Tap((best.x0 + best.x1) / 2, (best.y0 + best.y1) / 2, "the first piece " + PathOf(first->get_transform()));
        break;
    }
    }
}
} // namespace SampleScripts

ZALTRO_CLASS_NAMED(SampleScripts::GuideFollower, "SampleScripts", "GuideFollower", "Assembly-Tests.dll",
                   zaltro::TypeAttr::Public)
{
    using SampleScripts::GuideFollower;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&GuideFollower::Awake>("Awake").Private();
    c.Method<&GuideFollower::LateUpdate>("LateUpdate").Private();
}
